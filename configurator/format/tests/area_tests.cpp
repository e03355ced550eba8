/*
 * Tests CArea, the byte writer the area encoders use, together with Crc16Modbus. Each test binds a
 * buffer, either with Bind or with BeginArea (which also writes the area frame), moves a cursor
 * through the Put calls, and registers checksums and labels. FinishChecksums or EndArea then fills
 * those in. GuardedBuffer puts 0xCC guard bytes behind the bound span, so the tests can show that
 * a refused call throws AreaInternalError, leaves the cursor where it was, and writes nothing past
 * the span. A label is an offset field that stays pending until ResolveLabel writes the distance
 * from the field to its target.
 */
#include "format/area.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format/testing/hex_bytes.h"

namespace quillon::format {
namespace {

using quillon::testing::HexBytes;
using quillon::testing::ToHex;

using TestArea = CArea;

// A buffer with guard bytes behind the part handed to the area, to show nothing is written past
// its end.
struct GuardedBuffer {
    // Every byte starts as 0xCC. An area byte that is never written therefore also reads as CC, as
    // at the end of some expected strings.
    explicit GuardedBuffer(size_t areaSize) : bytes(areaSize + kGuard, 0xCC), size(areaSize) {}
    // Only the first `size` bytes are handed to the area. The guard tail lies outside its span.
    std::span<uint8_t> Area() { return std::span(bytes).first(size); }
    bool GuardIntact() const {
        for (size_t i = size; i < bytes.size(); ++i) {
            if (bytes[i] != 0xCC) {
                return false;
            }
        }
        return true;
    }
    // Copies the area part only, without the guard bytes.
    std::vector<uint8_t> Written() const {
        return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)};
    }

    static constexpr size_t kGuard = 16;
    std::vector<uint8_t> bytes;
    size_t size;
};

// 0x4B37 is the standard CRC-16/MODBUS check value. Over empty input the initial register 0xFFFF
// comes back unchanged.
TEST(Crc16Modbus, GivesTheStandardCheckValueOverTheDigitsOneToNine) {
    const std::string digits = "123456789";
    EXPECT_EQ(
        Crc16Modbus(std::span(reinterpret_cast<const uint8_t*>(digits.data()), digits.size())),
        0x4B37);
    // These are the same three bytes as the record in the next test, so 0xD032 appears there low
    // byte first, as "32 D0".
    EXPECT_EQ(Crc16Modbus(HexBytes("00 05 FF")), 0xD032);
    EXPECT_EQ(Crc16Modbus({}), 0xFFFF);
}

TEST(CArea, WritesARecordWithItsChecksumLowByteFirst) {
    GuardedBuffer buffer(5);
    TestArea area;
    area.Bind(buffer.Area());
    size_t cursor = 0;
    area.PutU16(5, cursor);
    area.PutU8(0xFF, cursor);
    // The span of 3 covers the size field and the data byte before the cursor. The call reserves
    // the two checksum bytes and moves the cursor from 3 to 5. The test reads the bytes only after
    // FinishChecksums.
    area.AddChecksum(cursor, 3);
    EXPECT_EQ(cursor, 5u);
    area.FinishChecksums();
    EXPECT_EQ(ToHex(buffer.Written()), "00 05 FF 32 D0");
}

TEST(CArea, PutsNumbersBigEndianAndStringsWithATerminatingZero) {
    GuardedBuffer buffer(14);
    TestArea area;
    area.Bind(buffer.Area());
    size_t cursor = 0;
    area.PutU16(0x1234, cursor);
    area.PutU32(0xC0A8000A, cursor);
    area.PutString("ab", cursor);
    area.PutString("", cursor);
    area.PutBytes(HexBytes("01 02 03"), cursor);
    // 2 + 4 + 3 ("ab" and its zero) + 1 (the empty string is its zero alone) + 3 = 13. The 14th
    // byte keeps its fill, which shows nothing is written past the cursor.
    EXPECT_EQ(cursor, 13u);
    EXPECT_EQ(ToHex(buffer.Written()), "12 34 C0 A8 00 0A 61 62 00 00 01 02 03 CC");
}

