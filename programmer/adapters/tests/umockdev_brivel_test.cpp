// The brivel program itself, with its unmodified libusb and libftdi1, over an FT2232H and the
// USB programmer that a umockdev testbed fakes below libusb: sysfs, the usbfs nodes and every
// control and bulk transfer, answered by the emulators of the chip and of the programmer's
// firmware. What crosses libusb is what a real adapter would see.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "adapters/testing/signal_seams.h"
#include "adapters/testing/umockdev/brivel_process.h"
#include "adapters/testing/umockdev/ft2232h_device.h"
#include "adapters/testing/umockdev/usb_programmer_device.h"
#include "adapters/testing/umockdev/usb_testbed.h"
#include "core/testing/srec_text.h"
#include "core/testing/temp_folder.h"

namespace brivel {
namespace {

using testing::BrivelRun;
using testing::Ft2232hDevice;
using testing::TempFolder;
using testing::UsbNodeFaults;
using testing::UsbProgrammerDevice;
using testing::UsbTestbed;
using Bytes = std::vector<uint8_t>;

constexpr const char* kProgrammerPort = "1-4.2";
constexpr const char* kFtdiPort = "1-3";
constexpr const char* kProgrammerName = "-Pusb:1-4.2:vid_0438&pid_0f10&mi_02";
constexpr const char* kFtdiName = "-PFTDI_04036010_A1B2C3D4A";

// A setup file's shape: the local area at the start of the setup areas and a table two
// sectors on, neither a whole number of pages.
struct Image {
    struct Block {
        uint32_t address;
        Bytes data;
    };
    std::vector<Block> blocks;

    std::string Records() const {
        std::string text = "S0030000FC\r\n";
        for (const Block& block : blocks) {
            text += testing::S3Records(block.address, block.data);
        }
        return text + "S70500000000FA\r\n";
    }
    // The S3 records of Records() in file order.
    testing::FileRecords Data() const {
        testing::FileRecords records;
        for (const Block& block : blocks) {
            for (std::size_t at = 0; at < block.data.size(); at += 32) {
                const std::size_t n = std::min<std::size_t>(32, block.data.size() - at);
                records.push_back({block.address + static_cast<uint32_t>(at),
                                   Bytes(block.data.begin() + static_cast<long>(at),
                                         block.data.begin() + static_cast<long>(at + n))});
            }
        }
        return records;
    }
    // The flash as the run must leave it: the image's bytes, 0xFF elsewhere.
    Bytes Flash() const {
        Bytes flash(EzPortFlash::kSize, 0xFF);
        for (const Block& block : blocks) {
            std::copy(block.data.begin(), block.data.end(), flash.begin() + block.address);
        }
        return flash;
    }
};

const Image kSetupImage = {
    {{0x3E800, testing::Counting(1500, 7)}, {0x3F800, testing::Counting(300, 0x80)}}};

// The two adapter kinds, each by the name a user gives after -P.
enum class Adapter { kUsbProgrammer, kFt2232h };

std::string AdapterName(const ::testing::TestParamInfo<Adapter>& info) {
    return info.param == Adapter::kUsbProgrammer ? "UsbProgrammer" : "Ft2232h";
}

// Both adapters plugged into one testbed, as on a bench with both attached; the run names the
// one under test.
class UmockdevBrivelTest : public ::testing::TestWithParam<Adapter> {
protected:
    void Plug(UsbNodeFaults faults = {}) {
        const bool usb = GetParam() == Adapter::kUsbProgrammer;
        m_testbed.Plug(kProgrammerPort, 5, m_programmer, usb ? faults : UsbNodeFaults{});
        m_testbed.Plug(kFtdiPort, 3, m_ftdi, usb ? UsbNodeFaults{} : faults);
    }

    const char* Port() const {
        return GetParam() == Adapter::kUsbProgrammer ? kProgrammerPort : kFtdiPort;
    }
    const char* NameOption() const {
        return GetParam() == Adapter::kUsbProgrammer ? kProgrammerName : kFtdiName;
    }
    EzPortFlash& Flash() {
        return GetParam() == Adapter::kUsbProgrammer ? m_programmer.Flash() : m_ftdi.Flash();
    }

