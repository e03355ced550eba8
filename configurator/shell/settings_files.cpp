/*
 * Tracks which file the tree's values belong to and whether they differ from the last INI load or
 * save, by comparing the snapshot m_saved with the tree. A load first passes MayReplaceValues.
 * Loaded then records the file, takes a fresh snapshot for INI files only, adds the file to the
 * recent list and updates the title. Saves record the file the same way but ask nothing first. The
 * recent list lives in the WindowMemory when one is set and in m_recent otherwise, and
 * FillRecentMenu rebuilds the menu from it after each change. Drops and recent-menu entries end in
 * Load.
 */
#include "shell/settings_files.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <system_error>

#include "image/save_setup.h"
#include "settings/ini_file.h"
#include "settings/setup_failure.h"
#include "shell/remembering_dialogs.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Long enough to read the path once.
constexpr int kSavedMessageMilliseconds = 10000;

QString ToQString(const fs::path& path) {
    return QString::fromStdString(path.string());
}

fs::path Absolute(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    // On failure the path comes back as given. Normalising drops "." and "x/.." parts, so one file
    // keeps one spelling for Remember's comparison by path.
    return error ? path : absolute.lexically_normal();
}

// What a file of that name holds, by its extension in any case; none for other names.
std::optional<FileKind> KindOfName(const QString& name) {
    // Example: "Board.INI" gives "ini" and so kIni. "a.tar.s19" gives "s19", since only the text
    // after the last dot counts. "notes" gives an empty suffix and none.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QStringLiteral("ini")) {
        return FileKind::kIni;
    }
    if (suffix == QStringLiteral("s19")) {
        return FileKind::kSetup;
    }
    return std::nullopt;
}

// The home folder as "~", so that the menu shows what tells the files apart.
QString MenuPath(const fs::path& path) {
    QString text = ToQString(path);
    const QString home = QDir::homePath();
    // Example: with home "/home/u", "/home/u/cfg/a.ini" shows as "~/cfg/a.ini", while
    // "/home/user2/a.ini" stays whole because the slash is part of the match. A home of "/" is
    // skipped.
    if (home.size() > 1 && text.startsWith(home + QLatin1Char('/'))) {
        text = QLatin1Char('~') + text.mid(home.size());
    }
    // A single "&" would be taken by QMenu as a shortcut mark, so each one is doubled to show
    // literally.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

SettingsFiles::SettingsFiles(QMainWindow& window, CSetupEntry& root, KeyMap& keys,
                             RememberingDialogs& dialogs)
    : QObject(&window),
      m_window(&window),
      m_root(&root),
      m_keys(&keys),
      m_dialogs(&dialogs),
      m_saved(root) {
    // m_saved already holds a snapshot of the root, so the first title carries no modified mark.
    UpdateTitle();
}

void SettingsFiles::SetLoadSetupCommand(SettingsCommand command) {
    m_loadSetup = std::move(command);
    // Setup files in the recent list are listed only while a command exists, so the menu is
    // rebuilt whenever it is set.
    FillRecentMenu();
}

void SettingsFiles::UseMemory(WindowMemory* memory) {
    m_memory = memory;
    // The dialogs get the same memory, so folders and recent files are stored together or not at
    // all.
    m_dialogs->SetMemory(memory);
    FillRecentMenu();
}

void SettingsFiles::ShowRecentFilesIn(QMenu& menu) {
    m_recentMenu = &menu;
    // A file deleted or moved since is greyed out, not dropped: it may come back (a mounted
    // share, a USB stick).
    connect(&menu, &QMenu::aboutToShow, this, [this] {
        // Each action's data holds its path as text, set in FillRecentMenu. The check runs again
        // on every opening of the menu.
        for (QAction* action : m_recentMenu->actions()) {
            action->setEnabled(QFileInfo::exists(action->data().toString()));
        }
    });
    FillRecentMenu();
}

bool SettingsFiles::MayReplaceValues() {
    if (!HasUnsavedEdits()) {
        return true;
    }
    switch (m_dialogs->AskSaveChanges()) {
        case SaveAnswer::kSave:
            // A save that is cancelled returns false, which also cancels the load or close that
            // asked.
            return SaveIni();
        case SaveAnswer::kDiscard:
            return true;
        case SaveAnswer::kCancel:
            break;
    }
    return false;
}

void SettingsFiles::LoadIni(const std::optional<fs::path>& file) {
    if (!MayReplaceValues()) {
        return;
    }
    std::optional<fs::path> loaded;
    if (!file) {
        loaded = RunLoadIniCommand(*m_keys, *m_dialogs);
    } else {
        try {
            LoadIniFile(*file, *m_keys);
            loaded = file;
            // A file given directly never goes through a dialog, so its folder is stored here.
            m_dialogs->RememberFolderOf(FileKind::kIni, *file);
        } catch (const SetupFailure& failure) {
            // On a failure, loaded stays empty, so the file is not recorded and m_saved keeps its
            // old snapshot.
            m_dialogs->ShowFailure(failure);
        }
    }
    if (loaded) {
        Loaded({Absolute(*loaded), FileKind::kIni}, true);
    }
}

void SettingsFiles::LoadSetup(const std::optional<fs::path>& file) {
    if (!m_loadSetup || !MayReplaceValues()) {
        return;
    }
    const std::optional<fs::path> loaded = m_loadSetup(*m_keys, *m_dialogs, file);
    if (loaded) {
        if (file) {
            m_dialogs->RememberFolderOf(FileKind::kSetup, *file);
        }
        Loaded({Absolute(*loaded), FileKind::kSetup}, false);
    }
}

void SettingsFiles::Load(const RecentFile& file) {
    if (file.kind == FileKind::kSetup) {
        LoadSetup(file.path);
    } else {
        LoadIni(file.path);
    }
}

// Values loaded from an INI file are saved ones; those from a setup file are not, since no
// INI file holds them yet.
void SettingsFiles::Loaded(const RecentFile& file, bool fromIni) {
    m_file = file;
    if (fromIni) {
        m_saved = TreeValues(*m_root);
    }
    Remember(file);
    UpdateTitle();
}

bool SettingsFiles::SaveIni() {
    // The save dialog is offered IniProposal as its starting path.
    const std::optional<fs::path> saved = RunSaveIniCommand(*m_keys, *m_dialogs, IniProposal());
    if (!saved) {
        return false;
    }
    const fs::path path = Absolute(*saved);
    m_file = RecentFile{path, FileKind::kIni};
    m_saved = TreeValues(*m_root);
    Remember(*m_file);
    UpdateTitle();
    ShowSaved(path, "Настройки сохранены в файл ");
    return true;
}

void SettingsFiles::SaveSetup() {
    if (const std::optional<fs::path> written = RunSaveSetupCommand(*m_keys, *m_dialogs)) {
        const fs::path path = Absolute(*written);
        Remember({path, FileKind::kSetup});
        ShowSaved(path, "Файл настройки записан: ");
    }
}

// The file the values came from: an INI file itself, a setup file as an INI file of its name
// beside it; at the start "settings.ini" in the usual folder.
fs::path SettingsFiles::IniProposal() const {
    if (!m_file) {
        return DefaultIniPath();
    }
    if (m_file->kind == FileKind::kIni) {
        return m_file->path;
    }
    fs::path proposal = m_file->path;
    // Example: "/data/board.s19" is proposed as "/data/board.ini".
    return proposal.replace_extension(".ini");
}

void SettingsFiles::ShowSaved(const fs::path& path, const char* what) {
    m_window->statusBar()->showMessage(QString::fromUtf8(what) + ToQString(path),
                                       kSavedMessageMilliseconds);
}

void SettingsFiles::Remember(const RecentFile& file) {
    if (m_memory != nullptr) {
        m_memory->AddRecentFile(file);
    } else {
        // Any earlier entry for the same path is removed before the file goes to the front.
        // Example: [b, a] with a remembered becomes [a, b], then is cut to at most kRecentFiles
        // entries.
        std::erase_if(m_recent,
                      [&file](const RecentFile& known) { return known.path == file.path; });
        m_recent.insert(m_recent.begin(), file);
        m_recent.resize(std::min<size_t>(m_recent.size(), WindowMemory::kRecentFiles));
    }
    FillRecentMenu();
}

void SettingsFiles::FillRecentMenu() {
    if (m_recentMenu == nullptr) {
        return;
    }
    m_recentMenu->clear();
    const std::vector<RecentFile> files = m_memory != nullptr ? m_memory->RecentFiles() : m_recent;
    int number = 0;
    for (const RecentFile& file : files) {
        // Skipped setup files do not take a number, so the shortcuts stay consecutive. Example:
        // [setup x, ini y] without a command shows only "&1 y".
        if (file.kind == FileKind::kSetup && !m_loadSetup) {
            continue;
        }
        ++number;
        QAction* action =
            m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(number).arg(MenuPath(file.path)));
        action->setData(ToQString(file.path));
        // The file is captured by value, so an action still loads its own file after the list has
        // changed.
        connect(action, &QAction::triggered, this, [this, file] { Load(file); });
    }
    m_recentMenu->setEnabled(number > 0);
}

