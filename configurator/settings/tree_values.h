// The values of a whole settings tree at one moment, to be put back after changes (a batch of
// units starts each unit from the same template without building the tree again) or to tell
// whether the tree still holds them (the window asks before edits no INI file holds are lost;
// an edit typed and then undone is no change).
#pragma once

#include <string>
#include <vector>

#include "settings/editor_control.h"
#include "settings/setup_entry.h"

namespace quillon {

class TreeValues {
public:
    // Takes what the controls of the root and of every entry below it hold: texts, selections,
    // check states, address fields with their blank state, and whether the first control is
    // enabled.
    explicit TreeValues(const CSetupEntry& root);

    // Puts the values back into the tree they were taken from. A tree of another shape raises
    // std::logic_error, possibly after some values were put back.
    void Restore(CSetupEntry& root) const;

    // Whether the tree holds exactly these values; a tree of another shape does not.
    bool Matches(const CSetupEntry& root) const;

private:
    struct EntryValue {
        // One text per edit box: the edit, file and password entries.
        std::vector<std::string> texts;
        // The selection of a drop-down list or the state of a check box.
        int number = 0;
        AddressFields fields{};
        bool enabled = true;
    };

    std::vector<EntryValue> m_values;
};

}  // namespace quillon
