#pragma once

#include "ControlLink.h"

#include <atomic>
#include <thread>

namespace k5t {

// The control worker: one thread for the whole run that runs the control link while the control
// window is shown and idles in 10 ms steps otherwise. Destroying it stops the link and waits for
// the thread, which closes the cable on its way out.
class FTDI_OstvanCtrl final : public ControlLink {
public:
    FTDI_OstvanCtrl(D2xx& driver, Clock& clock);
    ~FTDI_OstvanCtrl() override;

private:
    void threadBody();

    std::atomic<bool> m_terminated{false};
    std::thread m_thread;  // last: it starts once everything it uses exists
};

}  // namespace k5t
