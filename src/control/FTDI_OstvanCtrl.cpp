/*
 * Runs the link loop on its own thread, alternating between working while the link runs and
 * sleeping while it is stopped.
 */
#include "FTDI_OstvanCtrl.h"

namespace k5t {

FTDI_OstvanCtrl::FTDI_OstvanCtrl(D2xx& driver, Clock& clock)
    : ControlLink(driver, clock), m_thread(QThread::create([this] { threadBody(); }))
{
    m_thread->setObjectName(QStringLiteral("FTDI_OstvanCtrl"));
    m_thread->start();
}

FTDI_OstvanCtrl::~FTDI_OstvanCtrl()
{
    // Both flags must be set before the wake-up, or the thread could test them, sleep again and
    // leave wait() hanging.
    StopLink();
    m_terminated.store(true);
    wakeThread();
    m_thread->wait();
    m_bodyEnd.seeEnded();
}

void FTDI_OstvanCtrl::linkStarted()
{
    wakeThread();
}

void FTDI_OstvanCtrl::wakeThread()
{
    {
        const std::lock_guard guard(m_sleepLock);
    }
    m_wake.notify_one();
}

void FTDI_OstvanCtrl::sleepWhileStopped()
{
    std::unique_lock guard(m_sleepLock);
    m_wake.wait(guard, [this] { return m_terminated.load() || IsLinkRunning(); });
}

void FTDI_OstvanCtrl::threadBody()
{
    while (!m_terminated.load()) {
        // Returns only after closing the cable, so the thread never sleeps holding it open.
        runLinkLoop();
        sleepWhileStopped();
    }
    m_bodyEnd.markEnded();
}

}  // namespace k5t
