/*
 * Leave calls the table's Leave only after Enter; Release leaves, closes and drops the adapter, so
 * a later Release or the destructor does nothing.
 */
#include "core/adapter_session.h"

namespace brivel {

AdapterSession::~AdapterSession() {
    BackendError ignored;
    Release(ignored);
}

const AdapterOps& AdapterSession::Start() {
    m_adapter->Start();
    m_started = true;
    return m_adapter->Ops();
}

void AdapterSession::Enter() {
    m_adapter->Ops().Enter();
    m_entered = true;
}

void AdapterSession::Leave() {
    if (m_entered) {
        // Cleared first so Leave runs once.
        m_entered = false;
        m_adapter->Ops().Leave();
    }
}

bool AdapterSession::Release(BackendError& error) {
    if (m_adapter == nullptr) {
        return true;
    }
    Leave();
    const bool kept = m_adapter->Close(error);
    m_adapter.reset();
    return kept;
}

}  // namespace brivel
