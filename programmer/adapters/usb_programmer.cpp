#include "adapters/usb_programmer.h"

#include <cstdio>
#include <vector>

#include "adapters/usb_transaction.h"
#include "adapters/winusb_link.h"
#include "core/clock.h"
#include "core/ezport.h"

namespace brivel {

namespace {

constexpr int kReadFailed = 101;
// Pages one request carries, each with its write enable, status reads and clocked wait. One: the
// longest request the firmware takes is not known (the requests of the nine operations go to 289
// bytes, a page with its status reads and wait is 327) and a request past it could be carried out
// in part; nor is its shifting clock, so the wait may be short and the pages behind a busy one
// would go twice. A page still waits for no answer of its own: its status reads come in its reply.
// Measure a real programmer's longest request and clock before carrying more.
constexpr uint32_t kPagesPerRequest = 1;
// The programmer's shifting clock is not known, so the clocked wait is sized for 1 MHz, 8 us a
// byte, and lengthened while pages are found busy, up to eight times the page's typical time
// (a clock of 8 MHz).
constexpr uint32_t kAssumedWireUsPerByte = 8;
constexpr uint32_t kLongestPageWaitUs = 8 * kPageProgramPace.typicalUs;

PageWait NewPageWait() {
    return {kPageProgramPace.typicalUs, kLongestPageWaitUs};
}

WinUsbLink g_link;
std::function<void(const std::string&)> g_noteSink;
PageWait g_pageWait = NewPageWait();

std::vector<uint8_t> Address(uint32_t address) {
    return {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>(address)};
}

void RunLine(int line, int level) {
    Transaction().Line(line, level).Run(g_link);
}

// [CS 0][out command][out data][CS 1]: a command with data puts them in two items.
int CommandTransaction(uint8_t command, std::vector<uint8_t> data) {
    Transaction transaction;
    transaction.Line(LineItem::kChipSelect, 0).Out({command});
    if (!data.empty()) {
        transaction.Out(std::move(data));
    }
    transaction.Line(LineItem::kChipSelect, 1);
    return transaction.Run(g_link) != Transaction::kOk ? 1 : 0;
}

void Enter() {
    RunLine(LineItem::kChipSelect, 0);
    RunLine(LineItem::kReset, 0);
    CurrentClock().Sleep(100);
    RunLine(LineItem::kReset, 1);
    CurrentClock().Sleep(20);
    Transaction().Line(LineItem::kChipSelect, 1).Line(LineItem::kClock, 0).Run(g_link);
}

void Leave() {
    RunLine(LineItem::kReset, 0);
    RunLine(LineItem::kChipSelect, 1);
    CurrentClock().Sleep(100);
    RunLine(LineItem::kReset, 1);
}

int ReadStatus(uint8_t* status) {
    Transaction transaction;
    transaction.Line(LineItem::kChipSelect, 0).Out({kEzCmdReadStatus});
    const ShiftItem& captured = transaction.Capture(1);
    transaction.Line(LineItem::kChipSelect, 1);
    if (transaction.Run(g_link) != Transaction::kOk) {
        return -1;
    }
    *status = captured.Captured()[0];
    return (*status & kEzStatusMustBeZero) != 0 ? -1 : 0;
}

int WriteEnable() {
    return CommandTransaction(kEzCmdWriteEnable, {});
}

int BulkErase(uint32_t timeoutMs) {
    return RunErase(
        WriteEnable, ReadStatus, [] { CommandTransaction(kEzCmdBulkErase, {}); }, timeoutMs,
        AfterFrame(kBulkErasePace, 1));
}

int SectorErase(uint32_t address, uint32_t timeoutMs) {
    return RunErase(
        WriteEnable, ReadStatus,
        [address] { CommandTransaction(kEzCmdSectorErase, Address(address)); }, timeoutMs,
        AfterFrame(kSectorErasePace, 4));
}

// Write enable and the program frame travel in one request; the status is not read between.
int ProgramChunk(uint32_t address, const uint8_t* chunk, uint32_t length, uint32_t timeoutMs) {
    std::vector<uint8_t> head = Address(address);
    head.insert(head.begin(), kEzCmdPageProgram);
    Transaction transaction;
    transaction.Line(LineItem::kChipSelect, 0)
        .Out({kEzCmdWriteEnable})
        .Line(LineItem::kChipSelect, 1)
        .Line(LineItem::kChipSelect, 0)
        .Out(std::move(head))
        .Out(std::vector<uint8_t>(chunk, chunk + length))
        .Line(LineItem::kChipSelect, 1);
    // The page time runs from the request on. The frame's own shifting is left out: it takes
    // the firmware's clock, which the host does not know, and a first read too early costs
    // only a step, one too late a wait for every page.
    const uint32_t started = CurrentClock().MicroTicks();
    if (transaction.Run(g_link) != Transaction::kOk) {
        return kEzInterface;
    }
    return PollCompletion(ReadStatus, timeoutMs, kPageProgramPace, started);
}

int PageProgram(uint32_t address, const uint8_t* data, uint32_t length, uint32_t timeoutMs) {
    return ProgramPages(address, data, length,
                        [timeoutMs](uint32_t chunkAddress, const uint8_t* chunk, uint32_t size) {
                            return ProgramChunk(chunkAddress, chunk, size, timeoutMs);
                        });
}

// Each page as [CS 0][out 06][CS 1], [CS 0][out 05][capture 1][CS 1], the program frame, the
// clocked wait and the status read again, in one request with one reply. The wait is a
// capture with chip select high: an item the firmware already serves (as long as 65535 bytes
// in a Read), which keeps the request as short as a page program's; what it captures is
// dropped.
int SendPages(const BatchPage* pages, uint32_t count, uint32_t waitUs, uint8_t* statuses) {
    const uint32_t waitBytes = (waitUs + kAssumedWireUsPerByte - 1) / kAssumedWireUsPerByte;
    Transaction transaction;
    std::vector<const ShiftItem*> captured;
    const auto readStatus = [&] {
        transaction.Line(LineItem::kChipSelect, 0).Out({kEzCmdReadStatus});
        captured.push_back(&transaction.Capture(1));
        transaction.Line(LineItem::kChipSelect, 1);
    };
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> head = Address(pages[i].address);
        head.insert(head.begin(), kEzCmdPageProgram);
        transaction.Line(LineItem::kChipSelect, 0)
            .Out({kEzCmdWriteEnable})
            .Line(LineItem::kChipSelect, 1);
        readStatus();
        transaction.Line(LineItem::kChipSelect, 0)
            .Out(std::move(head))
            .Out(std::vector<uint8_t>(pages[i].data, pages[i].data + pages[i].length))
            .Line(LineItem::kChipSelect, 1);
        if (waitBytes > 0) {
            transaction.Capture(waitBytes);
        }
        readStatus();
    }
    if (transaction.Run(g_link) != Transaction::kOk) {
        return kEzInterface;
    }
    for (std::size_t i = 0; i < captured.size(); ++i) {
        statuses[i] = captured[i]->Captured()[0];
    }
    return 0;
}

int ProgramBlocks(const ProgramBlock* blocks, uint32_t count, uint32_t timeoutMs,
                  uint32_t* blocksDone) {
    return ProgramBlocksInBatches(blocks, count, timeoutMs, kPagesPerRequest, g_pageWait, SendPages,
                                  ReadStatus, blocksDone);
}

int Read(uint32_t address, uint8_t* buffer, uint32_t length) {
    if (length == 0) {
        return 0;
    }
    std::vector<uint8_t> head = Address(address);
    head.insert(head.begin(), kEzCmdRead);
    Transaction transaction;
    transaction.Line(LineItem::kChipSelect, 0).Out(std::move(head));
    const ShiftItem& captured = transaction.Capture(length);
    transaction.Line(LineItem::kChipSelect, 1);
    const int result = transaction.Run(g_link);
    if (result != Transaction::kOk) {
        if (g_noteSink) {
            char note[32];
            std::snprintf(note, sizeof note, "[exec_err:%d]\r\n", result);
            g_noteSink(note);
        }
        return kReadFailed;
    }
    const std::vector<uint8_t>& bytes = captured.Captured();
    std::copy(bytes.begin(), bytes.end(), buffer);
    return 0;
}

int WriteConfig(uint8_t clockRegister, uint8_t* status) {
    WriteEnable();
    CommandTransaction(kEzCmdWriteConfig, {clockRegister});
    if (ReadStatus(status) != 0 || (*status & kEzStatusConfigLoaded) == 0) {
        return 1;
    }
    return 0;
}

}  // namespace

