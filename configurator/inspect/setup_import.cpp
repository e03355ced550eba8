// The import of a setup file: every record the inspector decoded, turned back into the values
// of the settings that Save Setup built it from.
#include "inspect/setup_import.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "format/area_schema.h"
#include "format/code_tables.h"
#include "inspect/catalogue_words.h"
#include "inspect/record_decoders.h"
#include "inspect/text_format.h"
#include "settings/channel_counts.h"
#include "settings/meter_types.h"
#include "settings/setting_keys.h"
#include "settings/setup_entry.h"

namespace quillon::inspect {
namespace {

using Kind = SettingValue::Kind;
using format::kMetersPerGroup;

std::string DottedAddress(uint32_t value) {
    return std::to_string(value >> 24) + "." + std::to_string(value >> 16 & 0xFF) + "." +
           std::to_string(value >> 8 & 0xFF) + "." + std::to_string(value & 0xFF);
}

// The text a password box needs for these bytes: the byte values in decimal, separated by
// commas, as many as the meter type's passwords have. Bytes past that length that are not 0
// are written too, so that Save Setup refuses the password rather than losing them.
std::string PasswordText(const format::PasswordBytes& bytes, int length) {
    // Trailing zero bytes are trimmed, but never below length. For example, with eight bytes
    // {1,2,3,0,0,0,0,0} and length 6, count stops at 6 and gives "1,2,3,0,0,0". If the eighth byte
    // were 5 instead, nothing is trimmed and all eight values are written.
    size_t count = bytes.size();
    while (count > static_cast<size_t>(length) && bytes[count - 1] == 0) {
        --count;
    }
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        // Only the first value has no comma before it, so an empty count gives an empty string.
        text.append(i == 0 ? "" : ",").append(std::to_string(bytes[i]));
    }
    return text;
}

// Wraps a setting's caption in guillemets so that problem texts can name the list a stored value
// is missing from.
std::string Quoted(std::string_view caption) {
    return "«" + std::string(caption) + "»";
}

// The items of one meter group.
struct GroupItems {
    // Each pointer is null while the group has no item of that kind. A later item of the same kind
    // and section replaces an earlier one.
    const AreaItem* addresses = nullptr;
    const AreaItem* sets = nullptr;
    const AreaItem* correction = nullptr;
    const AreaItem* poll = nullptr;
    const AreaItem* statistics = nullptr;
};

// Where each kind of a group's item is kept.
constexpr std::pair<ItemKind, const AreaItem * GroupItems::*> kGroupItemKinds[] = {
    {ItemKind::kAddressTable, &GroupItems::addresses},
    {ItemKind::kPasswordSetReference, &GroupItems::sets},
    {ItemKind::kCorrectionMask, &GroupItems::correction},
    {ItemKind::kPollMask, &GroupItems::poll},
    {ItemKind::kStatisticsMask, &GroupItems::statistics},
};

// Turns one inspector report into setting values and import problems. Run moves its result out, so
// each Importer serves a single Run call. The channel set-up fills m_counts and m_groupRefused,
// and the meter-group import reads them afterwards.
class Importer {
public:
    // Only a reference is kept, so the report must outlive the Importer until Run returns.
    explicit Importer(const SetupFileReport& report) : m_report(report) {}

    SetupImport Run() {
        // With inspector problems some areas may be absent, and Area would dereference an empty
        // optional. The inspector's problems are therefore returned alone, with no values.
        if (!m_report.problems.empty()) {
            m_import.problems = m_report.problems;
            return std::move(m_import);
        }
        // The external tables must be imported before the meter area, because ImportChannelSetup
        // sets the per-channel meter counts and refused flags that ImportGroup and the
        // missing-group check depend on.
        ImportModule(AreaKind::kLocal, Module::kLocal);
        ImportModule(AreaKind::kExternal, Module::kExternal);
        ImportExternalTables();
        ImportMeterArea();
        // The sort is stable, so problems at the same address keep the order they were raised in.
        // Every problem raised here has an address, so the zero fallback only guards the
        // comparison.
        std::stable_sort(m_import.problems.begin(), m_import.problems.end(),
                         [](const SetupProblem& a, const SetupProblem& b) {
                             return a.address.value_or(0) < b.address.value_or(0);
                         });
        // A single import problem discards every value and the schedule, so that a partly decoded
        // file is never applied to the settings.
        if (!m_import.problems.empty()) {
            m_import.values.clear();
            m_import.schedule.clear();
        }
        return std::move(m_import);
    }

private:
    // Without inspector problems every area is there.
    const AreaReport& Area(AreaKind kind) const { return *m_report.areas[format::IndexOf(kind)]; }

