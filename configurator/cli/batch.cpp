/*
 * Turns a table, with one row per unit, into a setup file (and optionally an INI file) per unit in
 * an output folder. RunBatch reads the table and checks its header with ReadColumns. For each row,
 * ReadUnit builds a Unit, SetUnit restores the template snapshot and applies the row's values, and
 * CompileSetup produces the S-record text. The shared root and keys are rewritten for every row,
 * so each row must start from the snapshot taken before the loop. If any row fails, every failure
 * is printed and nothing is written; otherwise WriteUnits queues every file in a FileReplacements
 * and commits them together.
 */
#include "cli/batch.h"

#include <limits.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/batch_table.h"
#include "cli/command_line.h"
#include "cli/console_text.h"
#include "image/save_setup.h"
#include "inspect/setup_dump.h"
#include "settings/ascii_text.h"
#include "settings/atomic_file.h"
#include "settings/cp1251.h"
#include "settings/ini_file.h"
#include "settings/setup_failure.h"
#include "settings/tree_values.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Compared with the trimmed header cell exactly, so "name" or "Name" is an unknown key, not the
// name column.
constexpr std::string_view kNameColumn = "NAME";
constexpr std::string_view kSetupExtension = ".s19";
constexpr std::string_view kIniExtension = ".ini";

// The columns of the header: where NAME is, and the setting key of every other column.
struct Columns {
    // Meaningful only when ReadColumns returns a value, which requires a NAME column.
    size_t name = 0;
    // Per column, the key it sets; empty for NAME.
    std::vector<std::string> keys;
};

// One unit of the table, as far as it was read and checked.
struct Unit {
    // The table's own row number (TableRow::number), used in the messages.
    size_t row = 0;
    std::string name;  // UTF-8, a file name without its extension
    // "KEY=VALUE" lines in Windows-1251, in the order of the columns.
    std::string lines;
    // The S-record text of the unit's setup file, once it compiled.
    std::string setupFile;
};

// name may be empty; PrintFailures prints "без имени" for it.
struct RowFailure {
    size_t row = 0;
    std::string name;
    std::string message;  // UTF-8
};

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The header's columns, or the reasons it cannot be used (UTF-8, one a line).
std::optional<Columns> ReadColumns(const TableRow& header, const KeyMap& keys,
                                   std::vector<std::string>& problems) {
    // A header the table reader already rejected is reported alone; its cells are not checked.
    if (!header.problem.empty()) {
        problems.push_back("строка 1: " + header.problem);
        return std::nullopt;
    }
    std::vector<std::string_view> names;
    for (const std::string& cell : header.cells) {
        names.push_back(TrimAscii(cell));
    }
    // Empty cells at the end of the header name no column: a spreadsheet writes them for a
    // column that was only formatted.
    while (!names.empty() && names.back().empty()) {
        names.pop_back();
    }
    Columns columns;
    std::optional<size_t> name;
    std::unordered_map<std::string_view, size_t> seen;
    // Every column gets an entry in keys, even one with a problem, so keys.size() equals the
    // header width after trailing blanks are dropped. For example, "NAME,LOC_GID,," gives two
    // keys.
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string_view cell = names[i];
        const std::string column = "столбец " + std::to_string(i + 1);
        columns.keys.emplace_back();
        if (cell.empty()) {
            problems.push_back(column + " без имени");
            continue;
        }
        // seen holds views into names, which point into header.cells, so they stay valid for the
        // whole loop. A repeat is reported against the first column with that text, counting from
        // 1.
        if (const auto [at, inserted] = seen.emplace(cell, i); !inserted) {
            problems.push_back(column + " " + Quoted(cell) + " повторяет столбец " +
                               std::to_string(at->second + 1));
            continue;
        }
        // NAME is matched before the key check, so its entry in keys stays empty and ReadUnit
        // skips it.
        if (cell == kNameColumn) {
            name = i;
        } else if (IniKeySetsValue(cell, keys)) {
            columns.keys.back() = cell;
        } else {
            problems.push_back(column + " " + Quoted(cell) + ": нет настройки с таким ключом");
        }
    }
    if (!name) {
        problems.push_back("нет столбца NAME с именами файлов");
    }
    // All header problems are gathered first and returned together rather than stopping at the
    // first.
    if (!problems.empty()) {
        return std::nullopt;
    }
    columns.name = *name;
    return columns;
}

