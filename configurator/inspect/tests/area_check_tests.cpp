/*
 * Tests CheckArea on hand-written meter areas from area_bytes.h and on local and external areas
 * built from a fixture tree. The helpers turn a problem list into text for failure messages, or
 * into a set of offsets for comparison. The damage tests flip one byte per case and compare the
 * set of offsets the checker names. The last test flips every byte with three masks and cuts the
 * area at every length, and expects at least one problem each time.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "area_bytes.h"
#include "inspect/area_report.h"
#include "setup_fixture.h"

namespace quillon::inspect {
namespace {

using testing::Area;
using testing::Record;

// Each problem becomes one "offset: text" line. Comparing the result with "" passes only for an
// empty list and prints every problem when it fails.
std::string Describe(const std::vector<AreaProblem>& problems) {
    std::string text;
    for (const AreaProblem& problem : problems) {
        text += std::to_string(problem.offset) + ": " + problem.text + "\n";
    }
    return text;
}

// A set, so several problems at one offset count once and their order does not matter.
std::set<size_t> Offsets(const std::vector<AreaProblem>& problems) {
    std::set<size_t> offsets;
    for (const AreaProblem& problem : problems) {
        offsets.insert(problem.offset);
    }
    return offsets;
}

TEST(AreaBytes, WritesARecordWithItsSizeAndChecksum) {
    // Record("FF") has one payload byte, so the size field is 1 + 4 = 5, written high byte first
    // as 00 05. The CRC-16/Modbus over 00 05 FF follows, low byte first, as 32 D0.
    EXPECT_EQ(Record("FF"), testing::Hex("00 05 FF 32 D0"));
}

// The fixture writes a 100-byte schedule file into a scratch folder and fills a tree with local
// and external settings, handing SetExternal that file's path.
class BuiltAreas : public ::testing::Test {
protected:
    void SetUp() override {
        m_schedule = m_folder.Write("schedule.bin", std::string(100, '\x5A'));
        testing::SetLocal(m_tree);
        testing::SetExternal(m_tree, m_schedule);
    }

    testing::ScratchFolder m_folder;
    std::filesystem::path m_schedule;
    testing::Tree m_tree;
};

TEST_F(BuiltAreas, AreSoundForEveryKindOfChannelAndTable) {
    const struct {
        const char* name;
        std::function<void(testing::Tree&)> change;
    } cases[] = {
        {"as set up", [](testing::Tree&) {}},
        {"modem channels",
         [](testing::Tree& t) {
             t.Select("LOC_MAIN_CHAN_TYPE", 1).Set("LOC_MAIN_CHAN_APN", "apn.example");
             t.Select("EXT_MAIN_CHAN_TYPE", 1).Set("EXT_MAIN_CHAN_APN", "a");
             t.Select("EXT_RSV_CHAN_TYPE", 1).Set("EXT_RSV_CHAN_APN", "ап");
         }},
        {"every event ignored, every flag set",
         [](testing::Tree& t) {
             for (const char* key :
                  {"BBLOG_COD_COLD_RESET", "BBLOG_COD_BAT_FAIL", "BBLOG_COD_TIME_SET_RLT",
                   "BBLOG_COD_TIME_COR_RLT", "BBLOG_COD_TIME_NOT_ADEQ", "BBLOG_EV_TIME_NOT_ADEQ",
                   "EXT_SYSLOG", "EXT_TCORR", "EVR_REC", "EVR_COOKIE", "EVR_LAST"}) {
                 t.Check(key);
             }
         }},
        {"both exchange channels with meters",
         [](testing::Tree& t) {
             t.Select("CH0_GROUP", 1).Set("CH0_M230_NUM", "100").Set("CH0_SEB_NUM", "28");
             t.Set("CH0_SET_NUM", "0");
             t.Select("CH1_GROUP", 3).Set("CH1_MS744_NUM", "10");
             t.Select("CH0_UART_SPEED", 6).Select("CH1_UART_PARITY_BIT", 5);
         }},
        {"channel access on channel 0", [](testing::Tree& t) { t.Select("CH0_GROUP", 6); }},
    };
    // Each case starts from a fresh tree with the same base settings, so one case's changes never
    // reach the next. The fixture's m_tree stays untouched here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Tree tree;
        testing::SetLocal(tree);
        testing::SetExternal(tree, m_schedule);
        c.change(tree);
        const auto local = testing::BuildLocal(tree);
        const auto external = testing::BuildExternal(tree);
        // Both areas built from the changed tree must pass the checker with no problem at all.
        EXPECT_EQ(Describe(CheckArea(local, AreaKind::kLocal)), "");
        EXPECT_EQ(Describe(CheckArea(external, AreaKind::kExternal)), "");
    }
}

TEST(MeterAreaCheck, FindsNothingInWellFormedMeterAreas) {
    // The 32 bytes of EmptyMeterArea are two 6-byte records (2 payload, 2 size, 2 CRC) plus
    // kAreaFrameSize, which is therefore 20. For TwoMeterArea the record sizes
    // 18+18+6+24+14+23+7+6+8 = 124, plus 20, give 144.
    EXPECT_EQ(testing::TwoMeterArea().size(), 144u);
    EXPECT_EQ(Describe(CheckArea(testing::TwoMeterArea(), AreaKind::kMeter)), "");
    EXPECT_EQ(testing::EmptyMeterArea().size(), 32u);
    EXPECT_EQ(Describe(CheckArea(testing::EmptyMeterArea(), AreaKind::kMeter)), "");
}

TEST(MeterAreaCheck, AcceptsTheUnreferencedMs744SpeedOnlyWhereItStandsWithoutAnMs744Section) {
    // With an MS744 section the speed record is reached through its directory; a second one
    // standing alone is bytes no offset reaches.
    const auto withSection = Area({
        Record("00 01  00 13 00 00 00 06"),                     // 18 -> 30
        Record("00 02  00 0D 00 00 00 0C  00 1B 00 00 00 0C"),  // 30: 0x000D -> 48, 0x001B -> 54
        Record("FF FF"),                                        // 48: journal options
        Record("02 00"),                                        // 54: speed
        Record("00 00"),                                        // 60: a stray speed record
    });
    // The records lie at 18 (12 bytes), 30 (18), 48, 54 and 60 (6 each), with the area checksum at
    // 66. Only the 6-byte record at 60 is left unreached, which matches the count in the expected
    // text.
    const auto problems = CheckArea(withSection, AreaKind::kMeter);
    ASSERT_EQ(problems.size(), 1u) << Describe(problems);
    EXPECT_EQ(problems[0].offset, 60u);
    EXPECT_EQ(problems[0].text, "6 байт, к которым не ведёт ни одно смещение");

    // Without it the record must follow the section table at once.
    const auto misplaced = Area({Record("00 00"), Record("01 02 03 04"), Record("00 00")});
    // Here the 6-byte section table at 18 is followed by an 8-byte record at 24, so the speed
    // record lands at 32. Both records after the table are reported as unreached.
    EXPECT_EQ(Offsets(CheckArea(misplaced, AreaKind::kMeter)), (std::set<size_t>{24, 32}))
        << Describe(CheckArea(misplaced, AreaKind::kMeter));
}

// One damaged byte, and where the checker must point.
struct Damage {
    // Name shown by SCOPED_TRACE when a case fails.
    const char* name;
    size_t at;
    // XORed into the byte at position at, so any nonzero mask changes that byte.
    uint8_t xorMask;
    // Every offset the checker must report, and no others.
    std::set<size_t> expected;
};

void ExpectDamageFound(const std::vector<uint8_t>& sound, AreaKind kind,
                       std::span<const Damage> damages) {
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each damage starts from a fresh copy of the sound bytes, so damages never add up. at()
        // throws when the position lies beyond the area.
        auto bytes = sound;
        bytes.at(damage.at) ^= damage.xorMask;
        const auto problems = CheckArea(bytes, kind);
        EXPECT_EQ(Offsets(problems), damage.expected) << Describe(problems);
    }
}

// Worked cases. The address table record at 121 holds its size at 121-122, its count at 123, the
// addresses at 124-125 and its CRC at 126-127. Raising the size at 122 by one moves the next
// record's start to 127. The set reference record at 128 holds its count at 130 and the set index
// at 131; XOR 0x07 turns index 0 into 7 while only one set exists. The byte at 143 is the high
// byte of the area checksum, so only 142 is reported.
TEST(MeterAreaCheck, PointsAtTheDamagedRecordOffsetOrFrame) {
    // Positions in the two-meter area: directory of group 0x0014 at 60 with its address-table
    // offset at 66, address table at 121, area checksum at 142.
    const Damage damages[] = {
        {"signature", 3, 0x01, {0, 142}},
        {"a network address", 124, 0x40, {121, 142}},
        {"the address table's checksum", 126, 0x01, {121, 142}},
        {"the area checksum", 143, 0x80, {142}},
        {"an offset into the next record", 69, 0x0F, {60, 66, 121, 142}},
        {"an offset out of the area", 66, 0x80, {60, 66, 121, 142}},
        {"a set offset inside its record", 90, 0x01, {84, 87, 142}},
        {"a size field", 122, 0x01, {121, 127, 142}},
        {"a password set reference", 131, 0x07, {128, 142}},
    };
    // The offsets at 87 and 66 are the starts of the four-byte fields that bytes 90, 66 and 69
    // belong to.
    ExpectDamageFound(testing::TwoMeterArea(), AreaKind::kMeter, damages);
}

TEST_F(BuiltAreas, PointAtTheDamagedRecordOffsetOrFrame) {
    // The local area is built from the fixture tree. Its offsets depend on the strings SetLocal
    // gives, so the positions named in the list below hold only for that tree.
    const auto local = testing::BuildLocal(m_tree);
    // Local area: section table at 18, directory at 30 with the GID offset at 36, GID at 54,
    // main channel at 63 with its SYS offset at 72, SYS string at 103.
    const size_t end = local.size() - 2;
    const Damage damages[] = {
        {"the GID", 57, 0x01, {54, end}},
        {"the GID offset", 39, 0x02, {30, 36, 54, end}},
        {"the SYS offset", 75, 0x01, {63, 72, 103, end}},
        {"the total size", 17, 0x01, {end, end + 2}},
        {"a channel entry count", 65, 0x01, {63, 65, end}},
    };
    ExpectDamageFound(local, AreaKind::kLocal, damages);
}

TEST_F(BuiltAreas, ReportATruncatedAreaWhereItsBytesEnd) {
    auto local = testing::BuildLocal(m_tree);
    // The cut falls inside the area, before the checksum the size field promises.
    local.resize(100);
    const auto problems = CheckArea(local, AreaKind::kLocal);
    ASSERT_FALSE(problems.empty());
    // The last problem is placed at 100, the first offset with no byte behind it.
    EXPECT_EQ(problems.back().offset, 100u) << Describe(problems);
}

}  // namespace
}  // namespace quillon::inspect

namespace quillon::inspect {
namespace {

// The area checksum covers every byte, so no single changed byte goes unnoticed, wherever it
// leads the walk; and no prefix of an area is taken for a whole one.
TEST(MeterAreaCheck, NoticesEveryChangedByteAndEveryShortenedArea) {
    // 144 positions times three masks make 432 damaged copies, each of which must give at least
    // one problem.
    const auto sound = testing::TwoMeterArea();
    for (size_t at = 0; at < sound.size(); ++at) {
        for (const uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
            auto bytes = sound;
            bytes[at] ^= mask;
            EXPECT_FALSE(CheckArea(bytes, AreaKind::kMeter).empty()) << at;
        }
    }
    // The prefixes run from empty up to 143 bytes, so a cut that drops only the last checksum byte
    // is covered too.
    for (size_t size = 0; size < sound.size(); ++size) {
        // A view of the first size bytes of the sound area, with no copy made.
        const std::span<const uint8_t> prefix(sound.data(), size);
        EXPECT_FALSE(CheckArea(prefix, AreaKind::kMeter).empty()) << size;
    }
}

}  // namespace
}  // namespace quillon::inspect
