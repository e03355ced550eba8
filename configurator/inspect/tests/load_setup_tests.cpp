// "Load Setup" as the window runs it: the open dialog, a damaged file refused in a message, the
// schedule table's save dialog, and nothing changed when a dialog is cancelled or a file fails.
#include "inspect/load_setup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "image/save_setup.h"
#include "settings/cp1251.h"
#include "settings/setup_failure.h"
#include "settings/testing/scripted_dialogs.h"
#include "settings/testing/temp_folder.h"
#include "setup_fixture.h"

namespace quillon::inspect {
namespace {

using quillon::testing::ReadBytes;
using quillon::testing::ScriptedDialogs;
using Strings = std::vector<std::string>;

// Each test starts with an empty m_tree and a real setup file, unit.s19, compiled from a separate
// tree. After a load, LOC_GID reads "0x0103" in m_tree; an empty LOC_GID means the command set
// nothing.
class LoadSetupCommand : public ::testing::Test {
protected:
    void SetUp() override {
        testing::Tree original;
        testing::SetLocal(original);
        // The schedule table saved into unit.s19 is these 3 bytes. The tests find them again in
        // the schedule file the command writes, and in the byte count of the note shown when that
        // file is not saved.
        testing::SetExternal(original, m_folder.Write("original.bin", "\x01\x02\x03"));
        // This overrides the "4660" that SetLocal wrote, so the loaded value can be told apart
        // from the fixture default.
        original.Set("LOC_GID", "0x0103");
        std::vector<SetupAreaSlot> areas = StandardSetupAreas();
        std::ostringstream text;
        CompileSetup(original.Keys(), areas).WriteSRecords(text, false);
        m_setup = m_folder.Write("unit.s19", text.str());
    }

