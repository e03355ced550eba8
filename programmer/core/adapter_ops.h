#pragma once

#include <cstdint>

namespace brivel {

// The operations of one adapter kind. The passes see only this table; the adapter keeps its
// connection state private to its file, so no slot takes an object argument.
struct AdapterOps {  // slot order fixed
    void (*Enter)();
    void (*Leave)();
    int (*ReadStatus)(uint8_t* status);
    int (*WriteEnable)();
    int (*BulkErase)(uint32_t timeoutMs);
    int (*PageProgram)(uint32_t address, const uint8_t* data, uint32_t length, uint32_t timeoutMs);
    int (*Read)(uint32_t address, uint8_t* buffer, uint32_t length);
    int (*WriteConfig)(uint8_t clockRegister, uint8_t* status);
    int (*SectorErase)(uint32_t address, uint32_t timeoutMs);
};

// One block of the program pass, as PageProgram takes it.
struct ProgramBlock {
    uint32_t address;
    const uint8_t* data;
    uint32_t length;
};

// Page programming without a round trip per page, which an adapter may offer beside its
// table (whose nine slots stay as they are); the program pass uses it when it is there.
struct PageBatchOps {
    // Programs the leading blocks, as many as one batch carries and at least the first, as
    // PageProgram would one after the other with timeoutMs per page, and stops at the first
    // failure. *blocksDone: the blocks from the first on whose every page was seen finished.
    // Returns an EzPortError.
    int (*ProgramBlocks)(const ProgramBlock* blocks, uint32_t count, uint32_t timeoutMs,
                         uint32_t* blocksDone);
};

enum EzPortError : int {
    kEzOk = 0,
    kEzInterface = 1,
    kEzTimeout = 2,
    kEzWriteError = 3,
    kEzSystem = 4,
    kEzBadAddress = 5,
    kEzBadSize = 6,
};

// Windows-1251 text of a result code; codes outside the table give the "unknown error" text.
const char* ErrorText(int code);

}  // namespace brivel
