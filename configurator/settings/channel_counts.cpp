/*
 * Works out how many meters of each type each exchange channel serves. The channel's "Группа
 * устройств" selection picks a run of meter types from kGroupTypes, the count entries of those
 * types are read from the key map, and every other type is set to zero. A channel whose counts add
 * up past kMaxChannelMeters stops the reading with a SetupFailure carrying a key.
 */
#include "settings/channel_counts.h"

#include <string>

#include "settings/setting_keys.h"
#include "settings/setup_failure.h"

namespace quillon {
namespace {

// Option index of the device-group list to served types. Channel 0's list lacks the
// "Контроллеры MS744" item, so from index 3 on its options sit one place earlier.
constexpr std::array<std::array<GroupTypes, 7>, kExchangeChannelCount> kGroupTypes = {{
    {{{},
      {kMeterM230, 3},
      {kMeterM200, 1},
      {kMeterM601, 1},
      {kMeterCe102, 1},
      {kMeterCe303, 1},
      {}}},
    {{{},
      {kMeterM230, 3},
      {kMeterM200, 1},
      {kMeterMs744, 1},
      {kMeterM601, 1},
      {kMeterCe102, 1},
      {kMeterCe303, 1}}},
}};

}  // namespace

// A channel or group outside the table, such as channel 0's index 7, gets the same empty value as
// the unused options. Both rows have seven entries, so checking against row 0's size covers both
// channels.
GroupTypes TypesOfGroup(int channel, int group) {
    if (channel < 0 || channel >= kExchangeChannelCount || group < 0 ||
        group >= static_cast<int>(kGroupTypes[0].size())) {
        return {};
    }
    return kGroupTypes[static_cast<size_t>(channel)][static_cast<size_t>(group)];
}

void ReadChannelCounts(const KeyMap& keys, ChannelCounts& counts) {
    for (int c = 0; c < kExchangeChannelCount; ++c) {
        // When a later channel throws, the rows of the channels already read stay filled.
        const CSetupEntry* group = keys.Find(ExchangeChannelKey(c, ExchangeItem::kGroup));
        if (group == nullptr || !group->IsValid()) {
            throw SetupFailure::FromUtf8("Неправильное поле \"Группа устройств\".")
                .WithKey(ExchangeChannelKey(c, ExchangeItem::kGroup));
        }
        const GroupTypes served = TypesOfGroup(c, group->GetSelection());

        auto& row = counts[static_cast<size_t>(c)];
        // The sum is kept in 64 bits so that adding many large counts cannot wrap before the
        // comparison.
        int64_t sum = 0;
        for (int t = 0; t < kMeterTypeCount; ++t) {
            int32_t count = 0;
            // For example, channel 1 with group 3 serves only kMeterMs744, so its other counts
            // stay 0 even when their entries hold numbers. A missing or invalid count entry also
            // counts as 0.
            if (t >= served.first && t < served.first + served.count) {
                const CSetupEntry* entry = keys.Find(MeterCountKey(c, t));
                if (entry != nullptr && entry->IsValid()) {
                    count = static_cast<int32_t>(entry->GetNumber());
                }
            }
            row[static_cast<size_t>(t)] = count;
            sum += count;
        }
        if (sum > kMaxChannelMeters) {
            throw SetupFailure::FromUtf8("Кол-во устройств для канала " + std::to_string(c) +
                                         " превышает 128.")
                .WithKey(MeterCountKey(c, served.first));
        }
    }
}

}  // namespace quillon
