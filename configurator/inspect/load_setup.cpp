/*
 * Loads a setup file into the settings tree for the Load Setup menu command and for callers that
 * pass a path directly. ReadSetupVerdict reads the text and has JudgeSetupFile judge it.
 * RunLoadSetupCommand stops at the first refusal: first a Save Setup failure, then the file's own
 * problems. Otherwise it asks where to save the schedule table, and ApplyLoadedSetup writes that
 * file before it changes the tree. Every SetupFailure raised along the way ends in a single
 * failure dialog and an empty result.
 */
#include "inspect/load_setup.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "settings/atomic_file.h"
#include "settings/cp1251.h"
#include "settings/file_detail.h"
#include "settings/setup_entry.h"
#include "settings/setup_failure.h"

namespace quillon::inspect {
namespace {

namespace fs = std::filesystem;

// A message box has room for this many problems; the rest are counted.
constexpr size_t kProblemsShown = 20;

constexpr std::array<FileFilter, 2> kSetupFilters = {{
    {"S-Record files (*.s19)", "*.s19"},
    {"All Files (*.*)", "*.*"},
}};

constexpr std::array<FileFilter, 2> kScheduleFilters = {{
    {"Schedule files (*.bin)", "*.bin"},
    {"All Files (*.*)", "*.*"},
}};

// An unreadable working folder gives an empty path, so the proposed setup name becomes the bare
// relative "loc_.s19" rather than a failure.
fs::path CurrentFolder() {
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    return error ? fs::path() : folder;
}

// Beside the setup file, named after it: "unit.s19" proposes "unit_schedule.bin".
fs::path ProposedSchedulePath(const fs::path& setup) {
    // Only the stem is kept, so "unit.s19" proposes "unit_schedule.bin", not
    // "unit.s19_schedule.bin".
    return setup.parent_path() / (setup.stem().string() + "_schedule.bin");
}

// The key of the first problem shown that is about a setting, "" when none is.
std::string FirstNamedSetting(const std::vector<SetupProblem>& problems, size_t shown) {
    // Only the first `shown` problems are searched, so the key handed to the dialog always belongs
    // to a problem that the message box actually lists.
    for (size_t i = 0; i < problems.size() && i < shown; ++i) {
        if (!problems[i].key.empty()) {
            return problems[i].key;
        }
    }
    return {};
}

}  // namespace

SetupImport ReadSetupImport(const fs::path& path) {
    // An empty judge means Save Setup is not consulted, so only the file's own import and problems
    // come back.
    return ReadSetupVerdict(path, {}).import;
}

SetupFileVerdict ReadSetupVerdict(const fs::path& path, const SaveSetupJudge& judge) {
    const std::optional<std::string> content = ReadSetupFileText(path.string());
    if (!content) {
        // ReadProblem is asked for the reason only after the read has failed. An empty reason
        // falls back to a generic read-error text so the detail is never blank.
        const std::string reason = ReadProblem(path);
        throw SetupFailure(ToCp1251("Не удается открыть файл " + path.string() + "."))
            .WithDetail(FileDetail(path, reason.empty() ? "ошибка чтения" : reason));
    }
    return JudgeSetupFile(*content, judge);
}

SetupFailure SaveSetupRefusal(const fs::path& path, const SetupFailure& failure) {
    // Copies the Save Setup failure, keeping its message and setting, and adds only a file detail
    // saying that nothing was loaded.
    return SetupFailure(failure).WithDetail(
        FileDetail(path, "файл настроек не загружен, настройки не изменены"));
}

std::string OtherBytesText(const fs::path& path, const std::vector<std::string>& differences) {
    std::string text =
        "Настройки из файла " + path.string() + " загружены. " + std::string(kOtherBytesHeading);
    for (const std::string& line : differences) {
        text += "\n  " + line;
    }
    return text;
}

std::string RefusalText(const fs::path& path, const std::vector<SetupProblem>& problems,
                        size_t limit) {
    // The heading gives the full problem count even when fewer are listed. For example, 25
    // problems with a limit of 20 say "(25)", list 20 lines, then add a line for the remaining 5.
    std::string text = "Файл настроек " + path.string() +
                       " не загружен, настройки не изменены. Проблемы (" +
                       std::to_string(problems.size()) + "):";
    for (size_t i = 0; i < problems.size() && i < limit; ++i) {
        text += "\n  " + ProblemLine(problems[i]);
    }
    if (problems.size() > limit) {
        text += "\n  и ещё " + std::to_string(problems.size() - limit);
    }
    return text;
}

void ApplyLoadedSetup(const SetupImport& import, const std::optional<fs::path>& schedule,
                      KeyMap& keys) {
    // Applying is only allowed for an import without problems. A caller must refuse such a file
    // before getting here, and this check makes skipping that step an error.
    if (!import.problems.empty()) {
        throw std::logic_error("setup import: a refused file cannot be applied");
    }
    // TIME_TABLE is looked up before anything is written, so a missing setting fails before a
    // schedule file appears on disk.
    CSetupEntry* timeTable = keys.Find("TIME_TABLE");
    if (timeTable == nullptr) {
        throw std::logic_error("setup import: no setting TIME_TABLE");
    }
    std::string name;
    if (schedule) {
        // The setting holds Windows-1251; a file name it cannot spell would name another file.
        name = ToCp1251(schedule->string());
        // Converting to Windows-1251 and back reproduces the path only if every character has a
        // Windows-1251 form. Any mismatch means the stored name would point at a different file.
        if (FromCp1251(name) != schedule->string()) {
            throw SetupFailure(ToCp1251("Имя файла " + schedule->string() +
                                        " нельзя записать в Windows-1251, в TIME_TABLE его "
                                        "не задать."));
        }
        const std::string_view bytes(reinterpret_cast<const char*>(import.schedule.data()),
                                     import.schedule.size());
        std::error_code reason;
        // The schedule file is written before the tree is touched, so a write failure leaves the
        // settings unchanged.
        if (!WriteFileAtomically(*schedule, bytes, reason)) {
            throw SetupFailure(ToCp1251("Не удается записать файл с таблицей расписания " +
                                        schedule->string() + "."))
                .WithDetail(FileDetail(*schedule, reason));
        }
    }
    // TIME_TABLE is set after the import, so whatever the import applies, the setting ends up
    // naming the file just written. Without a schedule path it ends up empty.
    ApplySetupImport(import, keys);
    timeTable->SetText(name);
}

std::string ScheduleNotSavedText(size_t tableBytes) {
    return "Таблица расписания из файла настроек (" + std::to_string(tableBytes) +
           " байт) не сохранена: TIME_TABLE оставлен пустым.";
}

std::optional<fs::path> RunLoadSetupCommand(KeyMap& keys, UserDialogs& dialogs,
                                            const std::optional<fs::path>& file,
                                            const SaveSetupJudge& judge) {
    // A path given by the caller skips the open dialog. Cancelling the dialog returns nothing and
    // changes nothing.
    const std::optional<fs::path> path =
        file ? file
             : dialogs.AskOpenPath({CurrentFolder() / "loc_.s19", kSetupFilters, FileKind::kSetup});
    if (!path) {
        return std::nullopt;
    }
    try {
        const SetupFileVerdict verdict = ReadSetupVerdict(*path, judge);
        // A file that Save Setup would refuse is rejected before its own problems are looked at,
        // so only that one refusal is shown.
        if (verdict.saveSetupFailure) {
            dialogs.ShowFailure(SaveSetupRefusal(*path, *verdict.saveSetupFailure));
            return std::nullopt;
        }
        const SetupImport& import = verdict.import;
        if (!import.problems.empty()) {
            dialogs.ShowFailure(
                SetupFailure(ToCp1251(RefusalText(*path, import.problems, kProblemsShown)))
                    .WithKey(FirstNamedSetting(import.problems, kProblemsShown)));
            return std::nullopt;
        }
        // Cancelling this dialog still loads the settings. Only the table is dropped, and the note
        // below says so.
        const std::optional<fs::path> schedule =
            dialogs.AskSavePath({ProposedSchedulePath(*path),
                                 kScheduleFilters,
                                 FileKind::kSchedule,
                                 {},
                                 "Сохранить таблицу расписания из файла настройки"});
        ApplyLoadedSetup(import, schedule, keys);
        // Differences mean Save Setup would write other bytes than the file held. They are
        // reported after the tree has been set, as information and not as a refusal.
        if (!verdict.differences.empty()) {
            dialogs.ShowMessage(ToCp1251(OtherBytesText(*path, verdict.differences)));
        }
        // As the command line does without --save-schedule.
        if (!schedule) {
            dialogs.ShowNote(ScheduleNotSavedText(import.schedule.size()) +
                             " Чтобы сохранить её, загрузите файл настроек снова и выберите "
                             "файл для таблицы.");
        }
    } catch (const SetupFailure& failure) {
        dialogs.ShowFailure(failure);
        return std::nullopt;
    }
    return path;
}

}  // namespace quillon::inspect
