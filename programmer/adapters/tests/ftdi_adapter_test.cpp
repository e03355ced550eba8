/*
 * These tests drive the FTDI adapter's operation table, kFtdiOps, against an MPSSE emulator
 * wrapping an emulated EzPort flash, reached through a D2XX layer that can inject faults. The
 * fixture opens device 0 and runs the set-up before each test, then closes in TearDown; most tests
 * also enter EzPort mode and write the configuration, then clear the emulator's log so
 * expectations see only the operation under test. Expectations compare the byte stream split into
 * commands (Stream), the raw USB writes (Writes), pin histories, virtual sleep time and the flash
 * contents. Fault cases arm one fault and check each operation's return code and that virtual time
 * stays bounded.
 */
#include "adapters/ftdi_adapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include "adapters/ezport_flash.h"
#include "adapters/mpsse_emulator.h"
#include "adapters/testing/d2xx_faults.h"
#include "core/ezport.h"
#include "core/testing/virtual_clock.h"

namespace brivel {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Takes head by value so callers can pass a braced list and get a new vector.
Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// After Enter the pins rest at 0x28: clock low, chip select high, aux high, reset released.
const Bytes kPins28 = {0x80, 0x28, 0xAB};
// Differs from kPins28 only in the 0x08 bit; every frame below is sent between these two pin
// states.
const Bytes kPins20 = {0x80, 0x20, 0xAB};
// The status-read frame exactly as the adapter sends it.
const Bytes kStatusFrame = {0x11, 0x00, 0x00, 0x05, 0x24, 0x00, 0x00};
// A status read as stream entries: pins to 0x20, the frame, pins back to 0x28.
const std::vector<Bytes> kReadStatusWrites = {kPins20, kStatusFrame, kPins28};
// Starts with kPins28 because the operation first drives the rest state before framing its own
// command.
const std::vector<Bytes> kWriteEnableWrites = {kPins28, kPins20, {0x11, 0x00, 0x00, 0x06}, kPins28};

class FtdiAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock.SetTickStep(1);
        // The emulator is reached only through m_faulty, so faults armed later affect every
        // adapter call.
        ASSERT_TRUE(FtdiOpen(m_faulty, 0));
        ASSERT_EQ(FtdiSetup(), 0);
    }
    void TearDown() override { FtdiClose(); }

    void EnterAndConfigure() {
        kFtdiOps.Enter();
        uint8_t status = 0;
        ASSERT_EQ(kFtdiOps.WriteConfig(0x14, &status), 0);
        // Clears only the emulator's log; the virtual clock keeps running, so SleptMs stays
        // cumulative.
        m_emulator.ClearLog();
    }

    VirtualClock m_clock;
    ScopedClock m_scope{m_clock};
    EzPortFlash m_flash;
    MpsseEmulator m_emulator{m_flash};
    FaultyD2xx m_faulty{m_emulator, &m_flash};
};

TEST_F(FtdiAdapterTest, SetupSelectsMpsseAtOneMegahertzWithPinsAt08) {
    EXPECT_TRUE(m_emulator.InMpsseMode());
    EXPECT_EQ(m_emulator.LatencyMs(), 1);
    EXPECT_EQ(m_emulator.InTransferSize(), 65536u);
    EXPECT_EQ(m_emulator.ClockHz(), 1000000u);
    // The clock divisor command and the pin command, in that order, are the only stream entries
    // after set-up.
    EXPECT_THAT(m_emulator.Stream(), ElementsAre(Bytes{0x86, 0x05, 0x00}, Bytes{0x80, 0x08, 0xAB}));
    EXPECT_EQ(m_emulator.LowByteDirections(), 0xAB);
    EXPECT_EQ(m_emulator.LowByteValues(), 0x08);
}

TEST_F(FtdiAdapterTest, EnterLeaveAndClosePassThroughTheSpecifiedPinStates) {
    m_emulator.ClearLog();
    kFtdiOps.Enter();
    EXPECT_THAT(m_emulator.LowByteHistory(), ElementsAre(0xA0, 0x20, 0x28));
    // 120 ms of virtual sleep during Enter.
    EXPECT_EQ(m_clock.SleptMs(), 120u);
    EXPECT_TRUE(m_flash.InEzPortMode());

    m_emulator.ClearLog();
    kFtdiOps.Leave();
    EXPECT_THAT(m_emulator.LowByteHistory(), ElementsAre(0xA8, 0xA8, 0x28));
    // Cumulative: Leave adds 220 − 120 = 100 ms to what Enter slept.
    EXPECT_EQ(m_clock.SleptMs(), 220u);
    EXPECT_FALSE(m_flash.InEzPortMode());

    m_emulator.ClearLog();
    FtdiClose();
    // Closing drives the pins back to the set-up state 0x08 before the device is closed.
    EXPECT_THAT(m_emulator.LowByteHistory(), ElementsAre(0x08));
    EXPECT_FALSE(m_emulator.IsOpen());
}

