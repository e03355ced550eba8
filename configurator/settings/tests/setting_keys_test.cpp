/*
 * Tests the functions that build setting keys. The first test checks the exact spelling of sample
 * keys for modules, channels, exchange items, meter types, counts, names, meter items and password
 * boxes. The second builds every key the functions can make over the catalogue and checks that
 * each one is found in the fixture tree.
 */
#include "settings/setting_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "settings/meter_types.h"
#include "settings/testing/tree_fixture.h"

namespace quillon {
namespace {

TEST(SettingKeys, SpellTheCataloguesKeys) {
    // Each pair holds a built key and its expected spelling. For example, PasswordBoxKey with box
    // 1 gives the one-based suffix PASS2.
    const std::pair<std::string, const char*> cases[] = {
        {GidKey(Module::kExternal), "EXT_GID"},
        {ChannelKey(Module::kLocal, LinkChannel::kMain, ChannelItem::kType), "LOC_MAIN_CHAN_TYPE"},
        {ChannelKey(Module::kExternal, LinkChannel::kReserve, ChannelItem::kApn),
         "EXT_RSV_CHAN_APN"},
        {ExchangeChannelKey(1, ExchangeItem::kUartDataBits), "CH1_UART_BIT_PER_SYMBOL"},
        {MeterTypeKey(1, kMeterMs744), "CH1_MS744"},
        {MeterCountKey(0, kMeterCe303), "CH0_CE303_NUM"},
        {MeterName(1, kMeterSeb, 5), "CH1_SEB_5"},
        {MeterKey(0, kMeterM230, 128, MeterItem::kAutoCorrection), "CH0_M230_128_AUTO_CORR"},
        {PasswordBoxKey(1, kMeterCe303, 7, 1), "CH1_CE303_7_PASS2"},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(key, expected);
    }
}

// Every key the functions can make for the tree's settings names an entry of the tree.
TEST(SettingKeys, NameEntriesOfTheTree) {
    const testing::TreeFixture tree;
    std::vector<std::string> keys;
    for (const Module module : {Module::kLocal, Module::kExternal}) {
        keys.push_back(GidKey(module));
        for (const LinkChannel channel : {LinkChannel::kMain, LinkChannel::kReserve}) {
            // Casting each int up to kMask relies on the ChannelItem enumerators running
            // consecutively from zero. The exchange loop below relies on the same for
            // ExchangeItem.
            for (int item = 0; item <= static_cast<int>(ChannelItem::kMask); ++item) {
                keys.push_back(ChannelKey(module, channel, static_cast<ChannelItem>(item)));
            }
        }
    }
    for (int channel = 0; channel < 2; ++channel) {
        for (int item = 0; item <= static_cast<int>(ExchangeItem::kUartParity); ++item) {
            keys.push_back(ExchangeChannelKey(channel, static_cast<ExchangeItem>(item)));
        }
    }
    const MeterItem items[] = {MeterItem::kAddress, MeterItem::kPasswords,
                               MeterItem::kAutoCorrection, MeterItem::kPoll,
                               MeterItem::kStatistics};
    for (int type = 0; type < kMeterTypeCount; ++type) {
        // MS744 is checked on channel 1 and every other type on channel 0.
        const int channel = type == kMeterMs744 ? 1 : 0;
        const MeterType& meters = kMeterTypes[static_cast<size_t>(type)];
        keys.push_back(MeterCountKey(channel, type));
        // nodeCount is used as the meter number, so the highest-numbered entry of each type is the
        // one checked.
        keys.push_back(MeterKey(channel, type, meters.nodeCount, MeterItem::kAddress));
        // Each child of a meter is one of the items.
        for (const NodeRow& child : meters.children) {
            const auto item = std::find_if(std::begin(items), std::end(items),
                                           [&](MeterItem i) { return ItemName(i) == child.key; });
            ASSERT_NE(item, std::end(items)) << child.key;
            keys.push_back(MeterKey(channel, type, meters.nodeCount, *item));
        }
    }
    for (const std::string& key : keys) {
        EXPECT_NE(tree.Keys().Find(key), nullptr) << key;
    }
}

}  // namespace
}  // namespace quillon
