// The quillon program run as a user runs it: from the repository's root, on the example site.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/tests/quillon_program.h"
#include "settings/testing/temp_folder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::QuillonProgram;
using testing::Quoted;
using testing::ReadBytes;
using testing::WriteBytes;

// The written setup file is checked with the srec_info tool, which must report data beginning at
// each of the three addresses the test looks for.
TEST_F(QuillonProgram, CompilesTheExampleSiteIntoAnSRecordFile) {
    const Outcome run = Run({"--load-ini", "examples/site.ini", "--save-setup", Path("loc_.s19")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");

    std::string marked = ReadBytes(m_folder / "loc_.s19");
    // The rewriting below depends on this form of the first record, so the test stops here if the
    // file starts any other way.
    ASSERT_EQ(marked.substr(0, 12), ":3250003E800");
    // Only a ':' at index 0 or right after '\n' starts a record, and only such a ':' is replaced
    // with 'S', so srec_info reads each line as an S-record.
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] == ':' && (i == 0 || marked[i - 1] == '\n')) {
            marked[i] = 'S';
        }
    }
    WriteBytes(m_folder / "marked.s19", marked);
    // QB_SREC_INFO is empty when the build found no srec_info; the test then fails with this note
    // instead of running an empty command.
    ASSERT_NE(std::string(QB_SREC_INFO), "") << "srec_info (package srecord) is missing";
    const std::string info = Path("info.txt");
    // Both paths are shell-quoted, and srec_info's stderr goes into the same report, so its error
    // text shows in the failure message.
    const int status = std::system((std::string(QB_SREC_INFO) + " " + Quoted(Path("marked.s19")) +
                                    " >" + Quoted(info) + " 2>&1")
                                       .c_str());
    EXPECT_EQ(status, 0);
    const std::string report = ReadBytes(info);
    EXPECT_NE(report.find("Data:   03E800 - "), std::string::npos) << report;
    EXPECT_NE(report.find("        03F000 - "), std::string::npos) << report;
    EXPECT_NE(report.find("        03F800 - "), std::string::npos) << report;
}

TEST_F(QuillonProgram, DumpsTheSetupFileItWroteAndFindsNoProblemEvenUnderTheCLocale) {
    // Running under LC_ALL=C shows that the dump prints its Russian text as UTF-8 without relying
    // on a UTF-8 locale.
    const Outcome run = Run({"--load-ini", "examples/site.ini", "--save-setup", Path("loc_.s19"),
                             "--dump", Path("loc_.s19")},
                            "C");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Область настроек счетчиков, 0x0003E800"), std::string::npos);
    EXPECT_TRUE(run.out.ends_with("Проблем не найдено.\n")) << run.out;

    std::string damaged = ReadBytes(m_folder / "loc_.s19");
    // Cutting the text at that record drops it and everything after it. --dump must then report
    // the missing area by its address and exit with 1.
    damaged.erase(damaged.find(":3250003F800"));
    WriteBytes(m_folder / "damaged.s19", damaged);
    const Outcome broken = Run({"--dump", Path("damaged.s19")});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find("0x0003F800: в файле нет области"), std::string::npos) << broken.out;

    const Outcome missing = Run({"--dump", Path("missing.s19")});
    EXPECT_EQ(missing.status, 1);
    // A missing file gives two lines: the program's message, then the path with the system's
    // reason.
    EXPECT_EQ(missing.err, "Не удается открыть файл " + Path("missing.s19") + ".\n" +
                               Path("missing.s19") + ": No such file or directory\n");
}

