/*
 * Tests ReadChannelCounts, which reads each channel's device-group selection and meter counts from
 * the settings keys into a ChannelCounts table. It throws SetupFailure when a channel has no group
 * or when a channel's counts add up to more than 128. TreeFixture builds the tree and sets values
 * by key, Failure turns a throw into its message, and Poisoned fills the table with -7 first so
 * that any element the reader leaves untouched shows up. The cases fix the mapping from group to
 * meter types on each channel, the 128 limit, the order in which the channels are checked, how
 * unreadable counts are handled and which key each failure names.
 */
#include "settings/channel_counts.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/setup_failure.h"
#include "settings/testing/tree_fixture.h"

namespace quillon {
namespace {

using testing::TreeFixture;

// The messages as the Windows-1251 bytes the message box shows.
const std::string kNoGroup =  // Неправильное поле "Группа устройств".
    "\xCD\xE5\xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xEE\xE5 \xEF\xEE\xEB\xE5 "
    "\"\xC3\xF0\xF3\xEF\xEF\xE0 \xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\".";

// Puts the channel's decimal number between two fixed byte runs.
std::string TooMany(int channel) {  // Кол-во устройств для канала N превышает 128.
    return "\xCA\xEE\xEB-\xE2\xEE \xF3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2 \xE4\xEB\xFF "
           "\xEA\xE0\xED\xE0\xEB\xE0 " +
           std::to_string(channel) + " \xEF\xF0\xE5\xE2\xFB\xF8\xE0\xE5\xF2 128.";
}

// Runs ReadChannelCounts and gives the failure's message, empty when it passed.
std::string Failure(const TreeFixture& tree, ChannelCounts& counts) {
    try {
        ReadChannelCounts(tree.Keys(), counts);
    } catch (const SetupFailure& failure) {
        // what() and Message() must give the same text.
        EXPECT_STREQ(failure.what(), failure.Message().c_str());
        return failure.Message();
    }
    // An empty string means the read passed, so callers compare against "".
    return {};
}

ChannelCounts Poisoned() {
    ChannelCounts counts;
    for (auto& row : counts) {
        // -7 matches no count these tests expect, so an element the reader skips fails the checks
        // that follow.
        row.fill(-7);
    }
    return counts;
}

// With no group chosen on either channel, channel 0 fails first. Group 0 is a valid choice, so
// choosing it moves the failure to channel 1, and group 8 on channel 1 then lets the read pass.
TEST(ReadChannelCounts, RefusesAChannelWithoutAGroup) {
    TreeFixture tree;
    ChannelCounts counts = Poisoned();
    EXPECT_EQ(Failure(tree, counts), kNoGroup);

    tree.Select("CH0_GROUP", 0);
    EXPECT_EQ(Failure(tree, counts), kNoGroup);  // now for channel 1
    tree.Select("CH1_GROUP", 8);
    EXPECT_EQ(Failure(tree, counts), "");
}

// Every count is first set to 1, and only the types that a channel's group serves keep a value.
// Channel 0's group 1 serves types 0..2, giving {5,6,1,0,...}. Channel 1's group 3 serves only
// type 4, giving 20 at index 4.
TEST(ReadChannelCounts, WritesEveryElementAndReadsOnlyServedTypes) {
    TreeFixture tree;
    for (const char* key :
         {"CH0_M230_NUM", "CH0_SEB_NUM", "CH0_SET_NUM", "CH0_M200_NUM", "CH0_M601_NUM",
          "CH0_CE102_NUM", "CH0_CE303_NUM", "CH1_M230_NUM", "CH1_SEB_NUM", "CH1_SET_NUM",
          "CH1_M200_NUM", "CH1_MS744_NUM", "CH1_M601_NUM", "CH1_CE102_NUM", "CH1_CE303_NUM"}) {
        tree.Set(key, "1");
    }
    tree.Select("CH0_GROUP", 1).Set("CH0_M230_NUM", "5").Set("CH0_SEB_NUM", "6");
    tree.Select("CH1_GROUP", 3).Set("CH1_MS744_NUM", "20");
    ChannelCounts counts = Poisoned();
    ASSERT_EQ(Failure(tree, counts), "");
    EXPECT_EQ(counts[0], (std::array<int32_t, 8>{5, 6, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(counts[1], (std::array<int32_t, 8>{0, 0, 0, 0, 20, 0, 0, 0}));
}

// Group `group` on `channel` serves meter types firstType..firstType+typeCount-1; a typeCount of 0
// means it serves none.
struct GroupCase {
    int channel;
    int group;
    int firstType;
    int typeCount;
};

// The two device-group lists differ from index 3 on: channel 0 has no MS744 item.
const GroupCase kGroupCases[] = {
    {0, 0, 0, 0}, {0, 1, 0, 3}, {0, 2, 3, 1}, {0, 3, 5, 1}, {0, 4, 6, 1}, {0, 5, 7, 1},
    {0, 6, 0, 0}, {0, 7, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 3}, {1, 2, 3, 1}, {1, 3, 4, 1},
    {1, 4, 5, 1}, {1, 5, 6, 1}, {1, 6, 7, 1}, {1, 7, 0, 0}, {1, 8, 0, 0},
};

TEST(ReadChannelCounts, MapsEachGroupOfEachChannelToItsTypes) {
    for (const GroupCase& c : kGroupCases) {
        TreeFixture tree;
        // The other channel gets group 0, which serves no type, so only the tested channel's row
        // can be non-zero.
        const int other = 1 - c.channel;
        tree.Select("CH" + std::to_string(other) + "_GROUP", 0);
        tree.Select("CH" + std::to_string(c.channel) + "_GROUP", c.group);
        for (int t = 0; t < kMeterTypeCount; ++t) {
            const std::string key = "CH" + std::to_string(c.channel) + "_" +
                                    kMeterTypeTags[static_cast<size_t>(t)] + "_NUM";
            // Only counts that exist in the tree are set; for instance, channel 0 has no MS744
            // count.
            if (tree.Root().FindEntry(key) != nullptr) {
                tree.Set(key, "1");
            }
        }
        ChannelCounts counts = Poisoned();
        ASSERT_EQ(Failure(tree, counts), "") << c.channel << "/" << c.group;
        for (int t = 0; t < kMeterTypeCount; ++t) {
            // For example, channel 1 with group 3 serves only t = 4.
            const bool served = t >= c.firstType && t < c.firstType + c.typeCount;
            const auto type = static_cast<size_t>(t);
            EXPECT_EQ(counts[static_cast<size_t>(c.channel)][type], served ? 1 : 0)
                << "channel " << c.channel << " group " << c.group << " type " << t;
            EXPECT_EQ(counts[static_cast<size_t>(other)][type], 0);
        }
        const GroupTypes types = TypesOfGroup(c.channel, c.group);
        // Multiplying by the count zeroes out the first type of an empty group, since no value is
        // fixed for it when the group serves nothing.
        EXPECT_EQ(types.first * (types.count != 0), c.firstType * (c.typeCount != 0));
        EXPECT_EQ(types.count, c.typeCount);
    }
}

// On channel 0, 64 + 64 + 0 is exactly 128 and passes, while setting SET to 1 makes 129 and fails.
// On channel 1, "0x1" reads as 1 through its hex prefix, so 128 + 1 fails.
TEST(ReadChannelCounts, AcceptsASumOfExactly128AndRefuses129) {
    TreeFixture tree;
    tree.Select("CH0_GROUP", 1).Set("CH0_M230_NUM", "64").Set("CH0_SEB_NUM", "64");
    tree.Set("CH0_SET_NUM", "0");
    tree.Select("CH1_GROUP", 1).Set("CH1_M230_NUM", "128");
    ChannelCounts counts = Poisoned();
    EXPECT_EQ(Failure(tree, counts), "");
    EXPECT_EQ(counts[0][0] + counts[0][1] + counts[0][2], 128);

    tree.Set("CH0_SET_NUM", "1");
    EXPECT_EQ(Failure(tree, counts), TooMany(0));

    tree.Set("CH0_SET_NUM", "0").Set("CH1_SEB_NUM", "0x1");
    EXPECT_EQ(Failure(tree, counts), TooMany(1));
}

TEST(ReadChannelCounts, ChecksChannel0CompletelyBeforeChannel1) {
    TreeFixture tree;
    // Channel 0's group 2 serves only M200, so the 100 in CH0_M230_NUM is ignored and each channel
    // totals 100.
    tree.Select("CH0_GROUP", 2).Set("CH0_M200_NUM", "100");
    tree.Select("CH1_GROUP", 2).Set("CH1_M200_NUM", "100");
    tree.Set("CH0_M230_NUM", "100");  // not served on channel 0's group
    ChannelCounts counts = Poisoned();
    EXPECT_EQ(Failure(tree, counts), "");

    tree.Select("CH0_GROUP", 1).Set("CH0_SEB_NUM", "100");
    // Channel 0 now reaches 200 while channel 1 has no group. The failure names channel 0, so
    // channel 0's sum is checked before channel 1's group.
    tree.Select("CH1_GROUP", -1);
    EXPECT_EQ(Failure(tree, counts), TooMany(0));
}

TEST(ReadChannelCounts, CountsAnInvalidCountAsZeroWithoutAMessage) {
    TreeFixture tree;
    // Text that does not parse ("12a", "abc", "") and the out-of-range "129" all read as 0 and
    // raise no failure.
    tree.Select("CH0_GROUP", 1).Set("CH0_M230_NUM", "12a").Set("CH0_SEB_NUM", "abc");
    tree.Set("CH0_SET_NUM", "129");
    tree.Select("CH1_GROUP", 5).Set("CH1_CE102_NUM", "");
    ChannelCounts counts = Poisoned();
    ASSERT_EQ(Failure(tree, counts), "");
    EXPECT_EQ(counts[0], (std::array<int32_t, 8>{}));
    EXPECT_EQ(counts[1], (std::array<int32_t, 8>{}));

    // On channel 1 with group 4, a count of 2 for M601 reads as 0 while 1 is kept, so 2 is outside
    // the range it accepts.
    tree.Select("CH1_GROUP", 4).Set("CH1_M601_NUM", "2");
    ASSERT_EQ(Failure(tree, counts), "");
    EXPECT_EQ(counts[1][kMeterM601], 0);
    tree.Set("CH1_M601_NUM", "1");
    ASSERT_EQ(Failure(tree, counts), "");
    EXPECT_EQ(counts[1][kMeterM601], 1);
}

// The window leads to the setting a failure names: the group, or for a sum too large the
// channel's first count.
TEST(ReadChannelCounts, NamesTheSettingOfEachFailure) {
    // Returns the key the failure names, or "(none)" when the read passes.
    const auto key = [](const TreeFixture& tree) {
        ChannelCounts counts;
        try {
            ReadChannelCounts(tree.Keys(), counts);
        } catch (const SetupFailure& failure) {
            return failure.Key();
        }
        return std::string("(none)");
    };
    TreeFixture tree;
    EXPECT_EQ(key(tree), "CH0_GROUP");
    tree.Select("CH0_GROUP", 0);
    EXPECT_EQ(key(tree), "CH1_GROUP");
    // Channel 1 now totals 0 + 100 + 29 = 129. The key named is CH1_M230_NUM, the channel's first
    // count, even though it was never set.
    tree.Select("CH1_GROUP", 1).Set("CH1_SEB_NUM", "100").Set("CH1_SET_NUM", "29");
    EXPECT_EQ(key(tree), "CH1_M230_NUM");
    // Channel 0 at 128 and channel 1 at 100 with CE303 alone are both within the limit.
    tree.Select("CH0_GROUP", 2).Set("CH0_M200_NUM", "128");
    tree.Select("CH1_GROUP", 6).Set("CH1_CE303_NUM", "100");
    EXPECT_EQ(key(tree), "(none)");
}

}  // namespace
}  // namespace quillon
