/*
 * Writes a setup area into a caller's buffer front to back, checking every write against the
 * buffer's end and throwing AreaInternalError through Fail on any misuse. BeginArea binds the
 * buffer and writes the signature and total, record encoders then call the Put primitives with one
 * shared cursor, and EndArea closes the frame. Offset fields are reserved under a label name and
 * filled later by ResolveLabel. Checksums are reserved as positions and computed only in
 * FinishChecksums, so both can depend on bytes written after them. Calls must keep that order,
 * since Bind and BeginArea forget every pending label and checksum.
 */
#include "format/area.h"

#include <algorithm>

namespace quillon::format {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw AreaInternalError("setup area: " + what);
}

}  // namespace

uint8_t* CArea::Reserve(size_t cursor, size_t count, std::string_view what) {
    // Written as count > size - cursor once the cursor is known to be in range, so a huge count
    // cannot wrap cursor + count past the check.
    if (cursor > m_buffer.size() || count > m_buffer.size() - cursor) {
        Fail(std::string(what) + " of " + std::to_string(count) + " bytes at position " +
             std::to_string(cursor) + " passes the end of the " + std::to_string(m_buffer.size()) +
             "-byte buffer");
    }
    return m_buffer.data() + cursor;
}

void CArea::PutU8(uint8_t value, size_t& cursor) {
    *Reserve(cursor, 1, "byte") = value;
    cursor += 1;
}

void CArea::PutU16(uint64_t value, size_t& cursor) {
    if (value > 0xFFFF) {
        Fail("value " + std::to_string(value) + " does not fit a 16-bit field");
    }
    uint8_t* out = Reserve(cursor, 2, "16-bit field");
    // Big-endian: 0x1234 is written as 0x12 then 0x34.
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
    cursor += 2;
}

void CArea::PutU32(uint32_t value, size_t& cursor) {
    uint8_t* out = Reserve(cursor, 4, "32-bit field");
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
    cursor += 4;
}

void CArea::PutBytes(std::span<const uint8_t> bytes, size_t& cursor) {
    uint8_t* out = Reserve(cursor, bytes.size(), "byte run");
    std::copy(bytes.begin(), bytes.end(), out);
    cursor += bytes.size();
}

void CArea::PutString(std::string_view text, size_t& cursor) {
    const size_t size = StringSize(text);
    uint8_t* out = Reserve(cursor, size, "string");
    // StringSize stops at the first zero byte, so "AB" takes 3 bytes and "A\0B" only 2.
    std::copy_n(text.begin(), size - 1, out);
    out[size - 1] = 0;
    cursor += size;
}

void CArea::DefineLabel(size_t& cursor, std::string_view name) {
    // Replacing a pending label would leave its first placeholder unfilled.
    if (m_labels.find(name) != m_labels.end()) {
        Fail("label " + std::string(name) + " defined again while pending");
    }
    // Checked before the label is recorded, so a failing reservation leaves no pending name
    // behind.
    Reserve(cursor, 4, "offset field");
    m_labels.emplace(std::string(name), cursor);
    cursor += 4;
}

void CArea::ResolveLabel(size_t target, std::string_view name) {
    const auto it = m_labels.find(name);
    if (it == m_labels.end()) {
        return;
    }
    if (target >= m_buffer.size()) {
        Fail("label " + std::string(name) + " resolved to position " + std::to_string(target) +
             " outside the buffer");
    }
    size_t placeholder = it->second;
    // Offsets are signed 32-bit; two's complement keeps a backward one exact.
    PutU32(static_cast<uint32_t>(target - placeholder), placeholder);
    m_labels.erase(it);
}

void CArea::AddChecksum(size_t& cursor, size_t span) {
    Reserve(cursor, 2, "checksum");
    // Keeps position minus span from going below zero when FinishChecksums takes the covered
    // bytes.
    if (span > cursor) {
        Fail("checksum at position " + std::to_string(cursor) + " spans " + std::to_string(span) +
             " bytes");
    }
    m_checksums.emplace_back(cursor, span);
    cursor += 2;
}

void CArea::FinishChecksums() {
    for (const auto& [position, span] : m_checksums) {
        const uint16_t crc = Crc16Modbus(m_buffer.subspan(position - span, span));
        // Stored low byte first, unlike the big-endian number fields.
        m_buffer[position] = static_cast<uint8_t>(crc);
        m_buffer[position + 1] = static_cast<uint8_t>(crc >> 8);
    }
    m_checksums.clear();
}

size_t CArea::BeginRecord(size_t size, size_t& cursor) {
    const size_t start = cursor;
    PutU16(size, cursor);
    return start;
}

void CArea::EndRecord(size_t start, size_t size, size_t& cursor) {
    // Example: a 12-byte record at 18 has its size field at 18, its payload up to 27 and its
    // checksum at 28, so the cursor must be 28 here: 28 + 2 = 18 + 12. The checksum then covers
    // the size field and the payload.
    if (cursor + 2 != start + size) {
        Fail("record at position " + std::to_string(start) + " sized " + std::to_string(size) +
             " bytes, written " + std::to_string(cursor + 2 - start));
    }
    AddChecksum(cursor, size - 2);
}

void CArea::PutElementHeader(uint32_t type, size_t length, size_t& cursor) {
    const std::optional<std::vector<uint8_t>> header = ElementHeader(type, length);
    if (!header) {
        Fail("no element header for type " + std::to_string(type) + " and length " +
             std::to_string(length));
    }
    PutBytes(*header, cursor);
}

void CArea::PutOffsetTable(std::span<const OffsetEntryLabel> entries, size_t& cursor) {
    PutRecord(OffsetTableSize(entries.size()), cursor, [&] {
        PutU16(entries.size(), cursor);
        for (const auto& [identifier, label] : entries) {
            PutU16(identifier, cursor);
            DefineLabel(cursor, label);
        }
    });
}

void CArea::Bind(std::span<uint8_t> buffer) {
    m_buffer = buffer;
    m_labels.clear();
    m_checksums.clear();
}

size_t CArea::BeginArea(std::span<uint8_t> buffer, size_t total) {
    if (buffer.size() != total) {
        Fail("buffer of " + std::to_string(buffer.size()) + " bytes for an area of " +
             std::to_string(total) + " bytes");
    }
    Bind(buffer);
    size_t cursor = 0;
    PutBytes(kAreaSignature, cursor);
    PutU16(total, cursor);
    // The cursor is 18 here, where the first record begins.
    return cursor;
}

void CArea::EndArea(size_t cursor) {
    if (cursor + 2 != m_buffer.size()) {
        Fail("records end at position " + std::to_string(cursor) + " in an area of " +
             std::to_string(m_buffer.size()) + " bytes");
    }
    if (!m_labels.empty()) {
        std::string names;
        for (const auto& [name, position] : m_labels) {
            names += (names.empty() ? "" : ", ") + name;
        }
        Fail("offsets left unresolved: " + names);
    }
    // Requested last, so it covers the finished record checksums.
    AddChecksum(cursor, cursor);
    FinishChecksums();
    // With the buffer unbound, any later primitive that writes bytes fails in Reserve until the
    // next Bind.
    m_buffer = {};
}

}  // namespace quillon::format
