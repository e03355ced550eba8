// Prepare and the time-server checks: the messages, their order, and the groups and password
// tables that the area is written from.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "format/area_schema.h"
#include "format/testing/hex_bytes.h"
#include "image/meter_area.h"
#include "meter_fixture.h"
#include "settings/entries.h"

namespace quillon {
namespace {

using namespace quillon::testing;
using format::PasswordBytes;
using format::PasswordSet;

// Six-byte passwords of all ones and all twos. Tests compare prepared password tables against
// these.
constexpr PasswordBytes kA = {1, 1, 1, 1, 1, 1};
constexpr PasswordBytes kB = {2, 2, 2, 2, 2, 2};
// The same values as kA and kB, typed into each of a meter's three password boxes, so a meter
// given one of these holds one password three times.
const std::vector<std::string> kTextsA = {"1,1,1,1,1,1", "1,1,1,1,1,1", "1,1,1,1,1,1"};
const std::vector<std::string> kTextsB = {"2,2,2,2,2,2", "2,2,2,2,2,2", "2,2,2,2,2,2"};

// Runs only the preparation step, so faults found by later build stages are never reached. Returns
// the SetupFailure message, or an empty string when preparation throws nothing.
std::string PrepareFailure(KeyMap& keys) {
    try {
        PrepareMeterTables(keys);
    } catch (const SetupFailure& failure) {
        return failure.Message();
    }
    return "";
}

// Channel 0 gets 33 CE102 meters sharing three four-value passwords, and channel 1 gets one M230.
// The CE102 meters split into a full group and a one-meter group with consecutive codes, and the
// M230 group follows.
TEST(MeterGroups, CutsThirtyThreeMetersIntoGroupsOfThirtyTwoAndOne) {
    MeterTree meters;
    meters.Fill(0, kMeterCe102, 33, 1, {"1,2,3,4", "1,2,3,4", "1,2,3,4"});
    meters.Fill(1, kMeterM230, 1);
    const MeterTables area = PrepareMeterTables(meters.Keys());
    const std::vector<MeterGroup>& groups = area.groups;
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ((std::vector{groups[0].code, groups[1].code, groups[2].code}),
              (std::vector<uint16_t>{0x0091, 0x0092, 0x003C}));
    EXPECT_EQ((std::vector{groups[0].count, groups[1].count, groups[2].count}),
              (std::vector{32, 1, 1}));
    // The second CE102 group counts from zero, so its ordinal is 1. The channel field sets the
    // M230 group apart from the two groups on channel 0.
    EXPECT_EQ(groups[1].ordinal, 1);
    EXPECT_EQ(groups[2].channel, 1);
}

// The nodes are filled and the count is then set back to zero. The filled entries still exist but
// must be ignored, so every table comes out empty.
TEST(MeterGroups, AreNoneWithoutMeters) {
    MeterTree meters;
    meters.Fill(0, kMeterM230, 2);
    meters.Count(0, kMeterM230, 0);
    const MeterTables area = PrepareMeterTables(meters.Keys());
    EXPECT_TRUE(area.groups.empty());
    EXPECT_TRUE(area.passwords.empty());
    EXPECT_TRUE(area.passwordGroups.empty());
    EXPECT_TRUE(area.sets.empty());
}

// Box texts are compared by the bytes they give, not by their spelling, so the hex text in box 3
// equals kB and reuses index 0. Four-value CE102 passwords are padded with two zero bytes and stay
// apart from six-byte ones.
TEST(MeterPasswords, TabulateEachDistinctPasswordOnceInTheOrderMet) {
    MeterTree meters;
    meters.Fill(0, kMeterM230, 2, 1, {"2,2,2,2,2,2", "1,1,1,1,1,1", "0x02,2,2,2,2,2"});
    meters.Fill(1, kMeterCe102, 1, 1, {"1,1,1,1", "1,1,1,1", "2,2,2,2"});
    const MeterTables area = PrepareMeterTables(meters.Keys());
    EXPECT_EQ(area.passwords,
              (std::vector<PasswordBytes>{kB, kA, {1, 1, 1, 1, 0, 0}, {2, 2, 2, 2, 0, 0}}));
    // Key 0 is the class every meter of the group shares. Both M230 meters hold kB, kA, kB, giving
    // indexes 0, 1, 0.
    EXPECT_EQ(area.sets[0], (PasswordSet{{0, {0, 1, 0}}}));
    // The CE102 meter adds indexes 2 and 3. Its second box repeats its first, so index 2 appears
    // twice.
    EXPECT_EQ(area.sets[1], (PasswordSet{{0, {2, 2, 3}}}));
}

// Meters 1 to 3 keep kTextsA, and meters 4 and 5 are changed to kTextsB. The larger class becomes
// the default at key 0, and each meter outside it is listed under its own number.
TEST(MeterPasswords, ListTheDefaultClassFirstAndEveryOtherMeterAfterIt) {
    MeterTree meters;
    meters.Fill(0, kMeterSet, 5, 1, kTextsA);
    meters.Passwords(0, kMeterSet, 4, kTextsB).Passwords(0, kMeterSet, 5, kTextsB);
    const MeterTables area = PrepareMeterTables(meters.Keys());
    ASSERT_EQ(area.passwordGroups.size(), 1u);
    const auto& classes = area.passwordGroups[0].classes;
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].meters, (std::vector{1, 2, 3}));
    EXPECT_EQ(classes[1].meters, (std::vector{4, 5}));
    EXPECT_EQ(area.sets,
              (std::vector<PasswordSet>{{{0, {0, 0, 0}}, {4, {1, 1, 1}}, {5, {1, 1, 1}}}}));
    // The single group refers to the single set by index 0.
    EXPECT_EQ(area.groups[0].setIndexes, (std::vector{0}));
}

