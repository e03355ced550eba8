#include "core/passes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/console.h"
#include "core/ezport.h"
#include "core/interruption.h"
#include "core/messages.h"
#include "core/progress_bar.h"
#include "core/record_source.h"
#include "core/run_outcome.h"

namespace brivel {

namespace {

constexpr uint32_t kSectorMask = kEzSectorSize - 1;

bool IsBlank(const uint8_t* data, uint32_t length) {
    return std::all_of(data, data + length, [](uint8_t b) { return b == 0xFF; });
}

// Prints the sector, checks it and erases it unless it is blank. A sector that cannot be read
// counts as not blank: erasing a blank sector costs a little time, skipping a written one
// would program over old data. A signal during the blank check leaves the sector unerased.
int HandleSector(const AdapterOps& ops, uint32_t address, Console& console, FlashChanges* changes) {
    const uint32_t start = address & ~kSectorMask;
    console.Printf(msg::kSectorRange.c_str(), start, start + kSectorMask);
    uint8_t sector[kEzSectorSize];
    const bool readOk = ops.Read(start, sector, kEzSectorSize) == 0;
    const bool blank = readOk && IsBlank(sector, kEzSectorSize);
    uint8_t status = 0;
    ops.ReadStatus(&status);
    if (blank) {
        console.Print(msg::kSectorBlank);
    } else {
        if (Interrupted()) {
            return kPassInterrupted;
        }
        const int result = ops.SectorErase(address, kEzSectorEraseTimeoutMs);
        if (result != kEzOk) {
            console.Error(msg::kSectorFailed);
            return result;
        }
        if (changes != nullptr) {
            changes->erasedSectors.push_back(start);
        }
    }
    console.Print(msg::kLineEnd);
    return kEzOk;
}

// A block of the program and verify passes: up to 256 bytes of the file at base, its bytes at
// offset in the pass's copy. startsRun: the file's data do not continue into it from the block
// before (the first block, or the first after a gap).
struct Block {
    uint32_t base;
    uint32_t fill;
    std::size_t offset;
    bool startsRun;
};

// The blocks as the passes have always cut the file: a block takes up to 256 bytes of the
// records that follow each other and is cut early where a record does not continue it; a
// block left empty by such a cut is not sent (a zero-length read or program frame means 65536
// clocks on the FTDI adapter and a malformed request on the USB one). A reader failure ends
// the blocks, and the block being filled is dropped.
void CollectBlocks(RecordSource& records, std::vector<Block>& blocks, std::vector<uint8_t>& bytes) {
    records.Rewind();
    uint32_t fill = 0;
    uint32_t base = 0;
    bool startNew = true;
    bool blockStartsRun = true;
    bool flush = false;
    bool atEnd = false;
    SRecordLine record;
    uint32_t taken = 0;  // bytes of the current record already in blocks
    for (;;) {
        if (atEnd) {
            return;  // the last block is in
        }
        if (taken >= static_cast<uint32_t>(record.length)) {
            for (;;) {
                const int read = records.NextRecord(record);
                if (read == kReaderSkip) {
                    continue;
                }
                if (read == kReaderRecord) {
                    if (record.type != 3 || record.length <= 0) {
                        continue;
                    }
                    taken = 0;
                    break;
                }
                if (read == kReaderEnd) {
                    if (fill == 0) {
                        return;
                    }
                    atEnd = true;
                    flush = true;
                    break;
                }
                if (fill > 0) {
                    bytes.resize(blocks.back().offset);
                    blocks.pop_back();
                }
                return;
            }
        }
        if (!flush) {
            const uint32_t address = record.address + taken;
            if (startNew) {
                base = address;
                startNew = false;
                blockStartsRun = true;
            } else if (address != base + fill) {
                flush = true;
            }
            if (!flush) {
                const uint32_t n =
                    std::min(kEzBlockSize - fill, static_cast<uint32_t>(record.length) - taken);
                if (fill == 0) {
                    blocks.push_back({base, 0, bytes.size(), blockStartsRun});
                }
                bytes.insert(bytes.end(), record.data + taken, record.data + taken + n);
                fill += n;
                blocks.back().fill = fill;
                taken += n;
            }
        }
        if (fill < kEzBlockSize && !flush) {
            continue;
        }
        if (flush) {
            flush = false;
            startNew = true;
        } else {
            base += kEzBlockSize;
            blockStartsRun = false;
        }
        fill = 0;
    }
}

}  // namespace

int EraseSectors(const AdapterOps& ops, RecordSource& records, Console& console,
                 FlashChanges* changes) {
    records.Rewind();
    console.Print(msg::kErasingSectors);
    bool first = true;
    uint32_t lastSector = 0;
    SRecordLine record;
    for (;;) {
        const int read = records.NextRecord(record);
        if (read == kReaderSkip) {
            continue;
        }
        if (read != kReaderRecord) {
            return kEzOk;
        }
        if (record.type != 3 || record.length < 1) {
            continue;
        }
        uint32_t address = record.address;
        uint32_t remaining = static_cast<uint32_t>(record.length);
        while (remaining > 0) {
            const uint32_t sector = address >> 11;
            if (first || sector != lastSector) {
                if (Interrupted()) {
                    return kPassInterrupted;
                }
                first = false;
                lastSector = sector;
                const int result = HandleSector(ops, address, console, changes);
                if (result != kEzOk) {
                    return result;
                }
            }
            const uint32_t inSector = kEzSectorSize - (address & kSectorMask);
            if (remaining <= inSector) {
                break;
            }
            remaining -= inSector;
            address += inSector;
        }
    }
}

int TransferImage(const AdapterOps& ops, RecordSource& records, bool verify, ProgressBar& progress,
                  Console& console, uint32_t* bytesDone, const TransferMeans& means) {
    std::vector<Block> blocks;
    std::vector<uint8_t> bytes;
    try {
        CollectBlocks(records, blocks, bytes);
    } catch (const std::bad_alloc&) {
        console.Errorf(msg::kOperationFailed.c_str(), kEzSystem, ErrorText(kEzSystem));
        return kEzSystem;
    }
    uint32_t done = 0;
    const auto completed = [&](const Block& block) {
        done += block.fill;
        if (bytesDone != nullptr) {
            *bytesDone = done;
        }
        progress.Update(done);
    };
    const auto failed = [&](int result) {
        console.Errorf(msg::kOperationFailed.c_str(), result, ErrorText(result));
        return result;
    };

    if (!verify) {
        std::vector<ProgramBlock> list;
        list.reserve(blocks.size());
        for (const Block& block : blocks) {
            list.push_back({block.base, bytes.data() + block.offset, block.fill});
        }
        const auto count = static_cast<uint32_t>(list.size());
        for (uint32_t i = 0; i < count;) {
            if (Interrupted()) {
                return kPassInterrupted;
            }
            uint32_t settled = 0;
            int result = kEzOk;
            if (means.batch != nullptr) {
                result = means.batch->ProgramBlocks(&list[i], count - i, kEzPageProgramTimeoutMs,
                                                    &settled);
                settled = std::min(settled, count - i);
            }
            // Without a batch, or from one that took nothing, the block goes by itself.
            if (means.batch == nullptr || (result == kEzOk && settled == 0)) {
                result = ops.PageProgram(list[i].address, list[i].data, list[i].length,
                                         kEzPageProgramTimeoutMs);
                settled = result == kEzOk ? 1 : 0;
            }
            for (uint32_t j = 0; j < settled; ++j) {
                completed(blocks[i + j]);
            }
            i += settled;
            if (result != kEzOk) {
                return failed(result);
            }
        }
        return 0;
    }

    // The end of the run each block belongs to: a read never goes past it.
    std::vector<uint64_t> runEnd(blocks.size());
    for (std::size_t i = blocks.size(); i-- > 0;) {
        const bool last = i + 1 == blocks.size() || blocks[i + 1].startsRun;
        runEnd[i] = last ? uint64_t{blocks[i].base} + blocks[i].fill : runEnd[i + 1];
    }
    const uint32_t longest = means.longestRead > 0 ? means.longestRead : kEzBlockSize;
    std::vector<uint8_t> window;
    uint64_t windowStart = 0;
    uint64_t windowEnd = 0;  // empty
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const Block& block = blocks[b];
        if (block.startsRun) {
            windowEnd = windowStart;
        }
        const uint8_t* expected = bytes.data() + block.offset;
        for (uint32_t i = 0; i < block.fill;) {
            const uint64_t address = uint64_t{block.base} + i;
            if (address < windowStart || address >= windowEnd) {
                if (Interrupted()) {
                    return kPassInterrupted;
                }
                const auto length =
                    static_cast<uint32_t>(std::min<uint64_t>(longest, runEnd[b] - address));
                window.resize(std::max<std::size_t>(window.size(), length));
                const int result = ops.Read(static_cast<uint32_t>(address), window.data(), length);
                uint8_t status = 0;
                ops.ReadStatus(&status);
                if (result != 0) {
                    return failed(result);
                }
                windowStart = address;
                windowEnd = address + length;
            }
            const auto n =
                static_cast<uint32_t>(std::min<uint64_t>(block.fill - i, windowEnd - address));
            const uint8_t* read = window.data() + (address - windowStart);
            const auto [readAt, expectedAt] = std::mismatch(read, read + n, expected + i);
            if (readAt != read + n) {
                const auto at = static_cast<uint32_t>(readAt - read);
                console.Errorf(msg::kCompareMismatch.c_str(), static_cast<uint32_t>(address) + at,
                               static_cast<unsigned>(*readAt), static_cast<unsigned>(*expectedAt));
                return -1;
            }
            i += n;
        }
        completed(block);
    }
    return 0;
}

int ReadFlash(const AdapterOps& ops, uint32_t address, uint8_t* buffer, uint32_t length,
              uint32_t longestRead, ProgressBar& progress, Console& console) {
    const uint32_t block = longestRead > 0 ? longestRead : kEzBlockSize;
    uint32_t done = 0;
    while (done < length) {
        if (Interrupted()) {
            return kPassInterrupted;
        }
        const uint32_t n = std::min(block, length - done);
        int result = ops.Read(address + done, buffer + done, n);
        uint8_t status = 0;
        ops.ReadStatus(&status);
        if (result == 0 && ops.ReadStatus(&status) != 0) {
            result = kEzInterface;
        }
        if (result != 0) {
            console.Errorf(msg::kOperationFailed.c_str(), result, ErrorText(result));
            return result;
        }
        done += n;
        progress.Update(done);
    }
    return 0;
}

}  // namespace brivel
