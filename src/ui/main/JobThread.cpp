/*
 * Runs one job on its own thread, hands over its outcome, then releases it under the mutex Stop()
 * takes, so a stop never reaches a released job.
 */
#include "JobThread.h"

namespace k5t {

JobThread::JobThread(HandBack handBack) : m_handBack(std::move(handBack)) {}

bool JobThread::Stop()
{
    const std::lock_guard guard(m_jobMutex);
    const bool inTime = m_jobReleased || stopJob();
    if (inTime)
        m_stoppedByUser = true;
    return inTime;
}

void JobThread::abandonAndWait()
{
    // Must precede wait(): otherwise the job thread could wait for a hand-back that this blocked
    // thread cannot run.
    m_handOff.abandon();
    (void)Stop();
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
