#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "settings/catalogue_rows.h"
#include "settings/setting_keys.h"

namespace quillon {

inline constexpr int kMeterTypeCount = 8;

// Meter type index to the tag used in keys and INI sections.
inline constexpr std::array<const char*, kMeterTypeCount> kMeterTypeTags = {
    "M230", "SEB", "SET", "M200", "MS744", "M601", "CE102", "CE303",
};

inline constexpr int kMeterM230 = 0;
inline constexpr int kMeterSeb = 1;
inline constexpr int kMeterSet = 2;
inline constexpr int kMeterM200 = 3;
inline constexpr int kMeterMs744 = 4;
inline constexpr int kMeterM601 = 5;
inline constexpr int kMeterCe102 = 6;
inline constexpr int kMeterCe303 = 7;

// Children of a meter's address node, keyed by MeterKey with their item.
inline constexpr std::array<NodeRow, 2> kTariffMeterChildren = {
    Check(0, "Автокоррекция", ItemName(MeterItem::kAutoCorrection)),
    Password(0, "Пароли", ItemName(MeterItem::kPasswords), 100, 3),
};
inline constexpr std::array<NodeRow, 1> kCe102Children = {
    Password(0, "Пароли", ItemName(MeterItem::kPasswords), 100, 3)};
inline constexpr std::array<NodeRow, 1> kCe303Children = {
    Password(0, "Пароли", ItemName(MeterItem::kPasswords), 100, 2)};
inline constexpr std::array<NodeRow, 2> kMs744Children = {
    Check(0, "Опрос журнала", ItemName(MeterItem::kPoll)),
    Check(0, "Следить за статистикой", ItemName(MeterItem::kStatistics)),
};

// The meter nodes of one type on one exchange channel, under the heading keyed MeterTypeKey:
// numbers 1..nodeCount, each an address entry "ТУ <n>" keyed by MeterKey with
// MeterItem::kAddress, with the children listed.
struct MeterType {
    int nodeCount;
    int addressWidth;
    uint32_t minimum;
    uint32_t maximum;
    // Non-empty: the address is set to this text and its edit box disabled.
    std::string_view fixedAddress;
    std::span<const NodeRow> children;
};

inline constexpr std::array<MeterType, kMeterTypeCount> kMeterTypes = {{
    {128, 50, 1, 255, {}, kTariffMeterChildren},     // M230
    {128, 50, 1, 255, {}, kTariffMeterChildren},     // SEB
    {128, 50, 1, 255, {}, kTariffMeterChildren},     // SET
    {128, 100, 1, 0xFFFFFFFFu, {}, {}},              // M200
    {32, 50, 1, 255, {}, kMs744Children},            // MS744
    {1, 100, 1, 1, "1", {}},                         // M601
    {128, 75, 1, 65534, {}, kCe102Children},         // CE102
    {128, 100, 1, 0xFFFFFFFFu, {}, kCe303Children},  // CE303
}};

// Password boxes of a meter of the type, as the catalogue builds its meter nodes; 0 for a type
// without passwords.
constexpr int PasswordBoxes(int type) {
    for (const NodeRow& child : kMeterTypes[static_cast<size_t>(type)].children) {
        if (child.cls == NodeClass::kPassword) {
            return child.boxes;
        }
    }
    return 0;
}

}  // namespace quillon
