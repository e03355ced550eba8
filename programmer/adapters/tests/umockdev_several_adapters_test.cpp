// Several adapters on one desk, one brivel per adapter, started together by the shell lines the
// README gives, sharing one run log: two FT2232H and the USB programmer on one umockdev testbed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "adapters/testing/umockdev/brivel_process.h"
#include "adapters/testing/umockdev/ft2232h_device.h"
#include "adapters/testing/umockdev/usb_programmer_device.h"
#include "adapters/testing/umockdev/usb_testbed.h"
#include "core/testing/srec_text.h"
#include "core/testing/temp_folder.h"

namespace brivel {
namespace {

using testing::Ft2232hDevice;
using testing::ShellQuote;
using testing::TempFolder;
using testing::UsbNodeFaults;
using testing::UsbProgrammerDevice;
using testing::UsbTestbed;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

constexpr const char* kPython = QB_PYTHON3;

// The README's lines: the adapters brivel -P lists (the USB programmer's name without its
// quotes, channel A of each FTDI chip), one unit's file for each, one brivel for each at once.
constexpr const char* kDeskScript = R"sh(set -e
brivel -P | tr -d '\r' | sed -n 's/^"\(usb:[^"]*\)".*/\1/p; /^FTDI_.*A$/p' >adapters.txt
paste -d ' ' adapters.txt units.txt >desk.txt
xargs -P 0 -L 1 sh -c 'exec brivel "-P$0" -w "$1" -v --log site.jsonl >"$1.out" 2>&1' <desk.txt
)sh";

// Each line of the log as Python's json module reads it, with the digest checked by hashlib
// against the file the line names: adapter, file, digest right, bytes, passes, result, status.
constexpr const char* kLogScript = R"(
import hashlib, json, sys
for line in open(sys.argv[1], encoding='utf-8'):
    run = json.loads(line)
    right = hashlib.sha256(open(run['file'], 'rb').read()).hexdigest() == run['sha256']
    print(run['adapter'], run['file'], right, run['bytes'], ','.join(run['passes']),
          run['result'], run['status'], sep='\t')
)";

// What the command printed, with "[failed]" after it unless it ended with status 0.
std::string Output(const std::string& command) {
    const testing::CommandResult result = testing::RunCommand(command);
    return result.ok ? result.output : result.output + "[failed]";
}

