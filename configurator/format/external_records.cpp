/*
 * Encodes and decodes the event-filter, schedule, channel set-up and UART records of the external
 * area. Each record kind has a RecordSize, and an EncodeRecord that writes its payload inside
 * area.PutRecord at that size. Its decoder checks a RecordView's size and layout, pushes each
 * mismatch with its area position into problems, and returns none only when the payload cannot be
 * read. The decoders read the payload from record offset 2 up to two bytes before the record's
 * end.
 */
#include "format/external_records.h"

#include <string>

namespace quillon::format {

namespace {

// The element headers before the filter's and the UART lines' payloads, type 0 in long form.
constexpr size_t kFilterPayload = 2 + kCombinedCodeCount;
// A line is the 32-bit speed followed by one byte each for data bits, stop bits and parity. Two
// lines make a 14-byte payload.
constexpr size_t kUartLineSize = 4 + 3;
constexpr size_t kUartPayload = kExchangeChannelCount * kUartLineSize;

// The channel count byte and a 16-bit block position per channel; a block is the group code,
// the count of meter types and three bytes per type.
constexpr size_t kBlockHeaderSize = 3;
// Each type entry is a two-byte type code and a one-byte meter count, as EncodeRecord writes them.
constexpr size_t kBlockEntrySize = 3;

// A block with two meter types takes 3 + 3 * 2 = 9 bytes.
size_t BlockSize(const ExchangeBlock& block) {
    return kBlockHeaderSize + kBlockEntrySize * block.types.size();
}

}  // namespace

size_t RecordSize(const EventFilterValue&) {
    return kEventFilterRecordSize;
}

// The element header is followed by the 16-bit mask at record offsets 4-5 and the six combined
// bytes at 6-11, which are the positions DecodeEventFilter reads back.
void EncodeRecord(const EventFilterValue& value, CArea& area, size_t& cursor) {
    area.PutRecord(RecordSize(value), cursor, [&] {
        area.PutElementHeader(0, kFilterPayload, cursor);
        area.PutU16(value.mask, cursor);
        area.PutBytes(value.combined, cursor);
    });
}

std::optional<EventFilterValue> DecodeEventFilter(const RecordView& r, Problems& problems) {
    if (!checks::SizeIs(r, kEventFilterRecordSize, problems)) {
        return std::nullopt;
    }
    // A wrong element header is only reported. The mask and the combined bytes are still read,
    // because the size has already matched.
    checks::ElementHeaderIs(r, kFilterPayload, problems);
    EventFilterValue filter;
    filter.mask = r.U16(4);
    for (size_t i = 0; i < filter.combined.size(); ++i) {
        filter.combined[i] = r.U8(6 + i);
    }
    return filter;
}

size_t RecordSize(const ScheduleValue& value) {
    return kRecordFrameSize + value.table.size();
}

void EncodeRecord(const ScheduleValue& value, CArea& area, size_t& cursor) {
    area.PutRecord(RecordSize(value), cursor, [&] { area.PutBytes(value.table, cursor); });
}

// Copied without any check: every byte from offset 2 onward, r.size - kRecordFrameSize of them,
// becomes the table.
ScheduleValue DecodeSchedule(const RecordView& r) {
    const auto table = r.area.subspan(r.start + 2, r.size - kRecordFrameSize);
    return {{table.begin(), table.end()}};
}

// Count byte, then a two-byte position per channel, then each block. For example, two channels
// with one type each give kRecordFrameSize + 1 + 4 + 6 + 6.
size_t RecordSize(const ChannelSetupValue& value) {
    size_t size = kRecordFrameSize + 1 + 2 * value.channels.size();
    for (const ExchangeBlock& block : value.channels) {
        size += BlockSize(block);
    }
    return size;
}

void EncodeRecord(const ChannelSetupValue& value, CArea& area, size_t& cursor) {
    area.PutRecord(RecordSize(value), cursor, [&] {
        // Block positions count from the channel count byte.
        const size_t base = cursor;
        area.PutU8(static_cast<uint8_t>(value.channels.size()), cursor);
        // The position slots are written as zeros first. The loop below patches them through its
        // own slot cursor once each block's start is known, leaving the main cursor at the blocks.
        const size_t slots = cursor;
        for (size_t c = 0; c < value.channels.size(); ++c) {
            area.PutU16(0, cursor);
        }
        for (size_t c = 0; c < value.channels.size(); ++c) {
            const ExchangeBlock& block = value.channels[c];
            size_t slot = slots + 2 * c;
            // cursor - base is the block's distance from the count byte. With two channels the
            // first block sits at 1 + 2 * 2 = 5.
            area.PutU16(cursor - base, slot);
            area.PutU16(block.groupCode, cursor);
            area.PutU8(static_cast<uint8_t>(block.types.size()), cursor);
            for (const auto& [type, count] : block.types) {
                area.PutU16(type, cursor);
                area.PutU8(count, cursor);
            }
        }
    });
}

// Accepts exactly two channels, and requires the blocks to lie back to back in channel order, with
// each stored position equal to where the previous block ended. The minimum size covers the frame,
// the count byte and both positions.
std::optional<ChannelSetupValue> DecodeChannelSetup(const RecordView& r, Problems& problems) {
    if (!checks::AtLeast(r, kRecordFrameSize + 1 + 2 * kExchangeChannelCount, problems)) {
        return std::nullopt;
    }
    const std::string& name = r.name;
    const size_t count = r.U8(2);
    if (count != kExchangeChannelCount) {
        problems.push_back(
            {r.start + 2, name + ": каналов обмена " + std::to_string(count) + ", а не 2"});
        return std::nullopt;
    }
    // Block positions count from the channel-count byte; the blocks fill the rest of the record.
    const size_t base = 2;
    const size_t payloadEnd = r.size - 2;
    ChannelSetupValue setup;
    size_t expected = 1 + 2 * kExchangeChannelCount;
    for (size_t c = 0; c < kExchangeChannelCount; ++c) {
        const size_t field = 3 + 2 * c;
        const size_t position = r.U16(field);
        if (position != expected) {
            problems.push_back(
                {r.start + field, name + ": блок канала " + std::to_string(c) +
                                      " указан на позиции " + std::to_string(position) +
                                      ", а начинается на " + std::to_string(expected)});
            return std::nullopt;
        }
        const size_t block = base + position;
        if (block + kBlockHeaderSize > payloadEnd) {
            problems.push_back({r.start + field, name + ": блок канала " + std::to_string(c) +
                                                     " выходит за конец записи"});
            return std::nullopt;
        }
        ExchangeBlock decoded;
        decoded.groupCode = r.U16(block);
        const size_t types = r.U8(block + 2);
        // An unused channel that lists types is reported but still decoded, unlike the layout
        // errors, which return none.
        if (decoded.groupCode == 0 && types != 0) {
            problems.push_back(
                {r.start + block + 2, name + ": у неиспользуемого канала указаны типы счетчиков"});
        }
        if (block + kBlockHeaderSize + kBlockEntrySize * types > payloadEnd) {
            problems.push_back({r.start + block + 2, name + ": типы счетчиков канала " +
                                                         std::to_string(c) +
                                                         " выходят за конец записи"});
            return std::nullopt;
        }
        for (size_t t = 0; t < types; ++t) {
            const size_t at = block + kBlockHeaderSize + kBlockEntrySize * t;
            decoded.types.emplace_back(r.U16(at), r.U8(at + 2));
        }
        // expected becomes the next block's position relative to the count byte. A first block at
        // offset 2 + 5 = 7 with one type ends at 13, so the next position must be 11.
        expected = block + BlockSize(decoded) - base;
        setup.channels.push_back(std::move(decoded));
    }
    // Bytes left after the last block are reported, but the decoded setup is still returned.
    if (base + expected != payloadEnd) {
        problems.push_back({r.start, name + ": после блоков каналов остаются " +
                                         std::to_string(payloadEnd - base - expected) + " байт"});
    }
    return setup;
}

size_t RecordSize(const UartValue&) {
    return kUartRecordSize;
}

// The lines array always holds kExchangeChannelCount lines, written in channel order, so the
// payload matches the kUartPayload given in the header.
void EncodeRecord(const UartValue& value, CArea& area, size_t& cursor) {
    area.PutRecord(RecordSize(value), cursor, [&] {
        area.PutElementHeader(0, kUartPayload, cursor);
        for (const UartLine& line : value.lines) {
            area.PutU32(line.speed, cursor);
            area.PutU8(line.dataBits, cursor);
            area.PutU8(line.stopBits, cursor);
            area.PutU8(line.parity, cursor);
        }
    });
}

std::optional<UartValue> DecodeUart(const RecordView& r, Problems& problems) {
    if (!checks::SizeIs(r, kUartRecordSize, problems)) {
        return std::nullopt;
    }
    checks::ElementHeaderIs(r, kUartPayload, problems);
    UartValue uart;
    for (size_t c = 0; c < uart.lines.size(); ++c) {
        // Line c starts at record offset 4 + 7 * c, so channel 1's line starts at 11, and its
        // speed is read there as one 32-bit value.
        const size_t at = 4 + kUartLineSize * c;
        uart.lines[c] = {r.U32(at), r.U8(at + 4), r.U8(at + 5), r.U8(at + 6)};
    }
    return uart;
}

}  // namespace quillon::format
