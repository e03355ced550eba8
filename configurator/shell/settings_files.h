// The window's files: which file the settings came from or went to, whether the tree holds
// edits that no INI file has, the question before such edits would be lost, the recent files,
// dropped files, and the title that names the file and marks unsaved edits.
#pragma once

#include <QObject>
#include <filesystem>
#include <optional>

#include "settings/key_map.h"
#include "settings/setup_entry.h"
#include "settings/tree_values.h"
#include "settings/user_dialogs.h"
#include "shell/settings_command.h"
#include "shell/window_memory.h"

class QDropEvent;
class QMainWindow;
class QMenu;
class QMimeData;

namespace quillon {

class RememberingDialogs;

class SettingsFiles final : public QObject {
    Q_OBJECT

public:
    // The tree's present values count as saved: nothing is asked before they are replaced.
    SettingsFiles(QMainWindow& window, CSetupEntry& root, KeyMap& keys,
                  RememberingDialogs& dialogs);

    // "Load Setup", by menu, drop or recent file; without it setup files are not offered.
    void SetLoadSetupCommand(SettingsCommand command);
    bool CanLoadSetup() const { return static_cast<bool>(m_loadSetup); }
    // Keeps the recent files there (none: the list lives as long as the window).
    void UseMemory(WindowMemory* memory);
    // The submenu that lists the recent files; kept up to date from now on.
    void ShowRecentFilesIn(QMenu& menu);

    // Whether the tree holds values that were neither loaded from nor saved to an INI file.
    bool HasUnsavedEdits() const { return !m_saved.Matches(*m_root); }
    // The file the values came from or went to; none at the start.
    const std::optional<RecentFile>& File() const { return m_file; }

    // The commands. Loading asks first whether to save unsaved edits; Cancel there, or in the
    // save dialog it leads to, keeps everything as it was.
    void LoadIni(const std::optional<std::filesystem::path>& file = {});
    void LoadSetup(const std::optional<std::filesystem::path>& file = {});
    void Load(const RecentFile& file);
    // Returns whether the file was written.
    bool SaveIni();
    void SaveSetup();
    // Asks about unsaved edits before the window closes; false keeps it open.
    bool MayClose() { return MayReplaceValues(); }

    // Checks for unsaved edits once the events in hand are handled, and marks the title.
    void QueueEditCheck();

    // A drag or drop of one INI or setup file onto any widget of the window: accepted, and the
    // dropped file loaded as if chosen in the menu once the drop is over. False, and the event
    // left alone, for anything else.
    bool HandleDrag(QDropEvent& event);
    // The one file of a drag that the window would load; none for anything else.
    std::optional<RecentFile> DroppedFile(const QMimeData& data) const;

private:
    bool MayReplaceValues();
    void Loaded(const RecentFile& file, bool fromIni);
    void Remember(const RecentFile& file);
    void UpdateTitle();
    void FillRecentMenu();
    void ShowSaved(const std::filesystem::path& path, const char* what);
    std::filesystem::path IniProposal() const;

    QMainWindow* m_window;
    CSetupEntry* m_root;
    KeyMap* m_keys;
    RememberingDialogs* m_dialogs;
    SettingsCommand m_loadSetup;
    WindowMemory* m_memory = nullptr;
    // Without a memory, the recent files of this run.
    std::vector<RecentFile> m_recent;
    QMenu* m_recentMenu = nullptr;
    TreeValues m_saved;
    std::optional<RecentFile> m_file;
    bool m_checkQueued = false;
};

}  // namespace quillon
