/*
 * Parses a comma-separated text of byte values into a zero-filled password array, taking one item
 * at a time from NextItem, which advances a shared position. ParsePassword fills one slot per item
 * and needs exactly byteCount non-empty items. It rejects an item left partly unparsed or out of
 * range, and slots from byteCount onward stay zero.
 */
#include "image/password_text.h"

#include "settings/number_text.h"

namespace quillon {

namespace {

// The next item after position pos, skipping any run of commas before it; empty at the end.
std::string_view NextItem(std::string_view text, size_t& pos) {
    // Skipping the commas first makes "1,,2" read as "1" then "2". Once commas are skipped, an
    // empty result can only mean the end of the text.
    while (pos < text.size() && text[pos] == ',') {
        ++pos;
    }
    const size_t start = pos;
    while (pos < text.size() && text[pos] != ',') {
        ++pos;
    }
    return text.substr(start, pos - start);
}

}  // namespace

std::optional<format::PasswordBytes> ParsePassword(std::string_view text, int byteCount,
                                                   bool digitsOnly) {
    format::PasswordBytes password{};
    size_t pos = 0;
    for (int i = 0; i < static_cast<int>(password.size()); ++i) {
        const std::string_view item = NextItem(text, pos);
        if (item.empty()) {
            if (i < byteCount) {
                return std::nullopt;
            }
            break;
        }
        // A non-empty item at or past byteCount means too many items; when byteCount equals the
        // array size the loop ends before looking for one.
        if (i >= byteCount) {
            return std::nullopt;
        }
        const NumberText number = ParseNumberText(item, 0);
        if (number.consumed != item.size()) {
            return std::nullopt;
        }
        // With digitsOnly, the value must be a character code: "0x31" passes, while "1" (value 1)
        // fails.
        const bool inRange =
            digitsOnly ? (number.value >= '0' && number.value <= '9') : number.value <= 0xFF;
        if (!inRange) {
            return std::nullopt;
        }
        password[static_cast<size_t>(i)] = static_cast<uint8_t>(number.value);
    }
    return password;
}

}  // namespace quillon
