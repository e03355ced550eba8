// The external area's channel set-up record: the device group of each exchange channel and how
// many meters of each type it polls.
#include <array>
#include <string>

#include "image/external_area.h"
#include "settings/channel_counts.h"
#include "settings/meter_types.h"
#include "settings/setting_keys.h"
#include "settings/setup_entry.h"
#include "settings/setup_failure.h"

namespace quillon {

namespace {

SetupFailure CountFailure(int channel) {
    return SetupFailure::FromUtf8("Задано не допустимое кол-во устройств для канала " +
                                  std::to_string(channel) + ".");
}

// The block of a channel with a device group: its code and the counts of the meter types the
// group serves, those above 0 in type order.
format::ExchangeBlock ReadBlock(int channel, int group, const KeyMap& keys) {
    const std::optional<uint16_t> code = format::GroupCodeOfOption(channel, group);
    if (!code) {
        throw format::AreaInternalError("setup area: device group " + std::to_string(group) +
                                        " of channel " + std::to_string(channel) + " has no code");
    }
    format::ExchangeBlock block;
    block.groupCode = *code;
    const GroupTypes served = TypesOfGroup(channel, group);
    int64_t sum = 0;
    for (int type = served.first; type < served.first + served.count; ++type) {
        const CSetupEntry& entry = keys.Get(MeterCountKey(channel, type));
        if (!entry.IsValid()) {
            throw CountFailure(channel).WithKey(entry.GetKey());
        }
        const uint32_t count = entry.GetNumber();
        // The tree holds a node for each meter of a type, and the meter area reads one per
        // counted meter. Only MS744 can ask for more (its count goes to 128, its nodes to 32).
        if (count > static_cast<uint32_t>(kMeterTypes[static_cast<size_t>(type)].nodeCount)) {
            throw CountFailure(channel).WithKey(entry.GetKey());
        }
        sum += count;
        if (count > 0) {
            block.types.emplace_back(static_cast<uint16_t>(type + 1), static_cast<uint8_t>(count));
        }
    }
    if (sum > kMaxChannelMeters) {
        throw SetupFailure::FromUtf8("Кол-во устройств для канала " + std::to_string(channel) +
                                     " превышает 128.")
            .WithKey(MeterCountKey(channel, served.first));
    }
    return block;
}

}  // namespace

format::ChannelSetupValue ReadChannelSetup(const KeyMap& keys) {
    std::array<int, format::kExchangeChannelCount> groups{};
    for (int c = 0; c < format::kExchangeChannelCount; ++c) {
        const CSetupEntry& group = keys.Get(ExchangeChannelKey(c, ExchangeItem::kGroup));
        if (!group.IsValid()) {
            throw SetupFailure::FromUtf8("Неправильное поле \"Группа устройств\".")
                .WithKey(group.GetKey());
        }
        groups[static_cast<size_t>(c)] = group.GetSelection();
    }
    format::ChannelSetupValue setup;
    for (int c = 0; c < format::kExchangeChannelCount; ++c) {
        const int group = groups[static_cast<size_t>(c)];
        // An unused channel's block is its code 0 and no types.
        setup.channels.push_back(group == 0 ? format::ExchangeBlock{} : ReadBlock(c, group, keys));
    }
    return setup;
}

}  // namespace quillon
