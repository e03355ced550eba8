/*
 * Emulates an FT2232 channel behind the D2XX calls, wired to an EzPort flash model. Open,
 * SetBitMode and the parameter calls set the state. In MPSSE mode, Write appends bytes to
 * m_pending, and Interpret runs each complete command through Execute. Execute drives the flash
 * pins and exchanges bytes with the flash, queueing any answer bytes in m_received for Read to
 * drain. Commands are logged as writes, as the cut stream and as low-byte history, beside traffic
 * counters.
 */
#include "adapters/mpsse_emulator.h"

#include <algorithm>
#include <cstring>

namespace brivel {

namespace {

// Low-byte pin masks: chip select is bit 3 and reset is bit 7.
constexpr uint8_t kPinChipSelect = 0x08;
constexpr uint8_t kPinReset = 0x80;
constexpr uint8_t kBadCommand = 0xFA;
constexpr uint32_t kFt2232Id = 0x04036010;
// The D2XX device type of an FT2232C/D.
constexpr uint32_t kTypeFt2232C = 4;

// The one entry the single-argument constructor lists.
FtDeviceListInfoNode SimulatedChannelA() {
    FtDeviceListInfoNode node;
    node.type = kTypeFt2232C;
    node.id = kFt2232Id;
    std::strcpy(node.serialNumber, "SIM00001A");
    std::strcpy(node.description, "Dual RS232 A");
    return node;
}

// The count is little-endian in bytes 1 and 2, and the value sent is one less than the count: 0x00
// 0x01 gives 257, and 0xFF 0xFF gives 65536.
uint32_t LengthField(const uint8_t* command) {
    return (static_cast<uint32_t>(command[1]) | static_cast<uint32_t>(command[2]) << 8) + 1;
}

}  // namespace

MpsseEmulator::MpsseEmulator(EzPortFlash& flash) : MpsseEmulator(flash, {SimulatedChannelA()}) {}

MpsseEmulator::MpsseEmulator(EzPortFlash& flash, std::vector<FtDeviceListInfoNode> devices)
    : m_flash(flash), m_devices(std::move(devices)) {}

FtStatus MpsseEmulator::CreateDeviceInfoList(uint32_t* count) {
    *count = static_cast<uint32_t>(m_devices.size());
    return kFtOk;
}

// On entry *count is the caller's capacity, and on return it is the number copied. A capacity of 4
// with one device gives 1.
FtStatus MpsseEmulator::GetDeviceInfoList(FtDeviceListInfoNode* list, uint32_t* count) {
    const uint32_t n = std::min<uint32_t>(*count, static_cast<uint32_t>(m_devices.size()));
    std::copy_n(m_devices.begin(), n, list);
    *count = n;
    return kFtOk;
}

// The index is checked before the open flag, so a bad index reports not-found even while open.
// Opening always leaves MPSSE off, so commands are not interpreted until SetBitMode selects it.
FtStatus MpsseEmulator::Open(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_devices.size()) {
        return kFtDeviceNotFound;
    }
    if (m_open) {
        return kFtDeviceNotOpened;
    }
    m_open = true;
    m_mpsse = false;
    return kFtOk;
}

// Only the partial command and unread answers are dropped. Pins, divisor and mode stay.
FtStatus MpsseEmulator::ResetDevice() {
    if (!m_open) {
        return kFtInvalidHandle;
    }
    m_pending.clear();
    m_received.clear();
    return kFtOk;
}

FtStatus MpsseEmulator::Purge(uint32_t mask) {
    if (!m_open) {
        return kFtInvalidHandle;
    }
    if ((mask & kFtPurgeRx) != 0) {
        m_received.clear();
    }
    if ((mask & kFtPurgeTx) != 0) {
        m_pending.clear();
    }
    return kFtOk;
}

// Only the in size is kept, for InTransferSize. The out size is ignored.
FtStatus MpsseEmulator::SetUsbParameters(uint32_t inTransferSize, uint32_t) {
    if (!m_open) {
        return kFtInvalidHandle;
    }
    m_inTransferSize = inTransferSize;
    return kFtOk;
}