TEST(CArea, WritesATextUpToItsFirstZeroByteOnly) {
    GuardedBuffer buffer(4);
    TestArea area;
    area.Bind(buffer.Area());
    size_t cursor = 0;
    const std::string text("ab\0cd", 5);
    // The size counts up to the first zero byte and adds the terminator: "ab\0cd" gives 3, and
    // "cd" is never written.
    EXPECT_EQ(StringSize(text), 3u);
    area.PutString(text, cursor);
    EXPECT_EQ(cursor, 3u);
    EXPECT_EQ(ToHex(buffer.Written()), "61 62 00 CC");
}

TEST(CArea, FillsOffsetTableEntriesWithTheDistanceFromEachField) {
    // Offset fields of a three-entry table lie at 6, 12 and 18.
    GuardedBuffer buffer(130);
    TestArea area;
    area.Bind(buffer.Area());
    size_t cursor = 0;
    const std::pair<uint16_t, std::string_view> entries[] = {{1, "A"}, {2, "B"}, {3, "C"}};
    area.PutOffsetTable(entries, cursor);
    // The 24 bytes are a 16-bit size and a 16-bit count, then three entries of a 16-bit identifier
    // and a 32-bit offset, then the table's 2-byte checksum.
    EXPECT_EQ(cursor, OffsetTableSize(3));
    // The offset stored is the target minus the field position: 36 - 6 = 30 (0x1E). Likewise 72 -
    // 12 = 60 (0x3C) and 118 - 18 = 100 (0x64).
    area.ResolveLabel(6 + 30, "A");
    area.ResolveLabel(12 + 60, "B");
    area.ResolveLabel(18 + 100, "C");
    EXPECT_EQ(area.PendingLabelCount(), 0u);
    area.FinishChecksums();
    const std::vector<uint8_t> table(buffer.bytes.begin(), buffer.bytes.begin() + 22);
    // The size field 0x18 = 24 counts the checksum that follows the 22 bytes.
    EXPECT_EQ(ToHex(table), "00 18 00 03 00 01 00 00 00 1E 00 02 00 00 00 3C 00 03 00 00 00 64");
    const uint16_t crc = Crc16Modbus(table);
    EXPECT_EQ(buffer.bytes[22], crc & 0xFF);
    EXPECT_EQ(buffer.bytes[23], crc >> 8);
}

TEST(CArea, ResolvesALabelOnceAndIgnoresNamesThatAreNotPending) {
    GuardedBuffer buffer(12);
    TestArea area;
    area.Bind(buffer.Area());
    size_t cursor = 4;
    // Reserves a 4-byte offset field at 4..7 for the label and moves the cursor past it.
    area.DefineLabel(cursor, "X");
    EXPECT_EQ(cursor, 8u);
    // "Y" is not pending, so this call changes nothing.
    area.ResolveLabel(10, "Y");
    area.ResolveLabel(0, "X");  // a backward offset is stored in two's complement
    // "X" was already resolved at 0 (0 - 4 = -4, FF FF FF FC), so this call leaves the field as it
    // is.
    area.ResolveLabel(11, "X");
    EXPECT_EQ(ToHex(buffer.Written()), "CC CC CC CC FF FF FF FC CC CC CC CC");
}

TEST(CArea, RefusesToRedefineAPendingLabel) {
    GuardedBuffer buffer(8);
    TestArea area;
    area.Bind(buffer.Area());
    size_t cursor = 0;
    area.DefineLabel(cursor, "X");
    // A name can be pending only once. Once it is resolved it may be defined again, which leaves
    // exactly one pending.
    EXPECT_THROW(area.DefineLabel(cursor, "X"), AreaInternalError);
    area.ResolveLabel(4, "X");
    area.DefineLabel(cursor, "X");  // free again once resolved
    EXPECT_EQ(area.PendingLabelCount(), 1u);
}

TEST(CArea, RefusesAValueTooLargeForASixteenBitField) {
    GuardedBuffer buffer(2);
    TestArea area;
    area.Bind(buffer.Area());
    size_t cursor = 0;
    EXPECT_THROW(area.PutU16(0x10000, cursor), AreaInternalError);
    // The refused value moves no cursor and writes nothing. 0xFFFF is the largest value accepted.
    EXPECT_EQ(cursor, 0u);
    area.PutU16(0xFFFF, cursor);
    EXPECT_EQ(ToHex(buffer.Written()), "FF FF");
}

