#include "cli/settings_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/console_text.h"
#include "image/schedule_file.h"
#include "inspect/setup_dump.h"
#include "inspect/setup_import.h"
#include "settings/ascii_text.h"
#include "settings/catalogue.h"
#include "settings/command_listeners.h"
#include "settings/cp1251.h"
#include "settings/entries.h"
#include "settings/entry_path.h"
#include "settings/ini_file.h"
#include "settings/key_map.h"
#include "settings/memory_control.h"
#include "settings/number_text.h"
#include "settings/setup_failure.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The exit statuses of diff.
constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kTrouble = 2;

// A password holds at most six bytes; the items after the sixth are never read.
constexpr size_t kPasswordItems = 6;

constexpr std::string_view kScheduleKey = "TIME_TABLE";

// One value of the tree: an entry's key, and for a password entry the box.
using Slot = std::pair<std::string, int>;

// The key as --set takes it: a password box by its number from 1.
std::string SlotKey(const Slot& slot) {
    return slot.second < 0 ? slot.first : slot.first + std::to_string(slot.second + 1);
}

// The byte values of a password text, or none when an item is no number.
std::optional<std::vector<uint32_t>> PasswordItems(std::string_view text) {
    std::vector<uint32_t> items;
    size_t pos = 0;
    while (pos < text.size() && items.size() < kPasswordItems) {
        const size_t end = std::min(text.find(',', pos), text.size());
        const std::string_view item = text.substr(pos, end - pos);
        pos = end + 1;
        if (item.empty()) {
            continue;  // a run of commas is one separator
        }
        const NumberText number = ParseNumberText(item, 0);
        if (number.consumed != item.size()) {
            return std::nullopt;
        }
        items.push_back(number.value);
    }
    return items;
}

bool SamePassword(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    const auto first = PasswordItems(a);
    const auto second = PasswordItems(b);
    return first && second && *first == *second;
}

// A fresh settings tree as the window starts with it.
struct Tree {
    MemoryControlFactory factory;
    CommandListeners listeners;
    KeyMap keys;
    std::unique_ptr<CSetupEntry> root;

    Tree() : root(BuildCatalogue(factory, listeners)) { root->RegisterKeys(keys); }
};

// One configuration: its tree, and which values of it the file gave.
struct Side {
    fs::path path;
    Tree tree;
    bool setupFile = false;
    // For a setup file; an INI file gives every value.
    std::set<Slot> held;
    // The schedule table a setup file holds.
    std::vector<uint8_t> schedule;

    bool Holds(const Slot& slot) const { return !setupFile || held.contains(slot); }
};

enum class FileKind { kIni, kSetup, kOther };

// S-record lines begin with "S" or ":" and the record type; an INI file with a section, a
// "KEY=VALUE" line or a comment.
FileKind Recognise(std::string_view content) {
    while (!content.empty()) {
        const size_t end = content.find('\n');
        const std::string_view line = TrimAscii(content.substr(0, end));
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.empty()) {
            continue;
        }
        if (line.size() >= 2 && (line[0] == 'S' || line[0] == ':') && line[1] >= '0' &&
            line[1] <= '9') {
            return FileKind::kSetup;
        }
        if (line[0] == '[' || line[0] == ';' || line.find('=') != std::string_view::npos) {
            return FileKind::kIni;
        }
        return FileKind::kOther;
    }
    return FileKind::kOther;
}

// Sets the side's tree from its file; the reason it cannot, UTF-8, otherwise.
std::optional<std::string> Load(Side& side) {
    const std::string name = side.path.string();
    const std::optional<std::string> content = inspect::ReadSetupFileText(name);
    if (!content) {
        return "Не удается открыть файл " + name + ".";
    }
    switch (Recognise(*content)) {
        case FileKind::kIni:
            ApplyIniText(*content, side.tree.keys);
            return std::nullopt;
        case FileKind::kSetup:
            break;
        case FileKind::kOther:
            return "quillon: " + name + " - не INI-файл и не файл настроек (S-record)";
    }
    const inspect::SetupImport import = inspect::ImportSetupText(*content);
    if (!import.problems.empty()) {
        std::string text = "Файл настроек " + name + " не сравнивается. Проблемы (" +
                           std::to_string(import.problems.size()) + "):";
        for (const inspect::SetupProblem& problem : import.problems) {
            text += "\n  " + inspect::ProblemPlace(problem) + ": " + problem.text;
        }
        return text;
    }
    inspect::ApplySetupImport(import, side.tree.keys);
    side.setupFile = true;
    for (const inspect::SettingValue& value : import.values) {
        const bool password = value.kind == inspect::SettingValue::Kind::kPassword;
        side.held.emplace(value.key, password ? value.number : -1);
    }
    side.schedule = import.schedule;
    return std::nullopt;
}

