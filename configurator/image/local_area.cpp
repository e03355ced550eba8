#include "image/local_area.h"

#include "image/channel_record.h"

namespace quillon {

format::LocalArea ReadLocalArea(const KeyMap& keys) {
    format::LocalArea area;
    area.gid = ReadGid(Module::kLocal, keys);
    area.main = ReadChannel(Module::kLocal, LinkChannel::kMain, keys);
    area.reserve = ReadChannel(Module::kLocal, LinkChannel::kReserve, keys);
    return area;
}

}  // namespace quillon
