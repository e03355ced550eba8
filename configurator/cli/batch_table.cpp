/*
 * Turns the bytes of a batch table file into rows of UTF-8 cells. ReadBatchTable first settles the
 * encoding: a leading byte-order mark is stripped, valid UTF-8 is kept, and anything else goes
 * through FromCp1251. It then picks the separator from the header record and hands the text to a
 * RecordReader, which is called once per record and advances its own position. Records are
 * numbered from 1 as they are read, and blank rows are dropped only after their number is taken.
 */
#include "cli/batch_table.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "settings/ascii_text.h"
#include "settings/cp1251.h"

namespace quillon {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        size_t length = 0;
        uint32_t minimum = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            // The lead byte's free bits start the code point, and minimum is the smallest value
            // this length may encode, so 0xC0 0x80 builds 0 and fails below as overlong.
            length = 2, minimum = 0x80, code = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text makes the text invalid rather than being read
        // past.
        if (text.size() - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3Fu);
        }
        // Example: 0xED 0xA0 0x80 builds 0xD800, a surrogate, so the whole text counts as not
        // UTF-8.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string ToUtf8(std::string_view bytes) {
    // After a mark, the rest is taken as UTF-8 without being checked.
    if (bytes.starts_with(kByteOrderMark)) {
        return std::string(bytes.substr(kByteOrderMark.size()));
    }
    // One invalid sequence anywhere sends the whole file through Windows-1251, e.g. a byte 0xC0
    // followed by an ASCII letter, which is no continuation byte.
    return IsUtf8(bytes) ? std::string(bytes) : FromCp1251(bytes);
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Moves past one line end (CR LF, LF or CR) at pos, if there is one.
void SkipLineEnd(std::string_view text, size_t& pos) {
    if (pos < text.size() && text[pos] == '\r') {
        ++pos;
        if (pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
    } else if (pos < text.size() && text[pos] == '\n') {
        ++pos;
    }
}

// The first ',' or ';' outside quotes in the record at the start of the text.
char FindSeparator(std::string_view text) {
    // Each quote toggles the state wherever it stands, so a separator inside a quoted header cell
    // is passed over. The scan stops at the header's first line end outside quotes.
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == ',' || c == ';')) {
            return c;
        } else if (!quoted && IsLineEnd(c)) {
            break;
        }
    }
    return ',';
}

class RecordReader {
public:
    RecordReader(std::string_view text, char separator) : m_text(text), m_separator(separator) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }

    // The record at the current position; moves past it and its line end.
    TableRow Next() {
        TableRow row;
        std::string cell;
        while (true) {
            if (Peek() == '"') {
                ++m_pos;
                if (!ReadQuoted(cell)) {
                    row.problem = "кавычка в начале ячейки " +
                                  std::to_string(row.cells.size() + 1) +
                                  " не закрыта до конца файла";
                    // Jumping to the end makes AtEnd true, so this problem row is the last one
                    // read.
                    m_pos = m_text.size();
                    row.cells.push_back(std::move(cell));
                    return row;
                }
                if (!AtEnd() && Peek() != m_separator && !IsLineEnd(Peek())) {
                    row.problem = "после закрывающей кавычки ячейки " +
                                  std::to_string(row.cells.size() + 1) + " идёт текст";
                    // The rest of the line is dropped, so the row keeps only the cells up to this
                    // one.
                    while (!AtEnd() && !IsLineEnd(Peek())) {
                        ++m_pos;
                    }
                }
            } else {
                // Outside quotes a quote is an ordinary character, as spreadsheets read it.
                while (!AtEnd() && Peek() != m_separator && !IsLineEnd(Peek())) {
                    cell += m_text[m_pos++];
                }
            }
            row.cells.push_back(std::move(cell));
            cell.clear();
            // A separator always opens one more cell, so a record "a," followed by a line end
            // gives two cells, the second empty.
            if (!AtEnd() && Peek() == m_separator) {
                ++m_pos;
                continue;
            }
            // Without a separator, the record ends here at a line end or at the end of the text.
            SkipLineEnd(m_text, m_pos);
            return row;
        }
    }

private:
    char Peek() const { return m_text[m_pos]; }

    // Reads a quoted cell's text after its opening quote, up to and past the closing one; a
    // doubled quote is one quote. False when the text ends first.
    bool ReadQuoted(std::string& cell) {
        while (!AtEnd()) {
            const char c = m_text[m_pos++];
            if (c != '"') {
                cell += c;
            } else if (!AtEnd() && Peek() == '"') {
                cell += '"';
                ++m_pos;
            } else {
                return true;
            }
        }
        return false;
    }

    std::string_view m_text;
    char m_separator;
    size_t m_pos = 0;
};

// A row with a problem is kept even when its cells are empty, so that its message can be reported.
bool IsBlank(const TableRow& row) {
    return row.problem.empty() &&
           std::all_of(row.cells.begin(), row.cells.end(),
                       [](const std::string& cell) { return TrimAscii(cell).empty(); });
}

}  // namespace

BatchTable ReadBatchTable(std::string_view bytes) {
    const std::string text = ToUtf8(bytes);
    BatchTable table;
    table.separator = FindSeparator(text);
    RecordReader reader(text, table.separator);
    // An empty file still gives a header numbered 1, with no cells.
    table.header.number = 1;
    if (reader.AtEnd()) {
        return table;
    }
    table.header = reader.Next();
    // Next leaves number at 0, so the header is numbered again after it is read.
    table.header.number = 1;
    // number counts every record read, blank or not, so rows after a skipped blank line keep the
    // spreadsheet's numbering.
    for (size_t number = 2; !reader.AtEnd(); ++number) {
        TableRow row = reader.Next();
        row.number = number;
        if (!IsBlank(row)) {
            table.rows.push_back(std::move(row));
        }
    }
    return table;
}

}  // namespace quillon
