// "Save Ini-file": the bytes of the saved file, the round trip of the whole tree and the
// command's failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "settings/ini_file.h"
#include "settings/setup_failure.h"
#include "settings/testing/scripted_dialogs.h"
#include "settings/testing/temp_folder.h"
#include "settings/testing/tree_fixture.h"
#include "settings/tests/tree_snapshot.h"

namespace quillon {
namespace {

using testing::ReadBytes;
using testing::ScriptedDialogs;
using testing::TempFolder;
using testing::TreeFixture;
using testing::WriteBytes;

// The text from the first occurrence of `from` up to, not including, the next section header.
std::string SectionText(const std::string& file, const std::string& from) {
    // A missing header yields a marker text instead, so a failed EXPECT_EQ shows which header was
    // absent.
    const size_t start = file.find(from);
    if (start == std::string::npos) {
        return "<" + from + " missing>";
    }
    const size_t end = file.find("\r\n[", start + 1);
    // end + 2 keeps the CR LF of the section's last line but not the next '['. For example, in
    // "[A]\r\nX=1\r\n[B]", end is 8 and the length is 8 + 2 - 0 = 10, which gives
    // "[A]\r\nX=1\r\n".
    return file.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

// Every '[' is taken as the start of a header name that ends at "]\r\n". The result is right only
// while no value in the file holds a '['.
std::vector<std::string> SectionNames(const std::string& file) {
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = file.find('[', at)) != std::string::npos) {
        const size_t end = file.find("]\r\n", at);
        names.push_back(file.substr(at + 1, end - at - 1));
        // The next search starts at the closing bracket, past the name just read. If "]\r\n" was
        // not found, at becomes npos and the loop ends.
        at = end;
    }
    return names;
}

TEST(IniSave, WritesTheProfileSectionsKeyByKeyWithoutBlankLines) {
    TreeFixture tree;
    tree.Set("LOC_GID", "0x0102")
        .Select("LOC_MAIN_CHAN_TYPE", 0)
        .Set("LOC_MAIN_CHAN_SYS", "КОММ-01")
        .Set("LOC_MAIN_CHAN_SRV", "askue.example.net:5010")
        .Set("LOC_MAIN_CHAN_TRY", "3")
        .Set("LOC_MAIN_CHAN_IP", "192.168.10.20")
        .Set("LOC_MAIN_CHAN_MASK", "255.255.255.0")
        .Select("LOC_RSV_CHAN_TYPE", 1)
        .Set("LOC_RSV_CHAN_APN", "internet.mts.ru")
        .Check("CH1_MS744_REC")
        .Check("CH1_MS744_LAST")
        .Select("CH1_MS744_BAUD", 2)
        .Select("TS_CHAN", 1)
        .Set("TS_ADDR", "5")
        .Set("TS_PASS", "1,2,3,4,5,6");
    // FormatIniFile gives the file text without touching the disk, so the tests can compare bytes
    // directly.
    const std::string file = FormatIniFile(tree.Keys());

    EXPECT_EQ(SectionText(file, "[LOC_SETUP]"),
              "[LOC_SETUP]\r\n"
              "LOC_GID=0x0102\r\n"
              "LOC_MAIN_CHAN_TYPE=0\r\n"
              "LOC_MAIN_CHAN_SYS=\xCA\xCE\xCC\xCC-01\r\n"
              "LOC_MAIN_CHAN_SRV=askue.example.net:5010\r\n"
              "LOC_MAIN_CHAN_TRY=3\r\n"
              "LOC_MAIN_CHAN_IP=192.168.10.20\r\n"
              "LOC_MAIN_CHAN_GATE=0.0.0.0\r\n"
              "LOC_MAIN_CHAN_MASK=255.255.255.0\r\n"
              "LOC_MAIN_CHAN_APN=\r\n"
              "LOC_RSV_CHAN_TYPE=1\r\n"
              "LOC_RSV_CHAN_SYS=\r\n"
              "LOC_RSV_CHAN_SRV=\r\n"
              "LOC_RSV_CHAN_TRY=\r\n"
              "LOC_RSV_CHAN_IP=0.0.0.0\r\n"
              "LOC_RSV_CHAN_GATE=0.0.0.0\r\n"
              "LOC_RSV_CHAN_MASK=0.0.0.0\r\n"
              "LOC_RSV_CHAN_APN=internet.mts.ru\r\n");
    // LOC_SETUP opens the file.
    EXPECT_EQ(file.find("[LOC_SETUP]\r\n"), 0u);
    // EXT_SETUP follows LOC_SETUP directly, and its first key is written even though it is empty.
    EXPECT_NE(file.find("LOC_RSV_CHAN_APN=internet.mts.ru\r\n[EXT_SETUP]\r\nEXT_GID=\r\n"),
              std::string::npos);
    // MS744 keys are written under their short names REC, COOKIE and LAST. A list with no
    // selection is written as -1 (TS_TYPE), and TIME_SERVER sits between CH1_MS744 and the first
    // meter section.
    EXPECT_NE(file.find("CH1_UART_PARITY_BIT=0\r\n"
                        "[CH1_MS744]\r\nREC=1\r\nCOOKIE=0\r\nLAST=1\r\n"
                        "[TIME_SERVER]\r\nTS_CHAN=1\r\nTS_TYPE=-1\r\nTS_ADDR=5\r\n"
                        "TS_PASS=1,2,3,4,5,6\r\n"
                        "[CH0_M230_1]\r\n"),
              std::string::npos);
    // The MS744 speed is never written, which is why the round-trip test exempts CH1_MS744_BAUD.
    EXPECT_EQ(file.find("BAUD"), std::string::npos);
    EXPECT_EQ(file.find("\r\n\r\n"), std::string::npos);
    // Checks that the file's first line end is CR LF.
    EXPECT_EQ(file.find('\n'), file.find("\r\n") + 1);
}

TEST(IniSave, WritesEachMeterSectionWithTheLinesOfItsType) {
    TreeFixture tree;
    tree.Set("CH0_M230_3_NA", "7")
        .Check("CH0_M230_3_AUTO_CORR")
        .SetPassword("CH0_M230_3_PASS", 0, "1,1,1,1,1,1")
        .SetPassword("CH0_M230_3_PASS", 2, "0x30,0x30,0x30,0x30,0x30,0x31")
        .Set("CH1_M200_128_NA", "4294967295")
        .Set("CH0_CE102_2_NA", "65534")
        .SetPassword("CH0_CE102_2_PASS", 1, "777777")
        .Set("CH1_CE303_1_NA", "12")
        .SetPassword("CH1_CE303_1_PASS", 0, "a")
        .SetPassword("CH1_CE303_1_PASS", 1, "b")
        .Set("CH1_MS744_32_NA", "32")
        .Check("CH1_MS744_32_STAT");
    const std::string file = FormatIniFile(tree.Keys());

    // Password boxes 0 to 2 are written one-based, as PASS1 to PASS3. Box 1 was not set here, so
    // PASS2 is empty.
    EXPECT_EQ(SectionText(file, "[CH0_M230_3]"),
              "[CH0_M230_3]\r\nNA=7\r\nAUTO_CORR=1\r\nPASS1=1,1,1,1,1,1\r\nPASS2=\r\n"
              "PASS3=0x30,0x30,0x30,0x30,0x30,0x31\r\n");
    // An untouched section still gets all of its lines, with the check written as 0.
    EXPECT_EQ(SectionText(file, "[CH0_SEB_1]"),
              "[CH0_SEB_1]\r\nNA=\r\nAUTO_CORR=0\r\nPASS1=\r\nPASS2=\r\nPASS3=\r\n");
    // The M200 type writes only NA, and its large number is kept as text.
    EXPECT_EQ(SectionText(file, "[CH1_M200_128]"), "[CH1_M200_128]\r\nNA=4294967295\r\n");
    // The default M601 address is 1, which is the value the load test expects to stay.
    EXPECT_EQ(SectionText(file, "[CH0_M601_1]"), "[CH0_M601_1]\r\nNA=1\r\n");
    EXPECT_EQ(SectionText(file, "[CH0_CE102_2]"),
              "[CH0_CE102_2]\r\nNA=65534\r\nPASS1=\r\nPASS2=777777\r\nPASS3=\r\n");
    // The CE303 entry has two boxes; the third line is written empty all the same.
    EXPECT_EQ(SectionText(file, "[CH1_CE303_1]"),
              "[CH1_CE303_1]\r\nNA=12\r\nPASS1=a\r\nPASS2=b\r\nPASS3=\r\n");
    // The numbered MS744 sections close the file, with NA, POLL and STAT in that order.
    const std::string last = "[CH1_MS744_32]\r\nNA=32\r\nPOLL=0\r\nSTAT=1\r\n";
    EXPECT_EQ(file.substr(file.size() - last.size()), last);
}

// Four fixed sections come first. Then each of channel 0 and channel 1 gets seven types in the
// listed order, numbered 1 to 128 except M601, which has only number 1. The 32 MS744 sections on
// channel 1 come last, for 4 + 2 * (6 * 128 + 1) + 32 = 1574 names.
TEST(IniSave, WritesEveryMeterSectionInChannelTypeAndNumberOrder) {
    std::vector<std::string> expected = {"LOC_SETUP", "EXT_SETUP", "CH1_MS744", "TIME_SERVER"};
    const char* const types[] = {"M230", "SEB", "SET", "M200", "M601", "CE102", "CE303"};
    for (int channel = 0; channel <= 1; ++channel) {
        // Copying into a std::string makes == with "M601" compare the contents rather than the
        // pointers.
        for (const std::string type : types) {
            const int last = type == "M601" ? 1 : 128;
            for (int n = 1; n <= last; ++n) {
                expected.push_back("CH" + std::to_string(channel) + "_" + type + "_" +
                                   std::to_string(n));
            }
        }
    }
    for (int n = 1; n <= 32; ++n) {
        expected.push_back("CH1_MS744_" + std::to_string(n));
    }

    TreeFixture tree;
    EXPECT_EQ(SectionNames(FormatIniFile(tree.Keys())), expected);
}

TEST(IniSave, DropsBlanksAroundProfileValuesButKeepsMeterValuesAsTheyAre) {
    TreeFixture tree;
    // Ctrl-Z (0x1A) is a blank of the profile writer too.
    tree.Set("LOC_MAIN_CHAN_SYS", "  КОММ 01 \t")
        .Set("TS_PASS", "\x1A\x1A 1,2\x1A")
        .Set("CH0_M230_1_NA", " 7\x1A");
    const std::string file = FormatIniFile(tree.Keys());
    // Leading blanks and the trailing space and tab are dropped, while the inner blank is kept.
    EXPECT_NE(file.find("\r\nLOC_MAIN_CHAN_SYS=\xCA\xCE\xCC\xCC 01\r\n"), std::string::npos);
    // The 0x1A bytes are trimmed at both ends, just like spaces.
    EXPECT_NE(file.find("\r\nTS_PASS=1,2\r\n"), std::string::npos);
    // The meter NA value keeps its leading space and trailing 0x1A byte.
    EXPECT_NE(file.find("[CH0_M230_1]\r\nNA= 7\x1A\r\n"), std::string::npos);
}

// Every value of a tree set away from its default, so that a load has something to restore.
void ChangeEveryValue(TreeFixture& tree) {
    // Each kind is moved off its current value. A list flips to 1, or to 0 when it already holds
    // 1, so a -1 default becomes 1. Password entries change every box their control count gives.
    for (const auto& [key, entry] : tree.Keys().Entries()) {
        switch (entry.GetKind()) {
            case EntryKind::kCombo:
                entry.SetSelection(entry.GetSelection() == 1 ? 0 : 1);
                break;
            case EntryKind::kCheck:
                entry.SetCheck(entry.GetCheck() == 0 ? 1 : 0);
                break;
            case EntryKind::kAddress:
                entry.SetText("10.20.30.40");
                break;
            case EntryKind::kPassword:
                for (size_t i = 0; i < entry.GetControlCount(); ++i) {
                    entry.SetPassword(static_cast<int>(i), "changed");
                }
                break;
            // An empty entry has no value to change.
            case EntryKind::kEmpty:
                break;
            default:
                entry.SetText("changed");
                break;
        }
    }
}

TEST(IniSave, SavingTheDefaultTreeAndLoadingItBackRestoresEveryValueButTheMs744Speed) {
    TempFolder folder;
    TreeFixture saved;
    SaveIniFile(folder / "default.ini", saved.Keys());

    TreeFixture loaded;
    ChangeEveryValue(loaded);
    // The changed speed is captured before the load, because the file has no line that would
    // restore it.
    const std::string changedSpeed = testing::Snapshot(loaded.Keys()).at("CH1_MS744_BAUD");
    LoadIniFile(folder / "default.ini", loaded.Keys());

    auto expected = testing::Snapshot(saved.Keys());
    const auto actual = testing::Snapshot(loaded.Keys());
    // Proves the changed speed really differs from the default, so the exemption below is not
    // hiding an unchanged value.
    EXPECT_NE(expected.at("CH1_MS744_BAUD"), changedSpeed);
    // The expected speed is replaced with the changed one, since loading leaves that key alone.
    expected.at("CH1_MS744_BAUD") = changedSpeed;
    // Stops before the loop if the trees hold different numbers of keys.
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(actual.at(key), value) << key;
    }
}

