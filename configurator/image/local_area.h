// The local-module setup area: the communicator's GID and its main and reserve channels.
#pragma once

#include <string_view>

#include "format/setup_areas.h"
#include "settings/key_map.h"

namespace quillon {

inline constexpr std::string_view kLocalAreaTooLarge =
    "Область локальных настроек коммуникатора слишком велика. Уменьшите таблицу расписания.";

// Reads and checks the settings of the local area, stopping at the first failure: the GID, then
// the main channel, then the reserve channel.
format::LocalArea ReadLocalArea(const KeyMap& keys);

}  // namespace quillon
