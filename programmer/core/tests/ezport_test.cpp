/*
 * Tests the shared EzPort helpers with scripted callbacks in place of a device: ProgramPages'
 * split into page-sized, 4-byte-aligned chunks, PollCompletion's pacing and end states, RunErase's
 * write-enable check, ProgramBlocksInBatches settling each page by its status bytes, and
 * ErrorText. Status reads come from ScriptedStatus, which replays the global g_statuses; each test
 * resets that script before use. Time comes from a VirtualClock or a MicroClock installed by
 * ScopedClock for the scope of a test, so time-outs are reached without real waiting.
 */
#include "core/ezport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/adapter_ops.h"
#include "core/cp1251.h"
#include "core/testing/virtual_clock.h"

namespace brivel {
namespace {

// One call of ProgramPages' writer: the address it got and a copy of its bytes, comparable as a
// whole.
struct Chunk {
    uint32_t address;
    std::vector<uint8_t> bytes;
    bool operator==(const Chunk&) const = default;
};

// Runs ProgramPages with a writer that records every chunk and always succeeds, and hands back the
// result code through result.
std::vector<Chunk> Split(uint32_t address, const std::vector<uint8_t>& data, int* result) {
    std::vector<Chunk> chunks;
    *result = ProgramPages(address, data.data(), static_cast<uint32_t>(data.size()),
                           [&](uint32_t at, const uint8_t* bytes, uint32_t length) {
                               chunks.push_back({at, {bytes, bytes + length}});
                               return 0;
                           });
    return chunks;
}

TEST(ProgramPages, SplitsAtThePageBoundary) {
    std::vector<uint8_t> data(300);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i);
    }
    int result = -1;
    // 300 bytes from 0x1000 are expected as 256 up to the page end at 0x1100 and the remaining 44
    // after it.
    const std::vector<Chunk> chunks = Split(0x1000, data, &result);
    EXPECT_EQ(result, kEzOk);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], (Chunk{0x1000, {data.begin(), data.begin() + 256}}));
    // 44 bytes: the 300 bytes end on a 4-byte boundary, so there is no padding.
    EXPECT_EQ(chunks[1], (Chunk{0x1100, {data.begin() + 256, data.end()}}));
}

TEST(ProgramPages, PadsToFourByteAlignmentWithErasedBytes) {
    int result = -1;
    // Three bytes at 0x10FE: the first chunk starts at the aligned 0x10FC with two 0xFF in front
    // and stops at the page end 0x1100; the third byte opens the next page and three 0xFF fill it
    // out to four.
    EXPECT_EQ(Split(0x10FE, {0xD0, 0xD1, 0xD2}, &result),
              (std::vector<Chunk>{{0x10FC, {0xFF, 0xFF, 0xD0, 0xD1}},
                                  {0x1100, {0xD2, 0xFF, 0xFF, 0xFF}}}));
    EXPECT_EQ(result, kEzOk);
}

TEST(ProgramPages, RefusesAnAddressRangePastTheTopBeforeWriting) {
    int result = -1;
    // 0x20 bytes from 0xFFFFFFF0 would run past 0xFFFFFFFF, so nothing is written; 0x0F bytes end
    // at 0xFFFFFFFE and, padded to 16, still fit.
    EXPECT_TRUE(Split(0xFFFFFFF0, std::vector<uint8_t>(0x20), &result).empty());
    EXPECT_EQ(result, kEzBadAddress);
    EXPECT_EQ(Split(0xFFFFFFF0, std::vector<uint8_t>(0x0F), &result).size(), 1u);
    EXPECT_EQ(result, kEzOk);
}

TEST(ProgramPages, WritesNothingForNoDataAndStopsAtTheFirstFailure) {
    int result = -1;
    // No data gives no writer call and kEzOk.
    EXPECT_TRUE(Split(0x2000, {}, &result).empty());
    EXPECT_EQ(result, kEzOk);
    int calls = 0;
    std::vector<uint8_t> data(600);
    // 600 bytes from 0x2000 need three writes (256, 256, 88); failing the second must stop there
    // and return its code.
    result = ProgramPages(0x2000, data.data(), 600, [&](uint32_t, const uint8_t*, uint32_t) {
        return ++calls == 2 ? kEzWriteError : kEzOk;
    });
    EXPECT_EQ(result, kEzWriteError);
    EXPECT_EQ(calls, 2);
}