// Why the name cannot name a file in the output folder; none when it can.
std::optional<std::string> NameProblem(std::string_view name) {
    if (name.empty()) {
        return "не задано имя файла (столбец NAME)";
    }
    if (name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos) {
        return "имя файла " + Quoted(name) + " не должно указывать папку";
    }
    for (const char c : name) {
        // Only bytes below 0x20 and DEL are refused; the bytes of UTF-8 letters are all 0x80 or
        // above and pass.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "в имени файла " + Quoted(name) + " есть управляющий символ";
        }
    }
    // The extension is counted because the file is named name + ".s19". ".ini" has the same
    // length, so the INI file fits too. Where NAME_MAX is 255, names of up to 251 bytes pass.
    if (name.size() + kSetupExtension.size() > NAME_MAX) {
        return "имя файла " + Quoted(name) + " длиннее, чем допускает файловая система";
    }
    return std::nullopt;
}

// The row's name and its "KEY=VALUE" lines; the reason it cannot be used otherwise.
std::optional<std::string> ReadUnit(const TableRow& row, const Columns& columns, Unit& unit) {
    // The name is taken before the row's own problem is returned, so a failure line can still show
    // the name.
    unit.row = row.number;
    if (columns.name < row.cells.size()) {
        unit.name = TrimAscii(row.cells[columns.name]);
    }
    if (!row.problem.empty()) {
        return row.problem;
    }
    // A short row is an error, but extra cells past the header are accepted if they are blank.
    if (row.cells.size() < columns.keys.size()) {
        return "ячеек в строке " + std::to_string(row.cells.size()) + ", а столбцов в заголовке " +
               std::to_string(columns.keys.size());
    }
    for (size_t i = columns.keys.size(); i < row.cells.size(); ++i) {
        if (!TrimAscii(row.cells[i]).empty()) {
            return "ячейка " + std::to_string(i + 1) + " вне столбцов заголовка";
        }
    }
    if (std::optional<std::string> problem = NameProblem(unit.name)) {
        return problem;
    }
    for (size_t i = 0; i < columns.keys.size(); ++i) {
        const std::string& key = columns.keys[i];
        const std::string_view cell = TrimAscii(row.cells[i]);
        // A blank cell writes no line, so the key keeps the template's value after SetUnit.
        if (key.empty() || cell.empty()) {
            continue;
        }
        // A line break would end the INI line early and turn the rest of the cell into lines of
        // its own.
        if (cell.find_first_of("\r\n") != std::string_view::npos) {
            return key + ": значение должно умещаться в одну строку";
        }
        // Checked before ToCp1251, so the conversion only ever gets text it can encode.
        if (const std::string missing = MissingFromCp1251(cell); !missing.empty()) {
            return key + ": символов " + Quoted(missing) + " нет в кодировке Windows-1251";
        }
        // CRLF matches the "[SET]\r\n" section line that SetUnit puts in front.
        unit.lines.append(key).append("=").append(ToCp1251(cell)).append("\r\n");
    }
    return std::nullopt;
}

// The template with the unit's values, set as --set sets them: as lines of an INI file.
void SetUnit(const TreeValues& templateValues, const Unit& unit, CSetupEntry& root, KeyMap& keys) {
    // Restoring first keeps values set by earlier rows from carrying into this one.
    templateValues.Restore(root);
    ApplyIniText("[SET]\r\n" + unit.lines, keys);
}

std::string FailureText(const SetupFailure& failure) {
    // The message is converted from Windows-1251 to UTF-8; the detail is appended unconverted.
    std::string text = FromCp1251(failure.Message());
    if (!failure.Detail().empty()) {
        text += " (" + failure.Detail() + ")";
    }
    return text;
}

void PrintFailures(const fs::path& table, size_t units, const std::vector<RowFailure>& failures,
                   std::ostream& err) {
    // units is the number of table rows, failed ones included.
    std::string text = "Файлы не записаны: ошибки в " + std::to_string(failures.size()) + " из " +
                       std::to_string(units) + " строк таблицы " + table.string() + ".\n";
    for (const RowFailure& failure : failures) {
        text += "  строка " + std::to_string(failure.row) + ", " +
                (failure.name.empty() ? std::string("без имени") : failure.name) + ": " +
                failure.message + "\n";
    }
    err << ForConsole(text);
}

