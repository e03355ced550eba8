#include "core/interruption.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace brivel {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// The handler reads only these: a flag and fixed buffers, nothing that allocates.
volatile sig_atomic_t g_signal = 0;

constexpr int kSlots = 4;
constexpr std::size_t kPathCapacity = 4096;
char g_paths[kSlots][kPathCapacity];
volatile sig_atomic_t g_pathSet[kSlots] = {};

struct sigaction g_previous[kSignalCount];
int g_guards = 0;

void OnSignal(int signal) {
    if (g_signal == 0) {
        g_signal = signal;
        return;
    }
    // The second one: the operator wants out now.
    for (int i = 0; i < kSlots; ++i) {
        if (g_pathSet[i] != 0) {
            ::unlink(g_paths[i]);
        }
    }
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    // Pending until the handler returns, then it ends the program as the signal does.
    ::raise(signal);
}

}  // namespace

InterruptionGuard::InterruptionGuard() {
    if (g_guards++ > 0) {
        return;
    }
    g_signal = 0;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        ::sigaddset(&action.sa_mask, signal);
    }
    // Interrupted reads and writes start again: the frame in progress is finished, not cut.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

InterruptionGuard::~InterruptionGuard() {
    if (--g_guards > 0) {
        return;
    }
    for (int i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    g_signal = 0;
}

bool Interrupted() {
    return g_signal != 0;
}

int InterruptingSignal() {
    return g_signal;
}

std::string SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

void TemporaryFileMark::Set(const std::string& path) {
    Clear();
    if (path.size() >= kPathCapacity) {
        return;
    }
    for (int i = 0; i < kSlots; ++i) {
        if (g_pathSet[i] == 0) {
            std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
            g_pathSet[i] = 1;
            m_slot = i;
            return;
        }
    }
}

void TemporaryFileMark::Clear() {
    if (m_slot >= 0) {
        g_pathSet[m_slot] = 0;
        m_slot = -1;
    }
}

}  // namespace brivel
