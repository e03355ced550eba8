// quillon --diff: the meaning of two values, and the program run on pairs of files.
#include "cli/settings_diff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/tests/quillon_program.h"
#include "settings/ini_file.h"
#include "settings/testing/temp_folder.h"
#include "settings/testing/tree_fixture.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::QuillonProgram;
using testing::ReadBytes;
using testing::TreeFixture;
using testing::WriteBytes;

struct ValueCase {
    std::string line;  // "KEY=" of an INI line, the key as --set takes it
    std::string key;   // the entry's key
    // Index handed to SameSettingValue: -1 where the INI key has no trailing box number, otherwise
    // that number less one (PASS1 gives 0, PASS3 gives 2).
    int box;
    std::string a;
    std::string b;
    bool same;
};

TEST(SameSettingValue, ComparesWhatTheCommunicatorReceives) {
    // Numbers compare by value rather than spelling: 258 and 0x0102 are both 258, and 010 is read
    // as octal, so it equals 8; TS_PASS likewise matches 0x31,0x32 with 49,50.
    const std::vector<ValueCase> cases = {
        {"LOC_GID=", "LOC_GID", -1, "258", "0x0102", true},
        {"LOC_GID=", "LOC_GID", -1, "0x0102", "0x0103", false},
        {"LOC_GID=", "LOC_GID", -1, "12a", "12", false},  // not a valid number: its text
        {"CH0_M230_NUM=", "CH0_M230_NUM", -1, "010", "8", true},
        {"CH0_M230_1_PASS1=", "CH0_M230_1_PASS", 0, "0x30,,0x30,48,48,48,48", "48,48,48,48,48,48",
         true},
        {"CH0_M230_1_PASS1=", "CH0_M230_1_PASS", 0, "1,2,3,4,5,6,7", "1,2,3,4,5,6", true},
        {"CH0_M230_1_PASS1=", "CH0_M230_1_PASS", 0, "1,2,3,4,5,6", "2,1,3,4,5,6", false},
        {"CH0_M230_1_PASS3=", "CH0_M230_1_PASS", 2, "1,2,x", "1,2", false},
        {"TS_PASS=", "TS_PASS", -1, "0x31,0x32", "49,50", true},
        {"LOC_MAIN_CHAN_IP=", "LOC_MAIN_CHAN_IP", -1, "10.0..1", "10.0.0.1", true},
        {"LOC_MAIN_CHAN_IP=", "LOC_MAIN_CHAN_IP", -1, "10.0.0.1", "10.0.0.2", false},
        {"LOC_MAIN_CHAN_SYS=", "LOC_MAIN_CHAN_SYS", -1, "KOMM", "\"KOMM\"", true},
        {"LOC_MAIN_CHAN_SYS=", "LOC_MAIN_CHAN_SYS", -1, "KOMM", "komm", false},
        {"CH0_GROUP=", "CH0_GROUP", -1, "1", "12", true},
        {"CH0_GROUP=", "CH0_GROUP", -1, "1", "2", false},
        {"CH0_M230_1_AUTO_CORR=", "CH0_M230_1_AUTO_CORR", -1, "1", "0", false},
    };
    for (const ValueCase& c : cases) {
        // Fresh fixtures for each case, so a value set by an earlier case cannot leak into the
        // next comparison.
        TreeFixture a;
        TreeFixture b;
        // Each value goes through INI parsing as a one-line [SET] section with CRLF endings rather
        // than being set on the entry directly.
        ApplyIniText("[SET]\r\n" + c.line + c.a + "\r\n", a.Keys());
        ApplyIniText("[SET]\r\n" + c.line + c.b + "\r\n", b.Keys());
        EXPECT_EQ(SameSettingValue(a.Entry(c.key), b.Entry(c.key), c.box), c.same)
            << c.line << c.a << " / " << c.b;
    }
}

using QuillonDiff = QuillonProgram;