    // key: the setting the problem is about, when one is.
    void Problem(AreaKind kind, size_t offset, std::string text, std::string key = {}) {
        // The flash address is the area's base plus the offset within the area. The line stays
        // empty because the problem is about bytes, not a text line.
        m_import.problems.push_back({std::nullopt,
                                     format::PlaceOf(kind).base + static_cast<uint32_t>(offset),
                                     std::move(text), std::move(key)});
    }

    void Problem(AreaKind kind, const AreaItem& item, const std::string& text,
                 std::string key = {}) {
        // The problem is placed at the item's first byte and its text is prefixed with the item's
        // name, so the message says which record it concerns.
        Problem(kind, item.start, ItemName(item.kind, item.section, item.identifier) + ": " + text,
                std::move(key));
    }

    // The helpers below append one SettingValue each, in call order, and ApplySetupImport applies
    // them in that same order. The number field holds the selection index, 0 or 1 for a check, or
    // the password box.
    void Text(std::string key, std::string text) {
        m_import.values.push_back({std::move(key), Kind::kText, 0, std::move(text)});
    }
    void Select(std::string key, int index) {
        m_import.values.push_back({std::move(key), Kind::kSelection, index, {}});
    }
    void Check(std::string key, bool on) {
        m_import.values.push_back({std::move(key), Kind::kCheck, on ? 1 : 0, {}});
    }
    // The box is the index of the password field within the meter's passwords, from 0 up to
    // PasswordBoxes of the type minus one.
    void Password(std::string key, int box, std::string text) {
        m_import.values.push_back({std::move(key), Kind::kPassword, box, std::move(text)});
    }

    // GID and the two communication channels, which the local and the external area share.
    void ImportModule(AreaKind kind, Module module) {
        const AreaReport& area = Area(kind);
        // Maps the start offset of each string record to its decoded text, so that channel entries
        // can resolve their targets. The pointer is null when a string item holds no TextValue. At
        // a repeated offset, emplace keeps the first item.
        std::map<size_t, const format::TextValue*> strings;
        for (const AreaItem& item : area.items) {
            if (item.kind == ItemKind::kString) {
                strings.emplace(item.start, std::get_if<format::TextValue>(&item.value));
            }
        }
        // This second pass starts only after the map is complete, because a channel may point to a
        // string placed anywhere in the area, including after the channel itself.
        for (const AreaItem& item : area.items) {
            if (const auto* gid = std::get_if<format::GidValue>(&item.value)) {
                // The unit shows its GID in hexadecimal; so does the setting.
                Text(GidKey(module), "0x" + gid->digits);
            } else if (const auto* channel = std::get_if<format::ChannelValue>(&item.value)) {
                ImportChannel(kind, item, *channel, module, strings);
            }
        }
    }