// The value as the user reads it, UTF-8.
std::string ShownValue(const CSetupEntry& entry, int box) {
    std::string text;
    switch (entry.GetKind()) {
        case EntryKind::kCombo: {
            const int selection = entry.GetSelection();
            if (selection < 0) {
                return "-1 (не выбрано)";
            }
            return std::to_string(selection) + " (" + FromCp1251(entry.GetText()) + ")";
        }
        case EntryKind::kCheck:
            return std::to_string(entry.GetCheck());
        case EntryKind::kPassword:
            text = FromCp1251(entry.GetPassword(box));
            break;
        default:
            text = FromCp1251(entry.GetText());
            break;
    }
    return text.empty() ? "\"\"" : text;
}

// The value slots of the tree in the order of the tree view.
void CollectSlots(const CSetupEntry& entry, std::vector<Slot>& slots) {
    if (entry.HasKey()) {
        switch (entry.GetKind()) {
            case EntryKind::kEmpty:
                break;
            case EntryKind::kPassword:
                for (size_t i = 0; i < entry.GetControlCount(); ++i) {
                    slots.emplace_back(entry.GetKey(), static_cast<int>(i));
                }
                break;
            default:
                slots.emplace_back(entry.GetKey(), -1);
                break;
        }
    }
    for (const CSetupEntry& child : entry.GetChildren()) {
        CollectSlots(child, slots);
    }
}

struct Printer {
    const Side& a;
    const Side& b;
    std::string text;
    bool differs = false;

    void Difference(const std::string& key, const CSetupEntry& entry, const std::string& first,
                    const std::string& second) {
        if (!differs) {
            text += "--- " + a.path.string() + "\n+++ " + b.path.string() + "\n";
            differs = true;
        }
        text += key + ": " + FromCp1251(CaptionPath(*a.tree.root, entry)) + "\n- " + first +
                "\n+ " + second + "\n";
    }
};

// The schedule table a side configures: a setup file's own, or the file an INI file's
// TIME_TABLE names, read as Save Setup reads it. None, with the reason, when it cannot be read.
std::optional<std::vector<uint8_t>> ScheduleOf(const Side& side, std::string& origin,
                                               std::string& problem) {
    if (side.setupFile) {
        origin = "таблица из файла настроек";
        return side.schedule;
    }
    const std::string name = side.tree.keys.Get(kScheduleKey).GetText();
    origin = FromCp1251(name);
    try {
        const fs::path path(origin);
        return ReadScheduleFile(path, MeasureScheduleFile(path));
    } catch (const SetupFailure& failure) {
        problem =
            FromCp1251(failure.Message()) + " (" + std::string(kScheduleKey) + "=" + origin + ")";
        return std::nullopt;
    }
}

// A schedule table's size, and where it first differs from the other one.
std::string ScheduleText(const std::string& origin, const std::vector<uint8_t>& table,
                         const std::vector<uint8_t>& other) {
    std::string text = origin + ": " + std::to_string(table.size()) + " байт";
    if (table.size() == other.size()) {
        const auto differ = std::mismatch(table.begin(), table.end(), other.begin());
        text += ", отличается с байта " + std::to_string(differ.first - table.begin());
    }
    return text;
}

// Compares the schedule tables when a setup file holds one; a note when it cannot.
void CompareSchedules(Printer& printer, std::vector<std::string>& notes) {
    std::string originA, originB, problem;
    const auto first = ScheduleOf(printer.a, originA, problem);
    const auto second = ScheduleOf(printer.b, originB, problem);
    if (!first || !second) {
        notes.push_back("таблица расписания: " + problem);
        return;
    }
    if (*first != *second) {
        printer.Difference(std::string(kScheduleKey), printer.a.tree.keys.Get(kScheduleKey),
                           ScheduleText(originA, *first, *second),
                           ScheduleText(originB, *second, *first));
    }
}

// A kind of setting that a setup file may not hold, and how its keys look.
struct LeftOutKind {
    std::string_view label;
    bool (*matches)(std::string_view key);
};

bool IsMeterKey(std::string_view key) {
    // CH<c>_<TYPE>_<n>_<ITEM>
    if (!(key.starts_with("CH0_") || key.starts_with("CH1_"))) {
        return false;
    }
    const size_t typeEnd = key.find('_', 4);
    if (typeEnd == std::string_view::npos || typeEnd + 1 >= key.size()) {
        return false;
    }
    return key[typeEnd + 1] >= '0' && key[typeEnd + 1] <= '9';
}

// The meter a meter key belongs to: "CH0_M230_5".
std::string_view MeterOf(std::string_view key) {
    const size_t typeEnd = key.find('_', 4);
    return key.substr(0, key.find('_', typeEnd + 1));
}

// The meters' kind, counted by meter rather than listed by key.
constexpr size_t kMeterKind = 1;

