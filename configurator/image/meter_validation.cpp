// The checks of the meter settings and the groups and password tables they give.
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "format/area_schema.h"
#include "image/meter_area.h"
#include "image/password_text.h"
#include "settings/cp1251.h"
#include "settings/meter_types.h"
#include "settings/setting_keys.h"
#include "settings/setup_entry.h"
#include "settings/setup_failure.h"

namespace quillon {

static_assert(format::kMeterTypeCount == kMeterTypeCount);
static_assert(format::kExchangeChannelCount == kExchangeChannelCount);

namespace {

using format::FormatOf;
using format::kMetersPerGroup;

// Password triple of every meter with passwords, by channel and type, meter number - 1.
using Triples = std::array<std::array<std::vector<format::PasswordTriple>, kMeterTypeCount>,
                           kExchangeChannelCount>;

const char* TagOf(int type) {
    return kMeterTypeTags[static_cast<size_t>(type)];
}

int CountOf(const MeterTables& tables, int channel, int type) {
    return tables.counts[static_cast<size_t>(channel)][static_cast<size_t>(type)];
}

[[noreturn]] void FailPasswordMissing(const std::string& key) {
    throw SetupFailure(ToCp1251("Не задан пароль для ") + key).WithKey(key);
}

// boxKey: the password box's own key, as the INI files give it ("CH0_M230_4_PASS2").
[[noreturn]] void FailPasswordValue(const std::string& cp1251Text, int type,
                                    const std::string& boxKey) {
    throw SetupFailure(ToCp1251("Неверное значение пароля ") + cp1251Text +
                       ToCp1251(" для типа счетчика ") + TagOf(type))
        .WithKey(boxKey);
}

// The count entry of MS744 controllers admits 128 while the tree holds 32 controller nodes; a
// count beyond a type's nodes is refused before any meter is looked up.
void CheckCounts(const MeterTables& tables) {
    for (int c = 0; c < kExchangeChannelCount; ++c) {
        for (int t = 0; t < kMeterTypeCount; ++t) {
            if (CountOf(tables, c, t) > kMeterTypes[static_cast<size_t>(t)].nodeCount) {
                throw SetupFailure(ToCp1251("Задано не допустимое кол-во устройств для канала ") +
                                   std::to_string(c) + ".")
                    .WithKey(MeterCountKey(c, t));
            }
        }
    }
}

void FormGroups(MeterTables& tables) {
    for (int c = 0; c < kExchangeChannelCount; ++c) {
        for (int t = 0; t < kMeterTypeCount; ++t) {
            const int count = CountOf(tables, c, t);
            for (int g = 0; kMetersPerGroup * g < count; ++g) {
                MeterGroup group;
                group.channel = c;
                group.type = t;
                group.ordinal = g;
                group.code = format::GroupCodeOf(c, t, g);
                group.count = std::min(count - kMetersPerGroup * g, kMetersPerGroup);
                tables.groups.push_back(std::move(group));
            }
        }
    }
}

// Enters each distinct password once, in the order they are first met; gives its index.
class PasswordTable {
public:
    explicit PasswordTable(std::vector<format::PasswordBytes>& passwords)
        : m_passwords(passwords) {}

