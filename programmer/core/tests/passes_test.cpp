#include "core/passes.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/interruption.h"
#include "core/progress_bar.h"
#include "core/srecord_reader.h"
#include "core/testing/srec_text.h"
#include "core/testing/temp_folder.h"
#include "core/testing/virtual_clock.h"
#include "fake_target.h"

namespace brivel {
namespace {

using testing::Counting;
using testing::FakeTarget;
using testing::S3Records;
using testing::SRecord;
using testing::TempFolder;
using Lines = std::vector<std::string>;

class Passes : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake target is one shared instance, so each test must start from its reset state or
        // it would inherit the previous test's flash, logs and failure switches.
        target().Reset();
        m_clock.SetTickStep(1);
    }

    static FakeTarget& target() { return FakeTarget::Instance(); }

    void Load(const std::string& content) {
        ASSERT_EQ(m_reader.Open(m_folder.Write("image.s19", content)), 0);
    }

    int Erase() { return EraseSectors(FakeTarget::Ops(), m_reader, m_console); }

    // The bar is started before the console is cleared, so Text() holds only what the pass itself
    // printed. This is what lets two transfers' outputs be compared as equal.
    int Transfer(bool verify, const TransferMeans& means = {}, uint32_t* bytesDone = nullptr) {
        m_progress.Start(20, 1000);
        m_console.Clear();
        return TransferImage(FakeTarget::Ops(), m_reader, verify, m_progress, m_console, bytesDone,
                             means);
    }

    void Store(uint32_t address, const std::vector<uint8_t>& data) {
        // Writes straight into the fake's flash without going through its operations, so nothing
        // shows up in the Program or Read logs.
        std::copy(data.begin(), data.end(), target().flash.begin() + address);
    }

    std::vector<uint8_t> Flash(uint32_t address, std::size_t length) {
        return {target().flash.begin() + address, target().flash.begin() + address + length};
    }

    TempFolder m_folder;
    VirtualClock m_clock;
    ScopedClock m_scoped{m_clock};
    StringConsole m_console;
    ProgressBar m_progress{m_console};
    SRecordReader m_reader;
};

TEST_F(Passes, RecordsWithAGapAreWrittenAsTwoBlocks) {
    Load(S3Records(0x100, Counting(16, 0x10)) + S3Records(0x120, Counting(16, 0x40)));
    EXPECT_EQ(Transfer(false), 0);
    EXPECT_EQ(target().LogOf("Program"), (Lines{"Program 0x00000100 16", "Program 0x00000120 16"}));
    EXPECT_EQ(Flash(0x100, 16), Counting(16, 0x10));
    EXPECT_EQ(Flash(0x110, 16), std::vector<uint8_t>(16, 0xFF));
    EXPECT_EQ(Flash(0x120, 16), Counting(16, 0x40));
}

TEST_F(Passes, ARecordThatContinuesJoinsItsBlock) {
    Load(SRecord('0', 0, {'H', 'D', 'R'}) + S3Records(0x100, Counting(16)) +
         SRecord('1', 0x110, {1, 2}) + S3Records(0x110, Counting(16, 16)) + SRecord('7', 0, {}));
    EXPECT_EQ(Transfer(false), 0);
    EXPECT_EQ(target().LogOf("Program"), (Lines{"Program 0x00000100 32"}));
    EXPECT_EQ(Flash(0x100, 32), Counting(32));
}

TEST_F(Passes, BlocksHold256BytesAndSplitAtPages) {
    // 600 bytes from 0x10F0: blocks at 0x10F0, 0x11F0 and 0x12F0, each split by the page end.
    Load(S3Records(0x10F0, Counting(600)));
    EXPECT_EQ(Transfer(false), 0);
    // Worked through: the first block runs from 0x10F0 to 0x11EF. It is cut at the page end 0x1100
    // into 16 and 240 bytes. The third block holds the last 600 - 512 = 88 bytes, cut into 16 and
    // 72.
    EXPECT_EQ(target().LogOf("Program"),
              (Lines{"Program 0x000010F0 16", "Program 0x00001100 240", "Program 0x000011F0 16",
                     "Program 0x00001200 240", "Program 0x000012F0 16", "Program 0x00001300 72"}));
    EXPECT_EQ(Flash(0x10F0, 600), Counting(600));
    EXPECT_EQ(Transfer(true), 0);
}

