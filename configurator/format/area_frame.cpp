/*
 * Computes the CRC, element sizes and element header bytes, and the string sizes, that the area
 * writer lays out.
 */
#include "format/area_frame.h"

#include <algorithm>
#include <bit>

namespace quillon::format {

namespace {

// The fewest bytes that hold the length, at least one.
size_t LengthBytes(size_t length) {
    // Length 300 has bit width 9, so it takes 2 bytes; length 0 still takes 1.
    return std::max<size_t>(1, (std::bit_width(length) + 7) / 8);
}

}  // namespace

uint16_t Crc16Modbus(std::span<const uint8_t> bytes) {
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool low = ((crc ^ byte) & 1) != 0;
            crc >>= 1;
            if (low) {
                crc ^= 0xA001;
            }
            byte >>= 1;
        }
    }
    return crc;
}

size_t ElementSize(size_t length) {
    if (length <= 7) {
        return 1 + length;
    }
    return 1 + LengthBytes(length) + length;
}

std::optional<std::vector<uint8_t>> ElementHeader(uint32_t type, size_t length) {
    if (type > 7) {
        return std::nullopt;
    }
    if (length <= 7) {
        // Length 5 and type 3 give the single byte 0x53.
        return std::vector<uint8_t>{static_cast<uint8_t>((length << 4) | type)};
    }
    const size_t count = LengthBytes(length);
    if (count > 7) {
        return std::nullopt;
    }
    // Length 300 and type 2 give 0xA2, then 0x2C and 0x01.
    std::vector<uint8_t> header = {static_cast<uint8_t>(0x80 | (count << 4) | type)};
    for (size_t i = 0; i < count; ++i) {
        header.push_back(static_cast<uint8_t>(length >> (8 * i)));
    }
    return header;
}

size_t StringSize(std::string_view text) {
    // "AB" gives 3 and "A\0B" gives 2.
    return text.substr(0, text.find('\0')).size() + 1;
}

}  // namespace quillon::format
