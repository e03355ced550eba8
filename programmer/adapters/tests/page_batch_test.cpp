// Pages programmed in batches by the real adapter code over the emulators of both transports:
// the bytes of a batch, and a page that is still busy at its status read or fails with WEF.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "adapters/ezport_flash.h"
#include "adapters/ftdi_adapter.h"
#include "adapters/mpsse_emulator.h"
#include "adapters/usb_programmer.h"
#include "adapters/usb_programmer_emulator.h"
#include "core/ezport.h"
#include "core/testing/virtual_clock.h"

namespace brivel {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes Page(uint8_t first) {
    Bytes data(256);
    std::iota(data.begin(), data.end(), first);
    return data;
}

enum class Transport { kFtdi, kUsb };

// One emulated target entered and configured through the adapter of one kind; its flash
// programs a page in pageMs. Time passes only by the adapter's sleeps and the wire (the clock
// takes no step per reading, which would end a page early).
class BatchTarget {
public:
    BatchTarget(Transport transport, uint32_t pageMs)
        : m_transport(transport), m_flash(FlashTiming{pageMs, 20, 100}) {
        uint8_t status = 0;
        if (transport == Transport::kFtdi) {
            FtdiOpen(m_mpsse, 0);
            FtdiSetup();
            kFtdiOps.Enter();
            kFtdiOps.WriteConfig(0x14, &status);
            m_mpsse.ClearLog();
        } else {
            UsbOpen(m_usb);
            UsbEnable(true);
            kUsbOps.Enter();
            kUsbOps.WriteConfig(0x14, &status);
            m_usb.ClearLog();
        }
    }
    ~BatchTarget() {
        if (m_transport == Transport::kFtdi) {
            FtdiClose();
        } else {
            UsbClose();
        }
    }

    const PageBatchOps& Batch() const {
        return m_transport == Transport::kFtdi ? kFtdiPageBatch : kUsbPageBatch;
    }
    // FTDI writes or USB requests, as they crossed the seam.
    const std::vector<Bytes>& Sent() const {
        return m_transport == Transport::kFtdi ? m_mpsse.Writes() : m_usb.Requests();
    }
    EzPortFlash& Flash() { return m_flash; }

private:
    Transport m_transport;
    VirtualClock m_clock;
    ScopedClock m_scope{m_clock};
    EzPortFlash m_flash;
    MpsseEmulator m_mpsse{m_flash};
    UsbProgrammerEmulator m_usb{m_flash};
};

// The pins after Enter: clock low, chip select high (0x28); chip select low (0x20).
const Bytes kPinsIdle = {0x80, 0x28, 0xAB};
const Bytes kPinsSelect = {0x80, 0x20, 0xAB};
const Bytes kFtdiStatus =
    Concat({kPinsSelect, {0x11, 0x00, 0x00, 0x05, 0x24, 0x00, 0x00}, kPinsIdle});

// Write enable, its status read, the page-program frame, 2000 us clocked out as 250 bytes with
// chip select high, and the status read after it.
Bytes FtdiPage(uint32_t address, const Bytes& data) {
    return Concat(
        {kPinsIdle,
         kPinsSelect,
         {0x11, 0x00, 0x00, 0x06},
         kPinsIdle,
         kFtdiStatus,
         kPinsIdle,
         kPinsSelect,
         {0x11, 0x03, 0x00, 0x02, static_cast<uint8_t>(address >> 16),
          static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), 0x11, 0xFF, 0x00},
         data,
         kPinsIdle,
         {0x11, 0xF9, 0x00},
         Bytes(250, 0x00),
         kFtdiStatus});
}

TEST(FtdiPageBatch, TwoPagesGoOutInOneWriteWithTheirWaitsAndStatusReads) {
    BatchTarget target(Transport::kFtdi, 2);
    const Bytes first = Page(0x10);
    const Bytes second = Page(0x80);
    const ProgramBlock blocks[] = {{0x1000, first.data(), 256}, {0x1100, second.data(), 256}};
    uint32_t done = 0;
    ASSERT_EQ(target.Batch().ProgramBlocks(blocks, 2, kEzPageProgramTimeoutMs, &done), kEzOk);
    EXPECT_EQ(done, 2u);
    ASSERT_EQ(target.Sent().size(), 1u);
    EXPECT_EQ(target.Sent()[0], Concat({FtdiPage(0x1000, first), FtdiPage(0x1100, second)}));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), target.Flash().Memory().begin() + 0x1000));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), target.Flash().Memory().begin() + 0x1100));
}

const Bytes kCsLow = {0x03, 0x0E, 0x00, 0x00};
const Bytes kCsHigh = {0x03, 0x0F, 0x00, 0x00};
const Bytes kUsbStatus =
    Concat({kCsLow, {0x00, 0x08, 0x00, 0x01, 0x05}, {0x00, 0x10, 0x00, 0x01}, kCsHigh});

