// brivel -vo over both simulated targets, which verify in the longest reads their adapter
// takes (64 KiB over FTDI, 65535 bytes over the USB programmer): one byte of the flash differs,
// at the edges of those reads and of the file's runs and at seeded random addresses, and the
// run names exactly that byte, what was read and what was expected.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "adapters/backends.h"
#include "adapters/ezport_flash.h"
#include "core/console.h"
#include "core/main_flow.h"
#include "core/testing/srec_text.h"
#include "core/testing/temp_folder.h"
#include "core/testing/virtual_clock.h"

namespace brivel {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern() {
    Bytes flash(EzPortFlash::kSize);
    for (uint32_t i = 0; i < flash.size(); ++i) {
        flash[i] = static_cast<uint8_t>((i * 31 + (i >> 8) * 17) % 251);
    }
    return flash;
}

// Two runs, with a gap between them: 0x00000-0x1FFFF and 0x20100-0x3FFFF.
constexpr uint32_t kGapStart = 0x20000;
constexpr uint32_t kGapEnd = 0x20100;

class VerifyRun : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { m_clock.SetTickStep(1); }

    testing::TempFolder m_folder;
    VirtualClock m_clock;
    ScopedClock m_scope{m_clock};
};

TEST_P(VerifyRun, NamesTheByteThatDiffersWhereverItLies) {
    const Bytes pattern = Pattern();
    const std::string image = m_folder.Write(
        "image.s19",
        testing::S3Records(0, Bytes(pattern.begin(), pattern.begin() + kGapStart)) +
            testing::S3Records(kGapEnd, Bytes(pattern.begin() + kGapEnd, pattern.end())));
    std::vector<uint32_t> addresses = {0,       0xFFFE,  0xFFFF,  0x10000, 0x1FFFD,
                                       0x1FFFE, 0x1FFFF, 0x20100, 0x2FFFB, 0x3FFFF};
    std::mt19937 random(25);
    while (addresses.size() < 16) {
        const uint32_t address = random() % EzPortFlash::kSize;
        if (address < kGapStart || address >= kGapEnd) {
            addresses.push_back(address);
        }
    }
    const BackendFactory factory = [](const std::string& name) {
        return MakeSimulatedBackend(name);
    };
    for (const uint32_t address : addresses) {
        Bytes flash = pattern;
        flash[address] ^= 0xA5;
        const std::string flashFile = m_folder.Write("flash.bin", flash);
        StringConsole console("UTF-8");
        const int status = RunProgrammer({std::string(GetParam()) + flashFile, "-w", image, "-vo"},
                                         factory, console);
        char expected[128];
        std::snprintf(expected, sizeof expected,
                      "\r\nОшибка сравнения по адресу 0x%08X прочитано 0x%02X вместо 0x%02X.",
                      address, flash[address], pattern[address]);
        EXPECT_EQ(status, -1) << "0x" << std::hex << address;
        EXPECT_NE(console.ErrorText().find(expected), std::string::npos)
            << "0x" << std::hex << address << "\n"
            << console.Text();
    }
}

INSTANTIATE_TEST_SUITE_P(SimulatedTargets, VerifyRun,
                         ::testing::Values("-Psim-ftdi:", "-Psim-usb:"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "FTDI" : "USB");
                         });

}  // namespace
}  // namespace brivel
