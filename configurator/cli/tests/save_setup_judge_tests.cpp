// Save Setup over the settings a setup file's import gives, judged before anything is set or
// written. The files are the example site's records as Save Setup makes them, changed the way a
// unit or another tool may hold them: valid, but not what Save Setup writes, or not what it
// accepts.
#include "cli/save_setup_judge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/tests/quillon_program.h"
#include "image/external_area.h"
#include "image/local_area.h"
#include "image/meter_area.h"
#include "image/save_setup.h"
#include "inspect/setup_verdict.h"
#include "settings/cp1251.h"
#include "settings/ini_file.h"
#include "settings/testing/tree_fixture.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::ReadBytes;
using testing::TreeFixture;
using testing::WriteBytes;

// The three decoded records of a setup file. Tests edit them and then encode them again into file
// text.
struct Areas {
    format::LocalArea local;
    format::ExternalArea external;
    format::MeterArea meter;
};

// The setup file of the areas, as Save Setup writes one.
std::string FileText(const Areas& areas) {
    // Each area is encoded and written at its own address into one image, which is then printed as
    // S-record text.
    CFlashImage image;
    image.Seek(kMeterAreaAddress);
    image.Write(format::Encode(areas.meter));
    image.Seek(kExternalAreaAddress);
    image.Write(format::Encode(areas.external));
    image.Seek(kLocalAreaAddress);
    image.Write(format::Encode(areas.local));
    std::ostringstream text;
    image.WriteSRecords(text, false);
    return text.str();
}

class SaveSetupJudgeTest : public testing::QuillonProgram {
protected:
    // Every test starts from the example site. TIME_TABLE is made absolute so that compiling finds
    // the schedule wherever the test runs.
    void SetUp() override {
        LoadIniFile(fs::path(QB_SOURCE_DIR) / "examples" / "site.ini", m_tree.Keys());
        m_tree.Set("TIME_TABLE", std::string(QB_SOURCE_DIR) + "/examples/schedule.bin");
    }

    // The records Save Setup makes of the tree.
    Areas Site() {
        // The records are read from the tree as it stands, so edits made through m_tree before
        // this call show up in them.
        return {ReadLocalArea(m_tree.Keys()), ReadExternalArea(m_tree.Keys()),
                ReadMeterArea(m_tree.Keys())};
    }

    static inspect::SaveSetupCheck Judge(const std::string& text) {
        // The file is expected to have no inspection problems, and the first problem is printed
        // only when there is one. Only then is Save Setup judged over what the import would set.
        const inspect::SetupFileReport report = inspect::InspectSetupFile(text);
        EXPECT_TRUE(report.problems.empty()) << report.problems.front().text;
        return JudgeSaveSetup(report, inspect::ImportSetupReport(report));
    }

    // The meter group of the code.
    static format::MeterGroupRecords& Group(format::MeterArea& area, uint16_t code) {
        // When no group has the code, the failure is recorded and the first group is returned, so
        // the test can go on; this needs at least one group.
        for (format::MeterGroupRecords& group : area.groups) {
            if (group.code == code) {
                return group;
            }
        }
        ADD_FAILURE() << "no group " << code;
        return area.groups.front();
    }

    TreeFixture m_tree;
};

constexpr uint16_t kM230Group = 0x0014;  // channel 0: meters 1 and 2 share passwords, 3 not
// The group whose first password set is swapped with the M230 group's in the reordering case.
constexpr uint16_t kSebGroup = 0x001E;

