// The schedule table record and the schedule file it copies.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "external_area_fixture.h"
#include "image/external_area.h"
#include "image/schedule_file.h"

namespace quillon {
namespace {

using testing::HexBytes;
using testing::RecordOf;
using testing::TempFolder;
using testing::ToHex;

// Two Ethernet channels with one-character texts and no exchange channel in use, without the
// schedule record.
constexpr size_t kAreaWithoutSchedule = 265;

using ExternalSchedule = testing::ExternalAreaTest;

// A 100-byte table gives a 104-byte record: a size field of 0x0068 = 104, the table, and two
// closing bytes. The area grows by exactly that record.
TEST_F(ExternalSchedule, CopiesTheWholeFileByteForByte) {
    std::vector<uint8_t> table(100);
    for (size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<uint8_t>(i);
    }
    testing::WriteFile(m_schedule, table);
    const std::vector<uint8_t> area = Build();
    EXPECT_EQ(area.size(), kAreaWithoutSchedule + 104);

    std::vector<uint8_t> expected = HexBytes("00 68");
    expected.insert(expected.end(), table.begin(), table.end());
    expected.push_back(0x66);
    expected.push_back(0x73);
    EXPECT_EQ(ToHex(RecordOf(area, testing::kScheduleId)), ToHex(expected));
}

// The record size 00 05 is the one-byte file plus the 4-byte frame, so the Cyrillic path did reach
// the file.
TEST_F(ExternalSchedule, OpensANameWithCyrillicLettersAsTheFileSystemSpellsIt) {
    const std::filesystem::path folder = m_folder / "расписание";
    std::filesystem::create_directory(folder);
    testing::WriteFile(folder / "т.bin", {0xAB});
    m_tree.Set("TIME_TABLE", (folder / "т.bin").string());
    EXPECT_EQ(ToHex(RecordOf(Build(), testing::kScheduleId)), "00 05 AB 33 2F");
}

// A missing file and a folder both fail at the open step, because ReadProblem is consulted before
// the stream is opened.
TEST_F(ExternalSchedule, RefusesANameThatDoesNotLeadToARegularFile) {
    std::filesystem::create_directory(m_folder / "folder");
    const struct {
        std::filesystem::path name;
        std::string message;
    } cases[] = {
        {m_folder / "missing.bin", testing::kCannotOpenSchedule},
        {m_folder / "folder", testing::kCannotOpenSchedule},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.string());
        m_tree.Set("TIME_TABLE", c.name.string());
        EXPECT_EQ(Failure(), c.message);
    }
}

// An empty file gives the bare frame, with size field 4 and no payload.
TEST_F(ExternalSchedule, CopiesAnEmptyFileAsARecordWithoutPayload) {
    testing::WriteFile(m_folder / "empty.bin", {});
    m_tree.Set("TIME_TABLE", (m_folder / "empty.bin").string());
    EXPECT_EQ(ToHex(RecordOf(Build(), testing::kScheduleId)), "00 04 00 73");
}

TEST_F(ExternalSchedule, RefusesAFileItMayNotRead) {
    // The superuser can read a file with no permissions, so the open would not fail.
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser reads every file";
    }
    std::filesystem::permissions(m_schedule, std::filesystem::perms::none);
    EXPECT_EQ(Failure(), testing::kCannotOpenSchedule);
}

// The area is measured without a schedule record, but its writer needs one: the failure comes
// after the area's other checks, as the writer's would.
TEST_F(ExternalSchedule, RefusesAnEmptyNameAfterTheAreasOtherChecks) {
    // With an empty name, the open message shows only while every other check passes; a bad parity
    // selection then wins.
    m_tree.Set("TIME_TABLE", "");
    EXPECT_EQ(Failure(), testing::kCannotOpenSchedule);
    m_tree.Select("CH1_UART_PARITY_BIT", -1);
    EXPECT_EQ(Failure(), testing::kWrongParity);
}

// Unlike an empty name, a missing file fails when the area is measured, so it stays ahead of the
// parity error.
TEST_F(ExternalSchedule, RefusesAMissingFileWhereTheAreaIsMeasured) {
    std::filesystem::remove(m_schedule);
    EXPECT_EQ(Failure(), testing::kCannotOpenSchedule);
    m_tree.Select("CH1_UART_PARITY_BIT", -1);
    EXPECT_EQ(Failure(), testing::kCannotOpenSchedule);
}

TEST_F(ExternalSchedule, EncodesAreasAbove2048BytesUpTo65535) {
    testing::WriteFile(m_schedule, std::vector<uint8_t>(3000, 0x77));
    EXPECT_EQ(Build().size(), kAreaWithoutSchedule + 3004);

    // The largest file that the 16-bit total still describes.
    testing::WriteFile(m_schedule, std::vector<uint8_t>(0xFFFF - kAreaWithoutSchedule - 4, 1));
    EXPECT_EQ(Build().size(), 0xFFFFu);
}

// A file longer than any area can hold is not read: the area's size message comes after the
// area's other checks, as Save Setup's would.
TEST_F(ExternalSchedule, RefusesAFileLongerThanAnyAreaWithoutReadingIt) {
    // A 0x10000-byte file gives the size message, yet that message comes after the other checks,
    // so a bad parity selection replaces it.
    testing::WriteFile(m_schedule, std::vector<uint8_t>(0x10000, 1));
    EXPECT_EQ(Failure(), testing::kAreaTooLarge);
    m_tree.Select("CH1_UART_PARITY_BIT", -1);
    EXPECT_EQ(Failure(), testing::kWrongParity);

    // A 0xFFFF-byte file is still read in full; its area is larger than 0xFFFF only in
    // EncodedSize, and that is left to the limit check.
    testing::WriteFile(m_schedule, std::vector<uint8_t>(0xFFFF, 1));
    m_tree.Select("CH1_UART_PARITY_BIT", 0);
    const format::ExternalArea area = ReadExternalArea(m_tree.Keys());
    EXPECT_EQ(area.schedule.table.size(), 0xFFFFu);
    EXPECT_GT(format::EncodedSize(area), 0xFFFFu);
}

TEST(ReadScheduleFile, ReadsExactlyTheMeasuredLengthOrFails) {
    const testing::TempFolder folder;
    const std::filesystem::path path = folder / "schedule.bin";
    testing::WriteFile(path, {9, 8, 7, 6});

    EXPECT_EQ(MeasureScheduleFile(path), 4u);
    EXPECT_EQ(ReadScheduleFile(path, 4), (std::vector<uint8_t>{9, 8, 7, 6}));
    // Lengths 0 and 3 fail because peek finds a further byte; lengths 5 and 100 fail because
    // gcount comes up short.
    for (size_t length : {0u, 3u, 5u, 100u}) {
        SCOPED_TRACE(length);
        try {
            ReadScheduleFile(path, length);
            ADD_FAILURE() << "read a file of 4 bytes as " << length;
        } catch (const SetupFailure& failure) {
            EXPECT_EQ(failure.Message(), testing::kCannotReadSchedule);
        }
    }
}

}  // namespace
}  // namespace quillon
