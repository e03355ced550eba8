/*
 * Encodes and decodes the records the local and the external area share: the GID and the
 * communication channel. A channel record is a count byte followed by five-byte entries, each a
 * tag and a 32-bit value. String entries hold a self-relative offset to a bare string written
 * right after the record. kTexts and kAddresses map tags to ChannelRecord members, so
 * EncodeRecord, TagsOf and ChannelRecordOf all walk the same order: the kind, then the strings,
 * then the addresses. DecodeChannel only reads and checks entries; ChannelRecordOf turns them back
 * into a ChannelRecord once a lookup supplies the strings.
 */
#include "format/module_records.h"

#include <algorithm>
#include <span>

#include "format/hex_text.h"

namespace quillon::format {

namespace {

// Kind, three string offsets and APN, or kind, three string offsets and three addresses.
constexpr size_t kModemEntries = 5;
// With the five bytes around the entries this gives RecordSize: 5 + 5·7 = 40 for Ethernet, and 5 +
// 5·5 = 30 for a modem.
constexpr size_t kEthernetEntries = 7;
// One tag byte and a 4-byte value, so entry i's tag sits at record offset 3 + 5i and its value at
// 4 + 5i.
constexpr size_t kEntrySize = 5;

struct Text {
    uint8_t tag;
    std::string ChannelRecord::*text;
};

struct Address {
    uint8_t tag;
    uint32_t ChannelRecord::*address;
};

// In the order of the record: the strings, then (Ethernet) the addresses.
constexpr Text kTexts[] = {{kSysTag, &ChannelRecord::sys},
                           {kSrvTag, &ChannelRecord::srv},
                           {kTryTag, &ChannelRecord::tryText},
                           {kApnTag, &ChannelRecord::apn}};
constexpr Address kAddresses[] = {{kIpTag, &ChannelRecord::ip},
                                  {kGateTag, &ChannelRecord::gateway},
                                  {kMaskTag, &ChannelRecord::mask}};

// A modem channel carries the APN string, an Ethernet channel its three addresses.
std::span<const Text> TextsOf(bool modem) {
    // Ethernet takes the first three strings and drops the APN, which relies on kApnTag staying
    // last in kTexts.
    return std::span(kTexts).first(modem ? 4 : 3);
}

std::span<const Address> AddressesOf(bool modem) {
    return modem ? std::span<const Address>() : std::span(kAddresses);
}

// The exact tag order a well-formed record has, the order EncodeRecord writes; for a modem it is
// 0x80, 1, 2, 3, 4. Because it is compared as a whole, a reordered, missing or repeated entry does
// not match.
std::vector<uint8_t> TagsOf(bool modem) {
    std::vector<uint8_t> tags = {kKindTag};
    for (const Text& text : TextsOf(modem)) {
        tags.push_back(text.tag);
    }
    for (const Address& address : AddressesOf(modem)) {
        tags.push_back(address.tag);
    }
    return tags;
}

// The strings are written right after their record, so these labels are never pending together
// with another channel's.
std::string StringLabel(uint8_t tag) {
    return "CHANNEL_STRING_" + std::to_string(tag);
}

}  // namespace

GidValue GidOf(uint16_t gid) {
    return {HexDigits(gid, 4)};
}

size_t RecordSize(const GidValue&) {
    return kGidRecordSize;
}

void EncodeRecord(const GidValue& value, CArea& area, size_t& cursor) {
    area.PutRecord(RecordSize(value), cursor, [&] { area.PutString(value.digits, cursor); });
}

// Digits are read at record offsets 2 to 5 and the zero byte at 6. A bad digit, including a
// lower-case one, is reported but still kept, so a record of the right size always yields a value.
std::optional<GidValue> DecodeGid(const RecordView& r, Problems& problems) {
    if (!checks::SizeIs(r, kGidRecordSize, problems)) {
        return std::nullopt;
    }
    GidValue gid;
    for (size_t i = 2; i < 6; ++i) {
        const char c = static_cast<char>(r.U8(i));
        gid.digits += c;
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            problems.push_back({r.start + i, "GID: знак " + Hex2(r.U8(i)) +
                                                 " не прописная шестнадцатеричная цифра"});
        }
    }
    if (r.U8(6) != 0) {
        problems.push_back({r.start + 6, "GID: после четырёх цифр нет нулевого байта"});
    }
    return gid;
}

size_t RecordSize(const ChannelRecord& value) {
    return value.modem ? kModemChannelRecordSize : kEthernetChannelRecordSize;
}

size_t StringsSize(const ChannelRecord& value) {
    size_t size = 0;
    for (const Text& text : TextsOf(value.modem)) {
        size += StringSize(value.*text.text);
    }
    return size;
}