TEST(CArea, EncodesElementHeadersInTheShortAndTheLongForm) {
    struct Case {
        uint32_t type;
        size_t length;
        const char* header;
    };
    // Lengths 0..7 fit in the single short byte, with the length in the high nibble above the type
    // (3, 7 gives 0x73). Longer lengths use a first byte of 0x90, 0xA0 or 0xB0 with the type,
    // followed by 1, 2 or 3 length bytes, low byte first (256 gives "00 01"). This is the reverse
    // of the big-endian PutU16.
    const Case cases[] = {
        {0, 0, "00"},
        {3, 7, "73"},
        {0, 8, "90 08"},
        {0, 14, "90 0E"},
        {5, 255, "95 FF"},
        {1, 256, "A1 00 01"},
        {7, 0xFFFF, "A7 FF FF"},
        {2, 0x10000, "B2 00 00 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " length " + std::to_string(c.length));
        // Four bytes hold the longest header shown.
        GuardedBuffer buffer(4);
        TestArea area;
        area.Bind(buffer.Area());
        size_t cursor = 0;
        area.PutElementHeader(c.type, c.length, cursor);
        const std::vector<uint8_t> expected = HexBytes(c.header);
        EXPECT_EQ(ToHex({buffer.bytes.begin(),
                         buffer.bytes.begin() + static_cast<std::ptrdiff_t>(cursor)}),
                  c.header);
        // The element is its header plus its length: for 256 that is 3 + 256.
        EXPECT_EQ(ElementSize(c.length), expected.size() + c.length);
    }
}

TEST(CArea, RefusesAnElementTypeAboveSeven) {
    GuardedBuffer buffer(4);
    TestArea area;
    area.Bind(buffer.Area());
    size_t cursor = 0;
    // The types shown go up to 7; type 8 is refused.
    EXPECT_THROW(area.PutElementHeader(8, 1, cursor), AreaInternalError);
}

TEST(CArea, NeverWritesPastTheEndOfItsBuffer) {
    struct Case {
        const char* name;
        size_t width;
        std::function<void(CArea&, size_t&)> put;
    };
    // Each width is the room the call needs: "abcdef" takes 7 with its zero, a label field takes
    // 4, a checksum takes 2, and a 300-byte length needs a 3-byte header.
    const Case cases[] = {
        {"PutU8", 1, [](CArea& a, size_t& c) { a.PutU8(1, c); }},
        {"PutU16", 2, [](CArea& a, size_t& c) { a.PutU16(1, c); }},
        {"PutU32", 4, [](CArea& a, size_t& c) { a.PutU32(1, c); }},
        {"PutString", 7, [](CArea& a, size_t& c) { a.PutString("abcdef", c); }},
        {"PutBytes", 5, [](CArea& a, size_t& c) { a.PutBytes(HexBytes("01 02 03 04 05"), c); }},
        {"DefineLabel", 4, [](CArea& a, size_t& c) { a.DefineLabel(c, "L"); }},
        {"AddChecksum", 2, [](CArea& a, size_t& c) { a.AddChecksum(c, 0); }},
        {"PutElementHeader", 3, [](CArea& a, size_t& c) { a.PutElementHeader(0, 300, c); }},
    };
    constexpr size_t kSize = 6;
    for (const Case& c : cases) {
        // One byte short of room, at the end, and far beyond it.
        for (size_t start : {kSize - c.width + 1, kSize, kSize + 100, SIZE_MAX - 1}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(start));
            GuardedBuffer buffer(kSize);
            TestArea area;
            area.Bind(buffer.Area());
            size_t cursor = start;
            EXPECT_THROW(c.put(area, cursor), AreaInternalError);
            EXPECT_EQ(cursor, start);
            // Checks that a refused checksum or label was never registered, so finishing writes
            // nothing into the guard.
            area.FinishChecksums();
            EXPECT_TRUE(buffer.GuardIntact());
            EXPECT_EQ(area.PendingLabelCount(), 0u);
        }
    }
}

