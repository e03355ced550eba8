#pragma once

#include <functional>
#include <memory>

#include "adapters/d2xx.h"
#include "adapters/usb_pipes.h"
#include "core/backend.h"

namespace brivel::testing {

// Stands between the main flow and an adapter's operations, e.g. to record calls: its table,
// and its page batch (nullptr when it has none).
struct OpsFilter {
    std::function<const AdapterOps&(const AdapterOps& adapterOps)> ops;
    std::function<const PageBatchOps*(const PageBatchOps* batch)> batch;
};

// The main flow's view of one emulated adapter: the shipped FTDI or USB programmer code over
// the given D2XX library or USB pipes (an emulator, usually behind a fault decorator). Give
// one of the two. Every device name opens it: the FTDI library's first device, or the pipes.
// atStart runs when the run readies the adapter, after the file check and before the first
// frame.
std::unique_ptr<ProgrammerBackend> MakeEmulatedBackend(D2xx* ftdi, UsbPipes* usb,
                                                       OpsFilter filter = {},
                                                       std::function<void()> atStart = {});

}  // namespace brivel::testing
