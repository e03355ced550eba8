// The window as a whole: caption, menu, start state, keys, closing, and the three commands
// with their dialogs behind the script.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWindow>
#include <filesystem>
#include <set>
#include <vector>

#include "image/save_setup.h"
#include "settings/catalogue.h"
#include "settings/ini_file.h"
#include "settings/setup_failure.h"
#include "settings/testing/temp_folder.h"
#include "settings/testing/tree_fixture.h"
#include "shell/address_edit.h"
#include "window_fixture.h"

namespace quillon::testing {
namespace {

// Runs in a folder of its own, so that the proposed names and anything written stay in it.
class InTempFolder {
public:
    // Members are initialized in declaration order, so m_folder is made first; m_previous still
    // reads the old directory, because the change happens only in the constructor body.
    InTempFolder() : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(m_folder.Path());
    }
    // The previous directory comes back in the destructor body, before the members are destroyed,
    // so m_folder goes away while it is no longer the working directory.
    ~InTempFolder() { std::filesystem::current_path(m_previous); }
    const TempFolder& Folder() const { return m_folder; }

private:
    TempFolder m_folder;
    std::filesystem::path m_previous;
};

// Pre-order depth-first walk with an explicit stack. For a root with children A and B, where A has
// A1, the result is root, A, A1, B.
std::vector<const CSetupEntry*> EntriesInTreeOrder(const CSetupEntry& root) {
    std::vector<const CSetupEntry*> entries;
    std::vector<const CSetupEntry*> pending{&root};
    while (!pending.empty()) {
        const CSetupEntry* entry = pending.back();
        pending.pop_back();
        entries.push_back(entry);
        // Counts i from the child count down to 0 without wrapping the unsigned index, and pushes
        // nothing for a leaf. Pushing children in reverse makes child 0 the next one popped.
        for (size_t i = entry->GetChildCount(); i-- > 0;) {
            pending.push_back(&entry->GetChild(i));
        }
    }
    return entries;
}

// An empty subclass, so that these tests report under their own suite name.
class WindowShell : public WindowTest {};

TEST_F(WindowShell, IsCaptionedQuillonWithItsIconAndTheFileMenu) {
    EXPECT_EQ(Window().windowHandle()->title(), "Quillon");
    EXPECT_FALSE(Window().windowIcon().isNull());
    const QList<QAction*> menus = Window().menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    // "File", its F underlined for Alt+F.
    EXPECT_EQ(menus[0]->text(), "&File");
    // Separators are written as "-", so the expected list also checks where the separators fall.
    QStringList items;
    for (const QAction* item : menus[0]->menu()->actions()) {
        items.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    EXPECT_EQ(items, QStringList({"Save Setup", "Load Setup", "-", "Load Ini-file", "Save Ini-file",
                                  "-", "Recent files"}));
    // Rows are never edited in place, and the focus starts in the tree.
    EXPECT_EQ(Tree().editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(QApplication::focusWidget(), &Tree());
}

// Every entry has its controls from the start; a control makes its widget when its row first
// comes into view, and each widget takes its place in the Tab order by tree order, whatever
// order the rows were opened in.
TEST_F(WindowShell, MakesOnlyTheWidgetsOfRowsInViewAndTabFollowsTheTreeWhateverTheOrder) {
    // Collects every control of every entry, in tree order and by index within an entry. The cast
    // relies on every control of the window's tree being a QtControl.
    std::vector<const QtControl*> controls;
    for (const CSetupEntry* entry : EntriesInTreeOrder(Window().Root())) {
        for (size_t i = 0; i < entry->GetControlCount(); ++i) {
            controls.push_back(&static_cast<const QtControl&>(entry->GetControl(i)));
        }
    }
    EXPECT_EQ(controls.size(), static_cast<size_t>(kCatalogueControlCount));
    int made = 0;
    for (const QtControl* control : controls) {
        made += control->HasWidget() ? 1 : 0;
    }
    // At start only the rows of the schedule file are in view, so every other control must still
    // be without a widget.
    EXPECT_EQ(made, 2);  // the schedule file's edit box and button
    EXPECT_TRUE(WidgetOf(Entry("TIME_TABLE"), 0).isVisible());

    // Widgets made in reverse tree order, then every second one first.
    std::vector<QWidget*> widgets(controls.size());
    // Calling Widget() makes the widget when it is missing. With 10 controls, this loop covers
    // indices 9 down to 5, the next loop covers 0, 2 and 4, and the last covers 1 and 3.
    for (size_t i = controls.size(); i-- > controls.size() / 2;) {
        widgets[i] = &controls[i]->Widget();
    }
    for (size_t i = 0; i < controls.size() / 2; i += 2) {
        widgets[i] = &controls[i]->Widget();
    }
    for (size_t i = 1; i < controls.size() / 2; i += 2) {
        widgets[i] = &controls[i]->Widget();
    }
    // Only control widgets are compared, so the tree, the filter box and any other focusable
    // widget in the chain are skipped.
    const std::set<QWidget*> known(widgets.begin(), widgets.end());
    std::vector<QWidget*> chain;
    // Walks the focus chain once around, from the tree back to the tree.
    for (QWidget* widget = Tree().nextInFocusChain(); widget != &Tree();
         widget = widget->nextInFocusChain()) {
        if (known.count(widget) != 0) {
            chain.push_back(widget);
        }
    }
    // The widgets must come in tree order, although they were made in a scrambled order.
    EXPECT_TRUE(chain == widgets);
    // Making a widget does not show it: only the two widgets of the row that is in view are
    // visible.
    for (const QWidget* widget : widgets) {
        EXPECT_EQ(widget->isVisible(), widget == &WidgetOf(Entry("TIME_TABLE"), 0) ||
                                           widget == &WidgetOf(Entry("TIME_TABLE"), 1));
    }
}

TEST_F(WindowShell, EnterAndEscapeAreSwallowedInEditBoxesListsAndTheTree) {
    // Opening both headings brings the rows of LOC_GID and LOC_MAIN_CHAN_TYPE into view, so that
    // their widgets exist.
    Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
    Tree().expand(Heading({"Конфигурация каналов связи(loc)", "Основной канал"}));
    auto& gid = static_cast<QLineEdit&>(WidgetOf(Entry("LOC_GID")));
    QSignalSpy returns(&gid, &QLineEdit::returnPressed);
    gid.setFocus();
    QTest::keyClicks(&gid, "12");
    // Each key goes to an edit box, a list and the tree in turn. Escape must not close the window,
    // and Return must not reach returnPressed or pick an item from the list (its selection stays
    // at -1).
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(&gid, key);
        QTest::keyClick(&WidgetOf(Entry("LOC_MAIN_CHAN_TYPE")), key);
        QTest::keyClick(&Tree(), key);
    }
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Entry("LOC_GID").GetText(), "12");
    EXPECT_EQ(returns.count(), 0);
    EXPECT_EQ(Entry("LOC_MAIN_CHAN_TYPE").GetSelection(), -1);
}

// An edit undone is no edit: nothing is asked.
TEST_F(WindowShell, ClosingWithoutEditsEndsTheProgramAndWritesNothing) {
    // Any file the close might write would land in this empty folder, which is checked below.
    InTempFolder folder;
    // Setting the text and clearing it again brings the entry back to its empty start value, so no
    // change is left.
    Entry("LOC_GID").SetText("0x0102");
    Entry("LOC_GID").SetText("");
    bool timedOut = false;
    // If the close asks a question or does not end the loop, the guard quits the loop after 10
    // seconds and marks the run as timed out, so the test does not hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QApplication::quit();
    });
    guard.start(10000);
    // The close is posted with a zero timer so that it runs inside the event loop started on the
    // next line.
    QTimer::singleShot(0, &Window(), [this] { Window().close(); });
    QApplication::exec();  // the program's event loop, which closing the window ends
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(folder.Folder().Names().empty());
    EXPECT_TRUE(Dialogs().Questions().empty());
}