// Writes every unit's files together; a failure is printed and leaves no file of the batch.
int WriteUnits(const BatchRequest& request, const TreeValues& templateValues,
               const std::vector<Unit>& units, CSetupEntry& root, KeyMap& keys, std::ostream& err) {
    std::error_code error;
    fs::create_directories(request.outDir, error);
    // An existing non-directory at the path may leave error unset, so is_directory is also
    // checked, and ENOTDIR's text then stands in as the reason.
    if (error || !fs::is_directory(request.outDir)) {
        // The system's reason, in its own words, on a line of its own.
        const std::string reason = error ? error.message() : std::strerror(ENOTDIR);
        err << ForConsole("Не удается создать папку " + request.outDir.string() + ".") << '\n'
            << reason << '\n';
        return kExitFailure;
    }
    // Files are only collected here; nothing reaches the disk until Commit.
    FileReplacements files;
    for (const Unit& unit : units) {
        const fs::path setup = request.outDir / (unit.name + std::string(kSetupExtension));
        // Returning before Commit means no file of the batch is written.
        if (!files.Add(setup, unit.setupFile)) {
            err << ForConsole("Не удается открыть файл " + setup.string() +
                              ".\nФайлы таблицы не записаны.")
                << '\n';
            return kExitFailure;
        }
        if (request.withIni) {
            // The tree holds whichever unit was compiled last in RunBatch, so this unit's values
            // are set again before FormatIniFile reads keys.
            SetUnit(templateValues, unit, root, keys);
            const fs::path ini = request.outDir / (unit.name + std::string(kIniExtension));
            if (!files.Add(ini, FormatIniFile(keys))) {
                err << ForConsole("Не удалось сохранить настройки. (" + ini.string() +
                                  ")\nФайлы таблицы не записаны.")
                    << '\n';
                return kExitFailure;
            }
        }
    }
    const size_t count = files.Count();
    // Commit reports how many files it wrote. With 5 queued and 3 written, the message reads
    // "записано 3 из 5".
    const size_t written = files.Commit();
    if (written != count) {
        err << ForConsole("Не удается записать файлы в папку " + request.outDir.string() +
                          ": записано " + std::to_string(written) + " из " + std::to_string(count) +
                          ".")
            << '\n';
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace

// Returns kExitUsage for an unusable header and kExitFailure for every other failure.
int RunBatch(const BatchRequest& request, CSetupEntry& root, KeyMap& keys, std::ostream& err) {
    const std::optional<std::string> bytes = inspect::ReadSetupFileText(request.table.string());
    if (!bytes) {
        err << ForConsole("Не удается открыть файл " + request.table.string() + ".") << '\n';
        return kExitFailure;
    }
    const BatchTable table = ReadBatchTable(*bytes);
    std::vector<std::string> problems;
    const std::optional<Columns> columns = ReadColumns(table.header, keys, problems);
    if (!columns) {
        std::string text = "quillon: заголовок таблицы " + request.table.string() + ":\n";
        for (const std::string& problem : problems) {
            text += "  " + problem + "\n";
        }
        err << ForConsole(text);
        return kExitUsage;
    }
    if (table.rows.empty()) {
        err << ForConsole("В таблице " + request.table.string() +
                          " нет ни одной строки после заголовка.")
            << '\n';
        return kExitFailure;
    }

    // Taken before any row is applied, so every unit starts from the tree as the caller loaded it.
    const TreeValues templateValues(root);
    std::vector<Unit> units;
    std::vector<RowFailure> failures;
    std::unordered_map<std::string, size_t> rowOfName;
    for (const TableRow& row : table.rows) {
        Unit unit;
        std::optional<std::string> problem = ReadUnit(row, *columns, unit);
        if (!problem) {
            // Names are only checked for repeats once a row is otherwise valid. The first row
            // keeps the name. With "a" in rows 2 and 5, row 5 fails with "уже задано в строке 2".
            if (const auto [at, inserted] = rowOfName.emplace(unit.name, unit.row); !inserted) {
                problem = "имя файла " + Quoted(unit.name) + " уже задано в строке " +
                          std::to_string(at->second);
            }
        }
        if (!problem) {
            // Each unit is compiled in memory now, so every error is known before anything is
            // written. Only SetupFailure is turned into a row failure; any other exception leaves
            // RunBatch.
            try {
                SetUnit(templateValues, unit, root, keys);
                std::vector<SetupAreaSlot> areas = StandardSetupAreas();
                const CFlashImage image = CompileSetup(keys, areas);
                std::ostringstream text;
                image.WriteSRecords(text, false);
                unit.setupFile = std::move(text).str();
            } catch (const SetupFailure& failure) {
                problem = FailureText(failure);
            }
        }
        if (problem) {
            failures.push_back({unit.row, unit.name, *problem});
        } else {
            units.push_back(std::move(unit));
        }
    }
    // A single failing row stops the whole batch.
    if (!failures.empty()) {
        PrintFailures(request.table, table.rows.size(), failures, err);
        return kExitFailure;
    }
    return WriteUnits(request, templateValues, units, root, keys, err);
}

}  // namespace quillon
