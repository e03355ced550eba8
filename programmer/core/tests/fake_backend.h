#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backend.h"
#include "fake_target.h"

namespace brivel::testing {

// What the fake backend offers and what was asked of it; outlives the backend, which the main
// flow owns and destroys.
struct BackendScript {
    // Two adapter kinds, searched in this order: a USB-like one whose adapters have firmware,
    // and an FTDI-like one that takes the names beginning with "FTDI".
    std::vector<ListedAdapter> usb;
    std::vector<ListedAdapter> ftdi;
    bool ftdiListOk = true;
    bool openOk = true;
    OpenFailure failure;  // when the open fails
    std::string version = "01.02";
    uint32_t longestRead = 4096;
    bool closeOk = true;
    BackendError closeError;
    OpenRequest request;             // the last one
    std::vector<std::string> calls;  // "ListUsb", "OpenFtdi NAME", "Start", "Close" ...
};

// Both adapter kinds drive the one FakeTarget.
class FakeAdapter : public Adapter {
public:
    FakeAdapter(BackendScript& script, bool usb) : m_script(script), m_usb(usb) {}

    std::optional<std::string> FirmwareVersion() override {
        return m_usb ? std::optional<std::string>(m_script.version) : std::nullopt;
    }
    void Start() override { m_script.calls.push_back("Start"); }
    const AdapterOps& Ops() override { return FakeTarget::Ops(); }
    uint32_t LongestRead() const override { return m_script.longestRead; }
    bool Close(BackendError& error) override {
        m_script.calls.push_back("Close");
        error = m_script.closeError;
        return m_script.closeOk;
    }

private:
    BackendScript& m_script;
    bool m_usb;
};

class FakeDriver : public AdapterDriver {
public:
    FakeDriver(BackendScript& script, bool usb) : m_script(script), m_usb(usb) {}

    bool List(std::vector<ListedAdapter>& adapters) override {
        m_script.calls.push_back(m_usb ? "ListUsb" : "ListFtdi");
        adapters = m_usb ? m_script.usb : m_script.ftdi;
        return m_usb || m_script.ftdiListOk;
    }
    bool Takes(const std::string& name) const override { return name.starts_with("FTDI") != m_usb; }
    std::unique_ptr<Adapter> Open(const OpenRequest& request, OpenFailure& failure) override {
        m_script.calls.push_back((m_usb ? "OpenUsb " : "OpenFtdi ") + request.name);
        m_script.request = request;
        if (!m_script.openOk) {
            failure = m_script.failure;
            return nullptr;
        }
        return std::make_unique<FakeAdapter>(m_script, m_usb);
    }

private:
    BackendScript& m_script;
    bool m_usb;
};

inline std::unique_ptr<ProgrammerBackend> MakeFakeBackend(BackendScript& script) {
    std::vector<std::unique_ptr<AdapterDriver>> drivers;
    drivers.push_back(std::make_unique<FakeDriver>(script, true));
    drivers.push_back(std::make_unique<FakeDriver>(script, false));
    return std::make_unique<ProgrammerBackend>(std::move(drivers));
}

}  // namespace brivel::testing
