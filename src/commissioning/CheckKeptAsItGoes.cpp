#include "CheckKeptAsItGoes.h"

#include "CheckRecords.h"

namespace k5t {

void CheckKeptAsItGoes::begin(qint64 checkId)
{
    m_checkId = checkId;
    m_storedAtMs.reset();
}

void CheckKeptAsItGoes::took(const ControlSession& session, qint64 nowMs)
{
    if (m_storedAtMs && nowMs - *m_storedAtMs < kStoreEveryMs)
        return;
    if (!reachedTheDevice(session))
        return;
    // A failed store is tried again at the next interval, not at every answer.
    m_storedAtMs = nowMs;
    (void)store(session);
}

bool CheckKeptAsItGoes::ended(const ControlSession& session)
{
    return reachedTheDevice(session) && store(session);
}

bool CheckKeptAsItGoes::store(const ControlSession& session)
{
    ControlSession stored = session;
    stored.id = m_checkId;
    if (!m_records.store(stored))
        return false;
    m_checkId = stored.id;
    return true;
}

}  // namespace k5t
