// Every record the format has, encoded and decoded again over a table of values: the decoder
// gives back the value, finds nothing wrong, and the record is exactly its size with a sound
// checksum. The bytes themselves are held by the builders' and the inspector's tests, written out.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "format/area.h"
#include "format/external_records.h"
#include "format/meter_records.h"
#include "format/module_records.h"
#include "format/record_view.h"

namespace quillon::format {
namespace {

// The value encoded into exactly `size` bytes: its record, then the strings that follow it.
template <class Value>
std::vector<uint8_t> Encoded(const Value& value, size_t size) {
    // The buffer is sized exactly, so any byte written past `size` is refused by the area, not
    // silently kept.
    std::vector<uint8_t> bytes(size);
    CArea area;
    area.Bind(bytes);
    size_t cursor = 0;
    EncodeRecord(value, area, cursor);
    area.FinishChecksums();
    // The cursor must land exactly on `size`, so RecordSize and what EncodeRecord writes must
    // agree.
    EXPECT_EQ(cursor, size);
    // Every offset the record set up, such as those to a channel's strings, must already be
    // resolved by the encoder itself.
    EXPECT_EQ(area.PendingLabelCount(), 0u);
    return bytes;
}

// The record's own frame: its size field and its checksum over the bytes before the checksum.
void ExpectFramed(const std::vector<uint8_t>& bytes, size_t size) {
    // Stops before the reads below could go past a shorter buffer.
    ASSERT_GE(bytes.size(), size);
    // The record's first two bytes give its size. Its checksum fills its last two bytes and covers
    // all the bytes before them.
    EXPECT_EQ(ReadU16(bytes, 0), size);
    EXPECT_EQ(ReadChecksum(bytes, size - 2),
              Crc16Modbus(std::span<const uint8_t>(bytes).first(size - 2)));
}

template <class Value>
void ExpectRoundTrip(
    const std::vector<Value>& values,
    const std::function<std::optional<Value>(const RecordView&, Problems&)>& decode) {
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE("value " + std::to_string(i));
        const Value& value = values[i];
        const size_t size = RecordSize(value);
        const std::vector<uint8_t> bytes = Encoded(value, size);
        ExpectFramed(bytes, size);
        Problems problems;
        // The view covers only the record's own bytes. Every reported problem fails the test, and
        // the value must still decode and compare equal.
        const std::optional<Value> decoded = decode({bytes, 0, size, "record"}, problems);
        for (const AreaProblem& problem : problems) {
            ADD_FAILURE() << problem.offset << ": " << problem.text;
        }
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(*decoded == value);
    }
}

TEST(RecordRoundTrip, ModuleRecords) {
    // 0 and 0xFFFF are the two ends of a 16-bit value.
    ExpectRoundTrip<GidValue>({GidOf(0), GidOf(1), GidOf(0x0ABC), GidOf(0xFFFF)}, DecodeGid);

    ChannelRecord ethernet;
    ethernet.sys = "KOMM-01";
    // Bytes above 0x7F must pass through the string encoding unchanged.
    ethernet.srv = "\xF1\xE5\xF0\xE2\xE5\xF0";  // Windows-1251 text
    ethernet.tryText = "3";
    ethernet.ip = 0xC0A8000A;
    ethernet.gateway = 0xC0A80001;
    ethernet.mask = 0xFFFFFF00;
    ChannelRecord modem;
    modem.modem = true;
    modem.sys = "a";
    modem.srv = "";
    // The empty srv is written as its terminating zero alone. A 300-byte text is longer than one
    // length byte could count.
    modem.tryText = std::string(300, 't');
    modem.apn = "internet";
    for (const ChannelRecord& channel : {ethernet, modem, ChannelRecord{}}) {
        SCOPED_TRACE(channel.modem ? "modem" : "Ethernet");
        const size_t size = RecordSize(channel);
        // A channel's strings follow the record, outside its size. The buffer holds both, while
        // the frame and the decode view cover the record alone.
        const std::vector<uint8_t> bytes = Encoded(channel, size + StringsSize(channel));
        ExpectFramed(bytes, size);
        Problems problems;
        const std::optional<ChannelValue> entries =
            DecodeChannel({bytes, 0, size, "channel"}, problems);
        EXPECT_TRUE(problems.empty());
        ASSERT_TRUE(entries.has_value());
        // Decoding gives the string entries as absolute targets. stringAt reads the string at each
        // target from the whole buffer and gives nullopt where none decodes. ChannelRecordOf then
        // rebuilds the record from the entries and those strings.
        const auto stringAt = [&](int64_t target) -> std::optional<std::string> {
            const std::optional<TextValue> text = DecodeString(bytes, static_cast<size_t>(target));
            return text ? std::optional<std::string>(text->text) : std::nullopt;
        };
        const std::optional<ChannelRecord> decoded = ChannelRecordOf(*entries, stringAt);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(*decoded == channel);
    }
}

TEST(RecordRoundTrip, ExternalTables) {
    ExpectRoundTrip<EventFilterValue>(
        {{}, {0x0001, {0x03, 0x27, 0, 0, 0, 0}}, {0xFFFF, {0x03, 0x26, 0x25, 0x27, 0xFF, 0x80}}},
        DecodeEventFilter);
    ExpectRoundTrip<FlagsValue>({{0xFF}, {0xFC}, {0x00}}, DecodeFixed<FlagsValue>);
    ExpectRoundTrip<PollConfigValue>({{0xFF, 0xFF}, {0x8F, 0xFF}, {0x00, 0x12}},
                                     DecodeFixed<PollConfigValue>);
    // One case holds one entry pair, the second pair with every field at its largest value.
    ExpectRoundTrip<UartValue>({{}, {{{{57600, 8, 3, 5}, {0xFFFFFFFF, 0xFF, 0xFF, 0xFF}}}}},
                               DecodeUart);
    ExpectRoundTrip<ChannelSetupValue>(
        {
            {{ExchangeBlock{}, ExchangeBlock{}}},
            {{ExchangeBlock{1, {{1, 100}, {3, 28}}}, ExchangeBlock{3, {{5, 10}}}}},
            {{ExchangeBlock{7, {}}, ExchangeBlock{1, {{1, 1}, {2, 2}, {3, 125}}}}},
        },
        DecodeChannelSetup);
    std::vector<uint8_t> table(1000);
    for (size_t i = 0; i < table.size(); ++i) {
        // Multiplying by 7 makes neighbouring bytes differ and lets every byte value appear across
        // the 1000 bytes.
        table[i] = static_cast<uint8_t>(i * 7);
    }
    ExpectRoundTrip<ScheduleValue>(
        {{}, {table}}, [](const RecordView& record, Problems&) -> std::optional<ScheduleValue> {
            return DecodeSchedule(record);
        });
}

TEST(RecordRoundTrip, MeterRecords) {
    PasswordSetsValue manySets;
    // 255 sets, whose first index runs from 0 to 254.
    for (int32_t s = 0; s < 255; ++s) {
        manySets.sets.push_back({{0, {s, 0, 255}}});
    }
    ExpectRoundTrip<PasswordSetsValue>({{},
                                        {{{{0, {0, 1, 2}}}}},
                                        {{{{0, {0, 0, 0}}, {4, {1, 1, 1}}, {5, {1, 1, 1}}}, {}}},
                                        manySets},
                                       DecodePasswordSets);

    PasswordTableValue full;
    for (int p = 0; p < 255; ++p) {
        // 255 passwords, each starting with its own index and ending in 0xFF. The test below shows
        // that 256 are refused.
        full.passwords.push_back({static_cast<uint8_t>(p), 0, 0, 0, 0, 0xFF});
    }
    ExpectRoundTrip<PasswordTableValue>({{}, {{{1, 2, 3, 4, 0, 0}}}, full},
                                        [](const RecordView& record, Problems& problems) {
                                            return DecodePasswordTable(record, false, problems);
                                        });
    // Decoded with the flag true, for a table of ASCII digits, where the tables above use false.
    ExpectRoundTrip<PasswordTableValue>({{{{'0', '1', '2', '3', '4', '5'}}}},
                                        [](const RecordView& record, Problems& problems) {
                                            return DecodePasswordTable(record, true, problems);
                                        });

    ExpectRoundTrip<TimeServerValue>({{0, 0}, {1, 2}}, DecodeFixed<TimeServerValue>);
    ExpectRoundTrip<ByteValue>({{0}, {255}}, DecodeFixed<ByteValue>);
    // kNoMs744Baud is one of the values, alongside plain baud settings.
    ExpectRoundTrip<Ms744BaudValue>({{0, 0}, {4, 0}, {kNoMs744Baud, 0}, {7, 1}},
                                    DecodeFixed<Ms744BaudValue>);
    ExpectRoundTrip<SetReferenceValue>({{{0}}, {{255}}, {{1, 2, 3}}}, DecodeSetReference);
    ExpectRoundTrip<MaskValue>({{0}, {0x1F}, {0xFFFFFFFF}}, DecodeFixed<MaskValue>);

    for (const int width : {1, 2, 4}) {
        SCOPED_TRACE("width " + std::to_string(width));
        // The largest value the width holds: 0xFF, 0xFFFF or 0xFFFFFFFF. Width 4 is set directly,
        // because shifting a 32-bit 1 by 32 places is undefined.
        const uint32_t widest = width == 4 ? 0xFFFFFFFF : (uint32_t{1} << (8 * width)) - 1;
        std::vector<uint32_t> group(32);
        // 32 descending addresses, all near the top of the width.
        for (size_t i = 0; i < group.size(); ++i) {
            group[i] = widest - static_cast<uint32_t>(i);
        }
        ExpectRoundTrip<AddressTableValue>({{width, {1}}, {width, {widest}}, {width, group}},
                                           [width](const RecordView& record, Problems& problems) {
                                               return DecodeAddressTable(record, width, problems);
                                           });
    }
}

TEST(RecordRoundTrip, OffsetTables) {
    // Offset fields of a three-entry table lie at 6, 12 and 18; the targets follow the table.
    std::vector<uint8_t> bytes(130);
    CArea area;
    area.Bind(bytes);
    size_t cursor = 0;
    const OffsetEntryLabel entries[] = {{0x0001, "A"}, {0x0014, "B"}, {0xFFFF, "C"}};
    // The offset fields lie at 6, 12 and 18. Target 24 is the first byte after the 24-byte table,
    // and 129 is the last byte of the buffer.
    area.PutOffsetTable(entries, cursor);
    area.ResolveLabel(24, "A");
    area.ResolveLabel(100, "B");
    area.ResolveLabel(129, "C");
    area.FinishChecksums();
    Problems problems;
    const std::optional<OffsetTableValue> table =
        DecodeOffsetTable({bytes, 0, OffsetTableSize(3), "table"}, problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_TRUE(table.has_value());
    // Each entry decodes to its identifier, the position of its offset field, and the absolute
    // target.
    EXPECT_TRUE(*table ==
                (OffsetTableValue{{{0x0001, 6, 24}, {0x0014, 12, 100}, {0xFFFF, 18, 129}}}));
}

// A value its field cannot hold is the program's fault: it is refused, never cut.
TEST(RecordEncoding, RefusesValuesTheirFieldsCannotHold) {
    // Each case lies just past its field: 0x10000 in a 2-byte address, an index of 256, an index
    // of -1, and 256 passwords.
    const std::vector<std::pair<const char*, std::function<void(CArea&, size_t&)>>> cases = {
        {"address wider than its table",
         [](CArea& a, size_t& c) {
             EncodeRecord(AddressTableValue{2, {0x10000}}, a, c);
         }},
        {"password index above 255",
         [](CArea& a, size_t& c) {
             EncodeRecord(PasswordSetsValue{{{{0, {256, 0, 0}}}}}, a, c);
         }},
        {"negative set index",
         [](CArea& a, size_t& c) { EncodeRecord(SetReferenceValue{{-1}}, a, c); }},
        {"256 passwords",
         [](CArea& a, size_t& c) {
             EncodeRecord(PasswordTableValue{std::vector<PasswordBytes>(256)}, a, c);
         }},
    };
    for (const auto& [what, encode] : cases) {
        SCOPED_TRACE(what);
        // 4096 bytes leave ample room, so only the value itself can cause the throw.
        std::vector<uint8_t> bytes(4096);
        CArea area;
        area.Bind(bytes);
        size_t cursor = 0;
        EXPECT_THROW(encode(area, cursor), AreaInternalError);
    }
}

}  // namespace
}  // namespace quillon::format
