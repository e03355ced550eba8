#include "image/external_area.h"

#include <functional>

#include "image/channel_record.h"

namespace quillon {
namespace {

format::ExternalArea ReadWithSchedule(const KeyMap& keys,
                                      const std::function<ScheduleReading()>& readSchedule) {
    format::ExternalArea area;
    area.module = ReadModuleRecords(Module::kExternal, keys);
    area.filter = ReadEventFilter(keys);
    area.systemFlags = ReadSystemFlags(keys);
    ScheduleReading schedule = readSchedule();
    area.channelSetup = ReadChannelSetup(keys);
    area.uart = ReadUart(keys);
    area.pollConfig = ReadPollConfig(keys);
    if (schedule.heldBack) {
        throw *schedule.heldBack;
    }
    area.schedule = std::move(schedule.value);
    return area;
}

}  // namespace

format::ExternalArea ReadExternalArea(const KeyMap& keys) {
    return ReadWithSchedule(keys, [&keys] { return ReadSchedule(keys); });
}

format::ExternalArea ReadExternalArea(const KeyMap& keys, const format::ScheduleValue& schedule) {
    return ReadWithSchedule(keys, [&schedule] { return ScheduleReading{schedule, std::nullopt}; });
}

}  // namespace quillon