    testing::ScratchFolder m_folder;
    std::filesystem::path m_setup;
    testing::Tree m_tree;
    ScriptedDialogs m_dialogs;
};

TEST_F(LoadSetupCommand, AsksForTheFileThenWhereToSaveTheScheduleAndSetsTheTree) {
    // Answers are queued in the order the dialogs ask: first the open dialog gets unit.s19, then
    // the save dialog gets the schedule path.
    m_dialogs.Answer(m_setup);
    m_dialogs.Answer(m_folder.Path() / "unit schedule.bin");
    EXPECT_EQ(RunLoadSetupCommand(m_tree.Keys(), m_dialogs), m_setup);
    EXPECT_EQ(m_dialogs.Messages(), Strings{});
    EXPECT_EQ(m_dialogs.Notes(), Strings{});
    EXPECT_EQ(m_dialogs.Questions(), (Strings{"open", "save"}));
    // The schedule table is proposed beside the setup file, named after it, in a dialog that
    // says what it saves.
    EXPECT_EQ(m_dialogs.LastInitialPath(), m_folder.Path() / "unit_schedule.bin");
    EXPECT_EQ(m_dialogs.LastFilters(),
              (Strings{"Schedule files (*.bin)|*.bin", "All Files (*.*)|*.*"}));
    EXPECT_EQ(m_dialogs.LastTitle(), "Сохранить таблицу расписания из файла настройки");
    EXPECT_EQ(m_dialogs.LastKind(), FileKind::kSchedule);
    EXPECT_EQ(ReadBytes(m_folder.Path() / "unit schedule.bin"), "\x01\x02\x03");
    // TIME_TABLE takes the path the user chose, not the proposed one.
    EXPECT_EQ(m_tree.Text("TIME_TABLE"), (m_folder.Path() / "unit schedule.bin").string());
    EXPECT_EQ(m_tree.Text("LOC_GID"), "0x0103");
}

TEST_F(LoadSetupCommand, OpensSRecordFilesFromTheCurrentFolder) {
    // No answer is queued, so the open dialog gives nothing. The command stops there, returns
    // nullopt and leaves the tree as it was.
    EXPECT_EQ(RunLoadSetupCommand(m_tree.Keys(), m_dialogs), std::nullopt);
    EXPECT_EQ(m_dialogs.Questions(), Strings{"open"});
    EXPECT_EQ(m_dialogs.LastInitialPath(), std::filesystem::current_path() / "loc_.s19");
    EXPECT_EQ(m_dialogs.LastFilters(),
              (Strings{"S-Record files (*.s19)|*.s19", "All Files (*.*)|*.*"}));
    EXPECT_EQ(m_tree.Text("LOC_GID"), "");
}

TEST_F(LoadSetupCommand, RefusesADamagedFileInAMessageWithoutAskingForTheSchedule) {
    std::string text = ReadBytes(m_setup);
    // Everything from this point to the end of the text is cut off. The inspector then reports one
    // problem at 0x0003F800.
    text.erase(text.find(":3250003F800"));
    m_dialogs.Answer(m_folder.Write("damaged.s19", text));
    RunLoadSetupCommand(m_tree.Keys(), m_dialogs);
    EXPECT_EQ(m_dialogs.Questions(), Strings{"open"});
    EXPECT_EQ(m_dialogs.Messages(),
              Strings{"Файл настроек " + (m_folder.Path() / "damaged.s19").string() +
                      " не загружен, настройки не изменены. Проблемы (1):\n"
                      "  0x0003F800: в файле нет области"});
    // There is one refusal, and its empty key means the problem names no setting to lead to.
    EXPECT_EQ(m_dialogs.FailureKeys(), Strings{""});
    EXPECT_EQ(m_tree.Text("LOC_GID"), "");
}

// The window leads to the first problem shown that names a setting: here, after one that
// names none (a cleared flag bit, earlier in the area), the speed of channel 0.
TEST_F(LoadSetupCommand, ARefusalNamesTheSettingOfItsFirstProblemThatHasOne) {
    testing::Tree original;
    testing::SetLocal(original);
    testing::SetExternal(original, m_folder.Write("original.bin", "\x01"));
    std::vector<uint8_t> external = testing::BuildExternal(original);
    // Two bytes are patched with the checksums made right again, so only the import objects. The
    // system-flags record comes earlier in the area than the UART record, so its keyless problem
    // is listed first.
    external = testing::Patched(external, AreaKind::kExternal, ItemKind::kSystemFlags, 2, 0xFB);
    external = testing::Patched(external, AreaKind::kExternal, ItemKind::kUartConfig, 7, 0x01);
    m_dialogs.Answer(m_folder.Write(
        "values.s19", testing::SetupFileText({{0x3E800, testing::BuildMeter(original)},
                                              {0x3F000, external},
                                              {0x3F800, testing::BuildLocal(original)}})));
    RunLoadSetupCommand(m_tree.Keys(), m_dialogs);
    ASSERT_EQ(m_dialogs.Messages().size(), 1u);
    // Both problems are counted in the message. The key, however, comes from the second one,
    // because the first has none.
    EXPECT_NE(m_dialogs.Messages()[0].find("Проблемы (2)"), std::string::npos)
        << m_dialogs.Messages()[0];
    EXPECT_EQ(m_dialogs.FailureKeys(), Strings{"CH0_UART_SPEED"});
}

// Save Setup is judged by the program; the window shows its failure as Save Setup's own message
// box would, and leads to the setting it names.
TEST_F(LoadSetupCommand, RefusesAFileSaveSetupWouldRefuseWithItsMessageAndSetsAndWritesNothing) {
    // The judge runs after the file has been read and before anything is set. A failure it returns
    // stops the command before the save dialog.
    const SaveSetupJudge refuse = [](const SetupFileReport&, const SetupImport&) {
        return SaveSetupCheck{
            SetupFailure::FromUtf8("Повторяющийся адрес для канала 0").WithKey("CH0_M230_3_NA"),
            {}};
    };
    m_dialogs.Answer(m_setup);
    EXPECT_EQ(RunLoadSetupCommand(m_tree.Keys(), m_dialogs, {}, refuse), std::nullopt);
    EXPECT_EQ(m_dialogs.Questions(), Strings{"open"});
    EXPECT_EQ(m_dialogs.Messages(), Strings{"Повторяющийся адрес для канала 0"});
    // The judge's own text becomes the message. The path and the "not loaded" line go to the
    // details instead.
    EXPECT_EQ(m_dialogs.Details(),
              Strings{m_setup.string() + ": файл настроек не загружен, настройки не изменены"});
    EXPECT_EQ(m_dialogs.FailureKeys(), Strings{"CH0_M230_3_NA"});
    EXPECT_EQ(m_tree.Text("LOC_GID"), "");
}

TEST_F(LoadSetupCommand, SetsTheTreeAndThenSaysInAMessageWhatSaveSetupWillWriteOtherwise) {
    // With no failure and a list of differences, the load goes on. The message lists each
    // difference on its own indented line.
    const SaveSetupJudge otherBytes = [](const SetupFileReport&, const SetupImport&) {
        return SaveSetupCheck{std::nullopt, {"область 1: почему", "область 2"}};
    };
    m_dialogs.Answer(m_setup);
    m_dialogs.Answer(m_folder.Path() / "schedule.bin");
    EXPECT_EQ(RunLoadSetupCommand(m_tree.Keys(), m_dialogs, {}, otherBytes), m_setup);
    EXPECT_EQ(m_dialogs.Messages(),
              Strings{"Настройки из файла " + m_setup.string() +
                      " загружены. Save Setup запишет из этих настроек другие байты:\n"
                      "  область 1: почему\n  область 2"});
    EXPECT_EQ(m_dialogs.FailureKeys(), Strings{});
    EXPECT_EQ(m_tree.Text("LOC_GID"), "0x0103");
}

TEST_F(LoadSetupCommand, ShowsAtMostTwentyProblemsAndCountsTheRest) {
    // There are 23 problems with no address, each rendered as "строка 3: x".
    std::vector<SetupProblem> problems(23, SetupProblem{3, std::nullopt, "x"});
    // The limit passed here is 20, so 20 problems are listed. The rest are counted: 23 − 20 = 3
    // gives "и ещё 3".
    const std::string text = RefusalText("a.s19", problems, 20);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "Файл настроек a.s19 не загружен, настройки не изменены. Проблемы (23):");
    EXPECT_TRUE(text.ends_with("\n  строка 3: x\n  и ещё 3")) << text;
}

TEST_F(LoadSetupCommand, ChangesNothingWhenAFileFailsAndNamesItsReason) {
    // The folder "нет" is never created, so writing the schedule there fails with ENOENT.
    const auto nowhere = m_folder.Path() / "нет" / "schedule.bin";
    m_dialogs.Answer(m_setup);
    m_dialogs.Answer(nowhere);
    EXPECT_EQ(RunLoadSetupCommand(m_tree.Keys(), m_dialogs), std::nullopt);
    // The setup file itself was read fine. The failed schedule write still leaves the tree
    // untouched, so the tree is never set without its table.
    EXPECT_EQ(m_dialogs.Messages(),
              Strings{"Не удается записать файл с таблицей расписания " + nowhere.string() + "."});
    EXPECT_EQ(m_tree.Text("LOC_GID"), "");

    // Only one answer is queued. The open dialog gets a file that does not exist, and the command
    // ends before any save dialog.
    m_dialogs.Answer(m_folder.Path() / "missing.s19");
    EXPECT_EQ(RunLoadSetupCommand(m_tree.Keys(), m_dialogs), std::nullopt);
    EXPECT_EQ(m_dialogs.Messages().back(),
              "Не удается открыть файл " + (m_folder.Path() / "missing.s19").string() + ".");
    // The details gather across both runs. Each line is a path followed by the system's message
    // for ENOENT.
    EXPECT_EQ(m_dialogs.Details(),
              (Strings{nowhere.string() + ": " + std::generic_category().message(ENOENT),
                       (m_folder.Path() / "missing.s19").string() + ": " +
                           std::generic_category().message(ENOENT)}));
    EXPECT_EQ(m_tree.Text("LOC_GID"), "");
}

// As the command line does without --save-schedule.
TEST_F(LoadSetupCommand, ACancelledScheduleDialogSetsTheTreeWithoutTheTableAndSaysSo) {
    // The old value shows that a cancelled save clears TIME_TABLE rather than keeping a path to an
    // unrelated table.
    m_tree.Set("TIME_TABLE", "old.bin");
    m_dialogs.Answer(m_setup);
    // A queued nullopt cancels the save dialog. The command still returns the setup path, because
    // the other settings were loaded.
    m_dialogs.Answer(std::nullopt);
    EXPECT_EQ(RunLoadSetupCommand(m_tree.Keys(), m_dialogs), m_setup);
    EXPECT_EQ(m_dialogs.Messages(), Strings{});
    EXPECT_EQ(m_tree.Text("LOC_GID"), "0x0103");
    EXPECT_EQ(m_tree.Text("TIME_TABLE"), "");
    // The note gives the size of the table that was not saved, taken from the 3 schedule bytes
    // written in SetUp.
    EXPECT_EQ(m_dialogs.Notes(),
              Strings{"Таблица расписания из файла настроек (3 байт) не сохранена: TIME_TABLE "
                      "оставлен пустым. Чтобы сохранить её, загрузите файл настроек снова и "
                      "выберите файл для таблицы."});
}

// A dropped file or a recent one: no open dialog.
TEST_F(LoadSetupCommand, LoadsAGivenFileWithoutAskingForIt) {
    m_dialogs.Answer(m_folder.Path() / "schedule.bin");
    // The third argument supplies the setup file, so the only question asked is the save dialog.
    EXPECT_EQ(RunLoadSetupCommand(m_tree.Keys(), m_dialogs, m_setup), m_setup);
    EXPECT_EQ(m_dialogs.Questions(), Strings{"save"});
    EXPECT_EQ(m_tree.Text("LOC_GID"), "0x0103");
}

TEST_F(LoadSetupCommand, RefusesAScheduleNameTimeTableCannotSpell) {
    // Reading happens separately from applying here. That lets ApplyLoadedSetup be called directly
    // with a schedule name that Windows-1251 cannot hold.
    const SetupImport import = ReadSetupImport(m_setup);
    const auto name = m_folder.Path() / "расписание€✓.bin";
    try {
        ApplyLoadedSetup(import, name, m_tree.Keys());
        ADD_FAILURE() << "accepted";
    } catch (const SetupFailure& failure) {
        // The message is built in Windows-1251 and converted back for the comparison. The expected
        // name goes through ToCp1251 as well, so it carries the same replacement of unmappable
        // characters that the message does.
        EXPECT_EQ(FromCp1251(failure.Message()),
                  "Имя файла " + FromCp1251(ToCp1251(name.string())) +
                      " нельзя записать в Windows-1251, в TIME_TABLE его не задать.");
    }
    // The name is refused before anything is written. That means neither the schedule file nor any
    // setting exists afterwards.
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_EQ(m_tree.Text("LOC_GID"), "");
}

}  // namespace
}  // namespace quillon::inspect