Lines SortedLines(const std::string& text) {
    Lines lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A unit's setup file: the setup areas' start and the local area, each unit its own bytes.
struct Unit {
    std::string file;
    uint8_t seed;

    Bytes Flash() const {
        Bytes flash(EzPortFlash::kSize, 0xFF);
        const Bytes meters = testing::Counting(1500, seed);
        const Bytes local = testing::Counting(300, static_cast<uint8_t>(seed * 3));
        std::copy(meters.begin(), meters.end(), flash.begin() + 0x3E800);
        std::copy(local.begin(), local.end(), flash.begin() + 0x3F800);
        return flash;
    }
    std::string Records() const {
        const Bytes flash = Flash();
        return "S0030000FC\r\n" +
               testing::S3Records(0x3E800,
                                  Bytes(flash.begin() + 0x3E800, flash.begin() + 0x3E800 + 1500)) +
               testing::S3Records(0x3F800,
                                  Bytes(flash.begin() + 0x3F800, flash.begin() + 0x3F800 + 300)) +
               "S70500000000FA\r\n";
    }
};

TEST(UmockdevSeveralAdapters, ProgramAtOnceEachItsUnitAndShareOneLog) {
    if (std::string(kPython).empty()) {
        FAIL() << "python3 was not found when the build was configured";
    }
    TempFolder folder;
    UsbProgrammerDevice programmer;
    Ft2232hDevice first("A1B2C3D4");
    Ft2232hDevice second("E5F6A7B8");
    struct Place {
        const char* port;
        int address;
        EzPortFlash* flash;
        const char* name;  // as brivel -P lists it
    };
    const std::array<Place, 3> places = {{
        {"1-4.2", 5, &programmer.Flash(), "usb:1-4.2:vid_0438&pid_0f10&mi_02"},
        {"1-3", 3, &first.Flash(), "FTDI_4036010_A1B2C3D4A"},
        {"1-4.3", 6, &second.Flash(), "FTDI_4036010_E5F6A7B8A"},
    }};
    // Each target is held in its third page program until all three are in theirs, so the
    // runs overlap whatever the machine's load; a held page has 5 s before it times out, so
    // the holds end after 3 s whatever happened.
    std::array<std::atomic<bool>, 3> held = {false, false, false};
    std::atomic<bool> released = false;
    // After the devices and the flags its hooks read, which must outlive its thread.
    UsbTestbed testbed;
    const std::array<testing::MockUsbDevice*, 3> devices = {&programmer, &first, &second};
    for (std::size_t i = 0; i < places.size(); ++i) {
        UsbNodeFaults faults;
        EzPortFlash* flash = places[i].flash;
        // The flash itself takes the page: an FT2232H gets the whole file in one write.
        flash->SetStuckFromProgram(3);
        std::atomic<bool>* mine = &held[i];
        faults.beforeBulk = [flash, mine, &released] {
            if (!released && !*mine && flash->ProgramCount() >= 3) {
                *mine = true;
            }
        };
        testbed.Plug(places[i].port, places[i].address, *devices[i], faults);
    }

    const std::array<Unit, 3> units = {
        {{"unit01.s19", 7}, {"unit02.s19", 0x55}, {"unit03.s19", 0xA0}}};
    std::string unitList;
    for (const Unit& unit : units) {
        folder.Write(unit.file, unit.Records());
        unitList += unit.file + "\n";
    }
    folder.Write("units.txt", unitList);
    folder.Write("desk.sh", std::string(kDeskScript));
    // "brivel" on the script's PATH: the program of this tree under the testbed.
    std::string wrapper = "#!/bin/sh\nexec env";
    for (const std::string& variable : testbed.ChildEnvironment()) {
        if (variable.starts_with("LD_PRELOAD=") || variable.starts_with("UMOCKDEV_DIR=")) {
            wrapper += " " + ShellQuote(variable);
        }
    }
    wrapper += " " + ShellQuote(testing::BrivelBinary()) + " \"$@\"\n";
    const std::string bin = folder.File("bin");
    ASSERT_EQ(std::system(("mkdir " + ShellQuote(bin)).c_str()), 0);
    folder.Write("bin/brivel", wrapper);
    ASSERT_EQ(std::system(("chmod +x " + ShellQuote(bin + "/brivel")).c_str()), 0);

    int status = -1;
    std::thread desk([&] {
        status = std::system(("cd " + ShellQuote(folder.Path()) + " && PATH=" + ShellQuote(bin) +
                              ":\"$PATH\" timeout 120 bash desk.sh >desk.out 2>&1")
                                 .c_str());
    });
    const auto allHeld = [&] { return held[0] && held[1] && held[2]; };
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point firstHold{};
    while (!allHeld() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        if (firstHold == std::chrono::steady_clock::time_point{} &&
            (held[0] || held[1] || held[2])) {
            firstHold = std::chrono::steady_clock::now();
        }
        if (firstHold != std::chrono::steady_clock::time_point{} &&
            std::chrono::steady_clock::now() - firstHold > std::chrono::seconds(3)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool heldTogether = allHeld();
    released = true;
    std::vector<uint32_t> heldAt;
    for (const Place& place : places) {
        testbed.WithDevice(place.port, [&] {
            heldAt.push_back(place.flash->ProgramCount());
            place.flash->SetStuckBusy(false);
        });
    }
    desk.join();
    const auto text = [&folder](const char* name) {
        const Bytes bytes = testing::ReadFileBytes(folder.File(name));
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_TRUE(heldTogether) << "the three runs were never in their passes at once";
    EXPECT_EQ(heldAt, (std::vector<uint32_t>{3, 3, 3})) << "not every target held its third page";
    ASSERT_EQ(status, 0) << text("desk.out");
    // The FTDI chips in the bus's order, without their channels B.
    EXPECT_EQ(SortedLines(text("adapters.txt")),
              (Lines{"FTDI_4036010_A1B2C3D4A", "FTDI_4036010_E5F6A7B8A",
                     "usb:1-4.2:vid_0438&pid_0f10&mi_02"}));

    // Each target holds its own unit's file, as desk.txt paired them.
    std::map<std::string, std::string> fileOf;
    std::istringstream pairs(text("desk.txt"));
    for (std::string adapter, file; pairs >> adapter >> file;) {
        fileOf[adapter] = file;
    }
    Lines expectedLog;
    for (const Place& place : places) {
        testbed.Log(place.port);
        const auto unit = std::find_if(units.begin(), units.end(),
                                       [&](const Unit& u) { return u.file == fileOf[place.name]; });
        ASSERT_NE(unit, units.end()) << place.name;
        EXPECT_TRUE(place.flash->Memory() == unit->Flash()) << place.name;
        expectedLog.push_back(std::string(place.name) + "\t" + unit->file +
                              "\tTrue\t1800\terase,program,verify\tok\t0");
    }
    std::sort(expectedLog.begin(), expectedLog.end());
    setenv("QB_SCRIPT", kLogScript, 1);
    EXPECT_EQ(SortedLines(Output("cd " + ShellQuote(folder.Path()) + " && " + kPython +
                                 " -c \"$QB_SCRIPT\" site.jsonl")),
              expectedLog)
        << text("site.jsonl");
}

}  // namespace
}  // namespace brivel