FtStatus MpsseEmulator::SetLatencyTimer(uint8_t ms) {
    if (!m_open) {
        return kFtInvalidHandle;
    }
    // A zero latency is refused, and the previous value stays.
    if (ms == 0) {
        return kFtInvalidParameter;
    }
    m_latencyMs = ms;
    return kFtOk;
}

// The mask is ignored. Any mode but MPSSE stops interpretation, and the partial command is dropped
// so bytes from the old mode never join new ones. Queued answers stay.
FtStatus MpsseEmulator::SetBitMode(uint8_t, uint8_t mode) {
    if (!m_open) {
        return kFtInvalidHandle;
    }
    m_mpsse = mode == kFtBitModeMpsse;
    m_pending.clear();
    return kFtOk;
}

FtStatus MpsseEmulator::GetQueueStatus(uint32_t* bytesWaiting) {
    if (!m_open) {
        return kFtInvalidHandle;
    }
    ++m_usbTransfers;
    *bytesWaiting = static_cast<uint32_t>(m_received.size());
    return kFtOk;
}

FtStatus MpsseEmulator::Write(const uint8_t* data, uint32_t length, uint32_t* written) {
    *written = 0;
    if (!m_open) {
        return kFtInvalidHandle;
    }
    // Every write is logged and counted, even outside MPSSE mode. In MPSSE mode, a command split
    // across writes executes once its last byte arrives.
    ++m_usbTransfers;
    m_bytesToDevice += length;
    m_writes.emplace_back(data, data + length);
    *written = length;
    // Outside MPSSE mode the bytes go to the UART and never reach the EzPort.
    if (m_mpsse) {
        m_pending.insert(m_pending.end(), data, data + length);
        Interpret();
    }
    return kFtOk;
}

// Returns fewer bytes than asked when fewer wait, and zero with kFtOk when none do. Unlike Write
// and GetQueueStatus, it does not count a USB transfer.
FtStatus MpsseEmulator::Read(uint8_t* buffer, uint32_t length, uint32_t* read) {
    *read = 0;
    if (!m_open) {
        return kFtInvalidHandle;
    }
    const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(m_received.size()));
    std::copy_n(m_received.begin(), n, buffer);
    m_received.erase(m_received.begin(), m_received.begin() + n);
    m_bytesFromDevice += n;
    *read = n;
    return kFtOk;
}

// Pin state, divisor, logs and counters survive Close. The flash is not told anything.
void MpsseEmulator::Close() {
    m_open = false;
    m_mpsse = false;
    m_pending.clear();
    m_received.clear();
}

// The traffic counters are not reset.
void MpsseEmulator::ClearLog() {
    m_writes.clear();
    m_stream.clear();
    m_streamPieceOpen = false;
    m_lowHistory.clear();
}

// Bytes the command at `at` needs, or 0 while they have not all arrived.
size_t MpsseEmulator::CommandLength(size_t at) const {
    const size_t available = m_pending.size() - at;
    size_t needed = 1;
    // Opcode 0x24 carries only its length, so it is 3 bytes. Any unknown opcode counts as 1 byte
    // and is answered as a bad command.
    switch (m_pending[at]) {
        case 0x80:
        case 0x82:
        case 0x86:
            needed = 3;
            break;
        case 0x24:
            needed = 3;
            break;
        // The length is readable only once the 3-byte header is in. For 0x11 0x03 0x00 the command
        // needs 3 + 4 = 7 bytes.
        case 0x11:
            if (available < 3) {
                return 0;
            }
            needed = 3 + LengthField(&m_pending[at]);
            break;
        default:
            needed = 1;
            break;
    }
    return available >= needed ? needed : 0;
}

