#include "JobThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

namespace k5t {

namespace {
constexpr int kWaitSliceMs = 10;
}

JobThread::JobThread(HandBack handBack) : m_handBack(std::move(handBack)) { }

void JobThread::Stop()
{
    m_stoppedByUser = true;
    const std::lock_guard guard(m_jobMutex);
    if (!m_jobReleased)
        stopJob();
}

void JobThread::abandonAndWait()
{
    m_abandoned = true;
    Stop();
    while (!wait(QDeadlineTimer(kWaitSliceMs)))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    (void)m_runEnded.load(std::memory_order_acquire);
}

void JobThread::run()
{
    m_outcome = runJob();
    m_outcomeReady.store(true, std::memory_order_release);
    handBackOnUserInterfaceThread();
    (void)m_handBackDone.load(std::memory_order_acquire);
    {
        const std::lock_guard guard(m_jobMutex);
        releaseJob();
        m_jobReleased = true;
    }
    m_runEnded.store(true, std::memory_order_release);
}

void JobThread::handBackOnUserInterfaceThread()
{
    // This object lives on the user-interface thread, so the call runs there while this thread
    // waits for it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            (void)m_outcomeReady.load(std::memory_order_acquire);
            if (!m_abandoned) {
                m_handedBack = true;
                m_handBack(*this);
            }
            m_handBackDone.store(true, std::memory_order_release);
        },
        Qt::BlockingQueuedConnection);
}

}  // namespace k5t
