/*
 * Keeps a stop flag under a mutex and wakes waiting threads when it is set.
 */
#include "OneWireStopSignal.h"

namespace k5t {

void OneWireStopSignal::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_signal.notify_all();
}

void OneWireStopSignal::reset()
{
    std::lock_guard lock(m_mutex);
    m_stopped = false;
}

bool OneWireStopSignal::wait(std::chrono::milliseconds period)
{
    std::unique_lock lock(m_mutex);
    // A timeout with the flag still clear gives true; spurious wakeups resume waiting.
    return !m_signal.wait_for(lock, period, [this] { return m_stopped; });
}

}  // namespace k5t