// Each case types one password into meters 1 and 2 and the other into meters 3 and 4. Whichever is
// met first becomes the default, so the expected set keeps the same shape and only the password
// behind index 0 changes.
TEST(MeterPasswords, MakeTheFirstOfEqualClassesTheDefault) {
    struct Case {
        std::vector<std::string> meter1;
        PasswordSet expected;
    };
    // Meters 1 and 2 form one class, 3 and 4 the other; the class met first wins the tie.
    const Case cases[] = {
        {kTextsA, {{0, {0, 0, 0}}, {3, {1, 1, 1}}, {4, {1, 1, 1}}}},
        {kTextsB, {{0, {0, 0, 0}}, {3, {1, 1, 1}}, {4, {1, 1, 1}}}},
    };
    for (const Case& c : cases) {
        // Picks the texts that meters 1 and 2 do not use, so the two classes always differ.
        const std::vector<std::string>& other = c.meter1 == kTextsA ? kTextsB : kTextsA;
        MeterTree meters;
        meters.Fill(0, kMeterM230, 4, 1, c.meter1);
        meters.Passwords(0, kMeterM230, 3, other).Passwords(0, kMeterM230, 4, other);
        const MeterTables area = PrepareMeterTables(meters.Keys());
        // The streamed first box names the case that failed.
        EXPECT_EQ(area.sets, std::vector<PasswordSet>{c.expected}) << c.meter1[0];
        EXPECT_EQ(area.passwords[0], c.meter1 == kTextsA ? kA : kB);
    }
}

