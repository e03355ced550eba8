// Whether a tree still holds the values of a snapshot: every kind of value, and an edit undone.
#include "settings/value_snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "settings/testing/tree_fixture.h"

namespace quillon {
namespace {

using testing::TreeFixture;

// Each case builds a fresh fixture, so no case's change carries into the next. The undo must bring
// back the exact value the snapshot took, or the last expectation fails.
TEST(ValueSnapshot, SeesAChangeOfEveryKindAndNoneOnceItIsUndone) {
    struct Case {
        // Streamed after each expectation, so a failure names the kind of control that caused it.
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
        {"address", [](TreeFixture& t) { t.Set("LOC_MAIN_CHAN_IP", "10.0.0.1"); },
         [](TreeFixture& t) { t.Set("LOC_MAIN_CHAN_IP", "0.0.0.0"); }},
        {"file", [](TreeFixture& t) { t.Set("TIME_TABLE", "schedule.bin"); },
         [](TreeFixture& t) { t.Set("TIME_TABLE", ""); }},
        {"password box", [](TreeFixture& t) { t.SetPassword("CH0_M230_1_PASS", 1, "111111"); },
         [](TreeFixture& t) { t.SetPassword("CH0_M230_1_PASS", 1, ""); }},
        {"meter address", [](TreeFixture& t) { t.Set("CH1_CE303_128_NA", "77"); },
         [](TreeFixture& t) { t.Set("CH1_CE303_128_NA", ""); }},
    };
    for (const Case& c : cases) {
        TreeFixture tree;
        const ValueSnapshot snapshot(tree.Keys());
        // A snapshot that does not match the tree it was just taken from would make every later
        // check meaningless.
        EXPECT_TRUE(snapshot.Unchanged()) << c.what;
        c.change(tree);
        EXPECT_FALSE(snapshot.Unchanged()) << c.what;
        c.undo(tree);
        EXPECT_TRUE(snapshot.Unchanged()) << c.what;
    }
}

// Both splits join to "123". With each box preceded by its length, the first reads "2:12" plus
// "1:3", giving "2:121:3", and the second reads "1:1" plus "2:23", giving "1:12:23". The two
// values differ, as they must.
TEST(ValueSnapshot, TellsPasswordBoxesApartWhenTheirTextsRunTogether) {
    TreeFixture tree;
    // The password setters are chained, so each one returns the fixture.
    tree.SetPassword("CH0_M230_1_PASS", 0, "12").SetPassword("CH0_M230_1_PASS", 1, "3");
    const ValueSnapshot snapshot(tree.Keys());
    tree.SetPassword("CH0_M230_1_PASS", 0, "1").SetPassword("CH0_M230_1_PASS", 1, "23");
    EXPECT_FALSE(snapshot.Unchanged());
}

}  // namespace
}  // namespace quillon
