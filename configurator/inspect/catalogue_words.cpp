/*
 * Looks catalogue entries up by a linear scan of the fixed rows for the first row with the key,
 * and looks meter children up in the meter type table. Every lookup returns an empty view when
 * nothing matches, so callers can fall back on their own text.
 */
#include "inspect/catalogue_words.h"

#include <span>

#include "settings/catalogue_tables.h"
#include "settings/meter_types.h"

namespace quillon::inspect {
namespace {

// Position of the keyed row in the fixed rows, or the row count.
size_t RowOf(std::span<const NodeRow> rows, std::string_view key) {
    for (size_t i = 0; i < rows.size(); ++i) {
        // An empty key never matches, not even a row whose key is empty.
        if (!key.empty() && rows[i].key == key) {
            return i;
        }
    }
    return rows.size();
}

}  // namespace

std::string_view CaptionOf(std::string_view key) {
    const auto rows = FixedNodeRows();
    const size_t row = RowOf(rows, key);
    return row < rows.size() ? rows[row].caption : std::string_view{};
}

std::string_view HeadingOf(std::string_view key, int levels) {
    const auto rows = FixedNodeRows();
    size_t row = RowOf(rows, key);
    if (row == rows.size()) {
        return {};
    }
    // Each level steps back to the nearest earlier row of smaller depth. For example, with depths
    // 0, 1, 2, the key at the last row and levels 2, the first row's caption is returned. Reaching
    // row 0 before finding one yields empty.
    for (int level = 0; level < levels; ++level) {
        const int depth = rows[row].depth;
        do {
            if (row == 0) {
                return {};
            }
            --row;
        } while (rows[row].depth >= depth);
    }
    return rows[row].caption;
}

std::string_view OptionOf(std::string_view key, int index) {
    const auto rows = FixedNodeRows();
    const size_t row = RowOf(rows, key);
    if (row == rows.size() || index < 0 || static_cast<size_t>(index) >= rows[row].options.size()) {
        return {};
    }
    return rows[row].options[static_cast<size_t>(index)];
}

std::string_view MeterItemCaption(MeterItem item) {
    for (const MeterType& type : kMeterTypes) {
        // The first child in any meter type whose key equals the item's name supplies the caption.
        for (const NodeRow& child : type.children) {
            if (child.key == ItemName(item)) {
                return child.caption;
            }
        }
    }
    return {};
}

}  // namespace quillon::inspect
