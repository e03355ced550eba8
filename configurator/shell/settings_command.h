// A command the program gives the window, so that the window can offer what the shell does not
// link: "Load Setup" reads a setup file back with the inspector.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "settings/key_map.h"
#include "settings/user_dialogs.h"

namespace quillon {

// Sets the tree from a file: the one given, or one the user is asked for when none is given.
// Returns the file the values came from; none when the user cancelled or nothing was set (a
// failure has been shown).
using SettingsCommand = std::function<std::optional<std::filesystem::path>(
    KeyMap& keys, UserDialogs& dialogs, const std::optional<std::filesystem::path>& file)>;

}  // namespace quillon
