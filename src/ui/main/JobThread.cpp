#include "JobThread.h"

namespace k5t {

JobThread::JobThread(HandBack handBack) : m_handBack(std::move(handBack)) {}

void JobThread::Stop()
{
    m_stoppedByUser = true;
    const std::lock_guard guard(m_jobMutex);
    if (!m_jobReleased)
        stopJob();
}

void JobThread::abandonAndWait()
{
    m_handOff.abandon();
    Stop();
    wait();
    m_runEnd.seeEnded();
}

void JobThread::run()
{
    m_outcome = runJob();
    // This object lives on the user-interface thread, so the hand-back runs there.
    (void)m_handOff.runAndWait([this] {
        m_handedBack = true;
        m_handBack(*this);
    });
    {
        const std::lock_guard guard(m_jobMutex);
        releaseJob();
        m_jobReleased = true;
    }
    m_runEnd.markEnded();
}

}  // namespace k5t