TEST(CArea, RefusesAChecksumSpanningBytesBeforeTheBuffer) {
    GuardedBuffer buffer(6);
    TestArea area;
    area.Bind(buffer.Area());
    size_t cursor = 2;
    // A 3-byte span ending at cursor 2 would begin at position -1.
    EXPECT_THROW(area.AddChecksum(cursor, 3), AreaInternalError);
}

TEST(CArea, RefusesToResolveALabelToAPositionOutsideTheBuffer) {
    GuardedBuffer buffer(6);
    TestArea area;
    area.Bind(buffer.Area());
    size_t cursor = 0;
    area.DefineLabel(cursor, "X");
    // Position 6 is one past the end of a 6-byte buffer. A target must lie inside it.
    EXPECT_THROW(area.ResolveLabel(6, "X"), AreaInternalError);
}

TEST(CArea, FramesAnAreaWithSignatureTotalAndAreaChecksum) {
    GuardedBuffer buffer(25);
    TestArea area;
    // The frame is 16 fixed bytes and the 16-bit total (00 19 = 25), so the records start at 18.
    // The buffer must be exactly the total size.
    size_t cursor = area.BeginArea(buffer.Area(), 25);
    EXPECT_EQ(cursor, 18u);
    area.PutU16(5, cursor);
    area.PutU8(0xFF, cursor);
    area.AddChecksum(cursor, 3);
    // The records end at 23, which leaves exactly the last two bytes for the area checksum. That
    // checksum is computed after the record checksums are in place.
    area.EndArea(cursor);
    // 3B C2 is the CRC over everything before it, the finished record checksum included.
    EXPECT_EQ(ToHex(buffer.Written()),
              "AF EB 8A 8E DE 10 44 E1 A3 50 C7 5A A0 5D 52 AA 00 19 00 05 FF 32 D0 3B C2");
    EXPECT_TRUE(buffer.GuardIntact());
}

TEST(CArea, RefusesABufferOfAnotherSizeThanTheTotal) {
    GuardedBuffer buffer(24);
    TestArea area;
    EXPECT_THROW(area.BeginArea(buffer.Area(), 25), AreaInternalError);
}

TEST(CArea, ReportsRecordsThatDoNotFillTheAreaExactly) {
    // The records end at 22, so the cursor given to EndArea must be 21 (the total minus 2). Both
    // 20 and 22 are refused, and neither write touches the guard.
    for (size_t end : {size_t{20}, size_t{22}}) {
        SCOPED_TRACE("records end at " + std::to_string(end));
        GuardedBuffer buffer(23);
        TestArea area;
        size_t cursor = area.BeginArea(buffer.Area(), 23);
        area.PutBytes(HexBytes("01 02 03 04"), cursor);
        EXPECT_THROW(area.EndArea(end), AreaInternalError);
        EXPECT_TRUE(buffer.GuardIntact());
    }
}

TEST(CArea, ReportsAnOffsetLeftUnresolved) {
    GuardedBuffer buffer(24);
    TestArea area;
    size_t cursor = area.BeginArea(buffer.Area(), 24);
    // The 4-byte field fills 18..21, so the records end exactly at 24 - 2. Only the pending label
    // can make EndArea fail, and its message names the label.
    area.DefineLabel(cursor, "RAY_0000_GID");
    try {
        area.EndArea(cursor);
        FAIL() << "no error";
    } catch (const AreaInternalError& error) {
        EXPECT_NE(std::string(error.what()).find("RAY_0000_GID"), std::string::npos);
    }
}

TEST(CArea, StartsEachBuildWithNoLabelPendingFromAnAbandonedOne) {
    GuardedBuffer first(24);
    TestArea area;
    size_t cursor = area.BeginArea(first.Area(), 24);
    area.DefineLabel(cursor, "X");
    // The build is abandoned here, as after a setup failure; the next one starts clean.
    GuardedBuffer second(20);
    // A 20-byte area leaves no room for records, so EndArea succeeds only if "X" from the first
    // build no longer counts as pending.
    cursor = area.BeginArea(second.Area(), 20);
    EXPECT_EQ(area.PendingLabelCount(), 0u);
    area.EndArea(cursor);
}

}  // namespace
}  // namespace quillon::format
