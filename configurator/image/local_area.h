// The local-module setup area: the communicator's GID and its main and reserve channels.
#pragma once

#include "format/setup_areas.h"
#include "settings/key_map.h"

namespace quillon {

// Reads and checks the settings of the local area, stopping at the first failure: the GID, then
// the main channel, then the reserve channel.
format::LocalArea ReadLocalArea(const KeyMap& keys);

}  // namespace quillon
