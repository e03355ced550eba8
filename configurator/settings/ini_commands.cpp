// The two INI menu commands over the user's dialogs.
#include <array>
#include <system_error>

#include "settings/ini_file.h"
#include "settings/setup_failure.h"

namespace quillon {
namespace {

// Both the save dialog and the open dialog offer these label and pattern pairs.
constexpr std::array<FileFilter, 2> kIniFilters = {{
    {"Ini files (*.ini)", "*.ini"},
    {"All Files (*.*)", "*.*"},
}};

}  // namespace

// With the error_code overload, an unreadable current folder gives the bare relative name instead
// of an exception.
std::filesystem::path DefaultIniPath() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path("settings.ini") : folder / "settings.ini";
}

std::optional<std::filesystem::path> RunSaveIniCommand(const KeyMap& keys, UserDialogs& dialogs,
                                                       const std::filesystem::path& proposal) {
    const auto path = dialogs.AskSavePath({proposal, kIniFilters, FileKind::kIni, "ini"});
    if (!path) {
        return std::nullopt;
    }
    // Only SetupFailure is caught and shown, and the path is returned only once SaveIniFile has
    // completed.
    try {
        SaveIniFile(*path, keys);
    } catch (const SetupFailure& failure) {
        dialogs.ShowFailure(failure);
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> RunLoadIniCommand(KeyMap& keys, UserDialogs& dialogs) {
    // The open dialog lists the current folder (or the one last used) with no name proposed.
    const std::filesystem::path folder = DefaultIniPath().parent_path();
    // Appending an empty path leaves a trailing separator, so the dialog gets a folder and no file
    // name. After the bare-name fallback the folder is empty.
    const auto path = dialogs.AskOpenPath({folder / "", kIniFilters, FileKind::kIni});
    if (!path) {
        return std::nullopt;
    }
    try {
        LoadIniFile(*path, keys);
    } catch (const SetupFailure& failure) {
        dialogs.ShowFailure(failure);
        return std::nullopt;
    }
    return path;
}

}  // namespace quillon
