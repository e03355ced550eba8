/*
 * Maps setting keys to entries in two containers. An ordered map owns the key strings, and a hash
 * index holds string_views into those same strings for fast lookup. Add fills both at once.
 * Copying rebuilds the index, so that its views point into the copy's own strings. Find answers
 * from the index. Get raises MissingSetting for a key that is absent.
 */
#include "settings/key_map.h"

#include "settings/setup_entry.h"

namespace quillon {
namespace {

[[noreturn]] void FailMissing(std::string_view key) {
    throw MissingSetting("no setting " + std::string(key) + " in the tree");
}

}  // namespace

// The other map's index views the other map's strings, so this index is rebuilt from this map's
// strings.
KeyMap::KeyMap(const KeyMap& other) : m_entries(other.m_entries) {
    Index();
}

KeyMap& KeyMap::operator=(const KeyMap& other) {
    if (this != &other) {
        m_entries = other.m_entries;
        Index();
    }
    return *this;
}

void KeyMap::Index() {
    m_index.clear();
    for (const auto& [key, entry] : m_entries) {
        m_index.emplace(key, entry);
    }
}

void KeyMap::Add(CSetupEntry& entry) {
    if (!entry.HasKey()) {
        return;
    }
    // try_emplace keeps the first entry for a repeated key. The index views the key stored in the
    // map, not the entry's own string.
    const auto [at, inserted] = m_entries.try_emplace(entry.GetKey(), &entry);
    if (inserted) {
        m_index.emplace(at->first, &entry);
    }
}

CSetupEntry* KeyMap::Find(std::string_view key) {
    const auto found = m_index.find(key);
    return found == m_index.end() ? nullptr : found->second;
}

const CSetupEntry* KeyMap::Find(std::string_view key) const {
    const auto found = m_index.find(key);
    return found == m_index.end() ? nullptr : found->second;
}

CSetupEntry& KeyMap::Get(std::string_view key) {
    CSetupEntry* entry = Find(key);
    if (entry == nullptr) {
        FailMissing(key);
    }
    return *entry;
}

const CSetupEntry& KeyMap::Get(std::string_view key) const {
    const CSetupEntry* entry = Find(key);
    if (entry == nullptr) {
        FailMissing(key);
    }
    return *entry;
}

}  // namespace quillon
