/*
 * Tests TreeValues, which is built from a tree's root to capture the state of every control.
 * Restore later puts that state back, and Matches compares a tree against it. ControlStates
 * renders each control's text, selection, check, address fields and enabled flag into one string,
 * so equality of that string is the test of a full restore. The tests capture first, then change,
 * then restore or match.
 */
#include "settings/tree_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "settings/entries.h"
#include "settings/testing/tree_fixture.h"

namespace quillon {
namespace {

using testing::TreeFixture;

// Every state of every control, entry by entry in pre-order, one line per control.
std::string ControlStates(const CSetupEntry& entry) {
    // Every field of every control is printed whatever the entry's kind, and children are added
    // after their parent, so any difference anywhere in the tree changes the string.
    std::string text;
    for (size_t i = 0; i < entry.GetControlCount(); ++i) {
        const EditorControl& control = entry.GetControl(i);
        const AddressFields fields = control.GetFields();
        text += entry.GetKey() + "[" + std::to_string(i) + "] text=" + control.GetText() +
                " selection=" + std::to_string(control.GetSelection()) +
                " check=" + std::to_string(control.GetCheck()) +
                " fields=" + std::to_string(fields[0]) + "." + std::to_string(fields[1]) + "." +
                std::to_string(fields[2]) + "." + std::to_string(fields[3]) +
                " enabled=" + std::to_string(control.IsEnabled()) + "\n";
    }
    for (const CSetupEntry& child : entry.GetChildren()) {
        text += ControlStates(child);
    }
    return text;
}

// A state of the kinds that text forms lose: a blank address field, no selection, an enabled
// fixed address.
void SetTemplate(TreeFixture& tree) {
    // A blank second address field is one of the states that a text form cannot hold.
    tree.Entry("LOC_MAIN_CHAN_IP").GetControl(0).SetFields({192, kBlankField, 0, 1});
    // Sets no selection and an explicit zero check.
    tree.Select("CH0_GROUP", -1).Check("CH0_M230_1_AUTO_CORR", 0);
    tree.SetPassword("CH0_M230_1_PASS", 2, "9,9");
    // Enables an entry so that the enabled flag is part of what must be restored.
    tree.Entry("CH0_M601_1_NA").Enable(true);
}

// Changes every value of the tree, and whether the first control is enabled.
void ChangeEverything(TreeFixture& tree) {
    for (const auto& [key, entry] : tree.Keys().Entries()) {
        switch (entry.GetKind()) {
            case EntryKind::kEdit:
            case EntryKind::kFile:
                entry.SetText(entry.GetText() + "x");
                break;
            case EntryKind::kPassword:
                for (size_t i = 0; i < entry.GetControlCount(); ++i) {
                    const int box = static_cast<int>(i);
                    entry.SetPassword(box, entry.GetPassword(box) + "x");
                }
                break;
            case EntryKind::kCombo:
                // A list holding 0 flips to 1, and any other value, -1 included, becomes 0.
                entry.SetSelection(entry.GetSelection() == 0 ? 1 : 0);
                break;
            case EntryKind::kCheck:
                entry.SetCheck(entry.GetCheck() == 0 ? 1 : 0);
                break;
            case EntryKind::kAddress:
                entry.GetControl(0).SetFields({7, 7, 7, 7});
                break;
            case EntryKind::kEmpty:
                break;
        }
        entry.Enable(false);
    }
}

// expected gets the same template but is never changed, so it shows the state that Restore must
// reproduce.
TEST(TreeValues, PutsBackExactlyWhatEveryControlHeld) {
    TreeFixture expected;
    SetTemplate(expected);
    TreeFixture tree;
    SetTemplate(tree);

    const TreeValues values(tree.Root());
    ChangeEverything(tree);
    // Fails early if the changes left the rendering equal, which would make the restore check
    // prove nothing.
    ASSERT_NE(ControlStates(tree.Root()), ControlStates(expected.Root()));
    values.Restore(tree.Root());
    EXPECT_EQ(ControlStates(tree.Root()), ControlStates(expected.Root()));
}

// A lone empty entry has a different shape from the fixture tree. Restore must throw
// std::logic_error, while Matches only returns false.
TEST(TreeValues, RefusesATreeOfAnotherShape) {
    TreeFixture tree;
    const TreeValues values(tree.Root());
    MemoryControlFactory factory;
    CEmptyEntry other("", factory);
    EXPECT_THROW(values.Restore(other), std::logic_error);
    EXPECT_FALSE(values.Matches(other));
}

// Each case changes one control and then undoes it. Matches goes false and then true again, so it
// compares values rather than tracking whether anything was changed.
TEST(TreeValues, MatchUntilAnyValueChangesAndAgainOnceItIsUndone) {
    struct Case {
        const char* what;
        std::function<void(TreeFixture&)> change;
        std::function<void(TreeFixture&)> undo;
    };
    const Case cases[] = {
        {"edit", [](TreeFixture& t) { t.Set("LOC_GID", "0x0102"); },
         [](TreeFixture& t) { t.Set("LOC_GID", ""); }},
        {"list", [](TreeFixture& t) { t.Select("LOC_MAIN_CHAN_TYPE", 1); },
         [](TreeFixture& t) { t.Select("LOC_MAIN_CHAN_TYPE", -1); }},
        {"check box", [](TreeFixture& t) { t.Check("EXT_SYSLOG"); },
         [](TreeFixture& t) { t.Check("EXT_SYSLOG", 0); }},
        {"address field",
         [](TreeFixture& t) {
             // Undoing to all -1 restores the match on a fresh tree, so the default address fields
             // of a fresh tree are all -1.
             t.Entry("LOC_MAIN_CHAN_IP").GetControl(0).SetFields({0, -1, -1, -1});
         },
         [](TreeFixture& t) {
             t.Entry("LOC_MAIN_CHAN_IP").GetControl(0).SetFields({-1, -1, -1, -1});
         }},
        {"file", [](TreeFixture& t) { t.Set("TIME_TABLE", "schedule.bin"); },
         [](TreeFixture& t) { t.Set("TIME_TABLE", ""); }},
        {"password box", [](TreeFixture& t) { t.SetPassword("CH0_M230_1_PASS", 1, "111111"); },
         [](TreeFixture& t) { t.SetPassword("CH0_M230_1_PASS", 1, ""); }},
        {"last meter", [](TreeFixture& t) { t.Set("CH1_CE303_128_NA", "77"); },
         [](TreeFixture& t) { t.Set("CH1_CE303_128_NA", ""); }},
    };
    for (const Case& c : cases) {
        TreeFixture tree;
        const TreeValues values(tree.Root());
        EXPECT_TRUE(values.Matches(tree.Root())) << c.what;
        c.change(tree);
        EXPECT_FALSE(values.Matches(tree.Root())) << c.what;
        c.undo(tree);
        EXPECT_TRUE(values.Matches(tree.Root())) << c.what;
    }

    TreeFixture tree;
    SetTemplate(tree);
    const TreeValues values(tree.Root());
    ChangeEverything(tree);
    EXPECT_FALSE(values.Matches(tree.Root()));
    // After every value has changed, a restore makes the tree match again.
    values.Restore(tree.Root());
    EXPECT_TRUE(values.Matches(tree.Root()));
}

}  // namespace
}  // namespace quillon
