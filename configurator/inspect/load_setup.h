// "Load Setup": a setup file read back into the settings tree, with its schedule table saved to
// a file of its own, since the tree holds the table only as the name of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "inspect/setup_import.h"
#include "inspect/setup_verdict.h"
#include "settings/key_map.h"
#include "settings/user_dialogs.h"

namespace quillon::inspect {

// Reads and imports the file; nothing is set. Raises SetupFailure "Не удается открыть файл
// <path>." when it cannot be read, with the system's reason in its detail.
SetupImport ReadSetupImport(const std::filesystem::path& path);

// The same, judged as JudgeSetupFile does.
SetupFileVerdict ReadSetupVerdict(const std::filesystem::path& path, const SaveSetupJudge& judge);

// The failure a file is refused with when Save Setup would refuse the tree its import gives:
// Save Setup's message and setting, and a line naming the file that was not loaded.
SetupFailure SaveSetupRefusal(const std::filesystem::path& path, const SetupFailure& failure);

// What is said when Save Setup would write other bytes from the imported tree: a line for
// each area. UTF-8.
std::string OtherBytesText(const std::filesystem::path& path,
                           const std::vector<std::string>& differences);

// Why the file was not loaded, with its problems one a line, at most `limit` of them. UTF-8.
std::string RefusalText(const std::filesystem::path& path,
                        const std::vector<SetupProblem>& problems, size_t limit = SIZE_MAX);

// Writes the schedule table to its file (in place of the file at the path, whole or not at
// all), then sets the tree from a sound import, with TIME_TABLE naming that file, or empty
// without one. Raises SetupFailure with the tree unchanged when the name cannot be held in
// TIME_TABLE or the file cannot be written.
void ApplyLoadedSetup(const SetupImport& import,
                      const std::optional<std::filesystem::path>& schedule, KeyMap& keys);

// What is said when the schedule table of a loaded file was not saved: TIME_TABLE is empty.
std::string ScheduleNotSavedText(size_t tableBytes);

// The menu command: asks for the setup file (unless one is given), refuses a damaged one with
// its problems and one Save Setup would refuse with Save Setup's message, asks where to save
// the schedule table, then sets the tree, and says when Save Setup would write other bytes.
// Cancelling the first dialog changes nothing; cancelling the schedule's sets the tree without
// the table, with TIME_TABLE empty, and says so in a note. Returns the file loaded; none when
// nothing was set. Without a judge Save Setup is not asked.
std::optional<std::filesystem::path> RunLoadSetupCommand(
    KeyMap& keys, UserDialogs& dialogs, const std::optional<std::filesystem::path>& file = {},
    const SaveSetupJudge& judge = {});

}  // namespace quillon::inspect
