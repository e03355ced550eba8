// What the window remembers between runs, as a desktop user expects: the recent files, the
// window's size and position, and the folder last used for each kind of file. Kept with
// QSettings in the user's configuration folder; no setting of the tree is ever kept there,
// and the command line reads none of it.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <filesystem>
#include <vector>

#include "settings/user_dialogs.h"

namespace quillon {

struct RecentFile {
    std::filesystem::path path;
    FileKind kind = FileKind::kIni;  // kIni or kSetup
    friend bool operator==(const RecentFile&, const RecentFile&) = default;
};

class WindowMemory {
public:
    // The list is this long at most; the oldest file drops off.
    static constexpr int kRecentFiles = 8;

    // "$XDG_CONFIG_HOME/quillon/quillon.conf", or under ~/.config without that variable.
    static QString DefaultFile();

    // Reads and writes the file (an INI file of QSettings); a missing file is an empty memory.
    explicit WindowMemory(const QString& file = DefaultFile());

    // Newest first.
    std::vector<RecentFile> RecentFiles() const;
    // Puts the file at the head of the list, once.
    void AddRecentFile(const RecentFile& file);

    // QWidget::saveGeometry's bytes; empty when none was kept.
    QByteArray WindowGeometry() const;
    void SetWindowGeometry(const QByteArray& geometry);

    // The folder last used for the kind; empty when none was, or it is gone.
    std::filesystem::path LastFolder(FileKind kind) const;
    void SetLastFolder(FileKind kind, const std::filesystem::path& folder);

private:
    mutable QSettings m_settings;
};

}  // namespace quillon
