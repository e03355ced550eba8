/*
 * Finds an entry in the settings tree by depth-first search from a root, then turns the chain of
 * entries into the caption line the user sees.
 */
#include "settings/entry_path.h"

#include "settings/cp1251.h"

namespace quillon {

namespace {

// Each child is pushed before it is tested and popped when its subtree fails, so on success path
// holds exactly the chain down to the target. The first match in child order wins.
bool FindPath(const CSetupEntry& entry, const CSetupEntry& target,
              std::vector<const CSetupEntry*>& path) {
    for (const CSetupEntry& child : entry.GetChildren()) {
        path.push_back(&child);
        if (&child == &target || FindPath(child, target, path)) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

}  // namespace

std::vector<const CSetupEntry*> EntryPath(const CSetupEntry& root, const CSetupEntry& target) {
    std::vector<const CSetupEntry*> path;
    FindPath(root, target, path);
    return path;
}

std::string CaptionPath(const CSetupEntry& root, const CSetupEntry& target) {
    // Built once, and in Windows-1251 so that it joins cleanly with the captions.
    static const std::string separator = ToCp1251(" › ");
    std::string text;
    for (const CSetupEntry* entry : EntryPath(root, target)) {
        if (!text.empty()) {
            text += separator;
        }
        text += entry->GetCaption();
    }
    return text;
}

std::string CaptionPath(const CSetupEntry& root, std::string_view key) {
    const CSetupEntry* entry = root.FindEntry(key);
    return entry == nullptr ? std::string() : CaptionPath(root, *entry);
}

}  // namespace quillon
