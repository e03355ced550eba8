// The brivel program itself over the simulated target, as separate processes: two runs on one
// flash file, and a flash file its user may not write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapters/ezport_flash.h"
#include "adapters/testing/umockdev/brivel_process.h"
#include "core/testing/srec_text.h"
#include "core/testing/temp_folder.h"

extern char** environ;

namespace brivel {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::BrivelRun;
using testing::Counting;
using testing::ReadFileBytes;
using testing::S3Records;
using testing::TempFolder;

std::vector<std::string> Environment() {
    std::vector<std::string> environment;
    for (char** at = environ; *at != nullptr; ++at) {
        environment.push_back(*at);
    }
    return environment;
}

BrivelRun Brivel(const TempFolder& folder, std::vector<std::string> arguments,
                 bool withoutFileRights = false) {
    return testing::RunBrivel(
        {std::move(arguments), Environment(), folder.Path(), 120000, withoutFileRights});
}

// Whether a process holds a flock on the file, as /proc/locks shows it.
bool Locked(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, device;
        fields >> number >> kind >> mode >> access >> pid >> device;
        if (kind == "FLOCK" &&
            device.substr(device.rfind(':') + 1) == std::to_string(info.st_ino)) {
            return true;
        }
    }
    return false;
}

bool Holds(const Bytes& flash, uint32_t address, const Bytes& data) {
    return flash.size() >= address + data.size() &&
           std::equal(data.begin(), data.end(), flash.begin() + address);
}

class TwoRuns : public ::testing::TestWithParam<const char*> {};

// The first run programs half the flash; the second, started once the first holds the flash
// file, is refused as busy and leaves the first run's image whole. Before runs held their
// target, both ended with 0 and the later save lost the other's image.
TEST_P(TwoRuns, ASecondRunOnTheSameFlashFileIsRefused) {
    TempFolder folder;
    const std::string flash = folder.File("flash.bin");
    const std::string device = std::string("-Psim-") + GetParam() + ":" + flash;
    const Bytes big = Counting(128 * 1024, 3);
    const Bytes small = Counting(300, 0x80);
    folder.Write("big.s19", S3Records(0, big));
    folder.Write("small.s19", S3Records(0x3F800, small));
    ASSERT_EQ(Brivel(folder, {device, "-t", "8"}).exitStatus, 0);  // the erased flash file

    BrivelRun first;
    std::thread firstRun([&] { first = Brivel(folder, {device, "-w", "big.s19", "-v"}); });
    bool held = false;
    for (int i = 0; i < 4000 && !held; ++i) {
        held = Locked(flash);
        if (!held) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const BrivelRun second = Brivel(folder, {device, "-w", "small.s19", "-v"});
    firstRun.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(first.exitStatus, 0) << first.output;
    EXPECT_EQ(second.exitStatus, 255) << second.output;
    EXPECT_NE(second.output.find("Не удается получить доступ к программатору!\r\n"
                                 "Имитатор занят: его файл памяти использует другой запуск "
                                 "программы.\r\n"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("Fclk"), std::string::npos) << second.output;
    const Bytes after = ReadFileBytes(flash);
    EXPECT_TRUE(Holds(after, 0, big));
    EXPECT_TRUE(Holds(after, 0x3F800, Bytes(300, 0xFF)));
    // Then the second one's turn: both images are kept.
    EXPECT_EQ(Brivel(folder, {device, "-w", "small.s19", "-v"}).exitStatus, 0);
    EXPECT_TRUE(Holds(ReadFileBytes(flash), 0, big));
    EXPECT_TRUE(Holds(ReadFileBytes(flash), 0x3F800, small));
}

INSTANTIATE_TEST_SUITE_P(SimulatedTargets, TwoRuns, ::testing::Values("ftdi", "usb"),
                         [](const auto& info) { return std::string(info.param); });

// A flash file the user may not write is refused to a run that would change it, as the file
// system refuses it, and read as it is by a run that only reads.
TEST(SimulatedFlashFile, ThatTheUserMayNotWriteIsOnlyRead) {
    TempFolder folder;
    const Bytes before(EzPortFlash::kSize, 0x5A);
    const std::string flash = folder.Write("flash.bin", before);
    ASSERT_EQ(::chmod(flash.c_str(), 0444), 0);
    folder.Write("loc_.s19", S3Records(0x3E800, Bytes(16, 0x5A)));
    const BrivelRun write = Brivel(folder, {"-Psim-usb:" + flash, "-w", "loc_.s19"}, true);
    EXPECT_EQ(write.exitStatus, 255) << write.output;
    EXPECT_NE(write.output.find("Не удается открыть файл памяти имитатора \"" + flash +
                                "\": Permission denied"),
              std::string::npos)
        << write.output;
    const BrivelRun erase = Brivel(folder, {"-Psim-ftdi:" + flash, "-b"}, true);
    EXPECT_EQ(erase.exitStatus, 255) << erase.output;
    const BrivelRun compare =
        Brivel(folder, {"-Psim-ftdi:" + flash, "-vo", "-w", "loc_.s19"}, true);
    EXPECT_EQ(compare.exitStatus, 0) << compare.output;
    const BrivelRun read = Brivel(folder, {"-Psim-usb:" + flash, "-rs", "unit.s19"}, true);
    EXPECT_EQ(read.exitStatus, 0) << read.output;
    EXPECT_TRUE(ReadFileBytes(flash) == before);
    struct stat info;
    ASSERT_EQ(::stat(flash.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
}

}  // namespace
}  // namespace brivel