TEST_F(FtdiAdapterTest, OperationsSendTheirFramesAsSpecified) {
    EnterAndConfigure();
    uint8_t status = 0;
    ASSERT_EQ(kFtdiOps.ReadStatus(&status), 0);
    // 0x20 is the status the emulated flash reports after EnterAndConfigure.
    EXPECT_EQ(status, 0x20);
    EXPECT_THAT(m_emulator.Stream(), ElementsAreArray(kReadStatusWrites));

    m_emulator.ClearLog();
    EXPECT_EQ(kFtdiOps.WriteEnable(), 0);
    EXPECT_THAT(m_emulator.Stream(), ElementsAreArray(kWriteEnableWrites));

    m_emulator.ClearLog();
    std::vector<uint8_t> sector(2048);
    ASSERT_EQ(kFtdiOps.Read(0x000800, sector.data(), 2048), 0);
    EXPECT_THAT(
        m_emulator.Stream(),
        ElementsAre(kPins28, kPins20,
                    Bytes{0x11, 0x03, 0x00, 0x03, 0x00, 0x08, 0x00, 0x24, 0xFF, 0x07}, kPins20));
    // The stream ends at kPins20, with no return to 0x28, and the fresh flash reads back erased.
    EXPECT_EQ(sector, std::vector<uint8_t>(2048, 0xFF));
}

// Flattens stream pieces into the single buffer one USB write should carry.
Bytes Joined(const std::vector<Bytes>& pieces) {
    Bytes all;
    for (const Bytes& piece : pieces) {
        all.insert(all.end(), piece.begin(), piece.end());
    }
    return all;
}

// Each frame with its pin changes is one USB transfer to the chip, not one per pin change.
TEST_F(FtdiAdapterTest, EachFrameGoesToTheChipInOneWrite) {
    EnterAndConfigure();
    // One operation with the exact stream pieces its single write must contain.
    struct Case {
        const char* name;
        std::function<int()> operation;
        std::vector<Bytes> write;  // the one write, as pieces of the stream
    };
    uint8_t status = 0;
    std::vector<uint8_t> sector(2048);
    const Case cases[] = {
        {"ReadStatus", [&] { return kFtdiOps.ReadStatus(&status); }, kReadStatusWrites},
        {"WriteEnable", [] { return kFtdiOps.WriteEnable(); }, kWriteEnableWrites},
        {"Read",
         [&] { return kFtdiOps.Read(0x000800, sector.data(), 2048); },
         {kPins28, kPins20, {0x11, 0x03, 0x00, 0x03, 0x00, 0x08, 0x00, 0x24, 0xFF, 0x07}, kPins20}},
    };
    for (const Case& c : cases) {
        m_emulator.ClearLog();
        EXPECT_EQ(c.operation(), 0) << c.name;
        EXPECT_THAT(m_emulator.Writes(), ElementsAre(Joined(c.write))) << c.name;
        kFtdiOps.ReadStatus(&status);  // chip select high again after the read
    }

    // A page: write enable, the status read between and the program frame in one write, then
    // one write for each status read of the poll.
    m_emulator.ClearLog();
    Bytes data(256, 0x5A);
    ASSERT_EQ(kFtdiOps.PageProgram(0x001000, data.data(), 256, kEzPageProgramTimeoutMs), 0);
    const auto& writes = m_emulator.Writes();
    // At least the combined first write and one poll write.
    ASSERT_GE(writes.size(), 2u);
    std::vector<Bytes> chunk = kWriteEnableWrites;
    chunk.insert(chunk.end(), kReadStatusWrites.begin(), kReadStatusWrites.end());
    chunk.insert(
        chunk.end(),
        {kPins28, kPins20,
         Concat({0x11, 0x03, 0x00, 0x02, 0x00, 0x10, 0x00, 0x11, 0xFF, 0x00}, data), kPins28});
    EXPECT_EQ(writes[0], Joined(chunk));
    // Every later write is exactly one status read, so the poll sends one transfer per status
    // check.
    for (size_t i = 1; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i], Joined(kReadStatusWrites)) << "poll write " << i;
    }
}

