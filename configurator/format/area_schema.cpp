/*
 * Derives from the code tables which sections each setup area holds and which items each section's
 * directory lists. Meter group sections are not listed one by one: a section code is matched
 * against per-channel, per-type code bases, and its directory is built from that type's meter
 * format. DirectoryOf is the single lookup that SectionExists and ItemUnder build on, and an empty
 * directory means the section is unknown.
 */
#include "format/area_schema.h"

#include <cstdio>

#include "format/code_tables.h"

namespace quillon::format {

namespace {

// Groups of 32 a type can fill on one channel.
int MaxGroups(int channel, int meterType) {
    // Rounds up: a type allowing 70 meters on a channel, with groups of 32, gets (70 + 31) / 32 =
    // 3 groups.
    const int meters = FormatOf(meterType).maxMeters[static_cast<size_t>(channel)];
    return (meters + kMetersPerGroup - 1) / kMetersPerGroup;
}

template <size_t N>
std::vector<DirectoryEntry> Entries(const std::array<DirectoryEntry, N>& entries) {
    return {entries.begin(), entries.end()};
}

}  // namespace

std::vector<DirectoryEntry> GroupDirectory(int meterType) {
    const MeterFormat& format = FormatOf(meterType);
    // The address table entry is always present, so a group directory is never empty and
    // SectionExists holds for every matched group code.
    std::vector<DirectoryEntry> entries = {kAddressTableEntry};
    if (format.passwordBytes > 0) {
        entries.push_back(kSetReferenceEntry);
    }
    if (format.correctionMask) {
        entries.push_back(kCorrectionMaskEntry);
    }
    if (format.journalMasks) {
        entries.push_back(kPollMaskEntry);
        entries.push_back(kStatisticsMaskEntry);
    }
    return entries;
}

std::optional<MeterGroupInfo> GroupOfCode(uint16_t code) {
    for (int channel = 0; channel < kExchangeChannelCount; ++channel) {
        for (int t = 0; t < kMeterTypeCount; ++t) {
            // A code matches the first channel and type whose base lies at or below it by less
            // than that type's group count; a type with no meters on a channel matches nothing
            // there.
            const int ordinal =
                code - kGroupCodeBases[static_cast<size_t>(channel)][static_cast<size_t>(t)];
            if (ordinal >= 0 && ordinal < MaxGroups(channel, t)) {
                return MeterGroupInfo{channel, t, ordinal};
            }
        }
    }
    return std::nullopt;
}

uint16_t GroupCodeOf(int channel, int meterType, int ordinal) {
    return static_cast<uint16_t>(
        kGroupCodeBases[static_cast<size_t>(channel)][static_cast<size_t>(meterType)] + ordinal);
}

std::vector<DirectoryEntry> DirectoryOf(AreaKind area, uint16_t section) {
    switch (area) {
        case AreaKind::kLocal:
            if (section == kModuleSection) {
                return Entries(kLocalDirectory);
            }
            break;
        case AreaKind::kExternal:
            if (section == kModuleSection) {
                return Entries(kExternalDirectory);
            }
            if (section == kPollSection) {
                return Entries(kPollDirectory);
            }
            break;
        case AreaKind::kMeter:
            if (section == kPasswordSection) {
                // The password section's directory is the password entries followed by the
                // time-server entries.
                std::vector<DirectoryEntry> entries = Entries(kPasswordEntries);
                entries.insert(entries.end(), kTimeServerEntries.begin(), kTimeServerEntries.end());
                return entries;
            }
            if (section == kMs744Section) {
                return Entries(kMs744Directory);
            }
            if (const auto group = GroupOfCode(section)) {
                return GroupDirectory(group->meterType);
            }
            break;
    }
    return {};
}

bool SectionExists(AreaKind area, uint16_t section) {
    return !DirectoryOf(area, section).empty();
}

std::optional<ItemKind> ItemUnder(AreaKind area, uint16_t section, uint16_t identifier) {
    for (const DirectoryEntry& entry : DirectoryOf(area, section)) {
        if (entry.identifier == identifier) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

std::vector<uint16_t> RequiredSections(AreaKind area) {
    switch (area) {
        case AreaKind::kLocal:
            return {kModuleSection};
        case AreaKind::kExternal:
            return {kModuleSection, kPollSection};
        case AreaKind::kMeter:
            // The meter area has no required section.
            break;
    }
    return {};
}

std::string SectionLabel(uint16_t section, std::string_view name) {
    char hex[5];
    // Four uppercase hex digits and the terminator fill hex exactly, since a uint16_t never needs
    // more; section 0x1A with name X gives RAY_001A_X.
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(section));
    std::string label = "RAY_";
    label += hex;
    label += '_';
    label += name;
    return label;
}

}  // namespace quillon::format