TEST_F(QuillonDiff, PrintsEachDifferenceOfTwoIniFilesWithItsKeyAndCaptionPath) {
    // The copy changes the IP and adds LOC_GID=258; only the IP is expected in the output because,
    // as the second half shows, 258 is the same GID as the site's 0x0102.
    const std::string changed =
        SiteWith("LOC_MAIN_CHAN_IP=192.168.10.20", "LOC_MAIN_CHAN_IP=192.168.10.30\r\nLOC_GID=258");
    Outcome run = Run({"--diff", "examples/site.ini", changed});
    // Status 1 means differences were found, 0 none, and 2, as the last test shows, a file that
    // cannot be compared.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "--- examples/site.ini\n+++ " + changed +
                  "\n"
                  "LOC_MAIN_CHAN_IP: Конфигурация каналов связи(loc) › Основной канал › IP\n"
                  "- 192.168.10.20\n"
                  "+ 192.168.10.30\n");

    // The same configuration in other words: 258 is the GID 0x0102.
    SiteWith("LOC_GID=0x0102", "LOC_GID=258");
    run = Run({"--diff", "examples/site.ini", Path("site.ini")});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(QuillonDiff, ComparesOnlyWhatASetupFileHoldsAndItsScheduleTable) {
    // Saving the unchanged example gives a setup file whose content should match the INI file on
    // the left.
    ASSERT_EQ(Run({"--load-ini", "examples/site.ini", "--save-setup", Path("site.s19")}).status, 0);
    // Even with no differences, comparing with a setup file lists what that file cannot hold:
    // channel addresses and APNs unused by the channel type, entries beyond the set counts, meter
    // counts of types the channel's group does not serve, and the TIME_TABLE file name.
    const std::string leftOut =
        "Не сравнивались настройки, которых нет в файле настроек:\n"
        "  адреса и APN каналов связи, которые их тип канала не использует: LOC_MAIN_CHAN_APN, "
        "LOC_RSV_CHAN_IP, LOC_RSV_CHAN_GATE, LOC_RSV_CHAN_MASK, EXT_MAIN_CHAN_APN, "
        "EXT_RSV_CHAN_IP, EXT_RSV_CHAN_GATE, EXT_RSV_CHAN_MASK\n"
        "  счётчики и контроллеры после заданных количеств: 1562 ТУ, 5954 настроек\n"
        "  количества счётчиков тех типов, которые группа устройств канала не обслуживает: "
        "CH0_M200_NUM, CH0_M601_NUM, CH0_CE102_NUM, CH0_CE303_NUM, CH1_M230_NUM, CH1_SEB_NUM, "
        "CH1_SET_NUM, CH1_M200_NUM, CH1_M601_NUM, CH1_CE102_NUM, CH1_CE303_NUM\n"
        "  имя файла таблицы расписания (файл настроек хранит саму таблицу): TIME_TABLE\n";
    Outcome run = Run({"--diff", "examples/site.ini", Path("site.s19")});
    // Status stays 0: the list of uncompared settings is not counted as a difference.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, leftOut);

    // A unit with another address, another APN of its modem channel (which its area does not
    // hold) and a schedule table differing in one byte.
    std::string schedule = ReadBytes(fs::path(QB_SOURCE_DIR) / "examples" / "schedule.bin");
    // Flipping the low bit of byte 5 keeps the table 48 bytes long and makes byte 5 the first that
    // differs, which both expected lines report.
    schedule[5] = static_cast<char>(schedule[5] ^ 1);
    WriteBytes(m_folder / "schedule.bin", schedule);
    ASSERT_EQ(Run({"--load-ini", "examples/site.ini", "--set", "LOC_MAIN_CHAN_IP=10.0.0.5", "--set",
                   "LOC_MAIN_CHAN_APN=other", "--set", "TIME_TABLE=" + Path("schedule.bin"),
                   "--save-setup", Path("unit.s19")})
                  .status,
              0);
    // The setup file is the left side here, so its values are the - lines, and the uncompared list
    // still follows the differences.
    run = Run({"--diff", Path("unit.s19"), "examples/site.ini"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out,
              "--- " + Path("unit.s19") +
                  "\n+++ examples/site.ini\n"
                  "LOC_MAIN_CHAN_IP: Конфигурация каналов связи(loc) › Основной канал › IP\n"
                  "- 10.0.0.5\n"
                  "+ 192.168.10.20\n"
                  "TIME_TABLE: Таблица расписания\n"
                  "- таблица из файла настроек: 48 байт, отличается с байта 5\n"
                  "+ examples/schedule.bin: 48 байт, отличается с байта 5\n" +
                  leftOut);

    // Two setup files: the same, whatever their line type.
    std::string marked = ReadBytes(m_folder / "site.s19");
    // The first line sits at position 0; each later line is found as "\n:3", so ++at steps from
    // the newline to the colon before it is replaced by S.
    for (size_t at = marked.find(":3"); at != std::string::npos; at = marked.find("\n:3", at)) {
        marked[at == 0 ? 0 : ++at] = 'S';
    }
    WriteBytes(m_folder / "marked.s19", marked);
    // The same content with other line markers must compare equal.
    run = Run({"--diff", Path("site.s19"), Path("marked.s19")});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(QuillonDiff, ExitsWithTwoOnAFileItCannotCompare) {
    ASSERT_EQ(Run({"--load-ini", "examples/site.ini", "--save-setup", Path("site.s19")}).status, 0);
    std::string damaged = ReadBytes(m_folder / "site.s19");
    // Cutting the file from the line that holds address 0x3F800, the local area's base, on leaves
    // that area out, which the expected problem list reports.
    damaged.erase(damaged.find(":3250003F800"));
    WriteBytes(m_folder / "damaged.s19", damaged);
    WriteBytes(m_folder / "notes.txt", "just some words\n");
    WriteBytes(m_folder / "empty.ini", "");
    // Each case must end with status 2, nothing on standard output and exactly its message on
    // standard error; a folder is reported as a file that cannot be opened, and an empty file as
    // neither an INI nor a setup file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Path("missing.ini"), "Не удается открыть файл " + Path("missing.ini") + ".\n"},
        {m_folder.Path().string(), "Не удается открыть файл " + m_folder.Path().string() + ".\n"},
        {Path("notes.txt"),
         "quillon: " + Path("notes.txt") + " - не INI-файл и не файл настроек (S-record)\n"},
        {Path("empty.ini"),
         "quillon: " + Path("empty.ini") + " - не INI-файл и не файл настроек (S-record)\n"},
        {Path("damaged.s19"), "Файл настроек " + Path("damaged.s19") +
                                  " не сравнивается. Проблемы (1):\n"
                                  "  0x0003F800: в файле нет области\n"},
    };
    for (const auto& [file, message] : cases) {
        const Outcome run = Run({"--diff", "examples/site.ini", file});
        EXPECT_EQ(run.status, 2) << file;
        EXPECT_EQ(run.out, "") << file;
        EXPECT_EQ(run.err, message) << file;
    }
}

}  // namespace
}  // namespace quillon
