#include "shell/qt_dialogs.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QStringList>

#include "shell/qt_text.h"

namespace quillon {
namespace {

// A note stays long enough to be read twice.
constexpr int kNoteMilliseconds = 20000;

QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString ApplicationName() {
    return Utf8(kApplicationName);
}

// File names are the file system's bytes (UTF-8), not Windows-1251. Qt takes a filter's
// patterns from the last parentheses of its text, and with HideNameFilterDetails shows what
// stands before them: the label is shown as it is, and its own pattern applies. "*.*" is the
// Windows way to say every file; on Linux it would hide the names without a dot.
QString FilterText(const FileFilter& filter) {
    const std::string_view pattern = filter.pattern == "*.*" ? "*" : filter.pattern;
    return QString::fromUtf8(filter.label.data(), static_cast<qsizetype>(filter.label.size())) +
           QStringLiteral(" (") +
           QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size())) +
           QStringLiteral(")");
}

std::optional<std::filesystem::path> AskPath(QWidget* parent, const FileQuestion& question,
                                             QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    QStringList filters;
    for (const FileFilter& filter : question.filters) {
        filters.append(FilterText(filter));
    }
    if (!filters.isEmpty()) {
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(filters);
    }
    if (!question.title.empty()) {
        dialog.setWindowTitle(Utf8(question.title));
    }
    // Qt adds it before it asks about replacing a file, so the question names the file that
    // is written.
    dialog.setDefaultSuffix(Utf8(question.defaultSuffix));
    if (!question.initialPath.empty()) {
        const std::filesystem::path folder = question.initialPath.parent_path();
        if (!folder.empty()) {
            dialog.setDirectory(ToQString(folder));
        }
        dialog.selectFile(ToQString(question.initialPath.filename()));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

}  // namespace

void QtDialogs::ShowMessage(std::string_view cp1251Message, std::string_view nativeDetail) {
    QString text = quillon::ToQString(cp1251Message);
    if (!nativeDetail.empty()) {
        text +=
            QLatin1Char('\n') + QString::fromLocal8Bit(nativeDetail.data(),
                                                       static_cast<qsizetype>(nativeDetail.size()));
    }
    QMessageBox box(QMessageBox::NoIcon, ApplicationName(), text, QMessageBox::Ok, m_parent);
    box.exec();
}

void QtDialogs::ShowNote(std::string_view utf8Note) {
    if (auto* window = qobject_cast<QMainWindow*>(m_parent.data())) {
        window->statusBar()->showMessage(Utf8(utf8Note), kNoteMilliseconds);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, ApplicationName(), Utf8(utf8Note), QMessageBox::Ok,
                    m_parent);
    box.exec();
}

SaveAnswer QtDialogs::AskSaveChanges() {
    QMessageBox box(QMessageBox::Question, ApplicationName(),
                    QStringLiteral("Сохранить изменения в файле настроек?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveAnswer::kSave;
        case QMessageBox::Discard:
            return SaveAnswer::kDiscard;
        default:
            return SaveAnswer::kCancel;
    }
}

std::optional<std::filesystem::path> QtDialogs::AskSavePath(const FileQuestion& question) {
    return AskPath(m_parent, question, QFileDialog::AcceptSave);
}

std::optional<std::filesystem::path> QtDialogs::AskOpenPath(const FileQuestion& question) {
    return AskPath(m_parent, question, QFileDialog::AcceptOpen);
}

}  // namespace quillon