// A status register scripted read by read; the last entry repeats.
std::vector<uint8_t> g_statuses;
std::size_t g_statusIndex = 0;
int g_statusResult = 0;

// Gives the status at the current index, repeating the last entry once the list runs out, and
// returns the scripted result of the read; g_statuses must hold at least one entry.
int ScriptedStatus(uint8_t* status) {
    *status = g_statuses[g_statusIndex < g_statuses.size() ? g_statusIndex : g_statuses.size() - 1];
    ++g_statusIndex;
    // A nonzero result lets a test make the read itself fail.
    return g_statusResult;
}

// No wait before the first read and none between reads, so a poll only moves on with the clock's
// ticks.
constexpr PollPace kUnpaced{0, 0};

// Resets the script and polls with a 1000 ms time-out and started 0 under a virtual clock with a
// tick step of 1, so a status that never changes reaches the time-out after a bounded number of
// reads.
int PollWith(std::vector<uint8_t> statuses, int readResult = 0) {
    g_statuses = std::move(statuses);
    g_statusIndex = 0;
    g_statusResult = readResult;
    VirtualClock clock;
    clock.SetTickStep(1);
    ScopedClock scoped(clock);
    return PollCompletion(ScriptedStatus, 1000, kUnpaced, 0);
}

TEST(PollCompletion, EndsWithTheStatusOfTheLastRead) {
    // Two reads keep the poll going and the third ends it, so exactly three reads are taken.
    EXPECT_EQ(PollWith({0x01, 0x01, 0x20}), kEzOk);
    EXPECT_EQ(g_statusIndex, 3u);
    // A status that never changes runs into the time-out.
    EXPECT_EQ(PollWith({0x01}), kEzTimeout);
    // The second read ends the poll with a write error at once, after two reads.
    EXPECT_EQ(PollWith({0x01, 0x41}), kEzWriteError);
    EXPECT_EQ(g_statusIndex, 2u);
    EXPECT_EQ(PollWith({0x40}), kEzWriteError);
    // A failed read gives kEzInterface, whatever status byte it left.
    EXPECT_EQ(PollWith({0xFF}, 1), kEzInterface);
}

TEST(PollCompletion, TimesOutOnTheVirtualClockWithoutWaiting) {
    g_statuses = {0x01};
    g_statusIndex = 0;
    g_statusResult = 0;
    VirtualClock clock;
    clock.SetTickStep(10);
    ScopedClock scoped(clock);
    // With a tick step of 10 the 5000 ms time-out is reached on the clock alone: Now passes 5000
    // while nothing slept.
    EXPECT_EQ(PollCompletion(ScriptedStatus, 5000, kUnpaced, 0), kEzTimeout);
    EXPECT_GE(clock.Now(), 5000u);
    EXPECT_EQ(clock.SleptMs(), 0u);
}

// Time in microseconds; every sleep is noted.
class MicroClock : public Clock {
public:
    // Milliseconds are derived from the microsecond count, so both views of time stay in step.
    uint32_t TickCount() override { return static_cast<uint32_t>(now / 1000); }
    // A millisecond sleep is recorded in microseconds, the unit the expected sleeps use.
    void Sleep(uint32_t ms) override { SleepMicroseconds(ms * 1000); }
    uint32_t MicroTicks() override { return static_cast<uint32_t>(now); }
    void SleepMicroseconds(uint32_t us) override {
        // Sleeping only advances the count; no real time passes.
        now += us;
        sleeps.push_back(us);
    }
    // Starts at one second, so a started value up to 5000 microseconds in the past stays above
    // zero.
    uint64_t now = 1000000;
    std::vector<uint32_t> sleeps;
};

