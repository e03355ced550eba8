#include "settings/setting_keys.h"

#include <array>

#include "settings/meter_types.h"

namespace quillon {

namespace {

constexpr std::array<std::string_view, 2> kModulePrefixes = {"LOC", "EXT"};
constexpr std::array<std::string_view, 2> kLinkChannels = {"MAIN", "RSV"};
constexpr std::array<std::string_view, 8> kChannelItems = {"TYPE", "SYS", "SRV",  "TRY",
                                                           "APN",  "IP",  "GATE", "MASK"};
constexpr std::array<std::string_view, 5> kExchangeItems = {
    "GROUP", "UART_SPEED", "UART_BIT_PER_SYMBOL", "UART_STOP_BIT_DURATION", "UART_PARITY_BIT"};

template <class Enum, size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, Enum value) {
    return names.at(static_cast<size_t>(value));
}

std::string Joined(std::string text, std::string_view part) {
    text += '_';
    text += part;
    return text;
}

std::string ExchangeChannel(int channel) {
    return "CH" + std::to_string(channel);
}

}  // namespace

std::string_view ModulePrefix(Module module) {
    return NameOf(kModulePrefixes, module);
}

std::string_view ItemName(ChannelItem item) {
    return NameOf(kChannelItems, item);
}

std::string GidKey(Module module) {
    return Joined(std::string(ModulePrefix(module)), "GID");
}

std::string ChannelKey(Module module, LinkChannel channel, ChannelItem item) {
    return Joined(
        Joined(Joined(std::string(ModulePrefix(module)), NameOf(kLinkChannels, channel)), "CHAN"),
        ItemName(item));
}

std::string ExchangeChannelKey(int channel, ExchangeItem item) {
    return Joined(ExchangeChannel(channel), NameOf(kExchangeItems, item));
}

std::string MeterTypeKey(int channel, int meterType) {
    return Joined(ExchangeChannel(channel), kMeterTypeTags.at(static_cast<size_t>(meterType)));
}

std::string MeterCountKey(int channel, int meterType) {
    return Joined(MeterTypeKey(channel, meterType), "NUM");
}

std::string MeterName(int channel, int meterType, int number) {
    return Joined(MeterTypeKey(channel, meterType), std::to_string(number));
}

std::string MeterKey(int channel, int meterType, int number, MeterItem item) {
    return MeterKey(channel, meterType, number, ItemName(item));
}

std::string MeterKey(int channel, int meterType, int number, std::string_view item) {
    return Joined(MeterName(channel, meterType, number), item);
}

}  // namespace quillon
