// A sound area's records as the format's typed values: what the builder encodes for the area.
// The import compares them with what the tree it gives would compile to.
#pragma once

#include <optional>

#include "format/setup_areas.h"
#include "inspect/area_report.h"

namespace quillon::inspect {

// None for an area with problems or of another kind.
std::optional<format::LocalArea> LocalAreaOf(const AreaReport& report);
std::optional<format::ExternalArea> ExternalAreaOf(const AreaReport& report);
std::optional<format::MeterArea> MeterAreaOf(const AreaReport& report);

}  // namespace quillon::inspect
