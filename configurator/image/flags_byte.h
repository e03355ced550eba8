// A flag byte of the areas from its check boxes.
#pragma once

#include <cstdint>
#include <span>

#include "format/code_tables.h"
#include "settings/key_map.h"
#include "settings/setup_entry.h"

namespace quillon {

// Starts from all bits set; each checked box clears its bit.
inline uint8_t FlagsByte(const KeyMap& keys, std::span<const format::FlagBit> bits) {
    uint8_t flags = 0xFF;
    for (const format::FlagBit& flag : bits) {
        if (keys.Get(flag.key).GetCheck() != 0) {
            flags = static_cast<uint8_t>(flags & ~flag.bit);
        }
    }
    return flags;
}

}  // namespace quillon
