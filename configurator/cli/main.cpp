// quillon: the window when started without arguments, otherwise the commands the arguments name.
#include <clocale>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#ifdef QB_GUI
#include <filesystem>
#include <optional>

#include "cli/save_setup_judge.h"
#include "inspect/load_setup.h"
#include "shell/quillon_app.h"
#endif

int main(int argc, char** argv) {
#ifdef QB_GUI
    // Only the window needs a display; the command line never starts Qt. A process may be
    // started without even its name (argc 0): that is a start without arguments too, and Qt
    // is given a name.
    if (argc <= 1) {
        char name[] = "quillon";
        char* named[] = {argc == 1 ? argv[0] : name, nullptr};
        int count = 1;
        // Load Setup judges a file by Save Setup, which the window's layer does not link.
        return quillon::RunQuillonWindow(count, named,
                                         [](quillon::KeyMap& keys, quillon::UserDialogs& dialogs,
                                            const std::optional<std::filesystem::path>& file) {
                                             return quillon::inspect::RunLoadSetupCommand(
                                                 keys, dialogs, file, quillon::SaveSetupJudge());
                                         });
    }
#endif
    // The terminal's character set, for the Russian messages, and the user's language for the
    // system's reasons that follow a message about a file.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    const int status = quillon::RunCommandLine(args, std::cout, std::cerr);
    std::cout.flush();
    return std::cout.good() ? status : quillon::kExitFailure;
}
