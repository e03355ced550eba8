// Which rows a query finds: words of the captions and keys on the way down to a row, or a
// piece of its key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/testing/tree_fixture.h"
#include "shell/entry_tree_model.h"
#include "shell/filter_index.h"

namespace quillon::testing {
namespace {

class Filter : public ::testing::Test {
protected:
    // The fields are built in the order they are declared: the tree first, then the model over its
    // root, then the index over the model. Moving a field would hand the model or the index an
    // object that is not built yet.
    Filter() : m_model(m_tree.Root(), 20), m_index(m_model) {}

    // Turns a key into the model's item number through its index. Each check on result.matches and
    // result.shown is made by these numbers.
    int ItemOf(const std::string& key) {
        return m_model.ItemOf(m_model.IndexOf(m_tree.Entry(key)));
    }
    // A negative item, as Match gives for "first" when nothing matches, reads as an empty key, so
    // such a case compares with "".
    std::string KeyOf(int item) { return item < 0 ? "" : m_model.EntryOfItem(item)->GetKey(); }

    TreeFixture m_tree;
    EntryTreeModel m_model;
    FilterIndex m_index;
};

struct QueryCase {
    const char* query;
    // first is checked alone; found and notFound are checked only against result.matches, whatever
    // their order in the tree.
    const char* first;  // the key of the first match in tree order
    std::vector<std::string> found;
    std::vector<std::string> notFound;
};

TEST_F(Filter, FindsRowsByPathWordsKeyWordsAndPiecesOfKeys) {
    const QueryCase cases[] = {
        {"канал 1 ту 57",
         "CH1_M230_57_NA",
         {"CH1_M230_57_PASS", "CH1_SET_57_AUTO_CORR", "CH1_CE303_57_PASS"},
         {"CH0_M230_57_NA", "CH1_M230_5_NA", "CH1_M230_58_NA", "CH1_GROUP"}},
        {"КАНАЛ 1 ту 57 пар",
         "CH1_M230_57_PASS",
         {"CH1_CE102_57_PASS"},
         {"CH1_M230_57_NA", "CH1_M230_57_AUTO_CORR"}},
        // Digits must be a whole word: ТУ 5, not ТУ 50 to 59.
        {"ту 5 автокор",
         "CH0_M230_5_AUTO_CORR",
         {"CH1_SEB_5_AUTO_CORR"},
         {"CH0_M230_50_AUTO_CORR", "CH0_M230_15_AUTO_CORR"}},
        {"CH1_M230_57",
         "CH1_M230_57_NA",
         {"CH1_M230_57_AUTO_CORR", "CH1_M230_57_PASS"},
         {"CH1_M230_5_NA", "CH0_M230_57_NA", "CH1_SEB_57_NA"}},
        {"ch1_m230_5", "CH1_M230_5_NA", {"CH1_M230_50_NA", "CH1_M230_57_PASS"}, {"CH0_M230_5_NA"}},
        {"ch1 seb 7 pass", "CH1_SEB_7_PASS", {}, {"CH1_SEB_7_NA", "CH1_SEB_17_PASS"}},
        {"Длительность стопового",
         "CH0_UART_STOP_BIT_DURATION",
         {"CH1_UART_STOP_BIT_DURATION"},
         {"CH0_UART_SPEED"}},
        // "ё" and "е" are one letter to the filter.
        {"четности", "CH0_UART_PARITY_BIT", {"CH1_UART_PARITY_BIT"}, {}},
        {"gid", "LOC_GID", {}, {"LOC_MAIN_CHAN_IP"}},
        {"TIME_TABLE", "TIME_TABLE", {}, {}},
        {"пароль уровня 1", "TS_PASS", {}, {"CH0_M230_1_PASS"}},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.query);
        // One Match per query; every key of the case is then looked up in the same result.
        const FilterIndex::Result result = m_index.Match(QString::fromUtf8(c.query));
        EXPECT_EQ(KeyOf(result.first), c.first);
        for (const std::string& key : c.found) {
            EXPECT_TRUE(result.matches[static_cast<size_t>(ItemOf(key))]) << key;
        }
        for (const std::string& key : c.notFound) {
            EXPECT_FALSE(result.matches[static_cast<size_t>(ItemOf(key))]) << key;
        }
    }
}

// Walking up from the one match to the top gives the rows that must be shown, and no other row may
// be. The expected list is filled from the front, so it reads from the top down, like the scan
// over items in rising order. The two can only be equal if each ancestor has a lower item number
// than its descendants.
TEST_F(Filter, ShowsTheAncestorsOfEveryMatchAndNothingElse) {
    const FilterIndex::Result result = m_index.Match(QStringLiteral("CH1_M230_57_PASS"));
    ASSERT_EQ(result.count, 1);
    std::vector<int> shown;
    for (int item = 0; item < m_model.ItemCount(); ++item) {
        if (result.shown[static_cast<size_t>(item)]) {
            shown.push_back(item);
        }
    }
    std::vector<int> expected;
    for (int item = ItemOf("CH1_M230_57_PASS"); item >= 0; item = m_model.ParentItem(item)) {
        expected.insert(expected.begin(), item);
    }
    EXPECT_EQ(shown, expected);
    // The match and its four headings: channel settings, channel 1, the meter, and ТУ 57.
    EXPECT_EQ(expected.size(), 5u);
}

// A query made only of spaces and punctuation gives an empty shown vector, meaning no filter, not
// a tree with every row hidden.
TEST_F(Filter, AQueryWithoutAWordFiltersNothingAndAnUnknownWordFindsNothing) {
    for (const char* blank : {"", "   ", " , - "}) {
        const FilterIndex::Result result = m_index.Match(QString::fromUtf8(blank));
        EXPECT_TRUE(result.shown.empty()) << blank;
        EXPECT_EQ(result.first, -1) << blank;
    }
    const FilterIndex::Result none = m_index.Match(QStringLiteral("qqq"));
    // An unknown word still filters: shown has one flag per item, and none of them is set.
    ASSERT_EQ(none.shown.size(), static_cast<size_t>(m_model.ItemCount()));
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.first, -1);
    EXPECT_EQ(std::count(none.shown.begin(), none.shown.end(), 1), 0);
}

}  // namespace
}  // namespace quillon::testing
