#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "adapters/usb_pipes.h"
#include "core/adapter_ops.h"
#include "core/backend.h"

namespace brivel {

// The dedicated USB programmer: its firmware shifts the EzPort bytes and sets the target
// lines on request. Its link is private to its file, because the operations of its table
// take no object.

// Initialises the link over pipes, which must outlive UsbClose(): 0, -1 or -2.
int UsbOpen(UsbPipes& pipes);
std::string UsbVersionText();
// One transaction switching the target drivers; the Transaction run result.
int UsbEnable(bool on);
// Forgets the pipes; the caller sends the disable transaction first.
void UsbClose();

// Read reports a failed run as 101 with a note "[exec_err:%d]\r\n"; the adapter never
// prints, it hands the note to this sink when one is set.
void SetUsbNoteSink(std::function<void(const std::string&)> sink);

// A capture item counts its bytes in 16 bits: the longest Read.
inline constexpr uint32_t kUsbLongestRead = 0xFFFF;

extern const AdapterOps kUsbOps;
// Pages with their clocked waits and status reads in one request each.
extern const PageBatchOps kUsbPageBatch;

// Interfaces of other devices of the programmer's class are listed but not used.
inline constexpr std::string_view kUsbProgrammerFilter = "vid_0438&pid_0f10&mi_02";

// How the list shows an interface: its path, then the device's revision or "unknown".
ListedAdapter UsbListed(const std::string& path, const std::string& revision);

// The USB programmer opened through UsbOpen: the target drivers are on from Start() to
// Close(), which switches them off and forgets the pipes.
class UsbProgrammerAdapter : public Adapter {
public:
    // Initialises the link over pipes (kept, when owned is given, until Close); nullptr when
    // the link cannot be set up.
    static std::unique_ptr<Adapter> Open(UsbPipes& pipes, std::unique_ptr<UsbPipes> owned = {});

    ~UsbProgrammerAdapter() override;
    std::optional<std::string> FirmwareVersion() override { return UsbVersionText(); }
    void Start() override;
    const AdapterOps& Ops() override { return kUsbOps; }
    uint32_t LongestRead() const override { return kUsbLongestRead; }
    const PageBatchOps* PageBatch() override { return &kUsbPageBatch; }
    bool Close(BackendError& error) override;

private:
    explicit UsbProgrammerAdapter(std::unique_ptr<UsbPipes> owned) : m_owned(std::move(owned)) {}

    std::unique_ptr<UsbPipes> m_owned;
    bool m_open = true;
    bool m_started = false;
};

}  // namespace brivel
