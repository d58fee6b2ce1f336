#include "FTDI_OstvanCtrl.h"

namespace k5t {

namespace {
constexpr int kIdleStepMs = 10;
}

FTDI_OstvanCtrl::FTDI_OstvanCtrl(D2xx& driver, Clock& clock)
    : ControlLink(driver, clock), m_thread(QThread::create([this] { threadBody(); }))
{
    m_thread->setObjectName(QStringLiteral("FTDI_OstvanCtrl"));
    m_thread->start();
}

FTDI_OstvanCtrl::~FTDI_OstvanCtrl()
{
    StopLink();
    m_terminated.store(true);
    m_thread->wait();
    (void)m_bodyEnded.load(std::memory_order_acquire);
}

void FTDI_OstvanCtrl::threadBody()
{
    while (!m_terminated.load()) {
        runLinkLoop();
        clock().sleepMs(kIdleStepMs);
    }
    m_bodyEnded.store(true, std::memory_order_release);
}

}  // namespace k5t
