// The table of units for quillon --batch, as a spreadsheet exports it: comma- or
// semicolon-separated values with double quotes as RFC 4180 has them, in UTF-8 (with or without
// a byte-order mark) or Windows-1251.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// One record of the table. Cells are UTF-8 whatever the table's encoding.
struct TableRow {
    // The row as a spreadsheet numbers it: the header is row 1, and a quoted cell holding line
    // breaks keeps its row one row.
    size_t number = 0;
    std::vector<std::string> cells;
    // Why the row cannot be read (UTF-8); empty when it can. A row with a problem may hold only
    // part of its cells.
    std::string problem;
};

struct BatchTable {
    // Row 1; no cells for an empty file.
    TableRow header;
    // The rows after the header in their order. A row whose every cell is empty (a blank line,
    // or only separators) is left out, but still counted in the numbers of the rows after it.
    std::vector<TableRow> rows;
    // ',' or ';', the first of them outside quotes in the header; ',' for a header of one cell.
    char separator = ',';
};

// Reads the table from the bytes of its file. A row ends at CR LF, LF or CR outside quotes.
// The encoding is UTF-8 when the bytes begin with a byte-order mark or are valid UTF-8 as a
// whole, otherwise Windows-1251. Never fails: what cannot be read is a row's problem.
BatchTable ReadBatchTable(std::string_view bytes);

}  // namespace quillon