    void ImportChannel(AreaKind kind, const AreaItem& item, const format::ChannelValue& channel,
                       Module module, const std::map<size_t, const format::TextValue*>& strings) {
        // Resolves an entry's target offset to its text. It returns none both for an offset with
        // no string item and for a string item that did not decode to text.
        const auto stringAt = [&](int64_t target) -> std::optional<std::string> {
            const auto found = strings.find(static_cast<size_t>(target));
            if (found == strings.end() || found->second == nullptr) {
                return std::nullopt;
            }
            return found->second->text;
        };
        // Every string-tagged entry is checked before anything is written. One missing string
        // yields a single problem and skips the whole channel, so no half channel is imported.
        for (const format::ChannelEntry& entry : channel.entries) {
            if (format::IsStringTag(entry.tag) && !stringAt(entry.target)) {
                Problem(kind, item, "нет строки по смещению признака " + Hex2(entry.tag));
                return;
            }
        }
        // The inspector has checked the entries against the channel's kind.
        const std::optional<format::ChannelRecord> record =
            format::ChannelRecordOf(channel, stringAt);
        // ChannelRecordOf giving none adds no problem and no values for this channel.
        if (!record) {
            return;
        }
        // An item with identifier 3 fills the reserve channel's settings, and every other
        // identifier fills the main channel's.
        const LinkChannel link = item.identifier == 3 ? LinkChannel::kReserve : LinkChannel::kMain;
        const auto key = [&](ChannelItem setting) { return ChannelKey(module, link, setting); };
        // The type selection is 1 for a modem channel and 0 otherwise. A modem channel gets only
        // its APN after the common fields, while any other channel gets its IP, gateway and mask
        // as dotted text.
        Select(key(ChannelItem::kType), record->modem ? 1 : 0);
        Text(key(ChannelItem::kSys), record->sys);
        Text(key(ChannelItem::kSrv), record->srv);
        Text(key(ChannelItem::kTry), record->tryText);
        if (record->modem) {
            Text(key(ChannelItem::kApn), record->apn);
            return;
        }
        Text(key(ChannelItem::kIp), DottedAddress(record->ip));
        Text(key(ChannelItem::kGate), DottedAddress(record->gateway));
        Text(key(ChannelItem::kMask), DottedAddress(record->mask));
    }

    void ImportExternalTables() {
        constexpr AreaKind kKind = AreaKind::kExternal;
        // Dispatches on the decoded value's type. Items holding any other value type in this area
        // are passed over without a value or a problem.
        for (const AreaItem& item : Area(kKind).items) {
            if (const auto* filter = std::get_if<format::EventFilterValue>(&item.value)) {
                ImportFilter(item, *filter);
            } else if (const auto* flags = std::get_if<format::FlagsValue>(&item.value)) {
                ImportFlags(kKind, item, flags->flags, format::kSystemFlagBits);
            } else if (const auto* poll = std::get_if<format::PollConfigValue>(&item.value)) {
                ImportFlags(kKind, item, poll->flags, format::kPollFlagBits);
                ImportFiller(kKind, item, poll->filler, format::kPollConfigFiller);
            } else if (const auto* schedule = std::get_if<format::ScheduleValue>(&item.value)) {
                // The schedule is copied as decoded. If the area held two schedule items, the
                // later one would replace the earlier.
                m_import.schedule = schedule->table;
            } else if (const auto* setup = std::get_if<format::ChannelSetupValue>(&item.value)) {
                ImportChannelSetup(item, *setup);
            } else if (const auto* uart = std::get_if<format::UartValue>(&item.value)) {
                ImportUart(item, *uart);
            }
        }
    }

    // Single-bit events are read from the mask, and every other event is looked up among the
    // combined codes. For example, with known bits 0x0005 and a stored mask 0x0105, the event
    // checks are set from bits 0x0001 and 0x0004, and 0x0100 is reported as meaning no event.
    void ImportFilter(const AreaItem& item, const format::EventFilterValue& filter) {
        uint16_t known = 0;
        // Marks which combined slots matched some event. filter.combined is indexed into it, so
        // its size must not exceed kCombinedCodeCount.
        std::array<bool, format::kCombinedCodeCount> combinedKnown{};
        for (const format::EventCode& event : format::kEventCodes) {
            const std::string key(event.key);
            if (format::SingleBit(event.code)) {
                known = static_cast<uint16_t>(known | event.code);
                Check(key, (filter.mask & event.code) != 0);
                continue;
            }
            bool on = false;
            // Every slot is scanned, so several slots holding the same code are all marked known.
            // Any one match turns the event on.
            for (size_t i = 0; i < filter.combined.size(); ++i) {
                if (filter.combined[i] == format::CombinedCode(event.code)) {
                    on = true;
                    combinedKnown[i] = true;
                }
            }
            Check(key, on);
        }
        if (const uint16_t unknown = static_cast<uint16_t>(filter.mask & ~known); unknown != 0) {
            Problem(AreaKind::kExternal, item,
                    "биты маски " + Hex4(unknown) + " не означают ни одной журнальной записи");
        }
        for (size_t i = 0; i < filter.combined.size(); ++i) {
            // Zero slots count as empty. Only a nonzero code that matched no event is reported.
            if (filter.combined[i] != 0 && !combinedKnown[i]) {
                Problem(AreaKind::kExternal, item,
                        "составной код " + Hex2(filter.combined[i]) +
                            " не означает ни одной журнальной записи");
            }
        }
    }

