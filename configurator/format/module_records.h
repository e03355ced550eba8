// The records the local and the external area share: the GID record, and the communication
// channel record with the bare strings that follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "format/area.h"
#include "format/record_view.h"

namespace quillon::format {

// The GID as four upper-case hexadecimal digits, stored with a zero byte after them.
struct GidValue {
    std::string digits;
    bool operator==(const GidValue&) const = default;
};

inline constexpr size_t kGidRecordSize = 9;

GidValue GidOf(uint16_t gid);

size_t RecordSize(const GidValue& value);
void EncodeRecord(const GidValue& value, CArea& area, size_t& cursor);
std::optional<GidValue> DecodeGid(const RecordView& record, Problems& problems);

// Channel kinds as the communicator reads them: the letters m and t.
inline constexpr uint32_t kModemKind = 0x6D;
inline constexpr uint32_t kEthernetKind = 0x74;

// Entry tags: bit 7 set means the value itself follows, clear means an offset to a string.
enum ChannelTag : uint8_t {
    kKindTag = 0x80,
    kSysTag = 0x01,
    kSrvTag = 0x02,
    kTryTag = 0x03,
    kApnTag = 0x04,
    kIpTag = 0x84,
    kGateTag = 0x85,
    kMaskTag = 0x86,
};

constexpr bool IsStringTag(uint8_t tag) {
    return tag >= kSysTag && tag <= kApnTag;
}
constexpr bool IsAddressTag(uint8_t tag) {
    return tag >= kIpTag && tag <= kMaskTag;
}

// A channel as the builder writes it.
struct ChannelRecord {
    bool modem = false;
    // The strings written after the record; the APN only for a modem channel.
    std::string sys;
    std::string srv;
    std::string tryText;
    std::string apn;
    // The addresses of an Ethernet channel, the first octet most significant.
    uint32_t ip = 0;
    uint32_t gateway = 0;
    uint32_t mask = 0;
    bool operator==(const ChannelRecord&) const = default;
};

inline constexpr size_t kModemChannelRecordSize = 30;
inline constexpr size_t kEthernetChannelRecordSize = 40;

// The record alone, and the strings after it.
size_t RecordSize(const ChannelRecord& value);
size_t StringsSize(const ChannelRecord& value);
// Writes the record, then its strings.
void EncodeRecord(const ChannelRecord& value, CArea& area, size_t& cursor);

// A channel record as stored: every entry with its tag, where its 4-byte value stands in the
// area, the value, and for a string tag where its offset leads.
struct ChannelEntry {
    uint8_t tag = 0;
    size_t field = 0;
    uint32_t value = 0;
    int64_t target = 0;
    bool operator==(const ChannelEntry&) const = default;
};

struct ChannelValue {
    std::vector<ChannelEntry> entries;
    bool operator==(const ChannelValue&) const = default;
};

// The entries, checked for their tags and for the composition the channel kind asks for. A size
// that disagrees with the count is reported and the entries that fit are read all the same.
std::optional<ChannelValue> DecodeChannel(const RecordView& record, Problems& problems);

// The channel of a stored record whose strings are found by the lookup; none when the entries
// are not those of a modem or an Ethernet channel, or a string is missing.
std::optional<ChannelRecord> ChannelRecordOf(
    const ChannelValue& value, const std::function<std::optional<std::string>(int64_t)>& stringAt);

}  // namespace quillon::format
