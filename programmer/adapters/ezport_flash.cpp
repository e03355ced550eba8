/*
 * Emulates the flash behind an EzPort at frame level. SetReset and SetChipSelect decide when
 * EzPort mode starts and where frames begin and end. Exchange hands each byte of a live frame to
 * Respond, which answers status and read frames byte by byte and keeps only their first bytes.
 * EndFrame carries out the collected command when chip select goes high. Busy times run on the
 * host clock plus the passed wire time, and while the flash is busy it drops every command except
 * a status read.
 */
#include "adapters/ezport_flash.h"

#include <algorithm>

#include "core/clock.h"
#include "core/ezport.h"

namespace brivel {

namespace {

constexpr uint8_t kFloating = 0xFF;
constexpr uint8_t kCmdWriteDisable = 0x04;
// Command, three address bytes and one page of data; a longer page-program frame is refused.
constexpr size_t kLongestFrame = 4 + kEzPageSize;

}  // namespace

EzPortFlash::EzPortFlash(FlashTiming timing) : m_timing(timing), m_memory(kSize, 0xFF) {}

void EzPortFlash::SetReset(bool asserted) {
    if (asserted) {
        m_reset = true;
        m_ezPortMode = false;
        return;
    }
    // A release without a reset before it changes nothing, so chip select is sampled only on a
    // real reset edge.
    if (!m_reset) {
        return;
    }
    m_reset = false;
    // The chip samples chip select as it leaves reset: low selects EzPort mode, high runs the
    // program in flash.
    if (m_selected) {
        // Entering EzPort mode clears the latch, the loaded configuration, the error and busy
        // flags, so the configuration must be written again after every entry.
        m_ezPortMode = true;
        m_writeEnabled = false;
        m_configLoaded = false;
        m_writeError = false;
        m_busy = false;
    }
}

void EzPortFlash::SetChipSelect(bool low) {
    if (low == m_selected) {
        return;
    }
    m_selected = low;
    if (low) {
        m_frame.clear();
        m_framePosition = 0;
        // A frame started outside EzPort mode, during reset or while silent stays ignored until it
        // ends, even if the mode changes partway through it.
        m_frameIgnored = !m_ezPortMode || m_reset || m_silent;
    } else if (!m_frameIgnored && m_ezPortMode && !m_reset) {
        EndFrame();
    }
}

uint8_t EzPortFlash::Exchange(uint8_t in) {
    if (!m_selected || m_frameIgnored || !m_ezPortMode || m_reset || m_silent) {
        return kFloating;
    }
    return Respond(in);
}

uint8_t EzPortFlash::Respond(uint8_t in) {
    // The position counts every byte of the frame, including bytes that are not stored.
    const uint32_t position = m_framePosition++;
    const uint8_t command = position == 0 ? in : m_frame[0];
    // Status and read frames may run on for any length; only their head is kept.
    const bool streaming = command == kEzCmdReadStatus || command == kEzCmdRead;
    if (!streaming || position < 4) {
        // Non-streaming frames are stored up to kLongestFrame + 1 bytes, so an overlong page
        // program still shows a size above kLongestFrame and EndFrame refuses it.
        if (m_frame.size() <= kLongestFrame) {
            m_frame.push_back(in);
        }
    }
    if (position == 0) {
        return kFloating;
    }
    // A status frame answers with the live status on every byte after the command, so the host can
    // poll inside a single frame.
    if (command == kEzCmdReadStatus) {
        return Status();
    }
    if (command == kEzCmdRead && position >= 4) {
        // The read address is taken once, big-endian, from bytes 1 to 3: for example 01 00 10
        // gives 0x010010.
        if (position == 4) {
            m_readAddress = FrameAddress();
        }
        // Returning here before the increment means a busy flash floats without moving on, and the
        // read later resumes at the same address.
        if (Busy()) {
            return kFloating;
        }
        const uint32_t address = m_readAddress++;
        return address < kSize ? m_memory[address] : kFloating;
    }
    return kFloating;
}

uint32_t EzPortFlash::FrameAddress() const {
    return static_cast<uint32_t>(m_frame[1]) << 16 | static_cast<uint32_t>(m_frame[2]) << 8 |
           m_frame[3];
}

// Unsigned differences: right across a wrap of the microsecond count.
uint32_t EzPortFlash::Now() const {
    return CurrentClock().MicroTicks() + m_wireUs;
}

bool EzPortFlash::Busy() {
    // Unsigned subtraction survives a wrap: a start of 0xFFFFFF00 and a Now of 0x100 give 512 µs.
    // A stuck flash never leaves busy.
    if (m_busy && !m_stuckBusy && Now() - m_busyStart >= m_busyMs * 1000u) {
        m_busy = false;
    }
    return m_busy;
}

uint8_t EzPortFlash::Status() {
    uint8_t status = 0;
    if (Busy()) {
        status |= kEzStatusBusy;
    }
    if (m_writeEnabled) {
        status |= kEzStatusWriteEnabled;
    }
    if (m_configLoaded) {
        status |= kEzStatusConfigLoaded;
    }
    if (m_writeError) {
        status |= kEzStatusWriteError;
    }
    return status;
}

// A stuck flash holds its operation even where the emulator's times are zero, as the
// testbed's devices have them.
void EzPortFlash::StartBusy(uint32_t ms) {
    // A zero time finishes at once, unless the flash is stuck.
    if (ms == 0 && !m_stuckBusy) {
        return;
    }
    m_busy = true;
    m_busyStart = Now();
    m_busyMs = ms;
}

// An erase or program consumes the write-enable latch whether or not it is carried out.
bool EzPortFlash::AcceptWrite() {
    if (!m_writeEnabled) {
        return false;
    }
    m_writeEnabled = false;
    m_writeError = !m_configLoaded || m_failWrites;
    return !m_writeError;
}

void EzPortFlash::EndFrame() {
    ++m_frames;
    if (m_frame.empty()) {
        return;
    }
    const uint8_t command = m_frame[0];
    const size_t size = m_frame.size();
    if (command == kEzCmdWriteEnable || command == kEzCmdWriteConfig ||
        command == kEzCmdBulkErase || command == kEzCmdSectorErase ||
        command == kEzCmdPageProgram) {
        // These are counted before the busy check, so commands that were dropped count as well.
        ++m_writeCommands;
    }
    if (command != kEzCmdReadStatus && Busy()) {
        return;
    }
    switch (command) {
        case kEzCmdWriteEnable:
            // Any extra byte voids a one-byte command.
            if (size == 1) {
                m_writeEnabled = true;
            }
            break;
        case kCmdWriteDisable:
            if (size == 1) {
                m_writeEnabled = false;
            }
            break;
        case kEzCmdWriteConfig:
            // A configuration write uses up the latch but never sets the write error.
            if (size == 2 && m_writeEnabled) {
                m_writeEnabled = false;
                m_configRegister = m_frame[1];
                m_configLoaded = true;
            }
            break;
        case kEzCmdBulkErase:
            if (size == 1 && AcceptWrite()) {
                std::fill(m_memory.begin(), m_memory.end(), 0xFF);
                ++m_erases;
                StartBusy(m_timing.bulkEraseMs);
            }
            break;
        case kEzCmdSectorErase:
            if (size == 4 && AcceptWrite()) {
                const uint32_t address = FrameAddress();
                // An out-of-range address sets the error only after AcceptWrite has already
                // cleared the latch.
                if (address >= kSize) {
                    m_writeError = true;
                    break;
                }
                const uint32_t start = address / kEzSectorSize * kEzSectorSize;
                std::fill_n(m_memory.begin() + start, kEzSectorSize, 0xFF);
                ++m_erases;
                StartBusy(m_timing.sectorEraseMs);
            }
            break;
        case kEzCmdPageProgram: {
            if (size < 5 || !AcceptWrite()) {
                break;
            }
            // The flash programs whole longwords within one page.
            const uint32_t address = FrameAddress();
            const uint32_t count = static_cast<uint32_t>(size - 4);
            // Both the address and the count must be longword multiples and stay within one page,
            // so an address of 0x102 is refused.
            const bool fits = size <= kLongestFrame && address % 4 == 0 && count % 4 == 0 &&
                              address % kEzPageSize + count <= kEzPageSize &&
                              address + count <= kSize;
            if (!fits) {
                m_writeError = true;
                break;
            }
            for (uint32_t i = 0; i < count; ++i) {
                // The AND only clears bits: 0x0F programmed over 0xF0 leaves 0x00.
                m_memory[address + i] &= m_frame[4 + i];
            }
            ++m_programs;
            // The data of the n-th page is still written; only its busy state never ends.
            if (m_stuckFromProgram != 0 && m_programs >= m_stuckFromProgram) {
                m_stuckBusy = true;
            }
            StartBusy(m_timing.pageProgramMs);
            break;
        }
        default:
            break;
    }
}

}  // namespace brivel