TEST_F(WindowShell, TheBrowseButtonSetsTheChosenPathAndCancelKeepsTheText) {
    auto& button = static_cast<QPushButton&>(WidgetOf(Entry("TIME_TABLE"), 1));
    auto& edit = static_cast<QLineEdit&>(WidgetOf(Entry("TIME_TABLE"), 0));
    ASSERT_EQ(button.text(), "...");
    // The scripted answer for the file question that the button asks next.
    Dialogs().Answer(std::filesystem::path("/srv/таблицы/schedule.bin"));
    QTest::mouseClick(&button, Qt::LeftButton);
    // The entry keeps the text as converted by ToCp1251, while the edit box shows the same path as
    // Unicode.
    EXPECT_EQ(Entry("TIME_TABLE").GetText(), ToCp1251("/srv/таблицы/schedule.bin"));
    EXPECT_EQ(edit.text(), "/srv/таблицы/schedule.bin");

    // No answer stands for a cancelled dialog; the edit box must keep the earlier path.
    Dialogs().Answer(std::nullopt);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(edit.text(), "/srv/таблицы/schedule.bin");
    // Each click asks one "open" question, and the browse question has no filters.
    EXPECT_EQ(Dialogs().Questions(), (std::vector<std::string>{"open", "open"}));
    EXPECT_TRUE(Dialogs().LastFilters().empty());
}

