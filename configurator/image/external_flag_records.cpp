// The external area's records built from check boxes: the filter of ignored event-log record
// types, the system flags and the log-poll configuration.
#include "image/external_area.h"
#include "image/flags_byte.h"
#include "settings/setup_entry.h"

namespace quillon {

namespace {

bool IsChecked(const KeyMap& keys, std::string_view key) {
    return keys.Get(key).GetCheck() != 0;
}

}  // namespace

format::EventFilterValue ReadEventFilter(const KeyMap& keys) {
    format::EventFilterValue filter;
    size_t next = 0;
    for (const format::EventCode& event : format::kEventCodes) {
        if (!IsChecked(keys, event.key)) {
            continue;
        }
        if (format::SingleBit(event.code)) {
            filter.mask = static_cast<uint16_t>(filter.mask | event.code);
        } else {
            filter.combined[next++] = format::CombinedCode(event.code);
        }
    }
    return filter;
}

format::FlagsValue ReadSystemFlags(const KeyMap& keys) {
    return {FlagsByte(keys, format::kSystemFlagBits)};
}

format::PollConfigValue ReadPollConfig(const KeyMap& keys) {
    return {FlagsByte(keys, format::kPollFlagBits), format::kPollConfigFiller};
}

}  // namespace quillon
