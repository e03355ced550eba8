/*
 * Turns the report of an area walk into the typed local, external or meter area, but only when the
 * report is of that kind and lists no problems. Items indexes the report once: strings by start
 * offset, the identifiers of the section table, and every other non-directory item by its section
 * and identifier. Records are looked up either by identifier or as the n-th entry of a kind in a
 * format directory. Channel records resolve their string offsets through the string index. A
 * required record that is absent, or whose value is of another type, makes the result empty.
 */
#include "inspect/area_values.h"

#include <map>
#include <string>
#include <vector>

#include "format/area_schema.h"

namespace quillon::inspect {
namespace {

// The records of a sound area by their section and identifier, its strings by position, and
// the sections its section table lists.
class Items {
public:
    // Strings are tested first, so a string item never enters the record map. When two records
    // share a section and identifier, emplace keeps the one earlier in area order. The map holds
    // pointers into the report, which must outlive this object.
    explicit Items(const AreaReport& report) {
        for (const AreaItem& item : report.items) {
            if (const auto* text = std::get_if<format::TextValue>(&item.value)) {
                m_strings.emplace(static_cast<int64_t>(item.start), text->text);
            } else if (item.kind == ItemKind::kSectionTable) {
                for (const format::OffsetEntry& entry :
                     std::get<format::OffsetTableValue>(item.value).entries) {
                    m_sections.push_back(entry.identifier);
                }
            } else if (item.kind != ItemKind::kDirectory) {
                m_items.emplace(std::pair(item.section, item.identifier), &item);
            }
        }
    }

    // The value of the item listed under the identifier in the section; none when the area has
    // no such item.
    template <class Value>
    std::optional<Value> Get(uint16_t section, uint16_t identifier) const {
        const auto found = m_items.find({section, identifier});
        if (found == m_items.end()) {
            return std::nullopt;
        }
        // A record whose value holds another alternative counts as absent too.
        const auto* value = std::get_if<Value>(&found->second->value);
        return value ? std::optional<Value>(*value) : std::nullopt;
    }

    // The same for the entry of the kind in a directory of the format.
    template <class Value, size_t N>
    std::optional<Value> Get(uint16_t section, const std::array<format::DirectoryEntry, N>& entries,
                             ItemKind kind, int occurrence = 0) const {
        for (const format::DirectoryEntry& entry : entries) {
            // occurrence is counted down only on entries of the kind, so 1 picks the second such
            // entry: the first match sees 1 and leaves 0, and the second sees 0 and matches.
            if (entry.kind == kind && occurrence-- == 0) {
                return Get<Value>(section, entry.identifier);
            }
        }
        return std::nullopt;
    }

    std::optional<format::ChannelRecord> Channel(
        const std::optional<format::ChannelValue>& value) const {
        if (!value) {
            return std::nullopt;
        }
        // Each string offset in the channel is looked up by the start position of the area's
        // strings; an offset that reaches no string is passed back as none.
        return format::ChannelRecordOf(*value, [&](int64_t target) -> std::optional<std::string> {
            const auto found = m_strings.find(target);
            return found == m_strings.end() ? std::nullopt
                                            : std::optional<std::string>(found->second);
        });
    }

    template <size_t N>
    std::optional<format::ModuleRecords> Module(
        const std::array<format::DirectoryEntry, N>& directory) const {
        const uint16_t section = format::kModuleSection;
        auto gid = Get<format::GidValue>(section, directory, ItemKind::kGid);
        // The directory's first channel entry is the main channel and its second the reserve; a
        // module needs the identity record and both channels.
        auto main = Channel(Get<format::ChannelValue>(section, directory, ItemKind::kChannel, 0));
        auto reserve =
            Channel(Get<format::ChannelValue>(section, directory, ItemKind::kChannel, 1));
        if (!gid || !main || !reserve) {
            return std::nullopt;
        }
        return format::ModuleRecords{std::move(*gid), std::move(*main), std::move(*reserve)};
    }