    // The flags are stored inverted: a setting is on when its bit is 0. Bits that are 0 but belong
    // to no setting are reported. For example, flags 0xF3 with known 0x03 give ~0xF3 & ~0x03 =
    // 0x0C, so a problem is raised.
    template <size_t N>
    void ImportFlags(AreaKind kind, const AreaItem& item, uint8_t flags,
                     const std::array<format::FlagBit, N>& bits) {
        uint8_t known = 0;
        for (const format::FlagBit& bit : bits) {
            known = static_cast<uint8_t>(known | bit.bit);
            Check(std::string(bit.key), (flags & bit.bit) == 0);
        }
        const auto cleared = static_cast<uint8_t>(~flags & ~known);
        if (cleared != 0) {
            Problem(kind, item,
                    "сброшены биты " + Hex2(cleared) + ", которых нет ни у одной настройки");
        }
    }

    // A byte that no setting writes must hold exactly its expected value. Any other value is
    // reported, because importing would lose it on the next save.
    void ImportFiller(AreaKind kind, const AreaItem& item, uint8_t stored, uint8_t expected) {
        if (stored != expected) {
            Problem(kind, item,
                    "байт " + Hex2(stored) + " на месте " + Hex2(expected) +
                        " не задаётся ни одной настройкой");
        }
    }

    // At most two channels are read. A group code with no list option marks the channel as refused
    // and skips its types, leaving its counts at zero, and ImportGroup later ignores that
    // channel's groups.
    void ImportChannelSetup(const AreaItem& item, const format::ChannelSetupValue& setup) {
        for (size_t c = 0; c < setup.channels.size() && c < 2; ++c) {
            const int channel = static_cast<int>(c);
            const format::ExchangeBlock& block = setup.channels[c];
            const std::string groupKey = ExchangeChannelKey(channel, ExchangeItem::kGroup);
            const std::optional<int> option = format::OptionOfGroupCode(channel, block.groupCode);
            if (!option) {
                Problem(AreaKind::kExternal, item,
                        "у канала " + std::to_string(c) + " группа устройств с кодом " +
                            std::to_string(block.groupCode) + ", которой нет в списке " +
                            Quoted(CaptionOf(groupKey)),
                        groupKey);
                m_groupRefused[c] = true;
                continue;
            }
            Select(groupKey, *option);
            const GroupTypes served = TypesOfGroup(channel, *option);
            // A reference into m_counts, so the counts accepted here are the ones ImportGroup and
            // the missing-group check read later.
            std::array<int, kMeterTypeCount>& counts = m_counts[c];
            std::array<bool, kMeterTypeCount> listed{};
            for (const auto& [code, count] : block.types) {
                // Stored type codes are 1-based. A code of 0 gives -1, which falls outside any
                // served range starting at 0 or above.
                const int type = code - 1;
                const std::string where = "у канала " + std::to_string(c) + " ";
                if (type < served.first || type >= served.first + served.count) {
                    Problem(AreaKind::kExternal, item,
                            where + "тип счетчика " + std::to_string(code) +
                                ", а группа устройств " + Quoted(OptionOf(groupKey, *option)) +
                                " его не обслуживает",
                            groupKey);
                    continue;
                }
                const auto t = static_cast<size_t>(type);
                // listed catches a type repeated within one channel. The first occurrence stands,
                // and the repeat adds a problem only.
                if (listed[t]) {
                    Problem(AreaKind::kExternal, item,
                            where + "тип счетчика " + std::to_string(code) + " указан дважды");
                    continue;
                }
                listed[t] = true;
                // A count above the number of meter nodes in the settings tree could not be shown,
                // so it is reported and the type's count stays 0.
                if (count > kMeterTypes[t].nodeCount) {
                    Problem(AreaKind::kExternal, item,
                            where + std::to_string(count) + " счетчиков типа " + kMeterTypeTags[t] +
                                ", а в дереве настроек их " +
                                std::to_string(kMeterTypes[t].nodeCount),
                            MeterCountKey(channel, type));
                    continue;
                }
                counts[t] = count;
            }
            // Every type the group serves gets a count, including 0 for a type the block did not
            // list or whose entry was refused.
            for (int type = served.first; type < served.first + served.count; ++type) {
                const auto t = static_cast<size_t>(type);
                Text(MeterCountKey(channel, type), std::to_string(counts[t]));
            }
        }
    }

