/*
 * Inspects a setup file's text and imports its settings. A file with no problems so far, when a
 * judge is handed in, goes on to the judge, which says what Save Setup would make of the imported
 * tree. A judge failure becomes one more problem in the report, and the import is redone, so it
 * sets nothing. DumpSetupFile reads the file, runs this judgement and prints the report together
 * with the judge's difference lines.
 */
#include "inspect/setup_verdict.h"

#include <utility>

#include "settings/cp1251.h"
#include "settings/file_detail.h"

namespace quillon::inspect {

SetupFileVerdict JudgeSetupFile(std::string_view content, const SaveSetupJudge& judge) {
    SetupFileVerdict verdict;
    verdict.report = InspectSetupFile(content);
    verdict.import = ImportSetupReport(verdict.report);
    // An empty std::function, or a problem already found, skips Save Setup altogether, so
    // saveSetupFailure and differences stay empty.
    if (!verdict.Sound() || !judge) {
        return verdict;
    }
    SaveSetupCheck check = judge(verdict.report, verdict.import);
    if (check.failure) {
        verdict.report.problems.push_back(SaveSetupProblem(*check.failure));
        // The first import was made from a report without problems. Importing again after the push
        // keeps the import's problems equal to the report's.
        verdict.import = ImportSetupReport(verdict.report);
        verdict.saveSetupFailure = std::move(check.failure);
        return verdict;
    }
    verdict.differences = std::move(check.differences);
    return verdict;
}

SetupProblem SaveSetupProblem(const SetupFailure& failure) {
    return {std::nullopt, std::nullopt, "Save Setup: " + FromCp1251(failure.Message()),
            failure.Key()};
}

int DumpSetupFile(const std::string& path, std::ostream& out, std::ostream& err,
                  const SaveSetupJudge& judge) {
    const std::optional<std::string> content = ReadSetupFileText(path);
    if (!content) {
        const std::string reason = ReadProblem(path);
        err << "Не удается открыть файл " << path << ".\n"
            << FileDetail(path, reason.empty() ? "ошибка чтения" : reason) << "\n";
        return 1;
    }
    const SetupFileVerdict verdict = JudgeSetupFile(*content, judge);
    PrintSetupReport(verdict.report, path, out, verdict.differences);
    // The exit status follows the final report, which includes any Save Setup failure added above.
    return verdict.Sound() ? 0 : 1;
}

}  // namespace quillon::inspect
