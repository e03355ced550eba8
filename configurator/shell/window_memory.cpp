/*
 * Keeps the recent files, the window geometry and the last folder for each file kind in an
 * INI-format QSettings file. The recent files are an array group, rewritten whole on each add.
 * Reads stop at kRecentFiles entries and skip entries with an empty path. Each setter calls sync
 * so the value reaches the file at once. File kinds are stored as the text names that KindName
 * gives.
 */
#include "shell/window_memory.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <system_error>

namespace quillon {
namespace {

const QString kRecentGroup = QStringLiteral("RecentFiles");
const QString kGeometryKey = QStringLiteral("Window/geometry");

// Any kind not listed, kAny included, maps to "any".
QString KindName(FileKind kind) {
    switch (kind) {
        case FileKind::kIni:
            return QStringLiteral("ini");
        case FileKind::kSetup:
            return QStringLiteral("setup");
        case FileKind::kSchedule:
            return QStringLiteral("schedule");
        case FileKind::kAny:
            break;
    }
    return QStringLiteral("any");
}

// Both conversions go through std::string. On the QString side that text is UTF-8.
QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

std::filesystem::path ToPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

}  // namespace

QString WindowMemory::DefaultFile() {
    // Read from the environment on every call (QSettings' own default paths are fixed at the
    // first use in a process).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quillon/quillon.conf");
}

// The settings member is mutable because reading the array moves QSettings' group and index state,
// even in const readers.
WindowMemory::WindowMemory(const QString& file) : m_settings(file, QSettings::IniFormat) {}

std::vector<RecentFile> WindowMemory::RecentFiles() const {
    std::vector<RecentFile> files;
    // A missing group reads as size 0, which gives an empty list.
    const int count = m_settings.beginReadArray(kRecentGroup);
    for (int i = 0; i < count && files.size() < static_cast<size_t>(kRecentFiles); ++i) {
        m_settings.setArrayIndex(i);
        const QString path = m_settings.value(QStringLiteral("path")).toString();
        const QString kind = m_settings.value(QStringLiteral("kind")).toString();
        if (path.isEmpty()) {
            continue;
        }
        // Only "setup" comes back as kSetup. Any other stored kind, or none, reads as kIni.
        files.push_back(
            {ToPath(path), kind == KindName(FileKind::kSetup) ? FileKind::kSetup : FileKind::kIni});
    }
    m_settings.endArray();
    return files;
}

void WindowMemory::AddRecentFile(const RecentFile& file) {
    std::vector<RecentFile> files = RecentFiles();
    // Removing the same path first keeps each path listed once. For example, adding b to [a, b, c]
    // gives [b, a, c].
    std::erase_if(files, [&file](const RecentFile& known) { return known.path == file.path; });
    files.insert(files.begin(), file);
    if (files.size() > static_cast<size_t>(kRecentFiles)) {
        files.resize(kRecentFiles);
    }
    // The group is removed before it is written, so entries beyond the new size don't linger.
    m_settings.remove(kRecentGroup);
    m_settings.beginWriteArray(kRecentGroup, static_cast<int>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        m_settings.setArrayIndex(static_cast<int>(i));
        m_settings.setValue(QStringLiteral("path"), ToQString(files[i].path));
        m_settings.setValue(QStringLiteral("kind"), KindName(files[i].kind));
    }
    m_settings.endArray();
    m_settings.sync();
}

QByteArray WindowMemory::WindowGeometry() const {
    return m_settings.value(kGeometryKey).toByteArray();
}

void WindowMemory::SetWindowGeometry(const QByteArray& geometry) {
    m_settings.setValue(kGeometryKey, geometry);
    m_settings.sync();
}

std::filesystem::path WindowMemory::LastFolder(FileKind kind) const {
    const QString folder = m_settings.value(QStringLiteral("Folders/") + KindName(kind)).toString();
    // A stored folder that no longer exists reads as empty, the same as none.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        return {};
    }
    return ToPath(folder);
}

void WindowMemory::SetLastFolder(FileKind kind, const std::filesystem::path& folder) {
    // kAny and empty folders are never stored, so LastFolder(kAny) always reads an unset key and
    // returns empty.
    if (kind == FileKind::kAny || folder.empty()) {
        return;
    }
    m_settings.setValue(QStringLiteral("Folders/") + KindName(kind), ToQString(folder));
    m_settings.sync();
}

}  // namespace quillon
