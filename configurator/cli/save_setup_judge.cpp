/*
 * Works out what Save Setup would make of a setup file being loaded. JudgeSaveSetup applies the
 * file's import to a tree's keys and compiles the standard areas with the imported schedule.
 * CompareWithFile then sets each area of the result against the same area in the file. Where bytes
 * differ, both areas are decoded and compared record by record (module, external and meter areas,
 * meter groups and passwords) to give reasons, and DifferenceLine puts each area's figures and
 * reasons on one line. SaveSetupJudge wraps this as the callback the loading code receives.
 */
#include "cli/save_setup_judge.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "format/area_frame.h"
#include "format/area_schema.h"
#include "image/save_setup.h"
#include "inspect/area_values.h"
#include "inspect/dump_printer.h"
#include "inspect/record_decoders.h"
#include "inspect/text_format.h"
#include "settings/catalogue.h"
#include "settings/command_listeners.h"
#include "settings/memory_control.h"
#include "settings/setup_entry.h"
#include "settings/setup_failure.h"

namespace quillon {
namespace {

using format::AreaKind;
using format::ItemKind;
using inspect::ItemName;

// An area's bytes from its first one: as many as its total field counts. A file read back from a
// unit holds the erased flash after each area; that is no part of it.
std::span<const uint8_t> AreaBytes(std::span<const uint8_t> run) {
    // A run too short to hold the frame has no total to read, so it is taken whole.
    if (run.size() < format::kAreaFrameSize) {
        return run;
    }
    // Example: a total of 0x120 in a run of 0x1000 bytes gives 0x120 bytes; a total larger than
    // the run is cut to the run.
    return run.first(std::min<size_t>(format::ReadU16(run, format::kTotalField), run.size()));
}

std::span<const uint8_t> WrittenRun(const CFlashImage& image, uint32_t base) {
    // The segment holding base gives its bytes from base to its end, e.g. a base four bytes past
    // the start skips four. When no segment holds base, the run is empty.
    for (const CImageSegment& segment : image.Segments()) {
        if (base >= segment.start && base < segment.End()) {
            return std::span<const uint8_t>(segment.data).subspan(base - segment.start);
        }
    }
    return {};
}

size_t DifferingBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t common = std::min(a.size(), b.size());
    // Each byte one side lacks counts as differing: runs of 5 and 3 bytes with one differing
    // common byte give 2 + 1 = 3.
    size_t differing = std::max(a.size(), b.size()) - common;
    for (size_t i = 0; i < common; ++i) {
        differing += a[i] != b[i] ? 1u : 0u;
    }
    return differing;
}

std::string Record(const std::string& name) {
    return "запись «" + name + "» будет другой";
}

void CompareModule(const format::ModuleRecords& file, const format::ModuleRecords& written,
                   std::vector<std::string>& why) {
    // Each differing record adds one reason, its name taken from ItemName.
    if (!(file.gid == written.gid)) {
        why.push_back(Record(ItemName(ItemKind::kGid, format::kModuleSection, 1)));
    }
    if (!(file.main == written.main)) {
        why.push_back(Record(ItemName(ItemKind::kChannel, format::kModuleSection, 2)));
    }
    if (!(file.reserve == written.reserve)) {
        why.push_back(Record(ItemName(ItemKind::kChannel, format::kModuleSection, 3)));
    }
}

void CompareExternal(const format::ExternalArea& file, const format::ExternalArea& written,
                     std::vector<std::string>& why) {
    // The external area holds the same module records, compared first, then six records of its
    // own, each compared whole.
    CompareModule(file.module, written.module, why);
    const auto same = [&why](bool equal, ItemKind kind) {
        if (!equal) {
            why.push_back(Record(ItemName(kind, format::kModuleSection, 0)));
        }
    };
    same(file.filter == written.filter, ItemKind::kEventFilter);
    same(file.systemFlags == written.systemFlags, ItemKind::kSystemFlags);
    same(file.schedule == written.schedule, ItemKind::kSchedule);
    same(file.channelSetup == written.channelSetup, ItemKind::kChannelSetup);
    same(file.uart == written.uart, ItemKind::kUartConfig);
    same(file.pollConfig == written.pollConfig, ItemKind::kPollConfig);
}

// A password set with the passwords its indexes name, so that sets over tables in different
// orders compare by what the meters get.
struct ResolvedElement {
    int32_t meter = 0;
    std::array<std::optional<format::PasswordBytes>, 3> passwords;
    bool operator==(const ResolvedElement&) const = default;
    // The defaulted ordering lets whole sets be sorted in ComparePasswords, to tell a new order
    // from new contents.
    auto operator<=>(const ResolvedElement&) const = default;
};
using ResolvedSet = std::vector<ResolvedElement>;

ResolvedSet Resolve(const format::PasswordSet& set, const format::PasswordTableValue& table) {
    ResolvedSet resolved;
    for (const format::PasswordElement& element : set) {
        ResolvedElement out{element.meter, {}};
        for (size_t box = 0; box < element.triple.size(); ++box) {
            // The signed index is tested before use, so a negative or too large index leaves its
            // box empty: triple {0, -1, 7} over a table of 3 gives the first password and two
            // empty boxes.
            const auto index = static_cast<size_t>(element.triple[box]);
            if (element.triple[box] >= 0 && index < table.passwords.size()) {
                out.passwords[box] = table.passwords[index];
            }
        }
        resolved.push_back(out);
    }
    return resolved;
}

// The sets the file's groups refer to, in the file's order, resolved.
std::vector<ResolvedSet> ReferencedSets(const format::MeterArea& area, size_t& unreferenced) {
    // Indexes that any group names, with duplicates merged.
    std::set<int32_t> referenced;
    for (const format::MeterGroupRecords& group : area.groups) {
        if (group.passwordSets) {
            referenced.insert(group.passwordSets->sets.begin(), group.passwordSets->sets.end());
        }
    }
    std::vector<ResolvedSet> sets;
    // Set before the early return, so an area without passwords reports 0.
    unreferenced = 0;
    if (!area.passwords) {
        return sets;
    }
    // Kept in list order, so equal results mean the same sets in the same order.
    for (size_t i = 0; i < area.passwords->sets.sets.size(); ++i) {
        if (referenced.count(static_cast<int32_t>(i)) == 0) {
            ++unreferenced;
            continue;
        }
        sets.push_back(Resolve(area.passwords->sets.sets[i], area.passwords->table));
    }
    return sets;
}

// Save Setup puts the passwords in the order the meters first use them, and a set in the list
// once, in the order the groups first use it, each set naming its group's most common triple as
// the one of every other meter. A file made otherwise imports the same passwords and comes out
// in that order.
void ComparePasswords(const format::MeterArea& file, const format::MeterArea& written,
                      std::vector<std::string>& why) {
    // When either side lacks passwords there is nothing to resolve; a reason is given only when
    // exactly one side has them.
    if (!file.passwords || !written.passwords) {
        if (file.passwords.has_value() != written.passwords.has_value()) {
            why.push_back(Record(ItemName(ItemKind::kPasswordSets, format::kPasswordSection, 0)));
        }
        return;
    }
    const std::vector<format::PasswordBytes>& fileTable = file.passwords->table.passwords;
    const std::vector<format::PasswordBytes>& writtenTable = written.passwords->table.passwords;
    // Counts the file's passwords that the written table lacks; a duplicate in the file counts
    // each time.
    const size_t unused = static_cast<size_t>(
        std::count_if(fileTable.begin(), fileTable.end(), [&](const format::PasswordBytes& p) {
            return std::find(writtenTable.begin(), writtenTable.end(), p) == writtenTable.end();
        }));
    if (unused > 0) {
        why.push_back("из таблицы уникальных паролей уйдут не нужные ни одному счетчику (" +
                      std::to_string(unused) + ")");
    } else if (fileTable != writtenTable) {
        why.push_back("уникальные пароли встанут в порядке первого использования");
    }

    size_t unreferenced = 0;
    const std::vector<ResolvedSet> fileSets = ReferencedSets(file, unreferenced);
    size_t writtenUnreferenced = 0;
    const std::vector<ResolvedSet> writtenSets = ReferencedSets(written, writtenUnreferenced);
    if (unreferenced > 0) {
        why.push_back("уйдут наборы паролей, на которые не ссылается ни одна группа (" +
                      std::to_string(unreferenced) + ")");
    }
    // Equal in order, so nothing more is said about the sets.
    if (fileSets == writtenSets) {
        return;
    }
    std::vector<ResolvedSet> a = fileSets;
    std::vector<ResolvedSet> b = writtenSets;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // The same sets after sorting means only their order changes; otherwise the grouping itself
    // differs.
    if (a == b) {
        why.push_back("наборы паролей встанут в порядке первого использования");
    } else {
        why.push_back(
            "наборы паролей будут составлены заново: пароли большинства счетчиков группы - "
            "общие, остальные - по счетчикам, одинаковые наборы - один раз");
    }
}

void CompareGroups(const format::MeterArea& file, const format::MeterArea& written,
                   std::vector<std::string>& why) {
    std::vector<uint16_t> fileCodes;
    std::vector<uint16_t> writtenCodes;
    for (const format::MeterGroupRecords& group : file.groups) {
        fileCodes.push_back(group.code);
    }
    for (const format::MeterGroupRecords& group : written.groups) {
        writtenCodes.push_back(group.code);
    }
    std::vector<uint16_t> sortedFile = fileCodes;
    std::vector<uint16_t> sortedWritten = writtenCodes;
    std::sort(sortedFile.begin(), sortedFile.end());
    std::sort(sortedWritten.begin(), sortedWritten.end());
    // Reordering is reported only when both sides hold the same codes.
    if (sortedFile == sortedWritten && fileCodes != writtenCodes) {
        why.push_back("группы счетчиков встанут в другом порядке");
    }
    for (const format::MeterGroupRecords& group : file.groups) {
        const auto other =
            std::find_if(written.groups.begin(), written.groups.end(),
                         [&](const format::MeterGroupRecords& g) { return g.code == group.code; });
        if (other == written.groups.end()) {
            why.push_back("записей группы " + inspect::Hex4(group.code) + " не будет");
            continue;
        }
        const auto item = [&](bool equal, ItemKind kind) {
            if (!equal) {
                why.push_back(Record(ItemName(kind, group.code, 0)));
            }
        };
        item(group.addresses == other->addresses, ItemKind::kAddressTable);
        item(group.correction == other->correction, ItemKind::kCorrectionMask);
        item(group.poll == other->poll, ItemKind::kPollMask);
        item(group.statistics == other->statistics, ItemKind::kStatisticsMask);
        // The sets a group refers to are compared as sets, over the passwords they name.
        item(group.passwordSets.has_value() == other->passwordSets.has_value(),
             ItemKind::kPasswordSetReference);
    }
    // Groups that only the written side has are reported as additions.
    for (const format::MeterGroupRecords& group : written.groups) {
        if (std::find(fileCodes.begin(), fileCodes.end(), group.code) == fileCodes.end()) {
            why.push_back("добавятся записи группы " + inspect::Hex4(group.code));
        }
    }
}

void CompareMeter(const format::MeterArea& file, const format::MeterArea& written,
                  std::vector<std::string>& why) {
    // Password reasons come first, then the single records, then the groups.
    ComparePasswords(file, written, why);
    const uint16_t section = format::kPasswordSection;
    if (!(file.timeServer == written.timeServer)) {
        why.push_back(Record(ItemName(ItemKind::kTimeServerParam, section, 0)));
    }
    if (!(file.ms744Poll == written.ms744Poll)) {
        why.push_back(Record(ItemName(ItemKind::kMs744PollConfig, format::kMs744Section, 0)));
    }
    if (!(file.ms744Baud == written.ms744Baud)) {
        why.push_back(Record(ItemName(ItemKind::kMs744Baud, format::kMs744Section, 0)));
    }
    CompareGroups(file, written, why);
}

// What the records say about the difference; nothing when they are the same records.
std::vector<std::string> Reasons(const inspect::AreaReport& file,
                                 const inspect::AreaReport& written) {
    std::vector<std::string> why;
    // Both sides are decoded as the file's kind. If either fails to decode, no reasons come back,
    // and CompareWithFile then gives its general one.
    switch (file.kind) {
        case AreaKind::kLocal: {
            const auto a = inspect::LocalAreaOf(file);
            const auto b = inspect::LocalAreaOf(written);
            if (a && b) {
                CompareModule(a->module, b->module, why);
            }
            break;
        }
        case AreaKind::kExternal: {
            const auto a = inspect::ExternalAreaOf(file);
            const auto b = inspect::ExternalAreaOf(written);
            if (a && b) {
                CompareExternal(*a, *b, why);
            }
            break;
        }
        case AreaKind::kMeter: {
            const auto a = inspect::MeterAreaOf(file);
            const auto b = inspect::MeterAreaOf(written);
            if (a && b) {
                CompareMeter(*a, *b, why);
            }
            break;
        }
    }
    return why;
}

// The tree as the catalogue makes it, over controls in memory.
struct MemoryTree {
    MemoryControlFactory factory;
    CommandListeners listeners;
    KeyMap keys;
    std::unique_ptr<CSetupEntry> root;

