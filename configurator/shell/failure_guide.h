// The window's dialogs as its commands see them: every question goes on to the window's own
// dialogs, and once the message of a failure that names a setting is closed, the window opens
// the tree down to that setting's row, selects it and puts the focus in its control.
#pragma once

#include <string_view>

#include "settings/user_dialogs.h"

namespace quillon {

class EntryTreeModel;
class KeyMap;
class RowFocus;
class TreeFilter;

class FailureGuide final : public UserDialogs {
public:
    explicit FailureGuide(UserDialogs& dialogs) : m_dialogs(&dialogs) {}

    // From now on a failure that names a setting leads to it; until then, and after
    // StopLeading, failures are only shown.
    void Lead(KeyMap& keys, const EntryTreeModel& model, TreeFilter& filter, RowFocus& focus);
    void StopLeading() { m_keys = nullptr; }

    using UserDialogs::ShowMessage;
    void ShowMessage(std::string_view cp1251Message, std::string_view nativeDetail) override {
        m_dialogs->ShowMessage(cp1251Message, nativeDetail);
    }
    void ShowFailure(const SetupFailure& failure) override;
    void ShowNote(std::string_view utf8Note) override { m_dialogs->ShowNote(utf8Note); }
    SaveAnswer AskSaveChanges() override { return m_dialogs->AskSaveChanges(); }
    std::optional<std::filesystem::path> AskSavePath(const FileQuestion& question) override {
        return m_dialogs->AskSavePath(question);
    }
    std::optional<std::filesystem::path> AskOpenPath(const FileQuestion& question) override {
        return m_dialogs->AskOpenPath(question);
    }

    // Leads to the control the key names (FindKeyedControl): a password entry's key to its
    // first empty box. False for a key that names no control the user can reach.
    bool LeadTo(std::string_view key);

private:
    UserDialogs* m_dialogs;
    KeyMap* m_keys = nullptr;
    const EntryTreeModel* m_model = nullptr;
    TreeFilter* m_filter = nullptr;
    RowFocus* m_focus = nullptr;
};

}  // namespace quillon