    // Runs brivel on the adapter under test with the options that follow -P.
    BrivelRun Run(std::vector<std::string> options, bool withoutFileRights = false) {
        options.insert(options.begin(), NameOption());
        return RunPlain(std::move(options), withoutFileRights);
    }
    BrivelRun RunPlain(std::vector<std::string> arguments, bool withoutFileRights = false) {
        return testing::RunBrivel({std::move(arguments), m_testbed.ChildEnvironment(),
                                   m_folder.Path(), kBoundMs, withoutFileRights});
    }

    // The flash once the program has gone: the node's lock orders the reads after the
    // testbed thread's last transfer.
    Bytes FlashAfterRun() {
        m_testbed.Log(Port());
        return Flash().Memory();
    }

    static constexpr uint32_t kBoundMs = 60000;
    TempFolder m_folder;
    UsbProgrammerDevice m_programmer;
    Ft2232hDevice m_ftdi{"A1B2C3D4"};
    UsbTestbed m_testbed;  // after its devices, which must outlive it
};

using UmockdevListTest = UmockdevBrivelTest;

TEST_P(UmockdevListTest, ListsBothAdaptersByTheNamesTheReadmeDocuments) {
    Plug();
    const BrivelRun run = RunPlain({"-P"});
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_NE(run.output.find("Список программаторов:\r\n"
                              "--------------------------------------------------\r\n"
                              "\"usb:1-4.2:vid_0438&pid_0f10&mi_02\" - Rev_0102\r\n"
                              "FTDI_4036010_A1B2C3D4A\r\n"
                              "FTDI_4036010_A1B2C3D4B\r\n"
                              "--------------------------------------------------\r\n"),
              std::string::npos)
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(Bench, UmockdevListTest, ::testing::Values(Adapter::kUsbProgrammer),
                         AdapterName);

// One whole run: what the flash holds before, the options, what it must hold after.
struct RunCase {
    const char* name;
    std::vector<std::string> options;
    const Image* image;
    bool flashHoldsImageBefore;
    bool dirtyBefore;  // a byte outside the image programmed to 0x00 before the run
};

const Image kFullImage = {{{0, testing::Counting(EzPortFlash::kSize, 3)}}};

const RunCase kRunCases[] = {
    {"WriteVerify", {"-w", "loc_.s19", "-v"}, &kSetupImage, false, false},
    {"BulkEraseWriteVerify", {"-b", "-w", "loc_.s19", "-v"}, &kSetupImage, false, true},
    {"VerifyOnly", {"-vo", "-w", "loc_.s19"}, &kSetupImage, true, false},
    {"WholeFlash", {"-w", "loc_.s19", "-v"}, &kFullImage, false, false},
};

// Each case on each adapter is a test of its own, so that ctest spreads them.
class UmockdevRunTest : public ::testing::TestWithParam<std::tuple<Adapter, RunCase>> {};

TEST_P(UmockdevRunTest, LeavesTheFlashEqualToTheFile) {
    const auto& [adapter, c] = GetParam();
    TempFolder folder;
    UsbProgrammerDevice programmer;
    Ft2232hDevice ftdi("A1B2C3D4");
    UsbTestbed testbed;
    testbed.Plug(kProgrammerPort, 5, programmer);
    testbed.Plug(kFtdiPort, 3, ftdi);
    const bool usb = adapter == Adapter::kUsbProgrammer;
    EzPortFlash& flash = usb ? programmer.Flash() : ftdi.Flash();
    const Bytes expected = c.image->Flash();
    if (c.flashHoldsImageBefore) {
        flash.Memory() = expected;
    }
    if (c.dirtyBefore) {
        flash.Memory()[0x100] = 0x00;
    }
    folder.Write("loc_.s19", c.image->Records());
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.begin(), usb ? kProgrammerName : kFtdiName);
    const BrivelRun run =
        testing::RunBrivel({arguments, testbed.ChildEnvironment(), folder.Path(), 120000, false});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    testbed.Log(usb ? kProgrammerPort : kFtdiPort);
    EXPECT_TRUE(flash.Memory() == expected);
    if (usb) {
        EXPECT_EQ(programmer.Firmware().ProtocolErrors(), 0u);
        EXPECT_EQ(programmer.UnterminatedRequests(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, UmockdevRunTest,
                         ::testing::Combine(::testing::Values(Adapter::kUsbProgrammer,
                                                              Adapter::kFt2232h),
                                            ::testing::ValuesIn(kRunCases)),
                         [](const ::testing::TestParamInfo<UmockdevRunTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param) == Adapter::kUsbProgrammer
                                                    ? "UsbProgrammer"
                                                    : "Ft2232h") +
                                    "_" + std::get<1>(info.param).name;
                         });

TEST_P(UmockdevBrivelTest, VerifyOnlyReportsTheFirstDifferentByte) {
    Plug();
    Flash().Memory() = kSetupImage.Flash();
    Flash().Memory()[0x3F805] = 0x00;
    m_folder.Write("loc_.s19", kSetupImage.Records());
    const BrivelRun run = Run({"-vo", "-w", "loc_.s19"});
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_NE(run.output.find("Ошибка сравнения по адресу 0x0003F805 прочитано 0x00 вместо 0x85."),
              std::string::npos)
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(Adapters, UmockdevBrivelTest,
                         ::testing::Values(Adapter::kUsbProgrammer, Adapter::kFt2232h),
                         AdapterName);

// Faults only the real path has, each below libusb. Every one ends the run with its message
// and exit status 255, within a bound, on both adapters. The faults during programming start
// once the flash has taken its third page, whatever the transfers look like.
struct FaultCase {
    const char* name;
    bool denyAccess;
    bool claimRefused;
    testing::UsbNodeFault fault;
    const char* message;
};

constexpr const char* kNoAccess = "Не удается получить доступ к программатору!\r\n";
constexpr const char* kInterfaceError = "\r\nОшибка 1 - \"Ошибка интерфейса\".\r\n";

const FaultCase kFaultCases[] = {
    {"NodeNotAccessible", true, false, testing::UsbNodeFault::kNone,
     "Не удается получить доступ к программатору!\r\nНет прав доступа к устройству: установите "
     "правило udev для программатора (см. README).\r\n"},
    {"ClaimRefused", false, true, testing::UsbNodeFault::kNone,
     "Не удается получить доступ к программатору!\r\nУстройство занято другой программой.\r\n"},
    {"UnpluggedWhileProgramming", false, false, testing::UsbNodeFault::kUnplug, kInterfaceError},
    {"BulkTransferTimesOut", false, false, testing::UsbNodeFault::kTimeOut, kInterfaceError},
    {"ShortPacket", false, false, testing::UsbNodeFault::kShortPacket, kInterfaceError},
};

class UmockdevFaultTest : public ::testing::TestWithParam<std::tuple<Adapter, FaultCase>> {};

TEST_P(UmockdevFaultTest, EndsTheRunWithItsMessageAndExitStatus255) {
    const auto& [adapter, c] = GetParam();
    TempFolder folder;
    UsbProgrammerDevice programmer;
    Ft2232hDevice ftdi("A1B2C3D4");
    UsbTestbed testbed;
    const bool usb = adapter == Adapter::kUsbProgrammer;
    EzPortFlash& flash = usb ? programmer.Flash() : ftdi.Flash();
    UsbNodeFaults faults;
    faults.claimRefused = c.claimRefused;
    faults.fault = c.fault;
    faults.when = [&flash] { return flash.ProgramCount() >= 3; };
    testbed.Plug(kProgrammerPort, 5, programmer, usb ? faults : UsbNodeFaults{});
    testbed.Plug(kFtdiPort, 3, ftdi, usb ? UsbNodeFaults{} : faults);
    if (c.denyAccess) {
        testbed.DenyAccess(usb ? kProgrammerPort : kFtdiPort);
    }
    folder.Write("loc_.s19", kSetupImage.Records());
    const BrivelRun run =
        testing::RunBrivel({{usb ? kProgrammerName : kFtdiName, "-w", "loc_.s19", "-v"},
                            testbed.ChildEnvironment(),
                            folder.Path(),
                            60000,
                            c.denyAccess});
    EXPECT_FALSE(run.killed) << "still running after 60 s:\n" << run.output;
    EXPECT_EQ(run.exitStatus, 255) << run.output;
    // Every wait below the seams is bounded by about 2 s; the run's clean-up makes a few.
    EXPECT_LT(run.elapsedMs, 30000u);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(" ok..."), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Adapters, UmockdevFaultTest,
                         ::testing::Combine(::testing::Values(Adapter::kUsbProgrammer,
                                                              Adapter::kFt2232h),
                                            ::testing::ValuesIn(kFaultCases)),
                         [](const ::testing::TestParamInfo<UmockdevFaultTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param) == Adapter::kUsbProgrammer
                                                    ? "UsbProgrammer"
                                                    : "Ft2232h") +
                                    "_" + std::get<1>(info.param).name;
                         });

// The adapter under test as a test of its own sees it: its flash, whether it still holds the
// target, and the testbed port. Both adapters are plugged in.
struct Bench {
    explicit Bench(Adapter adapter, UsbNodeFaults faults = {})
        : usb(adapter == Adapter::kUsbProgrammer) {
        testbed.Plug(kProgrammerPort, 5, programmer, usb ? faults : UsbNodeFaults{});
        testbed.Plug(kFtdiPort, 3, ftdi, usb ? UsbNodeFaults{} : faults);
    }
    EzPortFlash& Flash() { return usb ? programmer.Flash() : ftdi.Flash(); }
    const char* Port() const { return usb ? kProgrammerPort : kFtdiPort; }
    const char* Name() const { return usb ? kProgrammerName : kFtdiName; }
    // EzPort mode left, and the adapter closed with its target drivers off.
    bool Released() {
        bool released = false;
        testbed.WithDevice(Port(), [&] {
            // The FTDI adapter lowers the auxiliary output (GPIOL1) only when it closes.
            released =
                !Flash().InEzPortMode() && (usb ? !programmer.Firmware().DriversOn()
                                                : (ftdi.ChannelA().LowByteValues() & 0x20) == 0);
        });
        return released;
    }
    BrivelRun Run(std::vector<std::string> options, std::function<void(pid_t)> started = {},
                  const std::string& in = "") {
        options.insert(options.begin(), Name());
        testing::BrivelLaunch launch{options, testbed.ChildEnvironment(),
                                     in.empty() ? folder.Path() : in};
        launch.started = std::move(started);
        return testing::RunBrivel(launch);
    }