// Also as brivel -rs reads it from a unit: the erased flash after each area is no part of it.
TEST_F(SaveSetupJudgeTest, TheSitesOwnFileCompilesBackToItsBytes) {
    const Areas site = Site();
    // Builds the flash as a unit holds it: 0xFF from the meter area's address up to 0x40000, with
    // each area copied at its own offset. The S-records then also cover the erased gaps. Both
    // texts must be judged free of failures and differences.
    std::vector<uint8_t> flash(0x40000 - kMeterAreaAddress, 0xFF);
    const auto place = [&flash](uint32_t address, const std::vector<uint8_t>& bytes) {
        std::copy(bytes.begin(), bytes.end(), flash.begin() + (address - kMeterAreaAddress));
    };
    place(kMeterAreaAddress, format::Encode(site.meter));
    place(kExternalAreaAddress, format::Encode(site.external));
    place(kLocalAreaAddress, format::Encode(site.local));
    CFlashImage readBack;
    readBack.Seek(kMeterAreaAddress);
    readBack.Write(flash);
    std::ostringstream readBackText;
    readBack.WriteSRecords(readBackText, false);

    for (const std::string& text : {FileText(site), readBackText.str()}) {
        const inspect::SaveSetupCheck check = Judge(text);
        EXPECT_FALSE(check.failure.has_value());
        EXPECT_EQ(check.differences, std::vector<std::string>{});
    }
}

TEST_F(SaveSetupJudgeTest, RefusesWhatSaveSetupRefusesWithItsMessageAndSetting) {
    Areas areas = Site();
    auto& addresses = Group(areas.meter, kM230Group).addresses.addresses;
    // Index 2 is the third meter, so the failure names the key CH0_M230_3_NA.
    addresses[2] = addresses[0];
    const inspect::SaveSetupCheck check = Judge(FileText(areas));
    ASSERT_TRUE(check.failure.has_value());
    // The message is held in Windows-1251 and is converted before comparing.
    EXPECT_EQ(FromCp1251(check.failure->Message()), "Повторяющийся адрес для канала 0");
    EXPECT_EQ(check.failure->Key(), "CH0_M230_3_NA");
}

// A CE303 password is six digits; a unit may hold other bytes, which the setting then shows and
// Save Setup refuses.
TEST_F(SaveSetupJudgeTest, RefusesACe303PasswordSaveSetupDoesNotAccept) {
    // Switches channel 1's group to CE303 with one meter, both of whose passwords are these bytes.
    // Every table entry equal to them is then replaced, and the check must refuse the result,
    // quoting the new bytes.
    m_tree.Select("CH1_GROUP", 6)
        .Set("CH1_CE303_NUM", "1")
        .Set("CH1_CE303_1_NA", "20")
        .SetPassword("CH1_CE303_1_PASS", 0, "48,49,50,51,52,53")
        .SetPassword("CH1_CE303_1_PASS", 1, "48,49,50,51,52,53");
    Areas areas = Site();
    for (format::PasswordBytes& password : areas.meter.passwords->table.passwords) {
        if (password == format::PasswordBytes{48, 49, 50, 51, 52, 53}) {
            password = {1, 2, 3, 4, 5, 6};
        }
    }
    const inspect::SaveSetupCheck check = Judge(FileText(areas));
    ASSERT_TRUE(check.failure.has_value());
    EXPECT_EQ(FromCp1251(check.failure->Message()),
              "Неверное значение пароля 1,2,3,4,5,6 для типа счетчика CE303");
}