TEST_F(FtdiAdapterTest, WriteConfigSendsEnableThenTheRegisterFrame) {
    kFtdiOps.Enter();
    m_emulator.ClearLog();
    uint8_t status = 0;
    ASSERT_EQ(kFtdiOps.WriteConfig(0x52, &status), 0);
    std::vector<Bytes> expected = kWriteEnableWrites;
    expected.push_back(kPins20);
    // The register frame, framed by the pin changes, sits between the write enable and the closing
    // status read.
    expected.push_back({0x11, 0x00, 0x00, 0x01, 0x11, 0x00, 0x00, 0x52});
    expected.push_back(kPins28);
    expected.insert(expected.end(), kReadStatusWrites.begin(), kReadStatusWrites.end());
    EXPECT_THAT(m_emulator.Stream(), ElementsAreArray(expected));
    EXPECT_EQ(m_flash.ConfigRegister(), 0x52);
}

TEST_F(FtdiAdapterTest, PageProgramOfOnePageSendsEnableStatusAndOneProgramFrame) {
    EnterAndConfigure();
    Bytes data(256);
    // Fills 0, 1, … 255, so a misplaced byte in the flash shows as a mismatch.
    std::iota(data.begin(), data.end(), 0);
    ASSERT_EQ(kFtdiOps.PageProgram(0x001000, data.data(), 256, kEzPageProgramTimeoutMs), 0);

    std::vector<Bytes> expected = kWriteEnableWrites;
    expected.insert(expected.end(), kReadStatusWrites.begin(), kReadStatusWrites.end());
    expected.push_back(kPins28);
    expected.push_back(kPins20);
    expected.push_back(Concat({0x11, 0x03, 0x00, 0x02, 0x00, 0x10, 0x00, 0x11, 0xFF, 0x00}, data));
    expected.push_back(kPins28);
    const auto& writes = m_emulator.Stream();
    // The three extra entries are at least one status read of the completion poll.
    ASSERT_GE(writes.size(), expected.size() + 3);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), writes.begin()));
    // Then the completion poll: status frames until busy clears.
    for (size_t i = expected.size(); i < writes.size(); i += 3) {
        EXPECT_EQ(writes[i + 1], kStatusFrame);
    }
    EXPECT_TRUE(std::equal(data.begin(), data.end(), m_flash.Memory().begin() + 0x1000));
}

TEST_F(FtdiAdapterTest, SectorAndBulkEraseSendTheirCommandFrames) {
    EnterAndConfigure();
    ASSERT_EQ(kFtdiOps.SectorErase(0x03F800, kEzSectorEraseTimeoutMs), 0);
    // A reference into the emulator's log: after ClearLog and BulkErase, writes[8] below reads the
    // new stream.
    const auto& writes = m_emulator.Stream();
    // Write enable, the status check, then the command frame.
    ASSERT_GT(writes.size(), 9u);
    // Index 8 follows the seven entries of write enable and status read plus one pin change.
    EXPECT_EQ(writes[8], (Bytes{0x11, 0x00, 0x00, 0xD8, 0x11, 0x02, 0x00, 0x03, 0xF8, 0x00}));
    m_emulator.ClearLog();
    ASSERT_EQ(kFtdiOps.BulkErase(kEzBulkEraseTimeoutMs), 0);
    EXPECT_EQ(writes[8], (Bytes{0x11, 0x00, 0x00, 0xC7}));
    // Two erases in total: the sector erase and the bulk erase.
    EXPECT_EQ(m_flash.EraseCount(), 2u);
}

