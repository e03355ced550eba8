#pragma once

#include <string>

#include "core/messages.h"

namespace brivel {

// Why a device could not be opened, where the USB libraries can tell: missing access rights
// are the usual cause on Linux (no udev rule), a claim by another program the next.
enum class DeviceAccess { kOk, kNotFound, kDenied, kBusy, kFailed };

// The line that says why, after "Не удается получить доступ к программатору!"; "" when the
// reason is not known.
inline std::string AccessNote(DeviceAccess access) {
    switch (access) {
        case DeviceAccess::kDenied:
            return std::string(msg::kAccessDenied);
        case DeviceAccess::kBusy:
            return std::string(msg::kDeviceBusy);
        default:
            return std::string();
    }
}

}  // namespace brivel
