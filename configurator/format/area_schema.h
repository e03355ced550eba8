// The sections of the three areas and what each directory entry leads to: the builder writes
// its section tables and directories from these tables, the inspector checks an area against
// them and knows from them how to read what an offset reaches.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/area_places.h"

namespace quillon::format {

// What a record of an area is; the identifier in its directory says which.
enum class ItemKind : uint8_t {
    kSectionTable,
    kDirectory,
    kString,
    // Local and external areas.
    kGid,
    kChannel,
    kEventFilter,
    kSystemFlags,
    kSchedule,
    kChannelSetup,
    kUartConfig,
    kPollConfig,
    // Meter area.
    kPasswordSets,
    kPasswordTable,
    kTimeServerParam,
    kTimeServerAddress,
    kTimeServerPassword,
    kMs744PollConfig,
    kMs744Baud,
    kAddressTable,
    kPasswordSetReference,
    kCorrectionMask,
    kPollMask,
    kStatisticsMask,
    // A record under an identifier the format does not have: only its frame is checked.
    kUnknownRecord,
};

// An entry of a directory: its identifier, what it leads to, and the name the builder's label
// of its offset field takes after "RAY_<section>_".
struct DirectoryEntry {
    uint16_t identifier;
    ItemKind kind;
    std::string_view name;
};

// Section 0x0000 of the local and the external area, and section 0x0100 of the external area.
inline constexpr uint16_t kModuleSection = 0x0000;
inline constexpr uint16_t kPollSection = 0x0100;
// The two fixed sections of the meter area; every other section is a meter group.
inline constexpr uint16_t kPasswordSection = 0x0000;
inline constexpr uint16_t kMs744Section = 0x0013;

inline constexpr std::array<DirectoryEntry, 3> kLocalDirectory = {{
    {1, ItemKind::kGid, "GID"},
    {2, ItemKind::kChannel, "CHAN_MAIN"},
    {3, ItemKind::kChannel, "CHAN_RSV"},
}};

// In identifier order; the records follow in another (the filter, 29, is the first table).
inline constexpr std::array<DirectoryEntry, 8> kExternalDirectory = {{
    {1, ItemKind::kGid, "GID"},
    {2, ItemKind::kChannel, "CHAN_MAIN"},
    {3, ItemKind::kChannel, "CHAN_RSV"},
    {4, ItemKind::kSystemFlags, "SYS"},
    {5, ItemKind::kSchedule, "TIMETABLE"},
    {6, ItemKind::kChannelSetup, "CHAN_SETUP"},
    {28, ItemKind::kUartConfig, "UART_CONFIGURATION"},
    {29, ItemKind::kEventFilter, "BBLOG_FILTER_CONFIGURATION"},
}};

inline constexpr std::array<DirectoryEntry, 1> kPollDirectory = {{
    {13, ItemKind::kPollConfig, "POLL_CFG"},
}};

// Section 0x0000 of the meter area: the password entries come as a pair, the time-server
// entries as a triple after them, and a time server always has passwords.
inline constexpr std::array<DirectoryEntry, 2> kPasswordEntries = {{
    {0x000B, ItemKind::kPasswordSets, "GROUPS"},
    {0x000C, ItemKind::kPasswordTable, "PASSTBL"},
}};
inline constexpr std::array<DirectoryEntry, 3> kTimeServerEntries = {{
    {0x0010, ItemKind::kTimeServerParam, "TS_PARAM"},
    {0x0011, ItemKind::kTimeServerAddress, "TS_ADDR"},
    {0x0012, ItemKind::kTimeServerPassword, "TS_PASS"},
}};

inline constexpr std::array<DirectoryEntry, 2> kMs744Directory = {{
    {0x000D, ItemKind::kMs744PollConfig, "POLL_CFG"},
    {0x001B, ItemKind::kMs744Baud, "IFACE_BAUD"},
}};

// The entries of a meter group's directory, as far as its meter type has them.
inline constexpr DirectoryEntry kAddressTableEntry = {0x0008, ItemKind::kAddressTable, "ADDR_TBL"};
inline constexpr DirectoryEntry kSetReferenceEntry = {0x0009, ItemKind::kPasswordSetReference,
                                                      "PASS_TBL"};
inline constexpr DirectoryEntry kCorrectionMaskEntry = {0x000A, ItemKind::kCorrectionMask,
                                                        "CORR_MSK"};
inline constexpr DirectoryEntry kPollMaskEntry = {0x000E, ItemKind::kPollMask, "POLL_MASK"};
inline constexpr DirectoryEntry kStatisticsMaskEntry = {0x000F, ItemKind::kStatisticsMask,
                                                        "STAT_MASK"};

// The directory of a group of the meter type, in the order the entries are written.
std::vector<DirectoryEntry> GroupDirectory(int meterType);

// The meters of up to 32 meters of one type on one exchange channel.
struct MeterGroupInfo {
    int channel = 0;
    int meterType = 0;
    int ordinal = 0;  // meters 32 * ordinal + 1 onwards
};

// The group a meter area group code stands for; none for a code no group can have.
std::optional<MeterGroupInfo> GroupOfCode(uint16_t code);

// The code of group `ordinal` of a type on a channel; later groups count up from the first.
uint16_t GroupCodeOf(int channel, int meterType, int ordinal);

// Every entry a section's directory can have, in the order they are written; empty for a
// section the area does not have.
std::vector<DirectoryEntry> DirectoryOf(AreaKind area, uint16_t section);

bool SectionExists(AreaKind area, uint16_t section);

// What the entry with this identifier in the directory of this section leads to; none for an
// identifier that the section does not have.
std::optional<ItemKind> ItemUnder(AreaKind area, uint16_t section, uint16_t identifier);

// The sections every area of the kind has: the meter area's all depend on its settings.
std::vector<uint16_t> RequiredSections(AreaKind area);

// "RAY_0014_ADDR_TBL": the label of an offset field, from its section and the entry's name.
std::string SectionLabel(uint16_t section, std::string_view name);

}  // namespace quillon::format