// 64 M230 meters fill two channel-0 groups. Channel 1 gets one SEB meter with kTextsA and one SET
// meter with kTextsB, each type in its own group.
TEST(MeterPasswords, GiveGroupsWithEqualSetsOneSetIndex) {
    MeterTree meters;
    meters.Fill(0, kMeterM230, 64, 1, kTextsA);
    meters.Fill(1, kMeterSeb, 1, 1, kTextsA);
    meters.Fill(1, kMeterSet, 1, 2, kTextsB);
    const MeterTables area = PrepareMeterTables(meters.Keys());
    ASSERT_EQ(area.groups.size(), 4u);
    // Both channel-0 groups and the SEB group are all-default with the same triple.
    EXPECT_EQ(area.groups[0].setIndexes, (std::vector{0}));
    EXPECT_EQ(area.groups[1].setIndexes, (std::vector{0}));
    EXPECT_EQ(area.groups[2].setIndexes, (std::vector{0}));
    // Only the SET group holds kTextsB, so it alone gets a second set. Equal sets are stored once
    // and shared by index.
    EXPECT_EQ(area.groups[3].setIndexes, (std::vector{1}));
    EXPECT_EQ(area.sets, (std::vector<PasswordSet>{{{0, {0, 0, 0}}}, {{0, {1, 1, 1}}}}));
}

// CE102 boxes take any four byte values. CE303 boxes take six values that must be codes of digits,
// and the second box has a seventh item that is not read.
TEST(MeterPasswords, AcceptFourValuesForCe102AndSixDigitCodesForCe303) {
    MeterTree meters;
    meters.Fill(0, kMeterCe102, 1, 1, {"1,2,3,4", "0x10,0x20,0x30,0x40", "255,0,0,1"});
    meters.Fill(1, kMeterCe303, 1, 1, {"48,49,50,51,52,57", "0x39,57,57,57,57,57,7"});
    const MeterTables area = PrepareMeterTables(meters.Keys());
    EXPECT_EQ(area.passwords, (std::vector<PasswordBytes>{{1, 2, 3, 4, 0, 0},
                                                          {0x10, 0x20, 0x30, 0x40, 0, 0},
                                                          {255, 0, 0, 1, 0, 0},
                                                          {'0', '1', '2', '3', '4', '9'},
                                                          {'9', '9', '9', '9', '9', '9'}}));
    // The absent third box of a CE303 meter takes index 0.
    EXPECT_EQ(area.sets[1], (PasswordSet{{0, {3, 4, format::kAbsentPasswordIndex}}}));
}

// One spoiled setup: what labels the case, change alters the baseline tree, and expected is the
// message FailureOf must return, empty when the setup must pass.
struct FailureCase {
    const char* what;
    std::function<void(MeterTree&)> change;
    std::string expected;
};

// Two valid meters on each channel and a valid time server; each case spoils some settings.
void RunFailureCases(const std::vector<FailureCase>& cases) {
    // Each case starts from a fresh tree, so no change carries over into the next case.
    for (const FailureCase& c : cases) {
        MeterTree meters;
        meters.Fill(0, kMeterM230, 2, 1, kTextsA);
        meters.Fill(1, kMeterSet, 2, 1, kTextsB);
        // In this baseline TS_TYPE 3 passes with channel 1, where only SET meters are.
        meters.Tree()
            .Select("TS_CHAN", 1)
            .Select("TS_TYPE", 3)
            .Set("TS_ADDR", "1")
            .Set("TS_PASS", "1,2,3,4,5,6");
        // The change runs after the baseline is complete, so it can override any baseline setting.
        c.change(meters);
        EXPECT_EQ(FailureOf(meters.Keys()), c.expected) << c.what;
    }
}

