// Ctrl-C during a run over the simulated target: the signal is raised at a chosen call of the
// adapter's seam, in each pass and over both transports. The run must end like a failure
// (exit -1, EzPort mode left, the adapter closed), keep the flash file as the flash now stands,
// leave no temporary file, and say which sectors it erased and how many bytes it programmed,
// which is checked against the flash file byte for byte.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adapters/backends.h"
#include "adapters/ezport_flash.h"
#include "adapters/testing/signal_seams.h"
#include "core/console.h"
#include "core/main_flow.h"
#include "core/testing/srec_text.h"
#include "core/testing/temp_folder.h"
#include "core/testing/virtual_clock.h"

namespace brivel {
namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using testing::FileRecords;
using testing::ReadFileBytes;
using testing::TempFolder;

enum class Transport { kFtdi, kUsb };

const char* Name(Transport transport) {
    return transport == Transport::kFtdi ? "FTDI" : "USB";
}

void PrintTo(Transport transport, std::ostream* out) {
    *out << Name(transport);
}

// Three sectors and a page split at 0x1000, and the local area: 5300 bytes in 166 records.
FileRecords Image() {
    FileRecords records;
    for (uint32_t at = 0; at < 5000; at += 32) {
        records.push_back({0x1000 + at, testing::Counting(std::min(32u, 5000 - at), at / 32)});
    }
    for (uint32_t at = 0; at < 300; at += 32) {
        records.push_back({0x3F800 + at, testing::Counting(std::min(32u, 300 - at), 0x80)});
    }
    return records;
}

// Old data in every sector the image touches and one it does not; or the image itself.
Bytes FlashBefore(bool holdingTheImage) {
    Bytes flash(EzPortFlash::kSize, 0xFF);
    std::fill(flash.begin() + 0x1000, flash.begin() + 0x2800, 0x00);
    std::fill(flash.begin() + 0x3F800, flash.end(), 0x11);
    std::fill(flash.begin() + 0x8000, flash.begin() + 0x8100, 0x22);
    if (holdingTheImage) {
        for (const auto& [address, data] : Image()) {
            std::copy(data.begin(), data.end(), flash.begin() + address);
        }
    }
    return flash;
}

// The image's 22 pages go out in batches over FTDI, one request each over the USB programmer:
// a signal at the second call lets that batch or page finish and stops the pass after it. Its
// two runs are verified in two reads, each with its status read: a signal at the status read
// after the first read stops the pass before the second.
struct Case {
    const char* name;
    Lines options;         // before -w FILE; "-r" runs read into out.s19 instead
    bool holdingTheImage;  // the flash holds the file before the run
    const char* header;    // the interruption comes this many calls after this is printed
    uint32_t callsAfter;
    const char* expected;  // a line the message must hold
};

const Case kCases[] = {
    {"ClockConfiguration", {"-v"}, false, "Fsys=", 1, "Флэш-память не изменена.\r\n"},
    {"SectorErase", {"-v"}, false, "Стираем сектора...", 12, "Стерты сектора: 0x00001000-0x00001"},
    {"Programming", {"-v"}, false, "Программируем ", 1, "Флэш-память не содержит файл "},
    {"Verify",
     {"-v"},
     false,
     "Проверяем ",
     1,
     "Файл запрограммирован полностью, проверка не завершена."},
    {"VerifyOnly", {"-vo"}, true, "Проверяем ", 1, "Сравнение не завершено."},
    {"BulkErase",
     {"-b", "-v"},
     false,
     "Стираем весь объем памяти...",
     1,
     "Стерта вся флэш-память."},
    {"Reading", {"-r"}, true, "Читаем ", 4, "Файл \""},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class InterruptedRun : public ::testing::TestWithParam<std::tuple<Transport, Case>> {
protected:
    void SetUp() override { m_clock.SetTickStep(1); }

    TempFolder m_folder;
    VirtualClock m_clock;
    ScopedClock m_scope{m_clock};
};

TEST_P(InterruptedRun, EndsLikeAFailureAndSaysWhatTheFlashHolds) {
    const auto& [transport, c] = GetParam();
    const FileRecords records = Image();
    std::string text;
    for (const auto& [address, data] : records) {
        text += testing::SRecord('3', address, data);
    }
    const std::string image = m_folder.Write("image.s19", text);
    const Bytes before = FlashBefore(c.holdingTheImage);
    const std::string flashFile = m_folder.Write("flash.bin", before);
    const std::string out = m_folder.Write("out.s19", std::string("old contents"));
    Lines args = {std::string(transport == Transport::kFtdi ? "-Psim-ftdi:" : "-Psim-usb:") +
                  flashFile};
    if (c.options == Lines{"-r"}) {
        args.insert(args.end(), {"-r", out});
    } else {
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-w", image});
    }

    StringConsole console("UTF-8");
    testing::SignalPlan plan;
    testing::TargetState state;
    uint32_t calls = 0;
    plan.Arm(SIGINT, [&] {
        return console.Text().find(c.header) != std::string::npos && ++calls > c.callsAfter;
    });
    SimulatedSeams seams;
    seams.ftdi = [&](D2xx& emulator) {
        return std::make_unique<testing::SignallingD2xx>(dynamic_cast<MpsseEmulator&>(emulator),
                                                         plan, state);
    };
    seams.usb = [&](UsbPipes& emulator) {
        return std::make_unique<testing::SignallingPipes>(
            dynamic_cast<UsbProgrammerEmulator&>(emulator), plan, state);
    };
    const BackendFactory factory = [&](const std::string& name) {
        return MakeSimulatedBackend(name, seams);
    };
    RunOutcome outcome;
    const int status = RunProgrammer(args, factory, console, &outcome);
    const std::string& output = console.Text();

    ASSERT_TRUE(plan.Raised()) << output;
    EXPECT_EQ(status, -1) << output;
    EXPECT_EQ(outcome.signal, SIGINT);
    EXPECT_NE(console.ErrorText().find("Работа прервана сигналом SIGINT.\r\n"), std::string::npos)
        << output;
    EXPECT_NE(console.ErrorText().find(c.expected), std::string::npos) << output;
    // The pass that the signal stopped does not say it is done.
    EXPECT_EQ(output.find(" ok...", output.rfind(c.header)), std::string::npos) << output;
    // The target was released: EzPort mode left, the adapter closed, its drivers off.
    ASSERT_TRUE(state.seen);
    EXPECT_FALSE(state.inEzPortMode);
    EXPECT_FALSE(state.adapterOpen);
    EXPECT_FALSE(state.driversOn);
    // The message against the flash file as it stands.
    std::string problem;
    const auto described = testing::DescribedFlash(before, records, output, problem);
    ASSERT_TRUE(described.has_value()) << problem << "\n" << output;
    EXPECT_TRUE(ReadFileBytes(flashFile) == *described) << output;
    // Nothing left behind, and a file that was to be read into stays as it was.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"flash.bin", "image.s19", "out.s19"}));
    EXPECT_EQ(ReadFileBytes(out),
              Bytes({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
}

INSTANTIATE_TEST_SUITE_P(Passes, InterruptedRun,
                         ::testing::Combine(::testing::Values(Transport::kFtdi, Transport::kUsb),
                                            ::testing::ValuesIn(kCases)),
                         [](const ::testing::TestParamInfo<InterruptedRun::ParamType>& info) {
                             return std::string(Name(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace brivel
