// Finding a setting in the window: the filter box's effect on the tree and its controls, the
// status line and the tooltips that say where a control belongs, the focus and the selected row
// going together, a failure leading to its control, and a tree as wide as its captions.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "settings/setup_failure.h"
#include "shell/address_edit.h"
#include "shell/location_line.h"
#include "shell/row_focus.h"
#include "shell/tree_filter.h"
#include "window_fixture.h"

namespace quillon::testing {
namespace {

class Finding : public WindowTest {
protected:
    void Type(const char* query) {
        Window().FilterBox().setFocus();
        Window().FilterBox().setText(QString::fromUtf8(query));
        QApplication::processEvents();
    }
    bool Hidden(const QModelIndex& item) { return Tree().isRowHidden(item.row(), item.parent()); }
    QWidget* Focus() { return QApplication::focusWidget(); }

    // The window's own failure from a command, as Save Setup and Load Setup raise them; the
    // edits the test made are not to be saved first.
    void Fail(const char* key) {
        Dialogs().AnswerSaveChanges(SaveAnswer::kDiscard);
        Window().SetLoadSetupCommand(
            [key](KeyMap&, UserDialogs&, const std::optional<std::filesystem::path>&)
                -> std::optional<std::filesystem::path> {
                throw SetupFailure::FromUtf8("Неправильное поле").WithKey(key);
            });
        Window().CommandAction(kLoadSetupCommand).trigger();
        QApplication::processEvents();
    }
};

TEST_F(Finding, TheFilterShowsOnlyTheMatchesWithTheirAncestorsAndHidesTheOthersControls) {
    Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
    ASSERT_TRUE(WidgetOf(Entry("LOC_GID")).isVisible());
    Type("канал 1 ту 57 пароли");

    const QModelIndex passwords = Item("CH1_M230_57_PASS");
    for (QModelIndex row = passwords; row.isValid(); row = row.parent()) {
        EXPECT_FALSE(Hidden(row)) << row.data().toString().toStdString();
        if (row != passwords) {
            EXPECT_TRUE(Tree().isExpanded(row)) << row.data().toString().toStdString();
        }
    }
    EXPECT_TRUE(Hidden(Heading({"Конфигурация каналов связи(loc)"})));
    EXPECT_TRUE(Hidden(Heading({"Настройки каналов обмена", "Канал 0"})));
    EXPECT_TRUE(Hidden(Item("CH1_M230_57_AUTO_CORR")));
    EXPECT_TRUE(Hidden(Item("CH1_M230_56_NA")));
    EXPECT_FALSE(WidgetOf(Entry("LOC_GID")).isVisible());
    // Five types of meter on channel 1 have passwords.
    EXPECT_EQ(Window().Filter().Matches().count, 5);
    EXPECT_TRUE(EveryControlBesideItsRow());

    // A query that finds nothing leaves an empty tree; emptied, the tree is as it was.
    Type("qqq");
    EXPECT_TRUE(Hidden(Heading({"Настройки каналов обмена"})));
    EXPECT_FALSE(WidgetOf(Entry("TIME_TABLE")).isVisible());
    Type("");
    EXPECT_FALSE(Hidden(Heading({"Конфигурация каналов связи(loc)"})));
    EXPECT_TRUE(Tree().isExpanded(Heading({"Конфигурация каналов связи(loc)"})));
    EXPECT_FALSE(Tree().isExpanded(Heading({"Настройки каналов обмена"})));
    EXPECT_TRUE(WidgetOf(Entry("LOC_GID")).isVisible());
    EXPECT_TRUE(EveryControlBesideItsRow());
}

TEST_F(Finding, CtrlFPutsTheFocusInTheFilterBoxWithItsTextSelected) {
    Window().FilterBox().setText(QStringLiteral("gid"));
    Tree().setFocus();
    QTest::keyClick(&Tree(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Focus(), &Window().FilterBox());
    EXPECT_EQ(Window().FilterBox().selectedText(), "gid");
}

// Where am I: the selected row's captions from the top and its key, in the status line; each
// control's tooltip says the same, a password box which password it holds.
TEST_F(Finding, TheStatusLineAndTheTooltipsGiveTheRowsPathAndKey) {
    const QModelIndex passwords = Item("CH1_M230_57_PASS");
    ExpandTo(passwords);
    Tree().setCurrentIndex(passwords);
    const QString path = QStringLiteral(
        "Настройки каналов обмена › Канал 1 › Счетчик Меркурий-230 › ТУ 57 › Пароли");
    EXPECT_EQ(Window().Location().Path(), path);
    EXPECT_EQ(Window().Location().Key(), "CH1_M230_57_PASS");
    EXPECT_TRUE(Window().Location().text().endsWith("CH1_M230_57_PASS"));

    EXPECT_EQ(WidgetOf(Entry("CH1_M230_57_PASS"), 1).toolTip(),
              path + QStringLiteral("\nПароль 2 из 3: CH1_M230_57_PASS2"));
    ExpandTo(Item("LOC_MAIN_CHAN_IP"));
    EXPECT_EQ(
        WidgetOf(Entry("LOC_MAIN_CHAN_IP")).toolTip(),
        QStringLiteral("Конфигурация каналов связи(loc) › Основной канал › IP\nLOC_MAIN_CHAN_IP"));
    EXPECT_EQ(WidgetOf(Entry("TIME_TABLE"), 1).toolTip(),
              QStringLiteral("Таблица расписания\nTIME_TABLE"));

    // A heading without a key shows its path alone.
    Tree().setCurrentIndex(Heading({"Настройки каналов обмена", "Канал 1"}));
    EXPECT_EQ(Window().Location().Path(), "Настройки каналов обмена › Канал 1");
    EXPECT_EQ(Window().Location().Key(), "");
}

// A path too long for the line loses its beginning, never the key, and never widens the window.
TEST_F(Finding, ALongPathIsCutAtItsBeginningAndTheWindowStaysNarrow) {
    const QModelIndex passwords = Item("CH1_CE303_128_PASS");
    ExpandTo(passwords);
    Tree().setCurrentIndex(passwords);
    Window().resize(Window().minimumSize());
    QApplication::processEvents();
    EXPECT_EQ(Window().size(), Window().minimumSize());
    const QString shown = Window().Location().text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Пароли    CH1_CE303_128_PASS")))
        << shown.toStdString();
}

TEST_F(Finding, FocusingAControlSelectsItsRowAndTheHighlightRunsBehindItsControls) {
    Tree().expand(Heading({"Конфигурация каналов связи(loc)"}));
    Tree().expand(Heading({"Конфигурация каналов связи(loc)", "Основной канал"}));
    Tree().setCurrentIndex(Item("LOC_GID"));
    QWidget& ip = WidgetOf(Entry("LOC_MAIN_CHAN_IP"));
    static_cast<AddressEdit&>(ip).Field(2).setFocus();  // as a click in the third field does
    EXPECT_EQ(Tree().currentIndex(), Item("LOC_MAIN_CHAN_IP"));
    EXPECT_EQ(Window().Location().Key(), "LOC_MAIN_CHAN_IP");

    const QWidget& band = Window().Focus().Band();
    EXPECT_TRUE(band.isVisible());
    EXPECT_EQ(band.y(), ip.y());
    EXPECT_EQ(band.height(), Tree().visualRect(Item("LOC_MAIN_CHAN_IP")).height());
    EXPECT_LE(band.x(), ip.x());
    EXPECT_EQ(band.geometry().right(), Window().ClientArea().width() - 1);

    // Scrolled out of view, the row takes its highlight along.
    Tree().collapse(Heading({"Конфигурация каналов связи(loc)"}));
    EXPECT_FALSE(band.isVisible());
}

TEST_F(Finding, ShiftTabFromARowsFirstControlGoesBackToTheTreeAtThatRow) {
    const QModelIndex passwords = Item("CH0_M230_3_PASS");
    ExpandTo(passwords);
    Tree().scrollTo(passwords);
    QApplication::processEvents();
    QWidget& second = WidgetOf(Entry("CH0_M230_3_PASS"), 1);
    second.setFocus();
    QTest::keyClick(&second, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), &WidgetOf(Entry("CH0_M230_3_PASS"), 0));
    QTest::keyClick(Focus(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), &Tree());
    EXPECT_EQ(Tree().currentIndex(), passwords);
}

struct LeadCase {
    const char* key;
    const char* entry;
    int control;
};

// A failure that names a setting opens the tree down to it and puts the focus in its control:
// a password entry's first empty box, a password box named by its own key, an address's first
// blank field; behind an active filter that hides the row, the filter goes.
TEST_F(Finding, AFailureThatNamesASettingLeadsToItsControl) {
    Entry("CH0_M230_4_PASS").SetPassword(0, "1,2,3,4,5,6");
    Entry("LOC_RSV_CHAN_IP").SetText("10.1..7");
    const LeadCase cases[] = {
        {"LOC_GID", "LOC_GID", 0},
        {"CH0_M230_4_PASS", "CH0_M230_4_PASS", 1},
        {"CH0_M230_4_PASS3", "CH0_M230_4_PASS", 2},
        {"CH1_CE303_128_NA", "CH1_CE303_128_NA", 0},
        {"LOC_RSV_CHAN_IP", "LOC_RSV_CHAN_IP", 0},
    };
    for (const LeadCase& c : cases) {
        SCOPED_TRACE(c.key);
        Type("журнал");
        Fail(c.key);
        ASSERT_FALSE(Dialogs().Messages().empty());
        EXPECT_EQ(Dialogs().Messages().back(), "Неправильное поле");
        EXPECT_FALSE(Window().Filter().IsActive());
        const QModelIndex row = Item(c.entry);
        EXPECT_EQ(Tree().currentIndex(), row);
        EXPECT_GE(VisibleRowTop(row), 0);
        QWidget& control = WidgetOf(Entry(c.entry), static_cast<size_t>(c.control));
        EXPECT_TRUE(Focus() == &control || control.isAncestorOf(Focus()));
        EXPECT_TRUE(EveryControlBesideItsRow());
    }
    EXPECT_EQ(Focus(), &static_cast<AddressEdit&>(WidgetOf(Entry("LOC_RSV_CHAN_IP"))).Field(2));

    // No setting named, or a key the tree does not have: the focus stays where it was.
    Tree().setFocus();
    for (const char* key : {"", "NO_SUCH_KEY", "CH0_M230_4_PASS4"}) {
        Fail(key);
        EXPECT_EQ(Focus(), &Tree()) << key;
    }
}

// The tree is as wide as the captions it shows: the column stands beside them, moves right
// when deeper rows open, and never leaves a caption cut at the start size.
TEST_F(Finding, TheTreeIsAsWideAsItsShownCaptionsAndTheWindowCanShrink) {
    const int startWidth = Tree().width();
    Tree().expandAll();
    QApplication::processEvents();
    EXPECT_GT(Tree().width(), startWidth);
    EXPECT_EQ(Tree().horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(EveryControlBesideItsRow());
    const QModelIndex deepest = Item("CH1_MS744_LAST");
    const QRect caption = Tree().visualRect(deepest);
    EXPECT_LE(caption.left() + Tree().fontMetrics().horizontalAdvance(deepest.data().toString()),
              Tree().viewport()->width());

    Tree().collapseAll();
    QApplication::processEvents();
    EXPECT_EQ(Tree().width(), startWidth);

    // Smaller than the start, the tree gives up width and scrolls sideways; the controls keep
    // standing beside their rows.
    EXPECT_LT(Window().minimumSize().width(), Window().width());
    EXPECT_LT(Window().minimumSize().height(), Window().height());
    Tree().expandAll();
    Window().resize(Window().minimumSize());
    QApplication::processEvents();
    EXPECT_GT(Tree().horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(EveryControlBesideItsRow());
}

}  // namespace
}  // namespace quillon::testing