// Each case spoils one baseline setting. Messages that carry a key, value or channel are built
// from the shared message prefixes.
TEST(MeterChecks, ReportEachFaultWithItsMessage) {
    RunFailureCases({
        {"valid", [](MeterTree&) {}, ""},
        {"box 2 empty",
         [](MeterTree& m) {
             // Box 2 is empty while boxes 1 and 3 hold text, and the message names the meter's
             // PASS key.
             m.Passwords(0, kMeterM230, 2, {"1,1,1,1,1,1", "", "1"});
         },
         kPasswordMissing + "CH0_M230_2_PASS"},
        {"five values", [](MeterTree& m) { m.Passwords(1, kMeterSet, 1, {"1,2,3,4,5"}); },
         kPasswordValue + "1,2,3,4,5" + kForMeterType + "SET"},
        {"CE102 five values",
         [](MeterTree& m) {
             // Adds a CE102 meter on channel 0 whose second box has five values, one more than
             // CE102 takes.
             m.Fill(0, kMeterCe102, 1, 1, {"1,2,3,4", "1,2,3,4,5", "1,2,3,4"});
         },
         kPasswordValue + "1,2,3,4,5" + kForMeterType + "CE102"},
        {"CE303 small values",
         [](MeterTree& m) {
             // The values 1 to 6 are not digit codes, so the first CE303 box fails even though the
             // second is valid.
             m.Fill(0, kMeterCe303, 1, 1, {"1,2,3,4,5,6", "48,48,48,48,48,48"});
         },
         kPasswordValue + "1,2,3,4,5,6" + kForMeterType + "CE303"},
        {"Cyrillic text kept as typed",
         [](MeterTree& m) { m.Passwords(0, kMeterM230, 1, {"пароль"}); },
         kPasswordValue + "\xEF\xE0\xF0\xEE\xEB\xFC" + kForMeterType + "M230"},
        {"address out of range", [](MeterTree& m) { m.Address(0, kMeterM230, 2, "256"); },
         kBadAddress + "CH0_M230_2."},
        {"address empty", [](MeterTree& m) { m.Address(1, kMeterSet, 1, ""); },
         kBadAddress + "CH1_SET_1."},
        {"address with letters", [](MeterTree& m) { m.Address(1, kMeterSet, 2, "0x1g"); },
         kBadAddress + "CH1_SET_2."},
        {"address repeated on a channel", [](MeterTree& m) { m.Fill(1, kMeterSeb, 1, 2, kTextsA); },
         kRepeatedAddress + "1"},
        {"address repeated in another spelling",
         [](MeterTree& m) { m.Address(0, kMeterM230, 2, "0x01"); }, kRepeatedAddress + "0"},
        {"no time-server channel", [](MeterTree& m) { m.Tree().Select("TS_CHAN", -1); },
         kNoTsChannel},
        {"time server type not on its channel", [](MeterTree& m) { m.Tree().Select("TS_TYPE", 1); },
         kNoTsMeters},
        {"time server on the other channel",
         [](MeterTree& m) { m.Tree().Select("TS_CHAN", 0).Select("TS_TYPE", 3); }, kNoTsMeters},
        {"time-server address", [](MeterTree& m) { m.Tree().Set("TS_ADDR", "256"); },
         kBadTsAddress},
        {"time-server password empty", [](MeterTree& m) { m.Tree().Set("TS_PASS", ""); },
         kBadTsPassword},
        {"time-server password malformed",
         [](MeterTree& m) { m.Tree().Set("TS_PASS", "1,2,3,4,5"); }, kBadTsPassword},
        {"time server unused",
         [](MeterTree& m) {
             // With TS_TYPE 0 the time-server checks are skipped, so having no channel and an
             // empty password still passes.
             m.Tree().Select("TS_TYPE", 0).Select("TS_CHAN", -1).Set("TS_PASS", "");
         },
         ""},
    });
}

