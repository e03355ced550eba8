// The values the inspector decodes from areas the builder wrote equal the settings that made
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "area_bytes.h"
#include "image/save_setup.h"
#include "inspect/area_report.h"
#include "inspect/setup_dump.h"
#include "setup_fixture.h"

namespace quillon::inspect {
namespace {

using namespace format;

// The one item of a kind (in a section, when given) the walk found.
const AreaItem& ItemOf(const AreaReport& report, ItemKind kind, int section = -1) {
    // Every item is scanned. A second match fails the test through EXPECT_EQ, but the scan goes on
    // and the last match is returned. A negative section matches items of any section.
    const AreaItem* found = nullptr;
    for (const AreaItem& item : report.items) {
        if (item.kind == kind && (section < 0 || item.section == section)) {
            EXPECT_EQ(found, nullptr) << "two items of kind " << static_cast<int>(kind);
            found = &item;
        }
    }
    if (found == nullptr) {
        ADD_FAILURE() << "no item of kind " << static_cast<int>(kind) << " section " << section;
        // Static, so the reference handed back stays valid after return and the calling test can
        // go on to its next checks.
        static const AreaItem kNone;
        return kNone;
    }
    return *found;
}

template <typename T>
const T& ValueOf(const AreaReport& report, ItemKind kind, int section = -1) {
    // The fallback value, static for the same reason as kNone in ItemOf.
    static const T kEmpty{};
    // The item's value is a variant. get_if yields null when the item holds another type than T,
    // and the EXPECT_NE below then fails.
    const T* value = std::get_if<T>(&ItemOf(report, kind, section).value);
    EXPECT_NE(value, nullptr);
    return value ? *value : kEmpty;
}

// The channel with the identifier (2 main, 3 reserve) as "kind SYS SRV TRY APN|IP GATE MASK".
std::string ChannelText(const AreaReport& report, uint16_t identifier) {
    // Only the channel items with the requested identifier contribute; all other items are passed
    // over.
    std::string text;
    for (const AreaItem& item : report.items) {
        if (item.kind != ItemKind::kChannel || item.identifier != identifier) {
            continue;
        }
        for (const ChannelEntry& entry : std::get<ChannelValue>(item.value).entries) {
            // A 0x80 entry adds its value as one character with no space before it, as the kind
            // letter at the front of the expected text.
            if (entry.tag == 0x80) {
                text += static_cast<char>(entry.value);
            } else if (entry.tag >= 0x84) {
                text.append(" ").append(std::to_string(entry.value >> 24));
                for (const int shift : {16, 8, 0}) {
                    text.append(".").append(std::to_string(entry.value >> shift & 0xFF));
                }
            } else {
                // Any other tag is an offset. It is resolved by finding the string item that
                // starts at that offset, and that string's cp1251 text is converted to UTF-8.
                for (const AreaItem& string : report.items) {
                    if (string.kind == ItemKind::kString &&
                        string.start == static_cast<size_t>(entry.target)) {
                        text.append(" ").append(FromCp1251(std::get<TextValue>(string.value).text));
                    }
                }
            }
        }
    }
    return text;
}

TEST(DecodedValues, LocalAreaHoldsTheGidAndBothChannelsAsSet) {
    testing::Tree tree;
    testing::SetLocal(tree);
    const auto bytes = testing::BuildLocal(tree);
    const AreaReport report = WalkArea(bytes, AreaKind::kLocal);
    // Decoding is only meaningful for an area the walk found sound; the value checks below assume
    // it.
    ASSERT_TRUE(report.problems.empty());
    EXPECT_EQ(ValueOf<GidValue>(report, ItemKind::kGid).digits, "1234");  // 4660
    EXPECT_EQ(ChannelText(report, 2), "t sys srv 3 192.168.0.10 192.168.0.1 255.255.255.0");
    EXPECT_EQ(ChannelText(report, 3), "m резерв s2 5 internet");
}

TEST(DecodedValues, ExternalAreaHoldsItsTablesAsSet) {
    testing::ScratchFolder folder;
    const std::string schedule(77, '\x42');
    testing::Tree tree;
    testing::SetExternal(tree, folder.Write("s.bin", schedule));
    // EXT_GID 65535 comes back as the digits "FFFF", the same number in hexadecimal.
    tree.Set("EXT_GID", "65535").Select("EXT_RSV_CHAN_TYPE", 1).Set("EXT_RSV_CHAN_APN", "apn");
    tree.Check("BBLOG_COD_COLD_RESET")
        .Check("BBLOG_COD_GATE_TSYNC")
        .Check("BBLOG_COD_BAT_FAIL")
        .Check("BBLOG_COD_TIME_NOT_ADEQ")
        .Check("EXT_TCORR")
        .Check("EVR_COOKIE");
    tree.Select("CH0_GROUP", 1).Set("CH0_M230_NUM", "100").Set("CH0_SEB_NUM", "0");
    tree.Set("CH0_SET_NUM", "28");
    tree.Select("CH1_GROUP", 6).Set("CH1_CE303_NUM", "7");
    tree.Select("CH0_UART_SPEED", 6)
        .Select("CH0_UART_BIT_PER_SYMBOL", 4)
        .Select("CH0_UART_STOP_BIT_DURATION", 2)
        .Select("CH0_UART_PARITY_BIT", 3)
        .Select("CH1_UART_SPEED", 9);
    const auto bytes = testing::BuildExternal(tree);
    const AreaReport report = WalkArea(bytes, AreaKind::kExternal);
    ASSERT_TRUE(report.problems.empty());

    EXPECT_EQ(ValueOf<GidValue>(report, ItemKind::kGid).digits, "FFFF");
    EXPECT_EQ(ChannelText(report, 2), "t s v t 10.0.0.2 10.0.0.1 255.0.0.0");
    EXPECT_EQ(ChannelText(report, 3), "m s v t apn");

    const auto& filter = ValueOf<EventFilterValue>(report, ItemKind::kEventFilter);
    // The expected mask and combined bytes follow from the six BBLOG checks above.
    EXPECT_EQ(filter.mask, 0x0081);
    EXPECT_EQ(filter.combined, (std::array<uint8_t, 6>{0x03, 0x27, 0, 0, 0, 0}));
    // The dump test prints 0xFF for both flag bytes of a tree without these checks. Here checking
    // EXT_TCORR and EVR_COOKIE each leaves one bit cleared.
    EXPECT_EQ(ValueOf<FlagsValue>(report, ItemKind::kSystemFlags).flags, 0xFD);
    EXPECT_EQ(ValueOf<PollConfigValue>(report, ItemKind::kPollConfig).flags, 0xDF);
    // Only the length of the schedule table is compared: the 77 bytes written to s.bin.
    EXPECT_EQ(ValueOf<ScheduleValue>(report, ItemKind::kSchedule).table.size(), schedule.size());

    const auto& setup = ValueOf<ChannelSetupValue>(report, ItemKind::kChannelSetup);
    ASSERT_EQ(setup.channels.size(), 2u);
    EXPECT_EQ(setup.channels[0].groupCode, 1);
    // The pairs are (type code, count). CH0_SEB_NUM "0" adds no pair, so only Меркурий-230 (100)
    // and the SET count (28) appear.
    EXPECT_EQ(setup.channels[0].types,
              (std::vector<std::pair<uint16_t, uint8_t>>{{1, 100}, {3, 28}}));
    EXPECT_EQ(setup.channels[1].groupCode, 6);
    EXPECT_EQ(setup.channels[1].types, (std::vector<std::pair<uint16_t, uint8_t>>{{8, 7}}));

    const auto& uart = ValueOf<UartValue>(report, ItemKind::kUartConfig);
    // Selection 6 of CH0_UART_SPEED decodes to 9600 and selection 9 of CH1_UART_SPEED to 57600.
    EXPECT_EQ(uart.lines[0].speed, 9600u);
    EXPECT_EQ(uart.lines[0].dataBits, 8);
    EXPECT_EQ(uart.lines[0].stopBits, 2);
    EXPECT_EQ(uart.lines[0].parity, 3);
    EXPECT_EQ(uart.lines[1].speed, 57600u);
    // Channel 1's bit count was never selected and comes back as 0, which the dump prints as the
    // default.
    EXPECT_EQ(uart.lines[1].dataBits, 0);
}

// Channel 0: three Меркурий-230 meters, the first two with one set of passwords and the third
// with another, automatic correction on meter 2; channel 1: two MS744 controllers; a
// Меркурий-230 time server.
void SetMeters(testing::Tree& tree) {
    // Used by two tests, so the meter-area values the two check stay the same. The meters and the
    // time server get addresses 5, 6, 7, 10 and 11, and 5 for the server, which the tests below
    // read back.
    tree.Select("CH0_GROUP", 1)
        .Set("CH0_M230_NUM", "3")
        .Set("CH0_SEB_NUM", "0")
        .Set("CH0_SET_NUM", "0");
    testing::SetMeter(tree, "CH0_M230", 1, "5", "1,2,3,4,5,6");
    testing::SetMeter(tree, "CH0_M230", 2, "6", "1,2,3,4,5,6");
    // The password may mix a hex item (0x10) with decimal ones; it decodes to the bytes {0x10, 0,
    // 0, 0, 0, 255}.
    testing::SetMeter(tree, "CH0_M230", 3, "7", "0x10,0,0,0,0,255");
    tree.Check("CH0_M230_2_AUTO_CORR");
    tree.Select("CH1_GROUP", 3).Set("CH1_MS744_NUM", "2");
    testing::SetMeter(tree, "CH1_MS744", 1, "10");
    testing::SetMeter(tree, "CH1_MS744", 2, "11");
    tree.Check("CH1_MS744_1_POLL").Check("CH1_MS744_2_STAT").Check("CH1_MS744_REC");
    tree.Select("CH1_MS744_BAUD", 2);
    tree.Select("TS_CHAN", 0)
        .Select("TS_TYPE", 1)
        .Set("TS_ADDR", "5")
        .Set("TS_PASS", "9,9,9,9,9,9");
}

TEST(DecodedValues, MeterAreaHoldsGroupsPasswordsMs744OptionsAndTheTimeServerAsSet) {
    testing::Tree tree;
    SetMeters(tree);
    const auto bytes = testing::BuildMeter(tree);
    const AreaReport report = WalkArea(bytes, AreaKind::kMeter);
    ASSERT_TRUE(report.problems.empty());

    EXPECT_EQ(ValueOf<AddressTableValue>(report, ItemKind::kAddressTable, 0x0014).addresses,
              (std::vector<uint32_t>{5, 6, 7}));
    // Meter n's flag is bit n - 1: automatic correction on meter 2 gives 0b010. The same rule
    // gives 0b01 for the poll flag of MS744 1 and 0b10 for the statistics flag of MS744 2.
    EXPECT_EQ(ValueOf<MaskValue>(report, ItemKind::kCorrectionMask, 0x0014).mask, 0b010u);
    EXPECT_EQ(ValueOf<AddressTableValue>(report, ItemKind::kAddressTable, 0x0076).addresses,
              (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(ValueOf<MaskValue>(report, ItemKind::kPollMask, 0x0076).mask, 0b01u);
    EXPECT_EQ(ValueOf<MaskValue>(report, ItemKind::kStatisticsMask, 0x0076).mask, 0b10u);
    EXPECT_EQ(ValueOf<Ms744BaudValue>(report, ItemKind::kMs744Baud).speed, 2);
    EXPECT_EQ(ValueOf<PollConfigValue>(report, ItemKind::kMs744PollConfig).flags, 0xBF);

    // Three meters share two distinct passwords, so the table of unique passwords holds a and b
    // only.
    const PasswordBytes a = {1, 2, 3, 4, 5, 6}, b = {0x10, 0, 0, 0, 0, 255};
    EXPECT_EQ(ValueOf<PasswordTableValue>(report, ItemKind::kPasswordTable).passwords,
              (std::vector<PasswordBytes>{a, b}));
    const auto& sets = ValueOf<PasswordSetsValue>(report, ItemKind::kPasswordSets).sets;
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_EQ(sets[0].size(), 2u);
    // The entry with meter 0 covers the meters without an entry of their own, with password index
    // 0 (a) in all three slots. Meter 3 has its own entry pointing all three slots at index 1 (b).
    EXPECT_EQ(sets[0][0].meter, 0);
    EXPECT_EQ(sets[0][0].triple, (PasswordTriple{0, 0, 0}));
    EXPECT_EQ(sets[0][1].meter, 3);
    EXPECT_EQ(sets[0][1].triple, (PasswordTriple{1, 1, 1}));
    EXPECT_EQ(ValueOf<SetReferenceValue>(report, ItemKind::kPasswordSetReference, 0x0014).sets,
              (std::vector<int32_t>{0}));

    const auto& server = ValueOf<TimeServerValue>(report, ItemKind::kTimeServerParam);
    // TS_CHAN 0 and TS_TYPE selection 1 come back as channel 0 and meterType 0.
    EXPECT_EQ(server.channel, 0);
    EXPECT_EQ(server.meterType, 0);
    EXPECT_EQ(ValueOf<ByteValue>(report, ItemKind::kTimeServerAddress).value, 5);
    EXPECT_EQ(ValueOf<PasswordTableValue>(report, ItemKind::kTimeServerPassword).passwords,
              (std::vector<PasswordBytes>{{9, 9, 9, 9, 9, 9}}));
}

TEST(DecodedValues, MeterAreasOfEveryMeterTypeAreSound) {
    const struct {
        const char* name;
        std::function<void(testing::Tree&)> set;
    } cases[] = {
        {"no meters", [](testing::Tree& t) { t.Select("CH0_GROUP", 0).Select("CH1_GROUP", 0); }},
        {"33 Меркурий-200 meters in two groups",
         [](testing::Tree& t) {
             t.Select("CH0_GROUP", 2).Set("CH0_M200_NUM", "33").Select("CH1_GROUP", 0);
             for (int n = 1; n <= 33; ++n) {
                 // The 33rd meter gets 4294967295, the largest 32-bit address, so the address
                 // table must hold the full range.
                 testing::SetMeter(t, "CH0_M200", n,
                                   n == 33 ? "4294967295" : std::to_string(n).c_str());
             }
         }},
        {"CE102 and CE303",
         [](testing::Tree& t) {
             t.Select("CH0_GROUP", 4).Set("CH0_CE102_NUM", "2");
             testing::SetMeter(t, "CH0_CE102", 1, "65534", "1,2,3,4", 3);
             testing::SetMeter(t, "CH0_CE102", 2, "2", "4,3,2,1", 3);
             t.Select("CH1_GROUP", 6).Set("CH1_CE303_NUM", "1");
             testing::SetMeter(t, "CH1_CE303", 1, "123456", "48,49,50,51,52,53", 2);
         }},
        {"MULTICAL601 on both channels",
         [](testing::Tree& t) {
             t.Select("CH0_GROUP", 3).Set("CH0_M601_NUM", "1");
             t.Select("CH1_GROUP", 4).Set("CH1_M601_NUM", "1");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Tree tree;
        c.set(tree);
        const auto bytes = testing::BuildMeter(tree);
        const AreaReport report = WalkArea(bytes, AreaKind::kMeter);
        // Each problem fails separately with its offset, so one run lists all of them.
        for (const AreaProblem& problem : report.problems) {
            ADD_FAILURE() << problem.offset << ": " << problem.text;
        }
    }
}

TEST(DecodedValues, TheFileSaveSetupWritesDecodesCleanlyWithTheValuesThatMadeIt) {
    testing::ScratchFolder folder;
    testing::Tree tree;
    testing::SetLocal(tree);
    testing::SetExternal(tree, folder.Write("s.bin", "\x01\x02"));
    SetMeters(tree);
    tree.Set("CH0_M230_NUM", "3").Select("CH1_GROUP", 3);
    // The setup file is written to disk the way Save Setup writes it, then dumped. The dump must
    // exit 0, and the file is read back and inspected on its own.
    auto areas = StandardSetupAreas();
    const auto path = folder.Path() / "loc_.s19";
    WriteSetupFile(CompileSetup(tree.Keys(), areas), path);

    std::ostringstream out, err;
    ASSERT_EQ(DumpSetupFile(path.string(), out, err), 0) << out.str() << err.str();
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const SetupFileReport report = InspectSetupFile(text);
    // areas[0] is the meter area, areas[1] the external and areas[2] the local one, as used below.
    ASSERT_TRUE(report.areas[0] && report.areas[1] && report.areas[2]);
    const AreaReport& meter = *report.areas[0];
    EXPECT_EQ(ValueOf<AddressTableValue>(meter, ItemKind::kAddressTable, 0x0014).addresses,
              (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_EQ(ValueOf<ByteValue>(meter, ItemKind::kTimeServerAddress).value, 5);
    const AreaReport& external = *report.areas[1];
    const auto& setup = ValueOf<ChannelSetupValue>(external, ItemKind::kChannelSetup);
    ASSERT_EQ(setup.channels.size(), 2u);
    // With SEB and SET counts at 0, channel 0 lists Меркурий-230 alone, with 3 meters.
    EXPECT_EQ(setup.channels[0].types, (std::vector<std::pair<uint16_t, uint8_t>>{{1, 3}}));
    // Channel 1 with group 3 and the two MS744 controllers of SetMeters gives type 5 with count 2.
    EXPECT_EQ(setup.channels[1].types, (std::vector<std::pair<uint16_t, uint8_t>>{{5, 2}}));
    EXPECT_EQ(ValueOf<ScheduleValue>(external, ItemKind::kSchedule).table,
              (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(ChannelText(*report.areas[2], 3), "m резерв s2 5 internet");
}

TEST(DecodedValues, TheFormatsTwoMeterExampleIsWhatTheBuilderWrites) {
    testing::Tree tree;
    tree.Select("CH0_GROUP", 1).Set("CH0_M230_NUM", "2").Set("CH0_SEB_NUM", "0");
    tree.Set("CH0_SET_NUM", "0").Select("CH1_GROUP", 0);
    // Each meter n gets network address n and automatic correction, and password slot k gets six
    // copies of k + 1. The builder's bytes must then equal the hand-written TwoMeterArea, byte for
    // byte.
    for (int n = 1; n <= 2; ++n) {
        const std::string key = "CH0_M230_" + std::to_string(n);
        tree.Set(key + "_NA", std::to_string(n)).Check(key + "_AUTO_CORR");
        for (int box = 0; box < 3; ++box) {
            const std::string value = std::to_string(box + 1);
            tree.SetPassword(
                key + "_PASS", box,
                value + "," + value + "," + value + "," + value + "," + value + "," + value);
        }
    }
    EXPECT_EQ(testing::BuildMeter(tree), testing::TwoMeterArea());
}

}  // namespace
}  // namespace quillon::inspect
