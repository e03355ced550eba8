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
    FailureGuide(UserDialogs& dialogs, KeyMap& keys, const EntryTreeModel& model,
                 TreeFilter& filter, RowFocus& focus);

    void ShowMessage(std::string_view cp1251Message) override;
    void ShowFailure(const SetupFailure& failure) override;
    std::optional<std::filesystem::path> AskSavePath(const FileQuestion& question) override;
    std::optional<std::filesystem::path> AskOpenPath(const FileQuestion& question) override;

    // Leads to the control the key names (FindKeyedControl): a password entry's key to its
    // first empty box. False for a key that names no control in view of the user.
    bool LeadTo(std::string_view key);

private:
    UserDialogs* m_dialogs;
    KeyMap* m_keys;
    const EntryTreeModel* m_model;
    TreeFilter* m_filter;
    RowFocus* m_focus;
};

}  // namespace quillon