TEST(IniSave, ASavedSiteLoadsBackIntoTheSameFile) {
    TempFolder folder;
    TreeFixture first;
    first.Set("EXT_MAIN_CHAN_SYS", "Подстанция №5")
        .Select("CH0_GROUP", 1)
        .Set("CH0_M230_NUM", "2")
        .Set("CH0_M230_2_NA", "200")
        .SetPassword("CH0_M230_2_PASS", 1, "2,2,2,2,2,2")
        .Check("CH1_MS744_4_POLL")
        .Set("TIME_TABLE", "/srv/расписание.bin");
    SaveIniFile(folder / "a.ini", first.Keys());

    TreeFixture second;
    LoadIniFile(folder / "a.ini", second.Keys());
    SaveIniFile(folder / "b.ini", second.Keys());
    // Equal bytes show that a load followed by a save reproduces every line the first save wrote.
    EXPECT_EQ(ReadBytes(folder / "b.ini"), ReadBytes(folder / "a.ini"));
    EXPECT_EQ(second.Text("EXT_MAIN_CHAN_SYS"), "Подстанция №5");
}

TEST(IniSave, AFileThatCannotBeWrittenFailsWithTheMessageAndLeavesTheOldOne) {
    TempFolder folder;
    TreeFixture tree;
    try {
        SaveIniFile(folder / "missing" / "site.ini", tree.Keys());
        FAIL() << "no failure";
    } catch (const SetupFailure& failure) {
        EXPECT_EQ(failure.Message(), ToCp1251("Не удалось сохранить настройки."));
    }
    // The missing folder is not created, and no other file appears.
    EXPECT_TRUE(folder.Names().empty());

    // A directory stands where the file would go, so the write must fail.
    std::filesystem::create_directory(folder / "site.ini");
    EXPECT_THROW(SaveIniFile(folder / "site.ini", tree.Keys()), SetupFailure);
    // The directory is still the only name, so the failed save created nothing beside it.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"site.ini"});
}

