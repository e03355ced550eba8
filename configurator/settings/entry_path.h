// Where a setting stands in the tree, as the window shows it: the captions from the top.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/setup_entry.h"

namespace quillon {

// The entries from the root's child down to the target, both included; empty when the target
// is the root or not in the tree below it.
std::vector<const CSetupEntry*> EntryPath(const CSetupEntry& root, const CSetupEntry& target);

// The captions of EntryPath joined by " › " (Windows-1251, like the captions); empty when the
// target is not below the root.
std::string CaptionPath(const CSetupEntry& root, const CSetupEntry& target);

// The same for the entry FindEntry gives for the key; empty for a key no entry has.
std::string CaptionPath(const CSetupEntry& root, std::string_view key);

}  // namespace quillon
