/*
 * Tests that CaptionPath joins the captions from the top of the tree down to a keyed setting, and
 * that EntryPath returns those entries with the setting last, giving empty results for an unknown
 * key or for the root itself.
 */
#include "settings/entry_path.h"

#include <gtest/gtest.h>

#include "settings/cp1251.h"
#include "settings/testing/tree_fixture.h"

namespace quillon {
namespace {

TEST(EntryPath, NamesTheCaptionsFromTheTopDownToTheSetting) {
    testing::TreeFixture tree;
    // CaptionPath gives Windows-1251 bytes, so they are converted before being compared with the
    // UTF-8 literal.
    EXPECT_EQ(FromCp1251(CaptionPath(tree.Root(), "CH1_M230_57_PASS")),
              "Настройки каналов обмена › Канал 1 › Счетчик Меркурий-230 › ТУ 57 › Пароли");
    const std::vector<const CSetupEntry*> path =
        EntryPath(tree.Root(), tree.Entry("CH1_M230_57_PASS"));
    // There is one entry per caption, and the root is not among them.
    ASSERT_EQ(path.size(), 5u);
    EXPECT_EQ(path.back(), &tree.Entry("CH1_M230_57_PASS"));
}

TEST(EntryPath, IsEmptyForAnUnknownKeyAndForTheRoot) {
    testing::TreeFixture tree;
    EXPECT_EQ(CaptionPath(tree.Root(), "NO_SUCH_KEY"), "");
    EXPECT_TRUE(EntryPath(tree.Root(), tree.Root()).empty());
}

}  // namespace
}  // namespace quillon