TEST(SaveIniCommand, ProposesSettingsIniInTheCurrentFolderAndShowsAFailureWithItsReason) {
    TempFolder folder;
    TreeFixture tree;
    ScriptedDialogs dialogs;
    dialogs.Answer(folder / "missing" / "site.ini");
    // A failed save returns nullopt and reports the failure through the dialogs.
    EXPECT_EQ(RunSaveIniCommand(tree.Keys(), dialogs), std::nullopt);
    EXPECT_EQ(dialogs.Questions(), std::vector<std::string>{"save"});
    // Without a third argument, the proposed path is settings.ini in the current folder.
    EXPECT_EQ(dialogs.LastInitialPath(), std::filesystem::current_path() / "settings.ini");
    EXPECT_EQ(dialogs.LastFilters(),
              (std::vector<std::string>{"Ini files (*.ini)|*.ini", "All Files (*.*)|*.*"}));
    EXPECT_EQ(dialogs.LastDefaultSuffix(), "ini");
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"Не удалось сохранить настройки."});
    EXPECT_EQ(dialogs.Details(),
              std::vector<std::string>{(folder / "missing" / "site.ini").string() + ": " +
                                       std::generic_category().message(ENOENT)});

    // The window proposes the file it works on.
    dialogs.Answer(std::nullopt);
    // The third argument replaces the proposed path.
    RunSaveIniCommand(tree.Keys(), dialogs, folder / "site.ini");
    EXPECT_EQ(dialogs.LastInitialPath(), folder / "site.ini");
}

