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
#include <QScreen>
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

// Each test in this suite first checks that it runs on the xcb platform. A fatal failure in SetUp
// keeps the test body from running.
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
    // Processes the events here, unlike the offscreen test, so that the X server's delivery and
    // the layout can happen before anything is checked.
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
    // One notch over the centre of a list without focus: its value must stay the same while the
    // tree scrolls.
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
    // The image is grabbed in device pixels, so every logical coordinate below is multiplied by
    // the image's ratio.
    const QImage image = edit.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect inner = edit.contentsRect();
    for (int i = 0; i < 3; ++i) {
        const QRect field = edit.Field(i).geometry();
        // Each column is taken 2 logical pixels to the right of field i, where a dot sits, and
        // compared with the column through that field's centre. At ratio 2, a field whose right
        // edge is at 40 gives dotX 84.
        const int dotX = static_cast<int>((field.right() + 2) * ratio);
        const int fieldX = static_cast<int>((field.center().x()) * ratio);
        // Compares the rows from 6 logical pixels below the middle of the contents down to the
        // last row of the contents, scaled to device rows.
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

// Typed key by key, Cyrillic too (QTest::keyClicks sends Latin-1 only).
void TypeKeys(QWidget& widget, const char* utf8) {
    // Every character is sent as its own event that carries its text; a space also gets Key_Space,
    // and any other character is sent as Key_unknown.
    for (const QChar c : QString::fromUtf8(utf8)) {
        const Qt::Key key = c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, &widget, key, QString(c), Qt::NoModifier);
    }
}

class FindingOnXServer : public OnXServer {
protected:
    // The helper tests follow the focus wherever the last key left it.
    QWidget* Focus() { return QApplication::focusWidget(); }

