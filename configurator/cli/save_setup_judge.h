// Save Setup over the settings a setup file's import gives, compiled in memory before anything is
// set or written: the judge that --dump, --load-setup and the window's "Load Setup" hand to the
// inspector, which does not include the builder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "format/area_places.h"
#include "image/flash_image.h"
#include "inspect/setup_verdict.h"
#include "settings/key_map.h"

namespace quillon {

// One area of a file against what Save Setup writes for it.
struct AreaDifference {
    format::AreaKind area = format::AreaKind::kMeter;
    size_t fileBytes = 0;
    size_t writtenBytes = 0;
    // Places whose bytes differ, with the longer area's bytes past the shorter one's end.
    size_t differing = 0;
    // Why, as far as the records tell it. UTF-8.
    std::vector<std::string> reasons;
};

// The three areas of a sound file against the image Save Setup compiled, in address order; only
// the areas that differ.
std::vector<AreaDifference> CompareWithFile(const inspect::SetupFileReport& report,
                                            const CFlashImage& written);

// "Область настроек счетчиков, 0x0003E800: 1581 байт вместо 1702, отличаются 1310: <why>".
std::string DifferenceLine(const AreaDifference& difference);

// Sets the import into keys, which must hold the values the catalogue starts with (the caller
// puts them back afterwards), and compiles them with the file's schedule table: Save Setup's
// failure, or the areas that would differ. Save Setup reads only settings that the areas hold,
// and the import sets every one of them, so the tree the import would give compiles alike.
inspect::SaveSetupCheck JudgeSaveSetup(const inspect::SetupFileReport& report,
                                       const inspect::SetupImport& import, KeyMap& keys);

// The same in a tree of its own.
inspect::SaveSetupCheck JudgeSaveSetup(const inspect::SetupFileReport& report,
                                       const inspect::SetupImport& import);

// That judge, as the inspector's commands take it.
inspect::SaveSetupJudge SaveSetupJudge();

}  // namespace quillon