    // Each line's four fields become selections. Speed and data bits go through lookup functions,
    // while stop bits and parity are used directly as the option index when below the number of
    // codes. For example, a stored parity of 5 with only four parity codes gives none and is
    // reported.
    void ImportUart(const AreaItem& item, const format::UartValue& uart) {
        for (size_t c = 0; c < uart.lines.size(); ++c) {
            const int channel = static_cast<int>(c);
            const format::UartLine& line = uart.lines[c];
            const auto option = [&](ExchangeItem field, uint32_t value, std::optional<int> index) {
                const std::string key = ExchangeChannelKey(channel, field);
                if (!index) {
                    Problem(AreaKind::kExternal, item,
                            "у канала " + std::to_string(c) + " значение " + std::to_string(value) +
                                ", которого нет в списке " + Quoted(CaptionOf(key)),
                            key);
                    return;
                }
                Select(key, *index);
            };
            const auto code = [](uint8_t stored, int codes) {
                return stored < codes ? std::optional<int>(stored) : std::nullopt;
            };
            option(ExchangeItem::kUartSpeed, line.speed, format::UartSpeedOption(line.speed));
            option(ExchangeItem::kUartDataBits, line.dataBits,
                   format::UartDataBitsOption(line.dataBits));
            option(ExchangeItem::kUartStopBits, line.stopBits,
                   code(line.stopBits, format::kStopBitCodes));
            option(ExchangeItem::kUartParity, line.parity, code(line.parity, format::kParityCodes));
        }
    }

    // The first pass only gathers items, because a group's passwords need the password sets and
    // table, which may come after the group in the file. The groups are imported once the pass is
    // done, followed by a check that each counted meter has a group.
    void ImportMeterArea() {
        constexpr AreaKind kKind = AreaKind::kMeter;
        const format::PasswordSetsValue* sets = nullptr;
        const format::PasswordTableValue* passwords = nullptr;
        const AreaItem* timeServer = nullptr;
        // Keyed by section code, so groups are imported in ascending code order.
        std::map<uint16_t, GroupItems> groups;
        for (const AreaItem& item : Area(kKind).items) {
            switch (item.kind) {
                case ItemKind::kPasswordSets:
                    sets = std::get_if<format::PasswordSetsValue>(&item.value);
                    break;
                case ItemKind::kPasswordTable:
                    passwords = std::get_if<format::PasswordTableValue>(&item.value);
                    break;
                case ItemKind::kTimeServerParam:
                    // Kept only to tell, after the pass, whether the area holds a time-server
                    // parameter item at all.
                    timeServer = &item;
                    ImportTimeServer(item);
                    break;
                case ItemKind::kTimeServerAddress:
                    if (const auto* address = std::get_if<format::ByteValue>(&item.value)) {
                        Text("TS_ADDR", std::to_string(address->value));
                    }
                    break;
                case ItemKind::kTimeServerPassword:
                    if (const auto* table = std::get_if<format::PasswordTableValue>(&item.value);
                        table != nullptr && table->passwords.size() == 1) {
                        // A time-server password is taken only when its table holds exactly one
                        // entry. It is written with a fixed length of 6 bytes.
                        Text("TS_PASS", PasswordText(table->passwords[0], 6));
                    }
                    break;
                case ItemKind::kMs744PollConfig:
                    if (const auto* poll = std::get_if<format::PollConfigValue>(&item.value)) {
                        ImportFlags(kKind, item, poll->flags, format::kMs744FlagBits);
                        ImportFiller(kKind, item, poll->filler, format::kPollConfigFiller);
                    }
                    break;
                case ItemKind::kMs744Baud:
                    if (const auto* baud = std::get_if<format::Ms744BaudValue>(&item.value)) {
                        ImportMs744Baud(item, *baud);
                    }
                    break;
                default:
                    // Items of the five group kinds are filed under their section code. Items of
                    // every other kind are ignored here.
                    for (const auto& [kind, member] : kGroupItemKinds) {
                        if (item.kind == kind) {
                            groups[item.section].*member = &item;
                        }
                    }
                    break;
            }
        }
        // Selection 0 means no time server. ImportTimeServer never writes 0, because it shifts
        // stored types up by one.
        if (timeServer == nullptr) {
            Select("TS_TYPE", 0);
        }
        for (const auto& [code, items] : groups) {
            ImportGroup(code, items, sets, passwords);
        }
        // Every meter the channel set-up counts needs its group.
        for (int c = 0; c < kExchangeChannelCount; ++c) {
            for (int t = 0; t < kMeterTypeCount; ++t) {
                const int count = m_counts[static_cast<size_t>(c)][static_cast<size_t>(t)];
                // One group is needed for each started block of kMetersPerGroup meters. For
                // example, if kMetersPerGroup were 8 and 10 meters were counted, g would take 0 (0
                // < 10) and 1 (8 < 10), and would stop at 2 (16 >= 10).
                for (int g = 0; kMetersPerGroup * g < count; ++g) {
                    const uint16_t code = format::GroupCodeOf(c, t, g);
                    if (groups.find(code) == groups.end()) {
                        // A missing group has no record of its own, so the problem is placed at
                        // the area's first record.
                        Problem(kKind, format::kFirstRecord,
                                "нет группы " + Hex4(code) + " для ТУ " +
                                    std::to_string(kMetersPerGroup * g + 1) + " и далее типа " +
                                    kMeterTypeTags[static_cast<size_t>(t)] + " канала " +
                                    std::to_string(c) +
                                    ", которые насчитывает настройка каналов обмена",
                                MeterCountKey(c, t));
                    }
                }
            }
        }
    }

