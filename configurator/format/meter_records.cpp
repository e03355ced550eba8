/*
 * Encodes and decodes the meter area's counted-list records: password sets, password tables,
 * address tables and password-set references. Each payload opens with a one-byte count, so the
 * encoders pass every count, index and meter number through TableByte, which throws
 * AreaInternalError rather than let a value wrap inside its byte. The decoders read the count at
 * offset 2 and check the record's size against what the count implies. They report problems with
 * their area positions and return none only when the payload cannot be read as laid out.
 */
#include "format/meter_records.h"

#include <string>

namespace quillon::format {

namespace {

// A password set element: the meter number and three password indexes, a byte each.
constexpr size_t kElementSize = 4;
// Each set's offset is a 32-bit field; the fields follow the count byte, one per set.
constexpr size_t kSetOffsetSize = 4;
// The element count of the PasswordBytes array, which is the bytes each password takes in the
// table.
constexpr size_t kPasswordSize = std::tuple_size_v<PasswordBytes>;

// A count or index of the meter area's tables, which the format stores in one byte.
uint8_t TableByte(size_t value, const char* what) {
    // Values above kMaxTableCount throw instead of being truncated to their low byte.
    if (value > kMaxTableCount) {
        throw AreaInternalError("setup area: " + std::string(what) + " " + std::to_string(value) +
                                " does not fit its byte");
    }
    return static_cast<uint8_t>(value);
}

// The signed overload rejects negative indexes before they would convert to huge size_t values,
// then applies the upper limit through the unsigned overload.
uint8_t TableByte(int32_t value, const char* what) {
    if (value < 0) {
        throw AreaInternalError("setup area: " + std::string(what) + " " + std::to_string(value) +
                                " is negative");
    }
    return TableByte(static_cast<size_t>(value), what);
}

// Frame and count byte of the records that hold a counted list.
constexpr size_t kCountedFrame = kRecordFrameSize + 1;

}  // namespace

// Two sets of 3 and 1 elements give kCountedFrame + 8 + (1 + 12) + (1 + 4).
size_t RecordSize(const PasswordSetsValue& value) {
    size_t size = kCountedFrame + kSetOffsetSize * value.sets.size();
    for (const PasswordSet& set : value.sets) {
        size += 1 + kElementSize * set.size();
    }
    return size;
}

// Each set's offset is counted from the count byte, not from its own field.
void EncodeRecord(const PasswordSetsValue& value, CArea& area, size_t& cursor) {
    area.PutRecord(RecordSize(value), cursor, [&] {
        area.PutU8(TableByte(value.sets.size(), "password set count"), cursor);
        // The first set begins after the count byte and every offset field: with two sets, at 1 +
        // 8 = 9. Each later offset adds 1 + 4 bytes per element of the set before it.
        size_t offset = 1 + kSetOffsetSize * value.sets.size();
        for (const PasswordSet& set : value.sets) {
            area.PutU32(static_cast<uint32_t>(offset), cursor);
            offset += 1 + kElementSize * set.size();
        }
        for (const PasswordSet& set : value.sets) {
            area.PutU8(TableByte(set.size(), "password set size"), cursor);
            for (const PasswordElement& element : set) {
                area.PutU8(TableByte(element.meter, "meter number"), cursor);
                // Each element's three password indexes follow its meter number, and each must fit
                // a byte.
                for (int32_t password : element.triple) {
                    area.PutU8(TableByte(password, "password index"), cursor);
                }
            }
        }
    });
}

// Reads the sets in order, expecting each one to start right where the previous one ended. A wrong
// offset field is reported, but decoding goes on from the computed position; a set running past
// the payload stops it with none.
std::optional<PasswordSetsValue> DecodePasswordSets(const RecordView& r, Problems& problems) {
    if (!checks::AtLeast(r, kCountedFrame, problems)) {
        return std::nullopt;
    }
    const std::string& name = r.name;
    const size_t sets = r.U8(2);
    const size_t payloadEnd = r.size - 2;
    // 3 is the payload start at offset 2 plus the count byte; all the offset fields must fit
    // before the payload end.
    if (3 + kSetOffsetSize * sets > payloadEnd) {
        problems.push_back({r.start + 2, name + ": смещения " + std::to_string(sets) +
                                             " наборов не помещаются в запись"});
        return std::nullopt;
    }
    PasswordSetsValue value;
    size_t position = 3 + kSetOffsetSize * sets;
    for (size_t s = 0; s < sets; ++s) {
        const size_t field = 3 + kSetOffsetSize * s;
        const uint32_t offset = r.U32(field);
        // position is a record offset, while stored offsets count from the count byte at 2, hence
        // position - 2. The first of two sets lies at 3 + 8 = 11 and is stored as 9.
        if (offset != position - 2) {
            problems.push_back({r.start + field, name + ": смещение набора " + std::to_string(s) +
                                                     " " + std::to_string(offset) +
                                                     ", набор начинается на " +
                                                     std::to_string(position - 2)});
        }
        // The set's own count byte must lie inside the payload before it can be read.
        if (position + 1 > payloadEnd) {
            problems.push_back({r.start + field, name + ": набор " + std::to_string(s) +
                                                     " выходит за конец записи"});
            return std::nullopt;
        }
        const size_t elements = r.U8(position);
        // Checks the whole set, count byte and four bytes per element, against the payload end
        // before reading any element.
        if (position + 1 + kElementSize * elements > payloadEnd) {
            problems.push_back({r.start + position, name + ": набор " + std::to_string(s) +
                                                        " выходит за конец записи"});
            return std::nullopt;
        }
        PasswordSet set;
        for (size_t e = 0; e < elements; ++e) {
            const size_t at = position + 1 + kElementSize * e;
            set.push_back({r.U8(at), {r.U8(at + 1), r.U8(at + 2), r.U8(at + 3)}});
        }
        value.sets.push_back(std::move(set));
        position += 1 + kElementSize * elements;
    }
    // Leftover bytes after the last set are reported, but the sets are still returned.
    if (position != payloadEnd) {
        problems.push_back(
            {r.start + position,
             name + ": после наборов остаются " + std::to_string(payloadEnd - position) + " байт"});
    }
    return value;
}

size_t RecordSize(const PasswordTableValue& value) {
    return kCountedFrame + kPasswordSize * value.passwords.size();
}

void EncodeRecord(const PasswordTableValue& value, CArea& area, size_t& cursor) {
    area.PutRecord(RecordSize(value), cursor, [&] {
        area.PutU8(TableByte(value.passwords.size(), "password count"), cursor);
        for (const PasswordBytes& password : value.passwords) {
            area.PutBytes(password, cursor);
        }
    });
}

std::optional<PasswordTableValue> DecodePasswordTable(const RecordView& r, bool timeServer,
                                                      Problems& problems) {
    if (!checks::AtLeast(r, kCountedFrame, problems)) {
        return std::nullopt;
    }
    const size_t count = r.U8(2);
    // A time-server table must hold one password. Another count is only reported, and the table is
    // still decoded if the size matches it.
    if (timeServer && count != 1) {
        problems.push_back(
            {r.start + 2, r.name + ": паролей " + std::to_string(count) + ", а не 1"});
    }
    // The size must match the stored count exactly, at kPasswordSize bytes per password.
    if (!checks::SizeIs(r, kCountedFrame + kPasswordSize * count, problems)) {
        return std::nullopt;
    }
    PasswordTableValue table;
    for (size_t p = 0; p < count; ++p) {
        PasswordBytes password{};
        for (size_t i = 0; i < password.size(); ++i) {
            // Password p occupies record offsets 3 + kPasswordSize * p onward.
            password[i] = r.U8(3 + kPasswordSize * p + i);
        }
        table.passwords.push_back(password);
    }
    return table;
}

size_t RecordSize(const AddressTableValue& value) {
    return kCountedFrame + static_cast<size_t>(value.width) * value.addresses.size();
}

void EncodeRecord(const AddressTableValue& value, CArea& area, size_t& cursor) {
    area.PutRecord(RecordSize(value), cursor, [&] {
        area.PutU8(TableByte(value.addresses.size(), "meter count"), cursor);
        for (uint32_t address : value.addresses) {
            // With a width under four, any set bit at or above 8 * width would be lost, so width 1
            // rejects 256. Width 4 skips the check, since any uint32_t fits.
            if (value.width < 4 && (uint64_t{address} >> (8 * value.width)) != 0) {
                throw AreaInternalError("setup area: address " + std::to_string(address) +
                                        " wider than " + std::to_string(value.width) + " bytes");
            }
            // Big-endian, most significant byte first: with width 2, 0x1234 is written as 0x12,
            // 0x34.
            for (int b = value.width - 1; b >= 0; --b) {
                area.PutU8(static_cast<uint8_t>(address >> (8 * b)), cursor);
            }
        }
    });
}

std::optional<AddressTableValue> DecodeAddressTable(const RecordView& r, int width,
                                                    Problems& problems) {
    if (!checks::AtLeast(r, kCountedFrame, problems)) {
        return std::nullopt;
    }
    const size_t count = r.U8(2);
    // A group holds 1 to 32 meters. A count outside that range is reported, but the table is still
    // decoded when the size matches; a count of 0 gives an empty table.
    if (count < 1 || count > 32) {
        problems.push_back({r.start + 2, r.name + ": в группе " + std::to_string(count) +
                                             " счетчиков, допустимо от 1 до 32"});
    }
    // The width comes from the caller, because the record does not store it; the decoded table
    // keeps it so it can be encoded again.
    const auto w = static_cast<size_t>(width);
    if (!checks::SizeIs(r, kCountedFrame + count * w, problems)) {
        return std::nullopt;
    }
    AddressTableValue table;
    table.width = width;
    for (size_t i = 0; i < count; ++i) {
        uint32_t address = 0;
        for (size_t b = 0; b < w; ++b) {
            // Rebuilds each address big-endian, the inverse of the encoder's byte order.
            address = address << 8 | r.U8(3 + w * i + b);
        }
        table.addresses.push_back(address);
    }
    return table;
}

size_t RecordSize(const SetReferenceValue& value) {
    return kCountedFrame + value.sets.size();
}

// One byte per set index after the count. The indexes are checked only against the byte limit, not
// against the password sets record.
void EncodeRecord(const SetReferenceValue& value, CArea& area, size_t& cursor) {
    area.PutRecord(RecordSize(value), cursor, [&] {
        area.PutU8(TableByte(value.sets.size(), "set reference count"), cursor);
        for (int32_t set : value.sets) {
            area.PutU8(TableByte(set, "password set index"), cursor);
        }
    });
}

std::optional<SetReferenceValue> DecodeSetReference(const RecordView& r, Problems& problems) {
    if (!checks::AtLeast(r, kCountedFrame, problems)) {
        return std::nullopt;
    }
    const size_t count = r.U8(2);
    // The size must be exactly one byte per reference after the count byte.
    if (!checks::SizeIs(r, kCountedFrame + count, problems)) {
        return std::nullopt;
    }
    SetReferenceValue reference;
    for (size_t i = 0; i < count; ++i) {
        reference.sets.push_back(r.U8(3 + i));
    }
    return reference;
}

}  // namespace quillon::format