void SettingsFiles::QueueEditCheck() {
    // Many edits in one pass of the event loop lead to a single comparison of the whole tree
    // against m_saved.
    if (m_checkQueued) {
        return;
    }
    m_checkQueued = true;
    // A zero-delay single shot runs after the events in hand. The flag is cleared first, so an
    // edit made later can queue another check.
    QTimer::singleShot(0, this, [this] {
        m_checkQueued = false;
        UpdateTitle();
    });
}

void SettingsFiles::UpdateTitle() {
    const QString application =
        QString::fromUtf8(kApplicationName.data(), static_cast<qsizetype>(kApplicationName.size()));
    // Qt shows "*" in place of "[*]" while the window is marked modified.
    m_window->setWindowTitle(m_file ? ToQString(m_file->path.filename()) +
                                          QStringLiteral("[*] \u2014 ") + application
                                    : application + QStringLiteral("[*]"));
    m_window->setWindowModified(HasUnsavedEdits());
}

std::optional<RecentFile> SettingsFiles::DroppedFile(const QMimeData& data) const {
    // Only a single local file is taken; several URLs or a remote one are refused.
    if (!data.hasUrls() || data.urls().size() != 1 || !data.urls().front().isLocalFile()) {
        return std::nullopt;
    }
    const QString path = data.urls().front().toLocalFile();
    const std::optional<FileKind> kind = KindOfName(path);
    // Setup files are refused without a load command, just as the recent menu hides them.
    if (!kind || (*kind == FileKind::kSetup && !m_loadSetup)) {
        return std::nullopt;
    }
    return RecentFile{fs::path(path.toStdString()), *kind};
}

bool SettingsFiles::HandleDrag(QDropEvent& event) {
    const QMimeData* data = event.mimeData();
    // Drag-enter and drag-move events come here too: accepting them shows a copy cursor, and only
    // the Drop itself loads.
    const std::optional<RecentFile> file = data != nullptr ? DroppedFile(*data) : std::nullopt;
    if (!file) {
        return false;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    if (event.type() == QEvent::Drop) {
        // The question and the dialogs come after the drop has ended, so the program the file
        // came from is not kept waiting for them.
        QTimer::singleShot(0, this, [this, file = *file] { Load(file); });
    }
    return true;
}

}  // namespace quillon
