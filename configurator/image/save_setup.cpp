/*
 * Builds the flash image for Save Setup and writes it out. Each slot's read checks its settings
 * and returns a CheckedArea whose size is tested against kAreaSizeLimit before its encoder runs.
 * The encoded areas are sorted by address and written into one CFlashImage. RunSaveSetupCommand
 * compiles first, then asks for a path, writes the image atomically as S-records, and shows any
 * SetupFailure through the dialogs.
 */
#include "image/save_setup.h"

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "image/external_area.h"
#include "image/local_area.h"
#include "image/meter_area.h"
#include "settings/atomic_file.h"
#include "settings/cp1251.h"
#include "settings/file_detail.h"
#include "settings/setup_failure.h"

namespace quillon {
namespace {

// The size is computed at once, but encoding waits inside a lambda that owns the area, so an area
// over the limit is refused without being encoded.
template <class Area>
CheckedArea Checked(Area area) {
    const size_t size = format::EncodedSize(area);
    return {size, [area = std::move(area)] { return format::Encode(area); }};
}

constexpr std::array<FileFilter, 2> kSetupFilters = {{
    {"S-Record files (*.s19)", "*.s19"},
    {"All Files (*.*)", "*.*"},
}};

struct CompiledArea {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

}  // namespace

// Only the external slot names a key for its size message; the meter and local slots leave
// tooLargeKey empty.
std::vector<SetupAreaSlot> StandardSetupAreas() {
    std::vector<SetupAreaSlot> areas;
    areas.push_back({[](KeyMap& keys) { return Checked(ReadExternalArea(keys)); },
                     kExternalAreaAddress, kExternalAreaTooLarge, "TIME_TABLE"});
    areas.push_back({[](KeyMap& keys) { return Checked(ReadMeterArea(keys)); }, kMeterAreaAddress,
                     kMeterAreaTooLarge});
    areas.push_back({[](KeyMap& keys) { return Checked(ReadLocalArea(keys)); }, kLocalAreaAddress,
                     kLocalAreaTooLarge});
    return areas;
}

CFlashImage CompileSetup(KeyMap& keys, std::span<SetupAreaSlot> areas) {
    std::vector<CompiledArea> compiled;
    for (SetupAreaSlot& slot : areas) {
        const CheckedArea area = slot.read(keys);
        // The size test comes after all of the slot's own checks inside read and before encode,
        // which is asked only of an area within the limit.
        if (area.size > kAreaSizeLimit) {
            throw SetupFailure::FromUtf8(slot.tooLarge).WithKey(std::string(slot.tooLargeKey));
        }
        compiled.push_back({slot.address, area.encode()});
    }

    // Sorting by address lets compile order differ from flash order; stable_sort keeps the given
    // order among slots that share an address.
    std::stable_sort(
        compiled.begin(), compiled.end(),
        [](const CompiledArea& a, const CompiledArea& b) { return a.address < b.address; });
    CFlashImage image;
    for (const CompiledArea& area : compiled) {
        image.Seek(area.address);
        image.Write(area.bytes);
    }
    return image;
}

void WriteSetupFile(const CFlashImage& image, const std::filesystem::path& path) {
    std::ostringstream text;
    image.WriteSRecords(text, false);
    std::error_code reason;
    // WriteFileAtomically reports failure through reason rather than throwing, and the failure
    // detail carries that system reason.
    if (!WriteFileAtomically(path, text.str(), reason)) {
        throw SetupFailure(ToCp1251("Не удается открыть файл " + path.string() + "."))
            .WithDetail(FileDetail(path, reason));
    }
}

std::filesystem::path DefaultSetupPath() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    // The error_code overload does not throw, so an unreadable folder falls back to the bare name.
    return error ? std::filesystem::path("loc_.s19") : folder / "loc_.s19";
}

std::optional<std::filesystem::path> RunSaveSetupCommand(KeyMap& keys, UserDialogs& dialogs) {
    std::vector<SetupAreaSlot> areas = StandardSetupAreas();
    return RunSaveSetupCommand(keys, dialogs, areas);
}

std::optional<std::filesystem::path> RunSaveSetupCommand(KeyMap& keys, UserDialogs& dialogs,
                                                         std::span<SetupAreaSlot> areas) {
    try {
        // The areas are compiled before the user is asked, so a settings error never leaves a
        // file behind.
        const CFlashImage image = CompileSetup(keys, areas);
        const std::optional<std::filesystem::path> path =
            dialogs.AskSavePath({DefaultSetupPath(), kSetupFilters, FileKind::kSetup, "s19"});
        if (path) {
            WriteSetupFile(image, *path);
        }
        // A cancelled dialog returns an empty path and nothing is written.
        return path;
    } catch (const SetupFailure& failure) {
        // The failure is only shown; the command then returns no path.
        dialogs.ShowFailure(failure);
    }
    return std::nullopt;
}

}  // namespace quillon