TEST_F(Passes, AnEmptyBlockBeforeAGapIsNeverSent) {
    // The first record ends exactly on a block end; the next one starts elsewhere.
    Load(S3Records(0x100, Counting(256)) + S3Records(0x400, Counting(16)));
    EXPECT_EQ(Transfer(false), 0);
    EXPECT_EQ(Transfer(true), 0);
    // The 256-byte record fills its block exactly, so the reads are 256 then 16, with no
    // zero-length read between them.
    EXPECT_EQ(target().LogOf("Read"), (Lines{"Read 0x00000100 256", "Read 0x00000400 16"}));
    EXPECT_EQ(target().LogOf("Program"),
              (Lines{"Program 0x00000100 256", "Program 0x00000400 16"}));
}

TEST_F(Passes, VerifyReportsTheFirstDifferentByte) {
    Load(S3Records(0x2000, Counting(64)));
    std::vector<uint8_t> flash = Counting(64);
    flash[2] = 0x5A;
    flash[3] = 0x5B;
    Store(0x2000, flash);
    // Bytes 2 and 3 both differ, but only the first, at 0x2002, is reported. It shows the value
    // read and the expected one.
    EXPECT_EQ(Transfer(true), -1);
    EXPECT_EQ(m_console.Text(),
              "\r\nОшибка сравнения по адресу 0x00002002 прочитано 0x5A вместо 0x02.");
}

TEST_F(Passes, AFailedOperationPrintsItsCodeAndText) {
    Load(S3Records(0x2000, Counting(64)));
    // Reads fail from the first one, so the verify pass returns the interface error code 1.
    target().failReadFrom = 0;
    EXPECT_EQ(Transfer(true), 1);
    EXPECT_EQ(m_console.Text(), "\r\nОшибка 1 - \"Ошибка интерфейса\".\r\n");

    target().writeError = true;
    EXPECT_EQ(Transfer(false), 3);
    EXPECT_EQ(m_console.Text(), "\r\nОшибка 3 - \"Ошибка записи( установлен флаг WEF )\".\r\n");

    // Both write-error settings are cleared so that the next failure comes only from the target
    // staying busy.
    target().writeError = false;
    target().writeErrorFlag = false;
    target().stuckBusy = true;
    EXPECT_EQ(Transfer(false), 2);
    EXPECT_EQ(m_console.Text(), "\r\nОшибка 2 - \"Тайм-аут выполнения операции\".\r\n");
}

TEST_F(Passes, VerifyReadsAsLongAsTheAdapterTakesNeverPastARun) {
    Load(S3Records(0x1000, Counting(600)) + S3Records(0x3000, Counting(100, 7)));
    Store(0x1000, Counting(600));
    Store(0x3000, Counting(100, 7));
    // With reads of up to 512 bytes, the 600-byte run takes 512 + 88. The 100-byte run at 0x3000
    // gets a read of its own and is never merged with the first run.
    EXPECT_EQ(Transfer(true, {512}), 0);
    EXPECT_EQ(target().LogOf("Read"),
              (Lines{"Read 0x00001000 512", "Read 0x00001200 88", "Read 0x00003000 100"}));
    // Each read is followed by its status read.
    EXPECT_EQ(target().statusReads, 3u);
}

// The operator sees the same with long reads as with a read per block: the bar's cells up to
// the block that differs, then its first differing byte, wherever it lies in a read.
TEST_F(Passes, AMismatchInALongReadIsReportedAsBlockByBlock) {
    const std::vector<uint8_t> data = Counting(1000, 3);
    Load(S3Records(0x2000, data));
    // The flipped positions sit on both sides of the 256-byte block ends and the 300-byte read
    // ends. Each is checked with short and with long reads against the block-by-block text.
    for (const uint32_t at : {0u, 255u, 256u, 299u, 300u, 511u, 700u, 999u}) {
        for (const uint32_t longest : {300u, 4096u}) {
            std::vector<uint8_t> flash = data;
            flash[at] ^= 0x5A;
            Store(0x2000, flash);
            ASSERT_EQ(Transfer(true), -1);
            const std::string blockByBlock = m_console.Text();
            EXPECT_EQ(Transfer(true, {longest}), -1);
            EXPECT_EQ(m_console.Text(), blockByBlock) << "byte " << at << ", reads of " << longest;
            char address[16];
            std::snprintf(address, sizeof address, "0x%08X", 0x2000 + at);
            EXPECT_NE(blockByBlock.find(address), std::string::npos) << blockByBlock;
        }
    }
}

