#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brivel {

// What the passes did to the flash, as far as they saw each operation complete.
struct FlashChanges {
    bool bulkErased = false;
    std::vector<uint32_t> erasedSectors;  // the start of each sector erased, in order
    uint32_t programmedBytes = 0;         // data bytes of the file programmed, in file order

    bool Any() const { return bulkErased || !erasedSectors.empty() || programmedBytes > 0; }
};

// One run as a whole, gathered in one place for whoever reports on it after the run.
struct RunOutcome {
    std::string adapterName;  // the adapter opened, "" when none was
    std::string fileName;     // the S-record file programmed, compared or written
    uint32_t dataBytes = 0;   // data bytes of the checked file
    // The passes begun, in order: "bulk-erase", "erase", "program", "verify", "read".
    std::vector<std::string> passes;
    FlashChanges flash;
    uint32_t verifiedBytes = 0;
    bool targetTouched = false;  // anything at all was sent to the target
    int signal = 0;              // the signal that interrupted the run, 0 when none
    std::string message;         // what the run wrote to the error stream
    int status = 0;              // the exit status
    uint32_t durationMs = 0;
};

}  // namespace brivel