constexpr std::array<LeftOutKind, 6> kLeftOutKinds = {{
    {"адреса и APN каналов связи, которые их тип канала не использует",
     [](std::string_view key) {
         return (key.starts_with("LOC_") || key.starts_with("EXT_")) &&
                key.find("_CHAN_") != std::string_view::npos;
     }},
    {"счётчики и контроллеры после заданных количеств", IsMeterKey},
    {"количества счётчиков тех типов, которые группа устройств канала не обслуживает",
     [](std::string_view key) { return key.ends_with("_NUM"); }},
    {"сервер времени (его нет в файле настроек)",
     [](std::string_view key) { return key.starts_with("TS_"); }},
    {"журналы контроллеров MS744 (их нет на канале 1)",
     [](std::string_view key) { return key.starts_with("CH1_MS744_"); }},
    {"имя файла таблицы расписания (файл настроек хранит саму таблицу)",
     [](std::string_view key) { return key == "TIME_TABLE"; }},
}};

// A list of keys is shown in full up to this length, otherwise counted.
constexpr size_t kKeysShown = 16;

std::string LeftOutText(const std::vector<Slot>& leftOut) {
    std::vector<std::vector<std::string>> byKind(kLeftOutKinds.size() + 1);
    std::set<std::string_view> meters;
    for (const Slot& slot : leftOut) {
        size_t kind = 0;
        while (kind < kLeftOutKinds.size() && !kLeftOutKinds[kind].matches(slot.first)) {
            ++kind;
        }
        if (IsMeterKey(slot.first)) {
            meters.insert(MeterOf(slot.first));
        }
        byKind[kind].push_back(SlotKey(slot));
    }
    std::string text = "Не сравнивались настройки, которых нет в файле настроек:\n";
    for (size_t kind = 0; kind < byKind.size(); ++kind) {
        const std::vector<std::string>& keys = byKind[kind];
        if (keys.empty()) {
            continue;
        }
        text += "  ";
        text += kind < kLeftOutKinds.size() ? kLeftOutKinds[kind].label : "прочие";
        text += ": ";
        if (kind == kMeterKind) {
            text += std::to_string(meters.size()) + " ТУ, " + std::to_string(keys.size()) +
                    " настроек\n";
            continue;
        }
        if (keys.size() > kKeysShown) {
            text += std::to_string(keys.size()) + " настроек\n";
            continue;
        }
        for (size_t i = 0; i < keys.size(); ++i) {
            text += (i == 0 ? "" : ", ") + keys[i];
        }
        text += "\n";
    }
    return text;
}

}  // namespace

bool SameSettingValue(const CSetupEntry& a, const CSetupEntry& b, int box) {
    switch (a.GetKind()) {
        case EntryKind::kCombo:
            return a.GetSelection() == b.GetSelection();
        case EntryKind::kCheck:
            return a.GetCheck() == b.GetCheck();
        case EntryKind::kAddress:
            return a.GetAddress() == b.GetAddress();
        case EntryKind::kPassword:
            return SamePassword(a.GetPassword(box), b.GetPassword(box));
        case EntryKind::kEmpty:
            return true;
        default:
            break;
    }
    // The time server's password is typed like a meter's, into an edit box.
    if (a.GetKey() == "TS_PASS") {
        return SamePassword(a.GetText(), b.GetText());
    }
    if (dynamic_cast<const CEditNumberEntry*>(&a) != nullptr && a.IsValid() && b.IsValid()) {
        return a.GetNumber() == b.GetNumber();
    }
    return a.GetText() == b.GetText();
}

int RunDiff(const fs::path& a, const fs::path& b, std::ostream& out, std::ostream& err) {
    auto first = std::make_unique<Side>();
    auto second = std::make_unique<Side>();
    first->path = a;
    second->path = b;
    for (Side* side : {first.get(), second.get()}) {
        if (const std::optional<std::string> problem = Load(*side)) {
            err << ForConsole(*problem) << '\n';
            return kTrouble;
        }
    }

    std::vector<Slot> slots;
    CollectSlots(*first->tree.root, slots);
    Printer printer{*first, *second, {}, false};
    std::vector<Slot> leftOut;
    for (const Slot& slot : slots) {
        if (!first->Holds(slot) || !second->Holds(slot)) {
            leftOut.push_back(slot);
            continue;
        }
        const CSetupEntry& entryA = first->tree.keys.Get(slot.first);
        const CSetupEntry& entryB = second->tree.keys.Get(slot.first);
        if (!SameSettingValue(entryA, entryB, slot.second)) {
            printer.Difference(SlotKey(slot), entryA, ShownValue(entryA, slot.second),
                               ShownValue(entryB, slot.second));
        }
    }
    std::vector<std::string> notes;
    if (first->setupFile || second->setupFile) {
        CompareSchedules(printer, notes);
    }
    std::string text = std::move(printer.text);
    if (!leftOut.empty()) {
        text += LeftOutText(leftOut);
    }
    for (const std::string& note : notes) {
        text += "Не сравнивалась " + note + "\n";
    }
    out << ForConsole(text);
    return printer.differs ? kDifferent : kSame;
}

}  // namespace quillon
