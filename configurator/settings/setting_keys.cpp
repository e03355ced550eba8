/*
 * Builds each repeated key by joining typed parts with underscores. The name tables are indexed by
 * enumerator value, and the lookup uses at(), so an index outside a table throws
 * std::out_of_range. Digits and ExchangeChannel format numbers into fixed in-object buffers, and
 * Joined reserves the exact length before appending. The meter keys layer on each other: MeterName
 * is channel, tag and number; MeterKey adds the item; PasswordBoxKey adds the box digit.
 */
#include "settings/setting_keys.h"

#include <array>
#include <charconv>
#include <initializer_list>

#include "settings/meter_types.h"

namespace quillon {

namespace {

// The order of each table must match its enumeration in the header, because the enumerator's value
// is the index.
constexpr std::array<std::string_view, 2> kModulePrefixes = {"LOC", "EXT"};
constexpr std::array<std::string_view, 2> kLinkChannels = {"MAIN", "RSV"};
constexpr std::array<std::string_view, 8> kChannelItems = {"TYPE", "SYS", "SRV",  "TRY",
                                                           "APN",  "IP",  "GATE", "MASK"};
constexpr std::array<std::string_view, 5> kExchangeItems = {
    "GROUP", "UART_SPEED", "UART_BIT_PER_SYMBOL", "UART_STOP_BIT_DURATION", "UART_PARITY_BIT"};

template <class Enum, size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, Enum value) {
    // at() throws std::out_of_range for a value past the table's end.
    return names.at(static_cast<size_t>(value));
}

// A number as its decimal digits, without a heap allocation of its own.
class Digits {
public:
    explicit Digits(int number) {
        // Twelve chars hold any 32-bit int, including its sign: "-2147483648" takes 11.
        m_end = std::to_chars(m_text.data(), m_text.data() + m_text.size(), number).ptr;
    }
    operator std::string_view() const {
        return {m_text.data(), static_cast<size_t>(m_end - m_text.data())};
    }

private:
    std::array<char, 12> m_text{};
    char* m_end = nullptr;
};

// The parts joined by underscores into one string. The catalogue makes some four thousand keys
// at start, so each is put together in one allocation.
std::string Joined(std::initializer_list<std::string_view> parts) {
    // The size is one underscore between each pair of parts plus the parts' lengths. For example,
    // {"CH0", "M230", "NUM"} gives 2 + 3 + 4 + 3 = 12, the length of "CH0_M230_NUM".
    size_t size = parts.size() - 1;
    for (std::string_view part : parts) {
        size += part.size();
    }
    std::string key;
    key.reserve(size);
    for (std::string_view part : parts) {
        // The separator is added only once the key holds text, so the first part gets none before
        // it.
        if (!key.empty()) {
            key += '_';
        }
        key += part;
    }
    return key;
}

std::string_view TagOf(int meterType) {
    // Valid meter types are 0 to 7, the tags of kMeterTypeTags in order.
    return kMeterTypeTags.at(static_cast<size_t>(meterType));
}

// "CH0", "CH1".
class ExchangeChannel {
public:
    // m_text already starts with "CH", and the digits are copied after it, at most 14 of them.
    // Channel 1 gives "CH1" with m_size 3.
    explicit ExchangeChannel(int channel) : m_digits(channel) {
        const std::string_view digits = m_digits;
        m_size = 2 + digits.copy(m_text.data() + 2, m_text.size() - 2);
    }
    operator std::string_view() const { return {m_text.data(), m_size}; }

private:
    Digits m_digits;
    std::array<char, 16> m_text{'C', 'H'};
    size_t m_size = 0;
};

}  // namespace

std::string_view ModulePrefix(Module module) {
    return NameOf(kModulePrefixes, module);
}

std::string_view ItemName(ChannelItem item) {
    return NameOf(kChannelItems, item);
}

std::string GidKey(Module module) {
    return Joined({ModulePrefix(module), "GID"});
}

std::string ChannelKey(Module module, LinkChannel channel, ChannelItem item) {
    // For example kLocal, kMain, kSys gives "LOC_MAIN_CHAN_SYS".
    return Joined({ModulePrefix(module), NameOf(kLinkChannels, channel), "CHAN", ItemName(item)});
}

std::string ExchangeChannelKey(int channel, ExchangeItem item) {
    return Joined({ExchangeChannel(channel), NameOf(kExchangeItems, item)});
}

std::string MeterTypeKey(int channel, int meterType) {
    return Joined({ExchangeChannel(channel), TagOf(meterType)});
}

std::string MeterCountKey(int channel, int meterType) {
    return Joined({ExchangeChannel(channel), TagOf(meterType), "NUM"});
}

std::string MeterName(int channel, int meterType, int number) {
    // Channel 1, kMeterSeb and number 5 give "CH1_SEB_5".
    return Joined({ExchangeChannel(channel), TagOf(meterType), Digits(number)});
}

std::string MeterKey(int channel, int meterType, int number, MeterItem item) {
    return MeterKey(channel, meterType, number, ItemName(item));
}

std::string MeterKey(int channel, int meterType, int number, std::string_view item) {
    return Joined({ExchangeChannel(channel), TagOf(meterType), Digits(number), item});
}

std::string PasswordBoxKey(int channel, int meterType, int number, int box) {
    // Boxes count from 0 in code but from 1 in the key, so box 1 gives "..._PASS2". The loader
    // undoes this by subtracting '1' from the last character.
    return MeterKey(channel, meterType, number, MeterItem::kPasswords) +
           std::string(Digits(box + 1));
}

}  // namespace quillon
