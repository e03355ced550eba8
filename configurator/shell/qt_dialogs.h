// The commands' questions answered with Qt's message boxes and file dialogs.
#pragma once

#include <QPointer>
#include <QWidget>

#include "settings/user_dialogs.h"

namespace quillon {

class QtDialogs final : public UserDialogs {
public:
    explicit QtDialogs(QWidget* parent) : m_parent(parent) {}

    using UserDialogs::ShowMessage;
    // A box captioned with the application name, the text, no icon and one OK button; the
    // detail on a line of its own after the text.
    void ShowMessage(std::string_view cp1251Message, std::string_view nativeDetail) override;
    // In the status line of the parent window for a while; a box when it has none.
    void ShowNote(std::string_view utf8Note) override;
    // «Сохранить изменения в файле настроек?» with Save, Discard and Cancel; closing the box
    // cancels.
    SaveAnswer AskSaveChanges() override;
    // Accepts a new name, adding the default suffix to a name without one; asks before
    // replacing an existing file.
    std::optional<std::filesystem::path> AskSavePath(const FileQuestion& question) override;
    std::optional<std::filesystem::path> AskOpenPath(const FileQuestion& question) override;

private:
    QPointer<QWidget> m_parent;
};

}  // namespace quillon
