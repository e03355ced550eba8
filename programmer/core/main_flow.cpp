/*
 * Drives one run of the programmer, from the argument list to the exit status. RunProgrammer holds
 * the interruption guard, parses the options and prints the banner or usage, then builds the
 * backend and hands the run to a ProgrammerRun. Execute checks the paths, finds or takes an
 * adapter name and opens it into an AdapterSession. It then either reads the flash into a file or
 * checks the record file and runs the clock, erase, program and verify steps. Every exit after
 * opening passes through End, which releases the session and reports a signal; failures inside a
 * pass reach Abort first. The RunOutcome shared by reference collects what was done, and
 * RunProgrammer completes it with status, messages and duration before any log line is appended.
 */
#include "core/main_flow.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <optional>

#include "core/adapter_session.h"
#include "core/clock.h"
#include "core/clock_register.h"
#include "core/console.h"
#include "core/ezport.h"
#include "core/file_check.h"
#include "core/interruption.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/passes.h"
#include "core/progress_bar.h"
#include "core/record_image.h"
#include "core/replacing_file.h"
#include "core/run_log.h"
#include "core/run_report.h"
#include "core/sha256.h"
#include "core/srecord_writer.h"

namespace brivel {

namespace {

// Exit statuses. AppendRunLog can still turn a kSuccess into kFailure after the run.
constexpr int kFailure = -1;
constexpr int kSuccess = 0;
// Each pass restarts the progress bar with this many cells and its own byte total.
constexpr uint32_t kProgressCells = 20;
// The configurator's three setup areas: meter, external and local area, 2048 bytes each.
constexpr uint32_t kSetupAreasStart = 0x3E800;
// Half-open range: 0x40000 - 0x3E800 = 0x1800 = 6144 bytes, three areas of 2048. -rs reads exactly
// this range whatever -f says.
constexpr uint32_t kSetupAreasEnd = 0x40000;

// An empty error prints nothing. Otherwise the text comes from the message set and the detail
// follows as native text on its own line.
void PrintBackendError(const BackendError& error, Console& console) {
    if (!error.Empty()) {
        console.Error(error.text);
        console.ErrorNative(error.detail + "\n");
    }
}

// A path that names something other than a regular file: reading a FIFO blocks until a writer
// comes, a device never ends, a folder holds no records. Found before the adapter is opened.
bool IsOtherThanRegularFile(const std::string& path) {
    // A path that stat cannot reach, such as a file not yet created, counts as regular here, so
    // opening it reports the real error later.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// One run. The options, backend, console and outcome are held by reference and must outlive it.
// m_session stays empty until Open succeeds.
class ProgrammerRun {
public:
    ProgrammerRun(const Options& options, ProgrammerBackend& backend, Console& console,
                  RunOutcome& outcome)
        : m_options(options),
          m_backend(backend),
          m_console(console),
          m_outcome(outcome),
          m_progress(console) {}

    // Discovery, opening, file check and run; the exit status.
    int Execute();

private:
    bool CheckPaths();
    std::optional<std::string> Discover();
    bool Open(const std::string& name);
    bool CheckFile();
    bool CreateReadFile();
    void ReportFileNotWritten(const std::string& reason);
    const AdapterOps& StartAdapter();
    int Program();
    int ReadToFile();
    int Abort();
    int End(int status);
    void EndWithIgnoredKeys();
    // -vo still enters the target and writes the clock configuration, but skips erase and program.
    bool Writing() const { return m_options.program && !m_options.verifyOnly; }
    // Needs an open session; each pass takes the adapter's longest read and page batch afresh.
    TransferMeans Means() {
        return {m_session->Held().LongestRead(), m_session->Held().PageBatch()};
    }

    const Options& m_options;
    ProgrammerBackend& m_backend;
    Console& m_console;
    RunOutcome& m_outcome;
    ProgressBar m_progress;
    RecordImage m_image;       // the file as checked; the passes read only this
    ReplacingFile m_readFile;  // -r, -rs: made before the target is touched
    // End releases it when present, so every exit after Open frees the adapter.
    std::optional<AdapterSession> m_session;
};

// Discover calls this when it returns without a name, so the user learns that -w or -r was
// dropped.
void ProgrammerRun::EndWithIgnoredKeys() {
    if (m_options.program || m_options.read) {
        m_console.Error(msg::kOtherKeysIgnored);
    }
}

bool ProgrammerRun::CheckPaths() {
    // Both paths are checked before any driver is asked, so a FIFO, device or folder fails without
    // touching USB. Execute skips this when listing.
    if (m_options.program && IsOtherThanRegularFile(m_options.fileName)) {
        m_console.Error(msg::kCannotOpenFile);
        m_console.ErrorNative("\"" + m_options.fileName + "\": ");
        m_console.Error(msg::kNotRegularFile);
        m_console.ErrorNative("\n");
        return false;
    }
    if (m_options.read && IsOtherThanRegularFile(m_options.readFileName)) {
        m_console.Error(msg::kCannotWriteFile);
        m_console.ErrorNative("\"" + m_options.readFileName + "\": ");
        m_console.Error(msg::kNotRegularFile);
        m_console.ErrorNative("\n");
        return false;
    }
    return true;
}

// Drivers are walked in order. In list mode every adapter's line is printed and nothing is
// returned. Otherwise the first adapter with a non-empty name wins; unnamed entries are passed
// over.
std::optional<std::string> ProgrammerRun::Discover() {
    const bool list = m_options.list;
    if (list) {
        m_console.Print(msg::kListHeader);
        m_console.Print(msg::kDashLine);
    }
    for (const auto& driver : m_backend.Drivers()) {
        std::vector<ListedAdapter> adapters;
        // A list that cannot be fetched counts as an empty one.
        if (!driver->List(adapters)) {
            adapters.clear();
        }
        for (const ListedAdapter& adapter : adapters) {
            if (list) {
                m_console.PrintNative(adapter.line + "\r\n");
            } else if (!adapter.name.empty()) {
                // Copying the name can throw bad_alloc, which is reported here instead of ending
                // the program.
                try {
                    return std::string(adapter.name);
                } catch (const std::bad_alloc&) {
                    m_console.Error(msg::kNameMemory);
                    return std::nullopt;
                }
            }
        }
    }
    if (list) {
        m_console.Print(msg::kDashLine);
    } else {
        m_console.Error(msg::kNoProgrammer);
    }
    EndWithIgnoredKeys();
    return std::nullopt;
}

// The name goes into the outcome first, so a failed open still appears in the log. The first
// driver whose Takes accepts the name is used; if none accepts it, the failure is reported like an
// unplugged adapter.
bool ProgrammerRun::Open(const std::string& name) {
    m_outcome.adapterName = name;
    m_console.Print(msg::kUsingProgrammer);
    m_console.PrintNative(name + "\r\n");
    AdapterDriver* driver = nullptr;
    for (const auto& candidate : m_backend.Drivers()) {
        if (candidate->Takes(name)) {
            driver = candidate.get();
            break;
        }
    }
    OpenFailure failure;
    std::unique_ptr<Adapter> adapter;
    if (driver == nullptr) {
        failure.notConnected = true;
    } else {
        OpenRequest request;
        request.name = name;
        request.changesFlash = m_options.ChangesFlash();
        request.flashKiB = m_options.flashKiB;
        request.outputFile = m_options.read ? m_options.readFileName : std::string();
        // The request tells the driver whether flash will change, the flash size and the -r output
        // path ("" without -r).
        adapter = driver->Open(request, failure);
    }
    // The kind of failure picks the head message; the driver's reason text and native detail
    // follow only when it gave them.
    if (adapter == nullptr) {
        if (failure.notConnected) {
            m_console.Error(msg::kNotConnected);
        } else {
            m_console.Error(msg::kNoAccess);
        }
        if (!failure.why.text.empty()) {
            m_console.Error(failure.why.text);
        }
        if (!failure.why.detail.empty()) {
            m_console.ErrorNative(failure.why.detail + "\n");
        }
        return false;
    }
    // From here the session owns the adapter, and End will release it.
    m_session.emplace(std::move(adapter));
    if (const std::optional<std::string> version = m_session->Held().FirmwareVersion()) {
        m_console.Printf(msg::kFirmwareVersion.c_str(), version->c_str());
    }
    return true;
}

bool ProgrammerRun::CheckFile() {
    // Widened to 64 bits before multiplying, so the product cannot wrap: -f 256 gives 262144.
    const uint64_t flashBytes = uint64_t{m_options.flashKiB} * 1024;
    const FileCheckResult result =
        CheckRecordFile(m_options.fileName, flashBytes, m_image, m_options.logFile.has_value());
    // The byte count is kept only for a file that passed. The digest is copied whatever the
    // result, so the log can name the file.
    m_outcome.dataBytes = result.check == FileCheck::kOk ? result.total : 0;
    m_outcome.fileSha256 = result.sha256;
    switch (result.check) {
        case FileCheck::kOk:
        // An interrupted check lets Execute go on to Program. Program's first Interrupted test
        // then fails the run, and End reports the signal.
        case FileCheck::kInterrupted:
            return true;  // an interruption is reported by the run
        case FileCheck::kCannotOpen:
            m_console.Error(msg::kCannotOpenFile);
            m_console.ErrorNative("\"" + m_options.fileName + "\": ");
            // An open error of 0 means the path opened but is not a regular file.
            if (result.openError != 0) {
                m_console.ErrorNative(std::string(std::strerror(result.openError)) + "\n");
            } else {
                m_console.Error(msg::kNotRegularFile);
                m_console.ErrorNative("\n");
            }
            return false;
        case FileCheck::kMalformed:
            m_console.Error(msg::kBadFormatHead);
            m_console.ErrorNative(m_options.fileName);
            m_console.Error(msg::kBadFormatTail);
            m_console.Error(msg::kLineEnd);
            PrintLineProblem(result.line, result.problem, m_console);
            return false;
        case FileCheck::kS1S2Data:
            m_console.Error(msg::kS1S2Data);
            return false;
        case FileCheck::kNoData:
            m_console.Error(msg::kNoData);
            return false;
        case FileCheck::kOutsideFlash:
            m_console.Errorf(msg::kOutsideFlash.c_str(), result.address, m_options.flashKiB);
            return false;
        case FileCheck::kDuplicate:
            m_console.Errorf(msg::kDuplicateAddress.c_str(), result.address, result.line,
                             result.laterLine);
            return false;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

void ProgrammerRun::ReportFileNotWritten(const std::string& reason) {
    m_console.Error(msg::kCannotWriteFile);
    m_console.ErrorNative("\"" + m_options.readFileName + "\": " + reason + "\n");
}

// A file that cannot be written is found before the flash is read.
bool ProgrammerRun::CreateReadFile() {
    std::string reason;
    if (!m_readFile.Create(m_options.readFileName, reason)) {
        ReportFileNotWritten(reason);
        return false;
    }
    return true;
}

// Leave, close the adapter, end the line: every failure inside the run, and a signal, end here.
int ProgrammerRun::Abort() {
    // The release error is printed only when the release fails. The line end closes any progress
    // output first.
    BackendError error;
    const bool kept = m_session->Release(error);
    m_console.Error(msg::kLineEnd);
    if (!kept) {
        PrintBackendError(error, m_console);
    }
    return kFailure;
}

// Every way out of Execute() once it began: the adapter still held is released, and a run that
// a signal stopped says so and what the flash now holds.
int ProgrammerRun::End(int status) {
    // A failed release turns even a completed run into kFailure.
    if (m_session) {
        BackendError error;
        if (!m_session->Release(error)) {
            PrintBackendError(error, m_console);
            status = kFailure;
        }
    }
    // A signal after the last operation finds nothing left to stop: the run is complete.
    if (Interrupted() && status != kSuccess) {
        // Recorded in the outcome so the report and the log line name the signal.
        m_outcome.signal = InterruptingSignal();
        ReportInterruption(m_options, m_outcome, m_console);
    }
    return status;
}

const AdapterOps& ProgrammerRun::StartAdapter() {
    // The outcome is marked before Start, so a later report knows the adapter may already have
    // been sent commands.
    m_outcome.targetTouched = true;
    return m_session->Start();
}

// Reads the flash, or its setup areas, into the file. Nothing is written to the target: no
// clock configuration (it starts with a write enable), no erase, no program. The status read
// after Enter is the connection check: a target that is not there answers 0xFF, which would
// otherwise be read as erased flash.
int ProgrammerRun::ReadToFile() {
    if (Interrupted()) {
        return kFailure;
    }
    const AdapterOps& ops = StartAdapter();
    // Example: -r with -f 256 reads 262144 bytes from 0, and -rs reads 6144 bytes from 0x3E800.
    const uint32_t start = m_options.readSetupOnly ? kSetupAreasStart : 0;
    const uint32_t end = m_options.readSetupOnly ? kSetupAreasEnd : m_options.flashKiB * 1024;
    std::vector<uint8_t> contents(end - start);
    uint8_t status = 0;

    m_session->Enter();
    if (ops.ReadStatus(&status) != 0) {
        m_console.Error(msg::kCheckConnection);
        return Abort();
    }
    if (Interrupted()) {
        return Abort();
    }
    Clock& time = CurrentClock();
    const uint32_t started = time.TickCount();
    m_outcome.passes.push_back("read");
    m_outcome.dataBytes = static_cast<uint32_t>(contents.size());
    m_console.Printf(msg::kReading.c_str(), static_cast<int>(contents.size()), start);
    m_progress.Start(kProgressCells, static_cast<uint32_t>(contents.size()));
    const int read = ReadFlash(ops, start, contents.data(), static_cast<uint32_t>(contents.size()),
                               m_session->Held().LongestRead(), m_progress, m_console);
    // An interrupted read leaves the progress line open, so it is ended before Abort.
    if (read == kPassInterrupted) {
        m_console.Error(msg::kLineEnd);
    }
    if (read != 0) {
        return Abort();
    }
    m_console.Print(msg::kPassOk);
    m_console.Printf(msg::kPassTime.c_str(), static_cast<int>(time.TickCount() - started));
    // The adapter is released before the file is replaced, so a failing commit never keeps the
    // adapter held.
    BackendError error;
    if (!m_session->Release(error)) {
        PrintBackendError(error, m_console);
        return kFailure;
    }
    std::string reason;
    // The tag differs between -r and -rs, so the written file shows which read made it.
    const std::string text =
        FormatSRecordFile(start, contents, m_options.readSetupOnly ? "brivel -rs" : "brivel -r");
    // Commit replaces the file created before the read. A failure here fails a run whose read
    // finished.
    if (!m_readFile.Commit(text, reason)) {
        ReportFileNotWritten(reason);
        return kFailure;
    }
    if (m_options.logFile) {
        // The digest covers the exact text committed, and is computed only when a log line will
        // carry it.
        Sha256 digest;
        digest.Update(text);
        m_outcome.fileSha256 = digest.FinishHex();
    }
    m_console.Print(msg::kFileWrittenHead);
    m_console.PrintNative(m_options.readFileName);
    m_console.Print(msg::kQuoteEnd);
    return kSuccess;
}

int ProgrammerRun::Program() {
    if (Interrupted()) {
        return kFailure;
    }
    const AdapterOps& ops = StartAdapter();
    const bool writing = Writing();
    FlashChanges& changes = m_outcome.flash;
    uint8_t status = 0;
    // After each operation: a signal ends the run before the next one begins.
    const auto stop = [this] {
        if (!Interrupted()) {
            return false;
        }
        m_console.Error(msg::kLineEnd);
        return true;
    };

    m_session->Enter();
    ops.ReadStatus(&status);
    // The register is computed from -t before the first write to the target. The status values
    // read around it are not checked.
    const ClockSetting clock = ComputeClockRegister(m_options.fsysMHz, m_console);
    ops.ReadStatus(&status);
    if (stop()) {
        return Abort();
    }
    // A failed configuration write is reported as a lost connection.
    if (ops.WriteConfig(clock.clockRegister, &status) != 0) {
        m_console.Error(msg::kCheckConnection);
        return Abort();
    }
    if (stop()) {
        return Abort();
    }

    // A bulk erase replaces the sector erase, and -vo skips both. bulkErased is set only after
    // success, so the report states what the flash holds.
    if (m_options.bulkErase && !m_options.verifyOnly) {
        m_outcome.passes.push_back("bulk-erase");
        m_console.Print(msg::kBulkErasing);
        if (ops.BulkErase(kEzBulkEraseTimeoutMs) != 0) {
            m_console.Error(msg::kBulkEraseFailed);
            return Abort();
        }
        changes.bulkErased = true;
        if (stop()) {
            return Abort();
        }
        // The same clock register is written again after the bulk erase, before any programming.
        if (ops.WriteConfig(clock.clockRegister, &status) != 0) {
            m_console.Error(msg::kCheckConnection);
            return Abort();
        }
        m_console.Print(msg::kOk);
    } else if (writing) {
        m_outcome.passes.push_back("erase");
        // EraseSectors returns 0, kPassInterrupted, or another nonzero code that is printed as the
        // error number.
        const int erased = EraseSectors(ops, m_image, m_console, &changes);
        if (erased == kPassInterrupted) {
            m_console.Error(msg::kLineEnd);
            return Abort();
        }
        if (erased != 0) {
            m_console.Errorf(msg::kSectorEraseFailed.c_str(), erased);
            return Abort();
        }
        // After the sector erase, the status must show the configuration-loaded bit, or the run
        // stops as a connection failure.
        ops.WriteEnable();
        if (ops.ReadStatus(&status) != 0 || (status & kEzStatusConfigLoaded) == 0) {
            m_console.Error(msg::kCheckConnection);
            return Abort();
        }
    }
    if (stop()) {
        return Abort();
    }

    Clock& time = CurrentClock();
    uint32_t started = time.TickCount();
    if (writing) {
        m_outcome.passes.push_back("program");
        m_console.Printf(msg::kProgramming.c_str(), static_cast<int>(m_outcome.dataBytes));
        m_progress.Start(kProgressCells, m_outcome.dataBytes);
        // false selects programming. programmedBytes counts into the outcome, so a partial run can
        // say how much was written.
        if (TransferImage(ops, m_image, false, m_progress, m_console, &changes.programmedBytes,
                          Means()) != 0) {
            m_console.Error(msg::kLineEnd);
            return Abort();
        }
        m_console.Print(msg::kPassOk);
        m_console.Printf(msg::kPassTime.c_str(), static_cast<int>(time.TickCount() - started));
    }

    // The timer restarts here, so the verify time excludes programming.
    started = time.TickCount();
    // Covers both -v after programming and -vo alone, since neither Writing nor the erase steps
    // decide it.
    if (m_options.program && m_options.verify) {
        m_outcome.passes.push_back("verify");
        m_console.Printf(msg::kVerifying.c_str(), static_cast<int>(m_outcome.dataBytes));
        m_progress.Start(kProgressCells, m_outcome.dataBytes);
        const int verified = TransferImage(ops, m_image, true, m_progress, m_console,
                                           &m_outcome.verifiedBytes, Means());
        // Only an interruption needs the line end here before Abort.
        if (verified == kPassInterrupted) {
            m_console.Error(msg::kLineEnd);
        }
        if (verified != 0) {
            return Abort();
        }
        m_console.Print(msg::kPassOk);
        m_console.Printf(msg::kPassTime.c_str(), static_cast<int>(time.TickCount() - started));
    }
    BackendError error;
    if (!m_session->Release(error)) {
        PrintBackendError(error, m_console);
        return kFailure;
    }
    return kSuccess;
}

int ProgrammerRun::Execute() {
    // Listing skips the path checks: it neither reads nor writes a file.
    if (!m_options.list && !CheckPaths()) {
        return kFailure;
    }
    std::string name;
    // A name given with -P bypasses discovery.
    if (m_options.deviceName) {
        name = *m_options.deviceName;
    } else {
        std::optional<std::string> found = Discover();
        if (!found) {
            return kFailure;
        }
        name = std::move(*found);
    }
    // A signal that came during discovery ends the run before any adapter is opened.
    if (Interrupted() || !Open(name)) {
        return End(kFailure);
    }
    if (m_options.read) {
        // The output file is created after opening but before the target is touched, so an
        // unwritable path costs no read.
        return End(CreateReadFile() ? ReadToFile() : kFailure);
    }
    // The file is checked with the adapter already open. End releases the adapter on a bad file.
    if (m_options.program && !CheckFile()) {
        return End(kFailure);
    }
    return End(Program());
}

// After the run: its line in the log. A log that cannot be written fails even a completed run,
// so that a script never counts an unrecorded run as a recorded one.
int AppendRunLog(const Options& options, RunOutcome& outcome, Console& console) {
    std::string reason;
    // On success the run's own status is returned unchanged.
    if (AppendToRunLog(*options.logFile, FormatRunLogLine(outcome, console), reason)) {
        return outcome.status;
    }
    console.Error(msg::kCannotWriteLog);
    console.ErrorNative("\"" + *options.logFile + "\": ");
    // An empty reason means the log path is not a regular file.
    if (reason.empty()) {
        console.Error(msg::kNotRegularFile);
        console.ErrorNative("\n");
    } else {
        console.ErrorNative(reason + "\n");
    }
    std::string utf8;
    // The log error is appended to the outcome's messages, so a caller sees why a completed run
    // failed.
    outcome.message += console.TakeErrors(&utf8);
    outcome.messageUtf8 += utf8;
    outcome.status = kFailure;
    return kFailure;
}

}  // namespace

int RunProgrammer(const std::vector<std::string>& args, const BackendFactory& makeBackend,
                  Console& console, RunOutcome* outcome) {
    // Signals are deferred only while this guard lives, which is the whole call.
    const InterruptionGuard guard;
    RunOutcome own;
    // Without a caller's outcome a local one is used. Either is reset, so nothing from an earlier
    // run leaks in.
    RunOutcome& result = outcome != nullptr ? *outcome : own;
    result = {};
    result.startTime = std::chrono::system_clock::now();
    Clock& time = CurrentClock();
    const uint32_t started = time.TickCount();
    // Errors left from earlier output are discarded, so the message holds only this run's.
    console.TakeErrors();
    Options options;
    const auto finish = [&](int status) {
        result.status = status;
        result.message = console.TakeErrors(&result.messageUtf8);
        result.durationMs = time.TickCount() - started;
        return status;
    };
    // Every run writes its line, also a refused or failed one; the usage, the version and the
    // list of adapters run nothing and write none.
    const auto finishRun = [&](int status) {
        finish(status);
        return options.logFile ? AppendRunLog(options, result, console) : status;
    };

    // A status from ParseOptions ends the run: a refused command line. It still writes its log
    // line when --log was parsed.
    if (const std::optional<int> status = ParseOptions(args, options, console)) {
        return finishRun(*status);
    }
    // The log names the -r or -rs output in a read run, and the record file otherwise.
    result.fileName = options.read ? options.readFileName : options.fileName;
    console.Print(msg::kBanner);
    if (options.version) {
        return finish(kSuccess);
    }
    if (!options.action || options.help) {
        console.Print(msg::kUsage);
        return finish(kSuccess);
    }
    // The factory receives the -P name, or "" when none was given.
    std::unique_ptr<ProgrammerBackend> backend =
        makeBackend(options.deviceName.value_or(std::string()));
    // A missing backend becomes one with no drivers, so discovery reports no programmer instead of
    // failing on null.
    if (backend == nullptr) {
        backend =
            std::make_unique<ProgrammerBackend>(std::vector<std::unique_ptr<AdapterDriver>>());
    }
    const int status = ProgrammerRun(options, *backend, console, result).Execute();
    // Listing adapters writes no log line; every other run does.
    return options.Lists() ? finish(status) : finishRun(status);
}

}  // namespace brivel
