/*
 * Builds a backend whose single driver accepts any device name and opens the shipped FTDI or USB
 * adapter code over the given D2XX or pipes. The opened adapter forwards each call to that inner
 * adapter. Ops and PageBatch pass through the optional filter functions, and the atStart hook runs
 * before the inner Start.
 */
#include "adapters/testing/emulated_backend.h"

#include "adapters/ftdi_adapter.h"
#include "adapters/usb_programmer.h"

namespace brivel::testing {

namespace {

// The adapter with its table seen through the filter.
class EmulatedAdapter : public Adapter {
public:
    EmulatedAdapter(std::unique_ptr<Adapter> inner, OpsFilter filter, std::function<void()> atStart)
        : m_inner(std::move(inner)), m_filter(std::move(filter)), m_atStart(std::move(atStart)) {}

    std::optional<std::string> FirmwareVersion() override { return m_inner->FirmwareVersion(); }
    void Start() override {
        if (m_atStart) {
            m_atStart();
        }
        m_inner->Start();
    }
    // The filter is consulted on each call and its result is not kept.
    const AdapterOps& Ops() override {
        return m_filter.ops ? m_filter.ops(m_inner->Ops()) : m_inner->Ops();
    }
    uint32_t LongestRead() const override { return m_inner->LongestRead(); }
    const PageBatchOps* PageBatch() override {
        return m_filter.batch ? m_filter.batch(m_inner->PageBatch()) : m_inner->PageBatch();
    }
    bool Close(BackendError& error) override { return m_inner->Close(error); }

private:
    std::unique_ptr<Adapter> m_inner;
    OpsFilter m_filter;
    std::function<void()> m_atStart;
};

class EmulatedDriver : public AdapterDriver {
public:
    EmulatedDriver(D2xx* ftdi, UsbPipes* usb, OpsFilter filter, std::function<void()> atStart)
        : m_ftdi(ftdi), m_usb(usb), m_filter(std::move(filter)), m_atStart(std::move(atStart)) {}

    bool List(std::vector<ListedAdapter>& adapters) override {
        adapters.clear();
        // With only pipes given, the list is empty but the call reports success.
        return m_ftdi == nullptr || FtdiDriver(*m_ftdi).List(adapters);
    }

    bool Takes(const std::string&) const override { return true; }

    // FTDI wins when both are given. With neither, it returns nullptr and leaves failure
    // untouched.
    std::unique_ptr<Adapter> Open(const OpenRequest&, OpenFailure& failure) override {
        std::unique_ptr<Adapter> inner;
        if (m_ftdi != nullptr) {
            inner = OpenFtdiAdapter(*m_ftdi, 0, failure);
        } else if (m_usb != nullptr) {
            inner = UsbProgrammerAdapter::Open(*m_usb);
        }
        if (inner == nullptr) {
            return nullptr;
        }
        // Each opened adapter gets its own copies of the filter and hook.
        return std::make_unique<EmulatedAdapter>(std::move(inner), m_filter, m_atStart);
    }

private:
    D2xx* m_ftdi;
    UsbPipes* m_usb;
    OpsFilter m_filter;
    std::function<void()> m_atStart;
};

}  // namespace

std::unique_ptr<ProgrammerBackend> MakeEmulatedBackend(D2xx* ftdi, UsbPipes* usb, OpsFilter filter,
                                                       std::function<void()> atStart) {
    std::vector<std::unique_ptr<AdapterDriver>> drivers;
    drivers.push_back(
        std::make_unique<EmulatedDriver>(ftdi, usb, std::move(filter), std::move(atStart)));
    return std::make_unique<ProgrammerBackend>(std::move(drivers));
}

}  // namespace brivel::testing