// The same items in one request per page; the wait is a capture of 250 bytes with chip
// select high.
Bytes UsbPage(uint32_t address, const Bytes& data) {
    return Concat({kCsLow,
                   {0x00, 0x08, 0x00, 0x01, 0x06},
                   kCsHigh,
                   kUsbStatus,
                   kCsLow,
                   {0x00, 0x08, 0x00, 0x04, 0x02, static_cast<uint8_t>(address >> 16),
                    static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)},
                   {0x00, 0x08, 0x01, 0x00},
                   data,
                   kCsHigh,
                   {0x00, 0x10, 0x00, 0xFA},
                   kUsbStatus});
}

TEST(UsbPageBatch, EachPageGoesOutInOneRequestWithItsWaitAndStatusReads) {
    BatchTarget target(Transport::kUsb, 2);
    const Bytes first = Page(0x10);
    const Bytes second = Page(0x80);
    const ProgramBlock blocks[] = {{0x1000, first.data(), 256}, {0x1100, second.data(), 256}};
    uint32_t done = 0;
    ASSERT_EQ(target.Batch().ProgramBlocks(blocks, 2, kEzPageProgramTimeoutMs, &done), kEzOk);
    EXPECT_EQ(done, 1u);
    ASSERT_EQ(target.Batch().ProgramBlocks(blocks + 1, 1, kEzPageProgramTimeoutMs, &done), kEzOk);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(target.Sent(), (std::vector<Bytes>{UsbPage(0x1000, first), UsbPage(0x1100, second)}));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), target.Flash().Memory().begin() + 0x1000));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), target.Flash().Memory().begin() + 0x1100));
}

class PageBatchTest : public ::testing::TestWithParam<Transport> {};

// A flash slower than the wait: the first page is still busy at its status read and is polled
// to its end; over FTDI the second page, sent while the flash was busy, was ignored and goes
// again. Every page is programmed once, and the later waits are longer.
TEST_P(PageBatchTest, APageStillBusyAtItsStatusReadIsPolledAndTheFlashEndsRight) {
    BatchTarget target(GetParam(), 3);
    Bytes data(1024);
    std::iota(data.begin(), data.end(), 0);
    std::vector<ProgramBlock> blocks;
    for (uint32_t i = 0; i < 4; ++i) {
        blocks.push_back({0x2000 + 256 * i, data.data() + 256 * i, 256});
    }
    uint32_t programmed = 0;
    while (programmed < blocks.size()) {
        uint32_t done = 0;
        ASSERT_EQ(target.Batch().ProgramBlocks(blocks.data() + programmed, 4 - programmed,
                                               kEzPageProgramTimeoutMs, &done),
                  kEzOk);
        ASSERT_GT(done, 0u);
        programmed += done;
    }
    EXPECT_TRUE(std::equal(data.begin(), data.end(), target.Flash().Memory().begin() + 0x2000));
    EXPECT_EQ(target.Flash().ProgramCount(), 4u);
    // The first page's wait was 250 bytes; a later one is longer.
    const Bytes firstWait =
        GetParam() == Transport::kFtdi ? Bytes{0x11, 0xF9, 0x00} : Bytes{0x00, 0x10, 0x00, 0xFA};
    const auto waits = [&](const Bytes& sent) {
        return std::search(sent.begin(), sent.end(), firstWait.begin(), firstWait.end()) !=
               sent.end();
    };
    EXPECT_TRUE(waits(target.Sent().front()));
    const auto later =
        std::find_if(target.Sent().begin() + 1, target.Sent().end(), [](const Bytes& sent) {
            return sent.size() > 256;  // one that carries a page
        });
    ASSERT_NE(later, target.Sent().end());
    EXPECT_FALSE(waits(*later));
}

TEST_P(PageBatchTest, APageWithWefEndsTheBatchWithThree) {
    BatchTarget target(GetParam(), 2);
    target.Flash().SetFailWrites(true);
    const Bytes data = Page(0);
    const ProgramBlock blocks[] = {{0x3000, data.data(), 256}, {0x3100, data.data(), 256}};
    uint32_t done = 99;
    EXPECT_EQ(target.Batch().ProgramBlocks(blocks, 2, kEzPageProgramTimeoutMs, &done),
              kEzWriteError);
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(std::all_of(target.Flash().Memory().begin() + 0x3000,
                            target.Flash().Memory().begin() + 0x3100,
                            [](uint8_t b) { return b == 0xFF; }));
}

INSTANTIATE_TEST_SUITE_P(Transports, PageBatchTest,
                         ::testing::Values(Transport::kFtdi, Transport::kUsb),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                             return info.param == Transport::kFtdi ? "FTDI" : "USB";
                         });

}  // namespace
}  // namespace brivel
