// How the setup areas encode what the engineer chooses: meter types and their groups, event-log
// codes, flag bits, UART values, device group codes. Each table is the one both directions use:
// the builder encodes the settings with it, the inspector and the import read them back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillon::format {

inline constexpr int kExchangeChannelCount = 2;

// Meter type index: 0 Меркурий-230, 1 СЭБ-1ТМ.02, 2 СЭТ-4ТМ.03, 3 Меркурий-200, 4 MS744, 5
// MULTICAL601, 6 CE102, 7 CE303. The channel set-up record stores index + 1 as the type code.
inline constexpr int kMeterTypeCount = 8;

// The communicator polls meters in groups of at most 32: one address table and one 32-bit mask
// per group.
inline constexpr int kMetersPerGroup = 32;

// Group code of the first group of (channel, meter type index); later groups count up from it.
// Four groups at most per type and channel, so the ranges never meet, and none reaches the two
// fixed section identifiers 0x0000 and 0x0013 of the meter area.
inline constexpr std::array<std::array<uint16_t, kMeterTypeCount>, kExchangeChannelCount>
    kGroupCodeBases = {{
        {0x0014, 0x001E, 0x0028, 0x0032, 0x006E, 0x007E, 0x0091, 0x00A1},
        {0x003C, 0x0046, 0x0050, 0x005A, 0x0076, 0x0086, 0x009B, 0x00AB},
    }};

// What the meter area holds for the meters of one type.
struct MeterFormat {
    // Meters of the type one channel can hold: MS744 controllers only on channel 1 and at most
    // 32 of them, one MULTICAL601.
    std::array<int, kExchangeChannelCount> maxMeters;
    int addressWidth;     // bytes of a network address in the address table
    int passwordBytes;    // bytes of a password, the rest of its six are 0; 0: no passwords
    bool digitsOnly;      // every password byte a code of "0".."9"
    bool correctionMask;  // the group has an "Автокоррекция" mask
    bool journalMasks;  // the group has "Опрос журнала" and "Следить за статистикой" masks
};

inline constexpr std::array<MeterFormat, kMeterTypeCount> kMeterFormats = {{
    {{128, 128}, 1, 6, false, true, false},   // M230
    {{128, 128}, 1, 6, false, true, false},   // SEB
    {{128, 128}, 1, 6, false, true, false},   // SET
    {{128, 128}, 4, 0, false, false, false},  // M200
    {{0, 32}, 1, 0, false, false, true},      // MS744
    {{1, 1}, 1, 0, false, false, false},      // M601
    {{128, 128}, 2, 4, false, false, false},  // CE102
    {{128, 128}, 4, 6, true, false, false},   // CE303
}};

constexpr const MeterFormat& FormatOf(int meterType) {
    return kMeterFormats[static_cast<size_t>(meterType)];
}

// Meter types with passwords, in the order their passwords are checked and tabulated.
inline constexpr std::array<int, 5> kPasswordTypes = {0, 1, 2, 6, 7};

// The event types of the log filter with their codes, in the communicator's order. A code of one
// bit is a bit of the filter mask; a code of several bits holds a 4-bit value in one of four
// groups and is stored as one combined byte.
struct EventCode {
    std::string_view key;
    uint16_t code;
};

// clang-format off
inline constexpr std::array<EventCode, 18> kEventCodes = {{
    {"BBLOG_COD_COLD_RESET", 0x0001},
    {"BBLOG_COD_HOT_REST", 0x0002},
    {"BBLOG_COD_SW_RESET", 0x0004},
    {"BBLOG_COD_BAT_FAIL", 0x0003},
    {"BBLOG_COD_CFG_CHANGED", 0x0008},
    {"BBLOG_COD_LOG_FORMAT", 0x0010},
    {"BBLOG_COD_ALARM", 0x0020},
    {"BBLOG_COD_CONN_CHANGED", 0x0040},
    {"BBLOG_COD_GATE_TSYNC", 0x0080},
    {"BBLOG_COD_TIME_CORRECT", 0x0100},
    {"BBLOG_COD_TIME_SET", 0x0200},
    {"BBLOG_COD_MERC_LINK_CHNG", 0x0400},
    {"BBLOG_EV_TIME_SET_RLT", 0x0800},
    {"BBLOG_COD_TIME_SET_RLT", 0x0600},
    {"BBLOG_EV_TIME_COR_RLT", 0x1000},
    {"BBLOG_COD_TIME_COR_RLT", 0x0500},
    {"BBLOG_EV_TIME_NOT_ADEQ", 0x2000},
    {"BBLOG_COD_TIME_NOT_ADEQ", 0x0700},
}};
// clang-format on

