#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/backend.h"

namespace brivel {

// The simulated target's flash kept in a file of exactly its size, held by one run at a time:
// the file is locked (flock) from Open to Close, as a device is claimed, so a second run on
// it is refused instead of overwriting what the first one programs. Errors name the file and
// the system's reason.
class FlashFile {
public:
    FlashFile() = default;
    ~FlashFile() { Close(); }
    FlashFile(const FlashFile&) = delete;
    FlashFile& operator=(const FlashFile&) = delete;

    // Opens and locks the file, for writing too when the run may change the flash (a file the
    // user may not write is refused as the file system refuses it), creates it erased (0xFF)
    // when missing and reads it into memory, which gives the size. busy: another run holds it.
    bool Open(const std::string& path, bool forWriting, std::vector<uint8_t>& memory, bool& busy,
              BackendError& error);
    // Writes a temporary file beside it and renames it over, so a failed save leaves the
    // previous contents whole; the lock is held until Close.
    bool Save(const std::vector<uint8_t>& memory, BackendError& error);
    void Close();

    // Whether path names the held file (through any link to it).
    bool IsSameFile(const std::string& path) const;

private:
    std::string m_path;
    int m_fd = -1;
};

}  // namespace brivel
