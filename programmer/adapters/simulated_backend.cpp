#include <cstdio>
#include <memory>

#include "adapters/backends.h"
#include "adapters/ezport_flash.h"
#include "adapters/flash_file.h"
#include "adapters/ftdi_adapter.h"
#include "adapters/mpsse_emulator.h"
#include "adapters/usb_programmer.h"
#include "adapters/usb_programmer_emulator.h"
#include "core/cp1251.h"

namespace brivel {

namespace {

constexpr auto kNoFlashFile = W1251("Не задан файл памяти имитатора: ");
constexpr auto kLargerThanSimulator =
    W1251("Имитатор моделирует микроконтроллер с флэш-памятью %u КБ, ключ -f задает %u КБ.\r\n");
constexpr auto kReadIntoFlashFile =
    W1251("Файл для чтения - это файл памяти имитатора, он не может быть записан: ");

enum class SimKind { kFtdi, kUsb };

// The simulated target while a run holds it: the flash model loaded from its locked file,
// the emulator of the chosen adapter kind wired to it, and the real adapter code over that.
class SimulatedAdapter : public Adapter {
public:
    SimulatedAdapter(SimKind kind, const SimulatedSeams& seams) : m_kind(kind) {
        if (seams.ftdi) {
            m_ftdiSeam = seams.ftdi(m_mpsse);
        }
        if (seams.usb) {
            m_usbSeam = seams.usb(m_usb);
        }
    }

    bool Load(const std::string& file, const OpenRequest& request, OpenFailure& failure) {
        bool busy = false;
        if (!m_file.Open(file, request.changesFlash, m_flash.Memory(), busy, failure.why)) {
            return false;
        }
        if (!request.outputFile.empty() && m_file.IsSameFile(request.outputFile)) {
            failure.why.text = std::string(kReadIntoFlashFile);
            failure.why.detail = "\"" + request.outputFile + "\"";
            return false;
        }
        m_loaded = m_flash.Memory();
        if (m_kind == SimKind::kFtdi) {
            m_adapter = OpenFtdiAdapter(m_ftdiSeam ? *m_ftdiSeam : m_mpsse, 0, failure);
        } else {
            m_adapter = UsbProgrammerAdapter::Open(m_usbSeam ? *m_usbSeam : m_usb);
        }
        return m_adapter != nullptr;
    }

    std::optional<std::string> FirmwareVersion() override { return m_adapter->FirmwareVersion(); }
    void Start() override { m_adapter->Start(); }
    const AdapterOps& Ops() override { return m_adapter->Ops(); }
    uint32_t LongestRead() const override { return m_adapter->LongestRead(); }
    const PageBatchOps* PageBatch() override { return m_adapter->PageBatch(); }

    // The flash is written back after every run that changed it, an aborted or interrupted
    // one too: the file holds what the target would hold. A run refused before it began
    // leaves the file as it was.
    bool Close(BackendError& error) override {
        m_adapter->Close(error);
        bool kept = true;
        if (m_flash.Memory() != m_loaded) {
            kept = m_file.Save(m_flash.Memory(), error);
            m_loaded = m_flash.Memory();
        }
        m_file.Close();
        return kept;
    }

private:
    SimKind m_kind;
    FlashFile m_file;
    EzPortFlash m_flash;
    std::vector<uint8_t> m_loaded;  // the contents of the file
    MpsseEmulator m_mpsse{m_flash};
    UsbProgrammerEmulator m_usb{m_flash};
    std::unique_ptr<D2xx> m_ftdiSeam;  // between the adapter code and the emulator, in tests
    std::unique_ptr<UsbPipes> m_usbSeam;
    std::unique_ptr<Adapter> m_adapter;
};

// The one simulated adapter of a "sim-ftdi:FILE" or "sim-usb:FILE" name.
class SimulatedDriver : public AdapterDriver {
public:
    SimulatedDriver(SimKind kind, std::string name, std::string file, SimulatedSeams seams)
        : m_kind(kind),
          m_name(std::move(name)),
          m_file(std::move(file)),
          m_seams(std::move(seams)) {}

    bool List(std::vector<ListedAdapter>& adapters) override {
        adapters = {{m_name, m_name}};
        return true;
    }

    bool Takes(const std::string& name) const override { return name == m_name; }

    std::unique_ptr<Adapter> Open(const OpenRequest& request, OpenFailure& failure) override {
        if (m_file.empty()) {
            failure.why.text = std::string(kNoFlashFile);
            failure.why.detail = m_name + "FILE";
            return nullptr;
        }
        // The flash file is the part: its size does not follow the command line, or the same
        // file would be a different part from one run to the next.
        constexpr uint32_t kSimulatedKiB = EzPortFlash::kSize / 1024;
        if (request.flashKiB > kSimulatedKiB) {
            char text[256];
            std::snprintf(text, sizeof text, kLargerThanSimulator.c_str(), kSimulatedKiB,
                          request.flashKiB);
            failure.why.text = text;
            return nullptr;
        }
        auto adapter = std::make_unique<SimulatedAdapter>(m_kind, m_seams);
        if (!adapter->Load(m_file, request, failure)) {
            return nullptr;
        }
        return adapter;
    }

private:
    SimKind m_kind;
    std::string m_name;
    std::string m_file;
    SimulatedSeams m_seams;
};

}  // namespace

bool IsSimulatedDeviceName(std::string_view deviceName) {
    return deviceName.starts_with(kSimFtdiPrefix) || deviceName.starts_with(kSimUsbPrefix);
}

std::unique_ptr<ProgrammerBackend> MakeSimulatedBackend(std::string_view deviceName,
                                                        SimulatedSeams seams) {
    SimKind kind;
    std::string_view file;
    if (deviceName.starts_with(kSimFtdiPrefix)) {
        kind = SimKind::kFtdi;
        file = deviceName.substr(kSimFtdiPrefix.size());
    } else if (deviceName.starts_with(kSimUsbPrefix)) {
        kind = SimKind::kUsb;
        file = deviceName.substr(kSimUsbPrefix.size());
    } else {
        return nullptr;
    }
    std::vector<std::unique_ptr<AdapterDriver>> drivers;
    drivers.push_back(std::make_unique<SimulatedDriver>(kind, std::string(deviceName),
                                                        std::string(file), std::move(seams)));
    return std::make_unique<ProgrammerBackend>(std::move(drivers));
}

}  // namespace brivel
