// quillon --dump: a setup file read back, each area decoded and checked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/area_report.h"
#include "inspect/setup_file_reader.h"

namespace quillon::inspect {

// A problem of the file: a line (line set), or bytes at a flash address (address set), or both.
struct SetupProblem {
    std::optional<size_t> line;
    std::optional<uint32_t> address;
    std::string text;      // UTF-8
    std::string key = {};  // the setting the problem is about, when one is
};

struct SetupFileReport {
    SetupFileContents file;
    // In the order of format::kAreaPlaces; none for an area the file does not hold.
    std::array<std::optional<AreaReport>, 3> areas;
    // Every problem: those of the lines first, then the rest by address.
    std::vector<SetupProblem> problems;
};

// Reads the file's lines, walks and checks its three areas, and lists every problem: of the
// lines, of the areas' structure, and then, for a sound structure, the values that no setting
// can hold, which the import refuses.
SetupFileReport InspectSetupFile(std::string_view content);

// Where a problem is: "строка 5", "0x0003F012" or both. UTF-8.
std::string ProblemPlace(const SetupProblem& problem);

// "<place>: <text>", or the text alone for a problem of no place (Save Setup's). UTF-8.
std::string ProblemLine(const SetupProblem& problem);

// The whole file at path; none when it is no regular file or cannot be read.
std::optional<std::string> ReadSetupFileText(const std::string& path);

// What comes before the lines that say which areas Save Setup would write with other bytes.
inline constexpr std::string_view kOtherBytesHeading =
    "Save Setup запишет из этих настроек другие байты:";

// The report as text, then the areas Save Setup would write otherwise (UTF-8 lines), ending with
// the problem count. UTF-8.
void PrintSetupReport(const SetupFileReport& report, std::string_view fileName, std::ostream& out,
                      std::span<const std::string> differences = {});

}  // namespace quillon::inspect
