// quillon --batch run as a user runs it, on tables built from the example site.
#include <gtest/gtest.h>

#include <algorithm>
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
using testing::ReadBytes;
using testing::WriteBytes;

using QuillonBatch = QuillonProgram;

// Collects only the plain names of the folder's own entries and sorts them, so comparisons do not
// depend on the order the directory iterator yields; a subfolder shows as one name, and its
// contents are not listed.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each row's batch output is compared with a separate run that loads the same template and passes
// only the row's non-empty cells as --set options. The batch files must match those single runs
// byte for byte.
TEST_F(QuillonBatch, WritesEveryUnitAsASingleRunWithItsSetsWould) {
    // What a spreadsheet saves as "CSV UTF-8": a byte-order mark, semicolons, quotes where
    // needed; an empty cell keeps the template's value.
    WriteBytes(m_folder / "units.csv",
               "\xEF\xBB\xBFNAME;LOC_GID;LOC_MAIN_CHAN_IP;CH0_M230_1_PASS2;LOC_MAIN_CHAN_SYS\r\n"
               "unit1;0x0103;192.168.10.21;;\"Узел; 1\"\r\n"
               "\"unit 2\";258;192.168.10.22;5,5,5,5,5,5;\r\n");
    // --batch-ini makes the batch write an INI file as well as a setup file for each row, both
    // named after the NAME cell, so the row "unit 2" gives "unit 2.ini" and "unit 2.s19".
    const Outcome batch = Run({"--load-ini", "examples/site.ini", "--batch", Path("units.csv"),
                               "--out-dir", Path("out"), "--batch-ini"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.out, "");
    EXPECT_EQ(batch.err, "");
    const fs::path out = m_folder / "out";
    EXPECT_EQ(NamesIn(out),
              (std::vector<std::string>{"unit 2.ini", "unit 2.s19", "unit1.ini", "unit1.s19"}));

    // Empty cells get no --set here: unit1's CH0_M230_1_PASS2 and unit 2's LOC_MAIN_CHAN_SYS. The
    // quoted cell "Узел; 1" arrives without its quotes and keeps its semicolon, because the
    // semicolon is the table's separator only outside quotes.
    const std::vector<std::pair<std::string, std::vector<std::string>>> singles = {
        {"unit1",
         {"--set", "LOC_GID=0x0103", "--set", "LOC_MAIN_CHAN_IP=192.168.10.21", "--set",
          "LOC_MAIN_CHAN_SYS=Узел; 1"}},
        {"unit 2",
         {"--set", "LOC_GID=258", "--set", "LOC_MAIN_CHAN_IP=192.168.10.22", "--set",
          "CH0_M230_1_PASS2=5,5,5,5,5,5"}},
    };
    for (const auto& [name, sets] : singles) {
        // Every single run writes to the same single.s19 and single.ini, so both comparisons must
        // happen before the next iteration overwrites them.
        std::vector<std::string> args = {"--load-ini",   "examples/site.ini",
                                         "--save-setup", Path("single.s19"),
                                         "--save-ini",   Path("single.ini")};
        args.insert(args.end(), sets.begin(), sets.end());
        const Outcome single = Run(args);
        ASSERT_EQ(single.status, 0) << single.err;
        EXPECT_EQ(ReadBytes(out / (name + ".s19")), ReadBytes(m_folder / "single.s19")) << name;
        EXPECT_EQ(ReadBytes(out / (name + ".ini")), ReadBytes(m_folder / "single.ini")) << name;
    }
    // The template's own value where the cell was empty, and the text in Windows-1251.
    EXPECT_NE(ReadBytes(out / "unit 2.ini").find("\r\nLOC_MAIN_CHAN_SYS=KOMM-01\r\n"),
              std::string::npos);
    EXPECT_NE(ReadBytes(out / "unit1.ini").find("\r\nLOC_MAIN_CHAN_SYS=\xD3\xE7\xE5\xEB; 1\r\n"),
              std::string::npos);
}

// The table has eight data rows, and six of them are faulty in different ways. Every fault must be
// reported in one message, the exit status must be 1, and the output folder must be left as it
// was. Rows are counted with the header as row 1, so "u2,0x10000" is row 3 and the valid u8 is row
// 9.
TEST_F(QuillonBatch, ListsEveryFailingRowAndWritesNothing) {
    fs::create_directory(m_folder / "out");
    // A stale u1.s19 already sits in the output folder; it must keep its bytes, so a failing batch
    // neither overwrites nor removes existing files.
    WriteBytes(m_folder / "out" / "u1.s19", "old");
    WriteBytes(m_folder / "units.csv",
               "NAME,LOC_GID\n"
               "u1,0x0103\n"
               "u2,0x10000\n"
               ",0x0105\n"
               "sub/u4,0x0106\n"
               "u1,0x0107\n"
               "u6,\"0x0108\"x\n"
               "u7,0x0109,extra\n"
               "u8,0x010A\n");
    const Outcome run = Run({"--load-ini", "examples/site.ini", "--batch", Path("units.csv"),
                             "--out-dir", Path("out"), "--batch-ini"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The duplicate u1 in row 6 is reported against row 2, even though row 2 itself is valid. Rows
    // with no name are called "без имени" in place of a name.
    EXPECT_EQ(run.err, "Файлы не записаны: ошибки в 6 из 8 строк таблицы " + Path("units.csv") +
                           ".\n"
                           "  строка 3, u2: Неправильное поле \"GID\"\n"
                           "  строка 4, без имени: не задано имя файла (столбец NAME)\n"
                           "  строка 5, sub/u4: имя файла \"sub/u4\" не должно указывать папку\n"
                           "  строка 6, u1: имя файла \"u1\" уже задано в строке 2\n"
                           "  строка 7, u6: после закрывающей кавычки ячейки 2 идёт текст\n"
                           "  строка 8, u7: ячейка 3 вне столбцов заголовка\n");
    EXPECT_EQ(ReadBytes(m_folder / "out" / "u1.s19"), "old");
    EXPECT_EQ(NamesIn(m_folder / "out"), std::vector<std::string>{"u1.s19"});
}

TEST_F(QuillonBatch, WritesNoFileWhenOneOfThemCannotBeWritten) {
    // A directory named u2.ini stands where the second unit's INI file would go, so that one write
    // fails. No file of the table may remain afterwards, not even u1's or u3's, and the old u1.s19
    // keeps its bytes.
    fs::create_directories(m_folder / "out" / "u2.ini");
    WriteBytes(m_folder / "out" / "u1.s19", "old");
    WriteBytes(m_folder / "units.csv", "NAME,LOC_GID\nu1,0x0103\nu2,0x0104\nu3,0x0105\n");
    const Outcome run = Run({"--load-ini", "examples/site.ini", "--batch", Path("units.csv"),
                             "--out-dir", Path("out"), "--batch-ini"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Не удалось сохранить настройки. (" + Path("out/u2.ini") +
                           ")\nФайлы таблицы не записаны.\n");
    EXPECT_EQ(ReadBytes(m_folder / "out" / "u1.s19"), "old");
    EXPECT_EQ(NamesIn(m_folder / "out"), (std::vector<std::string>{"u1.s19", "u2.ini"}));
}

// Header problems are collected before any row is read and listed under one heading, with exit
// status 2, and the output folder is never created. Trailing empty header cells, as in
// "LOC_GID,,", are not reported, but an empty cell followed by a named column is. When NAME is
// missing, that line comes after the column problems.
TEST_F(QuillonBatch, RefusesAHeaderNamingNoSettingWithExitStatusTwo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"NAME,LOC_GIDX,LOC_GID,,\nu1,1,0x0103\n",
         "  столбец 2 \"LOC_GIDX\": нет настройки с таким ключом\n"},
        {"NAME;LOC_GID;LOC_GID\nu1;1;2\n", "  столбец 3 \"LOC_GID\" повторяет столбец 2\n"},
        {"NAME,,LOC_GID\nu1,,1\n", "  столбец 2 без имени\n"},
        {"LOC_GID,CH0_CE303_1_PASS3\n1,2\n",
         "  столбец 2 \"CH0_CE303_1_PASS3\": нет настройки с таким ключом\n"
         "  нет столбца NAME с именами файлов\n"},
        {"", "  нет столбца NAME с именами файлов\n"},
    };
    for (const auto& [table, problems] : cases) {
        WriteBytes(m_folder / "units.csv", table);
        const Outcome run = Run({"--load-ini", "examples/site.ini", "--batch", Path("units.csv"),
                                 "--out-dir", Path("out")});
        EXPECT_EQ(run.status, 2) << table;
        EXPECT_EQ(run.err, "quillon: заголовок таблицы " + Path("units.csv") + ":\n" + problems)
            << table;
        EXPECT_FALSE(fs::exists(m_folder / "out")) << table;
    }

    // A table that cannot be opened is a file error with status 1, not a header error with status
    // 2.
    const Outcome missing = Run({"--batch", Path("missing.csv"), "--out-dir", Path("out")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Не удается открыть файл " + Path("missing.csv") + ".\n");
}

}  // namespace
}  // namespace quillon