// Stands in for an adapter's page batch: programs up to two blocks a call through the fake's
// PageProgram, and can fail, or raise a signal, at a chosen call.
struct FakeBatch {
    std::vector<uint32_t> offered;  // the blocks offered to each call
    uint32_t failingCall = 0;       // from 1; this call programs one block, then fails
    // Counted from 1 like failingCall; this call programs its blocks and then raises SIGINT.
    uint32_t signallingCall = 0;
};
// The batch callback is a captureless lambda stored in the ops table, so it can only reach the
// test's counters through this pointer.
FakeBatch* g_batch = nullptr;

const PageBatchOps kFakeBatch = {
    [](const ProgramBlock* blocks, uint32_t count, uint32_t timeoutMs, uint32_t* done) -> int {
        g_batch->offered.push_back(count);
        const auto call = static_cast<uint32_t>(g_batch->offered.size());
        // A normal call takes at most two blocks, which makes the pass offer the rest again in a
        // later call. A failing call takes one block.
        const uint32_t take = call == g_batch->failingCall ? 1 : std::min(count, 2u);
        // done is left at the number of blocks actually programmed, which the pass uses to count
        // finished bytes.
        for (*done = 0; *done < take; ++*done) {
            const ProgramBlock& block = blocks[*done];
            FakeTarget::Ops().PageProgram(block.address, block.data, block.length, timeoutMs);
        }
        if (call == g_batch->signallingCall) {
            ::raise(SIGINT);
        }
        return call == g_batch->failingCall ? kEzWriteError : kEzOk;
    },
};

TEST_F(Passes, PagesGoInBatchesWithTheBarAndCountOfBlockByBlock) {
    Load(S3Records(0x10F0, Counting(600)) + S3Records(0x2000, Counting(16)));
    uint32_t done = 0;
    ASSERT_EQ(Transfer(false, {}, &done), 0);
    const Lines oneByOne = target().LogOf("Program");
    const std::string bar = m_console.Text();
    target().Reset();

    FakeBatch batch;
    g_batch = &batch;
    EXPECT_EQ(Transfer(false, {kEzBlockSize, &kFakeBatch}, &done), 0);
    // The blocks are 256, 256 and 88 bytes at 0x10F0, plus 16 bytes at 0x2000, which makes four.
    // The first call is offered four and takes two, and the second is offered the remaining two.
    // done is 600 + 16 = 616.
    EXPECT_EQ(batch.offered, (std::vector<uint32_t>{4, 2}));
    EXPECT_EQ(target().LogOf("Program"), oneByOne);
    EXPECT_EQ(m_console.Text(), bar);
    EXPECT_EQ(done, 616u);

    // A failed batch counts the blocks it finished before the failure.
    target().Reset();
    batch = {{}, 2, 0};
    EXPECT_EQ(Transfer(false, {kEzBlockSize, &kFakeBatch}, &done), kEzWriteError);
    // The first call programs two full blocks. The second call is offered the 88- and 16-byte
    // blocks, programs the 88 and fails, so done is 600.
    EXPECT_EQ(done, 256u + 256u + 88u);
    EXPECT_NE(m_console.Text().find("\r\nОшибка 3 - "), std::string::npos);
    g_batch = nullptr;
}

TEST_F(Passes, ASignalLetsTheBatchInProgressFinish) {
    Load(S3Records(0x1000, Counting(1024)));
    FakeBatch batch{{}, 0, 1};
    g_batch = &batch;
    const InterruptionGuard guard;
    uint32_t done = 0;
    // 1024 bytes make four blocks. The first call programs two and raises SIGINT, and with the
    // guard in scope the pass stops after that call with 512 bytes done.
    EXPECT_EQ(Transfer(false, {kEzBlockSize, &kFakeBatch}, &done), kPassInterrupted);
    EXPECT_EQ(batch.offered.size(), 1u);
    EXPECT_EQ(done, 512u);
    EXPECT_EQ(Flash(0x1000, 512), Counting(512));
    g_batch = nullptr;
}

