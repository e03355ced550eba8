// quillon --batch: many units from one template, one setup file per row of a table.
#pragma once

#include <filesystem>
#include <ostream>

#include "settings/key_map.h"
#include "settings/setup_entry.h"

namespace quillon {

struct BatchRequest {
    std::filesystem::path table;
    std::filesystem::path outDir;
    // Also DIR/NAME.ini beside each DIR/NAME.s19.
    bool withIni = false;
};

// Compiles one setup file per row of the table: the template the tree holds now, with the
// row's cells set as --set KEY=VALUE sets them (an empty cell keeps the template's value), then
// Save Setup's checks. Every row is checked before anything is written; the files are then
// written together, each to a new file renamed over its target. Returns the exit status of the
// command line (1 when a row or a file fails, 2 for a column the tree has no setting for);
// messages go to err in the terminal's character set. The tree is left holding the last row.
int RunBatch(const BatchRequest& request, CSetupEntry& root, KeyMap& keys, std::ostream& err);

}  // namespace quillon