// Bytes of the event-log filter kept for the event codes that have more than one bit set.
inline constexpr size_t kCombinedCodeCount = 6;

constexpr bool SingleBit(uint16_t code) {
    return code != 0 && (code & (code - 1)) == 0;
}

// The combined byte of a multi-bit code: its lowest non-zero 4-bit group, the group's number in
// bits 4-5 above the value.
constexpr uint8_t CombinedCode(uint16_t code) {
    int group = 0;
    while (group < 3 && ((code >> (4 * group)) & 0x0F) == 0) {
        ++group;
    }
    return static_cast<uint8_t>(group << 4 | ((code >> (4 * group)) & 0x0F));
}

// The code a combined byte stands for: group (c >> 4) & 3 holding the value c & 0x0F.
constexpr uint16_t CodeOfCombined(uint8_t combined) {
    return static_cast<uint16_t>((combined & 0x0F) << (4 * ((combined >> 4) & 3)));
}

// Every multi-bit code needs a combined byte of its own and reads back from it; no code is 0.
constexpr bool EventTableFits() {
    size_t combined = 0;
    for (const EventCode& event : kEventCodes) {
        if (event.code == 0) {
            return false;
        }
        if (!SingleBit(event.code)) {
            ++combined;
            if (CodeOfCombined(CombinedCode(event.code)) != event.code) {
                return false;
            }
        }
    }
    return combined <= kCombinedCodeCount;
}
static_assert(EventTableFits());

// A flag byte starts with every bit set; a setting that is on clears its bit.
struct FlagBit {
    std::string_view key;
    uint8_t bit;
};

inline constexpr std::array<FlagBit, 2> kSystemFlagBits = {
    {{"EXT_SYSLOG", 0x01}, {"EXT_TCORR", 0x02}}};
inline constexpr std::array<FlagBit, 3> kPollFlagBits = {
    {{"EVR_REC", 0x40}, {"EVR_COOKIE", 0x20}, {"EVR_LAST", 0x10}}};
inline constexpr std::array<FlagBit, 3> kMs744FlagBits = {
    {{"CH1_MS744_REC", 0x40}, {"CH1_MS744_COOKIE", 0x20}, {"CH1_MS744_LAST", 0x10}}};

// The byte after the flags of both poll configuration records.
inline constexpr uint8_t kPollConfigFiller = 0xFF;

// UART values by option index of "Скорость" and "Количество бит для кодирования символа"; option 0
// is the line's default and stored as 0, and so is an option past the table. Stop bits and parity
// are stored as their option index.
inline constexpr std::array<uint32_t, 10> kUartSpeeds = {0,    300,  600,   1200,  2400,
                                                         4800, 9600, 19200, 38400, 57600};
inline constexpr std::array<uint8_t, 5> kUartDataBits = {0, 5, 6, 7, 8};
inline constexpr int kStopBitCodes = 4;
inline constexpr int kParityCodes = 6;

// "Скорость" of the MS744 controllers is stored as its option index; no option as 0xFF, the
// selection -1 in one byte.
inline constexpr int kMs744BaudCodes = 5;
inline constexpr uint8_t kNoMs744Baud = 0xFF;

// Device group code by option index of a channel's "Группа устройств" list. Channel 0's list
// has no "Контроллеры MS744" option (code 3), so from index 3 on its codes are one above the
// index; channel 1's code is its index.
inline constexpr std::array<uint16_t, 8> kChannel0GroupCodes = {0, 1, 2, 4, 5, 6, 7, 8};
inline constexpr std::array<uint16_t, 9> kChannel1GroupCodes = {0, 1, 2, 3, 4, 5, 6, 7, 8};

// The code of an option; none outside the channel's list.
std::optional<uint16_t> GroupCodeOfOption(int channel, int option);
// The option of a code; none for a code the channel's list does not have.
std::optional<int> OptionOfGroupCode(int channel, uint16_t code);

// The code of a UART speed or data-bit option (0 for an option past the table), and the option
// of a stored value (none for a value the list does not have).
uint32_t UartSpeedOf(int option);
uint8_t UartDataBitsOf(int option);
std::optional<int> UartSpeedOption(uint32_t speed);
std::optional<int> UartDataBitsOption(uint8_t bits);

}  // namespace quillon::format
