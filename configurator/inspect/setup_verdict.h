// The one judgement of a setup file that --dump and the import share: every problem that refuses
// the file, and what Save Setup would make of the settings its import gives.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/setup_dump.h"
#include "inspect/setup_import.h"
#include "settings/setup_failure.h"

namespace quillon::inspect {

// Save Setup's word on the tree the import of a sound file gives. The builder judges it, which
// this layer does not include: the program hands the judge in.
struct SaveSetupCheck {
    // What Save Setup would refuse the tree with: the file is refused with it.
    std::optional<SetupFailure> failure;
    // One UTF-8 line for each area whose bytes Save Setup would write otherwise: how many bytes
    // and why, where that can be told. The import goes on and says so.
    std::vector<std::string> differences;
};

using SaveSetupJudge = std::function<SaveSetupCheck(const SetupFileReport&, const SetupImport&)>;

struct SetupFileVerdict {
    // Every problem of the file: of its lines, of the areas' structure, the values no setting
    // can hold, and last Save Setup's failure.
    SetupFileReport report;
    // Sets nothing when there is a problem; its problems are then the report's.
    SetupImport import;
    // Save Setup's failure over the imported tree, also listed among the problems.
    std::optional<SetupFailure> saveSetupFailure;
    // The judge's lines for a sound file whose areas Save Setup would write otherwise.
    std::vector<std::string> differences;

    bool Sound() const { return report.problems.empty(); }
};

// Inspects and imports the file's text; a file sound so far goes to the judge, unless there is
// none (then nothing is said about Save Setup).
SetupFileVerdict JudgeSetupFile(std::string_view content, const SaveSetupJudge& judge = {});

// The problem that lists Save Setup's failure among the others. UTF-8.
SetupProblem SaveSetupProblem(const SetupFailure& failure);

// Reads the file at path and prints its report with the judgement to out; returns 0 for a file
// without problems and 1 otherwise. A file that cannot be read is reported on err (with 1).
int DumpSetupFile(const std::string& path, std::ostream& out, std::ostream& err,
                  const SaveSetupJudge& judge = {});

}  // namespace quillon::inspect
