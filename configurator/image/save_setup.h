// "Save Setup": compiles the external, meter and local areas from the settings tree, checks their
// size limits and writes them at their flash addresses as one S-record file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "format/area_places.h"
#include "image/flash_image.h"
#include "settings/key_map.h"
#include "settings/user_dialogs.h"

namespace quillon {

inline constexpr uint32_t kMeterAreaAddress = format::PlaceOf(format::AreaKind::kMeter).base;
inline constexpr uint32_t kExternalAreaAddress = format::PlaceOf(format::AreaKind::kExternal).base;
inline constexpr uint32_t kLocalAreaAddress = format::PlaceOf(format::AreaKind::kLocal).base;
using format::kAreaSizeLimit;

// An area whose settings passed every check: its exact size, which follows from its records, and
// the encoding of those records.
struct CheckedArea {
    size_t size = 0;
    // The area's bytes, exactly size of them; asked only of an area within kAreaSizeLimit.
    std::function<std::vector<uint8_t>()> encode;
};

// One setup area as Save Setup drives it: where it goes in the flash, its UTF-8 message when it
// exceeds kAreaSizeLimit with the key of the setting that message is about (if one is), and the
// reading of its settings, which checks them in the order the user sees the messages and stops
// at the first failure.
struct SetupAreaSlot {
    std::function<CheckedArea(KeyMap&)> read;
    uint32_t address = 0;
    std::string_view tooLarge;
    std::string_view tooLargeKey = {};
};

// The external, meter and local areas in their compile order.
std::vector<SetupAreaSlot> StandardSetupAreas();

// Compiles the areas in the order given, stopping at the first SetupFailure: from a check of
// an area, or the area's own message when it exceeds the limit, after all its checks. The image
// holds them in address order, so an area that fills its 2048 bytes runs on into the next.
CFlashImage CompileSetup(KeyMap& keys, std::span<SetupAreaSlot> areas);

// Writes the image as ":3" S-records in place of the file at the path, or raises SetupFailure
// "Не удается открыть файл <path>." with the file untouched and the system's reason in its
// detail.
void WriteSetupFile(const CFlashImage& image, const std::filesystem::path& path);

// "<current folder>/loc_.s19", the whole folder however long; the bare name when the current
// folder cannot be read.
std::filesystem::path DefaultSetupPath();

// The menu command: compiles, asks for the file (a name typed without an extension gets
// ".s19"), writes it; a failure is shown as a message and leaves no file. A cancelled dialog
// does nothing. Returns the file written, none when nothing was.
std::optional<std::filesystem::path> RunSaveSetupCommand(KeyMap& keys, UserDialogs& dialogs);
// The same over other areas.
std::optional<std::filesystem::path> RunSaveSetupCommand(KeyMap& keys, UserDialogs& dialogs,
                                                         std::span<SetupAreaSlot> areas);

}  // namespace quillon
