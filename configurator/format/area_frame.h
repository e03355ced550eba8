// The frame every setup area shares: signature, 16-bit total size, records framed by their size
// field and CRC-16, offset tables, element headers and bare strings. Numbers are big-endian; the
// checksums are stored low byte first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quillon::format {

// The communicator recognises every setup area by these leading bytes.
inline constexpr std::array<uint8_t, 16> kAreaSignature = {
    0xAF, 0xEB, 0x8A, 0x8E, 0xDE, 0x10, 0x44, 0xE1, 0xA3, 0x50, 0xC7, 0x5A, 0xA0, 0x5D, 0x52, 0xAA};

// Where the total size stands, and where the first record (the section table) begins.
inline constexpr size_t kTotalField = 16;
inline constexpr size_t kFirstRecord = 18;

// Signature, 16-bit total size and the final area checksum.
inline constexpr size_t kAreaFrameSize = 20;

// A record's size field and checksum around its payload.
inline constexpr size_t kRecordFrameSize = 4;

// The 16-bit total and size fields can describe no more.
inline constexpr size_t kLargestArea = 0xFFFF;

// Bytes of an offset table record with n entries: size, count, then an identifier and a
// self-relative 32-bit offset per entry, and the checksum.
constexpr size_t OffsetTableSize(size_t entries) {
    return 6 + 6 * entries;
}

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final XOR.
uint16_t Crc16Modbus(std::span<const uint8_t> bytes);

// Bytes taken by an element header and its payload of the given length.
size_t ElementSize(size_t length);

// The header of an element of the given type (0 to 7) and payload length: one byte for a length
// up to 7; from 8 on a byte with the count of length bytes, then the length bytes least
// significant first (unlike every other number of an area). None for a type above 7 or a length
// that needs more than 7 length bytes.
std::optional<std::vector<uint8_t>> ElementHeader(uint32_t type, size_t length);

// Bytes a bare string takes for a text. The communicator reads a string up to its zero byte, so a
// text is stored only up to its first zero byte (one can come in through an INI file): the bytes
// after it would lie in the area where no offset leads.
size_t StringSize(std::string_view text);

// Big-endian numbers and a stored checksum (low byte first); the caller has checked that the
// bytes are there.
inline uint16_t ReadU16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}
inline uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
           uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}
inline uint16_t ReadChecksum(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace quillon::format
