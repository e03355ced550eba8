#include "core/options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/console.h"
#include "core/ezport.h"
#include "core/messages.h"

namespace brivel {

namespace {

constexpr int kFailure = -1;

void PrintUnknownParameter(const std::string& arg, Console& console) {
    console.Error(msg::kUnknownParameterHead);
    console.ErrorNative(arg);
    console.Error(msg::kQuoteEnd);
}

// An option letter with characters after it that it does not take: -blank-check is not -b,
// -vO not -vo, -wfile not -w file. Run as typed they would erase or program what was not
// asked for, so the argument is refused with the forms the letter takes.
int RefuseOption(const std::string& arg, Console& console) {
    PrintUnknownParameter(arg, console);
    switch (arg[1]) {
        case 'b':
            console.Error(msg::kOptionFormB);
            break;
        case 'v':
            console.Error(msg::kOptionFormV);
            break;
        case 'r':
            console.Error(msg::kOptionFormR);
            break;
        default:
            console.Errorf(msg::kOptionFormValue.c_str(), arg[1]);
            break;
    }
    return kFailure;
}

// The option letter as the user typed it: a whole UTF-8 character where the byte starts one,
// so the terminal shows a letter and not half of one.
std::string KeyCharacter(const std::string& arg) {
    const auto lead = static_cast<unsigned char>(arg[1]);
    std::size_t length = 1;
    if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
    }
    return arg.substr(1, length);
}

// A clock the divider can be computed from: "nan", "inf", 0 and negative values read as
// numbers but give no divider at all.
bool UsableClock(float fsysMHz) {
    return std::isfinite(fsysMHz) && fsysMHz > 0.0f;
}

// KiB in decimal digits only; a whole number of 2 KiB erase sectors, within the 24-bit
// EzPort address space.
bool ParseFlashKiB(const std::string& text, uint32_t& kib) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text[0] < '0' || text[0] > '9' || error != std::errc() || stop != end) {
        return false;
    }
    if (value == 0 || value % 2 != 0 || value > kMaxFlashKiB) {
        return false;
    }
    kib = value;
    return true;
}

// An option whose value is the next argument, whatever that holds.
bool TakesValue(const std::string& arg) {
    return arg == "-t" || arg == "-f" || arg == "-w" || arg == "-r" || arg == "-rs" ||
           arg == "--log";
}

// The file of the last --log, read past any argument that a refusal would stop at.
std::optional<std::string> FindLogFile(const std::vector<std::string>& args) {
    std::optional<std::string> file;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (TakesValue(args[i])) {
            if (args[i] == "--log") {
                file = args[i + 1];
            }
            ++i;
        }
    }
    return file;
}

// Two names of one file, also spelled differently ("./unit.s19") or not made yet.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    const std::filesystem::path first = std::filesystem::weakly_canonical(a, error);
    if (error) {
        return a == b;
    }
    const std::filesystem::path second = std::filesystem::weakly_canonical(b, error);
    return error ? a == b : first == second;
}

}  // namespace

std::optional<int> ParseOptions(const std::vector<std::string>& args, Options& options,
                                Console& console) {
    char pending = 0;  // 't', 'f', 'w' or 'r' while their value is expected
    bool pendingSetupOnly = false;
    std::string unknownKey;  // the first argument with an unknown option letter
    options.logFile = FindLogFile(args);
    for (const std::string& arg : args) {
        if (pending == 'l') {
            pending = 0;  // the file was taken above
            continue;
        }
        if (pending == 't') {
            pending = 0;
            // "%f" in the C locale's numeric format: 25.6 becomes the float just above 25.6.
            if (std::sscanf(arg.c_str(), "%f", &options.fsysMHz) != 1 ||
                !UsableClock(options.fsysMHz)) {
                console.Error(msg::kUsage);
                return kFailure;
            }
            options.action = true;
            continue;
        }
        if (pending == 'f') {
            pending = 0;
            // Describes the part; it asks for nothing to be done.
            if (!ParseFlashKiB(arg, options.flashKiB)) {
                console.Error(msg::kUsage);
                return kFailure;
            }
            continue;
        }
        if (pending == 'w') {
            pending = 0;
            options.fileName = arg;
            options.program = true;
            options.action = true;
            continue;
        }
        if (pending == 'r') {
            pending = 0;
            options.readFileName = arg;
            options.readSetupOnly = pendingSetupOnly;
            options.read = true;
            options.action = true;
            continue;
        }
        if (arg.empty()) {
            continue;
        }
        // The Linux conventions, answered before anything else on the line can act.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return std::nullopt;
        }
        if (arg == "--version") {
            options.version = true;
            return std::nullopt;
        }
        if (arg == "--log") {
            pending = 'l';
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-' || static_cast<unsigned char>(arg[1]) == 0xFF) {
            PrintUnknownParameter(arg, console);
            return kFailure;
        }
        switch (arg[1]) {
            case 'P':
                if (arg.size() > 2) {
                    options.deviceName = arg.substr(2);
                } else {
                    options.deviceName.reset();
                    options.list = true;
                }
                options.action = true;
                break;
            case 'b':
                if (arg.size() != 2) {
                    return RefuseOption(arg, console);
                }
                options.bulkErase = true;
                options.action = true;
                break;
            case 'v':
                if (arg != "-v" && arg != "-vo") {
                    return RefuseOption(arg, console);
                }
                options.verify = true;
                options.verifyOnly = options.verifyOnly || arg.size() == 3;
                options.action = true;
                break;
            case 't':
            case 'f':
            case 'w':
                if (arg.size() != 2) {
                    return RefuseOption(arg, console);
                }
                pending = arg[1];
                break;
            case 'r':
                if (arg != "-r" && arg != "-rs") {
                    return RefuseOption(arg, console);
                }
                pending = 'r';
                pendingSetupOnly = arg.size() == 3;
                break;
            default:
                console.Error(msg::kUnknownKeyHead);
                console.ErrorNative(KeyCharacter(arg));
                console.Error(msg::kQuoteEnd);
                if (unknownKey.empty()) {
                    unknownKey = arg;
                }
                break;
        }
    }
    // Unlike -t and -w, whose missing value leaves the run as it would be without them, a log
    // asked for and not written would be missed only later.
    if (pending == 'l') {
        console.Error(msg::kLogFileMissing);
        return kFailure;
    }
    // A key that means nothing here may be a typo of one that would have changed the run.
    if (!unknownKey.empty() && options.action) {
        console.Error(msg::kRunRefusedHead);
        console.ErrorNative(unknownKey);
        console.Error(msg::kRunRefusedTail);
        return kFailure;
    }
    // A line appended to the file the run programs or writes would spoil it for the next run
    // or for the configurator; nor is the refusal logged there.
    if (options.logFile && ((options.program && SameFile(*options.logFile, options.fileName)) ||
                            (options.read && SameFile(*options.logFile, options.readFileName)))) {
        console.Error(msg::kLogIsRunFileHead);
        console.ErrorNative(*options.logFile);
        console.Error(msg::kQuoteEnd);
        options.logFile.reset();
        return kFailure;
    }
    // Reading writes nothing to the flash; a run that also erases, programs or compares would
    // leave it unclear which contents the file holds, so the two are never mixed.
    if (options.read && (options.program || options.verify || options.bulkErase)) {
        console.Error(msg::kReadCombined);
        return kFailure;
    }
    return std::nullopt;
}

}  // namespace brivel