// Valid files whose passwords Save Setup lays out otherwise, and bits no setting holds: the
// import goes on, and says which area changes, by how many bytes, and why.
TEST_F(SaveSetupJudgeTest, SaysWhichAreaWouldChangeByHowManyBytesAndWhy) {
    // Each case names itself for SCOPED_TRACE, edits the decoded areas, and gives the area prefix
    // and the reason text that the single expected difference must contain.
    struct Case {
        const char* what;
        std::function<void(Areas&)> change;
        const char* area;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"sets in another order",
         [](Areas& areas) {
             format::MeterArea& meter = areas.meter;
             std::swap(meter.passwords->sets.sets[0], meter.passwords->sets.sets[1]);
             // The two groups' first set references are swapped along with the sets, so each group
             // still gets the same passwords; only the order differs.
             std::swap(Group(meter, kM230Group).passwordSets->sets[0],
                       Group(meter, kSebGroup).passwordSets->sets[0]);
         },
         "Область настроек счетчиков, 0x0003E800: ",
         "наборы паролей встанут в порядке первого использования"},
        {"a set no group refers to",
         [](Areas& areas) {
             format::MeterArea& meter = areas.meter;
             // A copy of set 0 is appended; no group refers to it, so the reason counts 1.
             meter.passwords->sets.sets.push_back(meter.passwords->sets.sets[0]);
         },
         "Область настроек счетчиков, 0x0003E800: ",
         "уйдут наборы паролей, на которые не ссылается ни одна группа (1)"},
        {"passwords in another order",
         [](Areas& areas) {
             format::MeterArea& meter = areas.meter;
             std::swap(meter.passwords->table.passwords[0], meter.passwords->table.passwords[1]);
             for (format::PasswordSet& set : meter.passwords->sets.sets) {
                 for (format::PasswordElement& element : set) {
                     for (int32_t& index : element.triple) {
                         // Every triple index 0 becomes 1 and 1 becomes 0, so each meter keeps its
                         // passwords while the table's first two entries trade places; {0,1,2}
                         // becomes {1,0,2}.
                         index = index == 0 ? 1 : index == 1 ? 0 : index;
                     }
                 }
             }
         },
         "Область настроек счетчиков, 0x0003E800: ",
         "уникальные пароли встанут в порядке первого использования"},
        {"a password no meter has",
         [](Areas& areas) {
             format::MeterArea& meter = areas.meter;
             meter.passwords->table.passwords.push_back({9, 9, 9, 9, 9, 9});
         },
         "Область настроек счетчиков, 0x0003E800: ",
         "из таблицы уникальных паролей уйдут не нужные ни одному счетчику (1)"},
        {"meter 3's passwords as the group's",
         [](Areas& areas) {
             format::MeterArea& meter = areas.meter;
             format::PasswordSet& set = meter.passwords->sets.sets[0];
             const format::PasswordTriple shared = set[0].triple;
             // The first set is rewritten with index 0 taking the second element's triple, and
             // indexes 1 and 2 the first's. The file stays valid, but its layout is not the one
             // Save Setup builds.
             set = {{0, set[1].triple}, {1, shared}, {2, shared}};
         },
         "Область настроек счетчиков, 0x0003E800: ",
         "наборы паролей будут составлены заново: пароли большинства счетчиков группы - общие, "
         "остальные - по счетчикам, одинаковые наборы - один раз"},
        {"the meter counts of channel 0 in another order",
         [](Areas& areas) {
             auto& types = areas.external.channelSetup.channels[0].types;
             // Only the external area changes, so the one difference must name that area.
             std::swap(types[0], types[1]);
         },
         "Область настроек коммуникатора, 0x0003F000: ",
         "запись «Конфигурации каналов обмена» будет другой"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Areas areas = Site();
        c.change(areas);
        const inspect::SaveSetupCheck check = Judge(FileText(areas));
        EXPECT_FALSE(check.failure.has_value());
        ASSERT_EQ(check.differences.size(), 1u);
        const std::string& line = check.differences[0];
        EXPECT_TRUE(line.starts_with(c.area)) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
}

TEST_F(SaveSetupJudgeTest, CountsTheBytesThatDifferAndTheSizesWhenTheyDiffer) {
    Areas areas = Site();
    const size_t written = format::Encode(areas.meter).size();
    // Adding one set of one element grows the meter area. The difference is then found directly
    // with CompareWithFile against the tree's compiled areas, without the import.
    areas.meter.passwords->sets.sets.push_back({{0, {0, 0, 0}}});
    const std::string text = FileText(areas);
    const size_t given = format::Encode(areas.meter).size();
    // Its offset, its size and one element.
    ASSERT_EQ(given, written + 9);

    const inspect::SetupFileReport report = inspect::InspectSetupFile(text);
    std::vector<SetupAreaSlot> slots = StandardSetupAreas();
    const std::vector<AreaDifference> differences =
        CompareWithFile(report, CompileSetup(m_tree.Keys(), slots));
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].area, format::AreaKind::kMeter);
    EXPECT_EQ(differences[0].fileBytes, given);
    EXPECT_EQ(differences[0].writtenBytes, written);
    // What follows the set list moves, and the sizes and checksums change.
    EXPECT_GT(differences[0].differing, 9u);
    EXPECT_LT(differences[0].differing, given);
    EXPECT_EQ(DifferenceLine(differences[0]),
              "Область настроек счетчиков, 0x0003E800: " + std::to_string(written) +
                  " байт вместо " + std::to_string(given) + ", отличаются " +
                  std::to_string(differences[0].differing) +
                  " байт: уйдут наборы паролей, на которые не ссылается ни одна группа (1)");
}