    // Channels 0 and 1 are selected as stored. Meter types 0 to 2 become selections 1 to 3,
    // because selection 0 is what ImportMeterArea writes when the area has no time-server item.
    void ImportTimeServer(const AreaItem& item) {
        const auto* server = std::get_if<format::TimeServerValue>(&item.value);
        if (server == nullptr) {
            return;
        }
        if (server->channel > 1) {
            Problem(AreaKind::kMeter, item,
                    "канала " + std::to_string(server->channel) + " нет в списке " +
                        Quoted(CaptionOf("TS_CHAN")),
                    "TS_CHAN");
        } else {
            Select("TS_CHAN", server->channel);
        }
        if (server->meterType > 2) {
            Problem(AreaKind::kMeter, item,
                    "типа счетчика " + std::to_string(server->meterType) + " нет в списке " +
                        Quoted(CaptionOf("TS_TYPE")),
                    "TS_TYPE");
        } else {
            Select("TS_TYPE", server->meterType + 1);
        }
    }

    // With no option chosen the speed is written as 0xFF, the selection -1 in one byte.
    void ImportMs744Baud(const AreaItem& item, const format::Ms744BaudValue& baud) {
        // Codes below kMs744BaudCodes are option indices. Any other code except the no-option
        // marker is reported.
        if (baud.speed == format::kNoMs744Baud) {
            Select("CH1_MS744_BAUD", -1);
        } else if (baud.speed < format::kMs744BaudCodes) {
            Select("CH1_MS744_BAUD", baud.speed);
        } else {
            Problem(AreaKind::kMeter, item,
                    "скорости с кодом " + std::to_string(baud.speed) + " нет в списке " +
                        Quoted(CaptionOf("CH1_MS744_BAUD")),
                    "CH1_MS744_BAUD");
        }
        // The byte after the speed must be 0.
        ImportFiller(AreaKind::kMeter, item, baud.filler, 0);
    }

