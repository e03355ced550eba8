// The values of a settings tree at one moment, to tell later whether any of them changed: an
// edit typed and then undone is no change.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "settings/key_map.h"

namespace quillon {

class CSetupEntry;

class ValueSnapshot {
public:
    ValueSnapshot() = default;
    // Every keyed entry's value as an INI file holds it: texts, selections, check states,
    // addresses as dotted text, every password box.
    explicit ValueSnapshot(const KeyMap& keys);

    // Whether every entry of the snapshot still holds the value it had. The entries must
    // still exist.
    bool Unchanged() const;

private:
    std::vector<std::pair<const CSetupEntry*, std::string>> m_values;
};

}  // namespace quillon
