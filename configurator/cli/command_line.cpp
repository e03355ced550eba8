/*
 * Runs the configurator without its window. The arguments are parsed into a Request and checked
 * for combinations that cannot go together, and then the commands run in a fixed order over an
 * in-memory settings tree. The INI and Save Setup commands talk through the UserDialogs interface.
 * ArgumentDialogs answers each file question with the current command's path and keeps the first
 * failure message, so Run can stop after the command that raised it. --batch is handed to RunBatch
 * and --diff to RunDiff. Messages are built in UTF-8 and converted by ForConsole just before they
 * are written.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/batch.h"
#include "cli/console_text.h"
#include "cli/save_setup_judge.h"
#include "cli/settings_diff.h"
#include "image/save_setup.h"
#include "inspect/load_setup.h"
#include "inspect/setup_dump.h"
#include "inspect/setup_verdict.h"
#include "settings/ascii_text.h"
#include "settings/catalogue.h"
#include "settings/command_listeners.h"
#include "settings/cp1251.h"
#include "settings/ini_file.h"
#include "settings/key_map.h"
#include "settings/memory_control.h"
#include "settings/setup_failure.h"
#include "settings/user_dialogs.h"

#ifndef QB_VERSION
// Used when the build does not define a version; --version then prints it.
#define QB_VERSION "unknown"
#endif

namespace quillon {
namespace {

namespace fs = std::filesystem;

// clang-format off
constexpr std::string_view kUsage =
    "Использование: quillon [--load-ini ФАЙЛ.ini] [--load-setup ФАЙЛ.s19 [--save-schedule ФАЙЛ]]\n"
    "                       [--set КЛЮЧ=ЗНАЧЕНИЕ]... [--save-setup ФАЙЛ.s19]\n"
    "                       [--save-ini ФАЙЛ.ini] [--dump ФАЙЛ.s19]\n"
    "       quillon --load-ini ШАБЛОН.ini --batch ТАБЛИЦА.csv --out-dir ПАПКА [--batch-ini]\n"
    "       quillon --diff A B\n"
    "\n"
    "С параметрами конфигуратор работает без окна. Дерево настроек начинается с начальных "
    "значений;\n"
    "команды выполняются в этом порядке, как бы они ни стояли в командной строке:\n"
    "  --load-ini ФАЙЛ       загрузить настройки из INI-файла (\"Load Ini-file\")\n"
    "  --load-setup ФАЙЛ     загрузить настройки из файла настроек (\"Load Setup\"): из файла,\n"
    "                        который пишет --save-setup или читает из прибора brivel -rs;\n"
    "                        файл с проблемами не загружается, они выводятся в stderr\n"
    "  --save-schedule ФАЙЛ  с --load-setup: записать таблицу расписания из файла настроек\n"
    "                        в ФАЙЛ и задать его в TIME_TABLE; без этого TIME_TABLE пуст\n"
    "  --set КЛЮЧ=ЗНАЧЕНИЕ   задать одну настройку, как строка INI-файла; можно повторять\n"
    "  --save-setup ФАЙЛ     скомпилировать области настроек и записать файл S-record\n"
    "                        (\"Save Setup\")\n"
    "  --save-ini ФАЙЛ       сохранить все настройки в INI-файл (\"Save Ini-file\")\n"
    "  --dump ФАЙЛ           показать, что содержит файл настроек, и проверить его строение;\n"
    "                        при найденных проблемах код выхода 1\n"
    "  --batch ТАБЛИЦА       по файлу настроек ПАПКА/ИМЯ.s19 на каждую строку таблицы CSV\n"
    "                        (разделитель , или ;, UTF-8 или Windows-1251): столбец NAME -\n"
    "                        ИМЯ файла, остальные - ключи настроек, как у --set; пустая\n"
    "                        ячейка оставляет значение шаблона. Шаблон - настройки после\n"
    "                        --load-ini, --load-setup и --set. Сначала проверяются все строки:\n"
    "                        при ошибках они выводятся и ни один файл не записывается\n"
    "  --out-dir ПАПКА       с --batch: куда писать файлы (создаётся, если её нет)\n"
    "  --batch-ini           с --batch: ещё и ПАПКА/ИМЯ.ini для каждой строки\n"
    "  --diff A B            показать настройки, которые различаются в A и B (INI-файлы или\n"
    "                        файлы настроек); у файла настроек сравниваются только настройки,\n"
    "                        которые он хранит. Код выхода: 0 - одинаковы, 1 - различаются,\n"
    "                        2 - ошибка\n"
    "  --help                показать эту справку\n"
    "  --version             показать версию\n"
    "\n"
    "Относительные пути, в том числе TIME_TABLE, считаются от текущей папки.\n"
    "Коды выхода: 0 - успешно; 1 - ошибка настроек или файла (сообщение в stderr,\n"
    "следующие команды не выполняются, файл этой команды не записан); 2 - неверные параметры,\n"
    "в том числе ключ --set или столбец --batch, которого нет в дереве настроек.\n"
    "Без параметров открывается окно настроек.\n";
// clang-format on

struct Request {
    // Parse sets each optional at most once; an empty one means the command was not asked for.
    std::optional<fs::path> loadIni;
    std::optional<fs::path> loadSetup;
    std::optional<fs::path> saveSchedule;
    // "KEY=VALUE" lines, in the order given, UTF-8 as the arguments are.
    std::vector<std::string> sets;
    std::optional<fs::path> saveSetup;
    std::optional<fs::path> saveIni;
    std::optional<fs::path> dump;
    std::optional<fs::path> batch;
    std::optional<fs::path> outDir;
    bool batchIni = false;
    std::optional<std::pair<fs::path, fs::path>> diff;
    bool help = false;
    bool version = false;
};

// Lets one loop in Parse handle every option that takes one file name, storing the name through a
// pointer to the Request member.
struct FileOption {
    std::string_view name;
    std::optional<fs::path> Request::*target;
};

// Each name here is matched both as "--name FILE" and as "--name=FILE".
constexpr FileOption kFileOptions[] = {
    // clang-format off
    {"--load-ini", &Request::loadIni},
    {"--load-setup", &Request::loadSetup},
    {"--save-schedule", &Request::saveSchedule},
    {"--save-setup", &Request::saveSetup},
    {"--save-ini", &Request::saveIni},
    {"--dump", &Request::dump},
    {"--batch", &Request::batch},
    {"--out-dir", &Request::outDir},
    // clang-format on
};

// Which commands --batch and --diff combine with.
std::optional<std::string> CheckBatchAndDiff(const Request& request) {
    // --diff stands alone: any other command, even the flag --batch-ini, makes the arguments
    // refused.
    if (request.diff &&
        (request.loadIni || request.loadSetup || !request.sets.empty() || request.saveSetup ||
         request.saveIni || request.dump || request.batch || request.outDir || request.batchIni)) {
        return "параметр --diff не сочетается с другими командами";
    }
    if (request.batch && !request.outDir) {
        return "параметру --batch нужна папка --out-dir";
    }
    if (!request.batch && (request.outDir || request.batchIni)) {
        return "параметры --out-dir и --batch-ini задаются только с --batch";
    }
    // --load-ini, --load-setup and --set stay allowed with --batch, since they build its template.
    if (request.batch && (request.saveSetup || request.saveIni || request.dump)) {
        return "параметр --batch не сочетается с --save-setup, --save-ini и --dump";
    }
    return std::nullopt;
}

// The reason the arguments are refused, as UTF-8; none when they are accepted.
std::optional<std::string> Parse(std::span<const std::string_view> args, Request& request) {
    // --help and --version only set flags, so a later bad argument still refuses the run; they are
    // acted on only after parsing succeeds.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            request.help = true;
            continue;
        }
        if (arg == "--version") {
            request.version = true;
            continue;
        }
        if (arg == "--batch-ini") {
            request.batchIni = true;
            continue;
        }
        if (arg == "--diff") {
            if (request.diff) {
                return "параметр --diff задан дважды";
            }
            // Both names must follow. With {"--diff", "a"}, i is 0 and i + 2 is 2, the argument
            // count, so the arguments are refused.
            if (i + 2 >= args.size() || args[i + 1].empty() || args[i + 2].empty()) {
                return "параметру --diff нужны два файла";
            }
            request.diff.emplace(fs::path(args[i + 1]), fs::path(args[i + 2]));
            i += 2;
            continue;
        }
        if (arg == "--set" || arg.starts_with("--set=")) {
            std::string_view line;
            if (arg != "--set") {
                // 6 is the length of "--set=", so "--set=K=V" gives "K=V".
                line = arg.substr(6);
            } else if (i + 1 < args.size()) {
                // A --set with nothing after it leaves line empty, which the "=" check below
                // refuses.
                line = args[++i];
            }
            // Read as the INI loader reads a line: blanks at both ends dropped, the key is
            // what stands before the first "=".
            line = TrimAscii(line);
            const size_t equals = line.find('=');
            // equals 0 means the line begins with "=", so its key is empty.
            if (equals == std::string_view::npos || equals == 0) {
                return "параметру --set нужно КЛЮЧ=ЗНАЧЕНИЕ";
            }
            if (line.find('\n') != std::string_view::npos) {
                return "значение --set должно умещаться в одну строку";
            }
            // Run converts each line with ToCp1251 before applying it, so a line with characters
            // outside that set is refused here.
            if (const std::string missing = MissingFromCp1251(line); !missing.empty()) {
                return "в --set есть символы, которых нет в кодировке Windows-1251: \"" + missing +
                       "\"";
            }
            request.sets.emplace_back(line);
            continue;
        }
        const FileOption* option = nullptr;
        std::optional<std::string_view> value;
        // The loop does not stop at a match. No two names in the table match the same argument, so
        // at most one candidate takes it.
        for (const FileOption& candidate : kFileOptions) {
            if (arg == candidate.name) {
                option = &candidate;
                if (i + 1 < args.size()) {
                    value = args[++i];
                }
            } else if (arg.size() > candidate.name.size() &&
                       arg.substr(0, candidate.name.size()) == candidate.name &&
                       arg[candidate.name.size()] == '=') {
                option = &candidate;
                value = arg.substr(candidate.name.size() + 1);
            }
        }
        if (option == nullptr) {
            return "неизвестный параметр \"" + std::string(arg) + "\"";
        }
        // Both "--dump" as the last argument and "--dump=" leave no file name.
        if (!value || value->empty()) {
            return "параметру " + std::string(option->name) + " нужно имя файла";
        }
        std::optional<fs::path>& target = request.*(option->target);
        // Repeating a file option is refused rather than letting the last one win.
        if (target) {
            return "параметр " + std::string(option->name) + " задан дважды";
        }
        target = fs::path(*value);
    }
    if (request.saveSchedule && !request.loadSetup) {
        return "параметр --save-schedule задаётся только с --load-setup";
    }
    return CheckBatchAndDiff(request);
}

// A failure's message in the terminal's character set, then its detail (already in it) on a
// line of its own.
std::string FailureText(std::string_view utf8Message, std::string_view nativeDetail) {
    std::string text = ForConsole(utf8Message) + "\n";
    if (!nativeDetail.empty()) {
        text.append(nativeDetail).append("\n");
    }
    return text;
}

// The file dialogs answered by the arguments; a message ends the run. Nothing is ever asked
// about unsaved edits: the command line keeps no edits of its own.
class ArgumentDialogs final : public UserDialogs {
public:
    explicit ArgumentDialogs(std::ostream& err) : m_err(&err) {}

    using UserDialogs::ShowMessage;
    // Only the first message is kept, as the one that ended the command; the failed lambda in Run
    // prints it.
    void ShowMessage(std::string_view cp1251Message, std::string_view nativeDetail) override {
        if (!m_message) {
            m_message = FailureText(FromCp1251(cp1251Message), nativeDetail);
        }
    }
    // Notes do not end the run, so they are written at once.
    void ShowNote(std::string_view utf8Note) override { *m_err << ForConsole(utf8Note) << '\n'; }
    SaveAnswer AskSaveChanges() override { return SaveAnswer::kDiscard; }
    // Both questions get the file last passed to Use; before any Use, they get no path.
    std::optional<fs::path> AskSavePath(const FileQuestion&) override { return m_path; }
    std::optional<fs::path> AskOpenPath(const FileQuestion&) override { return m_path; }

    void Use(const fs::path& path) { m_path = path; }
    // The failure's whole text for the terminal, detail included.
    const std::optional<std::string>& Message() const { return m_message; }

private:
    std::ostream* m_err;
    std::optional<fs::path> m_path;
    std::optional<std::string> m_message;
};

// The settings tree as the window holds it, over in-memory controls.
struct Settings {
    MemoryControlFactory factory;
    CommandListeners listeners;
    KeyMap keys;
    std::unique_ptr<CSetupEntry> root;

    // Members are built in declaration order, so factory, listeners and keys exist before
    // BuildCatalogue runs, and root is destroyed before them. Every key is registered before any
    // command uses keys.
    Settings() : root(BuildCatalogue(factory, listeners)) { root->RegisterKeys(keys); }
};

// The key of a --set line, which the arguments have checked to hold an "=".
std::string_view SetKey(std::string_view line) {
    // Example: "TIME_TABLE=a.csv" gives "TIME_TABLE".
    return line.substr(0, line.find('='));
}

void PrintUsageRefusal(std::string_view reason, std::ostream& err) {
    err << ForConsole("quillon: " + std::string(reason) + "\n\n" + std::string(kUsage));
}

// "Load Setup" with the schedule file named by the arguments; a refusal or failure is printed.
bool LoadSetup(const Request& request, Settings& settings, std::ostream& err) {
    try {
        // The judge compiles the loaded settings again with Save Setup, so a file that Save Setup
        // would refuse is refused here before anything is applied.
        const inspect::SetupFileVerdict verdict =
            inspect::ReadSetupVerdict(*request.loadSetup, SaveSetupJudge());
        if (verdict.saveSetupFailure) {
            const SetupFailure refusal =
                inspect::SaveSetupRefusal(*request.loadSetup, *verdict.saveSetupFailure);
            err << FailureText(FromCp1251(refusal.Message()), refusal.Detail());
            return false;
        }
        const inspect::SetupImport& import = verdict.import;
        // A file with problems leaves the tree untouched.
        if (!import.problems.empty()) {
            err << ForConsole(inspect::RefusalText(*request.loadSetup, import.problems)) << '\n';
            return false;
        }
        inspect::ApplyLoadedSetup(import, request.saveSchedule, settings.keys);
        // Bytes that Save Setup would write differently are reported but do not fail the load.
        if (!verdict.differences.empty()) {
            err << ForConsole(inspect::OtherBytesText(*request.loadSetup, verdict.differences))
                << '\n';
        }
        // A --set of TIME_TABLE names the schedule file in its place.
        const bool named =
            std::any_of(request.sets.begin(), request.sets.end(),
                        [](const std::string& line) { return SetKey(line) == "TIME_TABLE"; });
        // With neither --save-schedule nor a --set of TIME_TABLE, the usage text says TIME_TABLE
        // stays empty, so the user is told how to keep the schedule.
        if (!request.saveSchedule && !named) {
            err << ForConsole(inspect::ScheduleNotSavedText(import.schedule.size()) +
                              " Чтобы сохранить её, добавьте --save-schedule ФАЙЛ.")
                << '\n';
        }
        return true;
    } catch (const SetupFailure& failure) {
        err << FailureText(FromCp1251(failure.Message()), failure.Detail());
        return false;
    }
}

int Run(const Request& request, std::ostream& out, std::ostream& err) {
    // Each run builds a fresh tree at its starting values.
    Settings settings;
    // A key the tree does not have is a mistake in the arguments: nothing runs.
    for (const std::string& line : request.sets) {
        if (!IniKeySetsValue(SetKey(line), settings.keys)) {
            PrintUsageRefusal(
                "нет настройки с ключом \"" + std::string(SetKey(line)) + "\" (--set " + line + ")",
                err);
            return kExitUsage;
        }
    }
    ArgumentDialogs dialogs(err);
    // Called after each command: it prints the first message ArgumentDialogs kept, and a true
    // result makes Run stop with the failure status.
    const auto failed = [&] {
        if (!dialogs.Message()) {
            return false;
        }
        err << *dialogs.Message();
        return true;
    };
    if (request.loadIni) {
        dialogs.Use(*request.loadIni);
        RunLoadIniCommand(settings.keys, dialogs);
        if (failed()) {
            return kExitFailure;
        }
    }
    if (request.loadSetup && !LoadSetup(request, settings, err)) {
        return kExitFailure;
    }
    // --set lines are applied after both loads, so they override what the files set, and they are
    // applied in the order given.
    for (const std::string& line : request.sets) {
        // Applied as one line of an INI file, so every conversion is the loader's own.
        ApplyIniText("[SET]\r\n" + ToCp1251(line) + "\r\n", settings.keys);
    }
    // RunBatch's status becomes the run's; the save and dump commands after it were already
    // refused alongside --batch by CheckBatchAndDiff.
    if (request.batch) {
        return RunBatch({*request.batch, *request.outDir, request.batchIni}, *settings.root,
                        settings.keys, err);
    }
    if (request.saveSetup) {
        dialogs.Use(*request.saveSetup);
        RunSaveSetupCommand(settings.keys, dialogs);
        if (failed()) {
            return kExitFailure;
        }
    }
    if (request.saveIni) {
        dialogs.Use(*request.saveIni);
        RunSaveIniCommand(settings.keys, dialogs);
        if (failed()) {
            return kExitFailure;
        }
    }
    if (request.dump) {
        // The dump writes into strings first, so each stream's text is converted for the terminal
        // as a whole.
        std::ostringstream text, problem;
        const int status =
            inspect::DumpSetupFile(request.dump->string(), text, problem, SaveSetupJudge());
        out << ForConsole(text.str());
        err << ForConsole(problem.str());
        // Any non-zero status from the dump is reported as the failure status.
        return status == 0 ? kExitSuccess : kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace

int RunCommandLine(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    Request request;
    // A refusal prints the reason and the usage and exits with kExitUsage before --help or
    // --version is looked at.
    if (const std::optional<std::string> refusal = Parse(args, request)) {
        PrintUsageRefusal(*refusal, err);
        return kExitUsage;
    }
    if (request.help) {
        out << ForConsole(kUsage);
        return kExitSuccess;
    }
    if (request.version) {
        out << "quillon " << QB_VERSION << '\n';
        return kExitSuccess;
    }
    // --diff runs without a settings tree, and its internal errors exit with 2, the status its
    // usage text gives for an error.
    if (request.diff) {
        try {
            return RunDiff(request.diff->first, request.diff->second, out, err);
        } catch (const std::exception& error) {
            err << ForConsole("quillon: внутренняя ошибка: ") << error.what() << '\n';
            return 2;
        }
    }
    // Example: an empty argument list reaching this point prints the usage to err and exits with
    // the usage status.
    if (!request.loadIni && !request.loadSetup && request.sets.empty() && !request.saveSetup &&
        !request.saveIni && !request.dump && !request.batch) {
        err << ForConsole(kUsage);
        return kExitUsage;
    }
    try {
        return Run(request, out, err);
    } catch (const std::exception& error) {
        // A fault of the program, not of the settings: the areas disagree with themselves, or
        // memory ran out.
        err << ForConsole("quillon: внутренняя ошибка: ") << error.what() << '\n';
        return kExitFailure;
    }
}

}  // namespace quillon