TEST_F(QuillonProgram, RunsTheCommandsInTheirOrderAndSavesTheIniItLoaded) {
    // --save-ini comes before --load-ini here, yet the saved file must hold the example site's
    // sections. So a save placed first still sees what the load brings in.
    const Outcome first = Run({"--save-ini", Path("a.ini"), "--load-ini", "examples/site.ini"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string saved = ReadBytes(m_folder / "a.ini");
    EXPECT_NE(saved.find("[CH1_MS744_4]\r\nNA=4\r\nPOLL=1\r\nSTAT=0\r\n"), std::string::npos);
    // TIME_TABLE is saved as the relative name the site file gives, not as an absolute path.
    EXPECT_NE(saved.find("\r\nTIME_TABLE=examples/schedule.bin\r\n"), std::string::npos);

    // The "--save-ini=PATH" form is accepted. Saving a loaded INI again gives the same bytes, so
    // loading and saving round-trip.
    const Outcome second = Run({"--load-ini", Path("a.ini"), "--save-ini=" + Path("b.ini")});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(ReadBytes(m_folder / "b.ini"), saved);
}

TEST_F(QuillonProgram, PrintsASetupFailureInUtf8EvenUnderTheCLocaleAndWritesNothing) {
    // SiteWith writes a copy of the site with LOC_GID set to 0x10000. For each locale, the compile
    // error must come out as the same UTF-8 bytes, and the failure must also stop the --save-ini
    // that follows, so neither file exists.
    const std::string site = SiteWith("LOC_GID=0x0102", "LOC_GID=0x10000");
    for (const char* locale : {"C.UTF-8", "C", "POSIX"}) {
        const Outcome run = Run(
            {"--load-ini", site, "--save-setup", Path("loc_.s19"), "--save-ini", Path("out.ini")},
            locale);
        EXPECT_EQ(run.status, 1) << locale;
        EXPECT_EQ(run.err, "Неправильное поле \"GID\"\n") << locale;
        EXPECT_EQ(run.out, "") << locale;
        EXPECT_FALSE(fs::exists(m_folder / "loc_.s19")) << locale;
        EXPECT_FALSE(fs::exists(m_folder / "out.ini")) << locale;
    }
}

// Each message about a file is followed by a line with the path and the system's reason.
TEST_F(QuillonProgram, ReportsFilesItCannotReadOrWriteWithThePathAndTheReason) {
    Outcome run = Run({"--load-ini", Path("missing.ini")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Не удалось загрузить настройки.\n" + Path("missing.ini") +
                           ": No such file or directory\n");

    // The folder "нет" does not exist inside the test's folder, so opening fails with "No such
    // file or directory". The non-ASCII path must be printed byte for byte.
    const std::string nowhere = Path("нет/loc_.s19");
    run = Run({"--load-ini", "examples/site.ini", "--save-setup", nowhere});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Не удается открыть файл " + nowhere + ".\n" + nowhere +
                           ": No such file or directory\n");

    // Even with nothing loaded, a save into a missing folder reports in the same two-line form.
    run = Run({"--save-ini", Path("нет/site.ini")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Не удалось сохранить настройки.\n" + Path("нет/site.ini") +
                           ": No such file or directory\n");
    // None of the three failing runs may leave a file behind, not even an empty one.
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{});
}

// A relative schedule name is read from the folder quillon runs in, which the detail names.
TEST_F(QuillonProgram, NamesTheFolderARelativeScheduleNameIsTakenFrom) {
    // Run starts quillon in QB_SOURCE_DIR, so the relative name is looked up under that directory.
    // The message must name it in canonical form, which fs::canonical gives the test to compare
    // against.
    const Outcome run = Run({"--load-ini", "examples/site.ini", "--set",
                             "TIME_TABLE=examples/missing.bin", "--save-setup", Path("a.s19")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Не удается открыть файл с таблицей расписания.\n"
              "examples/missing.bin: No such file or directory (относительное имя считается от "
              "папки, в которой запущен quillon: " +
                  fs::canonical(QB_SOURCE_DIR).string() + ")\n");
}

TEST_F(QuillonProgram, LoadsItsSetupFileBackAndWritesTheSameBytes) {
    ASSERT_EQ(Run({"--load-ini", "examples/site.ini", "--save-setup", Path("a.s19")}).status, 0);
    // --save-setup comes before --load-setup, yet b.s19 must equal a.s19, so the load takes effect
    // first. --save-schedule writes the schedule stored in the setup file, which must equal the
    // example's schedule.bin, and the INI's TIME_TABLE then names that saved file.
    const Outcome run = Run({"--save-setup", Path("b.s19"), "--load-setup", Path("a.s19"),
                             "--save-schedule", Path("schedule.bin"), "--save-ini", Path("b.ini")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(m_folder / "b.s19"), ReadBytes(m_folder / "a.s19"));
    EXPECT_EQ(ReadBytes(m_folder / "schedule.bin"),
              ReadBytes(fs::path(QB_SOURCE_DIR) / "examples" / "schedule.bin"));
    const std::string ini = ReadBytes(m_folder / "b.ini");
    EXPECT_NE(ini.find("\r\nTIME_TABLE=" + Path("schedule.bin") + "\r\n"), std::string::npos);
    EXPECT_NE(ini.find("\r\nLOC_GID=0x0102\r\n"), std::string::npos);
}

TEST_F(QuillonProgram, WithoutAScheduleFileSaysSoAndLeavesTimeTableEmpty) {
    ASSERT_EQ(Run({"--load-ini", "examples/site.ini", "--save-setup", Path("a.s19")}).status, 0);
    // Without --save-schedule, importing still exits with 0, but it notes on stderr the size of
    // the schedule the file held and leaves TIME_TABLE empty in the saved INI.
    Outcome run = Run({"--load-setup", Path("a.s19"), "--save-ini", Path("b.ini")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "Таблица расписания из файла настроек (48 байт) не сохранена: TIME_TABLE оставлен "
              "пустым. Чтобы сохранить её, добавьте --save-schedule ФАЙЛ.\n");
    EXPECT_NE(ReadBytes(m_folder / "b.ini").find("\r\nTIME_TABLE=\r\n"), std::string::npos);

    // A schedule file of the user's own, named by --set, needs no note.
    run = Run({"--load-setup", Path("a.s19"), "--set", "TIME_TABLE=examples/schedule.bin",
               "--save-setup", Path("c.s19")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(m_folder / "c.s19"), ReadBytes(m_folder / "a.s19"));

    // Save Setup then needs a schedule file, as for any tree without one.
    run = Run({"--load-setup", Path("a.s19"), "--save-setup", Path("b.s19")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        run.err.ends_with("Не удается открыть файл с таблицей расписания.\n"
                          "файл таблицы расписания не задан: TIME_TABLE пуст\n"))
        << run.err;
    EXPECT_FALSE(fs::exists(m_folder / "b.s19"));
}

TEST_F(QuillonProgram, RefusesADamagedSetupFileWithItsProblemsAndWritesNothing) {
    ASSERT_EQ(Run({"--load-ini", "examples/site.ini", "--save-setup", Path("a.s19")}).status, 0);
    std::string damaged = ReadBytes(m_folder / "a.s19");
    // The cut drops an area, and the added record has a bad checksum. The report must therefore
    // list both a missing area and a line problem, and the later --save-schedule and --save-ini
    // must write nothing.
    damaged.erase(damaged.find(":3250003F800"));
    damaged += ":3060003F800AA00\r\n";  // a line with a wrong checksum
    WriteBytes(m_folder / "damaged.s19", damaged);
    const Outcome run = Run({"--load-setup", Path("damaged.s19"), "--save-schedule",
                             Path("schedule.bin"), "--save-ini", Path("b.ini")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string header =
        "Файл настроек " + Path("damaged.s19") + " не загружен, настройки не изменены. Проблемы (";
    // Only the header's start at offset 0 is checked, because the problem count in parentheses
    // follows it.
    EXPECT_EQ(run.err.find(header), 0u) << run.err;
    EXPECT_NE(run.err.find("\n  0x0003F800: в файле нет области\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\n  строка "), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(m_folder / "schedule.bin"));
    EXPECT_FALSE(fs::exists(m_folder / "b.ini"));

    const Outcome missing = Run({"--load-setup", Path("missing.s19")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Не удается открыть файл " + Path("missing.s19") + ".\n" +
                               Path("missing.s19") + ": No such file or directory\n");
}

TEST_F(QuillonProgram, SetsSettingsAsIniLinesAfterTheLoads) {
    ASSERT_EQ(Run({"--load-ini", "examples/site.ini", "--save-setup", Path("a.s19")}).status, 0);
    // A template plus one unit's values, the setup file's values overridden by --set.
    const Outcome run =
        Run({"--set", "LOC_GID=0x0103", "--load-setup", Path("a.s19"),
             "--set=LOC_MAIN_CHAN_IP=192.168.10.21", "--set", " CH0_GROUP=12 ", "--set",
             "LOC_MAIN_CHAN_SYS=\"KOMM 7\"", "--set", "CH0_M230_2_PASS2=5,5,5,5,5,5", "--set",
             "CH0_M601_1_NA=9", "--save-schedule", Path("s.bin"), "--save-ini", Path("b.ini")});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string ini = ReadBytes(m_folder / "b.ini");
    for (const char* line :
         {"\r\nLOC_GID=0x0103\r\n", "\r\nLOC_MAIN_CHAN_IP=192.168.10.21\r\n", "\r\nCH0_GROUP=1\r\n",
          "\r\nLOC_MAIN_CHAN_SYS=KOMM 7\r\n",
          "[CH0_M230_2]\r\nNA=2\r\nAUTO_CORR=1\r\nPASS1=1,1,1,1,1,1\r\nPASS2=5,5,5,5,5,5\r\n",
          "[CH0_M601_1]\r\nNA=1\r\n"}) {
        EXPECT_NE(ini.find(line), std::string::npos) << line;
    }
}

TEST_F(QuillonProgram, RefusesASetKeyTheTreeDoesNotHaveNamingIt) {
    // An unknown key is a usage error with status 2. The message names the key and repeats the
    // option as given, and nothing is saved.
    const Outcome run = Run({"--set", "LOC_GIDX=1", "--save-ini", Path("b.ini")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.find("quillon: нет настройки с ключом \"LOC_GIDX\" (--set LOC_GIDX=1)\n"), 0u)
        << run.err;
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{});
}

TEST_F(QuillonProgram, RefusesBadArgumentsWithTheUsage) {
    // Every case must exit with 2, print nothing to stdout and print the usage to stderr. Except
    // for the empty argument list, the message must start with "quillon: ".
    const std::vector<std::vector<std::string>> cases = {
#ifndef QB_GUI
        {},  // with the window built in, no arguments open it
#endif
        {"--bogus"},
        {"site.ini"},
        {"--save-setup"},
        {"--save-ini="},
        {"--load-ini", "a.ini", "--load-ini", "b.ini"},
        {"--load-ini", "examples/site.ini", "-x"},
        {"--set", "LOC_GID"},
        {"--set", "=1"},
        {"--set"},
        {"--set", "loc_gid=1"},
        {"--set", "CH0_M230=1"},           // a heading holds no value
        {"--set", "CH0_CE303_1_PASS3=1"},  // a CE303 has two password boxes
        {"--set", "LOC_GID=1\n2"},
        {"--save-schedule", "s.bin"},
        {"--load-setup", "a.s19", "--load-setup", "b.s19"},
        {"--set", "LOC_MAIN_CHAN_SYS=日本"},  // Windows-1251 has no such letters
        {"--batch", "units.csv"},
        {"--load-ini", "a.ini", "--out-dir", "out"},
        {"--load-ini", "a.ini", "--batch-ini"},
        {"--batch", "units.csv", "--out-dir", "out", "--save-setup", "a.s19"},
        {"--diff", "a.ini"},
        {"--diff", "a.ini", "b.s19", "--load-ini", "c.ini"},
    };
    for (const auto& args : cases) {
        // The joined arguments name the failing case in each expectation's message.
        std::string joined;
        for (const std::string& arg : args) {
            joined += " " + arg;
        }
        const Outcome run = Run(args);
        EXPECT_EQ(run.status, 2) << joined;
        EXPECT_EQ(run.out, "") << joined;
        EXPECT_NE(run.err.find("Использование: quillon [--load-ini"), std::string::npos) << joined;
        if (!args.empty()) {
            EXPECT_EQ(run.err.substr(0, 9), "quillon: ") << joined;
        }
    }
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{});
}

#ifdef QB_GUI
TEST_F(QuillonProgram, WithoutArgumentsOrADisplaySaysSoInsteadOfOpeningTheWindow) {
    // The third argument makes env unset every display variable, so the window build has nowhere
    // to open. It must say so with status 1 and write nothing.
    const Outcome run = Run({}, "C.UTF-8", "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("quillon: no display to open the window on"), 0u) << run.err;
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{});
}
#endif

TEST_F(QuillonProgram, ExplainsItselfAndTellsItsVersion) {
    // --help writes to stdout with status 0 and starts with the same usage line printed on errors.
    // --version prints the program's name and a space first.
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.find("Использование: quillon [--load-ini"), 0u);
    EXPECT_NE(help.out.find("--save-setup ФАЙЛ"), std::string::npos);

    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.substr(0, 8), "quillon ");
}

}  // namespace
}  // namespace quillon