TEST(PollCompletion, ReadsFirstWhenTheOperationCanBeDoneThenInShortSteps) {
    struct Case {
        const char* name;
        uint32_t startedAgoUs;
        std::vector<uint8_t> statuses;
        std::vector<uint32_t> sleeps;
        int result;
    };
    // The pace is 2000 microseconds before the first read and 250 between reads. The first wait is
    // 2000 less the time since started: 500 when the frame was handed over 1500 microseconds ago,
    // none at 5000, where the first read comes at once and a busy answer is followed by one 250
    // step.
    const Case cases[] = {
        {"done at the first read", 0, {0x20}, {2000}, kEzOk},
        {"busy twice", 0, {0x01, 0x01, 0x20}, {2000, 250, 250}, kEzOk},
        {"frame handed over 1.5 ms ago", 1500, {0x20}, {500}, kEzOk},
        {"typical time already passed", 5000, {0x01, 0x20}, {250}, kEzOk},
        {"write error while busy ends at once", 0, {0x41}, {2000}, kEzWriteError},
    };
    for (const Case& c : cases) {
        MicroClock clock;
        ScopedClock scoped(clock);
        g_statuses = c.statuses;
        g_statusIndex = 0;
        g_statusResult = 0;
        // started lies startedAgoUs before the clock's present, as if the operation had begun that
        // long ago.
        const uint32_t started = clock.MicroTicks() - c.startedAgoUs;
        EXPECT_EQ(PollCompletion(ScriptedStatus, 5000, PollPace{2000, 250}, started), c.result)
            << c.name;
        EXPECT_EQ(clock.sleeps, c.sleeps) << c.name;
        // Every scripted status is read once and none more.
        EXPECT_EQ(g_statusIndex, c.statuses.size()) << c.name;
    }
}

TEST(PollCompletion, APacedPollStillEndsAtItsTimeOut) {
    MicroClock clock;
    ScopedClock scoped(clock);
    g_statuses = {0x01};
    g_statusIndex = 0;
    g_statusResult = 0;
    const uint64_t begin = clock.now;
    // A paced poll against a flash that stays busy must still stop at its 1000 ms time-out.
    EXPECT_EQ(PollCompletion(ScriptedStatus, 1000, kSectorErasePace, clock.MicroTicks()),
              kEzTimeout);
    // The clock ran at least the full time-out and overshot it by less than one step plus a
    // millisecond.
    EXPECT_GE(clock.now - begin, 1000000u);
    EXPECT_LT(clock.now - begin, 1000000u + kSectorErasePace.stepUs + 1000);
    // 20 ms before the first read, then one read per millisecond step.
    EXPECT_LT(g_statusIndex, 1000u);
}

int g_writeEnables = 0;
// Counts write-enable commands and always reports success.
int CountWriteEnable() {
    ++g_writeEnables;
    return 0;
}

TEST(RunErase, SendsNoEraseWhenWriteEnableDidNotTake) {
    bool sent = false;
    g_statuses = {0x20};  // configured, but the write-enable bit is clear
    g_statusIndex = 0;
    g_writeEnables = 0;
    // RunErase must not send the erase while the status shows no write enable, and must try write
    // enable only once.
    EXPECT_EQ(RunErase(
                  CountWriteEnable, ScriptedStatus, [&] { sent = true; }, 1000, kUnpaced),
              kEzInterface);
    EXPECT_FALSE(sent);
    EXPECT_EQ(g_writeEnables, 1);

    // The first read shows write enable taken, so the erase goes out; the reads after it show busy
    // and then finished.
    g_statuses = {0x22, 0x21, 0x20};
    g_statusIndex = 0;
    VirtualClock clock;
    ScopedClock scoped(clock);
    EXPECT_EQ(RunErase(
                  CountWriteEnable, ScriptedStatus, [&] { sent = true; }, 1000, kUnpaced),
              kEzOk);
    EXPECT_TRUE(sent);
}

// Status bytes of a batch: taken (write enable seen), finished, still busy, WEF, nothing.
constexpr uint8_t kTaken = 0x22;
constexpr uint8_t kFinished = 0x20;
constexpr uint8_t kBusy = 0x21;
constexpr uint8_t kWef = 0x60;
constexpr uint8_t kNothing = 0xFF;

