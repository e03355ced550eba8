#include "core/run_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/console.h"
#include "core/run_outcome.h"
#include "core/testing/temp_folder.h"

namespace brivel {
namespace {

using testing::TempFolder;
using Lines = std::vector<std::string>;

constexpr const char* kPython = QB_PYTHON3;

// Reads the log as strict UTF-8 and each line with json.loads (control characters inside
// strings refused), then prints each object again with only ASCII, keys sorted.
constexpr const char* kReadScript = R"(
import json, sys
with open(sys.argv[1], encoding='utf-8', errors='strict', newline='') as f:
    text = f.read()
assert text.endswith('\n'), 'the log must end with a line end'
for line in text[:-1].split('\n'):
    print(json.dumps(json.loads(line), ensure_ascii=True, sort_keys=True))
)";

// What Python's json module reads from the log, one line per object; empty when it refused it.
Lines ReadWithPython(const std::string& path) {
    setenv("QB_SCRIPT", kReadScript, 1);
    const std::string command =
        std::string(kPython) + " -c \"$QB_SCRIPT\" " + testing::ShellQuote(path) + " 2>&1";
    const testing::CommandResult read = testing::RunCommand(command);
    if (!read.ok) {
        ADD_FAILURE() << "python's json refused the log:\n" << read.output;
        return {};
    }
    Lines lines;
    std::istringstream stream(read.output);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Text(const std::string& path) {
    const std::vector<uint8_t> bytes = testing::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsOnlyWellFormedUtf8) {
    struct Case {
        std::string text;
        std::string json;
    };
    const std::string kReplacement = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"", "\"\""},
        {"plain /path/loc_.s19", "\"plain /path/loc_.s19\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"1\r\n2\t3", "\"1\\r\\n2\\t3\""},
        {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"Ошибка € 𝄞", "\"Ошибка € 𝄞\""},
        // Bytes of another character set, cut and malformed sequences: one U+FFFD a byte.
        {"\xCE\xE1.s19", "\"" + kReplacement + kReplacement + ".s19\""},
        {"\xE2\x82", "\"" + kReplacement + kReplacement + "\""},
        {"\xC0\xAF", "\"" + kReplacement + kReplacement + "\""},                     // overlong
        {"\xED\xA0\x80", "\"" + kReplacement + kReplacement + kReplacement + "\""},  // surrogate
        {"\xF4\x90\x80\x80x", "\"" + kReplacement + kReplacement + kReplacement + kReplacement +
                                  "x\""},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;
    }
}

// A line with every kind of text a run can put in it, read back by Python's json module.
TEST(RunLog, LinesAreReadByPythonsJsonAsTheyWereMeant) {
    if (std::string(kPython).empty()) {
        FAIL() << "python3 was not found when the build was configured";
    }
    TempFolder folder;
    const std::string log = folder.File("runs.jsonl");
    StringConsole console;
    RunOutcome failed;
    failed.startTime =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1741944413589));
    failed.adapterName = "usb:1-4.2:vid_0438&pid_0f10&mi_02";
    failed.fileName = "unit \"7\"\\\t\x01\xFF\xD1\x84.s19";
    failed.dataBytes = 2707;
    failed.passes = {"erase", "program"};
    failed.messageUtf8 = "\r\n\r\nРабота прервана сигналом SIGINT.\r\nФайл \"x\" не записан.\r\n";
    failed.status = -1;
    failed.durationMs = 1840;
    RunOutcome completed;
    completed.fileSha256 = std::string(64, 'a');
    completed.messageUtf8 = "Предупреждение!\r\n";  // a warning does not make a failure
    std::string reason;
    ASSERT_TRUE(AppendToRunLog(log, FormatRunLogLine(failed, console), reason)) << reason;
    ASSERT_TRUE(AppendToRunLog(log, FormatRunLogLine(completed, console), reason)) << reason;
    const Lines read = ReadWithPython(log);
    EXPECT_EQ(
        read,
        (Lines{"{\"adapter\": \"usb:1-4.2:vid_0438&pid_0f10&mi_02\", \"bytes\": 2707, "
               "\"duration_ms\": 1840, \"file\": \"unit \\\"7\\\"\\\\\\t\\u0001\\ufffd\\u0444"
               ".s19\", \"passes\": [\"erase\", \"program\"], \"result\": "
               "\"\\u0420\\u0430\\u0431\\u043e\\u0442\\u0430 \\u043f\\u0440\\u0435\\u0440"
               "\\u0432\\u0430\\u043d\\u0430 \\u0441\\u0438\\u0433\\u043d\\u0430\\u043b\\u043e"
               "\\u043c SIGINT.\\n\\u0424\\u0430\\u0439\\u043b \\\"x\\\" \\u043d\\u0435 "
               "\\u0437\\u0430\\u043f\\u0438\\u0441\\u0430\\u043d.\", \"sha256\": null, "
               "\"status\": 255, \"time\": \"2025-03-14T09:26:53.589Z\"}",
               "{\"adapter\": null, \"bytes\": 0, \"duration_ms\": 0, \"file\": null, "
               "\"passes\": [], \"result\": \"ok\", \"sha256\": \"" +
                   std::string(64, 'a') +
                   "\", \"status\": 0, \"time\": \"1970-01-01T00:00:00.000Z\"}"}));
    // The keys in the order a reader of the file meets them.
    EXPECT_TRUE(Text(log).starts_with(
        "{\"time\":\"2025-03-14T09:26:53.589Z\",\"adapter\":\"usb:1-4.2:vid_0438&pid_0f10&mi_02\","
        "\"file\":"))
        << Text(log);
}

