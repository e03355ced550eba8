/*
 * Prints an area report as indented text: a header with the frame's signature, size and checksum,
 * then each record with its position, name, size and decoded value. Printer dispatches each value
 * through std::visit to a Value overload for its type. Strings are skipped at the top level and
 * shown inside the channel records that point to them, found through a map of item starts.
 * Captions and option words come from the settings catalogue; where one is missing, Word falls
 * back on the numeric code.
 */
#include "inspect/dump_printer.h"

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "format/area_schema.h"
#include "format/code_tables.h"
#include "inspect/catalogue_words.h"
#include "inspect/record_decoders.h"
#include "inspect/text_format.h"
#include "settings/meter_types.h"
#include "settings/setting_keys.h"

namespace quillon::inspect {
namespace {

using format::kMetersPerGroup;

// The setting each string or value tag of a channel record stands for.
constexpr std::pair<uint8_t, ChannelItem> kChannelTagItems[] = {
    {format::kSysTag, ChannelItem::kSys},   {format::kSrvTag, ChannelItem::kSrv},
    {format::kTryTag, ChannelItem::kTry},   {format::kApnTag, ChannelItem::kApn},
    {format::kIpTag, ChannelItem::kIp},     {format::kGateTag, ChannelItem::kGate},
    {format::kMaskTag, ChannelItem::kMask},
};

// Tags without a setting, such as the kind tag that the channel printer reads separately, give
// nullopt.
std::optional<ChannelItem> ChannelItemOf(uint8_t tag) {
    for (const auto& [itemTag, item] : kChannelTagItems) {
        if (itemTag == tag) {
            return item;
        }
    }
    return std::nullopt;
}

// Every caption of a channel's settings is that of the local module's main channel.
std::string ChannelCaption(ChannelItem item) {
    return std::string(CaptionOf(ChannelKey(Module::kLocal, LinkChannel::kMain, item)));
}

// An empty caption becomes the code itself; for example, Word("", 7) gives "код 7".
std::string Word(std::string_view word, uint32_t code) {
    return word.empty() ? "код " + std::to_string(code) : std::string(word);
}

// Bytes are printed in decimal, separated by commas; for example, {1, 2, 3} gives "1,2,3".
std::string PasswordText(const format::PasswordBytes& password) {
    std::string text;
    for (uint8_t byte : password) {
        text.append(text.empty() ? "" : ",").append(std::to_string(byte));
    }
    return text;
}

std::string IpText(uint32_t value) {
    return std::to_string(value >> 24) + "." + std::to_string(value >> 16 & 0xFF) + "." +
           std::to_string(value >> 8 & 0xFF) + "." + std::to_string(value & 0xFF);
}

// type is zero-based. Out of range it prints one more, so a stored one-based type 0 that arrives
// as -1 prints as "тип 0".
std::string MeterTypeName(int channel, int type) {
    if (type < 0 || type >= kMeterTypeCount) {
        return "тип " + std::to_string(type + 1);
    }
    // Channel 0 has no MS744 controllers; channel 1's heading names them.
    const std::string_view caption = CaptionOf(MeterTypeKey(channel, type));
    return caption.empty() ? std::string(CaptionOf(MeterTypeKey(1, type))) : std::string(caption);
}

// The first meter of a group is kMetersPerGroup times the group's ordinal plus one, so ordinal 0
// starts at meter 1.
std::string GroupText(uint16_t code) {
    const auto group = format::GroupOfCode(code);
    if (!group) {
        return "неизвестная группа " + Hex4(code);
    }
    return "группа " + Hex4(code) + ": " +
           std::string(HeadingOf(ExchangeChannelKey(group->channel, ExchangeItem::kGroup))) + ", " +
           MeterTypeName(group->channel, group->meterType) + ", с ТУ " +
           std::to_string(kMetersPerGroup * group->ordinal + 1);
}

class Printer {
public:
    // Item pointers point into report.items, so the report must not change while printing.
    Printer(const AreaReport& report, const format::AreaPlace& place, std::ostream& out)
        : m_report(report), m_place(place), m_out(out) {
        for (const AreaItem& item : report.items) {
            m_byStart.emplace(item.start, &item);
        }
    }

    void Print() {
        m_out << AreaName(m_place.kind) << ", " << FlashAddress(m_place.base) << "\n";
        m_out << "  Сигнатура: " << (m_report.signatureOk ? "верна" : "неверна") << "\n";
        m_out << "  Размер: " << m_report.totalField << " байт";
        // Shows the file's real byte count when it differs from the size field.
        if (m_report.totalField != m_report.size) {
            m_out << " (в файле " << m_report.size << " байт)";
        }
        m_out << "\n  Контрольная сумма: ";
        if (m_report.storedChecksum) {
            m_out << Hex4(*m_report.storedChecksum)
                  << (*m_report.storedChecksum == m_report.computedChecksum ? ", верна"
                                                                            : ", неверна");
        } else {
            m_out << "нет";
        }
        m_out << "\n";
        // String records are not printed on their own; the channel records that reach them show
        // them.
        for (const AreaItem& item : m_report.items) {
            if (item.kind != ItemKind::kString) {
                Item(item);
            }
        }
    }

private:
    void Line(const std::string& text) { m_out << "      " << text << "\n"; }