TEST_F(WindowShell, LoadIniFileShowsTheValuesInTheControls) {
    const std::filesystem::path site = std::filesystem::path(QB_SOURCE_DIR) / "examples/site.ini";
    Dialogs().Answer(site);
    // Triggering the action runs the same command as the menu item.
    Window().CommandAction(kLoadIniCommand).trigger();
    EXPECT_TRUE(Dialogs().Messages().empty());
    EXPECT_EQ(static_cast<QLineEdit&>(WidgetOf(Entry("LOC_GID"))).text(), "0x0102");
    EXPECT_EQ(static_cast<QComboBox&>(WidgetOf(Entry("LOC_MAIN_CHAN_TYPE"))).currentText(),
              "Ethernet");
    // Each filter is written as its label, then "|", then its pattern.
    EXPECT_EQ(Dialogs().LastFilters(),
              (std::vector<std::string>{"Ini files (*.ini)|*.ini", "All Files (*.*)|*.*"}));
}

TEST_F(WindowShell, LoadSetupRunsTheProgramsCommandOnTheWindowsTreeAndShowsItsFailure) {
    // The action stays disabled until a load-setup command is given to the window.
    EXPECT_FALSE(Window().CommandAction(kLoadSetupCommand).isEnabled());
    int runs = 0;
    // The command checks that it gets the window's own keys and no file, shows a note, changes a
    // key and then throws. The test then checks that the change made before the throw is still
    // shown, that the failure's text becomes one message, and that the window stays open.
    Window().SetLoadSetupCommand(
        [&](KeyMap& keys, UserDialogs& dialogs, const std::optional<std::filesystem::path>& file)
            -> std::optional<std::filesystem::path> {
            ++runs;
            EXPECT_EQ(&keys, &Window().Keys());
            EXPECT_FALSE(file.has_value());
            dialogs.ShowNote("note");
            keys.Get("LOC_GID").SetText("0x0103");
            throw SetupFailure::FromUtf8("Не удается открыть файл unit.s19.");
        });
    ASSERT_TRUE(Window().CommandAction(kLoadSetupCommand).isEnabled());
    Window().CommandAction(kLoadSetupCommand).trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(static_cast<QLineEdit&>(WidgetOf(Entry("LOC_GID"))).text(), "0x0103");
    EXPECT_EQ(Dialogs().Messages(), std::vector<std::string>{"Не удается открыть файл unit.s19."});
    EXPECT_EQ(Dialogs().Notes(), std::vector<std::string>{"note"});
    EXPECT_TRUE(Window().isVisible());
}

TEST_F(WindowShell, SaveSetupOfTheExampleProposesLocS19AndWritesTheCommandLinesBytes) {
    // The example names its schedule file relative to the repository.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The example names its files relative to QB_SOURCE_DIR, so both the window and the process
    // below run from there.
    std::filesystem::current_path(QB_SOURCE_DIR);
    TempFolder out;
    Dialogs().Answer(std::filesystem::path("examples/site.ini"));
    Window().CommandAction(kLoadIniCommand).trigger();
    Dialogs().Answer(out / "window.s19");
    Window().CommandAction(kSaveSetupCommand).trigger();
    // The proposed name, loc_.s19, sits in the current directory.
    EXPECT_EQ(Dialogs().LastInitialPath(), std::filesystem::current_path() / "loc_.s19");
    EXPECT_EQ(Dialogs().LastFilters(),
              (std::vector<std::string>{"S-Record files (*.s19)|*.s19", "All Files (*.*)|*.*"}));

    QProcess commandLine;
    // The built program gets the same ini file on its command line, and its output is compared
    // byte for byte with the file the window wrote.
    commandLine.start(QB_QUILLON_BINARY,
                      {"--load-ini", "examples/site.ini", "--save-setup",
                       QString::fromStdString((out / "command_line.s19").string())});
    ASSERT_TRUE(commandLine.waitForFinished(30000));
    std::filesystem::current_path(previous);
    // Standard error is printed only when the exit code is not zero.
    EXPECT_EQ(commandLine.exitCode(), 0) << commandLine.readAllStandardError().toStdString();
    EXPECT_TRUE(Dialogs().Messages().empty());
    const std::string window = ReadBytes(out / "window.s19");
    EXPECT_FALSE(window.empty());
    EXPECT_EQ(window, ReadBytes(out / "command_line.s19"));
}