// A terminal in another character set: names and the system's reasons come in it and are
// converted; the program's own texts were UTF-8 before they were converted for the terminal.
TEST(RunLog, NamesInTheTerminalsCharacterSetAreWrittenAsUtf8) {
    StringConsole console("CP866");
    RunOutcome outcome;
    outcome.fileName = "\x8E\xE8\xA8\xA1\xAA\xA0.s19";  // "Ошибка.s19" in CP866
    const std::string line = FormatRunLogLine(outcome, console);
    EXPECT_NE(line.find("\"file\":\"Ошибка.s19\""), std::string::npos) << line;
}

TEST(RunLog, AppendsWholeLinesAndEndsALineLeftWithoutItsEnd) {
    TempFolder folder;
    const std::string log = folder.File("runs.jsonl");
    std::string reason;
    ASSERT_TRUE(AppendToRunLog(log, "{\"n\":1}\n", reason)) << reason;
    ASSERT_TRUE(AppendToRunLog(log, "{\"n\":2}\n", reason)) << reason;
    EXPECT_EQ(Text(log), "{\"n\":1}\n{\"n\":2}\n");
    struct stat info;
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    EXPECT_EQ(
        info.st_mode & 0777, 0666 & ~[] {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            return mask;
        }());
    // A line cut short when a disk was full stays as it is; the next one starts on its own.
    folder.Write("cut.jsonl", std::string("{\"n\":1}\n{\"n\":2,\"fi"));
    ASSERT_TRUE(AppendToRunLog(folder.File("cut.jsonl"), "{\"n\":3}\n", reason)) << reason;
    EXPECT_EQ(Text(folder.File("cut.jsonl")), "{\"n\":1}\n{\"n\":2,\"fi\n{\"n\":3}\n");
}

TEST(RunLog, APathThatCannotTakeALineIsRefusedWithTheReasonAndWithoutWaiting) {
    TempFolder folder;
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;  // "" for a path that is not a regular file
    };
    const Case cases[] = {
        {folder.Path(), "Is a directory"},
        {folder.File("no/such/folder.jsonl"), "No such file or directory"},
        {fifo, ""},
        {"/dev/null", ""},
    };
    for (const Case& c : cases) {
        std::string reason = "unset";
        EXPECT_FALSE(AppendToRunLog(c.path, "{}\n", reason)) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
    }
}

// The line waits for a lock another run holds, and is written once it is free.
TEST(RunLog, WaitsForTheLockOfAnotherRun) {
    TempFolder folder;
    const std::string log = folder.Write("runs.jsonl", std::string("{\"n\":1}\n"));
    const int other = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::atomic<bool> done = false;
    std::string reason;
    std::thread writer([&] {
        EXPECT_TRUE(AppendToRunLog(log, "{\"n\":2}\n", reason)) << reason;
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done);
    EXPECT_EQ(Text(log), "{\"n\":1}\n");
    ::flock(other, LOCK_UN);
    writer.join();
    ::close(other);
    EXPECT_EQ(Text(log), "{\"n\":1}\n{\"n\":2}\n");
}

// Programs writing at the same time, as runs on several adapters do, each line longer than
// what a pipe writes at once: every line arrives whole, none mixed with another.
TEST(RunLog, LinesOfProgramsWritingAtOnceStayWhole) {
    TempFolder folder;
    const std::string log = folder.File("runs.jsonl");
    constexpr int kPrograms = 6;
    constexpr int kLines = 20;
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string line = std::string(6000, static_cast<char>('a' + p)) + "\n";
            std::string reason;
            for (int i = 0; i < kLines; ++i) {
                if (!AppendToRunLog(log, line, reason)) {
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::istringstream text(Text(log));
    std::vector<int> perProgram(kPrograms, 0);
    int lines = 0;
    for (std::string line; std::getline(text, line); ++lines) {
        ASSERT_EQ(line.size(), 6000u) << "line " << lines;
        ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << lines;
        ++perProgram[line[0] - 'a'];
    }
    EXPECT_EQ(perProgram, std::vector<int>(kPrograms, kLines));
}

}  // namespace
}  // namespace brivel