    int32_t Add(const format::PasswordBytes& password) {
        const auto [it, added] =
            m_indexes.emplace(password, static_cast<int32_t>(m_passwords.size()));
        if (added) {
            m_passwords.push_back(password);
        }
        return it->second;
    }

private:
    std::vector<format::PasswordBytes>& m_passwords;
    std::map<format::PasswordBytes, int32_t> m_indexes;
};

// Checks every password box of every meter that has passwords, channel 0 first, types in
// kPasswordTypes order, meters ascending, and enters each new password in the unique table.
// The index triple of each meter is kept for the classes: a password's index never changes once
// it is in the table, so reading the boxes once gives the same triples as reading them again.
Triples TabulatePasswords(MeterTables& tables, const KeyMap& keys) {
    Triples triples;
    PasswordTable table(tables.passwords);
    for (int c = 0; c < kExchangeChannelCount; ++c) {
        for (int t : format::kPasswordTypes) {
            const format::MeterFormat& format = FormatOf(t);
            const int boxes = PasswordBoxes(t);
            auto& meters = triples[static_cast<size_t>(c)][static_cast<size_t>(t)];
            for (int k = 1; k <= CountOf(tables, c, t); ++k) {
                const std::string key = MeterKey(c, t, k, MeterItem::kPasswords);
                const CSetupEntry& entry = keys.Get(key);
                if (!entry.IsValid()) {
                    FailPasswordMissing(key);
                }
                format::PasswordTriple triple;
                triple.fill(format::kAbsentPasswordIndex);
                for (int m = 0; m < boxes; ++m) {
                    const std::string text = entry.GetPassword(m);
                    const std::optional<format::PasswordBytes> password =
                        ParsePassword(text, format.passwordBytes, format.digitsOnly);
                    if (!password) {
                        FailPasswordValue(text, t, PasswordBoxKey(c, t, k, m));
                    }
                    triple[static_cast<size_t>(m)] = table.Add(*password);
                }
                meters.push_back(triple);
            }
        }
    }
    return triples;
}

// One password set per meter group: the largest class (the first of equal ones) is the group's
// default, every other meter is listed with its own triple. Groups with equal sets share one.
void FormPasswordSets(MeterTables& tables, const Triples& triples) {
    for (int c = 0; c < kExchangeChannelCount; ++c) {
        for (int t : format::kPasswordTypes) {
            const auto& meters = triples[static_cast<size_t>(c)][static_cast<size_t>(t)];
            const size_t firstRecord = tables.passwordGroups.size();
            for (size_t g = 0; g < tables.groups.size(); ++g) {
                if (tables.groups[g].channel == c && tables.groups[g].type == t) {
                    tables.passwordGroups.push_back({g, {}});
                }
            }
            for (size_t i = 0; i < meters.size(); ++i) {
                PasswordGroup& record = tables.passwordGroups[firstRecord + i / kMetersPerGroup];
                const int meter = static_cast<int>(i % kMetersPerGroup) + 1;
                const auto found =
                    std::find_if(record.classes.begin(), record.classes.end(),
                                 [&](const PasswordClass& cls) { return cls.triple == meters[i]; });
                if (found != record.classes.end()) {
                    found->meters.push_back(meter);
                } else {
                    record.classes.push_back({meters[i], {meter}});
                }
            }
        }
    }

    for (const PasswordGroup& record : tables.passwordGroups) {
        // max_element keeps the first of equal sizes.
        const auto fallback = std::max_element(
            record.classes.begin(), record.classes.end(),
            [](const auto& a, const auto& b) { return a.meters.size() < b.meters.size(); });

        format::PasswordSet set{format::PasswordElement{0, fallback->triple}};
        for (auto cls = record.classes.begin(); cls != record.classes.end(); ++cls) {
            if (cls == fallback) {
                continue;
            }
            for (int meter : cls->meters) {
                set.push_back({meter, cls->triple});
            }
        }

        auto listed = std::find(tables.sets.begin(), tables.sets.end(), set);
        if (listed == tables.sets.end()) {
            listed = tables.sets.insert(tables.sets.end(), std::move(set));
        }
        tables.groups[record.group].setIndexes.push_back(
            static_cast<int32_t>(listed - tables.sets.begin()));
    }
}

// The value of a meter's network-address entry, which must be valid; a MULTICAL601 address is
// set to "1" first.
uint32_t CheckedAddress(KeyMap& keys, int channel, int type, int number) {
    CSetupEntry& entry = keys.Get(MeterKey(channel, type, number, MeterItem::kAddress));
    if (type == kMeterM601) {
        entry.SetText("1");
    }
    if (!entry.IsValid()) {
        throw SetupFailure(ToCp1251("Неправильный сетевой адрес для узла ") +
                           MeterName(channel, type, number) + ".")
            .WithKey(entry.GetKey());
    }
    return entry.GetNumber();
}

// Addresses are unique over all meter types of one channel; both channels may use the same.
void CheckAddresses(MeterTables& tables, KeyMap& keys) {
    for (int c = 0; c < kExchangeChannelCount; ++c) {
        std::vector<uint32_t> used;
        for (int t = 0; t < kMeterTypeCount; ++t) {
            auto& addresses = tables.addresses[static_cast<size_t>(c)][static_cast<size_t>(t)];
            for (int k = 1; k <= CountOf(tables, c, t); ++k) {
                const uint32_t address = CheckedAddress(keys, c, t, k);
                if (std::find(used.begin(), used.end(), address) != used.end()) {
                    throw SetupFailure(ToCp1251("Повторяющийся адрес для канала ") +
                                       std::to_string(c))
                        .WithKey(MeterKey(c, t, k, MeterItem::kAddress));
                }
                used.push_back(address);
                addresses.push_back(address);
            }
        }
    }
}

}  // namespace

MeterTables PrepareMeterTables(KeyMap& keys) {
    MeterTables tables;
    ReadChannelCounts(keys, tables.counts);
    CheckCounts(tables);
    FormGroups(tables);
    const Triples triples = TabulatePasswords(tables, keys);
    FormPasswordSets(tables, triples);
    CheckAddresses(tables, keys);
    return tables;
}

}  // namespace quillon