TEST_F(WindowShell, ASetupFailureShowsTheMessageOfTheHeadlessRunAndWritesNothing) {
    InTempFolder folder;
    // A separate tree with its default values, saved headless through RunSaveSetupCommand. The
    // defaults are expected to fail with exactly one message.
    TreeFixture headless;
    ScriptedDialogs headlessDialogs;
    headlessDialogs.Answer(folder.Folder() / "loc_.s19");
    RunSaveSetupCommand(headless.Keys(), headlessDialogs);
    ASSERT_EQ(headlessDialogs.Messages().size(), 1u);

    Dialogs().Answer(folder.Folder() / "loc_.s19");
    Window().CommandAction(kSaveSetupCommand).trigger();
    // The window's own defaults must fail with the same message, and neither run may leave a file
    // in the folder.
    EXPECT_EQ(Dialogs().Messages(), headlessDialogs.Messages());
    EXPECT_TRUE(folder.Folder().Names().empty());
    EXPECT_TRUE(Window().isVisible());
}

}  // namespace
}  // namespace quillon::testing

namespace quillon::testing {
namespace {

using WindowKeys = WindowTest;

TEST_F(WindowKeys, TheCurrentItemIsScrolledIntoViewAndTheControlsFollow) {
    ExpandExchangeChannels();
    // End makes the last row current and must scroll it into view. A non-negative VisibleRowTop
    // means the row is shown, and the controls must move with the scroll.
    QTest::keyClick(&Tree(), Qt::Key_End);
    const QModelIndex last = LastRow();
    ASSERT_EQ(Tree().currentIndex(), last);
    EXPECT_GE(VisibleRowTop(last), 0);
    EXPECT_TRUE(EveryControlBesideItsRow());

    // Home goes back to the top, so the scroll bar returns to 0.
    QTest::keyClick(&Tree(), Qt::Key_Home);
    EXPECT_EQ(Tree().verticalScrollBar()->value(), 0);
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&Tree(), Qt::Key_PageDown);
    }
    EXPECT_GE(VisibleRowTop(Tree().currentIndex()), 0);
    EXPECT_GT(Tree().verticalScrollBar()->value(), 0);
    EXPECT_TRUE(EveryControlBesideItsRow());
}

TEST_F(WindowKeys, AWheelOverAnUnfocusedControlOrTheEmptyColumnScrollsTheTree) {
    ExpandExchangeChannels();
    QComboBox* list = ShownList();
    ASSERT_NE(list, nullptr);
    const int selection = list->currentIndex();
    const int before = Tree().verticalScrollBar()->value();
    // The list has no focus, so the notch must leave its selection as it was and scroll the tree
    // instead.
    WheelNotch(*list, list->rect().center());
    EXPECT_EQ(list->currentIndex(), selection);
    EXPECT_GT(Tree().verticalScrollBar()->value(), before);
    EXPECT_TRUE(EveryControlBesideItsRow());

    const int scrolled = Tree().verticalScrollBar()->value();
    QWidget& column = Window().ClientArea();
    // A point near the bottom-right corner of the client area, in the column with no control.
    WheelNotch(column, QPoint(column.width() - 2, column.height() - 2));
    EXPECT_GT(Tree().verticalScrollBar()->value(), scrolled);

    // A focused list keeps its own wheel.
    list = ShownList(1);
    ASSERT_NE(list, nullptr);
    // Once the list has focus, one notch moves it from item 0 to item 1, and the tree does not
    // scroll.
    list->setCurrentIndex(0);
    list->setFocus();
    const int still = Tree().verticalScrollBar()->value();
    WheelNotch(*list, list->rect().center());
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(Tree().verticalScrollBar()->value(), still);
}

