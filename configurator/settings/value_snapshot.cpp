#include "settings/value_snapshot.h"

#include "settings/setup_entry.h"

namespace quillon {
namespace {

// One string per entry, so that a comparison is one string comparison.
std::string ValueOf(const CSetupEntry& entry) {
    switch (entry.GetKind()) {
        case EntryKind::kEdit:
        case EntryKind::kFile:
        case EntryKind::kAddress:
            return entry.GetText();
        case EntryKind::kCombo:
            return std::to_string(entry.GetSelection());
        case EntryKind::kCheck:
            return std::to_string(entry.GetCheck());
        case EntryKind::kPassword: {
            // The boxes' texts, each preceded by its length, so that no split of the same
            // characters over the boxes reads alike.
            std::string value;
            for (size_t i = 0; i < entry.GetControlCount(); ++i) {
                const std::string box = entry.GetPassword(static_cast<int>(i));
                value.append(std::to_string(box.size())).append(":").append(box);
            }
            return value;
        }
        default:
            return {};
    }
}

}  // namespace

ValueSnapshot::ValueSnapshot(const KeyMap& keys) {
    m_values.reserve(keys.Size());
    for (const auto& [key, entry] : keys.Entries()) {
        if (entry.GetControlCount() != 0) {
            m_values.emplace_back(&entry, ValueOf(entry));
        }
    }
}

bool ValueSnapshot::Unchanged() const {
    for (const auto& [entry, value] : m_values) {
        if (ValueOf(*entry) != value) {
            return false;
        }
    }
    return true;
}

}  // namespace quillon
