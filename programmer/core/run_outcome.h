#pragma once

#include <chrono>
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
    std::chrono::system_clock::time_point startTime;  // when the run began
    std::string adapterName;  // the adapter named or found, "" when there was none
    std::string fileName;     // the S-record file programmed, compared or written
    // The file's SHA-256 in hex: the file as checked, or as written by a read; "" when it was
    // not asked for or the file was not read (written) whole.
    std::string fileSha256;
    // Data bytes of the checked file, or of the range a read began; 0 when the run did not
    // get so far.
    uint32_t dataBytes = 0;
    // The passes begun, in order: "bulk-erase", "erase", "program", "verify", "read".
    std::vector<std::string> passes;
    FlashChanges flash;
    uint32_t verifiedBytes = 0;
    bool targetTouched = false;  // anything at all was sent to the target
    int signal = 0;              // the signal that interrupted the run, 0 when none
    std::string message;         // what the run wrote to the error stream
    std::string messageUtf8;     // the same in UTF-8
    int status = 0;              // the exit status
    uint32_t durationMs = 0;
};

}  // namespace brivel