void EncodeRecord(const ChannelRecord& value, CArea& area, size_t& cursor) {
    area.PutRecord(RecordSize(value), cursor, [&] {
        // The count byte: 5 entries for a modem and 7 for Ethernet, which with the framing matches
        // RecordSize.
        area.PutU8(value.modem ? kModemEntries : kEthernetEntries, cursor);
        area.PutU8(kKindTag, cursor);
        area.PutU32(value.modem ? kModemKind : kEthernetKind, cursor);
        for (const Text& text : TextsOf(value.modem)) {
            area.PutU8(text.tag, cursor);
            // The string's offset field is tied to this label, and ResolveLabel below fills it in
            // once the string's position is known.
            area.DefineLabel(cursor, StringLabel(text.tag));
        }
        for (const Address& address : AddressesOf(value.modem)) {
            area.PutU8(address.tag, cursor);
            area.PutU32(value.*address.address, cursor);
        }
    });
    // The strings follow the record in the same order as their entries.
    for (const Text& text : TextsOf(value.modem)) {
        area.ResolveLabel(cursor, StringLabel(text.tag));
        area.PutString(value.*text.text, cursor);
    }
}

std::optional<ChannelValue> DecodeChannel(const RecordView& r, Problems& problems) {
    if (!checks::AtLeast(r, 5, problems)) {
        return std::nullopt;
    }
    // The count byte decides how many entries to read; a size that disagrees with it is reported,
    // but decoding goes on.
    const size_t count = r.U8(2);
    checks::SizeIs(r, 5 + kEntrySize * count, problems);
    ChannelValue channel;
    std::vector<uint8_t> tags;
    // Only entries inside the record are read: a count of 7 in a 30-byte record reads (30 − 5) / 5
    // = 5.
    for (size_t i = 0; i < std::min(count, (r.size - 5) / kEntrySize); ++i) {
        ChannelEntry entry;
        entry.tag = r.U8(3 + kEntrySize * i);
        entry.field = r.start + 4 + kEntrySize * i;
        entry.value = r.U32(4 + kEntrySize * i);
        tags.push_back(entry.tag);
        if (IsStringTag(entry.tag)) {
            // The value is a signed offset from the field itself: 0xFFFFFFF0 at field 100 leads to
            // 84.
            entry.target = static_cast<int64_t>(entry.field) + static_cast<int32_t>(entry.value);
        } else if (entry.tag != kKindTag && !IsAddressTag(entry.tag)) {
            // Reported at the tag byte, one before the value field.
            problems.push_back(
                {entry.field - 1, r.name + ": неизвестный признак " + Hex2(entry.tag)});
        }
        channel.entries.push_back(entry);
    }
    const auto kind = std::find_if(channel.entries.begin(), channel.entries.end(),
                                   [](const ChannelEntry& e) { return e.tag == kKindTag; });
    std::vector<uint8_t> expected;
    // A missing or unknown kind leaves expected empty, so the composition is not checked.
    if (kind == channel.entries.end()) {
        problems.push_back({r.start + 2, r.name + ": нет признака 0x80 с видом канала"});
    } else if (kind->value == kModemKind || kind->value == kEthernetKind) {
        expected = TagsOf(kind->value == kModemKind);
    } else {
        problems.push_back({kind->field, r.name + ": неизвестный вид канала " + Hex4(kind->value)});
    }
    if (!expected.empty() && tags != expected) {
        problems.push_back(
            {r.start + 2, r.name + ": состав элементов не соответствует виду канала"});
    }
    // Once the record holds five bytes, the entries are returned whatever problems were reported.
    return channel;
}

std::optional<ChannelRecord> ChannelRecordOf(
    const ChannelValue& value, const std::function<std::optional<std::string>(int64_t)>& stringAt) {
    const auto kind = std::find_if(value.entries.begin(), value.entries.end(),
                                   [](const ChannelEntry& e) { return e.tag == kKindTag; });
    if (kind == value.entries.end() ||
        (kind->value != kModemKind && kind->value != kEthernetKind)) {
        return std::nullopt;
    }
    ChannelRecord record;
    record.modem = kind->value == kModemKind;
    std::vector<uint8_t> tags;
    for (const ChannelEntry& entry : value.entries) {
        tags.push_back(entry.tag);
        // All four strings are searched, the APN included even for an Ethernet kind; such an entry
        // is then rejected by the composition check below.
        for (const Text& text : kTexts) {
            if (entry.tag == text.tag) {
                // A single failed lookup rejects the whole channel.
                std::optional<std::string> found = stringAt(entry.target);
                if (!found) {
                    return std::nullopt;
                }
                record.*text.text = std::move(*found);
            }
        }
        for (const Address& address : kAddresses) {
            if (entry.tag == address.tag) {
                record.*address.address = entry.value;
            }
        }
    }
    // The exact encoder order is required, so reordered or duplicated entries give none even when
    // every value was read.
    if (tags != TagsOf(record.modem)) {
        return std::nullopt;
    }
    return record;
}

}  // namespace quillon::format
