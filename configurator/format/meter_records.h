// The item records of the meter area: the password sets and the unique password table, the time
// server, the MS744 interface speed, and each meter group's address table, password set
// reference and masks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "format/area.h"
#include "format/fixed_record.h"
#include "format/record_view.h"

namespace quillon::format {

// A password as the communicator stores it; shorter passwords are padded with zero bytes.
using PasswordBytes = std::array<uint8_t, 6>;

// Indexes into the unique password table of a meter's passwords 1, 2 and 3.
using PasswordTriple = std::array<int32_t, 3>;

// CE303 meters have two password boxes; the third index of their password triples is this
// constant. Index 0 always names a password of the table, which is never empty when a CE303
// group exists, so a reader of the triple never lands outside the table.
inline constexpr int32_t kAbsentPasswordIndex = 0;

// Meter number 0 stands for every meter of the group that no other element names.
struct PasswordElement {
    int32_t meter = 0;
    PasswordTriple triple{};
    bool operator==(const PasswordElement&) const = default;
};

using PasswordSet = std::vector<PasswordElement>;

// The one-byte counts and indexes of the password set list and the password table hold no more.
inline constexpr size_t kMaxTableCount = 255;

struct PasswordSetsValue {
    std::vector<PasswordSet> sets;
    bool operator==(const PasswordSetsValue&) const = default;
};

size_t RecordSize(const PasswordSetsValue& value);
void EncodeRecord(const PasswordSetsValue& value, CArea& area, size_t& cursor);
std::optional<PasswordSetsValue> DecodePasswordSets(const RecordView& record, Problems& problems);

// The unique password table, and the time server's password laid out the same way.
struct PasswordTableValue {
    std::vector<PasswordBytes> passwords;
    bool operator==(const PasswordTableValue&) const = default;
};

size_t RecordSize(const PasswordTableValue& value);
void EncodeRecord(const PasswordTableValue& value, CArea& area, size_t& cursor);
// The time server's record must hold exactly one password.
std::optional<PasswordTableValue> DecodePasswordTable(const RecordView& record, bool timeServer,
                                                      Problems& problems);

// The time server's channel and meter type index (0 Меркурий-230, 1 СЭБ, 2 СЭТ).
struct TimeServerValue {
    uint8_t channel = 0;
    uint8_t meterType = 0;
    bool operator==(const TimeServerValue&) const = default;
    static constexpr auto Fields() {
        return std::tuple{&TimeServerValue::channel, &TimeServerValue::meterType};
    }
};

// The time server's address.
struct ByteValue {
    uint8_t value = 0;
    bool operator==(const ByteValue&) const = default;
    static constexpr auto Fields() { return std::tuple{&ByteValue::value}; }
};

// The MS744 interface speed code (kNoMs744Baud without one) and a byte that is always 0.
struct Ms744BaudValue {
    uint8_t speed = 0;
    uint8_t filler = 0;
    bool operator==(const Ms744BaudValue&) const = default;
    static constexpr auto Fields() {
        return std::tuple{&Ms744BaudValue::speed, &Ms744BaudValue::filler};
    }
};

// The network addresses of a group's meters, each `width` bytes wide (the meter type's).
struct AddressTableValue {
    int width = 1;
    std::vector<uint32_t> addresses;
    bool operator==(const AddressTableValue&) const = default;
};

size_t RecordSize(const AddressTableValue& value);
void EncodeRecord(const AddressTableValue& value, CArea& area, size_t& cursor);
std::optional<AddressTableValue> DecodeAddressTable(const RecordView& record, int width,
                                                    Problems& problems);

// The indexes of a group's password sets in the password set list.
struct SetReferenceValue {
    std::vector<int32_t> sets;
    bool operator==(const SetReferenceValue&) const = default;
};

size_t RecordSize(const SetReferenceValue& value);
void EncodeRecord(const SetReferenceValue& value, CArea& area, size_t& cursor);
std::optional<SetReferenceValue> DecodeSetReference(const RecordView& record, Problems& problems);

// Bit i stands for meter i of the group.
struct MaskValue {
    uint32_t mask = 0;
    bool operator==(const MaskValue&) const = default;
    static constexpr auto Fields() { return std::tuple{&MaskValue::mask}; }
};

}  // namespace quillon::format
