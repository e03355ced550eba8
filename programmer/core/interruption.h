#pragma once

#include <string>

namespace brivel {

// Ctrl-C (SIGINT), SIGTERM and SIGHUP during a run. While a guard is alive the first of them
// only sets a flag: the frame in progress and its completion poll finish, the passes look at
// the flag between operations, and the run ends through its failure path, which releases the
// target and keeps the files whole. A second signal ends the program at once, after removing
// the temporary files that are registered here.
class InterruptionGuard {
public:
    InterruptionGuard();
    ~InterruptionGuard();
    InterruptionGuard(const InterruptionGuard&) = delete;
    InterruptionGuard& operator=(const InterruptionGuard&) = delete;
};

// Whether a signal came since the guard was made.
bool Interrupted();
// The signal that came, 0 when none.
int InterruptingSignal();
// "SIGINT", "SIGTERM", "SIGHUP".
std::string SignalName(int signal);

// A temporary file that must not outlive a second signal: the handler removes it before the
// program ends. The registration ends with the object.
class TemporaryFileMark {
public:
    TemporaryFileMark() = default;
    ~TemporaryFileMark() { Clear(); }
    TemporaryFileMark(const TemporaryFileMark&) = delete;
    TemporaryFileMark& operator=(const TemporaryFileMark&) = delete;

    void Set(const std::string& path);
    void Clear();

private:
    int m_slot = -1;
};

}  // namespace brivel
