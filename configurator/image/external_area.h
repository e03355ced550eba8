// The external-module setup area: the GID, the main and reserve channels, and the tables of the
// event-log filter, system flags, schedule, exchange channels, UART lines and log polling.
#pragma once

#include <optional>
#include <string_view>

#include "format/setup_areas.h"
#include "settings/key_map.h"
#include "settings/setup_failure.h"

namespace quillon {

inline constexpr std::string_view kExternalAreaTooLarge =
    "Область настроек коммуникатора слишком велика. Уменьшите таблицу расписания.";

// Reads and checks the settings of the external area, stopping at the first failure, in the
// order the user sees the messages: the GID, the main and the reserve channel, then the tables
// in the order of the area. The schedule file is read once where the area is measured; what its
// writer reports (an empty TIME_TABLE, a file that cannot be read) comes after every other check
// of the area, and so does the area's size message for a file longer than any area can hold,
// which is not read at all.
format::ExternalArea ReadExternalArea(const KeyMap& keys);

// The tables, each from its settings.
format::EventFilterValue ReadEventFilter(const KeyMap& keys);
format::FlagsValue ReadSystemFlags(const KeyMap& keys);
format::PollConfigValue ReadPollConfig(const KeyMap& keys);
format::ChannelSetupValue ReadChannelSetup(const KeyMap& keys);
format::UartValue ReadUart(const KeyMap& keys);

// The schedule table as the area's size measures it, and what its writer would report.
struct ScheduleReading {
    format::ScheduleValue value;
    std::optional<SetupFailure> heldBack;
};

// A file that cannot be opened fails at once.
ScheduleReading ReadSchedule(const KeyMap& keys);

}  // namespace quillon
