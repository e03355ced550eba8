// Expected bytes written out in tests as hexadecimal text, "00 05 FF 32 D0".
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::testing {

// Splits the text on whitespace and reads each token in base 16, so "00 05 FF" gives {0x00, 0x05,
// 0xFF}. Tokens that do not parse give 0.
inline std::vector<uint8_t> HexBytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    std::istringstream in{std::string(text)};
    std::string pair;
    while (in >> pair) {
        bytes.push_back(static_cast<uint8_t>(std::strtoul(pair.c_str(), nullptr, 16)));
    }
    return bytes;
}

// Gives uppercase pairs separated by single spaces, and an empty string for no bytes, so it
// compares equal to expected text written in that style.
inline std::string ToHex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        // The high nibble comes first: 0xD0 gives "D", then "0".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

}  // namespace quillon::testing
