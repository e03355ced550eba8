// The writer of a setup area: the frame, records, self-relative offsets filled through labels,
// and deferred CRC-16 checksums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/area_frame.h"

namespace quillon::format {

// A size function and its encoder disagreed, or an encoder tried to leave its buffer or was
// given a value its field cannot hold. This is a fault of the program, never of the settings.
class AreaInternalError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An offset table entry to write: the identifier and the label of its offset field.
using OffsetEntryLabel = std::pair<uint16_t, std::string_view>;

// Writes one area into a buffer front to back: BeginArea binds the buffer and writes the frame's
// start, the encoders of the records follow with the primitives, EndArea closes. Every primitive
// takes the write cursor by reference and advances it past the bytes it reserved or wrote. A
// write that would leave the buffer, and any other misuse, throws AreaInternalError and writes
// nothing.
class CArea {
public:
    void PutU8(uint8_t value, size_t& cursor);
    // Refuses a value above 0xFFFF rather than truncate a size field.
    void PutU16(uint64_t value, size_t& cursor);
    void PutU32(uint32_t value, size_t& cursor);
    void PutBytes(std::span<const uint8_t> bytes, size_t& cursor);
    // The text's bytes and a terminating zero byte; StringSize bytes.
    void PutString(std::string_view text, size_t& cursor);

    // Reserves a 4-byte offset field at the cursor for ResolveLabel to fill. A name that is still
    // pending is refused: its first placeholder would never be filled.
    void DefineLabel(size_t& cursor, std::string_view name);
    // Stores target minus the placeholder position in the placeholder of a pending label and
    // forgets the label; a name that is not pending is ignored.
    void ResolveLabel(size_t target, std::string_view name);

    // Reserves 2 bytes at the cursor for the CRC of the span bytes that end there.
    void AddChecksum(size_t& cursor, size_t span);
    // Computes every reserved checksum in the order they were requested.
    void FinishChecksums();

    // Writes a record: its size field, the payload that `payload` puts at the cursor, and its
    // checksum. The payload must take exactly the size less the frame's 4 bytes.
    template <class Payload>
    void PutRecord(size_t size, size_t& cursor, Payload&& payload) {
        const size_t start = BeginRecord(size, cursor);
        payload();
        EndRecord(start, size, cursor);
    }

    void PutElementHeader(uint32_t type, size_t length, size_t& cursor);

    // Writes an offset table record whose entries are (identifier, label of the offset field).
    void PutOffsetTable(std::span<const OffsetEntryLabel> entries, size_t& cursor);

    size_t PendingLabelCount() const { return m_labels.size(); }

    // Binds a buffer for the primitives and forgets every pending label and checksum.
    void Bind(std::span<uint8_t> buffer);
    // Binds the buffer, which must hold exactly total bytes, and writes the signature and the
    // total. Returns the cursor after them.
    size_t BeginArea(std::span<uint8_t> buffer, size_t total);
    // Writes the area checksum, finishes every checksum and checks that the encoders filled the
    // buffer exactly and resolved every label.
    void EndArea(size_t cursor);

private:
    uint8_t* Reserve(size_t cursor, size_t count, std::string_view what);
    size_t BeginRecord(size_t size, size_t& cursor);
    void EndRecord(size_t start, size_t size, size_t& cursor);

    std::span<uint8_t> m_buffer;
    std::map<std::string, size_t, std::less<>> m_labels;
    std::vector<std::pair<size_t, size_t>> m_checksums;
};

}  // namespace quillon::format
