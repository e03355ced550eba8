// "Save Ini-file": the profile sections through the private-profile writer, then the meter
// sections appended as they are.
#include <optional>
#include <string>

#include "settings/atomic_file.h"
#include "settings/file_detail.h"
#include "settings/ini_file.h"
#include "settings/ini_layout.h"
#include "settings/meter_types.h"
#include "settings/private_profile_writer.h"
#include "settings/setting_keys.h"
#include "settings/setup_entry.h"
#include "settings/setup_failure.h"

namespace quillon {
namespace {

// The value a profile key holds, by the entry's kind; none for a kind the file does not hold.
std::optional<std::string> ProfileValue(const CSetupEntry& entry) {
    // Each kind that holds a single value gives it as text. A combo gives its selection index in
    // decimal: selection 3 is written "3", and the loader reads it back from the first digit. A
    // check gives its check state. Every other kind, the password entry included, gives none, so
    // no key line is written for it.
    switch (entry.GetKind()) {
        case EntryKind::kEdit:
        case EntryKind::kFile:
        case EntryKind::kAddress:
            return entry.GetText();
        case EntryKind::kCombo:
            return std::to_string(entry.GetSelection());
        case EntryKind::kCheck:
            return std::to_string(entry.GetCheck());
        default:
            return std::nullopt;
    }
}

// An entry the tree lacks gives an empty value, so every meter section has all its lines.
std::string MeterLineValue(const CSetupEntry* entry, MeterValue value) {
    // A meter key the tree lacks still gets a line, "fileKey=" with nothing after it.
    if (entry == nullptr) {
        return {};
    }
    switch (value) {
        case MeterValue::kText:
            return entry->GetText();
        case MeterValue::kCheck:
            return std::to_string(entry->GetCheck());
        // The three box values read password boxes 0, 1 and 2 of the entry, in that order.
        case MeterValue::kFirstBox:
            return entry->GetPassword(0);
        case MeterValue::kSecondBox:
            return entry->GetPassword(1);
        case MeterValue::kThirdBox:
            return entry->GetPassword(2);
    }
    // Reached only for a MeterValue outside the listed cases.
    return {};
}

void AppendMeterSection(std::string& text, const KeyMap& keys, int channel,
                        const MeterSections& type, int number) {
    // A meter number whose address entry is not in the map gets no section at all, not even the
    // header. The other items of the meter are not checked here; they are left to MeterLineValue.
    if (keys.Find(MeterKey(channel, type.type, number, MeterItem::kAddress)) == nullptr) {
        return;
    }
    // For example "[CH1_SEB_5]". This section header and every key line end in CR LF.
    text.append("[").append(MeterName(channel, type.type, number)).append("]\r\n");
    for (const MeterLine& line : type.lines) {
        const CSetupEntry* entry = keys.Find(MeterKey(channel, type.type, number, line.item));
        // The lines come in the order of the type's table, whichever entries exist.
        text.append(line.fileKey).append("=");
        text.append(MeterLineValue(entry, line.value)).append("\r\n");
    }
}

}  // namespace

std::string FormatIniFile(const KeyMap& keys) {
    // The writer lays out all profile sections first. Its text starts the file, and the meter
    // sections are appended to it as raw text.
    PrivateProfileWriter profile;
    for (const ProfileSection& section : ProfileSections()) {
        for (std::string_view fileKey : section.fileKeys) {
            // A profile entry's key is the section's prefix followed by the key as the file spells
            // it.
            const CSetupEntry* entry =
                keys.Find(std::string(section.entryPrefix) + std::string(fileKey));
            if (entry == nullptr) {
                continue;
            }
            if (std::optional<std::string> value = ProfileValue(*entry)) {
                profile.WriteString(section.name, fileKey, *value);
            }
        }
    }
    std::string text = profile.Text();

    // Channel 0 comes before channel 1, and within each channel the types come in table order and
    // the numbers from 1 up. The file's section order follows from these loops.
    for (int channel = 0; channel <= 1; ++channel) {
        for (const MeterSections& type : ChannelMeterSections()) {
            for (int number = 1; number <= type.lastNumber; ++number) {
                AppendMeterSection(text, keys, channel, type, number);
            }
        }
    }
    // The MS744 sections use their own channel number and come after both exchange channels.
    const MeterSections& ms744 = Ms744Sections();
    for (int number = 1; number <= ms744.lastNumber; ++number) {
        AppendMeterSection(text, keys, kMs744Channel, ms744, number);
    }
    return text;
}

void SaveIniFile(const std::filesystem::path& path, const KeyMap& keys) {
    std::error_code reason;
    // The whole text is formatted before the file is touched. A failed write raises the failure
    // with the path and the system's reason as its detail line.
    if (!WriteFileAtomically(path, FormatIniFile(keys), reason)) {
        throw SetupFailure::FromUtf8("Не удалось сохранить настройки.")
            .WithDetail(FileDetail(path, reason));
    }
}

}  // namespace quillon