// Each case spoils two or more settings, and the expected message shows which check the build runs
// first.
TEST(MeterChecks, StopAtTheFirstFaultInTheirFixedOrder) {
    // Empties the first box of SET meter 2 on channel 1.
    const auto noPassword = [](MeterTree& m) { m.Passwords(1, kMeterSet, 2, {""}); };
    // Gives M230 meter 1 on channel 0 the address 0, which the address check refuses.
    const auto badAddress = [](MeterTree& m) { m.Address(0, kMeterM230, 1, "0"); };
    RunFailureCases({
        {"counts before passwords",
         [&](MeterTree& m) {
             noPassword(m);
             // 64 M230, 64 SEB and 1 SET make 129 meters on channel 0, above the limit of 128. The
             // count fault wins over the missing password.
             m.Count(0, kMeterM230, 64).Count(0, kMeterSeb, 64).Count(0, kMeterSet, 1);
         },
         kCountAbove128},
        {"channel 0 before channel 1",
         [&](MeterTree& m) {
             noPassword(m);
             // A bad value on channel 0 is reported before the missing password on channel 1.
             m.Passwords(0, kMeterM230, 2, {"x"});
         },
         kPasswordValue + "x" + kForMeterType + "M230"},
        {"types in order, meters ascending",
         [](MeterTree& m) {
             // Adds M230 meters to channel 1 beside the SETs. M230 meter 2 is reported even though
             // SET meter 1 has the lower number, so types are checked in their fixed order before
             // meter numbers.
             m.Fill(1, kMeterM230, 2, 5, kTextsA);
             m.Passwords(1, kMeterSet, 1, {"x"}).Passwords(1, kMeterM230, 2, {"y"});
         },
         kPasswordValue + "y" + kForMeterType + "M230"},
        {"an empty box before a bad one of the same meter",
         [](MeterTree& m) {
             // Box 1 is malformed and box 3 is empty. The missing box wins, so emptiness is
             // checked over all boxes of a meter before any value.
             m.Passwords(0, kMeterM230, 1, {"x", "1,1,1,1,1,1", ""});
         },
         kPasswordMissing + "CH0_M230_1_PASS"},
        {"passwords before addresses",
         [&](MeterTree& m) {
             noPassword(m);
             badAddress(m);
         },
         kPasswordMissing + "CH1_SET_2_PASS"},
        {"addresses before the time server",
         [&](MeterTree& m) {
             badAddress(m);
             // Removing the time-server channel as well still leaves the address fault reported
             // first.
             m.Tree().Select("TS_CHAN", -1);
         },
         kBadAddress + "CH0_M230_1."},
        {"time-server checks in order",
         [](MeterTree& m) { m.Tree().Select("TS_TYPE", 1).Set("TS_ADDR", "").Set("TS_PASS", ""); },
         kNoTsMeters},
        {"time-server address before its password",
         [](MeterTree& m) { m.Tree().Set("TS_ADDR", "").Set("TS_PASS", ""); }, kBadTsAddress},
    });
}

// Both channels get the same Fill and so the same addresses. This passes because repeated
// addresses are only checked within one channel.
TEST(MeterChecks, AllowTheSameAddressOnBothChannels) {
    MeterTree meters;
    meters.Fill(0, kMeterM200, 3, 7);
    meters.Fill(1, kMeterM200, 3, 7);
    EXPECT_EQ(FailureOf(meters.Keys()), "");
}

// Building the area writes the address 1 back into the tree over the typed 7, and the item record
// is checked against the built bytes.
TEST(MeterChecks, SetTheMulticalAddressToOne) {
    MeterTree meters;
    meters.Count(0, kMeterM601, 1);
    meters.Tree().Entry("CH0_M601_1_NA").SetText("7");
    const std::vector<uint8_t> area = BuildArea(meters.Keys());
    EXPECT_EQ(meters.Tree().Text("CH0_M601_1_NA"), "1");
    EXPECT_EQ(ToHex(ItemRecord(area, 0x007E, 0x0008)), "00 06 01 01 20 75");
}

// Channel 1 holds at most 32 MS744 nodes. A count of 33 is refused by preparation before any meter
// is looked up, though the channel-0 M230 meter without passwords would fail later.
TEST(MeterChecks, RefuseMoreMs744ControllersThanTheTreeHoldsBeforeAnyLookup) {
    MeterTree meters;
    // A channel-0 meter without passwords would fail later; the count is checked first.
    meters.Count(0, kMeterM230, 1);
    meters.Count(1, kMeterMs744, 33);
    EXPECT_EQ(PrepareFailure(meters.Keys()), kCountRefused);

    // With channel 0 emptied and exactly 32 MS744 controllers, preparation succeeds with one
    // group.
    meters.Count(0, kMeterM230, 0);
    meters.Fill(1, kMeterMs744, 32);
    EXPECT_EQ(PrepareMeterTables(meters.Keys()).groups.size(), 1u);
}

