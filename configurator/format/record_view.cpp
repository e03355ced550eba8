/*
 * Implements the record checks the decoders share and the decoders of offset tables and bare
 * strings. Each check returns whether it passed and, when it fails, adds a problem under the
 * record's name, so the decoder chooses whether to go on.
 */
#include "format/record_view.h"

#include <algorithm>

#include "format/hex_text.h"

namespace quillon::format {

namespace checks {

bool SizeIs(const RecordView& r, size_t expected, Problems& problems) {
    if (r.size == expected) {
        return true;
    }
    problems.push_back({r.start, r.name + ": размер записи " + std::to_string(r.size) +
                                     ", по её содержимому должен быть " +
                                     std::to_string(expected)});
    return false;
}

bool AtLeast(const RecordView& r, size_t minimum, Problems& problems) {
    if (r.size >= minimum) {
        return true;
    }
    problems.push_back({r.start, r.name + ": размер записи " + std::to_string(r.size) +
                                     " меньше наименьшего " + std::to_string(minimum)});
    return false;
}

bool ElementHeaderIs(const RecordView& r, size_t length, Problems& problems) {
    // Builds the header expected for element type 0 and compares it byte by byte from record
    // offset 2. Both byte runs are gathered as space-separated hex for the report.
    const std::vector<uint8_t> header = ElementHeader(0, length).value_or(std::vector<uint8_t>{});
    std::string stored;
    std::string expected;
    bool same = true;
    for (size_t i = 0; i < header.size(); ++i) {
        const uint8_t byte = r.U8(2 + i);
        same = same && byte == header[i];
        stored += (i == 0 ? "" : " ") + Hex2(byte);
        expected += (i == 0 ? "" : " ") + Hex2(header[i]);
    }
    if (same) {
        return true;
    }
    problems.push_back(
        {r.start + 2, r.name + ": заголовок элемента " + stored + ", ожидался " + expected});
    return false;
}

}  // namespace checks

std::optional<OffsetTableValue> DecodeOffsetTable(const RecordView& r, Problems& problems) {
    if (!checks::AtLeast(r, OffsetTableSize(0), problems)) {
        return std::nullopt;
    }
    // The entries follow the count from record offset 4, six bytes each: a 16-bit identifier and
    // then a 32-bit self-relative offset.
    const size_t count = r.U16(2);
    if (!checks::SizeIs(r, OffsetTableSize(count), problems)) {
        // A mismatch adds a second problem at the count field, giving the count that was read.
        problems.push_back({r.start + 2, r.name + ": указано элементов: " + std::to_string(count)});
    }
    OffsetTableValue table;
    // Only the entries that fit are read: a count of 5 with room for 3 gives 3.
    const size_t held = std::min(count, (r.size - OffsetTableSize(0)) / 6);
    for (size_t i = 0; i < held; ++i) {
        OffsetEntry entry;
        entry.identifier = r.U16(4 + 6 * i);
        entry.field = r.start + 6 + 6 * i;
        // A signed offset from the field: 0xFFFFFFFC at field 20 leads to 16.
        entry.target = static_cast<int64_t>(entry.field) + static_cast<int32_t>(r.U32(6 + 6 * i));
        table.entries.push_back(entry);
    }
    return table;
}

std::optional<TextValue> DecodeString(std::span<const uint8_t> area, size_t start) {
    // A start at or past the end, or no zero byte before the end, gives none; a zero byte at the
    // start gives an empty text.
    if (start >= area.size()) {
        return std::nullopt;
    }
    const auto text = area.subspan(start);
    const auto zero = std::find(text.begin(), text.end(), uint8_t{0});
    if (zero == text.end()) {
        return std::nullopt;
    }
    return TextValue{std::string(text.begin(), zero)};
}

}  // namespace quillon::format