    // Declaration order builds the factory, listeners and keys before the catalogue, and every key
    // is registered before use.
    MemoryTree() : root(BuildCatalogue(factory, listeners)) { root->RegisterKeys(keys); }
};

}  // namespace

std::vector<AreaDifference> CompareWithFile(const inspect::SetupFileReport& report,
                                            const CFlashImage& written) {
    std::vector<AreaDifference> differences;
    // Every area place is compared, including areas present on one side only, since an empty run
    // counts every byte of the other as differing.
    for (const format::AreaPlace& place : format::kAreaPlaces) {
        const std::span<const uint8_t> fileArea = AreaBytes(report.file.image.RunFrom(place.base));
        const std::span<const uint8_t> writtenArea = AreaBytes(WrittenRun(written, place.base));
        const size_t differing = DifferingBytes(fileArea, writtenArea);
        if (differing == 0) {
            continue;
        }
        AreaDifference difference{place.kind, fileArea.size(), writtenArea.size(), differing, {}};
        // Reasons need the file's decoded area; without it, the difference carries figures only.
        if (const auto& fileReport = report.areas[format::IndexOf(place.kind)]) {
            difference.reasons =
                Reasons(*fileReport, inspect::WalkArea(writtenArea, place.kind, place.base));
            // The bytes differ but no record does, so only their placement changes.
            if (difference.reasons.empty()) {
                difference.reasons.push_back("те же записи будут расположены иначе");
            }
        }
        differences.push_back(std::move(difference));
    }
    // Ordered by flash address, whatever the order of kAreaPlaces.
    std::sort(differences.begin(), differences.end(),
              [](const AreaDifference& a, const AreaDifference& b) {
                  return format::PlaceOf(a.area).base < format::PlaceOf(b.area).base;
              });
    return differences;
}