// Stops at the first incomplete command and erases only the consumed prefix, so the tail waits for
// the next Write. Each 0x80 gets its own stream piece and closes the open one. Other commands join
// the open piece, or start one. So 80, 11, 24, 80 gives three pieces.
void MpsseEmulator::Interpret() {
    size_t at = 0;
    while (at < m_pending.size()) {
        const size_t length = CommandLength(at);
        if (length == 0) {
            break;
        }
        const auto command = m_pending.begin() + static_cast<std::ptrdiff_t>(at);
        if (*command == 0x80) {
            m_stream.emplace_back(command, command + static_cast<std::ptrdiff_t>(length));
            m_streamPieceOpen = false;
        } else {
            if (!m_streamPieceOpen) {
                m_stream.emplace_back();
                m_streamPieceOpen = true;
            }
            m_stream.back().insert(m_stream.back().end(), command,
                                   command + static_cast<std::ptrdiff_t>(length));
        }
        Execute(&m_pending[at]);
        at += length;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + at);
}

// The command is complete, as CommandLength guaranteed.
void MpsseEmulator::Execute(const uint8_t* command) {
    switch (command[0]) {
        case 0x80:
            // The history records every 0x80, even one that repeats the last value.
            m_lowValues = command[1];
            m_lowDirections = command[2];
            m_lowHistory.push_back(m_lowValues);
            ApplyLowByte();
            break;
        case 0x81: {
            // Inputs read high: DI idles high and the unused inputs are pulled up.
            const auto levels =
                static_cast<uint8_t>((m_lowValues & m_lowDirections) | ~m_lowDirections);
            m_received.push_back(levels);
            break;
        }
        // The high byte is only stored and read back. It does not touch the flash.
        case 0x82:
            m_highValues = command[1];
            m_highDirections = command[2];
            break;
        case 0x83:
            m_received.push_back(
                static_cast<uint8_t>((m_highValues & m_highDirections) | ~m_highDirections));
            break;
        case 0x86:
            m_divisor = static_cast<uint16_t>(command[1] | command[2] << 8);
            break;
        case 0x87:  // send immediate: the emulator always answers at once
        case 0x8A:  // FT2232H clock controls, harmless here
        case 0x8B:
        case 0x8C:
        case 0x8D:
        case 0x97:
            break;
        // The wire time passes before the payload from command[3] is clocked. The flash's answers
        // are discarded.
        case 0x11: {
            const uint32_t n = LengthField(command);
            PassWireTime(n);
            for (uint32_t i = 0; i < n; ++i) {
                m_flash.Exchange(command[3 + i]);
            }
            m_wireBytes += n;
            break;
        }
        // Clocks out zeros and queues each flash answer. A length field of 0x01 0x00 queues 2
        // bytes.
        case 0x24: {
            const uint32_t n = LengthField(command);
            PassWireTime(n);
            for (uint32_t i = 0; i < n; ++i) {
                m_received.push_back(m_flash.Exchange(0x00));
            }
            m_wireBytes += n;
            break;
        }
        default:
            m_received.push_back(kBadCommand);
            m_received.push_back(command[0]);
            break;
    }
}

// Eight clocks a byte; SK = 12 MHz / ((1 + divisor) * 2), so 8 us a byte at divisor 5.
void MpsseEmulator::PassWireTime(uint32_t bytes) {
    // The 64-bit product keeps large counts with a large divisor from overflowing, and the result
    // truncates per call. 256 bytes at divisor 0 give 4096 / 12 = 341 us.
    const auto us = static_cast<uint32_t>(uint64_t{bytes} * 8 * (1u + m_divisor) * 2 / 12);
    // A set wire timer replaces the flash's own clock. It does not add to it.
    if (m_wireTimer) {
        m_wireTimer(us);
    } else {
        m_flash.PassWireTime(us);
    }
}

// Chip select and reset follow the low byte only where the pin drives; an input floats high
// (chip select released, reset not asserted).
void MpsseEmulator::ApplyLowByte() {
    const bool csDriven = (m_lowDirections & kPinChipSelect) != 0;
    const bool resetDriven = (m_lowDirections & kPinReset) != 0;
    // Chip select is active low and reset active high. Directions 0x88 with values 0x80 assert
    // both.
    m_flash.SetChipSelect(csDriven && (m_lowValues & kPinChipSelect) == 0);
    m_flash.SetReset(resetDriven && (m_lowValues & kPinReset) != 0);
}

}  // namespace brivel