// A one-byte count cannot hold 256 passwords; such an area is far above the meter area's 2048
// bytes, so it is refused with the size message instead of being written with a wrong count.
// The time server's password, whose format the build checks, is reported before it.
TEST(MeterChecks, RefuseMorePasswordsThanOneByteCountsAfterTheTimeServerPassword) {
    const struct {
        int count;
        const char* timeServerPassword;  // none: no time server
        const std::string& message;
    } cases[] = {
        {85, nullptr, ""},
        {86, nullptr, kTooLarge},
        {86, "1,2,3,4,5,6", kTooLarge},
        {86, "abc", kBadTsPassword},
        {86, "1,2,3,4,5", kBadTsPassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " meters, time server password "
                                          << (c.timeServerPassword ? c.timeServerPassword : "-"));
        MeterTree meters;
        // Each meter k gets address k and the boxes k,0,0,0,0,1 to k,0,0,0,0,3. Every box
        // therefore adds a new distinct password, three per meter.
        meters.Count(0, kMeterM230, c.count);
        for (int k = 1; k <= c.count; ++k) {
            const std::string base = std::to_string(k) + ",0,0,0,0,";
            meters.Address(0, kMeterM230, k, std::to_string(k))
                .Passwords(0, kMeterM230, k, {base + "1", base + "2", base + "3"});
        }
        // The time server goes on channel 0 with type 1 and address 1, alongside the M230 meters;
        // only its password varies between cases.
        if (c.timeServerPassword != nullptr) {
            meters.Tree()
                .Select("TS_CHAN", 0)
                .Select("TS_TYPE", 1)
                .Set("TS_ADDR", "1")
                .Set("TS_PASS", c.timeServerPassword);
        }
        // 85 meters give 255 passwords, 86 give 258.
        EXPECT_EQ(FailureOf(meters.Keys()), c.message);
    }
}

// Whatever the boxes hold, the area is either refused with one of its messages or written whole.
TEST(MeterChecks, AnswerAnyBoxTextWithAMessageOrAWholeArea) {
    // The texts cover empty, blank and comma-only input, signs, base prefixes, values at and
    // beyond byte and 32-bit limits, stray blanks, non-ASCII bytes, an embedded zero byte and too
    // many items.
    const std::string texts[] = {"",
                                 " ",
                                 ",",
                                 ",,",
                                 "0",
                                 "-0",
                                 "-1",
                                 "0x",
                                 "0x0",
                                 "08",
                                 "1,2,3,4,5,6",
                                 "48,49,50,51,52,53",
                                 "1,2,3,4",
                                 "256",
                                 "4294967295",
                                 "4294967296",
                                 "99999999999999999999",
                                 " 1",
                                 "1 ",
                                 "\xFF\xFE",
                                 std::string("1\0", 2),
                                 "1,2,3,4,5,6,7,8"};
    // A failure counts as known if it starts with one of these prefixes. An empty failure means
    // the area was built whole.
    const std::set<std::string> prefixes = {kPasswordMissing, kPasswordValue, kBadAddress,
                                            kRepeatedAddress, kBadTsPassword};
    // For M230 the time server uses type 1; for the other types type 0 turns it off, yet TS_PASS
    // still receives each text.
    for (int type : {kMeterM230, kMeterM200, kMeterCe102, kMeterCe303}) {
        MeterTree meters;
        meters.Fill(0, type, 2);
        meters.Tree().Select("TS_CHAN", 0).Set("TS_ADDR", "1");
        meters.Tree().Select("TS_TYPE", type == kMeterM230 ? 1 : 0);
        // The same tree is reused across texts. Each pass overwrites meter 1's address, meter 2's
        // three boxes and TS_PASS.
        for (const std::string& text : texts) {
            // The texts go into the controls as bytes, not through the UTF-8 helpers.
            TreeFixture& tree = meters.Tree();
            tree.Entry(MeterTree::MeterKey(0, type, 1, "NA")).SetText(text);
            // Boxes are set only for types whose meters have password boxes.
            if (PasswordBoxes(type) > 0) {
                for (int box = 0; box < 3; ++box) {
                    tree.Entry(MeterTree::MeterKey(0, type, 2, "PASS")).SetPassword(box, text);
                }
            }
            tree.Entry("TS_PASS").SetText(text);
            const std::string failure = FailureOf(meters.Keys());
            const bool known =
                failure.empty() ||
                std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
                    return failure.compare(0, prefix.size(), prefix) == 0;
                });
            EXPECT_TRUE(known) << "type " << type << ", text \"" << text << "\": " << failure;
        }
    }
}

