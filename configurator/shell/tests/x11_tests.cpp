// The window on a real X server (xcb under Xvfb): what depends on the platform's event
// delivery, its fonts and its styles. The rest is tested offscreen.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <filesystem>

#include "settings/testing/temp_folder.h"
#include "shell/address_edit.h"
#include "shell/window_memory.h"
#include "window_fixture.h"

namespace quillon::testing {
namespace {

class OnXServer : public WindowTest {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb")
            << "this test needs an X server: run it through xvfb-run";
    }
};

TEST_F(OnXServer, EndAfterExpandingTheExchangeChannelsShowsTheLastRowWithItsControls) {
    ExpandExchangeChannels();
    QTest::keyClick(&Tree(), Qt::Key_End);
    QApplication::processEvents();
    const QModelIndex last = LastRow();
    EXPECT_EQ(Tree().currentIndex(), last);
    EXPECT_GE(VisibleRowTop(last), 0);
    EXPECT_TRUE(PlacedBesideRow(last));
    EXPECT_TRUE(EveryControlBesideItsRow());
}

TEST_F(OnXServer, AWheelNotchOverAnUnfocusedDropDownScrollsTheTreeAndKeepsItsValue) {
    ExpandExchangeChannels();
    QComboBox* list = ShownList();
    ASSERT_NE(list, nullptr);
    const int selection = list->currentIndex();
    const int scroll = Tree().verticalScrollBar()->value();
    WheelNotch(*list, list->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(list->currentIndex(), selection);
    EXPECT_GT(Tree().verticalScrollBar()->value(), scroll);
    EXPECT_TRUE(EveryControlBesideItsRow());
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// At any scale factor (the ctest runs this one at 2 too) the inner rows of the address
// control read the same under a dot as under the fields beside it: no marks.
TEST_F(OnXServer, TheAddressControlsDotsLeaveNoMarksOnItsFrame) {
    Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
    Tree().expand(Heading({"Конфигурация каналов связи(loc)", "Основной канал"}));
    QApplication::processEvents();
    const auto& address =
        static_cast<const QtAddressControl&>(Entry("LOC_MAIN_CHAN_IP").GetControl(0));
    AddressEdit& edit = address.Address();
    ASSERT_TRUE(edit.isVisible());
    const QImage image = edit.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect inner = edit.contentsRect();
    for (int i = 0; i < 3; ++i) {
        const QRect field = edit.Field(i).geometry();
        const int dotX = static_cast<int>((field.right() + 2) * ratio);
        const int fieldX = static_cast<int>((field.center().x()) * ratio);
        for (int y = static_cast<int>(inner.center().y() * ratio + 6 * ratio);
             y < static_cast<int>((inner.bottom() + 1) * ratio); ++y) {
            EXPECT_EQ(image.pixel(dotX, y), image.pixel(fieldX, y))
                << "dot " << i << " device row " << y << " at scale " << ratio;
        }
    }
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

void RequireXServer() {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb")
        << "this test needs an X server: run it through xvfb-run";
}

// The window with Qt's real message boxes and file dialogs, as a user meets them.
class OnXServerWithRealDialogs : public WindowTest {
protected:
    OnXServerWithRealDialogs() : WindowTest(nullptr) {}
    void SetUp() override { RequireXServer(); }

    QLineEdit& Gid() {
        Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
        QApplication::processEvents();
        return static_cast<QLineEdit&>(WidgetOf(Entry("LOC_GID")));
    }
    QString ShownTitle() {
        QApplication::processEvents();
        return Window().windowHandle()->title();
    }
    // Xvfb has no window manager to give the window back its activation when a dialog closes.
    void Activate() {
        Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
        Tree().setFocus();
    }
};

TEST_F(OnXServerWithRealDialogs, AnEditMarksTheTitleAndClosingAsksCancelKeepsDiscardCloses) {
    EXPECT_EQ(ShownTitle(), "Quillon");
    Gid().setFocus();
    QTest::keyClicks(&Gid(), "0x0102");
    EXPECT_EQ(ShownTitle(), "Quillon*");

    QString question;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        box.button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(Window().close());
    EXPECT_EQ(question, "Сохранить изменения в файле настроек?");
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Gid().text(), "0x0102");

    WhenModal<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Discard)->click(); });
    EXPECT_TRUE(Window().close());
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(OnXServerWithRealDialogs, TheShortcutsOpenLoadSaveTheHelpAndTheFileMenuAndClose) {
    struct Seen {
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QStringList filters;
        QString name;
        bool shown = false;
    };
    const auto watch = [](Seen& seen) {
        WhenModal<QFileDialog>([&seen](QFileDialog& dialog) {
            seen.shown = true;
            seen.mode = dialog.acceptMode();
            seen.filters = dialog.nameFilters();
            seen.name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            dialog.reject();
        });
    };
    Seen load;
    watch(load);
    Activate();
    QTest::keyClick(&Tree(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(load.shown);
    EXPECT_EQ(load.mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(load.filters.value(0), "Ini files (*.ini) (*.ini)");

    // From an edit box as well.
    Seen save;
    watch(save);
    Activate();
    Gid().setFocus();
    QTest::keyClick(&Gid(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(save.shown);
    EXPECT_EQ(save.mode, QFileDialog::AcceptSave);
    EXPECT_EQ(save.name, "settings.ini");

    QString help;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        help = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    Activate();
    QTest::keyClick(&Tree(), Qt::Key_F1);
    EXPECT_TRUE(help.contains("Ctrl+O")) << help.toStdString();

    Activate();
    QTest::keyClick(&Tree(), Qt::Key_F, Qt::AltModifier);
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Alt+F opened no menu";
    EXPECT_EQ(menu, Window().menuBar()->actions().front()->menu());
    menu->close();
    QApplication::processEvents();

    Activate();
    QTest::keyClick(&Tree(), Qt::Key_Q, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(OnXServerWithRealDialogs, ADroppedIniFileIsLoaded) {
    TempFolder folder;
    WriteBytes(folder / "site.ini", "[LOC_SETUP]\r\nLOC_GID=0x0321\r\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder / "site.ini").string()))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree().viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree().viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    QApplication::processEvents();
    EXPECT_EQ(Gid().text(), "0x0321");
    EXPECT_EQ(ShownTitle(), "site.ini \u2014 Quillon");
}

// Two starts of the window with a configuration folder of their own: the second opens at the
// size the first was left at, lists the file the first loaded, and opens its dialog there.
TEST(OnXServerAcrossStarts, TheRecentFilesTheSizeAndTheFoldersAreKept) {
    RequireXServer();
    TempFolder configuration;
    TempFolder sites;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configuration.Path().string()));
    const fs::path site = sites / "site.ini";
    WriteBytes(site, "[LOC_SETUP]\r\nLOC_GID=0x0102\r\n");
    const QSize size(1000, 700);
    {
        ScriptedDialogs dialogs;
        WindowMemory memory;
        CQuillonDlg window(&dialogs);
        window.UseMemory(memory);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        dialogs.Answer(site);
        window.CommandAction(kLoadIniCommand).trigger();
        window.resize(size);
        QApplication::processEvents();
        EXPECT_TRUE(window.close());
    }
    {
        ScriptedDialogs dialogs;
        WindowMemory memory;
        CQuillonDlg window(&dialogs);
        window.UseMemory(memory);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.size(), size);
        const QList<QAction*> recent = window.RecentFilesMenu().actions();
        ASSERT_EQ(recent.size(), 1);
        EXPECT_EQ(recent.front()->data().toString().toStdString(), site.string());
        window.CommandAction(kLoadIniCommand).trigger();
        EXPECT_EQ(dialogs.LastInitialPath(), sites.Path() / "");
    }
    const std::string kept = ReadBytes(configuration / "quillon/quillon.conf");
    EXPECT_NE(kept.find("site.ini"), std::string::npos);
    EXPECT_EQ(kept.find("0x0102"), std::string::npos) << "a setting of the tree was kept";
    qputenv("XDG_CONFIG_HOME", previous);
}

}  // namespace
}  // namespace quillon::testing
