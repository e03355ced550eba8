/*
 * Builds the hardware backend from two drivers: one for the USB programmer found with libusb and
 * one for FTDI adapters through libftdi1. Their Takes tests are complements, so any adapter name
 * belongs to exactly one of them.
 */
#include <memory>

#include "adapters/backends.h"
#include "adapters/d2xx.h"
#include "adapters/device_access.h"
#include "adapters/ftdi_adapter.h"
#include "adapters/libftdi_d2xx.h"
#include "adapters/libusb_programmer.h"
#include "adapters/usb_programmer.h"

namespace brivel {

namespace {

// The USB programmer found with libusb; every name that is not an FTDI one is its path.
class LibusbDriver : public AdapterDriver {
public:
    bool List(std::vector<ListedAdapter>& adapters) override {
        adapters.clear();
        for (const UsbInterfaceInfo& usb : m_usb.List()) {
            adapters.push_back(UsbListed(usb.path, usb.revision));
        }
        return true;
    }

    bool Takes(const std::string& name) const override { return !name.starts_with("FTDI"); }

    std::unique_ptr<Adapter> Open(const OpenRequest& request, OpenFailure& failure) override {
        DeviceAccess access = DeviceAccess::kFailed;
        std::unique_ptr<UsbPipes> pipes = m_usb.Open(request.name, access);
        if (pipes == nullptr) {
            failure.why.text = AccessNote(access);
            return nullptr;
        }
        // The reference is taken before the call because the order in which arguments are
        // evaluated is unspecified, so pipes may already be moved from.
        UsbPipes& link = *pipes;
        return UsbProgrammerAdapter::Open(link, std::move(pipes));
    }

private:
    LibusbProgrammers m_usb;
};

// The FTDI adapters through libftdi1, with the library the driver keeps.
class LibftdiDriver : public FtdiDriver {
public:
    // The base is built before m_library, so *library is read while library still owns the object.
    explicit LibftdiDriver(std::unique_ptr<D2xx> library)
        : FtdiDriver(*library), m_library(std::move(library)) {}

private:
    // FtdiDriver holds only a reference, so this keeps the library alive as long as the driver.
    std::unique_ptr<D2xx> m_library;
};

}  // namespace

std::unique_ptr<ProgrammerBackend> MakeHardwareBackend() {
    std::vector<std::unique_ptr<AdapterDriver>> drivers;
    drivers.push_back(std::make_unique<LibusbDriver>());
    drivers.push_back(std::make_unique<LibftdiDriver>(MakeLibFtdiD2xx()));
    return std::make_unique<ProgrammerBackend>(std::move(drivers));
}

}  // namespace brivel
