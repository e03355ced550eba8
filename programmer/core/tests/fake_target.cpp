/*
 * Implements the fake target's AdapterOps entry points over the one FakeTarget instance, which
 * holds the flash, the status bits and the fault switches. Each entry point logs its frame through
 * Note, which also calls afterStep, so a test can act right after a given step. Erase and program
 * go through RunErase, ProgramPages and PollCompletion as a transport's do, against a status
 * register whose busy state lasts a counted number of reads. A started operation drops the
 * write-enable latch and sets busy, and WriteEnable only latches on a flash that answers and is
 * idle.
 */
#include "fake_target.h"

#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/ezport.h"

namespace brivel::testing {

namespace {

// The fake's busy state ends after a number of status reads, not after a time: its polls
// read without a pause.
constexpr PollPace kByReads{0, 0};

// Every entry point works on the single shared instance, which the tests reset between runs.
FakeTarget& T() {
    return FakeTarget::Instance();
}

// Logs a step, then lets the test act on it (raise a signal after the N-th program, say).
void Note(std::string step) {
    FakeTarget& t = T();
    t.log.push_back(std::move(step));
    if (t.afterStep) {
        t.afterStep(t.log.back());
    }
}

std::string Hex(const char* what, uint32_t address) {
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%08X", what, address);
    return text;
}

// Models an erase or program being accepted: the latch clears, busy lasts busyReadsPerOperation
// reads, or for good when stuckBusy, and writeError raises WEF.
void StartOperation() {
    FakeTarget& t = T();
    t.writeEnabled = false;
    t.busyReadsLeft = t.stuckBusy ? UINT32_MAX : t.busyReadsPerOperation;
    if (t.writeError) {
        t.writeErrorFlag = true;
    }
}

void Enter() {
    Note("Enter");
}
void Leave() {
    Note("Leave");
}

int ReadStatus(uint8_t* status) {
    FakeTarget& t = T();
    ++t.statusReads;
    if (t.noAnswer) {
        *status = 0xFF;
    } else {
        // UINT32_MAX marks a stuck operation and is never counted down.
        const bool busy = t.busyReadsLeft > 0;
        if (busy && t.busyReadsLeft != UINT32_MAX) {
            --t.busyReadsLeft;
        }
        *status = static_cast<uint8_t>((busy ? kEzStatusBusy : 0) |
                                       (t.writeEnabled ? kEzStatusWriteEnabled : 0) |
                                       (t.configLoaded ? kEzStatusConfigLoaded : 0) |
                                       (t.writeErrorFlag ? kEzStatusWriteError : 0));
    }
    // A status with any must-be-zero bit set counts as a failed read; with noAnswer the 0xFF makes
    // every read fail.
    return (*status & kEzStatusMustBeZero) != 0 ? 1 : 0;
}

int WriteEnable() {
    FakeTarget& t = T();
    ++t.writeEnables;
    // Write enable only takes when the flash answers and is not busy, so a page sent during a busy
    // one is not written.
    if (!t.noAnswer && t.busyReadsLeft == 0) {
        t.writeEnabled = true;
    }
    return 0;
}

int BulkErase(uint32_t timeoutMs) {
    return RunErase(
        WriteEnable, ReadStatus,
        [] {
            FakeTarget& t = T();
            Note("BulkErase");
            // Bulk erase wipes the whole fake flash back to 0xFF.
            std::memset(t.flash.data(), 0xFF, t.flash.size());
            StartOperation();
        },
        timeoutMs, kByReads);
}

int SectorErase(uint32_t address, uint32_t timeoutMs) {
    return RunErase(
        WriteEnable, ReadStatus,
        [address] {
            FakeTarget& t = T();
            Note(Hex("SectorErase", address));
            // The address is rounded down to its sector and wrapped into the fake flash, so
            // sectors of a larger part land on the same 256 KiB.
            const uint32_t start = (address & ~(kEzSectorSize - 1)) % FakeTarget::kFlashSize;
            std::memset(t.flash.data() + start, 0xFF, kEzSectorSize);
            StartOperation();
        },
        timeoutMs, kByReads);
}

int PageProgram(uint32_t address, const uint8_t* data, uint32_t length, uint32_t timeoutMs) {
    return ProgramPages(
        address, data, length,
        [timeoutMs](uint32_t chunkAddress, const uint8_t* chunk, uint32_t chunkLength) {
            // Its result is not checked here; whether it took shows in writeEnabled below.
            WriteEnable();
            // Taken before the bytes are applied, so the poll's pacing counts from the start of
            // the frame.
            const uint32_t started = CurrentClock().MicroTicks();
            FakeTarget& t = T();
            char text[64];
            std::snprintf(text, sizeof text, "Program 0x%08X %u", chunkAddress, chunkLength);
            // Every frame's data is recorded, also one the flash ignored for want of write enable.
            t.programmed.emplace_back(chunk, chunk + chunkLength);
            if (t.writeEnabled) {
                for (uint32_t i = 0; i < chunkLength; ++i) {
                    // Within one page, like the flash: the address wraps at the page end.
                    const uint32_t page = chunkAddress & ~(kEzPageSize - 1);
                    const uint32_t at =
                        (page + (chunkAddress + i) % kEzPageSize) % FakeTarget::kFlashSize;
                    // AND only clears bits, as flash programming does: a byte that is not erased
                    // keeps its zero bits.
                    t.flash[at] &= chunk[i];
                }
                StartOperation();
            }
            // Logged after the bytes are in, so afterStep sees the step already done.
            Note(text);
            return PollCompletion(ReadStatus, timeoutMs, kByReads, started);
        });
}

int Read(uint32_t address, uint8_t* buffer, uint32_t length) {
    FakeTarget& t = T();
    char text[64];
    std::snprintf(text, sizeof text, "Read 0x%08X %u", address, length);
    Note(text);
    const int index = static_cast<int>(t.readCalls++);
    // readCalls counts every call since Reset, failed or not, so failReadFrom is an index over all
    // Read calls.
    if (t.failReadFrom >= 0 && index >= t.failReadFrom) {
        std::memset(buffer, 0xFF, length);  // what a dead line would shift in
        return 1;
    }
    for (uint32_t i = 0; i < length; ++i) {
        buffer[i] = t.flash[(address + i) % FakeTarget::kFlashSize];
    }
    return 0;
}

int WriteConfig(uint8_t clockRegister, uint8_t* status) {
    WriteEnable();
    FakeTarget& t = T();
    char text[32];
    std::snprintf(text, sizeof text, "WriteConfig 0x%02X", clockRegister);
    Note(text);
    // WriteConfig leaves the latch clear afterwards, whatever WriteEnable did.
    t.writeEnabled = false;
    if (!t.noAnswer) {
        t.clockRegister = clockRegister;
        t.configLoaded = true;
    }
    // Succeeds only if the status read succeeds and shows the configuration loaded; with noAnswer
    // both fail.
    return ReadStatus(status) == 0 && (*status & kEzStatusConfigLoaded) != 0 ? 0 : 1;
}

const AdapterOps kFakeOps = {Enter,       Leave, ReadStatus,  WriteEnable, BulkErase,
                             PageProgram, Read,  WriteConfig, SectorErase};

}  // namespace

FakeTarget& FakeTarget::Instance() {
    // A function-local static gives one instance, created on first use and shared by the ops table
    // and the tests.
    static FakeTarget target;
    return target;
}

const AdapterOps& FakeTarget::Ops() {
    return kFakeOps;
}

void FakeTarget::Reset() {
    *this = FakeTarget();
    flash.assign(kFlashSize, 0xFF);
}

std::vector<std::string> FakeTarget::LogOf(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : log) {
        // rfind from position 0 can only match at the start, so this is a starts-with test.
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace brivel::testing
