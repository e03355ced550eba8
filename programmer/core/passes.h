#pragma once

#include "core/adapter_ops.h"
#include "core/ezport.h"

namespace brivel {

class Console;
class ProgressBar;
class RecordSource;
struct FlashChanges;

// What a pass returns when a signal asked the run to stop (see core/interruption.h): the
// operation in progress was finished, the next one not begun.
inline constexpr int kPassInterrupted = -2;

// Erases every 2048-byte sector that the file's S3 data touch and that does not read back
// blank, noting each erased sector in changes. Returns 0, the EzPortError of the first failed
// sector erase, or kPassInterrupted.
int EraseSectors(const AdapterOps& ops, RecordSource& records, Console& console,
                 FlashChanges* changes = nullptr);

// What the program and verify passes may use beyond the nine operations.
struct TransferMeans {
    uint32_t longestRead = kEzBlockSize;  // the most bytes the adapter's Read takes
    const PageBatchOps* batch = nullptr;  // the adapter's batched page programming, if any
};

// Programs (verify = false) or reads back and compares (verify = true) the file's S3 data in
// blocks of up to 256 bytes; bytesDone counts the data bytes of the blocks that completed, in
// file order, and the progress bar moves block by block. The program pass hands the blocks to
// means.batch when there is one, PageProgram otherwise. The verify pass reads as much as one
// Read takes (means.longestRead), never past a run of blocks that follow each other, each
// read followed by a status read whose result is ignored, and compares in memory. Returns 0,
// -1 after a compare mismatch, the failure code of the adapter operation, or
// kPassInterrupted (looked at before each batch of pages and each read).
int TransferImage(const AdapterOps& ops, RecordSource& records, bool verify, ProgressBar& progress,
                  Console& console, uint32_t* bytesDone = nullptr, const TransferMeans& means = {});

// Reads length bytes from address into buffer with Read frames of at most longestRead bytes,
// the most the adapter takes in one call. Each block is followed by the status read that
// ends a read frame (its result means nothing after a read and is ignored, as in the other
// passes) and by a second one that must succeed: a target that stops answering reads 0xFF
// and would pass for erased flash. Sends no write enable, erase or program frame. Returns 0,
// the failure code after its message, or kPassInterrupted.
int ReadFlash(const AdapterOps& ops, uint32_t address, uint8_t* buffer, uint32_t length,
              uint32_t longestRead, ProgressBar& progress, Console& console);

}  // namespace brivel