// The command line, as a user runs it on such files.
TEST_F(SaveSetupJudgeTest,
       LoadSetupRefusesWithSaveSetupsMessageBeforeWritingAnythingAndDumpAgrees) {
    // On the command line, the duplicate address must stop --load-setup before any of the three
    // save commands writes a file. --dump of the same file reports the message as a Save Setup
    // problem and exits with 1.
    Areas areas = Site();
    auto& addresses = Group(areas.meter, kM230Group).addresses.addresses;
    addresses[2] = addresses[0];
    WriteBytes(m_folder / "twice.s19", FileText(areas));

    const Outcome run =
        Run({"--load-setup", Path("twice.s19"), "--save-schedule", Path("schedule.bin"),
             "--save-setup", Path("out.s19"), "--save-ini", Path("out.ini")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Повторяющийся адрес для канала 0\n" + Path("twice.s19") +
                           ": файл настроек не загружен, настройки не изменены\n");
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"twice.s19"});

    const Outcome dump = Run({"--dump", Path("twice.s19")});
    EXPECT_EQ(dump.status, 1);
    EXPECT_TRUE(
        dump.out.ends_with("Проблемы (1):\n  Save Setup: Повторяющийся адрес для канала 0\n"))
        << dump.out;
}

TEST_F(SaveSetupJudgeTest, LoadSetupGoesOnAndSaysWhatSaveSetupWillWriteOtherwise) {
    Areas areas = Site();
    // An unreferenced set lets --load-setup go on with status 0 and print Judge's same difference
    // line. out.s19 must then be what Save Setup compiles from the tree, not the input's bytes.
    areas.meter.passwords->sets.sets.push_back(areas.meter.passwords->sets.sets[0]);
    WriteBytes(m_folder / "unused.s19", FileText(areas));
    const std::string line = Judge(FileText(areas)).differences.at(0);

    const Outcome run = Run({"--load-setup", Path("unused.s19"), "--save-schedule",
                             Path("schedule.bin"), "--save-setup", Path("out.s19")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Настройки из файла " + Path("unused.s19") +
                           " загружены. Save Setup запишет из этих настроек другие байты:\n  " +
                           line + "\n");
    EXPECT_EQ(ReadBytes(m_folder / "out.s19"), FileText(Site()));

    const Outcome dump = Run({"--dump", Path("unused.s19")});
    // --dump prints the same note and still finds no problems, so it exits with 0.
    EXPECT_EQ(dump.status, 0);
    EXPECT_TRUE(dump.out.ends_with("Save Setup запишет из этих настроек другие байты:\n  " + line +
                                   "\nПроблем не найдено.\n"))
        << dump.out;
}

// A unit's MS744 speed through an INI file: imported, saved, loaded, compiled to the same bytes.
TEST_F(SaveSetupJudgeTest, TheMs744SpeedSurvivesTheRoadThroughAnIniFile) {
    // Selects entry 3 of CH1_MS744_BAUD before compiling. Setup file to INI to setup file must
    // then give identical bytes, so the INI keeps that speed.
    m_tree.Select("CH1_MS744_BAUD", 3);
    WriteBytes(m_folder / "unit.s19", FileText(Site()));
    const Outcome run = Run({"--load-setup", Path("unit.s19"), "--save-schedule",
                             Path("schedule.bin"), "--save-ini", Path("unit.ini")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Outcome again = Run({"--load-ini", Path("unit.ini"), "--save-setup", Path("again.s19")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadBytes(m_folder / "again.s19"), ReadBytes(m_folder / "unit.s19"));
}

}  // namespace
}  // namespace quillon