// One run of ProgramBlocksInBatches: the blocks, the status bytes the sender hands back for each
// batch, the poll's reads, and the expected result, blocks settled, pages sent and the wait left
// afterwards.
struct BatchCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> blocks;  // address, length
    uint32_t pagesPerBatch;
    std::vector<std::vector<uint8_t>> answers;  // each batch's status bytes, two per page
    std::vector<uint8_t> polls;                 // the poll's reads; the last repeats
    int result;
    uint32_t blocksDone;
    std::vector<std::vector<uint32_t>> sent;  // the pages of each batch
    uint32_t waitAfterUs;                     // the wait the next batch would have
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const BatchCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramBlocksInBatchesTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ProgramBlocksInBatchesTest, SettlesEveryPageByItsStatusBytes) {
    const BatchCase& c = GetParam();
    std::vector<std::vector<uint8_t>> data;
    std::vector<ProgramBlock> blocks;
    // Each block is filled with the second byte of its address, so different blocks carry
    // different data.
    for (const auto& [address, length] : c.blocks) {
        data.emplace_back(length, static_cast<uint8_t>(address >> 8));
    }
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
        blocks.push_back({c.blocks[i].first, data[i].data(), c.blocks[i].second});
    }
    // With no polls scripted, any poll sees the flash finished at once.
    g_statuses = c.polls.empty() ? std::vector<uint8_t>{kFinished} : c.polls;
    g_statusIndex = 0;
    g_statusResult = 0;
    VirtualClock clock;
    clock.SetTickStep(1);
    ScopedClock scoped(clock);
    // The page wait starts at 2000 microseconds and may not grow past 6000.
    PageWait wait(2000, 6000);
    std::vector<std::vector<uint32_t>> sent;
    // Stands in for the transport: checks it was given the current wait, records the page
    // addresses of each batch and copies that batch's scripted status bytes; a batch beyond the
    // scripted answers fails the transfer.
    const SendPageBatch send = [&](const BatchPage* pages, uint32_t count, uint32_t waitUs,
                                   uint8_t* statuses) {
        EXPECT_EQ(waitUs, wait.Us());
        std::vector<uint32_t> addresses;
        for (uint32_t i = 0; i < count; ++i) {
            addresses.push_back(pages[i].address);
        }
        sent.push_back(addresses);
        if (sent.size() > c.answers.size()) {
            return 1;  // the transfer failed
        }
        const std::vector<uint8_t>& answer = c.answers[sent.size() - 1];
        EXPECT_EQ(answer.size(), 2u * count);
        std::copy(answer.begin(), answer.end(), statuses);
        return 0;
    };
    // 99 matches no case's expected count, so a count left unset shows.
    uint32_t done = 99;
    EXPECT_EQ(ProgramBlocksInBatches(blocks.data(), static_cast<uint32_t>(blocks.size()), 5000,
                                     c.pagesPerBatch, wait, send, ScriptedStatus, &done),
              c.result);
    EXPECT_EQ(done, c.blocksDone);
    EXPECT_EQ(sent, c.sent);
    // One page that needed polling lengthens the wait to 2500; the six busy pages of the last case
    // show the 6000 cap holding.
    EXPECT_EQ(wait.Us(), c.waitAfterUs);
}

