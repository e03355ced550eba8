// The text of one decoded area for quillon --dump: every record by meaning in area order, with
// the captions and option words of the catalogue. UTF-8.
#pragma once

#include <ostream>
#include <string_view>

#include "format/area_places.h"
#include "inspect/area_report.h"

namespace quillon::inspect {

// The name the configurator's size-limit messages give the area.
std::string_view AreaName(AreaKind kind);

void PrintArea(const AreaReport& report, const format::AreaPlace& place, std::ostream& out);

}  // namespace quillon::inspect
