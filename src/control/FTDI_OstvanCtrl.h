#pragma once

#include "ControlLink.h"
#include "platform/ThreadHandOff.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace k5t {

// The control worker: one thread for the whole run that runs the control link while the control
// window is shown. While the link is stopped the thread sleeps until the link starts again or the
// worker goes: idling in short steps would wake the program a hundred times a second for nothing.
// Destroying it stops the link and waits for the thread, which closes the cable on its way out. A
// QThread rather than a bare thread, so the serial backend's port has the event dispatcher it
// expects.
class FTDI_OstvanCtrl final : public ControlLink {
public:
    FTDI_OstvanCtrl(D2xx& driver, Clock& clock);
    ~FTDI_OstvanCtrl() override;

private:
    void linkStarted() override;
    void threadBody();
    void sleepWhileStopped();
    void wakeThread();

    std::atomic<bool> m_terminated{false};
    // The thread's last writes (closing the cable) are seen as done before the link goes.
    ThreadEndMark m_bodyEnd;
    // Guards nothing but the sleep: a start or the end taken between the thread's test and its
    // sleep would otherwise be missed.
    std::mutex m_sleepLock;
    std::condition_variable m_wake;
    std::unique_ptr<QThread> m_thread;
};

}  // namespace k5t