    // A negative target is clamped to the area's base address.
    std::string Target(int64_t target) const {
        return FlashAddress(m_place.base + static_cast<uint64_t>(std::max<int64_t>(target, 0)));
    }

    void Item(const AreaItem& item) {
        m_out << "  " << FlashAddress(m_place.base + item.start) << "  "
              << ItemName(item.kind, item.section, item.identifier) << " (" << item.size
              << " байт)";
        // A record with no field was reached without an offset, as the MS744 speed record is. The
        // section table is the root, so it is never marked.
        if (!item.field && item.kind != ItemKind::kSectionTable) {
            m_out << ", без ссылки";
        }
        std::visit([&](const auto& value) { Value(item, value); }, item.value);
    }

    // An undecoded schedule prints nothing extra; any other undecoded record says so.
    void Value(const AreaItem& item, const std::monostate&) {
        m_out << (item.kind == ItemKind::kSchedule ? "" : ": не разобрана") << "\n";
    }

    void Value(const AreaItem& item, const format::OffsetTableValue& table) {
        // A directory whose section is a group code also describes that group.
        if (item.kind == ItemKind::kDirectory && format::GroupOfCode(item.section)) {
            m_out << ", " << GroupText(item.section);
        }
        m_out << ": элементов " << table.entries.size() << "\n";
        for (const format::OffsetEntry& entry : table.entries) {
            std::string name;
            if (item.kind == ItemKind::kSectionTable) {
                name = "секция " + Hex4(entry.identifier);
            } else {
                // Entries under a section whose kind the schema does not know are named as unknown
                // records.
                const auto kind = format::ItemUnder(m_report.kind, item.section, entry.identifier);
                name = Hex4(entry.identifier) + " " +
                       ItemName(kind.value_or(ItemKind::kUnknownRecord), item.section,
                                entry.identifier);
            }
            Line(name + " -> " + Target(entry.target));
        }
    }

    void Value(const AreaItem&, const format::GidValue& gid) {
        m_out << ": " << gid.digits;
        // The GID digits are also shown as a hexadecimal number. strtoul stops at the first
        // character that is not a hex digit, so "1A" shows 26.
        const unsigned long number = std::strtoul(gid.digits.c_str(), nullptr, 16);
        m_out << " (" << number << ")\n";
    }

    // Strings are shown with the channels that lead to them.
    void Value(const AreaItem&, const format::TextValue& string) {
        m_out << ": " << QuotedText(string.text) << "\n";
    }

    void Value(const AreaItem&, const format::ChannelValue& channel) {
        const std::string typeKey =
            ChannelKey(Module::kLocal, LinkChannel::kMain, ChannelItem::kType);
        std::string kind = "вид не указан";
        for (const format::ChannelEntry& entry : channel.entries) {
            // The last kind tag wins. Ethernet and modem are words 0 and 1 of the channel type
            // list; any other kind shows its code.
            if (entry.tag == format::kKindTag) {
                kind = entry.value == format::kEthernetKind ? std::string(OptionOf(typeKey, 0))
                       : entry.value == format::kModemKind  ? std::string(OptionOf(typeKey, 1))
                                                            : "вид " + Hex4(entry.value);
            }
        }
        m_out << ": " << CaptionOf(typeKey) << " " << kind << "\n";
        for (const format::ChannelEntry& entry : channel.entries) {
            const std::optional<ChannelItem> item = ChannelItemOf(entry.tag);
            if (!item) {
                continue;
            }
            const std::string caption = ChannelCaption(*item);
            // Address tags carry an IPv4 value. Every other mapped tag points to a string record.
            if (format::IsAddressTag(entry.tag)) {
                Line(caption + ": " + IpText(entry.value));
                continue;
            }
            const auto text =
                m_byStart.find(static_cast<size_t>(std::max<int64_t>(entry.target, 0)));
            const format::TextValue* value =
                text == m_byStart.end() ? nullptr
                                        : std::get_if<format::TextValue>(&text->second->value);
            // The text is shown only when a string record starts at the target; otherwise a
            // placeholder is shown next to the target's address.
            Line(caption + ": " +
                 (value && text->second->kind == ItemKind::kString ? QuotedText(value->text)
                                                                   : std::string("(нет строки)")) +
                 " (" + Target(entry.target) + ")");
        }
    }