    const std::vector<uint16_t>& Sections() const { return m_sections; }

private:
    std::map<std::pair<uint16_t, uint16_t>, const AreaItem*> m_items;
    std::map<int64_t, std::string> m_strings;
    std::vector<uint16_t> m_sections;
};

// An area of another kind, or with any problem at all, yields no value from the functions below.
bool Sound(const AreaReport& report, AreaKind kind) {
    return report.kind == kind && report.problems.empty();
}

template <class Value>
bool Take(std::optional<Value> found, Value& value) {
    if (!found) {
        return false;
    }
    value = std::move(*found);
    return true;
}

}  // namespace

std::optional<format::LocalArea> LocalAreaOf(const AreaReport& report) {
    if (!Sound(report, AreaKind::kLocal)) {
        return std::nullopt;
    }
    std::optional<format::ModuleRecords> module = Items(report).Module(format::kLocalDirectory);
    if (!module) {
        return std::nullopt;
    }
    return format::LocalArea{std::move(*module)};
}

std::optional<format::ExternalArea> ExternalAreaOf(const AreaReport& report) {
    if (!Sound(report, AreaKind::kExternal)) {
        return std::nullopt;
    }
    const Items items(report);
    const uint16_t section = format::kModuleSection;
    const auto& directory = format::kExternalDirectory;
    format::ExternalArea area;
    std::optional<format::ModuleRecords> module = items.Module(directory);
    // The chain stops at the first absent record, and fields already filled are dropped along with
    // area. The poll configuration is the one record taken from its own section and directory.
    if (!module ||
        !Take(items.Get<format::EventFilterValue>(section, directory, ItemKind::kEventFilter),
              area.filter) ||
        !Take(items.Get<format::FlagsValue>(section, directory, ItemKind::kSystemFlags),
              area.systemFlags) ||
        !Take(items.Get<format::ScheduleValue>(section, directory, ItemKind::kSchedule),
              area.schedule) ||
        !Take(items.Get<format::ChannelSetupValue>(section, directory, ItemKind::kChannelSetup),
              area.channelSetup) ||
        !Take(items.Get<format::UartValue>(section, directory, ItemKind::kUartConfig), area.uart) ||
        !Take(items.Get<format::PollConfigValue>(format::kPollSection, format::kPollDirectory,
                                                 ItemKind::kPollConfig),
              area.pollConfig)) {
        return std::nullopt;
    }
    area.module = std::move(*module);
    return area;
}

std::optional<format::MeterArea> MeterAreaOf(const AreaReport& report) {
    if (!Sound(report, AreaKind::kMeter)) {
        return std::nullopt;
    }
    const Items items(report);
    format::MeterArea area;
    // Without section 0x0013 the speed record stands where no offset leads; the walk lists it
    // under that section all the same.
    if (!Take(items.Get<format::Ms744BaudValue>(format::kMs744Section, format::kMs744Directory,
                                                ItemKind::kMs744Baud),
              area.ms744Baud)) {
        return std::nullopt;
    }
    // Sections are visited in section-table order, so groups come out in that order; a section
    // matching none of the cases below is skipped.
    for (const uint16_t section : items.Sections()) {
        if (section == format::kPasswordSection) {
            const auto sets = items.Get<format::PasswordSetsValue>(
                section, format::kPasswordEntries, ItemKind::kPasswordSets);
            const auto table = items.Get<format::PasswordTableValue>(
                section, format::kPasswordEntries, ItemKind::kPasswordTable);
            // The password records, and below them the time-server records, are kept only when
            // every part is present; otherwise the field keeps its default.
            if (sets && table) {
                area.passwords = format::PasswordRecords{*sets, *table};
            }
            const auto param = items.Get<format::TimeServerValue>(
                section, format::kTimeServerEntries, ItemKind::kTimeServerParam);
            const auto address = items.Get<format::ByteValue>(section, format::kTimeServerEntries,
                                                              ItemKind::kTimeServerAddress);
            const auto password = items.Get<format::PasswordTableValue>(
                section, format::kTimeServerEntries, ItemKind::kTimeServerPassword);
            if (param && address && password) {
                area.timeServer = format::TimeServerRecords{*param, *address, *password};
            }
        } else if (section == format::kMs744Section) {
            // The MS744 poll configuration is optional and is sought only when the section table
            // lists its section.
            area.ms744Poll = items.Get<format::PollConfigValue>(section, format::kMs744Directory,
                                                                ItemKind::kMs744PollConfig);
        } else if (const auto group = format::GroupOfCode(section)) {
            format::MeterGroupRecords records;
            records.code = section;
            records.meterType = group->meterType;
            const auto addresses = items.Get<format::AddressTableValue>(
                section, format::kAddressTableEntry.identifier);
            // Unlike the set reference and the masks, which stay optional, a group without its
            // address table makes the whole meter area fail.
            if (!addresses) {
                return std::nullopt;
            }
            records.addresses = *addresses;
            records.passwordSets = items.Get<format::SetReferenceValue>(
                section, format::kSetReferenceEntry.identifier);
            records.correction =
                items.Get<format::MaskValue>(section, format::kCorrectionMaskEntry.identifier);
            records.poll = items.Get<format::MaskValue>(section, format::kPollMaskEntry.identifier);
            records.statistics =
                items.Get<format::MaskValue>(section, format::kStatisticsMaskEntry.identifier);
            area.groups.push_back(std::move(records));
        }
    }
    return area;
}

}  // namespace quillon::inspect