const AdapterOps kUsbOps = {
    Enter, Leave, ReadStatus, WriteEnable, BulkErase, PageProgram, Read, WriteConfig, SectorErase,
};

const PageBatchOps kUsbPageBatch = {ProgramBlocks};

int UsbOpen(UsbPipes& pipes) {
    g_pageWait = NewPageWait();
    return g_link.Initialize(pipes);
}

std::string UsbVersionText() {
    return g_link.VersionText();
}

int UsbEnable(bool on) {
    return Transaction().Enable(on).Run(g_link);
}

void UsbClose() {
    g_link.Release();
}

void SetUsbNoteSink(std::function<void(const std::string&)> sink) {
    g_noteSink = std::move(sink);
}

ListedAdapter UsbListed(const std::string& path, const std::string& revision) {
    const bool programmer = path.find(kUsbProgrammerFilter) != std::string::npos;
    return {"\"" + path + "\" - " + (revision.empty() ? std::string("unknown") : revision),
            programmer ? path : std::string()};
}

std::unique_ptr<Adapter> UsbProgrammerAdapter::Open(UsbPipes& pipes,
                                                    std::unique_ptr<UsbPipes> owned) {
    if (UsbOpen(pipes) != 0) {
        return nullptr;
    }
    return std::unique_ptr<Adapter>(new UsbProgrammerAdapter(std::move(owned)));
}

UsbProgrammerAdapter::~UsbProgrammerAdapter() {
    BackendError ignored;
    Close(ignored);
}

void UsbProgrammerAdapter::Start() {
    m_started = true;
    UsbEnable(true);
}

bool UsbProgrammerAdapter::Close(BackendError&) {
    if (!m_open) {
        return true;
    }
    m_open = false;
    // The drivers go off only where they were switched on: a run refused before it began
    // sends nothing.
    if (m_started) {
        UsbEnable(false);
    }
    UsbClose();
    m_owned.reset();
    return true;
}

}  // namespace brivel