    bool usb;
    TempFolder folder;
    UsbProgrammerDevice programmer;
    Ft2232hDevice ftdi{"A1B2C3D4"};
    UsbTestbed testbed;  // after its devices, which must outlive it
};

// Waits, with a bound, for something that the testbed's thread makes true.
template <typename Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class UmockdevTwoProgramsTest : public ::testing::TestWithParam<Adapter> {};

// A second program started while a first one programs the adapter is refused as the adapter
// is in use and sends it nothing; the first one ends as if alone. The first one is held in its
// third page program (the flash stays busy) until the second has ended; the page's 5 s
// time-out is ample for a program that is refused.
TEST_P(UmockdevTwoProgramsTest, ASecondProgramIsRefusedWhileTheFirstHoldsTheAdapter) {
    std::atomic<bool> holding = false;
    EzPortFlash* flash = nullptr;
    UsbNodeFaults faults;
    faults.beforeBulk = [&] {
        if (!holding && flash->ProgramCount() >= 3) {
            holding = true;
        }
    };
    Bench bench(GetParam(), faults);
    flash = &bench.Flash();
    // The flash itself takes the page: over the FT2232H the whole file goes out in one write.
    flash->SetStuckFromProgram(3);
    bench.folder.Write("loc_.s19", kSetupImage.Records());
    BrivelRun first;
    std::thread firstRun([&] { first = bench.Run({"-w", "loc_.s19", "-v"}); });
    uint32_t heldAt = 0;
    const auto release = [&] {
        bench.testbed.WithDevice(bench.Port(), [&] {
            heldAt = flash->ProgramCount();
            flash->SetStuckBusy(false);
        });
        firstRun.join();
    };
    if (!Eventually([&] { return holding.load(); })) {
        release();
        FAIL() << "the first program never reached its third page:\n" << first.output;
    }
    const uint64_t transfers = bench.testbed.Log(bench.Port()).bulkTransfers;
    TempFolder other;
    other.Write("other.s19", kSetupImage.Records());
    const BrivelRun second = bench.Run({"-w", "other.s19", "-v"}, {}, other.Path());
    // The first program polls the busy flash meanwhile; the second one sent no bulk transfer
    // of its own, as its claim was refused.
    const testing::UsbNodeLog log = bench.testbed.Log(bench.Port());
    release();
    EXPECT_EQ(heldAt, 3u) << "the first program was not held in its third page";
    EXPECT_EQ(second.exitStatus, 255) << second.output;
    EXPECT_NE(second.output.find("Не удается получить доступ к программатору!\r\n"
                                 "Устройство занято другой программой.\r\n"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(log.claimsRefused, 1u);
    EXPECT_GT(log.bulkTransfers, transfers);
    EXPECT_EQ(first.exitStatus, 0)
        << first.output << "\nthe second ran " << second.elapsedMs << " ms";
    bench.testbed.Log(bench.Port());
    EXPECT_TRUE(bench.Flash().Memory() == kSetupImage.Flash());
    EXPECT_TRUE(bench.Released());
}

// A program killed in the middle of a run leaves its transfers behind. The next program must
// never be handed one of them (which once corrupted its heap): it runs as if alone, or, where
// umockdev did not see the killed one's connection close, it finds the adapter still claimed.
TEST_P(UmockdevTwoProgramsTest, AProgramKilledMidRunLeavesNothingToTheNext) {
    std::atomic<pid_t> pid = 0;
    bool killed = false;
    EzPortFlash* flash = nullptr;
    UsbNodeFaults faults;
    faults.beforeBulk = [&] {
        if (!killed && pid != 0 && flash->ProgramCount() >= 3) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    };
    Bench bench(GetParam(), faults);
    flash = &bench.Flash();
    bench.folder.Write("loc_.s19", kSetupImage.Records());
    const BrivelRun first =
        bench.Run({"-w", "loc_.s19", "-v"}, [&](pid_t started) { pid = started; });
    ASSERT_EQ(first.signal, SIGKILL) << first.output;
    bench.testbed.Log(bench.Port());
    const Bytes left = bench.Flash().Memory();
    for (int run = 0; run < 3; ++run) {
        const BrivelRun next = bench.Run({"-w", "loc_.s19", "-v"});
        ASSERT_EQ(next.signal, 0) << next.output;
        bench.testbed.Log(bench.Port());
        if (next.exitStatus == 0) {
            EXPECT_TRUE(bench.Flash().Memory() == kSetupImage.Flash());
        } else {
            EXPECT_EQ(next.exitStatus, 255);
            EXPECT_NE(next.output.find("Устройство занято другой программой.\r\n"),
                      std::string::npos)
                << next.output;
            EXPECT_TRUE(bench.Flash().Memory() == left);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, UmockdevTwoProgramsTest,
                         ::testing::Values(Adapter::kUsbProgrammer, Adapter::kFt2232h),
                         AdapterName);

class UmockdevSignalTest : public ::testing::TestWithParam<Adapter> {};

// Ctrl-C sent to the program in the middle of its third page program: the run ends like a
// failure, the target released, and its message says what the flash now holds. The FT2232H's
// batch of eight pages holds the whole file, so there the program pass ends first.
TEST_P(UmockdevSignalTest, ACtrlCEndsTheRunAndSaysWhatTheFlashHolds) {
    std::atomic<pid_t> pid = 0;
    bool sent = false;
    EzPortFlash* flash = nullptr;
    UsbNodeFaults faults;
    faults.beforeBulk = [&] {
        if (!sent && pid != 0 && flash->ProgramCount() >= 3) {
            ::kill(pid, SIGINT);
            sent = true;
        }
    };
    Bench bench(GetParam(), faults);
    flash = &bench.Flash();
    std::fill(flash->Memory().begin() + 0x3E000, flash->Memory().end(), 0x00);
    const Bytes before = flash->Memory();
    bench.folder.Write("loc_.s19", kSetupImage.Records());
    const BrivelRun run =
        bench.Run({"-w", "loc_.s19", "-v"}, [&](pid_t started) { pid = started; });
    EXPECT_EQ(run.exitStatus, 255) << run.output;
    EXPECT_NE(run.output.find("Работа прервана сигналом SIGINT.\r\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(GetParam() == Adapter::kFt2232h
                                  ? "Файл запрограммирован полностью, проверка не завершена.\r\n"
                                  : "Флэш-память не содержит файл \"loc_.s19\" целиком.\r\n"),
              std::string::npos)
        << run.output;
    std::string problem;
    const auto described = testing::DescribedFlash(before, kSetupImage.Data(), run.output, problem);
    ASSERT_TRUE(described.has_value()) << problem << "\n" << run.output;
    bench.testbed.Log(bench.Port());
    EXPECT_TRUE(bench.Flash().Memory() == *described) << run.output;
    EXPECT_TRUE(bench.Released());
}

// A read stopped by Ctrl-C writes nothing; a second Ctrl-C ends the program at once, and takes
// its temporary file with it too.
TEST_P(UmockdevSignalTest, AReadStoppedByCtrlCLeavesNoFileBehind) {
    for (const int signals : {1, 2}) {
        std::atomic<pid_t> pid = 0;
        uint64_t transfers = 0;
        int sent = 0;
        UsbNodeFaults faults;
        faults.beforeBulk = [&] {
            if (pid != 0 && sent < signals &&
                ++transfers >= 20u + 4u * static_cast<uint64_t>(sent)) {
                ::kill(pid, SIGINT);
                ++sent;
            }
        };
        Bench bench(GetParam(), faults);
        bench.folder.Write("unit.s19", std::string("old contents"));
        const BrivelRun run = bench.Run({"-r", "unit.s19"}, [&](pid_t started) { pid = started; });
        if (signals == 1) {
            EXPECT_EQ(run.exitStatus, 255) << run.output;
            EXPECT_NE(run.output.find("Файл \"unit.s19\" не записан.\r\n"), std::string::npos)
                << run.output;
            EXPECT_TRUE(bench.Released());
        } else {
            EXPECT_EQ(run.signal, SIGINT) << run.output;
        }
        EXPECT_EQ(bench.folder.Names(),
                  (std::vector<std::string>{"brivel.err", "brivel.out", "unit.s19"}))
            << signals;
        EXPECT_EQ(testing::ReadFileBytes(bench.folder.File("unit.s19")),
                  Bytes({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, UmockdevSignalTest,
                         ::testing::Values(Adapter::kUsbProgrammer, Adapter::kFt2232h),
                         AdapterName);

// The name the list shows for an FTDI adapter opens it, like the eight-digit one.
TEST(UmockdevFt2232h, OpensByTheNameTheListShows) {
    Bench bench(Adapter::kFt2232h);
    bench.folder.Write("loc_.s19", kSetupImage.Records());
    const BrivelRun run = testing::RunBrivel({{"-PFTDI_4036010_A1B2C3D4A", "-w", "loc_.s19"},
                                              bench.testbed.ChildEnvironment(),
                                              bench.folder.Path()});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
}

// What each side of the FTDI seam must agree on: the requests libftdi1 makes for the D2XX
// set-up calls, as the chip receives them (wIndex 1 is channel A; the baud rate request that
// opening sends carries divisor bits in wIndex's high byte).
TEST(UmockdevFt2232h, ReceivesTheSetUpRequestsOfTheD2xxCalls) {
    TempFolder folder;
    Ft2232hDevice ftdi("A1B2C3D4");
    UsbTestbed testbed;
    testbed.Plug(kFtdiPort, 3, ftdi);
    folder.Write("loc_.s19", kSetupImage.Records());
    const BrivelRun run = testing::RunBrivel(
        {{kFtdiName, "-w", "loc_.s19"}, testbed.ChildEnvironment(), folder.Path(), 60000, false});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    std::vector<std::string> vendor;
    for (const testing::UsbSetup& c : testbed.Log(kFtdiPort).controls) {
        if (c.requestType == 0x40) {
            char line[32];
            std::snprintf(line, sizeof line, "%02x %04x %04x", c.request, c.value, c.index);
            vendor.push_back(line);
        }
    }
    const std::vector<std::string> expected = {
        "00 0000 0001",  // opening: reset
        "03 04e2 0201",  // opening: 9600 baud
        "00 0000 0001",  // FT_ResetDevice
        "00 0001 0001",  // FT_Purge: the bytes from the host
        "00 0002 0001",  //           the bytes to the host
        "09 0001 0001",  // FT_SetLatencyTimer(1)
        "0b 0200 0001",  // FT_SetBitMode(0x00, MPSSE)
        "00 0001 0001",  // closing purge
        "00 0002 0001",
    };
    EXPECT_EQ(vendor, expected);
    EXPECT_EQ(testbed.Log(kFtdiPort).claimed, std::vector<unsigned>{0});
    EXPECT_EQ(ftdi.LatencyTimer(), 1);
    EXPECT_TRUE(ftdi.ChannelA().InMpsseMode());
}

}  // namespace
}  // namespace brivel
