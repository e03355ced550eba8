#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adapters/mpsse_emulator.h"
#include "adapters/testing/forwarding_d2xx.h"
#include "adapters/usb_pipes.h"
#include "adapters/usb_programmer_emulator.h"

namespace brivel::testing {

// A signal raised in this process at a chosen point of a run, the deterministic Ctrl-C of the
// tests: at the first call of the adapter's seam for which `when` holds, before the call goes
// on, so the frame in progress is the one the signal interrupts.
class SignalPlan {
public:
    void Arm(int signal, std::function<bool()> when) {
        m_signal = signal;
        m_when = std::move(when);
        m_raised = false;
    }
    void Check();
    bool Raised() const { return m_raised; }

private:
    int m_signal = 0;
    std::function<bool()> m_when;
    bool m_raised = false;
};

// How the emulated target was left when the run let go of it.
struct TargetState {
    bool seen = false;
    bool inEzPortMode = false;
    bool adapterOpen = false;  // FTDI: the chip still open
    bool driversOn = false;    // USB programmer: the target drivers still on
};

// Between the FTDI adapter code and the chip's emulator: raises the planned signal at a
// write; notes the target's state when it goes (after the adapter was closed).
class SignallingD2xx : public ForwardingD2xx {
public:
    SignallingD2xx(MpsseEmulator& emulator, SignalPlan& plan, TargetState& state)
        : ForwardingD2xx(emulator), m_emulator(emulator), m_plan(plan), m_state(state) {}
    ~SignallingD2xx() override;

    FtStatus Write(const uint8_t* data, uint32_t length, uint32_t* written) override {
        m_plan.Check();
        return ForwardingD2xx::Write(data, length, written);
    }

private:
    MpsseEmulator& m_emulator;
    SignalPlan& m_plan;
    TargetState& m_state;
};

// The same between the USB programmer's link and its firmware's emulator.
class SignallingPipes : public UsbPipes {
public:
    SignallingPipes(UsbProgrammerEmulator& emulator, SignalPlan& plan, TargetState& state)
        : m_emulator(emulator), m_plan(plan), m_state(state) {}
    ~SignallingPipes() override;

    bool SetPipePolicy(uint8_t pipe, uint32_t policy, uint8_t value) override {
        return m_emulator.SetPipePolicy(pipe, policy, value);
    }
    bool GetDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t* buffer,
                       uint32_t length, uint32_t* transferred) override {
        return m_emulator.GetDescriptor(type, index, language, buffer, length, transferred);
    }
    bool WritePipe(uint8_t pipe, const uint8_t* data, uint32_t length, uint32_t* written,
                   uint32_t timeoutMs) override {
        m_plan.Check();
        return m_emulator.WritePipe(pipe, data, length, written, timeoutMs);
    }
    bool ReadPipe(uint8_t pipe, uint8_t* buffer, uint32_t length, uint32_t* read,
                  uint32_t timeoutMs) override {
        return m_emulator.ReadPipe(pipe, buffer, length, read, timeoutMs);
    }

private:
    UsbProgrammerEmulator& m_emulator;
    SignalPlan& m_plan;
    TargetState& m_state;
};

// The S3 data of a file in file order: (address, bytes) per record.
using FileRecords = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

// What the message of an interrupted run says the flash now holds: `before` with the sectors
// it names as erased (or all of it after a bulk erase) erased, then the first N data bytes of
// the file's records programmed, N as the message gives it. nullopt, with the reason, when
// the message does not say it.
std::optional<std::vector<uint8_t>> DescribedFlash(const std::vector<uint8_t>& before,
                                                   const FileRecords& records,
                                                   const std::string& output, std::string& problem);

}  // namespace brivel::testing
