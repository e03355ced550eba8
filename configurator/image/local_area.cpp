/*
 * Builds the local area from the local module's GID and channel records only.
 */
#include "image/local_area.h"

#include "image/channel_record.h"

namespace quillon {

format::LocalArea ReadLocalArea(const KeyMap& keys) {
    return {ReadModuleRecords(Module::kLocal, keys)};
}

}  // namespace quillon
