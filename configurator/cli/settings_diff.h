// quillon --diff: the settings that differ between two configurations, each an INI file or a
// setup file.
#pragma once

#include <filesystem>
#include <ostream>

#include "settings/setup_entry.h"

namespace quillon {

// Compares the configurations of the two files, told apart by their contents (INI text or
// S-records): an INI file as "Load Ini-file" sets the initial tree, a setup file as its import
// sets it, and of a setup file only the settings it holds. Prints to out each setting that
// differs, with its key, caption path and both values, then the kinds of settings left out;
// the schedule table of a setup file is compared by its contents. Returns 0 when nothing
// differs, 1 when something does, 2 when a file cannot be read or is not a configuration
// (the reason on err). Text is in the terminal's character set.
int RunDiff(const std::filesystem::path& a, const std::filesystem::path& b, std::ostream& out,
            std::ostream& err);

// Whether two entries of one key hold values that the communicator receives alike (box: the
// password box): numbers of a number entry by their value when both are valid ("258" and
// "0x0102"), passwords by their byte values ("0x30,,0x30" and "48,48"), addresses by their four
// octets with a blank one read as 0, lists by the selection and check boxes by their state;
// any other text byte for byte.
bool SameSettingValue(const CSetupEntry& a, const CSetupEntry& b, int box);

}  // namespace quillon
