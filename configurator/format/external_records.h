// The table records of the external area: the event-log filter, the system flags, the schedule
// table, the exchange channels' set-up, their UART lines and the log-poll configuration (whose
// layout the meter area's MS744 journal options share).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "format/area.h"
#include "format/code_tables.h"
#include "format/fixed_record.h"
#include "format/record_view.h"

namespace quillon::format {

// The single-bit codes of the ignored event types, and a combined byte per multi-bit code in
// table order; unused bytes 0.
struct EventFilterValue {
    uint16_t mask = 0;
    std::array<uint8_t, kCombinedCodeCount> combined{};
    bool operator==(const EventFilterValue&) const = default;
};

inline constexpr size_t kEventFilterRecordSize = 14;

size_t RecordSize(const EventFilterValue& value);
void EncodeRecord(const EventFilterValue& value, CArea& area, size_t& cursor);
std::optional<EventFilterValue> DecodeEventFilter(const RecordView& record, Problems& problems);

// The system flags byte: bits set, a setting that is on clears its bit (kSystemFlagBits).
struct FlagsValue {
    uint8_t flags = 0xFF;
    bool operator==(const FlagsValue&) const = default;
    static constexpr auto Fields() { return std::tuple{&FlagsValue::flags}; }
};

// The log-poll configuration of the external area and the MS744 journal options of the meter
// area: a flags byte (kPollFlagBits, kMs744FlagBits) and a byte that is always kPollConfigFiller.
struct PollConfigValue {
    uint8_t flags = 0xFF;
    uint8_t filler = kPollConfigFiller;
    bool operator==(const PollConfigValue&) const = default;
    static constexpr auto Fields() {
        return std::tuple{&PollConfigValue::flags, &PollConfigValue::filler};
    }
};

// The schedule file's bytes, copied unread.
struct ScheduleValue {
    std::vector<uint8_t> table;
    bool operator==(const ScheduleValue&) const = default;
};

size_t RecordSize(const ScheduleValue& value);
void EncodeRecord(const ScheduleValue& value, CArea& area, size_t& cursor);
ScheduleValue DecodeSchedule(const RecordView& record);

// One exchange channel's block: its device group code (0 for an unused channel) and, for each
// meter type it counts, the type code (meter type index + 1) and the meter count.
struct ExchangeBlock {
    uint16_t groupCode = 0;
    std::vector<std::pair<uint16_t, uint8_t>> types;
    bool operator==(const ExchangeBlock&) const = default;
};

struct ChannelSetupValue {
    std::vector<ExchangeBlock> channels;
    bool operator==(const ChannelSetupValue&) const = default;
};

size_t RecordSize(const ChannelSetupValue& value);
void EncodeRecord(const ChannelSetupValue& value, CArea& area, size_t& cursor);
std::optional<ChannelSetupValue> DecodeChannelSetup(const RecordView& record, Problems& problems);

// One serial line: speed in baud (0 the default), data bits (0 the default, else 5 to 8), and
// the stop bits and parity codes.
struct UartLine {
    uint32_t speed = 0;
    uint8_t dataBits = 0;
    uint8_t stopBits = 0;
    uint8_t parity = 0;
    bool operator==(const UartLine&) const = default;
};

struct UartValue {
    std::array<UartLine, kExchangeChannelCount> lines{};
    bool operator==(const UartValue&) const = default;
};

inline constexpr size_t kUartRecordSize = 20;

size_t RecordSize(const UartValue& value);
void EncodeRecord(const UartValue& value, CArea& area, size_t& cursor);
std::optional<UartValue> DecodeUart(const RecordView& record, Problems& problems);

}  // namespace quillon::format
