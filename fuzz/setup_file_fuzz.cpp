// A setup file of any text through the reader, the inspector and the import, as --dump and
// "Load Setup" run them, with Save Setup's judgement of the tree the import gives.
//
// Properties: nothing crashes or hangs; --dump finds the file sound exactly when the import
// loads it; a loaded file compiles, through the schedule file the import wrote, into the file's
// own three areas byte for byte, or the import said which areas would differ, and exactly those.
// The import's tree starts with every value changed from the window's start, so the values the
// areas do not hold, which the import leaves alone, take no part in what Save Setup writes; the
// judge compiles a tree as the window starts with it.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/save_setup_judge.h"
#include "format/area_frame.h"
#include "format/area_places.h"
#include "fuzz_check.h"
#include "image/save_setup.h"
#include "inspect/load_setup.h"
#include "inspect/setup_verdict.h"
#include "process_folder.h"
#include "resettable_tree.h"
#include "settings/setup_entry.h"
#include "settings/setup_failure.h"
#include "settings/user_dialogs.h"

namespace {

namespace fs = std::filesystem;

const ProcessFolder& Files() {
    static const ProcessFolder folder("setup_file_fuzz");
    return folder;
}

// Every value away from the window's start: lists on another item, boxes flipped, texts and
// passwords that Save Setup would refuse wherever it read them.
void ChangeEveryValue(quillon::KeyMap& keys) {
    for (auto [key, entry] : keys.Entries()) {
        switch (entry.GetKind()) {
            case quillon::EntryKind::kCombo:
                entry.SetSelection(entry.GetSelection() == 1 ? 0 : 1);
                break;
            case quillon::EntryKind::kCheck:
                entry.SetCheck(entry.GetCheck() == 0 ? 1 : 0);
                break;
            case quillon::EntryKind::kAddress:
                entry.SetText("10.20.30.40");
                break;
            case quillon::EntryKind::kPassword:
                for (size_t i = 0; i < entry.GetControlCount(); ++i) {
                    entry.SetPassword(static_cast<int>(i), "x");
                }
                break;
            case quillon::EntryKind::kEmpty:
                break;
            default:
                entry.SetText("x");
                break;
        }
    }
}

// The window's dialogs: the schedule table goes to a file of the folder; what is shown is kept.
class Dialogs final : public quillon::UserDialogs {
public:
    using UserDialogs::ShowMessage;
    void ShowMessage(std::string_view, std::string_view) override { ++messages; }
    void ShowNote(std::string_view) override {}
    quillon::SaveAnswer AskSaveChanges() override { return quillon::SaveAnswer::kDiscard; }
    std::optional<fs::path> AskSavePath(const quillon::FileQuestion&) override {
        return Files().Path() / "schedule.bin";
    }
    std::optional<fs::path> AskOpenPath(const quillon::FileQuestion&) override {
        return std::nullopt;
    }

    int messages = 0;
};

std::span<const uint8_t> AreaOf(std::span<const uint8_t> run) {
    if (run.size() < quillon::format::kAreaFrameSize) {
        return run;
    }
    const size_t total = quillon::format::ReadU16(run, quillon::format::kTotalField);
    return run.first(std::min(total, run.size()));
}

std::span<const uint8_t> WrittenRun(const quillon::CFlashImage& image, uint32_t base) {
    for (const quillon::CImageSegment& segment : image.Segments()) {
        if (base >= segment.start && base < segment.End()) {
            return std::span<const uint8_t>(segment.data).subspan(base - segment.start);
        }
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The judge's tree, as the window starts.
    static ResettableTree scratch;
    const quillon::inspect::SaveSetupJudge judge =
        [](const quillon::inspect::SetupFileReport& report,
           const quillon::inspect::SetupImport& import) {
            scratch.Reset();
            return quillon::JudgeSaveSetup(report, import, scratch.Keys());
        };

    // --dump.
    const quillon::inspect::SetupFileVerdict verdict =
        quillon::inspect::JudgeSetupFile(text, judge);
    std::ostringstream report;
    quillon::inspect::PrintSetupReport(verdict.report, "fuzz.s19", report, verdict.differences);
    FUZZ_CHECK(verdict.Sound() == verdict.import.problems.empty());
    FUZZ_CHECK(!verdict.saveSetupFailure || !verdict.Sound());
    FUZZ_CHECK(verdict.differences.empty() || verdict.Sound());

    // "Load Setup" of the same file into a tree whose other values all differ.
    const fs::path file = Files().Path() / "fuzz.s19";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    static ResettableTree tree(ChangeEveryValue);
    tree.Reset();
    Dialogs dialogs;
    const std::optional<fs::path> loaded =
        quillon::inspect::RunLoadSetupCommand(tree.Keys(), dialogs, file, judge);
    FUZZ_CHECK(loaded.has_value() == verdict.Sound());
    if (!loaded) {
        FUZZ_CHECK(dialogs.messages == 1);
        return 0;
    }
    FUZZ_CHECK(dialogs.messages == (verdict.differences.empty() ? 0 : 1));

    // Save Setup of the loaded tree, reading the schedule file the import wrote.
    std::vector<quillon::SetupAreaSlot> areas = quillon::StandardSetupAreas();
    quillon::CFlashImage written;
    try {
        written = quillon::CompileSetup(tree.Keys(), areas);
    } catch (const quillon::SetupFailure& failure) {
        std::fprintf(stderr, "Save Setup refused a loaded file: %s\n", failure.what());
        FUZZ_CHECK(false);
    }
    size_t differing = 0;
    for (const quillon::format::AreaPlace& place : quillon::format::kAreaPlaces) {
        const std::span<const uint8_t> given =
            AreaOf(verdict.report.file.image.RunFrom(place.base));
        const std::span<const uint8_t> compiled = AreaOf(WrittenRun(written, place.base));
        if (!std::equal(given.begin(), given.end(), compiled.begin(), compiled.end())) {
            ++differing;
        }
    }
    FUZZ_CHECK(differing == verdict.differences.size());
    return 0;
}
