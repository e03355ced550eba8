/*
 * Tests the simulated EzPort flash by driving it byte by byte, as an adapter's SPI link would.
 * Frame asserts chip select, clocks the command bytes out and zeros in, then releases it. Status
 * values are checked as the tests expect them: 0x20 after a configuration write, 0x02 with the
 * write latch, 0x01 while busy, 0x40 on a write error, and 0xFF outside EzPort mode or when
 * silent. Busy times run out only as the virtual clock is advanced.
 */
#include "adapters/ezport_flash.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/testing/virtual_clock.h"

namespace brivel {
namespace {

// Drives the flash as an adapter would: one frame, bytes out, then `receive` bytes in.
std::vector<uint8_t> Frame(EzPortFlash& flash, std::vector<uint8_t> out, size_t receive = 0) {
    flash.SetChipSelect(true);
    for (uint8_t byte : out) {
        flash.Exchange(byte);
    }
    std::vector<uint8_t> in;
    // Reply bytes are clocked in by sending 0x00 for each one.
    for (size_t i = 0; i < receive; ++i) {
        in.push_back(flash.Exchange(0x00));
    }
    flash.SetChipSelect(false);
    return in;
}

uint8_t Status(EzPortFlash& flash) {
    return Frame(flash, {0x05}, 1)[0];
}

void EnterEzPort(EzPortFlash& flash) {
    // Holding chip select asserted across the reset pulse puts the flash into EzPort mode;
    // releasing it afterwards leaves the next Frame to start a fresh command.
    flash.SetChipSelect(true);
    flash.SetReset(true);
    flash.SetReset(false);
    flash.SetChipSelect(false);
}

class EzPortFlashTest : public ::testing::Test {
protected:
    // Each fixture test starts in EzPort mode with the configuration written, so status reads
    // 0x20.
    void SetUp() override {
        EnterEzPort(m_flash);
        Frame(m_flash, {0x06});
        Frame(m_flash, {0x01, 0x14});
    }
    // Members are built in order and destroyed in reverse, so the virtual clock is in place for
    // the flash's whole life.
    VirtualClock m_clock;
    ScopedClock m_scope{m_clock};
    // With this timing the tests below find a program busy for 2 ms, a sector erase for 20 and a
    // bulk erase for 100.
    EzPortFlash m_flash{FlashTiming{2, 20, 100}};
};

TEST(EzPortFlash, AnswersOnlyInEzPortModeEnteredWithChipSelectLowAtReset) {
    EzPortFlash flash;
    // A fresh flash is not in EzPort mode, so it drives nothing and status reads 0xFF.
    EXPECT_EQ(Status(flash), 0xFF);
    // Reset released with chip select high: the target runs its program.
    flash.SetReset(true);
    flash.SetReset(false);
    EXPECT_FALSE(flash.InEzPortMode());
    EXPECT_EQ(Status(flash), 0xFF);
    EnterEzPort(flash);
    EXPECT_TRUE(flash.InEzPortMode());
    EXPECT_EQ(Status(flash), 0x00);
    // Asserting reset again leaves EzPort mode.
    flash.SetReset(true);
    EXPECT_FALSE(flash.InEzPortMode());
}

TEST_F(EzPortFlashTest, ConfigurationWriteNeedsWriteEnableAndSetsConfigLoaded) {
    EXPECT_EQ(Status(m_flash), 0x20);
    EXPECT_EQ(m_flash.ConfigRegister(), 0x14);
    // Without a write enable the configuration write is ignored and status stays 0x00.
    EzPortFlash fresh;
    EnterEzPort(fresh);
    Frame(fresh, {0x01, 0x14});
    EXPECT_EQ(Status(fresh), 0x00);
}

TEST_F(EzPortFlashTest, ProgramClearsBitsOnlyAndStaysBusyForItsTime) {
    Frame(m_flash, {0x06});
    EXPECT_EQ(Status(m_flash), 0x22);
    Frame(m_flash, {0x02, 0x00, 0x10, 0x00, 0x0F, 0xF0, 0x55, 0xAA});
    EXPECT_EQ(Status(m_flash), 0x21);  // busy, latch consumed
    m_clock.Advance(2);
    EXPECT_EQ(Status(m_flash), 0x20);
    Frame(m_flash, {0x06});
    // Programming only clears bits: 0x0F then 0xF3 gives 0x03, 0xAA then 0x0F gives 0x0A, and the
    // untouched fifth byte stays 0xFF.
    Frame(m_flash, {0x02, 0x00, 0x10, 0x00, 0xF3, 0xFF, 0xFF, 0x0F});
    m_clock.Advance(2);
    EXPECT_EQ(Frame(m_flash, {0x03, 0x00, 0x10, 0x00}, 5),
              (std::vector<uint8_t>{0x03, 0xF0, 0x55, 0x0A, 0xFF}));
}

TEST_F(EzPortFlashTest, CommandsWhileBusyAreIgnored) {
    Frame(m_flash, {0x06});
    Frame(m_flash, {0xD8, 0x00, 0x08, 0x00});
    // The write enable sent while busy is ignored, so the latch bit 0x02 does not show in 0x21.
    Frame(m_flash, {0x06});
    EXPECT_EQ(Status(m_flash), 0x21);
    EXPECT_EQ(Frame(m_flash, {0x03, 0x00, 0x00, 0x00}, 1)[0], 0xFF);
}

TEST_F(EzPortFlashTest, ProgramWithoutWriteEnableChangesNothing) {
    Frame(m_flash, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(Status(m_flash), 0x20);
    EXPECT_EQ(m_flash.Memory()[0], 0xFF);
}

TEST_F(EzPortFlashTest, RefusedProgramSetsWriteErrorAndWritesNothing) {
    const std::vector<std::vector<uint8_t>> refused = {
        {0x02, 0x00, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00},  // not on a longword
        {0x02, 0x00, 0x10, 0x00, 0x00, 0x00},              // not a whole longword
        {0x02, 0x00, 0x10, 0xFC, 0, 0, 0, 0, 0, 0, 0, 0},  // crosses the page end
        {0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // beyond 256 KiB
    };
    // Each refused frame consumes the latch and adds 0x40 to 0x20, writing nothing; the third
    // frame starts at 0x10FC with 8 bytes and so runs past 0x1100.
    for (const auto& frame : refused) {
        Frame(m_flash, {0x06});
        Frame(m_flash, frame);
        EXPECT_EQ(Status(m_flash), 0x60) << "frame of " << frame.size() << " bytes";
    }
    for (uint8_t byte : m_flash.Memory()) {
        ASSERT_EQ(byte, 0xFF);
    }
    // The next accepted program clears the flag.
    Frame(m_flash, {0x06});
    Frame(m_flash, {0x02, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00});
    m_clock.Advance(2);
    EXPECT_EQ(Status(m_flash), 0x20);
}

TEST_F(EzPortFlashTest, SectorEraseErasesOneSectorAndBulkEraseAll) {
    std::fill(m_flash.Memory().begin(), m_flash.Memory().end(), 0x00);
    Frame(m_flash, {0x06});
    // An address inside a sector erases the whole 0x800-byte sector around it: 0x923 clears 0x800
    // to 0xFFF and leaves 0x7FF and 0x1000 untouched.
    Frame(m_flash, {0xD8, 0x00, 0x09, 0x23});
    EXPECT_EQ(Status(m_flash), 0x21);
    m_clock.Advance(20);
    EXPECT_EQ(Status(m_flash), 0x20);
    EXPECT_EQ(m_flash.Memory()[0x07FF], 0x00);
    EXPECT_EQ(m_flash.Memory()[0x0800], 0xFF);
    EXPECT_EQ(m_flash.Memory()[0x0FFF], 0xFF);
    EXPECT_EQ(m_flash.Memory()[0x1000], 0x00);
    Frame(m_flash, {0x06});
    Frame(m_flash, {0xC7});
    // After 99 of its 100 ms the bulk erase is still busy; one more millisecond finishes it.
    m_clock.Advance(99);
    EXPECT_EQ(Status(m_flash), 0x21);
    m_clock.Advance(1);
    EXPECT_EQ(Status(m_flash), 0x20);
    EXPECT_EQ(m_flash.Memory()[0x3FFFF], 0xFF);
}

TEST(EzPortFlash, EraseBeforeConfigurationSetsWriteError) {
    VirtualClock clock;
    ScopedClock scope(clock);
    EzPortFlash flash;
    EnterEzPort(flash);
    Frame(flash, {0x06});
    Frame(flash, {0xC7});
    // Without a configuration write, the erase sets only 0x40, not 0x20.
    EXPECT_EQ(Status(flash), 0x40);
}

TEST_F(EzPortFlashTest, InjectedFaultsShowInTheStatus) {
    m_flash.SetFailWrites(true);
    Frame(m_flash, {0x06});
    Frame(m_flash, {0xD8, 0x00, 0x00, 0x00});
    EXPECT_EQ(Status(m_flash), 0x60);
    m_flash.SetFailWrites(false);
    m_flash.SetStuckBusy(true);
    // The clock is moved far ahead first, so the busy bit checked below can come only from the
    // stuck fault.
    m_clock.Advance(100000);
    Frame(m_flash, {0x06});
    Frame(m_flash, {0xD8, 0x00, 0x00, 0x00});
    EXPECT_EQ(Status(m_flash) & 0x01, 0x01);
    m_flash.SetSilent(true);
    EXPECT_EQ(Status(m_flash), 0xFF);
}

// The testbed's flash finishes every operation at once; a page stuck from the third on must
// hold all the same, the frames sent meanwhile ignored, until the fault is lifted.
TEST(EzPortFlash, AStuckPageHoldsAlsoWithZeroTimes) {
    VirtualClock clock;
    ScopedClock scope(clock);
    EzPortFlash flash(FlashTiming{0, 0, 0});
    EnterEzPort(flash);
    Frame(flash, {0x06});
    Frame(flash, {0x01, 0x14});
    // Sticking from the third program: pages 0x10 and 0x11 finish at once, 0x12 stays busy even
    // 100000 ms later, and the fourth frame is ignored, leaving 0x1300 erased and ProgramCount at
    // 3.
    flash.SetStuckFromProgram(3);
    const auto program = [&flash](uint8_t page) {
        Frame(flash, {0x06});
        Frame(flash, {0x02, 0x00, page, 0x00, 0x00, 0x00, 0x00, 0x00});
        return Status(flash);
    };
    EXPECT_EQ(program(0x10), 0x20);
    EXPECT_EQ(program(0x11), 0x20);
    EXPECT_EQ(program(0x12), 0x21);
    clock.Advance(100000);
    EXPECT_EQ(program(0x13), 0x21);
    EXPECT_EQ(flash.Memory()[0x1300], 0xFF);
    EXPECT_EQ(flash.ProgramCount(), 3u);
    // Lifting the fault ends the stuck program at once, since all times here are zero.
    flash.SetStuckBusy(false);
    EXPECT_EQ(Status(flash), 0x20);
    EXPECT_EQ(program(0x13), 0x20);
    EXPECT_EQ(flash.Memory()[0x1300], 0x00);
    // Set from outside, it holds the next operation.
    flash.SetStuckBusy(true);
    Frame(flash, {0x06});
    Frame(flash, {0xD8, 0x00, 0x00, 0x00});
    EXPECT_EQ(Status(flash), 0x21);
}

}  // namespace
}  // namespace brivel
