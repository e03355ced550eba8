// The questions a command asks the user: a message box and the two file dialogs. The Qt window
// answers them with its dialogs, the command line with its arguments, the tests with a script.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "settings/setup_failure.h"

namespace quillon {

// Every message box is captioned with the application name.
inline constexpr std::string_view kApplicationName = "Quillon";

// One line of a file dialog's type list, "Ini files (*.ini)" with the pattern "*.ini".
struct FileFilter {
    std::string_view label;
    std::string_view pattern;
};

// What a file holds. A window remembers the folder last used for each kind.
enum class FileKind { kAny, kIni, kSetup, kSchedule };

// What a file dialog opens with. Paths are file-system names (UTF-8 on Linux), not
// Windows-1251: they come from and go to the file system.
struct FileQuestion {
    // A proposal in the current folder stands for "the usual folder": a window may put the
    // folder last used for the kind in its place. A proposal elsewhere is kept.
    std::filesystem::path initialPath;
    std::span<const FileFilter> filters;
    FileKind kind = FileKind::kAny;
    // Added by a dialog to a name typed without an extension ("ini"); empty adds nothing.
    std::string_view defaultSuffix = {};
    // UTF-8; empty leaves the dialog's own title.
    std::string_view title = {};
};

enum class SaveAnswer { kSave, kDiscard, kCancel };

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // Shows the Windows-1251 message with one OK button and waits until it is closed. The
    // detail, when there is one, stands on a line of its own after the message: the file's
    // path and the system's reason, in the file system's character set.
    virtual void ShowMessage(std::string_view cp1251Message, std::string_view nativeDetail) = 0;
    void ShowMessage(std::string_view cp1251Message) { ShowMessage(cp1251Message, {}); }
    // The message of a failure that ends a command, with its detail. A window may then lead
    // the user to the setting the failure names.
    virtual void ShowFailure(const SetupFailure& failure) {
        ShowMessage(failure.Message(), failure.Detail());
    }

    // A remark that needs no answer (UTF-8), shown where it does not stop the user.
    virtual void ShowNote(std::string_view utf8Note) = 0;

    // Whether to save the edits that no INI file holds before they are replaced or lost.
    virtual SaveAnswer AskSaveChanges() = 0;

    // Asks for a file to write; a new name is accepted, an existing file is replaced only after
    // the user confirmed it. None when the user cancels.
    virtual std::optional<std::filesystem::path> AskSavePath(const FileQuestion& question) = 0;

    // Asks for an existing file to read. None when the user cancels.
    virtual std::optional<std::filesystem::path> AskOpenPath(const FileQuestion& question) = 0;
};

}  // namespace quillon