TEST_F(WindowKeys, TheAddressControlMovesBetweenFieldsFillsFromAPasteAndLetsShiftTabLeave) {
    Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
    Tree().expand(Heading({"Конфигурация каналов связи(loc)", "Основной канал"}));
    // Processes the pending events so that the widgets of the rows just opened are laid out before
    // their sizes are measured.
    QApplication::processEvents();
    const auto& address =
        static_cast<const QtAddressControl&>(Entry("LOC_MAIN_CHAN_IP").GetControl(0));
    AddressEdit& edit = address.Address();
    ASSERT_TRUE(edit.isVisible());

    // Three digits fit every field beside the dots, with the line edit's margins.
    const int digits = edit.Field(0).fontMetrics().horizontalAdvance(QStringLiteral("888"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(edit.Field(i).width(), digits + 4) << i;
    }

    edit.Field(0).setFocus();
    QTest::keyClicks(&edit.Field(0), "10");
    // With the cursor at the end of "10", Right moves to the next field. Left at the start of
    // field 1 comes back with the cursor at the end of field 0, position 2.
    QTest::keyClick(&edit.Field(0), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), &edit.Field(1));
    QTest::keyClick(&edit.Field(1), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), &edit.Field(0));
    EXPECT_EQ(edit.Field(0).cursorPosition(), 2);

    edit.Field(2).setFocus();
    // The spaces around the address are trimmed, and the paste fills all four fields even though
    // it is made in field 2.
    QApplication::clipboard()->setText(" 192.168.1.20 ");
    QTest::keyClick(&edit.Field(2), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(address.GetText(), "192.168.1.20");

    edit.Field(2).setFocus();
    // Shift+Tab from an inner field leaves the whole control instead of stepping back to field 1.
    QTest::keyClick(&edit.Field(2), Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(focus == &edit || edit.isAncestorOf(focus));
}

// Runs the action of the field's context menu whose text (before its shortcut) is the text.
void RunContextMenuAction(QLineEdit& field, const QString& text) {
    // The event at local point (2, 2) makes the field open its context menu, which is then found
    // as the active popup widget.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            field.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&field, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no context menu";
    QAction* found = nullptr;
    for (QAction* action : menu->actions()) {
        // Drops any shortcut text after a tab; if two actions match, the last one is used.
        if (action->text().section(QLatin1Char('\t'), 0, 0) == text) {
            found = action;
        }
    }
    // The menu is closed before the action runs, so that the action does not work with a popup
    // still open.
    menu->close();
    ASSERT_NE(found, nullptr) << text.toStdString();
    EXPECT_TRUE(found->isEnabled()) << text.toStdString();
    found->trigger();
}

// A field alone would copy "10" of "10.1.2.3" and refuse a pasted address.
TEST_F(WindowKeys, TheAddressControlsMenuAndKeysTakeTheAddressWhole) {
    Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
    Tree().expand(Heading({"Конфигурация каналов связи(loc)", "Основной канал"}));
    QApplication::processEvents();
    auto& address = static_cast<QtAddressControl&>(Entry("LOC_MAIN_CHAN_IP").GetControl(0));
    AddressEdit& edit = address.Address();
    // Sets all four fields, so that a copy of a single field can be told apart from a copy of the
    // whole address.
    address.SetText("10.1.2.3");
    QClipboard& clipboard = *QApplication::clipboard();

    // One field selected copies that field, as Qt does.
    edit.Field(0).setFocus();
    edit.Field(0).selectAll();
    QTest::keyClick(&edit.Field(0), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), "10");
    // Ctrl+A selects the address whole, and Ctrl+C copies it.
    QTest::keyClick(&edit.Field(0), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(edit.IsWholeSelected());
    QTest::keyClick(&edit.Field(0), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), "10.1.2.3");

    // Clearing the clipboard first proves that the menu's Copy wrote the address.
    clipboard.clear();
    RunContextMenuAction(edit.Field(2), QStringLiteral("&Copy"));
    EXPECT_EQ(clipboard.text(), "10.1.2.3");
    clipboard.setText("192.168.0.7");
    // A paste from the last field still fills the whole address.
    RunContextMenuAction(edit.Field(3), QStringLiteral("&Paste"));
    EXPECT_EQ(address.GetText(), "192.168.0.7");
    RunContextMenuAction(edit.Field(1), QStringLiteral("Select All"));
    EXPECT_TRUE(edit.IsWholeSelected());
    // After Select All, Cut copies the whole address and blanks every field.
    RunContextMenuAction(edit.Field(1), QStringLiteral("Cu&t"));
    EXPECT_EQ(clipboard.text(), "192.168.0.7");
    EXPECT_EQ(address.GetFields(),
              (AddressFields{kBlankField, kBlankField, kBlankField, kBlankField}));
}

}  // namespace
}  // namespace quillon::testing
