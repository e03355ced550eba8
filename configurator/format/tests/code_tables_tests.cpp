// The format's tables checked for what both directions rely on: every code reads back as what
// it was written from, and no identifier stands for two things.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "format/area_schema.h"
#include "format/code_tables.h"

namespace quillon::format {
namespace {

// insert().second is false for a key or code already seen, and the failure message names the
// event.
TEST(CodeTables, GiveEveryEventTypeAKeyOfItsOwnAndACodeThatReadsBack) {
    std::set<std::string_view> keys;
    std::set<uint16_t> codes;
    for (const EventCode& event : kEventCodes) {
        EXPECT_TRUE(keys.insert(event.key).second) << event.key;
        EXPECT_TRUE(codes.insert(event.code).second) << event.key;
    }
    // The combined bytes of the four multi-bit codes, as the communicator reads them.
    EXPECT_EQ(CombinedCode(0x0003), 0x03);
    EXPECT_EQ(CombinedCode(0x0600), 0x26);
    EXPECT_EQ(CombinedCode(0x0500), 0x25);
    EXPECT_EQ(CombinedCode(0x0700), 0x27);
}

TEST(CodeTables, MapDeviceGroupOptionsAndCodesBothWays) {
    for (int channel = 0; channel < kExchangeChannelCount; ++channel) {
        // Options without a group code are skipped. Ten options cover both channels' lists, and
        // every coded option must map back to itself.
        for (int option = 0; option < 10; ++option) {
            SCOPED_TRACE("channel " + std::to_string(channel) + " option " +
                         std::to_string(option));
            const std::optional<uint16_t> code = GroupCodeOfOption(channel, option);
            if (code) {
                EXPECT_EQ(OptionOfGroupCode(channel, *code), option);
            }
        }
    }
    // Channel 0's list has no MS744 controllers: its options from 3 on are one place earlier.
    EXPECT_EQ(GroupCodeOfOption(0, 3), 4);
    // Code 3 is the MS744 entry, which channel 0 lacks. Channel 0 has no option 8, and channel 1
    // has no option for code 9.
    EXPECT_EQ(OptionOfGroupCode(0, 3), std::nullopt);
    EXPECT_EQ(GroupCodeOfOption(1, 3), 3);
    EXPECT_EQ(GroupCodeOfOption(0, 8), std::nullopt);
    EXPECT_EQ(OptionOfGroupCode(1, 9), std::nullopt);
}

TEST(CodeTables, ReadUartValuesBackToTheirOptions) {
    for (int option = 0; option < 12; ++option) {
        const uint32_t speed = UartSpeedOf(option);
        // An option whose value is 0 reads back as option 0. Only nonzero values have to identify
        // their own option.
        EXPECT_EQ(UartSpeedOption(speed), speed == 0 ? 0 : option) << option;
        const uint8_t bits = UartDataBitsOf(option);
        EXPECT_EQ(UartDataBitsOption(bits), bits == 0 ? 0 : option) << option;
    }
    EXPECT_EQ(UartSpeedOf(6), 9600u);
    // 9600 is option 6. 115200 is in no option.
    EXPECT_EQ(UartSpeedOption(115200), std::nullopt);
}

TEST(AreaSchema, NamesEveryGroupByItsCodeAndNoCodeTwice) {
    std::set<uint16_t> codes;
    for (int channel = 0; channel < kExchangeChannelCount; ++channel) {
        for (int type = 0; type < kMeterTypeCount; ++type) {
            // The number of groups is the meter limit rounded up to whole groups: (max +
            // kMetersPerGroup - 1) / kMetersPerGroup.
            const int groups =
                (FormatOf(type).maxMeters[static_cast<size_t>(channel)] + kMetersPerGroup - 1) /
                kMetersPerGroup;
            for (int ordinal = 0; ordinal < groups; ++ordinal) {
                const uint16_t code = GroupCodeOf(channel, type, ordinal);
                // Codes must be unique across every channel and meter type, and GroupOfCode must
                // give back the channel, type and ordinal that made each code.
                EXPECT_TRUE(codes.insert(code).second) << code;
                const std::optional<MeterGroupInfo> group = GroupOfCode(code);
                ASSERT_TRUE(group.has_value()) << code;
                EXPECT_EQ(group->channel, channel);
                EXPECT_EQ(group->meterType, type);
                EXPECT_EQ(group->ordinal, ordinal);
            }
        }
    }
    // The fixed password and MS744 sections must never be read as meter groups.
    for (const uint16_t fixed : {kPasswordSection, kMs744Section}) {
        EXPECT_FALSE(GroupOfCode(fixed).has_value()) << fixed;
    }
    // A second MULTICAL601 group, an MS744 group on channel 0, a fifth group: none exists.
    for (const uint16_t code : {uint16_t{0x007F}, uint16_t{0x006E}, uint16_t{0x0018}}) {
        EXPECT_FALSE(GroupOfCode(code).has_value()) << code;
    }
}

TEST(AreaSchema, GivesEachSectionIdentifiersOfItsOwn) {
    const struct {
        AreaKind area;
        uint16_t section;
        size_t entries;
    } sections[] = {
        {AreaKind::kLocal, kModuleSection, 3},  {AreaKind::kExternal, kModuleSection, 8},
        {AreaKind::kExternal, kPollSection, 1}, {AreaKind::kMeter, kPasswordSection, 5},
        {AreaKind::kMeter, kMs744Section, 2},   {AreaKind::kMeter, 0x0014, 3},
        {AreaKind::kMeter, 0x005A, 1},          {AreaKind::kMeter, 0x0076, 3},
        {AreaKind::kMeter, 0x009B, 2},
    };
    for (const auto& s : sections) {
        SCOPED_TRACE("section " + std::to_string(s.section));
        // Within a section, identifiers and names are each unique, and ItemUnder maps every
        // identifier back to the kind its entry lists.
        const std::vector<DirectoryEntry> entries = DirectoryOf(s.area, s.section);
        EXPECT_EQ(entries.size(), s.entries);
        std::set<uint16_t> identifiers;
        std::set<std::string_view> names;
        for (const DirectoryEntry& entry : entries) {
            EXPECT_TRUE(identifiers.insert(entry.identifier).second) << entry.identifier;
            EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
            EXPECT_EQ(ItemUnder(s.area, s.section, entry.identifier), entry.kind);
        }
    }
    // The local area has no poll section, and the external area has no MS744 section.
    EXPECT_FALSE(SectionExists(AreaKind::kLocal, kPollSection));
    EXPECT_FALSE(SectionExists(AreaKind::kExternal, kMs744Section));
}

}  // namespace
}  // namespace quillon::format