TEST_F(FtdiAdapterTest, ProgramsAndReadsBackAcrossPagesOverTheEmulator) {
    EnterAndConfigure();
    Bytes data(1000);
    for (size_t i = 0; i < data.size(); ++i) {
        // Byte values wrap modulo 256.
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    // The sector at 0x3E800 spans 2 KB to 0x3F000, covering the whole range written below.
    ASSERT_EQ(kFtdiOps.SectorErase(0x3E800, kEzSectorEraseTimeoutMs), 0);
    // Starts two bytes before the page boundary 0x3E900 and ends at 0x3ECE6, so the write is split
    // across several pages.
    ASSERT_EQ(kFtdiOps.PageProgram(0x3E8FE, data.data(), 1000, kEzPageProgramTimeoutMs), 0);
    Bytes back(1000);
    ASSERT_EQ(kFtdiOps.Read(0x3E8FE, back.data(), 1000), 0);
    EXPECT_EQ(back, data);
    // The bytes just before and just after the written range stay erased, so no page write spilled
    // over.
    EXPECT_EQ(m_flash.Memory()[0x3E8FD], 0xFF);
    EXPECT_EQ(m_flash.Memory()[0x3E8FE + 1000], 0xFF);
}

struct FtdiFaultCase {
    const char* name;
    FtdiFault fault;
    // Compared only as zero or nonzero.
    int readStatus;    // ReadStatus result with the fault active
    // Compared as the exact return code.
    int sectorErase;   // SectorErase result with the fault active
    int program;       // PageProgram result
    // Expected result of WriteConfig while the fault is active.
    bool configFails;  // WriteConfig fails (a busy or failing flash keeps its configuration)
};

void PrintTo(const FtdiFaultCase& c, std::ostream* out) {
    *out << c.name;
}

// Reuses FtdiAdapterTest's set-up with the emulator and fault layer, adding a fault-case
// parameter.
class FtdiFaultTest : public FtdiAdapterTest,
                      public ::testing::WithParamInterface<FtdiFaultCase> {};

TEST_P(FtdiFaultTest, EveryOperationFailsWithItsCodeWithoutHanging) {
    const FtdiFaultCase& c = GetParam();
    EnterAndConfigure();
    // Armed after EnterAndConfigure, so the set-up steps run without the fault.
    m_faulty.Arm(c.fault, 1);
    uint8_t status = 0;
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(kFtdiOps.ReadStatus(&status) != 0, c.readStatus != 0) << c.name;
    EXPECT_EQ(kFtdiOps.SectorErase(0, kEzSectorEraseTimeoutMs), c.sectorErase) << c.name;
    EXPECT_EQ(kFtdiOps.PageProgram(0x100, data, 8, kEzPageProgramTimeoutMs), c.program) << c.name;
    uint8_t back[8] = {};
    // Passes if the read fails or returns bytes other than those just programmed.
    EXPECT_NE(kFtdiOps.Read(0x100, back, 8) == 0 && std::equal(back, back + 8, data), true)
        << c.name;
    EXPECT_EQ(kFtdiOps.WriteConfig(0x14, &status) != 0, c.configFails) << c.name;
    EXPECT_TRUE(m_faulty.Fired()) << c.name;
    // Every wait is bounded: a few seconds of virtual time at most per operation.
    EXPECT_LT(m_clock.Now(), 60000u) << c.name;
}

// Transport-level faults make every operation return 1 and WriteConfig fail; a stuck-busy flash
// returns 2 and one reporting a write error returns 3 from erase and program, while ReadStatus
// still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Faults, FtdiFaultTest,
    ::testing::Values(FtdiFaultCase{"no answer", FtdiFault::kNoAnswer, 1, 1, 1, true},
                      FtdiFaultCase{"queue fails", FtdiFault::kFailingQueueStatus, 1, 1, 1, true},
                      FtdiFaultCase{"write fails", FtdiFault::kFailingWrite, 1, 1, 1, true},
                      FtdiFaultCase{"short read", FtdiFault::kShortRead, 1, 1, 1, true},
                      FtdiFaultCase{"status 0xFF", FtdiFault::kStatusFF, 1, 1, 1, true},
                      FtdiFaultCase{"stuck busy", FtdiFault::kStuckBusy, 0, 2, 2, false},
                      FtdiFaultCase{"write error", FtdiFault::kWriteError, 0, 3, 3, false}),
    [](const auto& info) {
        // Test-name suffixes may hold only letters, digits and underscores, so "status 0xFF"
        // becomes "status_0xFF".
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

TEST_F(FtdiAdapterTest, NoAnswerEndsTheWaitAfterItsBound) {
    EnterAndConfigure();
    m_faulty.Arm(FtdiFault::kNoAnswer, 1);
    const uint32_t before = m_clock.Now();
    uint8_t status = 0;
    EXPECT_EQ(kFtdiOps.ReadStatus(&status), 1);
    const uint32_t waited = m_clock.Now() - before;
    // The no-answer wait lasts at least 2000 ms and ends within 100 ms after that.
    EXPECT_GE(waited, 2000u);
    EXPECT_LT(waited, 2100u);
}

TEST(FtdiAdapter, ListsTheDevicesWithIdentifierAndSerial) {
    EzPortFlash flash;
    FtDeviceListInfoNode a;
    a.id = 0x04036010;
    std::strcpy(a.serialNumber, "FT123456A");
    FtDeviceListInfoNode b;
    b.id = 0x04036014;
    // The serial fills all 16 bytes without a terminator; the listed serial must stop at 16 and
    // not run past the array.
    std::memcpy(b.serialNumber, "0123456789ABCDEF", 16);  // no terminator: 16 bytes at most
    MpsseEmulator emulator(flash, {a, b});
    std::vector<FtdiDeviceInfo> devices;
    ASSERT_TRUE(FtdiListDevices(emulator, devices));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].id, 0x04036010u);
    EXPECT_EQ(devices[0].serial, "FT123456A");
    EXPECT_EQ(devices[1].serial, "0123456789ABCDEF");
    // Only indexes 0 and 1 exist, so opening index 2 fails.
    EXPECT_FALSE(FtdiOpen(emulator, 2));
}

