// One test for each kind of real dialog the commands open: the message box, the question about
// unsaved edits, the save dialog and the open dialog; and Qt's texts in the user's language.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTranslator>

#include "image/save_setup.h"
#include "settings/ini_file.h"
#include "settings/testing/temp_folder.h"
#include "settings/testing/tree_fixture.h"
#include "shell/qt_dialogs.h"
#include "shell/qt_translations.h"
#include "window_fixture.h"

namespace quillon::testing {
namespace {

// Types the whole path into the dialog's name box and accepts, as the Save or Open button
// does. (selectFile leaves the box alone while it has the focus, and when the dialog takes
// the focus depends on the platform's timing.)
void Choose(QFileDialog& dialog, const std::filesystem::path& path) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path.string()));
    static_cast<QDialog&>(dialog).accept();
}

class RealDialogs : public WindowTest {
protected:
    RealDialogs() : WindowTest(nullptr) {}
};

TEST_F(RealDialogs, ASetupFailureIsABoxCaptionedQuillonWithOneOkButton) {
    TempFolder folder;
    TreeFixture headless;
    ScriptedDialogs headlessDialogs;
    headlessDialogs.Answer(folder / "loc_.s19");
    RunSaveSetupCommand(headless.Keys(), headlessDialogs);
    ASSERT_EQ(headlessDialogs.Messages().size(), 1u);

    QString title;
    QString text;
    int buttons = -1;
    bool okButton = false;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        buttons = static_cast<int>(box.buttons().size());
        okButton = box.button(QMessageBox::Ok) != nullptr;
        box.button(QMessageBox::Ok)->click();
    });
    Window().CommandAction(kSaveSetupCommand).trigger();
    EXPECT_EQ(title, "Quillon");
    EXPECT_EQ(text.toStdString(), headlessDialogs.Messages().front());
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(okButton);
    EXPECT_TRUE(Window().isVisible());
}

// A name typed without an extension gets ".ini", as Load Ini-file lists only those.
// The specified text stays as it is; the path and the reason follow on a line of their own.
TEST_F(RealDialogs, AFileFailureShowsItsDetailOnALineAfterTheMessage) {
    QString text;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    QtDialogs(&Window()).ShowMessage(ToCp1251("Не удалось сохранить настройки."),
                                     "/srv/ro/site.ini: Permission denied");
    EXPECT_EQ(text, "Не удалось сохранить настройки.\n/srv/ro/site.ini: Permission denied");
}

TEST_F(RealDialogs, TheQuestionAboutUnsavedEditsOffersSaveDiscardAndCancel) {
    QtDialogs dialogs(&Window());
    const QMessageBox::StandardButton clicks[] = {QMessageBox::Save, QMessageBox::Discard,
                                                  QMessageBox::Cancel};
    const SaveAnswer answers[] = {SaveAnswer::kSave, SaveAnswer::kDiscard, SaveAnswer::kCancel};
    for (size_t i = 0; i < 3; ++i) {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        WhenModal<QMessageBox>([&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            buttons = box.standardButtons();
            box.button(clicks[i])->click();
        });
        EXPECT_EQ(dialogs.AskSaveChanges(), answers[i]) << i;
        EXPECT_EQ(title, "Quillon");
        EXPECT_EQ(text, "Сохранить изменения в файле настроек?");
        EXPECT_EQ(buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    }
    // Escape, or the close box, keeps everything as it was.
    WhenModal<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.AskSaveChanges(), SaveAnswer::kCancel);
}

TEST_F(RealDialogs, ANoteGoesToTheStatusLine) {
    QtDialogs(&Window()).ShowNote("Таблица расписания не сохранена.");
    EXPECT_EQ(Window().statusBar()->currentMessage(), "Таблица расписания не сохранена.");
}

// Debian's qt6-translations-l10n: the buttons of the question in Russian; without the
// translations (a folder without them) everything stays as it was, in English.
TEST_F(RealDialogs, QtsOwnTextsFollowTheLocaleWhenItsTranslationsAreThere) {
    TempFolder empty;
    EXPECT_EQ(InstallQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia),
                                    QString::fromStdString(empty.Path().string())),
              nullptr);
    QTranslator* russian = InstallQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_NE(russian, nullptr) << "Qt's translations are missing: install qt6-translations-l10n";
    QStringList texts;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        for (QMessageBox::StandardButton button :
             {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel}) {
            texts.append(box.button(button)->text());
        }
        box.button(QMessageBox::Cancel)->click();
    });
    QtDialogs(&Window()).AskSaveChanges();
    QCoreApplication::removeTranslator(russian);
    delete russian;
    EXPECT_EQ(texts.size(), 3);
    EXPECT_EQ(texts.value(0), "Сохранить");
    EXPECT_EQ(texts.value(2), "Отмена");
}

TEST_F(RealDialogs, SaveIniFileProposesSettingsIniAndAddsTheExtensionToANewName) {
    TempFolder folder;
    const std::filesystem::path target = folder / "новый.ini";
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QStringList filters;
    QStringList shown;
    QString proposed;
    WhenModal<QFileDialog>([&](QFileDialog& dialog) {
        mode = dialog.acceptMode();
        filters = dialog.nameFilters();
        const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; types != nullptr && i < types->count(); ++i) {
            shown.append(types->itemText(i));
        }
        proposed = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        Choose(dialog, folder / "новый");
    });
    Entry("LOC_GID").SetText("0x0102");
    Window().CommandAction(kSaveIniCommand).trigger();
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    // The labels as they stand; every file, a name without a dot included, under the last.
    EXPECT_EQ(shown, QStringList({"Ini files (*.ini)", "All Files (*.*)"}));
    EXPECT_EQ(filters, QStringList({"Ini files (*.ini) (*.ini)", "All Files (*.*) (*)"}));
    EXPECT_EQ(proposed, "settings.ini");
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(ReadBytes(target), FormatIniFile(Window().Keys()));
}

TEST_F(RealDialogs, TheBrowseButtonPutsTheFileChosenInTheOpenDialogIntoTheEditBox) {
    TempFolder folder;
    const std::filesystem::path schedule = folder / "schedule.bin";
    WriteBytes(schedule, "\x01\x02");
    QFileDialog::AcceptMode mode = QFileDialog::AcceptSave;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    WhenModal<QFileDialog>([&](QFileDialog& dialog) {
        mode = dialog.acceptMode();
        fileMode = dialog.fileMode();
        Choose(dialog, schedule);
    });
    QTest::mouseClick(&WidgetOf(Entry("TIME_TABLE"), 1), Qt::LeftButton);
    EXPECT_EQ(mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(Entry("TIME_TABLE").GetText(), ToCp1251(schedule.string()));
}

}  // namespace
}  // namespace quillon::testing