    // Ctrl+F, the query, Enter.
    void Find(const char* query) {
        // Ctrl+F must bring the focus to the filter box. A fatal failure here returns from Find
        // only.
        QTest::keyClick(Focus(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(Focus(), &Window().FilterBox());
        TypeKeys(Window().FilterBox(), query);
        // Return ends the search, and the tests expect the focus back in the tree on the matching
        // row.
        QTest::keyClick(Focus(), Qt::Key_Return);
        QApplication::processEvents();
    }
};

struct FindCase {
    const char* query;
    const char* key;
};

TEST_F(FindingOnXServer, ASettingIsFoundByItsCaptionItsKeyOrWordsOfItsPath) {
    // The queries cover a word of a caption, a key written as it is, words of a path, and parts of
    // a key in lower case.
    const FindCase cases[] = {
        {"стопового", "CH0_UART_STOP_BIT_DURATION"}, {"CH1_M230_57_PASS", "CH1_M230_57_PASS"},
        {"канал 1 ту 57 пар", "CH1_M230_57_PASS"},   {"ch0 ce303 12", "CH0_CE303_12_NA"},
        {"основной канал ip", "LOC_MAIN_CHAN_IP"},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.query);
        Find(c.query);
        // Each match must become the current row, with its control shown and placed beside it.
        EXPECT_EQ(Focus(), &Tree());
        EXPECT_EQ(Tree().currentIndex(), Item(c.key));
        EXPECT_TRUE(WidgetOf(Entry(c.key)).isVisible());
        EXPECT_TRUE(PlacedBesideRow(Item(c.key)));
    }
}

TEST_F(FindingOnXServer, EscapeClearsTheFilterAndKeepsTheFoundRowSelectedAndInView) {
    Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
    // Only the first heading is opened by hand; any other rows the filter reveals come from the
    // filter itself.
    Find("ту 100 пароли");
    const QModelIndex first = Item("CH0_M230_100_PASS");
    ASSERT_EQ(Tree().currentIndex(), first);
    QTest::keyClick(&Tree(), Qt::Key_Down);  // the next match's ancestors come between
    const QModelIndex chosen = Tree().currentIndex();
    ASSERT_NE(chosen, first);

    // Escape in the tree clears the filter, keeps the chosen row current and in view, and shows
    // the hidden rows again. Only the heading opened by hand stays expanded.
    QTest::keyClick(&Tree(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(Window().FilterBox().text().isEmpty());
    EXPECT_EQ(Focus(), &Tree());
    EXPECT_EQ(Tree().currentIndex(), chosen);
    EXPECT_GE(VisibleRowTop(chosen), 0);
    EXPECT_FALSE(Tree().isRowHidden(0, {}));
    EXPECT_TRUE(Tree().isExpanded(Heading({"Конфигурация каналов связи(loc)"})));
    EXPECT_FALSE(Tree().isExpanded(Heading({"Настройки журнала"})));
    EXPECT_TRUE(EveryControlBesideItsRow());

    // In the box, Escape empties it; once more, it goes back to the tree.
    QTest::keyClick(Focus(), Qt::Key_F, Qt::ControlModifier);
    TypeKeys(Window().FilterBox(), "gid");
    QTest::keyClick(Focus(), Qt::Key_Escape);
    EXPECT_TRUE(Window().FilterBox().text().isEmpty());
    EXPECT_EQ(Focus(), &Window().FilterBox());
    QTest::keyClick(Focus(), Qt::Key_Escape);
    EXPECT_EQ(Focus(), &Tree());
    EXPECT_TRUE(Window().isVisible());
}

TEST_F(FindingOnXServer, TabFromTheSelectedRowGoesToItsControlAndShiftTabComesBack) {
    Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
    Tree().expand(Heading({"Конфигурация каналов связи(loc)", "Основной канал"}));
    Tree().setFocus();
    // Makes the address row current without a click, so that Tab starts from that row.
    Tree().setCurrentIndex(Item("LOC_MAIN_CHAN_IP"));
    QTest::keyClick(&Tree(), Qt::Key_Tab);
    auto& ip = static_cast<AddressEdit&>(WidgetOf(Entry("LOC_MAIN_CHAN_IP")));
    EXPECT_EQ(Focus(), &ip.Field(0));
    QTest::keyClick(Focus(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), &Tree());
    EXPECT_EQ(Tree().currentIndex(), Item("LOC_MAIN_CHAN_IP"));

    // From a heading, to the first control below it.
    Tree().setCurrentIndex(Heading({"Конфигурация каналов связи(loc)", "Основной канал"}));
    QTest::keyClick(&Tree(), Qt::Key_Tab);
    EXPECT_EQ(Focus(), &WidgetOf(Entry("LOC_MAIN_CHAN_TYPE")));
    EXPECT_EQ(Tree().currentIndex(), Item("LOC_MAIN_CHAN_TYPE"));
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// The ctest runs this one at scale factor 2 on a screen 800 pixels high and at 1.5: the window
// fits the screen and can be made smaller, and every control of the open rows, with its frame,
// is drawn whole.
TEST_F(OnXServer, AtEveryScaleTheWindowFitsTheScreenAndNothingIsClipped) {
    const QRect screen = Window().screen()->availableGeometry();
    EXPECT_LE(Window().width(), screen.width());
    EXPECT_LE(Window().height(), screen.height());
    // A minimum size below the current size means that the window can still be made smaller.
    EXPECT_LT(Window().minimumSize().width(), Window().width());
    EXPECT_LT(Window().minimumSize().height(), Window().height());

    Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
    Tree().expand(Heading({"Конфигурация каналов связи(loc)", "Основной канал"}));
    QApplication::processEvents();
    const QRect client = Window().ClientArea().rect();
    int shown = 0;
    // findChildren searches every level, so only direct children of the client area are counted.
    // Each one that is shown must lie inside the client area.
    for (const QWidget* child : Window().ClientArea().findChildren<QWidget*>()) {
        if (child->parentWidget() == &Window().ClientArea() && child->isVisible()) {
            EXPECT_TRUE(client.contains(child->geometry())) << child->metaObject()->className();
            ++shown;
        }
    }
    EXPECT_GT(shown, 10);

    // The frame's bottom line under the middle of each field, in device pixels: not painted
    // over by the field.
    auto& edit = static_cast<AddressEdit&>(WidgetOf(Entry("LOC_MAIN_CHAN_IP")));
    const QImage image = edit.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // A frame pixel is any pixel whose colour differs from the edit's base colour.
    const QRgb base = edit.palette().color(QPalette::Base).rgb();
    for (int i = 0; i < 4; ++i) {
        const int x = static_cast<int>(edit.Field(i).geometry().center().x() * ratio);
        bool frame = false;
        // Scans the last rows of the image: 2 rows at ratio 1 or 1.5, and 3 rows at ratio 2.
        for (int y = image.height() - 1; y >= image.height() - static_cast<int>(ratio + 1); --y) {
            frame = frame || image.pixel(x, y) != base;
        }
        EXPECT_TRUE(frame) << "field " << i << " at scale " << ratio;
    }
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

// Save Setup of the example site with one setting spoiled at a time: after the message, the
// focus is in the control of the setting it names, with its row selected and in view.
TEST_F(OnXServer, AFailedSaveSetupLandsInTheControlOfItsSetting) {
    const std::filesystem::path previous = std::filesystem::current_path();
    // The example's paths are relative to the source folder; the old directory comes back at the
    // end.
    std::filesystem::current_path(QB_SOURCE_DIR);
    Dialogs().Answer(std::filesystem::path("examples/site.ini"));
    Window().CommandAction(kLoadIniCommand).trigger();
    ASSERT_TRUE(Dialogs().Messages().empty());

    const auto saveSetup = [this] {
        Window().CommandAction(kSaveSetupCommand).trigger();
        QApplication::processEvents();
    };
    // Landed means that the setting's row is current and in view, and that the focus is in the
    // given control or in a child of it, such as an address field.
    const auto landedIn = [this](const char* key, size_t control) {
        const QModelIndex row = Item(key);
        QWidget& widget = WidgetOf(Entry(key), control);
        QWidget* focus = QApplication::focusWidget();
        return Tree().currentIndex() == row && VisibleRowTop(row) >= 0 && widget.isVisible() &&
               (focus == &widget || widget.isAncestorOf(focus));
    };

    // Raising the count to 4 brings in a fourth node, whose empty password is the first failure.
    Entry("CH0_M230_NUM").SetText("4");
    saveSetup();
    EXPECT_EQ(Dialogs().Messages().back(), "Не задан пароль для CH0_M230_4_PASS");
    EXPECT_TRUE(landedIn("CH0_M230_4_PASS", 0));

    // Once the first two passwords are filled, the failure moves on to the third one, control 2.
    Entry("CH0_M230_4_PASS").SetPassword(0, "4,4,4,4,4,4");
    Entry("CH0_M230_4_PASS").SetPassword(1, "4,4,4,4,4,4");
    saveSetup();
    EXPECT_TRUE(landedIn("CH0_M230_4_PASS", 2));

    // A password of five values is refused, and the focus stays on the third password control.
    Entry("CH0_M230_4_PASS").SetPassword(2, "4,4,4,4,4");
    saveSetup();
    EXPECT_EQ(Dialogs().Messages().back(),
              "Неверное значение пароля 4,4,4,4,4 для типа счетчика M230");
    EXPECT_TRUE(landedIn("CH0_M230_4_PASS", 2));

    // With every password valid, the next failure is the fourth node's address.
    Entry("CH0_M230_4_PASS").SetPassword(2, "4,4,4,4,4,4");
    saveSetup();
    EXPECT_EQ(Dialogs().Messages().back(), "Неправильный сетевой адрес для узла CH0_M230_4.");
    EXPECT_TRUE(landedIn("CH0_M230_4_NA", 0));

    Entry("CH0_M230_4_NA").SetText("4");
    // With the address fixed, emptying the APN of the reserve channel gives the last failure.
    Entry("LOC_RSV_CHAN_APN").SetText("");
    saveSetup();
    EXPECT_EQ(Dialogs().Messages().back(), "Неправильное поле \"APN\"");
    EXPECT_TRUE(landedIn("LOC_RSV_CHAN_APN", 0));
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

// The fatal failure is recorded in the current test; when this is called from SetUp, it keeps the
// test body from running.
void RequireXServer() {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb")
        << "this test needs an X server: run it through xvfb-run";
}

// The window with Qt's real message boxes and file dialogs, as a user meets them.
class OnXServerWithRealDialogs : public WindowTest {
protected:
    // With nullptr the window gets no scripted dialogs, so the real Qt dialogs appear.
    OnXServerWithRealDialogs() : WindowTest(nullptr) {}
    void SetUp() override { RequireXServer(); }

    // Opens the heading on every call and processes the events, so that the LOC_GID widget exists
    // and is shown before it is used.
    QLineEdit& Gid() {
        Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
        QApplication::processEvents();
        return static_cast<QLineEdit&>(WidgetOf(Entry("LOC_GID")));
    }
    // Processes the pending events so that a title change has reached the native window before it
    // is read.
    QString ShownTitle() {
        QApplication::processEvents();
        return Window().windowHandle()->title();
    }
    // Xvfb has no window manager to give the window back its activation when a dialog closes.
    void Activate() {
        // Waits until the window is really active, then gives the focus to the tree, so that the
        // next shortcut reaches the window.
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
    // The handler is set before close(), because the question is modal; Cancel makes close()
    // return false and keeps the typed text.
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        box.button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(Window().close());
    EXPECT_EQ(question, "Сохранить изменения в файле настроек?");
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Gid().text(), "0x0102");

    // Discard closes without writing, so close() returns true and the window is hidden.
    WhenModal<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Discard)->click(); });
    EXPECT_TRUE(Window().close());
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(OnXServerWithRealDialogs, TheShortcutsOpenLoadSaveTheHelpAndTheFileMenuAndClose) {
    // Records what the file dialog showed before rejecting it, so that each shortcut's dialog can
    // be checked after it has closed.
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
            // Reads the name proposed in the file-name line edit of Qt's widget-based file dialog.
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
    // Ctrl+S must work even while an edit box has the focus, and proposes settings.ini.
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
    // Alt+F must open the File menu itself, as the first menu of the bar.
    QTest::keyClick(&Tree(), Qt::Key_F, Qt::AltModifier);
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Alt+F opened no menu";
    EXPECT_EQ(menu, Window().menuBar()->actions().front()->menu());
    menu->close();
    QApplication::processEvents();

    Activate();
    // Ctrl+Q closes the window when there are no edits.
    QTest::keyClick(&Tree(), Qt::Key_Q, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(OnXServerWithRealDialogs, ADroppedIniFileIsLoaded) {
    TempFolder folder;
    // A minimal ini file with CRLF line ends that sets only LOC_GID.
    WriteBytes(folder / "site.ini", "[LOC_SETUP]\r\nLOC_GID=0x0321\r\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder / "site.ini").string()))});
    // The drag-enter event is sent before the drop, as in a real drag.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree().viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree().viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    QApplication::processEvents();
    EXPECT_EQ(Gid().text(), "0x0321");
    // After the drop the caption shows the loaded file's name before the program's name.
    EXPECT_EQ(ShownTitle(), "site.ini \u2014 Quillon");
}

// Two starts of the window with a configuration folder of their own: the second opens at the
// size the first was left at, lists the file the first loaded, and opens its dialog there.
TEST(OnXServerAcrossStarts, TheRecentFilesTheSizeAndTheFoldersAreKept) {
    RequireXServer();
    TempFolder configuration;
    TempFolder sites;
    // Keeps the old value so that the configuration folder can be restored at the end.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configuration.Path().string()));
    const fs::path site = sites / "site.ini";
    WriteBytes(site, "[LOC_SETUP]\r\nLOC_GID=0x0102\r\n");
    // A size that differs from the start size, so that keeping it can be seen in the second start.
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
        // Loading a file is no edit, so the close asks nothing and succeeds.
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
        // The recent-files action carries the file's full path as its data.
        EXPECT_EQ(recent.front()->data().toString().toStdString(), site.string());
        window.CommandAction(kLoadIniCommand).trigger();
        // The second load opens its dialog in the folder of the file loaded last, given with a
        // trailing separator.
        EXPECT_EQ(dialogs.LastInitialPath(), sites.Path() / "");
    }
    // The configuration file must name the loaded file but must not hold a value from the tree.
    const std::string kept = ReadBytes(configuration / "quillon/quillon.conf");
    EXPECT_NE(kept.find("site.ini"), std::string::npos);
    EXPECT_EQ(kept.find("0x0102"), std::string::npos) << "a setting of the tree was kept";
    qputenv("XDG_CONFIG_HOME", previous);
}

}  // namespace
}  // namespace quillon::testing
