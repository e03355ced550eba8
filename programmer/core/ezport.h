#pragma once

#include <cstdint>
#include <functional>

#include "core/adapter_ops.h"

namespace brivel {

// EzPort command bytes. Flash commands are followed by a 24-bit address, most significant
// byte first; every frame is framed by chip select low ... high, bytes MSB first.
inline constexpr uint8_t kEzCmdReadStatus = 0x05;
inline constexpr uint8_t kEzCmdWriteEnable = 0x06;
inline constexpr uint8_t kEzCmdWriteConfig = 0x01;
inline constexpr uint8_t kEzCmdBulkErase = 0xC7;
inline constexpr uint8_t kEzCmdSectorErase = 0xD8;
inline constexpr uint8_t kEzCmdPageProgram = 0x02;
inline constexpr uint8_t kEzCmdRead = 0x03;

// Status register bits.
inline constexpr uint8_t kEzStatusBusy = 0x01;
inline constexpr uint8_t kEzStatusWriteEnabled = 0x02;
// A status byte with any of these bits set is not a real answer (0xFF: nothing on the line).
inline constexpr uint8_t kEzStatusMustBeZero = 0x1C;
inline constexpr uint8_t kEzStatusConfigLoaded = 0x20;
inline constexpr uint8_t kEzStatusWriteError = 0x40;

// Flash geometry and time-outs.
inline constexpr uint32_t kEzPageSize = 256;
inline constexpr uint32_t kEzSectorSize = 2048;
inline constexpr uint32_t kEzBlockSize = 256;
inline constexpr uint32_t kEzPageProgramTimeoutMs = 5000;
inline constexpr uint32_t kEzSectorEraseTimeoutMs = 1000;
inline constexpr uint32_t kEzBulkEraseTimeoutMs = 1000;
// The flash of the part programmed by default (-f names a larger one), and the most that a
// 24-bit EzPort address reaches.
inline constexpr uint32_t kDefaultFlashKiB = 256;
inline constexpr uint32_t kMaxFlashKiB = 16 * 1024;

// Helpers shared by both transports, so the poll, the erase guard and the page split are the
// same whichever adapter runs.

// When the completion poll reads the status: not before the operation can have finished
// (typicalUs after its frame was handed over, the frame's own shifting included where the
// adapter returns before it is shifted), then every stepUs. Every status read costs a USB
// round trip; reads while the flash is surely busy only load the bus.
struct PollPace {
    uint32_t typicalUs;
    uint32_t stepUs;
};
// The flash module's times at its 150-200 kHz clock: a 256-byte page is 64 longwords of
// 20-45 us (1.3-2.9 ms, the middle taken), a sector erase 20 ms, a bulk erase 100 ms.
inline constexpr PollPace kPageProgramPace{2000, 100};
inline constexpr PollPace kSectorErasePace{20000, 1000};
inline constexpr PollPace kBulkErasePace{100000, 5000};
// One EzPort byte at the 1 MHz clock the FTDI adapter runs.
inline constexpr uint32_t kEzWireUsPerByte = 8;

// The pace of an operation whose frame of frameBytes starts it only once it is shifted.
constexpr PollPace AfterFrame(PollPace pace, uint32_t frameBytes) {
    return {pace.typicalUs + frameBytes * kEzWireUsPerByte, pace.stepUs};
}

// Polls the status until busy clears, WEF shows or the time-out runs out, the reads paced as
// pace says from startedUs (CurrentClock().MicroTicks() when the operation's frame was
// handed over). The time-out runs from the call, the first pause included, so a flash that
// never finishes ends the poll as late as before; the time is taken from CurrentClock().
// Returns an EzPortError.
int PollCompletion(int (*readStatus)(uint8_t* status), uint32_t timeoutMs, const PollPace& pace,
                   uint32_t startedUs);

// Write enable, check that it took, send the erase command frame, then PollCompletion.
// The results of write enable and of the command frame are ignored: trouble shows in the
// status reads that follow.
int RunErase(int (*writeEnable)(), int (*readStatus)(uint8_t* status),
             const std::function<void()>& sendEraseFrame, uint32_t timeoutMs, const PollPace& pace);

// Pads the data to 4-byte alignment with 0xFF and hands out chunks that never cross a page
// boundary. writeChunk does write enable, the page-program frame and the poll, and returns an
// EzPortError; the first non-zero result ends the operation. Returns kEzBadAddress when
// address + length passes 0xFFFFFFFF, kEzSystem when the buffer cannot be obtained.
int ProgramPages(uint32_t address, const uint8_t* data, uint32_t length,
                 const std::function<int(uint32_t chunkAddress, const uint8_t* chunk,
                                         uint32_t chunkLength)>& writeChunk);

// Page programming in batches (PageBatchOps): the adapter sends several pages without waiting
// for an answer between them, each page as write enable, a status read, its page-program
// frame, a clocked wait with chip select high and a second status read; then it takes all the
// status bytes at once. The status read after write enable shows whether the page was taken
// (write enable seen, not busy), the one after the wait whether it finished.
struct BatchPage {
    uint32_t address;
    const uint8_t* data;
    uint32_t length;
};

// The clocked wait after each page program. It starts at the page's typical time and grows by
// a quarter each time a page is still busy at its status read, up to longestUs: a flash slower
// than the typical one would otherwise have every page polled and the pages behind it sent
// again. It never shrinks; the adapter makes a new one for each connection.
class PageWait {
public:
    PageWait(uint32_t typicalUs, uint32_t longestUs) : m_us(typicalUs), m_longestUs(longestUs) {}
    uint32_t Us() const { return m_us; }
    void Lengthen();

private:
    uint32_t m_us;
    uint32_t m_longestUs;
};

// The adapter's half of a batch: sends the pages as above with a wait of waitUs after each
// program frame, and gives each page's two status bytes in statuses[2 * i] (after write
// enable) and statuses[2 * i + 1] (after the wait). 0, or non-zero when the batch could not be
// sent or its answers did not all come.
using SendPageBatch =
    std::function<int(const BatchPage* pages, uint32_t count, uint32_t waitUs, uint8_t* statuses)>;

// PageBatchOps::ProgramBlocks over an adapter's batches of at most pagesPerBatch pages: the
// leading blocks whose pages fit one batch (the first block always) are padded and split as
// ProgramPages does, and sent. Then every page's status bytes are checked in order:
// - a byte with a bit of 0x1C set is a failed status read: kEzInterface;
// - a page taken whose second status shows WEF gives kEzWriteError; one still busy is
//   polled as PollCompletion polls (the time-out, kEzTimeout or kEzWriteError) and the wait
//   is lengthened;
// - a page not taken while the flash was still busy with the page before it was ignored by
//   the flash and goes out again in the next batch; a page not taken although the flash was
//   idle means write enable was not confirmed: kEzInterface.
// Every batch settles at least its first page, so the pages sent again are bounded.
int ProgramBlocksInBatches(const ProgramBlock* blocks, uint32_t count, uint32_t timeoutMs,
                           uint32_t pagesPerBatch, PageWait& wait, const SendPageBatch& send,
                           int (*readStatus)(uint8_t* status), uint32_t* blocksDone);

}  // namespace brivel
