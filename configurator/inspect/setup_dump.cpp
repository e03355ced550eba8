/*
 * Reads a setup S-record file and checks the three settings areas within it. ReadSetupFile parses
 * the lines into an address image. InspectSetupFile walks each area from its fixed base, turns
 * each area's offset-based problems into flash addresses, and reports image bytes that no area
 * covers. The report lists line problems first, then address problems sorted by address.
 * PrintSetupReport and DumpSetupFile turn that report into the text for the dump command, and the
 * exit status is 0 only when no problem was found.
 */
#include "inspect/setup_dump.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "inspect/dump_printer.h"
#include "inspect/text_format.h"
#include "settings/file_detail.h"

namespace quillon::inspect {
namespace {

using format::kAreaFrameSize;
using format::kAreaPlaces;
using format::kAreaSizeLimit;
using format::kTotalField;

// The sum is taken in 64 bits, so a base near the top of the 32-bit range plus a length cannot
// wrap around.
uint64_t EndOf(uint32_t start, size_t length) {
    return uint64_t{start} + length;
}

// A setup file read back from a unit holds the erased flash after each area: 0xFF up to the
// next area. Those bytes belong to the area's room but are no part of the area.
std::span<const uint8_t> WithoutErasedTail(std::span<const uint8_t> bytes) {
    // The erased tail is trimmed only when the area's own total field is at least a frame and lies
    // inside the bytes, and everything past it is 0xFF. For example, with 0x200 bytes and a total
    // of 0x150, the bytes are cut to 0x150 only if all 0xB0 bytes after it are 0xFF. Any other
    // byte keeps the whole run, so the walker sees it.
    if (bytes.size() < kAreaFrameSize) {
        return bytes;
    }
    const size_t total = format::ReadU16(bytes, kTotalField);
    if (total < kAreaFrameSize || total >= bytes.size()) {
        return bytes;
    }
    const auto tail = bytes.subspan(total);
    return std::all_of(tail.begin(), tail.end(), [](uint8_t b) { return b == 0xFF; })
               ? bytes.first(total)
               : bytes;
}

}  // namespace

std::string ProblemPlace(const SetupProblem& problem) {
    std::string where;
    if (problem.line) {
        where = "строка " + std::to_string(*problem.line);
    }
    if (problem.address) {
        where += (where.empty() ? "" : ", ") + FlashAddress(*problem.address);
    }
    return where;
}

std::optional<std::string> ReadSetupFileText(const std::string& path) {
    std::error_code error;
    std::ifstream in;
    // Only regular files are opened. A directory or missing path leaves the stream closed and
    // yields nullopt rather than empty text.
    if (std::filesystem::is_regular_file(path, error)) {
        in.open(path, std::ios::binary);
    }
    std::string content;
    if (in) {
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // An empty regular file still counts as read and returns empty text. Only a failed open or a
    // stream error returns nullopt.
    if (!in.is_open() || in.bad()) {
        return std::nullopt;
    }
    return content;
}

SetupFileReport InspectSetupFile(std::string_view content) {
    SetupFileReport report;
    report.file = ReadSetupFile(content);
    for (const LineFinding& finding : report.file.problems) {
        report.problems.push_back({finding.line, finding.address, finding.text});
    }
    std::vector<SetupProblem> byAddress;
    // What each area takes of the image: from its base, as far as its bytes run, at most the
    // room up to the next area.
    std::vector<std::pair<uint64_t, uint64_t>> taken;
    for (size_t a = 0; a < kAreaPlaces.size(); ++a) {
        const format::AreaPlace& place = kAreaPlaces[a];
        // The area is the contiguous run of image bytes that starts at its base. A base with no
        // bytes is reported as a missing area.
        std::span<const uint8_t> bytes = report.file.image.RunFrom(place.base);
        if (bytes.empty()) {
            byAddress.push_back({std::nullopt, place.base, "в файле нет области"});
            continue;
        }
        // The run is capped at the area's size limit before anything else. The taken range
        // includes any erased tail, so those 0xFF bytes are not later counted as stray.
        bytes = bytes.first(std::min<size_t>(bytes.size(), kAreaSizeLimit));
        taken.emplace_back(place.base, EndOf(place.base, bytes.size()));
        AreaReport area = WalkArea(WithoutErasedTail(bytes), place.kind, place.base);
        if (area.totalField > kAreaSizeLimit) {
            // The total field is checked against the size limit separately, because the capped
            // bytes alone cannot show that the field claims more than the area may hold.
            byAddress.push_back({std::nullopt, place.base + static_cast<uint32_t>(kTotalField),
                                 "поле размера области " + std::to_string(area.totalField) +
                                     " больше отведённых ей " + std::to_string(kAreaSizeLimit) +
                                     " байт"});
        }
        for (const AreaProblem& problem : area.problems) {
            byAddress.push_back(
                {std::nullopt, place.base + static_cast<uint32_t>(problem.offset), problem.text});
        }
        report.areas[a] = std::move(area);
    }
    // Bytes that belong to no area.
    for (const auto& [start, run] : report.file.image.Runs()) {
        uint64_t position = start;
        const uint64_t end = EndOf(start, run.size());
        // Each run is stepped through by taken ranges. A covered position jumps to the end of its
        // range. An uncovered one is reported up to the next range start or the run's end. For
        // example, a run from 0x1000 to 0x1100 with a taken range of 0x1000–0x1080 reports 128
        // stray bytes at 0x1080.
        while (position < end) {
            uint64_t stray = end;
            uint64_t next = end;
            bool inside = false;
            for (const auto& [from, to] : taken) {
                if (position >= from && position < to) {
                    inside = true;
                    next = to;
                } else if (from > position && from < stray) {
                    stray = from;
                }
            }
            if (inside) {
                position = std::min(next, end);
                continue;
            }
            byAddress.push_back({std::nullopt, static_cast<uint32_t>(position),
                                 std::to_string(stray - position) + " байт вне областей настроек"});
            position = stray;
        }
    }
    // Every problem in this list has an address, so the dereference holds. The stable sort keeps
    // the order in which problems were found at the same address.
    std::stable_sort(
        byAddress.begin(), byAddress.end(),
        [](const SetupProblem& a, const SetupProblem& b) { return *a.address < *b.address; });
    // Line problems keep their file order ahead of all address problems.
    report.problems.insert(report.problems.end(), byAddress.begin(), byAddress.end());
    return report;
}

void PrintSetupReport(const SetupFileReport& report, std::string_view fileName, std::ostream& out) {
    out << "Файл настроек: " << fileName << "\n";
    out << "Записей S3 с данными: " << report.file.dataRecords << "\n";
    for (const LineFinding& note : report.file.notes) {
        out << "Примечание: строка " << note.line << ": " << note.text << "\n";
    }
    for (size_t a = 0; a < kAreaPlaces.size(); ++a) {
        out << "\n";
        // An area appears in the report only if its base had bytes, so the other areas are printed
        // as missing.
        if (report.areas[a]) {
            PrintArea(*report.areas[a], kAreaPlaces[a], out);
        } else {
            out << AreaName(kAreaPlaces[a].kind) << ", " << FlashAddress(kAreaPlaces[a].base)
                << ": нет в файле\n";
        }
    }
    out << "\n";
    if (report.problems.empty()) {
        out << "Проблем не найдено.\n";
        return;
    }
    out << "Проблемы (" << report.problems.size() << "):\n";
    for (const SetupProblem& problem : report.problems) {
        out << "  " << ProblemPlace(problem) << ": " << problem.text << "\n";
    }
}

int DumpSetupFile(const std::string& path, std::ostream& out, std::ostream& err) {
    const std::optional<std::string> content = ReadSetupFileText(path);
    if (!content) {
        const std::string reason = ReadProblem(path);
        err << "Не удается открыть файл " << path << ".\n"
            << FileDetail(path, reason.empty() ? "ошибка чтения" : reason) << "\n";
        return 1;
    }
    const SetupFileReport report = InspectSetupFile(*content);
    PrintSetupReport(report, path, out);
    // The exit status is 1 both for an unreadable file and for any problem found, and 0 only when
    // the report is clean.
    return report.problems.empty() ? 0 : 1;
}

}  // namespace quillon::inspect
