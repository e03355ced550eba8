/*
 * Looks up the code tables declared in the header in both directions: from an option index to a
 * stored value, and from a stored value back to its option. Group codes go through the span of the
 * channel's list, so a channel other than 0 or 1 gets an empty list and every lookup on it fails.
 * UART values go through two templates over fixed arrays, which give 0 or none for an index or
 * value outside the table.
 */
#include "format/code_tables.h"

#include <algorithm>
#include <span>

namespace quillon::format {

namespace {

// Channel 0's list has eight codes and skips 3; channel 1's list has nine.
std::span<const uint16_t> GroupCodes(int channel) {
    if (channel == 0) {
        return kChannel0GroupCodes;
    }
    if (channel == 1) {
        return kChannel1GroupCodes;
    }
    return {};
}

template <class T, size_t N>
std::optional<int> OptionOf(const std::array<T, N>& table, T value) {
    const auto found = std::find(table.begin(), table.end(), value);
    if (found == table.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - table.begin());
}

template <class T, size_t N>
T ValueOf(const std::array<T, N>& table, int option) {
    // Both bounds are checked. An option of -1 or 10 for kUartSpeeds gives 0, the same code as
    // option 0, which is the line's default.
    if (option < 0 || static_cast<size_t>(option) >= table.size()) {
        return 0;
    }
    return table[static_cast<size_t>(option)];
}

}  // namespace

std::optional<uint16_t> GroupCodeOfOption(int channel, int option) {
    const std::span<const uint16_t> codes = GroupCodes(channel);
    if (option < 0 || static_cast<size_t>(option) >= codes.size()) {
        return std::nullopt;
    }
    return codes[static_cast<size_t>(option)];
}

std::optional<int> OptionOfGroupCode(int channel, uint16_t code) {
    const std::span<const uint16_t> codes = GroupCodes(channel);
    const auto found = std::find(codes.begin(), codes.end(), code);
    if (found == codes.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - codes.begin());
}

uint32_t UartSpeedOf(int option) {
    return ValueOf(kUartSpeeds, option);
}

uint8_t UartDataBitsOf(int option) {
    return ValueOf(kUartDataBits, option);
}

std::optional<int> UartSpeedOption(uint32_t speed) {
    return OptionOf(kUartSpeeds, speed);
}

std::optional<int> UartDataBitsOption(uint8_t bits) {
    return OptionOf(kUartDataBits, bits);
}

}  // namespace quillon::format
