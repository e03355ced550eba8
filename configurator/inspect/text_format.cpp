/*
 * Formats text for the inspector's report: flash addresses with a 0x prefix and eight hex digits,
 * and Windows-1251 area bytes as quoted UTF-8 with escapes.
 */
#include "inspect/text_format.h"

#include "settings/cp1251.h"

namespace quillon::inspect {

std::string FlashAddress(uint64_t address) {
    return "0x" + HexDigits(address, 8);
}

std::string QuotedText(std::string_view cp1251) {
    std::string text = "\"";
    std::string run;
    // Printable bytes collect in run and are converted in one piece before each escape and at the
    // end, so escapes and text keep their order.
    const auto flush = [&] {
        text += FromCp1251(run);
        run.clear();
    };
    for (char c : cp1251) {
        const auto byte = static_cast<unsigned char>(c);
        // 0x98 has no character; the codec maps it to a C1 control.
        if (byte < 0x20 || byte == 0x7F || byte == 0x98) {
            flush();
            text += "\\x" + HexDigits(byte, 2);
        } else if (c == '"' || c == '\\') {
            flush();
            text += '\\';
            text += c;
        } else {
            run += c;
        }
    }
    flush();
    return text + "\"";
}

}  // namespace quillon::inspect
