// The quillon program run as a user runs it: from the repository's root, in a folder of the
// test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/testing/temp_folder.h"

namespace quillon::testing {

// The text as one word for the shell.
inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class QuillonProgram : public ::testing::Test {
protected:
    // Runs quillon with the arguments in the repository's root under the locale; envOptions
    // go to env before the locale.
    Outcome Run(const std::vector<std::string>& args, const std::string& locale = "C.UTF-8",
                const std::string& envOptions = "") {
        std::string command = "cd ";
        command.append(Quoted(QB_SOURCE_DIR)).append(" && env ").append(envOptions);
        command.append(" LC_ALL=").append(locale).append(" ").append(Quoted(QB_QUILLON));
        for (const std::string& arg : args) {
            command.append(" ").append(Quoted(arg));
        }
        command.append(" >").append(Quoted((m_folder / "stdout").string()));
        command.append(" 2>").append(Quoted((m_folder / "stderr").string()));
        Outcome outcome;
        const int raw = std::system(command.c_str());
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        outcome.out = ReadBytes(m_folder / "stdout");
        outcome.err = ReadBytes(m_folder / "stderr");
        std::filesystem::remove(m_folder / "stdout");
        std::filesystem::remove(m_folder / "stderr");
        return outcome;
    }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    // The example site with one line replaced.
    std::string SiteWith(const std::string& line, const std::string& replacement) {
        std::string site =
            ReadBytes(std::filesystem::path(QB_SOURCE_DIR) / "examples" / "site.ini");
        const size_t at = site.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        site.replace(at, line.size(), replacement);
        WriteBytes(m_folder / "site.ini", site);
        return Path("site.ini");
    }

    TempFolder m_folder;
};

}  // namespace quillon::testing