// The format's table of meter types must agree with the meter nodes the catalogue builds.
TEST(MeterFormats, AgreeWithTheCatalogueAndKeepGroupCodesApart) {
    // For every channel and meter type, the format table is checked against the entries the tree
    // creates.
    TreeFixture tree;
    std::set<int> codes;
    for (int c = 0; c < kExchangeChannelCount; ++c) {
        for (int t = 0; t < kMeterTypeCount; ++t) {
            const format::MeterFormat& layout = format::FormatOf(t);
            const std::string what = MeterTree::MeterKey(c, t, 1, "");
            // Every group index a channel could need is checked, from zero up to the channel's
            // maximum meter count divided by the group size.
            for (int g = 0; g < kMaxChannelMeters / format::kMetersPerGroup; ++g) {
                const int code = format::GroupCodeOf(c, t, g);
                // insert returns false for a code already seen, so any two channel, type and group
                // combinations that share a code fail here.
                EXPECT_TRUE(codes.insert(code).second) << what << " group " << g;
                EXPECT_NE(code, format::kPasswordSection);
                EXPECT_NE(code, format::kMs744Section);
            }
            const auto* address =
                dynamic_cast<const CEditNumberEntry*>(tree.Root().FindEntry(what + "NA"));
            // A type with an address entry must allow as many meters as its node count. A type
            // without one must allow zero meters on that channel.
            EXPECT_EQ(address == nullptr ? 0 : kMeterTypes[static_cast<size_t>(t)].nodeCount,
                      layout.maxMeters[static_cast<size_t>(c)])
                << what;
            if (address == nullptr) {
                continue;  // no MS744 controllers on channel 0
            }
            // This is the largest address the format's byte width can hold: a width of 1 gives 255
            // and a width of 2 gives 65535. It is computed in 64 bits so that a four-byte width
            // does not overflow.
            const uint64_t widest = (uint64_t{1} << (8 * layout.addressWidth)) - 1;
            EXPECT_LE(address->Maximum(), widest) << what;
            const auto* passwords =
                dynamic_cast<const CPWDEntry*>(tree.Root().FindEntry(what + "PASS"));
            // The password, correction and journal entries must exist exactly when the format
            // carries the matching password bytes or masks.
            EXPECT_EQ(passwords != nullptr, layout.passwordBytes > 0) << what;
            EXPECT_EQ(tree.Root().FindEntry(what + "AUTO_CORR") != nullptr, layout.correctionMask)
                << what;
            EXPECT_EQ(tree.Root().FindEntry(what + "POLL") != nullptr, layout.journalMasks) << what;
            EXPECT_EQ(tree.Root().FindEntry(what + "STAT") != nullptr, layout.journalMasks) << what;
        }
    }
}

}  // namespace
}  // namespace quillon
