// The communication channels of the local and the external area, read from the settings: the
// main and the reserve channel of a module, each an Ethernet or a modem connection.
#pragma once

#include "format/setup_areas.h"
#include "settings/key_map.h"
#include "settings/setting_keys.h"

namespace quillon {

// Checks the channel's type, then (for a modem channel) its APN text, then its SYS, SRV and TRY
// texts, stopping at the first failure, and returns the record with its strings. The addresses
// of an Ethernet channel are taken as they are (a blank octet counts as 0).
format::ChannelRecord ReadChannel(Module module, LinkChannel channel, const KeyMap& keys);

// The GID of the module. A value above 0xFFFF (an INI file can set one) would need a fifth digit
// and is refused like the other field errors.
format::GidValue ReadGid(Module module, const KeyMap& keys);

// The GID, then the main channel, then the reserve channel.
format::ModuleRecords ReadModuleRecords(Module module, const KeyMap& keys);

}  // namespace quillon
