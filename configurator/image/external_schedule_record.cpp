// The external area's schedule table record: the schedule file named by TIME_TABLE, copied
// byte for byte.
#include <filesystem>
#include <string>

#include "image/external_area.h"
#include "image/schedule_file.h"
#include "settings/cp1251.h"
#include "settings/setup_entry.h"

namespace quillon {

ScheduleReading ReadSchedule(const KeyMap& keys) {
    const std::string name = keys.Get("TIME_TABLE").GetText();
    if (name.empty()) {
        // The area is measured without a schedule record, but the communicator needs one.
        return {{}, ScheduleOpenFailure({}, "файл таблицы расписания не задан: TIME_TABLE пуст")};
    }
    // The setting holds Windows-1251 bytes; Linux file names are UTF-8.
    const std::filesystem::path path(FromCp1251(name));
    const size_t length = MeasureScheduleFile(path);
    if (length > format::kLargestArea) {
        return {{}, SetupFailure::FromUtf8(kExternalAreaTooLarge).WithKey("TIME_TABLE")};
    }
    try {
        return {{ReadScheduleFile(path, length)}, std::nullopt};
    } catch (const SetupFailure& failure) {
        return {{}, failure};
    }
}

}  // namespace quillon
