// The three setup areas as their records, and the whole area each gives: the frame, the section
// table and directories the records' presence calls for, and the records in the order the
// communicator expects them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "format/external_records.h"
#include "format/meter_records.h"
#include "format/module_records.h"

namespace quillon::format {

// A module's identity and its two communication channels, as the local and the external area
// both hold them.
struct ModuleRecords {
    GidValue gid;
    ChannelRecord main;
    ChannelRecord reserve;
    bool operator==(const ModuleRecords&) const = default;
};

struct LocalArea {
    ModuleRecords module;
    bool operator==(const LocalArea&) const = default;
};

// The external module's identity and channels, and its tables.
struct ExternalArea {
    ModuleRecords module;
    EventFilterValue filter;
    FlagsValue systemFlags;
    ScheduleValue schedule;
    ChannelSetupValue channelSetup;
    UartValue uart;
    PollConfigValue pollConfig;
    bool operator==(const ExternalArea&) const = default;
};

// The items of one meter group; those its meter type has are present (GroupDirectory).
struct MeterGroupRecords {
    uint16_t code = 0;
    int meterType = 0;
    AddressTableValue addresses;
    std::optional<SetReferenceValue> passwordSets;
    std::optional<MaskValue> correction;
    std::optional<MaskValue> poll;
    std::optional<MaskValue> statistics;
    bool operator==(const MeterGroupRecords&) const = default;
};

// The password set list and the unique password table, present together.
struct PasswordRecords {
    PasswordSetsValue sets;
    PasswordTableValue table;
    bool operator==(const PasswordRecords&) const = default;
};

struct TimeServerRecords {
    TimeServerValue param;
    ByteValue address;
    PasswordTableValue password;  // one password
    bool operator==(const TimeServerRecords&) const = default;
};

struct MeterArea {
    // Section 0x0000 holds the passwords, the time server, or both.
    std::optional<PasswordRecords> passwords;
    std::optional<TimeServerRecords> timeServer;
    // Section 0x0013, present when channel 1 has MS744 controllers.
    std::optional<PollConfigValue> ms744Poll;
    // Written always; without section 0x0013 no offset leads to it.
    Ms744BaudValue ms744Baud;
    // In section table order.
    std::vector<MeterGroupRecords> groups;
    bool operator==(const MeterArea&) const = default;
};

// The exact size of the area the records give, however large.
size_t EncodedSize(const LocalArea& area);
size_t EncodedSize(const ExternalArea& area);
size_t EncodedSize(const MeterArea& area);

// The area's bytes. An area above kLargestArea, which its 16-bit total cannot describe, or
// records that do not agree with the format, throw AreaInternalError.
std::vector<uint8_t> Encode(const LocalArea& area);
std::vector<uint8_t> Encode(const ExternalArea& area);
std::vector<uint8_t> Encode(const MeterArea& area);

}  // namespace quillon::format
