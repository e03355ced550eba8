/*
 * Shared EzPort flash steps for the transports: turning an error code into its Windows-1251 text,
 * polling the status register until an operation completes, guarding an erase with a write-enable
 * check, and splitting data into 4-byte-aligned chunks that never cross a page. ProgramPages and
 * ProgramBlocksInBatches both pad through PadToLongwords and cut with ChunkLength, so the
 * single-page path and the batched path give the same chunk addresses and lengths. Waiting goes
 * through PollCompletion, which takes its time from CurrentClock(). The batched path calls it for
 * any page still busy after its clocked wait, and then lengthens the caller's PageWait.
 */
#include "core/ezport.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/adapter_ops.h"
#include "core/clock.h"
#include "core/cp1251.h"

namespace brivel {

namespace {

constexpr auto kTextInterface = W1251("Ошибка интерфейса");
constexpr auto kTextTimeout = W1251("Тайм-аут выполнения операции");
constexpr auto kTextWriteError = W1251("Ошибка записи( установлен флаг WEF )");
constexpr auto kTextSystem = W1251("Системная ошибка(например, при выделении памяти)");
constexpr auto kTextBadAddress = W1251("Некорректный адрес");
constexpr auto kTextBadSize = W1251("Некорректный размер данных");
constexpr auto kTextUnknown = W1251("Неизвестная ошибка");

// The buffer a page program writes: (address mod 4) bytes of 0xFF, the data, then 0xFF up to
// the next longword, from the longword at or below address.
int PadToLongwords(uint32_t address, const uint8_t* data, uint32_t length,
                   std::vector<uint8_t>& buffer) {
    // The 64-bit sum catches a range past 0xFFFFFFFF before any buffer is sized: address
    // 0xFFFFFFF0 with 32 bytes gives 0x100000010 and kEzBadAddress.
    if (static_cast<uint64_t>(address) + length > 0xFFFFFFFFull) {
        return kEzBadAddress;
    }
    const uint32_t lead = address % 4;
    // Example: address 0x1003 and length 6 give lead 3 and padded (3+6+3)/4*4 = 12, so the buffer
    // holds 3 bytes of 0xFF, the 6 data bytes and 3 more of 0xFF, for address 0x1000; an aligned
    // address with length 0 gives an empty buffer.
    const uint64_t padded = (static_cast<uint64_t>(lead) + length + 3) / 4 * 4;
    try {
        buffer.assign(padded, 0xFF);
    } catch (const std::bad_alloc&) {
        return kEzSystem;
    }
    std::copy(data, data + length, buffer.begin() + lead);
    return kEzOk;
}

// A chunk runs to the end of its page or of the buffer, whichever comes first.
uint32_t ChunkLength(uint32_t chunkAddress, std::size_t bufferLeft) {
    // Example: a chunk at 0x10F0 with 100 bytes left has pageLeft 256 - 0xF0 = 16, so it is 16
    // bytes and the next chunk starts on the page boundary 0x1100.
    const uint32_t pageLeft = kEzPageSize - chunkAddress % kEzPageSize;
    return bufferLeft < pageLeft ? static_cast<uint32_t>(bufferLeft) : pageLeft;
}

}  // namespace

// Any code not among these cases gets the unknown-error text.
const char* ErrorText(int code) {
    switch (code) {
        case kEzInterface:
            return kTextInterface.c_str();
        case kEzTimeout:
            return kTextTimeout.c_str();
        case kEzWriteError:
            return kTextWriteError.c_str();
        case kEzSystem:
            return kTextSystem.c_str();
        case kEzBadAddress:
            return kTextBadAddress.c_str();
        case kEzBadSize:
            return kTextBadSize.c_str();
        default:
            return kTextUnknown.c_str();
    }
}

int PollCompletion(int (*readStatus)(uint8_t* status), uint32_t timeoutMs, const PollPace& pace,
                   uint32_t startedUs) {
    Clock& clock = CurrentClock();
    const uint32_t start = clock.TickCount();
    // Unsigned differences: correct across a wrap of either counter.
    const uint32_t since = clock.MicroTicks() - startedUs;
    // The first pause lasts only until typicalUs has passed since startedUs, capped at the
    // time-out: typical 2000 us with 300 already gone sleeps 1700 us, and a frame handed over
    // earlier than that is read at once.
    if (since < pace.typicalUs) {
        const uint64_t wait =
            std::min<uint64_t>(pace.typicalUs - since, uint64_t{timeoutMs} * 1000);
        clock.SleepMicroseconds(static_cast<uint32_t>(wait));
    }
    uint8_t status = 0;
    for (;;) {
        // A failed status read ends the poll as an interface error, with no retry.
        if (readStatus(&status) != 0) {
            return kEzInterface;
        }
        // Busy clear ends the loop even when WEF is set; the check after the loop reports it,
        // while WEF seen during busy returns at once.
        if ((status & kEzStatusBusy) == 0) {
            break;
        }
        if ((status & kEzStatusWriteError) != 0) {
            return kEzWriteError;
        }
        // The elapsed milliseconds count from the call, the first pause included; the status is
        // read before this check, so a flash that finishes at the limit still counts as done.
        if (clock.TickCount() - start >= timeoutMs) {
            break;
        }
        clock.SleepMicroseconds(pace.stepUs);
    }
    if ((status & kEzStatusWriteError) != 0) {
        return kEzWriteError;
    }
    // Busy can still be set here only when the time-out ended the loop.
    if ((status & kEzStatusBusy) != 0) {
        return kEzTimeout;
    }
    return kEzOk;
}

int RunErase(int (*writeEnable)(), int (*readStatus)(uint8_t* status),
             const std::function<void()>& sendEraseFrame, uint32_t timeoutMs,
             const PollPace& pace) {
    // Its result is not checked; the status read below must show the write-enable bit, or
    // kEzInterface is returned and the erase frame is never sent.
    writeEnable();
    uint8_t status = 0;
    if (readStatus(&status) != 0 || (status & kEzStatusWriteEnabled) == 0) {
        return kEzInterface;
    }
    // Taken just before the frame, so the poll's typical wait counts from the handover.
    const uint32_t started = CurrentClock().MicroTicks();
    sendEraseFrame();
    return PollCompletion(readStatus, timeoutMs, pace, started);
}

int ProgramPages(uint32_t address, const uint8_t* data, uint32_t length,
                 const std::function<int(uint32_t chunkAddress, const uint8_t* chunk,
                                         uint32_t chunkLength)>& writeChunk) {
    std::vector<uint8_t> buffer;
    const int padded = PadToLongwords(address, data, length, buffer);
    if (padded != kEzOk) {
        return padded;
    }
    // Chunks start at the longword at or below address, where PadToLongwords put its leading 0xFF
    // bytes.
    const uint32_t base = address - address % 4;
    uint32_t offset = 0;
    while (offset < buffer.size()) {
        const uint32_t chunkLength = ChunkLength(base + offset, buffer.size() - offset);
        const int result = writeChunk(base + offset, buffer.data() + offset, chunkLength);
        if (result != kEzOk) {
            return result;
        }
        offset += chunkLength;
    }
    return kEzOk;
}

void PageWait::Lengthen() {
    // Grows by a quarter, at least 1 us so that a wait under 4 us still grows, capped at
    // m_longestUs: 2000 becomes 2500, then 3125.
    m_us = std::min(m_longestUs, m_us + std::max(m_us / 4, 1u));
}

int ProgramBlocksInBatches(const ProgramBlock* blocks, uint32_t count, uint32_t timeoutMs,
                           uint32_t pagesPerBatch, PageWait& wait, const SendPageBatch& send,
                           int (*readStatus)(uint8_t* status), uint32_t* blocksDone) {
    *blocksDone = 0;
    // A page's frame, the index of its block in buffers, and whether it is settled.
    struct Page {
        BatchPage frame;
        uint32_t block;
        bool done;
    };
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<Page> pages;
    try {
        uint32_t taken = 0;
        uint32_t pageCount = 0;
        for (; taken < count; ++taken) {
            std::vector<uint8_t> buffer;
            const ProgramBlock& block = blocks[taken];
            const int padded = PadToLongwords(block.address, block.data, block.length, buffer);
            if (padded != kEzOk) {
                // A bad first block is reported at once; a later one ends the list, so the blocks
                // before it are programmed and reported in blocksDone.
                if (taken == 0) {
                    return padded;
                }
                break;  // the next call reports it, after the blocks before it
            }
            const uint32_t base = block.address - block.address % 4;
            uint32_t chunks = 0;
            for (uint32_t offset = 0; offset < buffer.size(); ++chunks) {
                offset += ChunkLength(base + offset, buffer.size() - offset);
            }
            // The first block is always taken, even with more pages than pagesPerBatch, and is
            // then sent over several rounds; a later block is taken only if all its pages fit.
            if (taken > 0 && pageCount + chunks > pagesPerBatch) {
                break;
            }
            pageCount += chunks;
            buffers.push_back(std::move(buffer));
        }
        // Moving a buffer into the list kept its bytes where they were, but the pointers are
        // taken only now that the list is complete.
        for (uint32_t b = 0; b < buffers.size(); ++b) {
            const std::vector<uint8_t>& buffer = buffers[b];
            const uint32_t base = blocks[b].address - blocks[b].address % 4;
            for (uint32_t offset = 0; offset < buffer.size();) {
                const uint32_t length = ChunkLength(base + offset, buffer.size() - offset);
                pages.push_back({{base + offset, buffer.data() + offset, length}, b, false});
                offset += length;
            }
        }
    } catch (const std::bad_alloc&) {
        return kEzSystem;
    }
    // The index of the lowest block with a page not done, or the block count when all are done:
    // with block 0 done and one page of block 1 pending it gives 1, so blocksDone counts only
    // leading blocks programmed whole.
    const auto blocksSettled = [&] {
        uint32_t settled = static_cast<uint32_t>(buffers.size());
        for (const Page& page : pages) {
            if (!page.done) {
                settled = std::min(settled, page.block);
            }
        }
        return settled;
    };
    const auto finish = [&](int result) {
        *blocksDone = blocksSettled();
        return result;
    };
    // The poll of a page found busy: it has been programming since its wait began.
    constexpr PollPace kPollNow{0, kPageProgramPace.stepUs};
    std::vector<BatchPage> frames;
    std::vector<uint32_t> sent;
    std::vector<uint8_t> statuses;
    for (;;) {
        frames.clear();
        sent.clear();
        // Each round sends the unsettled pages in order, up to pagesPerBatch, so pages refused
        // before go out first.
        for (uint32_t i = 0; i < pages.size() && frames.size() < pagesPerBatch; ++i) {
            if (!pages[i].done) {
                frames.push_back(pages[i].frame);
                sent.push_back(i);
            }
        }
        if (frames.empty()) {
            return finish(kEzOk);
        }
        const auto n = static_cast<uint32_t>(frames.size());
        // Two status bytes per page, as SendPageBatch fills them.
        statuses.assign(2 * n, 0);
        if (send(frames.data(), n, wait.Us(), statuses.data()) != 0) {
            return finish(kEzInterface);
        }
        // Each batch starts on an idle flash: the one before ended with every busy page
        // polled to its end.
        bool busyBefore = false;
        for (uint32_t k = 0; k < n; ++k) {
            const uint8_t enabled = statuses[2 * k];
            const uint8_t after = statuses[2 * k + 1];
            if (((enabled | after) & kEzStatusMustBeZero) != 0) {
                return finish(kEzInterface);
            }
            const bool taken =
                (enabled & kEzStatusWriteEnabled) != 0 && (enabled & kEzStatusBusy) == 0;
            if (taken) {
                if ((after & kEzStatusWriteError) != 0) {
                    return finish(kEzWriteError);
                }
                if ((after & kEzStatusBusy) != 0) {
                    wait.Lengthen();
                    const int polled = PollCompletion(readStatus, timeoutMs, kPollNow,
                                                      CurrentClock().MicroTicks());
                    if (polled != kEzOk) {
                        return finish(polled);
                    }
                }
                pages[sent[k]].done = true;
            } else if (!busyBefore) {
                return finish(kEzInterface);
            }
            // Set from the second status even when the page was polled to its end, because the
            // pages after it were already sent while it was busy.
            busyBefore = (after & kEzStatusBusy) != 0;
        }
    }
}

}  // namespace brivel
