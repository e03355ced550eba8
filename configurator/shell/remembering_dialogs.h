// The window's dialogs with a memory of folders: a file dialog that would open in the current
// folder opens in the folder last used for its kind of file, and each chosen file's folder
// is remembered for the next time, also across runs.
#pragma once

#include <functional>

#include "settings/user_dialogs.h"

namespace quillon {

class WindowMemory;

class RememberingDialogs final : public UserDialogs {
public:
    // Every question goes on to dialogs; folders are kept in memory, when there is one.
    RememberingDialogs(UserDialogs& dialogs, WindowMemory* memory)
        : m_dialogs(&dialogs), m_memory(memory) {}

    void SetMemory(WindowMemory* memory) { m_memory = memory; }

    using UserDialogs::ShowMessage;
    void ShowMessage(std::string_view cp1251Message, std::string_view nativeDetail) override {
        m_dialogs->ShowMessage(cp1251Message, nativeDetail);
    }
    // Whole, so that a window's dialogs can lead to the setting it names.
    void ShowFailure(const SetupFailure& failure) override { m_dialogs->ShowFailure(failure); }
    void ShowNote(std::string_view utf8Note) override { m_dialogs->ShowNote(utf8Note); }
    SaveAnswer AskSaveChanges() override { return m_dialogs->AskSaveChanges(); }
    std::optional<std::filesystem::path> AskSavePath(const FileQuestion& question) override;
    std::optional<std::filesystem::path> AskOpenPath(const FileQuestion& question) override;

    // Remembers the folder of a file used without a dialog (dropped, or taken from the recent
    // files), so that the next dialog for its kind opens beside it.
    void RememberFolderOf(FileKind kind, const std::filesystem::path& file);

private:
    FileQuestion InTheLastFolder(const FileQuestion& question) const;

    UserDialogs* m_dialogs;
    WindowMemory* m_memory;
};

}  // namespace quillon
