/*
 * Turns one module's GID and channel settings into format records. The fields are checked in a
 * fixed order, and the first invalid one throws a SetupFailure carrying that field's key.
 * ReadModuleRecords calls ReadGid, then ReadChannel for the main channel and then for the reserve
 * channel. The two helpers fetch a single item through the key that ChannelKey builds for the
 * module, channel and item.
 */
#include "image/channel_record.h"

#include <string>

#include "settings/setup_entry.h"
#include "settings/setup_failure.h"

namespace quillon {

namespace {

// A text item that must not be empty.
std::string ReadText(Module module, LinkChannel channel, ChannelItem item, const KeyMap& keys) {
    // Builds the key once for the lookup, and again below for the failure, so the error points at
    // this exact item.
    const CSetupEntry& entry = keys.Get(ChannelKey(module, channel, item));
    if (!entry.IsValid()) {
        throw SetupFailure::FromUtf8("Неправильное поле \"" + std::string(ItemName(item)) + "\"")
            .WithKey(ChannelKey(module, channel, item));
    }
    return entry.GetText();
}

// There is no validity check here: whatever GetAddress returns goes into the record.
uint32_t ReadAddress(Module module, LinkChannel channel, ChannelItem item, const KeyMap& keys) {
    return keys.Get(ChannelKey(module, channel, item)).GetAddress();
}

}  // namespace

format::ChannelRecord ReadChannel(Module module, LinkChannel channel, const KeyMap& keys) {
    const CSetupEntry& type = keys.Get(ChannelKey(module, channel, ChannelItem::kType));
    if (!type.IsValid()) {
        throw SetupFailure::FromUtf8("Неправильное поле \"Тип канала\".")
            .WithKey(ChannelKey(module, channel, ChannelItem::kType));
    }
    format::ChannelRecord record;
    // Any nonzero selection means a modem channel. Selection 0 skips the APN and reads ip, gateway
    // and mask instead.
    record.modem = type.GetSelection() != 0;
    if (record.modem) {
        // A modem channel's APN is checked before its other texts.
        record.apn = ReadText(module, channel, ChannelItem::kApn, keys);
    }
    // These three texts are read for both kinds of channel, after the type and any APN.
    record.sys = ReadText(module, channel, ChannelItem::kSys, keys);
    record.srv = ReadText(module, channel, ChannelItem::kSrv, keys);
    record.tryText = ReadText(module, channel, ChannelItem::kTry, keys);
    if (!record.modem) {
        record.ip = ReadAddress(module, channel, ChannelItem::kIp, keys);
        record.gateway = ReadAddress(module, channel, ChannelItem::kGate, keys);
        record.mask = ReadAddress(module, channel, ChannelItem::kMask, keys);
    }
    return record;
}

format::GidValue ReadGid(Module module, const KeyMap& keys) {
    const uint32_t gid = keys.Get(GidKey(module)).GetNumber();
    // Only 16-bit values pass. 0xFFFF becomes a uint16_t for GidOf, while 0x10000 (65536) throws.
    if (gid > 0xFFFF) {
        throw SetupFailure::FromUtf8("Неправильное поле \"GID\"").WithKey(GidKey(module));
    }
    return format::GidOf(static_cast<uint16_t>(gid));
}

format::ModuleRecords ReadModuleRecords(Module module, const KeyMap& keys) {
    format::ModuleRecords records;
    records.gid = ReadGid(module, keys);
    // The main channel is read first, so its failures are reported before any failure of the
    // reserve channel.
    records.main = ReadChannel(module, LinkChannel::kMain, keys);
    records.reserve = ReadChannel(module, LinkChannel::kReserve, keys);
    return records;
}

}  // namespace quillon