    // Resolves the section code to its channel, meter type and ordinal. It then imports addresses,
    // masks and passwords for the meters the channel set-up counted in this block.
    void ImportGroup(uint16_t code, const GroupItems& items, const format::PasswordSetsValue* sets,
                     const format::PasswordTableValue* passwords) {
        constexpr AreaKind kKind = AreaKind::kMeter;
        const auto* table = items.addresses
                                ? std::get_if<format::AddressTableValue>(&items.addresses->value)
                                : nullptr;
        const auto group = format::GroupOfCode(code);
        // The groups of a channel whose device group was refused tell nothing more.
        if (table == nullptr || !group || m_groupRefused[static_cast<size_t>(group->channel)]) {
            return;
        }
        const AreaItem& item = *items.addresses;
        const int c = group->channel;
        const int t = group->meterType;
        const int first = kMetersPerGroup * group->ordinal;
        // For example, with 10 meters counted and 8 per group, ordinal 1 gives first 8 and
        // expected min(8, 2) = 2. A group lying wholly past the count gives a negative value,
        // which is compared as 0.
        const int expected = std::min(
            kMetersPerGroup, m_counts[static_cast<size_t>(c)][static_cast<size_t>(t)] - first);
        const int count = static_cast<int>(table->addresses.size());
        if (count != std::max(expected, 0)) {
            Problem(kKind, item,
                    "в группе " + std::to_string(count) +
                        " счетчиков, а настройка каналов "
                        "обмена насчитывает в ней " +
                        std::to_string(std::max(expected, 0)),
                    MeterCountKey(c, t));
            // A count mismatch skips the group's masks and passwords as well, since meter numbers
            // could no longer be matched to bits and entries.
            return;
        }
        for (int i = 0; i < count; ++i) {
            // Meter numbers are 1-based across the channel and type, continuing from the previous
            // groups.
            const int number = first + i + 1;
            const uint32_t address = table->addresses[static_cast<size_t>(i)];
            // A wrong address on this meter type is reported and skipped, while the other meters
            // of the group are still imported.
            if (t == kMeterM601 && address != 1) {
                Problem(kKind, item,
                        "сетевой адрес " + std::to_string(address) + ", а у " +
                            kMeterTypeTags[static_cast<size_t>(t)] + " он всегда 1",
                        MeterKey(c, t, number, MeterItem::kAddress));
                continue;
            }
            Text(MeterKey(c, t, number, MeterItem::kAddress), std::to_string(address));
        }
        // Masks and passwords use the same first and count, so they land on the meters whose
        // addresses were imported.
        ImportMask(items.correction, c, t, first, count, MeterItem::kAutoCorrection);
        ImportMask(items.poll, c, t, first, count, MeterItem::kPoll);
        ImportMask(items.statistics, c, t, first, count, MeterItem::kStatistics);
        if (items.sets != nullptr) {
            ImportPasswords(*items.sets, c, t, first, count, sets, passwords);
        }
    }

    // Bit i, counted from the lowest bit, belongs to meter first + i + 1. For example, mask 0b101
    // with count 3 checks the first and third meters and leaves the second unchecked. A missing
    // item or a non-mask value adds nothing.
    void ImportMask(const AreaItem* item, int c, int t, int first, int count, MeterItem box) {
        const auto* mask = item ? std::get_if<format::MaskValue>(&item->value) : nullptr;
        if (mask == nullptr) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            Check(MeterKey(c, t, first + i + 1, box), (mask->mask >> i & 1) != 0);
        }
    }

