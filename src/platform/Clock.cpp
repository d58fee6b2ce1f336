/*
 * Reads wall-clock and monotonic time from Qt for real runs, and for virtual runs derives local
 * time, UTC and tick from one atomic millisecond count, so the three move together.
 */
#include "Clock.h"

#include <QElapsedTimer>
#include <QThread>

namespace k5t {

QDateTime RealClock::now() const
{
    return QDateTime::currentDateTime();
}

QDateTime RealClock::nowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

std::int64_t RealClock::tickMs() const
{
    // Initialised once, on the first call from any thread, and shared by every RealClock, so ticks
    // count from that first call.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

void RealClock::sleepMs(int ms)
{
    // A negative value cast to unsigned would become an enormous sleep.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

VirtualClock::VirtualClock(QDateTime start) : m_start(std::move(start)), m_startUtc(m_start.toUTC())
{}

QDateTime VirtualClock::now() const
{
    return m_start.addMSecs(m_elapsedMs.load());
}

QDateTime VirtualClock::nowUtc() const
{
    return m_startUtc.addMSecs(m_elapsedMs.load());
}

std::int64_t VirtualClock::tickMs() const
{
    return m_elapsedMs.load();
}

void VirtualClock::sleepMs(int ms)
{
    if (ms > 0)
        advanceMs(ms);
}

void VirtualClock::advanceMs(std::int64_t ms)
{
    m_elapsedMs.fetch_add(ms);
}

}  // namespace k5t
