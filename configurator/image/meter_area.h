// The meter area: which meters sit on the two exchange channels, their network addresses,
// passwords and flags, the MS744 controller options and the time server.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "format/code_tables.h"
#include "format/meter_records.h"
#include "format/setup_areas.h"
#include "settings/channel_counts.h"
#include "settings/key_map.h"

namespace quillon {

inline constexpr std::string_view kMeterAreaTooLarge =
    "Область настроек счетчиков слишком велика. Уменьшите кол-во уникальных паролей.";

// Up to 32 meters of one type on one channel: meters 32 * ordinal + 1 onwards.
struct MeterGroup {
    int channel = 0;
    int type = 0;
    int ordinal = 0;
    uint16_t code = 0;
    int count = 0;
    // Into the password set list; one entry for a type with passwords, none otherwise.
    std::vector<int32_t> setIndexes;
};

// The meters of a group (numbers 1..32 within it) that share one password triple.
struct PasswordClass {
    format::PasswordTriple triple{};
    std::vector<int> meters;
};

// The password classes of one meter group, in the order their first meters come.
struct PasswordGroup {
    size_t group = 0;  // in MeterTables::groups
    std::vector<PasswordClass> classes;
};

// What the checks of the meters derive from the settings: the groups, the unique password table
// in the order the passwords are first met, the password classes and sets, and every counted
// meter's network address.
struct MeterTables {
    ChannelCounts counts{};
    std::vector<MeterGroup> groups;
    std::vector<format::PasswordBytes> passwords;
    std::vector<PasswordGroup> passwordGroups;
    std::vector<format::PasswordSet> sets;
    // By channel and meter type, meter number - 1.
    std::array<std::array<std::vector<uint32_t>, kMeterTypeCount>, kExchangeChannelCount> addresses;
};

// Reads the meter counts, checks every meter password and network address, stopping at the
// first failure, and derives the tables. Sets the address text of every counted MULTICAL601
// meter to "1".
MeterTables PrepareMeterTables(KeyMap& keys);

// The meter area: the tables of PrepareMeterTables, then the time server's settings, checked in
// that order, with the MS744 options and the meters' flags. More than 255 passwords or password
// sets, which the one-byte counts cannot hold, are refused with the area's size message after
// every other check.
format::MeterArea ReadMeterArea(KeyMap& keys);

}  // namespace quillon
