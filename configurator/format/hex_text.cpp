/*
 * Renders numbers as fixed-width upper-case hexadecimal text; the prefixed forms add "0x" to the
 * padded digit string.
 */
#include "format/hex_text.h"

namespace quillon::format {

std::string HexDigits(uint64_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<size_t>(digits), '0');
    // Digits are filled from the last one backwards, so higher digits beyond the count are
    // dropped: HexDigits(0x1234, 2) gives "34".
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return text;
}

std::string Hex2(uint32_t value) {
    return "0x" + HexDigits(value, 2);
}

std::string Hex4(uint32_t value) {
    return "0x" + HexDigits(value, 4);
}

std::string Hex8(uint32_t value) {
    return "0x" + HexDigits(value, 8);
}

}  // namespace quillon::format