    // The group's password set names a default triple (meter 0) and the meters that differ.
    void ImportPasswords(const AreaItem& item, int c, int t, int first, int count,
                         const format::PasswordSetsValue* sets,
                         const format::PasswordTableValue* passwords) {
        // Collects one triple per meter from the referenced set, using meter 0 as the fallback for
        // meters without their own triple. Each box's password index is then resolved into the
        // password table.
        constexpr AreaKind kKind = AreaKind::kMeter;
        const auto* reference = std::get_if<format::SetReferenceValue>(&item.value);
        if (reference == nullptr) {
            return;
        }
        // A group must reference exactly one set. Any other number of sets is reported, and no
        // passwords are imported for the group.
        if (reference->sets.size() != 1) {
            Problem(kKind, item,
                    "наборов паролей " + std::to_string(reference->sets.size()) +
                        ", а у группы счетчиков он один");
            return;
        }
        const auto index = static_cast<size_t>(reference->sets[0]);
        if (sets == nullptr || passwords == nullptr || index >= sets->sets.size()) {
            return;  // the inspector reports it
        }
        const format::PasswordSet& set = sets->sets[index];
        std::vector<std::optional<format::PasswordTriple>> triples(static_cast<size_t>(count));
        std::optional<format::PasswordTriple> fallback;
        const std::string where = "набор " + std::to_string(index) + ": ";
        for (const format::PasswordElement& element : set) {
            const auto meter = static_cast<size_t>(element.meter);
            if (element.meter == 0) {
                // A second fallback is reported and then replaces the first, because the
                // assignment still runs after the problem.
                if (fallback) {
                    Problem(kKind, item, where + "пароли остальных счетчиков указаны дважды");
                }
                fallback = element.triple;
            } else if (element.meter > count) {
                Problem(kKind, item,
                        where + "ТУ " + std::to_string(element.meter) + " вне группы из " +
                            std::to_string(count));
            } else if (triples[meter - 1]) {
                Problem(kKind, item,
                        where + "ТУ " + std::to_string(element.meter) + " указан дважды",
                        MeterKey(c, t, first + element.meter, MeterItem::kPasswords));
            } else {
                triples[meter - 1] = element.triple;
            }
        }
        // Each box reads one entry of the triple, so the type's box count sets how many of the
        // triple's indices are used.
        const int boxes = PasswordBoxes(t);
        for (int i = 0; i < count; ++i) {
            const auto& triple =
                triples[static_cast<size_t>(i)] ? triples[static_cast<size_t>(i)] : fallback;
            const int number = first + i + 1;
            if (!triple) {
                Problem(kKind, item,
                        where + "нет паролей для ТУ " + std::to_string(i + 1) +
                            " и нет паролей остальных счетчиков",
                        MeterKey(c, t, number, MeterItem::kPasswords));
                // The first meter with neither its own triple nor a fallback stops the whole
                // group. Meters after it get no password values.
                return;
            }
            for (int box = 0; box < boxes; ++box) {
                // Each triple entry is an index into the password table. The text is cut to the
                // byte length of this meter type's passwords.
                const auto password = static_cast<size_t>((*triple)[static_cast<size_t>(box)]);
                if (password >= passwords->passwords.size()) {
                    return;  // the inspector reports it
                }
                Password(MeterKey(c, t, number, MeterItem::kPasswords), box,
                         PasswordText(passwords->passwords[password],
                                      format::FormatOf(t).passwordBytes));
            }
        }
    }

    // Points at the report passed to the constructor. It is read by every import step and never
    // changed.
    const SetupFileReport& m_report;
    SetupImport m_import;
    // Meters of each type on each exchange channel, as the channel set-up counts them.
    std::array<std::array<int, kMeterTypeCount>, kExchangeChannelCount> m_counts{};
    // Set by ImportChannelSetup for a channel whose device-group code is not in the list, and read
    // by ImportGroup to skip that channel's groups.
    std::array<bool, kExchangeChannelCount> m_groupRefused{};
};

}  // namespace

SetupImport ImportSetupReport(const SetupFileReport& report) {
    return Importer(report).Run();
}

// The inspected report is a temporary that lives until the end of this full expression, so the
// Importer's reference stays valid throughout Run.
SetupImport ImportSetupText(std::string_view content) {
    return ImportSetupReport(InspectSetupFile(content));
}

// Every key is looked up before any entry is changed, so an unknown key throws std::logic_error
// and leaves all settings untouched.
void ApplySetupImport(const SetupImport& import, KeyMap& keys) {
    std::vector<CSetupEntry*> entries;
    entries.reserve(import.values.size());
    for (const SettingValue& value : import.values) {
        CSetupEntry* found = keys.Find(value.key);
        if (found == nullptr) {
            throw std::logic_error("setup import: no setting " + value.key);
        }
        entries.push_back(found);
    }
    // entries is parallel to import.values, so values are applied in import order. A check
    // receives 0 or 1, and a password receives its box index together with its text.
    for (size_t i = 0; i < entries.size(); ++i) {
        const SettingValue& value = import.values[i];
        CSetupEntry& entry = *entries[i];
        switch (value.kind) {
            case Kind::kText:
                entry.SetText(value.text);
                break;
            case Kind::kSelection:
                entry.SetSelection(value.number);
                break;
            case Kind::kCheck:
                entry.SetCheck(value.number);
                break;
            case Kind::kPassword:
                entry.SetPassword(value.number, value.text);
                break;
        }
    }
}

}  // namespace quillon::inspect
