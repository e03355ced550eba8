// What walking a setup area finds: every record and string that an offset reaches, decoded by
// meaning, and every structural problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "format/area_places.h"
#include "format/area_schema.h"
#include "format/external_records.h"
#include "format/meter_records.h"
#include "format/module_records.h"
#include "format/record_view.h"

namespace quillon::inspect {

using format::AreaKind;
using format::AreaProblem;
using format::ItemKind;

using ItemValue =
    std::variant<std::monostate, format::OffsetTableValue, format::TextValue, format::GidValue,
                 format::ChannelValue, format::EventFilterValue, format::FlagsValue,
                 format::PollConfigValue, format::ScheduleValue, format::ChannelSetupValue,
                 format::UartValue, format::PasswordSetsValue, format::PasswordTableValue,
                 format::TimeServerValue, format::ByteValue, format::Ms744BaudValue,
                 format::AddressTableValue, format::SetReferenceValue, format::MaskValue>;

struct AreaItem {
    ItemKind kind = ItemKind::kUnknownRecord;
    size_t start = 0;
    size_t size = 0;
    // Directory: its section; an item: the section and the identifier it is listed under; a
    // string: the channel's identifier and the tag of its entry.
    uint16_t section = 0;
    uint16_t identifier = 0;
    // The offset field that leads here; none for the section table and the MS744 speed record
    // that stands unreferenced when the area has no MS744 section.
    std::optional<size_t> field;
    // The checksum a record holds (a string has none).
    uint16_t storedChecksum = 0;
    ItemValue value;
};

struct AreaReport {
    AreaKind kind = AreaKind::kLocal;
    size_t size = 0;          // bytes given
    uint16_t totalField = 0;  // what the area says it holds
    bool signatureOk = false;
    // Stored and computed area checksum; none when the area is too short to have one.
    std::optional<uint16_t> storedChecksum;
    uint16_t computedChecksum = 0;
    std::vector<AreaItem> items;        // in area order
    std::vector<AreaProblem> problems;  // in area order
};

// Walks an area from its frame through the section table, the directories and every offset,
// decodes every record reached and checks every size, offset target and checksum, and that no
// byte is left that no offset reaches. Problem offsets count from the area's first byte; base
// is the flash address of that byte, for the addresses that problem texts name.
AreaReport WalkArea(std::span<const uint8_t> bytes, AreaKind kind, uint32_t base = 0);

// The problems alone: empty for a sound area.
std::vector<AreaProblem> CheckArea(std::span<const uint8_t> bytes, AreaKind kind);

}  // namespace quillon::inspect