TEST_F(Passes, EachTouchedSectorIsExaminedOnce) {
    Load(S3Records(0x0000, Counting(64)) + S3Records(0x0800, Counting(64)) +
         S3Records(0x1000, Counting(16)));
    Store(0x0800, {0x00});
    // Sectors are 2048 bytes. Each touched sector is read once, and only the one holding the
    // stored 0x00 is erased; the others are printed as clean.
    EXPECT_EQ(Erase(), 0);
    EXPECT_EQ(target().LogOf("Read"),
              (Lines{"Read 0x00000000 2048", "Read 0x00000800 2048", "Read 0x00001000 2048"}));
    EXPECT_EQ(target().LogOf("SectorErase"), (Lines{"SectorErase 0x00000800"}));
    EXPECT_EQ(m_console.Text(),
              "Стираем сектора...\r\n"
              "0x00000000-0x000007FF\tчистый\r\n"
              "0x00000800-0x00000FFF\r\n"
              "0x00001000-0x000017FF\tчистый\r\n");
    EXPECT_EQ(Flash(0x800, 1), std::vector<uint8_t>{0xFF});
}

TEST_F(Passes, ARecordAcrossASectorBoundaryTouchesBothSectors) {
    Load(SRecord('3', 0x07F8, Counting(16)));
    // Each sector gets a non-erased byte so both need erasing. The byte at 0x07F0 lies outside the
    // record, and it is still cleared because the whole sector is erased.
    Store(0x07F0, {0x00});
    Store(0x0800, {0x00});
    EXPECT_EQ(Erase(), 0);
    // The erase is addressed at the current address inside each sector.
    EXPECT_EQ(target().LogOf("SectorErase"),
              (Lines{"SectorErase 0x000007F8", "SectorErase 0x00000800"}));
    EXPECT_EQ(Flash(0x07F0, 1), std::vector<uint8_t>{0xFF});
}

TEST_F(Passes, ASectorThatCannotBeReadIsErased) {
    Load(S3Records(0x3000, Counting(16)));
    target().failReadFrom = 0;
    EXPECT_EQ(Erase(), 0);
    EXPECT_EQ(target().LogOf("SectorErase"), (Lines{"SectorErase 0x00003000"}));
}

TEST_F(Passes, AFailedSectorEraseEndsThePass) {
    Load(S3Records(0x0000, Counting(16)) + S3Records(0x0800, Counting(16)));
    Store(0x0000, {0x00});
    target().stuckBusy = true;
    // The stuck busy state times out the first sector's erase with code 2, and the pass stops
    // before the second sector.
    EXPECT_EQ(Erase(), 2);
    EXPECT_EQ(m_console.Text(), "Стираем сектора...\r\n0x00000000-0x000007FF\tошибка\r\n");
    target().Reset();
    Store(0x0000, {0x00});
    target().noAnswer = true;  // the write-enable check fails: no erase is sent
    EXPECT_EQ(Erase(), 1);
    EXPECT_TRUE(target().LogOf("SectorErase").empty());
}

TEST(ProgressBar, DrawsItsCellsAsTheBytesGo) {
    StringConsole console;
    ProgressBar bar(console);
    bar.Start(20, 1000);
    EXPECT_EQ(console.Text(), std::string(21, ' ') + "]\r[");
    console.Clear();
    // 20 cells over 1000 bytes is 50 bytes a cell, so 49 bytes draw nothing. 256 bytes reach 5
    // cells, since 256 * 20 / 1000 = 5.12.
    bar.Update(49);
    EXPECT_EQ(console.Text(), "");
    bar.Update(256);
    EXPECT_EQ(console.Text(), "|||||");
    bar.Update(1000);
    EXPECT_EQ(console.Text(), std::string(20, '|') + "]");
    // Repeating the final count prints nothing more: the text still holds only the first full bar
    // and its closing bracket.
    bar.Update(1000);
    EXPECT_EQ(console.Text(), std::string(20, '|') + "]");
    console.Clear();
    // A zero total draws the frame, and Update(0) adds no cells to it.
    bar.Start(20, 0);
    bar.Update(0);
    EXPECT_EQ(console.Text(), std::string(21, ' ') + "]\r[");
}

}  // namespace
}  // namespace brivel