// A read-only folder: the one reason users could not tell from the bare message.
TEST(SaveIniCommand, NamesThePermissionAsTheReasonInAReadOnlyFolder) {
    // Root ignores permission bits, so the write would succeed and the expected EACCES would never
    // come.
    if (testing::RunsAsRoot()) {
        GTEST_SKIP() << "permission bits do not stop root";
    }
    TempFolder folder;
    std::filesystem::create_directory(folder / "locked");
    // Owner read and execute without write lets the folder be listed but not written to.
    std::filesystem::permissions(
        folder / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    TreeFixture tree;
    ScriptedDialogs dialogs;
    dialogs.Answer(folder / "locked" / "site.ini");
    RunSaveIniCommand(tree.Keys(), dialogs);
    EXPECT_EQ(dialogs.Details(),
              std::vector<std::string>{(folder / "locked" / "site.ini").string() + ": " +
                                       std::generic_category().message(EACCES)});
}

TEST(SaveIniCommand, WritesTheChosenFileSilentlyAndNothingWhenCancelled) {
    TempFolder folder;
    TreeFixture tree;
    ScriptedDialogs dialogs;
    dialogs.Answer(std::nullopt);
    RunSaveIniCommand(tree.Keys(), dialogs);
    EXPECT_TRUE(folder.Names().empty());

    dialogs.Answer(folder / "site.ini");
    RunSaveIniCommand(tree.Keys(), dialogs);
    // The saved file holds exactly the bytes that FormatIniFile gives for the same tree.
    EXPECT_EQ(ReadBytes(folder / "site.ini"), FormatIniFile(tree.Keys()));
    EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace quillon