// Example: 300 written bytes against 320 in the file, 25 differing and two reasons give "NAME,
// ADDR: 300 байт вместо 320, отличаются 25 байт: first; second". Equal sizes drop the "вместо"
// part.
std::string DifferenceLine(const AreaDifference& difference) {
    std::string line = std::string(inspect::AreaName(difference.area)) + ", " +
                       inspect::FlashAddress(format::PlaceOf(difference.area).base) + ": ";
    if (difference.writtenBytes != difference.fileBytes) {
        line += std::to_string(difference.writtenBytes) + " байт вместо " +
                std::to_string(difference.fileBytes) + ", ";
    }
    line += "отличаются " + std::to_string(difference.differing) + " байт";
    for (size_t i = 0; i < difference.reasons.size(); ++i) {
        line += (i == 0 ? ": " : "; ") + difference.reasons[i];
    }
    return line;
}

inspect::SaveSetupCheck JudgeSaveSetup(const inspect::SetupFileReport& report,
                                       const inspect::SetupImport& import, KeyMap& keys) {
    // The import stays applied to keys after the call.
    inspect::ApplySetupImport(import, keys);
    format::ScheduleValue schedule;
    // The schedule table goes straight from the import into the standard areas.
    schedule.table = import.schedule;
    std::vector<SetupAreaSlot> areas = StandardSetupAreas(schedule);
    inspect::SaveSetupCheck check;
    try {
        const CFlashImage written = CompileSetup(keys, areas);
        for (const AreaDifference& difference : CompareWithFile(report, written)) {
            check.differences.push_back(DifferenceLine(difference));
        }
    } catch (const SetupFailure& failure) {
        check.failure = failure;
    }
    return check;
}

inspect::SaveSetupCheck JudgeSaveSetup(const inspect::SetupFileReport& report,
                                       const inspect::SetupImport& import) {
    // A fresh tree, so the import is applied only to this tree and not to the caller's.
    MemoryTree tree;
    return JudgeSaveSetup(report, import, tree.keys);
}

inspect::SaveSetupJudge SaveSetupJudge() {
    // The lambda captures nothing, so the judge can be kept and called any number of times.
    return [](const inspect::SetupFileReport& report, const inspect::SetupImport& import) {
        return JudgeSaveSetup(report, import);
    };
}

}  // namespace quillon
