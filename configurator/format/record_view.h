// What the decoders of the records read and what they find: one record of an area, framed and
// inside the area, and the problems of its inner layout in the inspector's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/area_frame.h"

namespace quillon::format {

// Offset is counted from the first byte of the area; the text is UTF-8.
struct AreaProblem {
    size_t offset = 0;
    std::string text;
};

using Problems = std::vector<AreaProblem>;

// A record whose size field reads at least 4 and whose bytes lie inside the area.
struct RecordView {
    std::span<const uint8_t> area;
    size_t start = 0;
    size_t size = 0;
    // How the report calls the record; problem texts begin with it.
    std::string name;

    uint8_t U8(size_t at) const { return area[start + at]; }
    uint16_t U16(size_t at) const { return ReadU16(area, start + at); }
    uint32_t U32(size_t at) const { return ReadU32(area, start + at); }
};

// One entry of an offset table: its identifier, where its 4-byte offset stands in the area and
// where that offset leads (self-relative, so it may lead anywhere).
struct OffsetEntry {
    uint16_t identifier = 0;
    size_t field = 0;
    int64_t target = 0;
    bool operator==(const OffsetEntry&) const = default;
};

struct OffsetTableValue {
    std::vector<OffsetEntry> entries;
    bool operator==(const OffsetTableValue&) const = default;
};

// A bare string: Windows-1251 bytes as stored, without the zero byte.
struct TextValue {
    std::string text;
    bool operator==(const TextValue&) const = default;
};

// The entries of a section table or directory. A size that disagrees with the count is reported
// and the entries that fit are read all the same.
std::optional<OffsetTableValue> DecodeOffsetTable(const RecordView& record, Problems& problems);

// The string at a position of the area, up to its zero byte; none when no zero byte comes before
// the end.
std::optional<TextValue> DecodeString(std::span<const uint8_t> area, size_t start);

// Record checks the decoders share. Each reports what it finds under the record's name.
namespace checks {

// A size other than the one the record's content gives; true when it matches.
bool SizeIs(const RecordView& record, size_t expected, Problems& problems);
bool AtLeast(const RecordView& record, size_t minimum, Problems& problems);
// The element header of type 0 after the size field, for a payload of the length; the record
// holds at least the header.
bool ElementHeaderIs(const RecordView& record, size_t length, Problems& problems);

}  // namespace checks

}  // namespace quillon::format
