#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/adapter_ops.h"

namespace brivel {

// Why something below the main flow failed: the program's own words in Windows-1251, converted
// by the console like every other text, then what they name (a file name, the system's reason)
// as the system gives it, in the terminal's character set.
struct BackendError {
    std::string text;
    std::string detail;
    bool Empty() const { return text.empty() && detail.empty(); }
};

// An adapter as discovery finds it.
struct ListedAdapter {
    std::string line;  // how the list shows it, terminal character set, without a line end
    std::string name;  // the name that selects it; "" for a listed device brivel does not use
};

// What the run will do with the adapter, so that it can refuse, before anything is sent, what
// its target cannot serve.
struct OpenRequest {
    std::string name;
    bool changesFlash = false;  // the run may erase or program
    uint32_t flashKiB = 0;      // the part's flash, as the command line gives it
    std::string outputFile;     // the file a reading run writes; "" for other runs
};

// Why an adapter was not opened.
struct OpenFailure {
    bool notConnected = false;  // no adapter of that name is attached
    BackendError why;           // the reason, where the adapter can tell it
};

// An opened adapter; the run that opened it owns it and closes it on every way out. The
// adapter keeps its connection state private to its transport, whose operations table takes
// no object.
class Adapter {
public:
    virtual ~Adapter() = default;

    // The version text of an adapter with firmware of its own (Windows-1251).
    virtual std::optional<std::string> FirmwareVersion() { return std::nullopt; }
    // Readies the adapter to carry EzPort frames; the result of the set-up is not used (a
    // failure shows in the first operation).
    virtual void Start() = 0;
    virtual const AdapterOps& Ops() = 0;
    // The most bytes the adapter's Read takes in one call.
    virtual uint32_t LongestRead() const = 0;
    // Page programming in batches, where the adapter has it (beside its table of nine).
    virtual const PageBatchOps* PageBatch() { return nullptr; }
    // Releases the lines a started adapter drives and closes it; a target that keeps the run's
    // result elsewhere (the simulated flash file) keeps it here. false when it could not.
    virtual bool Close(BackendError& error) = 0;
};

// One kind of adapter: how it is listed and opened.
class AdapterDriver {
public:
    virtual ~AdapterDriver() = default;

    // false when the list could not be fetched (nothing is then found).
    virtual bool List(std::vector<ListedAdapter>& adapters) = 0;
    // Whether a name given after -P is this kind's.
    virtual bool Takes(const std::string& name) const = 0;
    virtual std::unique_ptr<Adapter> Open(const OpenRequest& request, OpenFailure& failure) = 0;
};

// The adapter kinds that one run can reach, in the order discovery searches them.
class ProgrammerBackend {
public:
    explicit ProgrammerBackend(std::vector<std::unique_ptr<AdapterDriver>> drivers)
        : m_drivers(std::move(drivers)) {}

    const std::vector<std::unique_ptr<AdapterDriver>>& Drivers() const { return m_drivers; }

private:
    std::vector<std::unique_ptr<AdapterDriver>> m_drivers;
};

}  // namespace brivel
