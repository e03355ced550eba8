/*
 * Checks ReadBatchTable against a table of cases. Each case's bytes are read, the header and every
 * row are rendered by Shown into one string, and the list is compared with the expected strings,
 * with the separator the reader chose checked beside it. The cases cover the separator choice, the
 * three kinds of line end, quoting, skipped blank rows, UTF-8 with a mark and Windows-1251 text,
 * and quotes that are badly closed.
 */
#include "cli/batch_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

// A row written as "number: cell|cell|cell", with " !problem" after it when it has one.
std::string Shown(const TableRow& row) {
    // The row's own number comes first, so skipped blank rows show as gaps: "4: u1|1" directly
    // follows "1: NAME|A".
    std::string text = std::to_string(row.number) + ":";
    for (size_t i = 0; i < row.cells.size(); ++i) {
        // The first cell follows a space and later ones a bar, so a row with no cells, such as the
        // empty file's header, shows as just "1:".
        text += (i == 0 ? " " : "|") + row.cells[i];
    }
    // A spoiled row keeps the cells read before its problem, so "2: u1 !..." shows both.
    if (!row.problem.empty()) {
        text += " !" + row.problem;
    }
    return text;
}

struct TableCase {
    const char* what;
    std::string bytes;
    // This is the separator the reader is expected to pick from the header, not one passed to it.
    char separator;
    // The header first, then the rows.
    std::vector<std::string> rows;
};

TEST(ReadBatchTable, ReadsWhatSpreadsheetsExport) {
    const std::vector<TableCase> cases = {
        {"commas, LF, no line end at the end",
         "NAME,LOC_GID\nu1,0x0103\nu2,0x0104",
         ',',
         {"1: NAME|LOC_GID", "2: u1|0x0103", "3: u2|0x0104"}},
        {"semicolons as the header uses them; commas inside cells stay",
         "NAME;CH0_M230_1_PASS1\r\nu1;1,2,3,4,5,6\r\n",
         ';',
         {"1: NAME|CH0_M230_1_PASS1", "2: u1|1,2,3,4,5,6"}},
        {"the first separator of the header outside quotes decides",
         "\"A;B\",C;D\r\nx,y;z\r\n",
         ',',
         {"1: A;B|C;D", "2: x|y;z"}},
        {"quotes: separators, doubled quotes, a line break and an empty quoted cell",
         "NAME,SYS,APN\r\n\"u,1\",\"say "
         "\"\"hi\"\"\",\"\"\r\n\"u2\",\"two\r\nlines\",x\r\nu3,a,b\r\n",
         ',',
         {"1: NAME|SYS|APN", "2: u,1|say \"hi\"|", "3: u2|two\r\nlines|x", "4: u3|a|b"}},
        {"a quote inside an unquoted cell is a character",
         "NAME,SYS\nu1,ab\"c\n",
         ',',
         {"1: NAME|SYS", "2: u1|ab\"c"}},
        {"blank rows and rows of separators are left out but counted",
         "NAME;A\r\n\r\n;\r\nu1;1\r\n  ;  \r\n\r\nu2;2\r\n\r\n",
         ';',
         {"1: NAME|A", "4: u1|1", "7: u2|2"}},
        {"CR alone ends a row", "NAME,A\ru1,1\ru2,2\r", ',', {"1: NAME|A", "2: u1|1", "3: u2|2"}},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBFNAME;SYS\r\nу1;Узел\r\n",
         ';',
         {"1: NAME|SYS", "2: у1|Узел"}},
        {"Windows-1251",
         "NAME;SYS\r\n\xF3\x31;\xD3\xE7\xE5\xEB \xB9\x35\r\n",
         ';',
         {"1: NAME|SYS", "2: у1|Узел №5"}},
        {"a header of one cell", "NAME\nu1,u2\n", ',', {"1: NAME", "2: u1|u2"}},
        {"text after a closing quote spoils its row only",
         "NAME,A\n\"u1\"x,1\nu2,2\n",
         ',',
         {"1: NAME|A", "2: u1 !после закрывающей кавычки ячейки 1 идёт текст", "3: u2|2"}},
        {"a quote left open takes the rest of the file",
         "NAME,A\nu1,\"1\nu2,2\n",
         ',',
         {"1: NAME|A", "2: u1|1\nu2,2\n !кавычка в начале ячейки 2 не закрыта до конца файла"}},
        {"an empty file", "", ',', {"1:"}},
    };
    for (const TableCase& c : cases) {
        const BatchTable table = ReadBatchTable(c.bytes);
        // The header goes first so that one vector holds the whole expected table in file order.
        std::vector<std::string> rows = {Shown(table.header)};
        for (const TableRow& row : table.rows) {
            rows.push_back(Shown(row));
        }
        // The case's label is streamed with each check, so a failure names which case broke.
        EXPECT_EQ(table.separator, c.separator) << c.what;
        EXPECT_EQ(rows, c.rows) << c.what;
    }
}

}  // namespace
}  // namespace quillon