    // Single-bit codes are tested in the mask and cleared from a copy, so the bits left over are
    // unknown codes. Combined codes are matched against each nonzero combined byte, and known
    // marks the matched slots. For example, mask 0x0009 where only 0x0001 is a known code adds
    // "неизвестный код 0008".
    void Value(const AreaItem&, const format::EventFilterValue& filter) {
        std::vector<std::string> names;
        uint16_t mask = filter.mask;
        std::array<bool, format::kCombinedCodeCount> known{};
        for (const format::EventCode& event : format::kEventCodes) {
            bool ignored = false;
            if (format::SingleBit(event.code)) {
                ignored = (filter.mask & event.code) != 0;
                mask &= static_cast<uint16_t>(~event.code);
            } else {
                for (size_t i = 0; i < filter.combined.size(); ++i) {
                    if (filter.combined[i] != 0 &&
                        format::CodeOfCombined(filter.combined[i]) == event.code) {
                        ignored = true;
                        known[i] = true;
                    }
                }
            }
            if (ignored) {
                names.emplace_back(CaptionOf(event.key));
            }
        }
        for (int bit = 0; bit < 16; ++bit) {
            if ((mask >> bit & 1) != 0) {
                names.push_back("неизвестный код " + Hex4(1u << bit));
            }
        }
        for (size_t i = 0; i < filter.combined.size(); ++i) {
            if (filter.combined[i] != 0 && !known[i]) {
                names.push_back("неизвестный составной код " + Hex2(filter.combined[i]));
            }
        }
        m_out << ": маска " << Hex4(filter.mask) << (names.empty() ? ", нет" : "") << "\n";
        for (const std::string& name : names) {
            Line(name);
        }
    }

    template <size_t N>
    void Flags(uint8_t flags, const std::array<format::FlagBit, N>& bits) {
        m_out << ": " << Hex2(flags) << "\n";
        for (const format::FlagBit& bit : bits) {
            // A cleared bit means yes, a set bit means no.
            Line(std::string(CaptionOf(bit.key)) + ": " + ((flags & bit.bit) == 0 ? "да" : "нет"));
        }
    }

    void Value(const AreaItem&, const format::FlagsValue& flags) {
        Flags(flags.flags, format::kSystemFlagBits);
    }

    // Poll configuration records and MS744 records share a value type but use different flag
    // tables.
    void Value(const AreaItem& item, const format::PollConfigValue& poll) {
        if (item.kind == ItemKind::kPollConfig) {
            Flags(poll.flags, format::kPollFlagBits);
        } else {
            Flags(poll.flags, format::kMs744FlagBits);
        }
    }

    // The schedule table itself is not shown, only its length and the record's stored checksum.
    void Value(const AreaItem& item, const format::ScheduleValue& schedule) {
        m_out << ": длина " << schedule.table.size() << " байт, контрольная сумма "
              << Hex4(item.storedChecksum) << "\n";
    }

    void Value(const AreaItem&, const format::ChannelSetupValue& setup) {
        m_out << "\n";
        for (size_t c = 0; c < setup.channels.size(); ++c) {
            const format::ExchangeBlock& block = setup.channels[c];
            const int channelIndex = static_cast<int>(c);
            const std::string channel(
                HeadingOf(ExchangeChannelKey(channelIndex, ExchangeItem::kGroup)));
            // Channel 1's list has every group, its option index the code.
            const std::string group(
                OptionOf(ExchangeChannelKey(1, ExchangeItem::kGroup), block.groupCode));
            Line(channel + ": " +
                 std::string(CaptionOf(ExchangeChannelKey(0, ExchangeItem::kGroup))) + " " +
                 Word(group, block.groupCode) + " (код " + std::to_string(block.groupCode) + ")");
            for (const auto& [type, count] : block.types) {
                // Types are stored one-based, but MeterTypeName takes a zero-based type.
                Line("    " + MeterTypeName(channelIndex, type - 1) + ": " + std::to_string(count));
            }
        }
    }

    void Value(const AreaItem&, const format::UartValue& uart) {
        m_out << "\n";
        for (size_t c = 0; c < uart.lines.size(); ++c) {
            const format::UartLine& line = uart.lines[c];
            const auto key = [c](ExchangeItem item) {
                return ExchangeChannelKey(static_cast<int>(c), item);
            };
            const std::string speed = key(ExchangeItem::kUartSpeed);
            const std::string stopBits = key(ExchangeItem::kUartStopBits);
            const std::string parity = key(ExchangeItem::kUartParity);
            // A speed or data-bit count of 0 is shown as the speed list's first option.
            const std::string byDefault(OptionOf(speed, 0));
            Line(std::string(HeadingOf(speed, 2)) + ": " + std::string(CaptionOf(speed)) + " " +
                 (line.speed == 0 ? byDefault : std::to_string(line.speed)) + "; " +
                 std::string(CaptionOf(key(ExchangeItem::kUartDataBits))) + " " +
                 (line.dataBits == 0 ? byDefault : std::to_string(line.dataBits)) + "; " +
                 std::string(CaptionOf(stopBits)) + " " +
                 Word(OptionOf(stopBits, line.stopBits), line.stopBits) + "; " +
                 std::string(CaptionOf(parity)) + " " +
                 Word(OptionOf(parity, line.parity), line.parity));
        }
    }

