// Where the three setup areas stand in the communicator's flash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillon::format {

enum class AreaKind : uint8_t { kMeter, kExternal, kLocal };

struct AreaPlace {
    AreaKind kind;
    uint32_t base;
};

// In flash order.
inline constexpr std::array<AreaPlace, 3> kAreaPlaces = {{
    {AreaKind::kMeter, 0x3E800},
    {AreaKind::kExternal, 0x3F000},
    {AreaKind::kLocal, 0x3F800},
}};

// Each area owns the 2048 bytes up to the next one's address; the local area ends the setup
// flash at 0x40000.
inline constexpr size_t kAreaSizeLimit = 2048;

constexpr const AreaPlace& PlaceOf(AreaKind kind) {
    for (const AreaPlace& place : kAreaPlaces) {
        if (place.kind == kind) {
            return place;
        }
    }
    return kAreaPlaces[0];
}

// Position of the area in kAreaPlaces.
constexpr size_t IndexOf(AreaKind kind) {
    for (size_t i = 0; i < kAreaPlaces.size(); ++i) {
        if (kAreaPlaces[i].kind == kind) {
            return i;
        }
    }
    return 0;
}

}  // namespace quillon::format
