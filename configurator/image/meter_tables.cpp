// The meter area from the tables of its checks: the time server, the password records, the
// MS744 options and each meter group's address table, password set reference and masks.
#include <optional>
#include <string>

#include "image/flags_byte.h"
#include "image/meter_area.h"
#include "image/password_text.h"
#include "settings/meter_types.h"
#include "settings/setting_keys.h"
#include "settings/setup_entry.h"
#include "settings/setup_failure.h"

namespace quillon {

namespace {

using format::kMetersPerGroup;

// "Не используется" is option 0; options 1 to 3 are the meter type index + 1 of the time server.
int TimeServerSelection(const KeyMap& keys) {
    return keys.Get("TS_TYPE").GetSelection();
}

[[noreturn]] void FailTimeServerPassword() {
    throw SetupFailure::FromUtf8("Неправильный пароль сервера времени.").WithKey("TS_PASS");
}

// A selected time server must be one of the meters the channel counts.
void CheckTimeServer(const MeterTables& tables, const KeyMap& keys) {
    const CSetupEntry& channel = keys.Get("TS_CHAN");
    if (!channel.IsValid()) {
        throw SetupFailure::FromUtf8("Не задан канал подключения сервера времени.")
            .WithKey("TS_CHAN");
    }
    const int type = TimeServerSelection(keys) - 1;
    if (tables.counts[static_cast<size_t>(channel.GetSelection())][static_cast<size_t>(type)] ==
        0) {
        throw SetupFailure::FromUtf8(
            "Не задана конфигурация канала, соответствующая типу сервера времени.")
            .WithKey("TS_TYPE");
    }
    if (!keys.Get("TS_ADDR").IsValid()) {
        throw SetupFailure::FromUtf8("Неправильный адрес сервера времени.").WithKey("TS_ADDR");
    }
    if (!keys.Get("TS_PASS").IsValid()) {
        FailTimeServerPassword();
    }
}

// The six bytes of TS_PASS; a text that does not parse fails.
format::PasswordBytes TimeServerPassword(const KeyMap& keys) {
    const std::optional<format::PasswordBytes> password =
        ParsePassword(keys.Get("TS_PASS").GetText(), 6, false);
    if (!password) {
        FailTimeServerPassword();
    }
    return *password;
}

format::TimeServerRecords TimeServerRecords(const KeyMap& keys,
                                            const format::PasswordBytes& password) {
    format::TimeServerRecords records;
    records.param.channel = static_cast<uint8_t>(keys.Get("TS_CHAN").GetSelection());
    records.param.meterType = static_cast<uint8_t>(TimeServerSelection(keys) - 1);
    records.address.value = static_cast<uint8_t>(keys.Get("TS_ADDR").GetNumber());
    records.password.passwords = {password};
    return records;
}

// Bit i is set when the box of meter i of the group is ticked.
format::MaskValue Mask(const MeterGroup& group, const KeyMap& keys, MeterItem box) {
    format::MaskValue mask;
    for (int i = 0; i < group.count; ++i) {
        const int number = kMetersPerGroup * group.ordinal + i + 1;
        if (keys.Get(MeterKey(group.channel, group.type, number, box)).GetCheck() != 0) {
            mask.mask |= uint32_t{1} << i;
        }
    }
    return mask;
}

format::MeterGroupRecords GroupRecords(const MeterGroup& group, const MeterTables& tables,
                                       const KeyMap& keys) {
    const format::MeterFormat& format = format::FormatOf(group.type);
    format::MeterGroupRecords records;
    records.code = group.code;
    records.meterType = group.type;
    records.addresses.width = format.addressWidth;
    const auto& addresses =
        tables.addresses[static_cast<size_t>(group.channel)][static_cast<size_t>(group.type)];
    const auto first = addresses.begin() + kMetersPerGroup * group.ordinal;
    records.addresses.addresses.assign(first, first + group.count);
    if (format.passwordBytes > 0) {
        records.passwordSets = format::SetReferenceValue{group.setIndexes};
    }
    if (format.correctionMask) {
        records.correction = Mask(group, keys, MeterItem::kAutoCorrection);
    }
    if (format.journalMasks) {
        records.poll = Mask(group, keys, MeterItem::kPoll);
        records.statistics = Mask(group, keys, MeterItem::kStatistics);
    }
    return records;
}

}  // namespace

format::MeterArea ReadMeterArea(KeyMap& keys) {
    MeterTables tables = PrepareMeterTables(keys);
    const bool timeServer = TimeServerSelection(keys) > 0;
    std::optional<format::PasswordBytes> timeServerPassword;
    if (timeServer) {
        CheckTimeServer(tables, keys);
        timeServerPassword = TimeServerPassword(keys);
    }
    // The one-byte counts of the password tables cannot hold more; such an area passes the
    // 2048-byte limit in any case.
    if (tables.passwords.size() > format::kMaxTableCount ||
        tables.sets.size() > format::kMaxTableCount) {
        throw SetupFailure::FromUtf8(kMeterAreaTooLarge);
    }

    format::MeterArea area;
    if (!tables.passwords.empty()) {
        area.passwords = format::PasswordRecords{{tables.sets}, {tables.passwords}};
    }
    if (timeServerPassword) {
        area.timeServer = TimeServerRecords(keys, *timeServerPassword);
    }
    if (tables.counts[1][kMeterMs744] > 0) {
        area.ms744Poll = format::PollConfigValue{FlagsByte(keys, format::kMs744FlagBits),
                                                 format::kPollConfigFiller};
    }
    // No option chosen is written as 0xFF, the selection -1 in one byte.
    area.ms744Baud.speed = static_cast<uint8_t>(keys.Get("CH1_MS744_BAUD").GetSelection());
    for (const MeterGroup& group : tables.groups) {
        area.groups.push_back(GroupRecords(group, tables, keys));
    }
    return area;
}

}  // namespace quillon
