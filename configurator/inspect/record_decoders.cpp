/*
 * Turns each record of an area into its decoded value, choosing the format decoder by item kind.
 * Decoders report their problems into the shared Findings. OffsetTable and Channel also add a
 * Reference for every offset they hold, recording the kind of record it must reach, so the caller
 * can follow it. Section tables and directories are checked against the sections and items the
 * format knows for the area. An entry for an unknown section or item, and a known one left out (a
 * gap), each become a problem. ItemName gives the text used for a record both in the report and in
 * problem messages.
 */
#include "inspect/record_decoders.h"

#include <optional>

#include "format/code_tables.h"
#include "inspect/area_checks.h"
#include "inspect/catalogue_words.h"
#include "inspect/text_format.h"
#include "settings/meter_types.h"
#include "settings/setting_keys.h"

namespace quillon::inspect {
namespace {

// This helper turns a decoder's optional result into an ItemValue. A failed decode gives an empty
// value, and its problems are already in the findings.
template <class Value>
ItemValue Held(std::optional<Value> value) {
    if (!value) {
        return {};
    }
    return std::move(*value);
}

// The entries of a section table or directory, each checked against the sections of the area
// and followed to what it must lead to.
ItemValue OffsetTable(ItemKind kind, const RecordPlace& p, const format::RecordView& r,
                      Findings& f) {
    std::optional<format::OffsetTableValue> table = format::DecodeOffsetTable(r, f.problems);
    if (!table) {
        return {};
    }
    std::vector<uint16_t> identifiers;
    for (const format::OffsetEntry& entry : table->entries) {
        identifiers.push_back(entry.identifier);
        // The default case is a section table. Each entry names a section, and its offset must
        // lead to that section's directory, so the identifier goes into the section slot and the
        // tag slot is 0.
        Reference reference{entry.field, entry.target, ItemKind::kDirectory, entry.identifier, 0};
        if (kind == ItemKind::kSectionTable) {
            if (!format::SectionExists(p.areaKind, entry.identifier)) {
                // The problem is placed two bytes before the entry's offset field, not at the
                // record start.
                f.Problem(entry.field - 2, "таблица секций: секции " + Hex4(entry.identifier) +
                                               " в этой области нет");
            }
        } else {
            const auto item = format::ItemUnder(p.areaKind, p.section, entry.identifier);
            // Missing items are only reported for a section the area knows. Otherwise every entry
            // of an unknown section would produce its own problem on top of the section's.
            if (!item && format::SectionExists(p.areaKind, p.section)) {
                f.Problem(entry.field - 2,
                          r.name + ": элемента " + Hex4(entry.identifier) + " в этой секции нет");
            }
            // A directory entry leads to the item that the format lists under this section. An
            // item it does not know is still followed as an unknown record.
            reference = {entry.field, entry.target, item.value_or(ItemKind::kUnknownRecord),
                         p.section, entry.identifier};
        }
        f.references.push_back(reference);
    }
    // Gaps are the known sections or items that the table leaves out. A directory of an unknown
    // section has no list to compare against, so it gets none.
    const auto gaps = kind == ItemKind::kSectionTable
                          ? SectionTableGaps(p.areaKind, identifiers)
                          : (format::SectionExists(p.areaKind, p.section)
                                 ? DirectoryGaps(p.areaKind, p.section, identifiers)
                                 : std::vector<std::string>{});
    for (const std::string& gap : gaps) {
        // Gap problems have no single entry to point at, so they are placed at the start of the
        // record.
        f.Problem(r.start, r.name + ": " + gap);
    }
    return std::move(*table);
}

// The channel's entries, and the strings its offsets lead to.
ItemValue Channel(const format::RecordView& r, uint16_t identifier, Findings& f) {
    std::optional<format::ChannelValue> channel = format::DecodeChannel(r, f.problems);
    if (!channel) {
        return {};
    }
    for (const format::ChannelEntry& entry : channel->entries) {
        // Only entries with string tags hold offsets. Their references carry the channel's
        // identifier as the section and the entry's tag as the identifier.
        if (format::IsStringTag(entry.tag)) {
            f.references.push_back(
                {entry.field, entry.target, ItemKind::kString, identifier, entry.tag});
        }
    }
    return std::move(*channel);
}

// The address width of the group the section stands for; a byte for a section that is none.
int AddressWidth(uint16_t section) {
    const auto group = format::GroupOfCode(section);
    // The section code is looked up as a meter group, and that group's meter type gives the
    // address width. For example, a code with no group gives 1.
    return group ? format::FormatOf(group->meterType).addressWidth : 1;
}

}  // namespace

std::string ItemName(ItemKind kind, uint16_t section, uint16_t identifier) {
    // The group suffix is built up front, but only the four group-level kinds and no others use
    // it.
    const std::string group = " группы " + Hex4(section);
    switch (kind) {
        case ItemKind::kSectionTable:
            return "Таблица секций";
        case ItemKind::kDirectory:
            return "Каталог секции " + Hex4(section);
        case ItemKind::kString:
            return "Строка";
        case ItemKind::kGid:
            return std::string(CaptionOf(GidKey(Module::kLocal)));
        case ItemKind::kChannel:
            // Identifier 3 names the reserve link channel, and any other identifier names the main
            // one.
            return std::string(HeadingOf(ChannelKey(
                Module::kLocal, identifier == 3 ? LinkChannel::kReserve : LinkChannel::kMain,
                ChannelItem::kType)));
        case ItemKind::kEventFilter:
            return std::string(HeadingOf("BBLOG_COD_COLD_RESET"));
        case ItemKind::kSystemFlags:
            return std::string(HeadingOf("EXT_SYSLOG"));
        case ItemKind::kSchedule:
            return std::string(CaptionOf("TIME_TABLE"));
        case ItemKind::kChannelSetup:
            return std::string(HeadingOf(ExchangeChannelKey(0, ExchangeItem::kGroup), 2));
        case ItemKind::kUartConfig:
            return std::string(HeadingOf(ExchangeChannelKey(0, ExchangeItem::kUartSpeed)));
        case ItemKind::kPollConfig:
            return std::string(HeadingOf("EVR_REC"));
        case ItemKind::kPasswordSets:
            return "Наборы паролей";
        case ItemKind::kPasswordTable:
            return "Таблица уникальных паролей";
        case ItemKind::kTimeServerParam:
            return std::string(HeadingOf("TS_CHAN")) + ": " + std::string(CaptionOf("TS_CHAN")) +
                   ", " + std::string(CaptionOf("TS_TYPE"));
        case ItemKind::kTimeServerAddress:
            return std::string(HeadingOf("TS_ADDR")) + ": " + std::string(CaptionOf("TS_ADDR"));
        case ItemKind::kTimeServerPassword:
            return std::string(HeadingOf("TS_PASS")) + ": " + std::string(CaptionOf("TS_PASS"));
        case ItemKind::kMs744PollConfig:
            return std::string(CaptionOf(MeterTypeKey(1, kMeterMs744))) + ": " +
                   std::string(HeadingOf("CH1_MS744_REC"));
        case ItemKind::kMs744Baud:
            return std::string(CaptionOf(MeterTypeKey(1, kMeterMs744))) + ": " +
                   std::string(CaptionOf("CH1_MS744_BAUD"));
        case ItemKind::kAddressTable:
            return "Сетевые адреса" + group;
        case ItemKind::kPasswordSetReference:
            return std::string(MeterItemCaption(MeterItem::kPasswords)) + group;
        case ItemKind::kCorrectionMask:
            return std::string(MeterItemCaption(MeterItem::kAutoCorrection)) + group;
        case ItemKind::kPollMask:
            return std::string(MeterItemCaption(MeterItem::kPoll)) + group;
        case ItemKind::kStatisticsMask:
            return std::string(MeterItemCaption(MeterItem::kStatistics)) + group;
        case ItemKind::kUnknownRecord:
            break;
    }
    // Unknown records, and any kind not covered above, are named by their raw identifier and
    // section in hex.
    return "Запись " + Hex4(identifier) + " секции " + Hex4(section);
}

ItemValue DecodeRecord(ItemKind kind, const RecordPlace& p, Findings& f) {
    // The view bundles the area bytes, frame bounds and name that every decoder reads. The frame
    // itself was checked before this point.
    const format::RecordView r{p.area, p.start, p.size, p.name};
    switch (kind) {
        case ItemKind::kSectionTable:
        case ItemKind::kDirectory:
            return OffsetTable(kind, p, r, f);
        case ItemKind::kGid:
            return Held(format::DecodeGid(r, f.problems));
        case ItemKind::kChannel:
            return Channel(r, p.identifier, f);
        case ItemKind::kEventFilter:
            return Held(format::DecodeEventFilter(r, f.problems));
        case ItemKind::kSystemFlags:
            return Held(format::DecodeFixed<format::FlagsValue>(r, f.problems));
        case ItemKind::kSchedule:
            // The schedule decoder takes no problem list and returns its value directly, so it is
            // not wrapped in Held.
            return format::DecodeSchedule(r);
        case ItemKind::kChannelSetup:
            return Held(format::DecodeChannelSetup(r, f.problems));
        case ItemKind::kUartConfig:
            return Held(format::DecodeUart(r, f.problems));
        case ItemKind::kPollConfig:
        // The two poll configurations share one fixed layout.
        case ItemKind::kMs744PollConfig:
            return Held(format::DecodeFixed<format::PollConfigValue>(r, f.problems));
        case ItemKind::kPasswordSets:
            return Held(format::DecodePasswordSets(r, f.problems));
        case ItemKind::kPasswordTable:
        case ItemKind::kTimeServerPassword:
            // One decoder reads both password layouts. The flag marks the time-server variant.
            return Held(
                format::DecodePasswordTable(r, kind == ItemKind::kTimeServerPassword, f.problems));
        case ItemKind::kTimeServerParam:
            return Held(format::DecodeFixed<format::TimeServerValue>(r, f.problems));
        case ItemKind::kTimeServerAddress:
            return Held(format::DecodeFixed<format::ByteValue>(r, f.problems));
        case ItemKind::kMs744Baud:
            return Held(format::DecodeFixed<format::Ms744BaudValue>(r, f.problems));
        case ItemKind::kAddressTable:
            return Held(format::DecodeAddressTable(r, AddressWidth(p.section), f.problems));
        case ItemKind::kPasswordSetReference:
            return Held(format::DecodeSetReference(r, f.problems));
        case ItemKind::kCorrectionMask:
        case ItemKind::kPollMask:
        case ItemKind::kStatisticsMask:
            return Held(format::DecodeFixed<format::MaskValue>(r, f.problems));
        case ItemKind::kString:
        // Strings and unknown records are not decoded here and yield an empty value.
        case ItemKind::kUnknownRecord:
            break;
    }
    return {};
}

}  // namespace quillon::inspect
