/*
 * Fills the external area table by table, in order. A schedule failure is kept in ScheduleReading
 * rather than thrown at once.
 */
#include "image/external_area.h"

#include "image/channel_record.h"

namespace quillon {

format::ExternalArea ReadExternalArea(const KeyMap& keys) {
    format::ExternalArea area;
    area.module = ReadModuleRecords(Module::kExternal, keys);
    area.filter = ReadEventFilter(keys);
    area.systemFlags = ReadSystemFlags(keys);
    ScheduleReading schedule = ReadSchedule(keys);
    area.channelSetup = ReadChannelSetup(keys);
    area.uart = ReadUart(keys);
    area.pollConfig = ReadPollConfig(keys);
    // Throwing only here lets the channel, UART and poll failures come first.
    if (schedule.heldBack) {
        throw *schedule.heldBack;
    }
    area.schedule = std::move(schedule.value);
    return area;
}

}  // namespace quillon
