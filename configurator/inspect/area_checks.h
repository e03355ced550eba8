// Whether a section table or a directory holds the entries the format asks of it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/area_places.h"

namespace quillon::inspect {

// What is wrong with a directory's set of identifiers (one UTF-8 text each): entries it must
// have and lacks, entries given twice.
std::vector<std::string> DirectoryGaps(format::AreaKind area, uint16_t section,
                                       std::span<const uint16_t> identifiers);

// What is wrong with the identifiers of a section table.
std::vector<std::string> SectionTableGaps(format::AreaKind area,
                                          std::span<const uint16_t> sections);

}  // namespace quillon::inspect