// The list shows the identifier without leading zeros, the selection name has eight digits:
// a name copied from the list must open the adapter too.
TEST(FtdiAdapter, OpensTheAdapterByEitherFormOfItsName) {
    EzPortFlash flash;
    FtDeviceListInfoNode a;
    a.id = 0x04036010;
    std::strcpy(a.serialNumber, "A1B2C3D4A");
    // Same identifier, serials differing in their last character, so opening must compare the
    // whole serial.
    FtDeviceListInfoNode b = a;
    std::strcpy(b.serialNumber, "A1B2C3D4B");
    MpsseEmulator emulator(flash, {a, b});
    FtdiDriver driver(emulator);
    std::vector<ListedAdapter> listed;
    ASSERT_TRUE(driver.List(listed));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].line, "FTDI_4036010_A1B2C3D4B");
    // The listed line drops the identifier's leading zero; the name keeps eight hex digits.
    EXPECT_EQ(listed[1].name, "FTDI_04036010_A1B2C3D4B");
    for (const char* name : {"FTDI_4036010_A1B2C3D4B", "FTDI_04036010_A1B2C3D4B"}) {
        ASSERT_TRUE(driver.Takes(name));
        OpenFailure failure;
        OpenRequest request;
        request.name = name;
        std::unique_ptr<Adapter> adapter = driver.Open(request, failure);
        ASSERT_NE(adapter, nullptr) << name;
        EXPECT_TRUE(emulator.IsOpen());
        BackendError error;
        EXPECT_TRUE(adapter->Close(error));
        EXPECT_FALSE(emulator.IsOpen());
    }
    // Neither a serial of another device nor a shortened identifier of another width.
    for (const char* name : {"FTDI_04036010_A1B2C3D4", "FTDI_04036010_A1B2C3D4C",
                             "FTDI_004036010_A1B2C3D4A", "FTDI_4036014_A1B2C3D4A"}) {
        OpenFailure failure;
        OpenRequest request;
        request.name = name;
        EXPECT_EQ(driver.Open(request, failure), nullptr) << name;
        EXPECT_TRUE(failure.notConnected) << name;
    }
    // A USB-style device name is not taken by the FTDI driver.
    EXPECT_FALSE(driver.Takes("usb:1-4.2:vid_0438&pid_0f10&mi_02"));
}

}  // namespace
}  // namespace brivel

namespace brivel {
namespace {

TEST(MpsseEmulator, AnswersAnUnknownOpcodeAsTheChipDoesAndKeepsCommandsAcrossWrites) {
    EzPortFlash flash;
    MpsseEmulator emulator(flash);
    ASSERT_EQ(emulator.Open(0), kFtOk);
    ASSERT_EQ(emulator.SetBitMode(0, kFtBitModeMpsse), kFtOk);
    uint32_t written = 0;
    const uint8_t bad[] = {0xAA};
    // An MPSSE chip answers an unknown opcode with 0xFA followed by that opcode, which the read
    // below checks.
    emulator.Write(bad, 1, &written);
    // A divisor command split over two writes takes effect once it is whole.
    const uint8_t head[] = {0x86, 0x05};
    const uint8_t tail[] = {0x00, 0x81};
    emulator.Write(head, 2, &written);
    emulator.Write(tail, 2, &written);
    // Divisor 5 takes effect only once its third byte arrives: 12 MHz / ((1 + 5) × 2) = 1 MHz.
    EXPECT_EQ(emulator.ClockHz(), 1000000u);
    uint8_t answer[3] = {};
    uint32_t read = 0;
    // The three bytes are the two-byte answer to 0xAA followed by the pin byte requested by 0x81
    // in the second write.
    ASSERT_EQ(emulator.Read(answer, 3, &read), kFtOk);
    ASSERT_EQ(read, 3u);
    EXPECT_EQ(answer[0], 0xFA);
    EXPECT_EQ(answer[1], 0xAA);
    EXPECT_EQ(answer[2], 0xFF);  // 0x81: all pins inputs, pulled up
}

}  // namespace
}  // namespace brivel