// Status bytes come two per page, in the order sent: the first tells whether write enable was
// seen, the second whether the page had finished. In the second case the call settles only the
// first block's batch and reports 1, leaving the third block and the second scripted answer
// unused.
const BatchCase kBatchCases[] = {
    {"TwoPagesInOneBatch",
     {{0x1000, 256}, {0x1100, 256}},
     8,
     {{kTaken, kFinished, kTaken, kFinished}},
     {},
     kEzOk,
     2,
     {{0x1000, 0x1100}},
     2000},
    // Whole blocks only, the first always: an unaligned block is two pages.
    {"ABatchTakesTheBlocksWhosePagesFit",
     {{0x10F0, 256}, {0x11F0, 256}, {0x12F0, 16}},
     3,
     {{kTaken, kFinished, kTaken, kFinished}, {kTaken, kFinished}},
     {},
     kEzOk,
     1,
     {{0x10F0, 0x1100}},
     2000},
    {"APageStillBusyIsPolledAndTheWaitLengthened",
     {{0x1000, 256}, {0x1100, 256}},
     8,
     {{kTaken, kBusy, kTaken, kFinished}},
     {kBusy, kBusy, kFinished},
     kEzOk,
     2,
     {{0x1000, 0x1100}},
     2500},
    // The flash ignored the second page's frames while busy with the first: sent again.
    {"APageSentWhileTheFlashWasBusyGoesAgain",
     {{0x1000, 256}, {0x1100, 256}, {0x1200, 256}},
     8,
     {{kTaken, kBusy, kBusy, kFinished, kTaken, kFinished}, {kTaken, kFinished}},
     {kFinished},
     kEzOk,
     3,
     {{0x1000, 0x1100, 0x1200}, {0x1100}},
     2500},
    {"APageWithWefFailsAfterThePagesBeforeIt",
     {{0x1000, 256}, {0x1100, 256}, {0x1200, 256}},
     8,
     {{kTaken, kFinished, kTaken, kWef, kTaken, kFinished}},
     {},
     kEzWriteError,
     1,
     {{0x1000, 0x1100, 0x1200}},
     2000},
    {"WefWhileStillBusy",
     {{0x1000, 256}},
     8,
     {{kTaken, kBusy}},
     {kBusy, kWef | kBusy},
     kEzWriteError,
     0,
     {{0x1000}},
     2500},
    {"APageThatNeverFinishesTimesOut",
     {{0x1000, 256}},
     8,
     {{kTaken, kBusy}},
     {kBusy},
     kEzTimeout,
     0,
     {{0x1000}},
     2500},
    {"WriteEnableNotSeenOnAnIdleFlash",
     {{0x1000, 256}, {0x1100, 256}},
     8,
     {{kTaken, kFinished, kFinished, kFinished}},
     {},
     kEzInterface,
     1,
     {{0x1000, 0x1100}},
     2000},
    {"NothingAnswering",
     {{0x1000, 256}},
     8,
     {{kNothing, kNothing}},
     {},
     kEzInterface,
     0,
     {{0x1000}},
     2000},
    {"AFailedTransfer", {{0x1000, 256}}, 8, {}, {}, kEzInterface, 0, {{0x1000}}, 2000},
    {"TheWaitGrowsNoFurtherThanItsLongest",
     {{0x1000, 256}, {0x1100, 256}, {0x1200, 256}, {0x1300, 256}, {0x1400, 256}, {0x1500, 256}},
     8,
     {{kTaken, kBusy, kTaken, kBusy, kTaken, kBusy, kTaken, kBusy, kTaken, kBusy, kTaken, kBusy}},
     {kFinished},
     kEzOk,
     6,
     {{0x1000, 0x1100, 0x1200, 0x1300, 0x1400, 0x1500}},
     6000},
};

// Names each instance after its case, so a failing instance names its case.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramBlocksInBatchesTest, ::testing::ValuesIn(kBatchCases),
                         [](const ::testing::TestParamInfo<BatchCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ProgramBlocksInBatches, RefusesABlockPastTheTopBeforeSending) {
    const std::vector<uint8_t> data(0x20);
    // 0x20 bytes from 0xFFFFFFF0 pass the top of the address space, so nothing may be sent and no
    // block counts as done.
    const ProgramBlock block{0xFFFFFFF0, data.data(), 0x20};
    PageWait wait(2000, 6000);
    uint32_t done = 99;
    bool sent = false;
    EXPECT_EQ(ProgramBlocksInBatches(
                  &block, 1, 5000, 8, wait,
                  [&](const BatchPage*, uint32_t, uint32_t, uint8_t*) { return sent = true, 0; },
                  ScriptedStatus, &done),
              kEzBadAddress);
    EXPECT_FALSE(sent);
    EXPECT_EQ(done, 0u);
}

TEST(ErrorText, GivesTheTextOfEachCode) {
    // Codes 1 to 6 have their own texts; 0, codes above and negative ones share one fallback text.
    const std::vector<std::pair<int, std::string>> texts = {
        {1, "Ошибка интерфейса"},
        {2, "Тайм-аут выполнения операции"},
        {3, "Ошибка записи( установлен флаг WEF )"},
        {4, "Системная ошибка(например, при выделении памяти)"},
        {5, "Некорректный адрес"},
        {6, "Некорректный размер данных"},
        {0, "Неизвестная ошибка"},
        {101, "Неизвестная ошибка"},
        {-1, "Неизвестная ошибка"},
    };
    for (const auto& [code, text] : texts) {
        // ErrorText gives CP1251 text, so it is turned into UTF-8 before comparing with these
        // literals.
        EXPECT_EQ(Cp1251ToUtf8(ErrorText(code)), text) << "code " << code;
    }
}

}  // namespace
}  // namespace brivel