    void Value(const AreaItem&, const format::PasswordSetsValue& sets) {
        m_out << ": наборов " << sets.sets.size() << "\n";
        for (size_t s = 0; s < sets.sets.size(); ++s) {
            std::string text = "набор " + std::to_string(s) + ":";
            for (const format::PasswordElement& element : sets.sets[s]) {
                text += element.meter == 0 ? " остальные" : " ТУ " + std::to_string(element.meter);
                text += " - пароли " + std::to_string(element.triple[0]) + ", " +
                        std::to_string(element.triple[1]) + ", " +
                        std::to_string(element.triple[2]) + ";";
            }
            Line(text);
        }
    }

    void Value(const AreaItem& item, const format::PasswordTableValue& table) {
        // A time server password record holding exactly one password prints it inline.
        if (item.kind == ItemKind::kTimeServerPassword && table.passwords.size() == 1) {
            m_out << ": " << PasswordText(table.passwords[0]) << "\n";
            return;
        }
        m_out << ": паролей " << table.passwords.size() << "\n";
        for (size_t p = 0; p < table.passwords.size(); ++p) {
            Line(std::to_string(p) + ": " + PasswordText(table.passwords[p]));
        }
    }

    void Value(const AreaItem&, const format::TimeServerValue& server) {
        // The TS_TYPE word is looked up at meterType + 1; the fallback prints meterType itself.
        m_out << ": " << Word(OptionOf("TS_CHAN", server.channel), server.channel) << ", "
              << Word(OptionOf("TS_TYPE", server.meterType + 1), server.meterType) << "\n";
    }

    void Value(const AreaItem&, const format::ByteValue& value) {
        m_out << ": " << int{value.value} << "\n";
    }

    void Value(const AreaItem&, const format::Ms744BaudValue& baud) {
        m_out << ": " << Word(OptionOf("CH1_MS744_BAUD", baud.speed), baud.speed) << "\n";
    }

    void Value(const AreaItem& item, const format::AddressTableValue& table) {
        // Lines are numbered from the group's first meter.
        const int first = FirstMeter(item.section);
        m_out << ": счетчиков " << table.addresses.size() << "\n";
        for (size_t i = 0; i < table.addresses.size(); ++i) {
            Line("ТУ " + std::to_string(first + static_cast<int>(i)) + ": " +
                 std::to_string(table.addresses[i]));
        }
    }

    void Value(const AreaItem&, const format::SetReferenceValue& reference) {
        m_out << ":";
        for (int32_t set : reference.sets) {
            m_out << " набор " << set;
        }
        m_out << "\n";
    }

    void Value(const AreaItem& item, const format::MaskValue& mask) {
        const int first = FirstMeter(item.section);
        m_out << ": " << Hex8(mask.mask);
        std::string meters;
        for (int bit = 0; bit < 32; ++bit) {
            if ((mask.mask >> bit & 1) != 0) {
                // Bit b marks meter first + b; for example, with first 33 and mask 0x5 this prints
                // "ТУ 33, 35".
                meters += (meters.empty() ? "ТУ " : ", ") + std::to_string(first + bit);
            }
        }
        m_out << ", " << (meters.empty() ? "нет" : meters) << "\n";
    }

    // The number of the first meter of the group a section stands for.
    static int FirstMeter(uint16_t section) {
        const auto group = format::GroupOfCode(section);
        return group ? kMetersPerGroup * group->ordinal + 1 : 1;
    }

    const AreaReport& m_report;
    const format::AreaPlace& m_place;
    std::ostream& m_out;
    std::map<size_t, const AreaItem*> m_byStart;
};

}  // namespace

// kLocal, and any value outside the listed kinds, fall through to the local settings name.
std::string_view AreaName(AreaKind kind) {
    switch (kind) {
        case AreaKind::kMeter:
            return "Область настроек счетчиков";
        case AreaKind::kExternal:
            return "Область настроек коммуникатора";
        case AreaKind::kLocal:
            break;
    }
    return "Область локальных настроек коммуникатора";
}

void PrintArea(const AreaReport& report, const format::AreaPlace& place, std::ostream& out) {
    Printer(report, place, out).Print();
}

}  // namespace quillon::inspect
