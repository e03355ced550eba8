/*
 * Writes two reports to the console's error stream: where and how an S-record line is malformed,
 * and, after a signal, what the flash now holds. Message texts come from msg and get their numbers
 * through Format. ReportInterruption reads the FlashChanges recorded in RunOutcome and the Options
 * that chose the kind of run (read, compare only or program), and the order of its checks decides
 * which closing message a run gets.
 */
#include "core/run_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/ezport.h"
#include "core/interruption.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/run_outcome.h"
#include "core/srecord_reader.h"

namespace brivel {

namespace {

// Every caller's format takes at most two unsigned 32-bit values; b defaults to 0 for a one-value
// format, and snprintf cuts a text longer than 255 characters.
std::string Format(const char* format, uint32_t a, uint32_t b = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Consecutive sectors as one range: "0x00000000-0x00000FFF, 0x0003E800-0x0003EFFF".
std::string SectorRanges(std::vector<uint32_t> starts) {
    // Sorting and removing duplicates first lets one pass merge neighbours: with S =
    // kEzSectorSize, starts {2S, 0, S, S} become {0, S, 2S} and print as one range from 0x00000000
    // to 3S - 1.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::string text;
    for (std::size_t i = 0; i < starts.size();) {
        std::size_t j = i;
        // Extends the run while the next start lies exactly one sector higher; j stops on the
        // run's last sector, whose last byte is its start plus the sector size minus one.
        while (j + 1 < starts.size() && starts[j + 1] == starts[j] + kEzSectorSize) {
            ++j;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += Format("0x%08X-0x%08X", starts[i], starts[j] + kEzSectorSize - 1);
        i = j + 1;
    }
    return text;
}

}  // namespace

void PrintLineProblem(uint32_t line, const LineProblem& problem, Console& console) {
    std::string what;
    // Each kind picks its message; kinds that carry numbers take them from the LineProblem fields
    // the reader sets for that kind only.
    switch (problem.kind) {
        case LineProblem::kTooLong:
            what = msg::kLineTooLong;
            break;
        case LineProblem::kTooShort:
            what = msg::kLineTooShort;
            break;
        case LineProblem::kOddDigits:
            what = msg::kLineOddDigits;
            break;
        case LineProblem::kNoStart:
            what = msg::kLineNoStart;
            break;
        case LineProblem::kNotHex:
            what = Format(msg::kLineNotHex.c_str(), problem.position);
            break;
        case LineProblem::kNoBytes:
            what = msg::kLineNoBytes;
            break;
        case LineProblem::kCount:
            what = Format(msg::kLineCount.c_str(), problem.written, problem.expected);
            break;
        case LineProblem::kChecksum:
            what = Format(msg::kLineChecksum.c_str(), problem.written, problem.expected);
            break;
        // The record type is a char, so it goes straight to snprintf rather than through Format,
        // which takes uint32_t values.
        case LineProblem::kShortAddress: {
            char text[128];
            std::snprintf(text, sizeof text, msg::kLineShortAddress.c_str(), problem.type);
            what = text;
            break;
        }
        // Both kinds print the line number and the system's reason for problem.error, then return
        // early and skip the common line-problem message below.
        case LineProblem::kUnreadable:
        case LineProblem::kNone:
            // The system's reason comes in the terminal's character set.
            console.Errorf(msg::kLineUnreadable.c_str(), line);
            console.ErrorNative(std::string(std::strerror(problem.error)) + "\r\n");
            return;
    }
    console.Errorf(msg::kLineProblem.c_str(), line, what.c_str());
}

void ReportInterruption(const Options& options, const RunOutcome& outcome, Console& console) {
    console.Errorf(msg::kInterrupted.c_str(), SignalName(outcome.signal).c_str());
    // With nothing sent the flash cannot have changed, so no report on the flash or the file
    // follows.
    if (!outcome.targetTouched) {
        console.Error(msg::kNothingSent);
        return;
    }
    const FlashChanges& flash = outcome.flash;
    if (!flash.Any()) {
        console.Error(msg::kFlashUnchanged);
    } else if (flash.bulkErased) {
        console.Error(msg::kBulkErased);
    } else if (!flash.erasedSectors.empty()) {
        console.Error(msg::kSectorsErased);
        console.ErrorNative(SectorRanges(flash.erasedSectors));
        console.Error(".\r\n");
    }
    // A read run only has to report that its output file was not written; nothing about
    // programming applies to it.
    if (options.read) {
        console.Error(msg::kFileNotWrittenHead);
        console.ErrorNative(options.readFileName);
        console.Error(msg::kFileNotWrittenTail);
        return;
    }
    if (!options.program) {
        return;
    }
    // A compare-only run never programs, so only the unfinished comparison is reported.
    if (options.verifyOnly) {
        console.Error(msg::kCompareUnfinished);
        return;
    }
    if (flash.Any()) {
        console.Errorf(msg::kProgrammedOf.c_str(), flash.programmedBytes, outcome.dataBytes);
    }
    // With 2707 data bytes and 1000 programmed after an erase, the programmed-of count prints and
    // then the warning that the flash lacks the file; with all 2707 programmed, only the
    // unfinished verify pass is reported.
    if (flash.programmedBytes < outcome.dataBytes) {
        // Untouched, the flash may hold the file from before; changed, it cannot.
        if (flash.Any()) {
            console.Error(msg::kFlashLacksFileHead);
            console.ErrorNative(options.fileName);
            console.Error(msg::kFlashLacksFileTail);
        }
    } else {
        // Programmed whole: only the verify pass was stopped.
        console.Error(msg::kVerifyUnfinished);
    }
}

}  // namespace brivel
