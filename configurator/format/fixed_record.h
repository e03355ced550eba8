// Records whose payload is a fixed run of fields: each field a member of the record's value,
// stored big-endian in the order listed, one, two or four bytes wide by the member's type. The
// list is the record's layout in both directions, so its size, encoding and decoding cannot
// disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>

#include "format/area.h"
#include "format/record_view.h"

namespace quillon::format {

// A value whose static Fields() gives the tuple of pointers to its members, in the order the
// record stores them.
template <class Value>
concept FixedRecord = requires {
    Value::Fields();
};

namespace fixed {

template <class Number>
void Put(CArea& area, Number value, size_t& cursor) {
    static_assert(std::is_unsigned_v<Number>);
    if constexpr (sizeof(Number) == 1) {
        area.PutU8(value, cursor);
    } else if constexpr (sizeof(Number) == 2) {
        area.PutU16(value, cursor);
    } else {
        static_assert(sizeof(Number) == 4);
        area.PutU32(value, cursor);
    }
}

template <class Number>
Number Read(const RecordView& record, size_t at) {
    if constexpr (sizeof(Number) == 1) {
        return record.U8(at);
    } else if constexpr (sizeof(Number) == 2) {
        return record.U16(at);
    } else {
        return record.U32(at);
    }
}

}  // namespace fixed

template <FixedRecord Value>
constexpr size_t RecordSize(const Value& value) {
    return std::apply(
        [&](auto... field) { return kRecordFrameSize + (sizeof(value.*field) + ... + 0); },
        Value::Fields());
}

template <FixedRecord Value>
void EncodeRecord(const Value& value, CArea& area, size_t& cursor) {
    area.PutRecord(RecordSize(value), cursor, [&] {
        std::apply([&](auto... field) { (fixed::Put(area, value.*field, cursor), ...); },
                   Value::Fields());
    });
}

// The fields of a record of exactly the size they take.
template <FixedRecord Value>
std::optional<Value> DecodeFixed(const RecordView& record, Problems& problems) {
    Value value{};
    if (!checks::SizeIs(record, RecordSize(value), problems)) {
        return std::nullopt;
    }
    size_t at = 2;
    const auto read = [&](auto& member) {
        member = fixed::Read<std::remove_reference_t<decltype(member)>>(record, at);
        at += sizeof(member);
    };
    std::apply([&](auto... field) { (read(value.*field), ...); }, Value::Fields());
    return value;
}

}  // namespace quillon::format
