#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/adapter_ops.h"
#include "core/backend.h"

namespace brivel {

class D2xx;

struct FtdiDeviceInfo {
    uint32_t id;  // VID << 16 | PID
    std::string serial;
};

// The FTDI adapter: an FT2232-class chip whose MPSSE engine drives the EzPort lines. The
// adapter keeps one link (the library, the pin state) private to its file, because the
// operations of its table take no object.

// Device count, then the information list; false when either call fails.
bool FtdiListDevices(D2xx& library, std::vector<FtdiDeviceInfo>& devices);
// Opens the listed device at index through library, which must outlive FtdiClose().
bool FtdiOpen(D2xx& library, int index);
// Reset, purge, transfer sizes, latency, MPSSE mode, clock divisor and the first pin state:
// 0 or -1 (the caller goes on either way; the first EzPort operation then fails).
int FtdiSetup();
// Lowers the auxiliary and reset outputs, purges and closes the device.
void FtdiClose();

// One MPSSE 0x24 command clocks in at most 65536 bytes: the longest Read.
inline constexpr uint32_t kFtdiLongestRead = 65536;

extern const AdapterOps kFtdiOps;
// Several pages with their clocked waits and status reads in one write.
extern const PageBatchOps kFtdiPageBatch;

// How the list shows a device: the identifier in hexadecimal without leading zeros.
std::string FtdiListName(const FtdiDeviceInfo& device);
// The name a device is selected by: the identifier zero-padded to eight digits.
std::string FtdiSelectName(const FtdiDeviceInfo& device);

// An FTDI adapter opened through FtdiOpen, closed through FtdiClose.
class FtdiAdapter : public Adapter {
public:
    ~FtdiAdapter() override;
    void Start() override;
    const AdapterOps& Ops() override { return kFtdiOps; }
    uint32_t LongestRead() const override { return kFtdiLongestRead; }
    const PageBatchOps* PageBatch() override { return &kFtdiPageBatch; }
    bool Close(BackendError& error) override;

private:
    bool m_open = true;
};

// The FTDI adapters a D2XX library reaches, named "FTDI_<identifier>_<serial>": in the list
// with the identifier as the list shows it and as eight digits, either form opens it.
class FtdiDriver : public AdapterDriver {
public:
    // library must outlive every adapter opened here.
    explicit FtdiDriver(D2xx& library) : m_library(library) {}

    bool List(std::vector<ListedAdapter>& adapters) override;
    bool Takes(const std::string& name) const override;
    std::unique_ptr<Adapter> Open(const OpenRequest& request, OpenFailure& failure) override;

private:
    D2xx& m_library;
};

// Opens the device at index of library's list as an FTDI adapter; nullptr with the reason.
std::unique_ptr<Adapter> OpenFtdiAdapter(D2xx& library, int index, OpenFailure& failure);

}  // namespace brivel
