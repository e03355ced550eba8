/*
 * Writes a module's GID record into a CArea: the label, the record size, the GID as four uppercase
 * hex digits, and a checksum.
 */
#include "image/gid_record.h"

#include <cstdio>
#include <string>

#include "image/area.h"
#include "settings/setup_entry.h"
#include "settings/setup_failure.h"

namespace quillon {

namespace {

uint32_t ReadGid(std::string_view prefix, const KeyMap& keys) {
    const uint32_t gid = keys.Get(std::string(prefix) + "_GID").GetNumber();
    if (gid > 0xFFFF) {
        throw SetupFailure::FromUtf8("Неправильное поле \"GID\"")
            .WithKey(std::string(prefix) + "_GID");
    }
    return gid;
}

}  // namespace

size_t GidRecordSize(std::string_view prefix, const KeyMap& keys) {
    // ReadGid runs here only for its range check, so a bad GID throws before the fixed size is
    // returned.
    ReadGid(prefix, keys);
    return kGidRecordSize;
}

void WriteGidRecord(CArea& area, std::string_view prefix, size_t& cursor, const KeyMap& keys) {
    const size_t size = GidRecordSize(prefix, keys);
    char digits[8];
    // For example, 0x1A prints as "001A". The earlier check keeps the value to four digits, which
    // fit the 8-byte buffer.
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(ReadGid(prefix, keys)));
    area.ResolveLabel(cursor, "RAY_0000_GID");
    area.PutU16(size, cursor);
    area.PutString(digits, cursor);
    area.AddChecksum(cursor, size - 2);
}

}  // namespace quillon
