// The records of the three areas decoded with the format, and the offsets they hold checked
// against the sections of their area. The walker has checked the record's frame (size field,
// bounds, checksum) before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "inspect/area_report.h"

namespace quillon::inspect {

// An offset found inside a record, with what it must lead to.
struct Reference {
    size_t field = 0;
    int64_t target = 0;
    ItemKind kind = ItemKind::kUnknownRecord;
    uint16_t section = 0;
    uint16_t identifier = 0;
};

// Where a record stands: its area and the directory entry it is listed under.
struct RecordPlace {
    std::span<const uint8_t> area;
    AreaKind areaKind = AreaKind::kLocal;
    size_t start = 0;
    size_t size = 0;  // at least 4 and inside the area
    uint16_t section = 0;
    uint16_t identifier = 0;
    // ItemName of the record.
    std::string name;
};

struct Findings {
    std::vector<AreaProblem>& problems;
    std::vector<Reference>& references;

    void Problem(size_t offset, std::string text) { problems.push_back({offset, std::move(text)}); }
};

// How a record is called in the report and in problem texts.
std::string ItemName(ItemKind kind, uint16_t section, uint16_t identifier);

ItemValue DecodeRecord(ItemKind kind, const RecordPlace& place, Findings& findings);

}  // namespace quillon::inspect
