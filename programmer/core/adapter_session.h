#pragma once

#include <memory>

#include "core/backend.h"

namespace brivel {

// The run's hold on the adapter it opened: whatever way the run ends (its normal end, a failed
// step, a refused file, a signal, an exception), the target leaves EzPort mode if it was put
// there and the adapter is closed, once. Release() reports what the adapter could not keep;
// the destructor releases quietly whatever is still held.
class AdapterSession {
public:
    explicit AdapterSession(std::unique_ptr<Adapter> adapter) : m_adapter(std::move(adapter)) {}
    ~AdapterSession();
    AdapterSession(const AdapterSession&) = delete;
    AdapterSession& operator=(const AdapterSession&) = delete;

    Adapter& Held() { return *m_adapter; }
    // Readies the adapter; the operations table to run the passes through.
    const AdapterOps& Start();
    bool Started() const { return m_started; }
    void Enter();
    // Leaves EzPort mode when the run entered it.
    void Leave();
    // Leave, then close the adapter; false when the adapter could not keep the run's result.
    bool Release(BackendError& error);

private:
    std::unique_ptr<Adapter> m_adapter;
    bool m_started = false;
    bool m_entered = false;
};

}  // namespace brivel
