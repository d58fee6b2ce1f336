#pragma once

#include "ControlLink.h"

#include <QThread>

#include <atomic>
#include <memory>

namespace k5t {

// The control worker: one thread for the whole run that runs the control link while the control
// window is shown and idles in 10 ms steps otherwise. Destroying it stops the link and waits for
// the thread, which closes the cable on its way out. A QThread rather than a bare thread, so the
// serial backend's port has the event dispatcher it expects.
class FTDI_OstvanCtrl final : public ControlLink {
public:
    FTDI_OstvanCtrl(D2xx& driver, Clock& clock);
    ~FTDI_OstvanCtrl() override;

private:
    void threadBody();

    std::atomic<bool> m_terminated{false};
    // Set last by the thread and read after waiting for it: a release/acquire pair beside Qt's
    // own wait, which sanitizers cannot see into, so that the thread's last writes (closing the
    // cable) are seen as done before the link goes.
    std::atomic<bool> m_bodyEnded{false};
    std::unique_ptr<QThread> m_thread;
};

}  // namespace k5t
