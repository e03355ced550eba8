#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "adapters/d2xx.h"
#include "adapters/usb_pipes.h"
#include "core/backend.h"

namespace brivel {

// The real adapters: the USB programmer through libusb first, then FTDI chips through
// libftdi1.
std::unique_ptr<ProgrammerBackend> MakeHardwareBackend();

// Device names that select the simulated target.
inline constexpr std::string_view kSimFtdiPrefix = "sim-ftdi:";
inline constexpr std::string_view kSimUsbPrefix = "sim-usb:";

bool IsSimulatedDeviceName(std::string_view deviceName);

// The simulated target for "sim-ftdi:FILE" and "sim-usb:FILE": the real FTDI or USB adapter
// code runs over the byte-level emulator of its chip, with the flash (256 KiB) kept in FILE.
// Opening it locks FILE for the run (a second run on the same FILE is refused as busy), creates
// it erased when missing and loads it; closing writes it back when the run changed the flash.
// nullptr when the name is not a simulated one.
//
// The tests put a decorator between the adapter code and the emulator of its chip through
// seams: it sees every call the adapter makes, and the emulator behind it (and through that
// the flash) for as long as the decorator lives.
struct SimulatedSeams {
    std::function<std::unique_ptr<D2xx>(D2xx& emulator)> ftdi;
    std::function<std::unique_ptr<UsbPipes>(UsbPipes& emulator)> usb;
};
std::unique_ptr<ProgrammerBackend> MakeSimulatedBackend(std::string_view deviceName,
                                                        SimulatedSeams seams = {});

}  // namespace brivel
