#include "WalkTestRun.h"

namespace k5t {

WalkTestRun::WalkTestRun(ControlLink& link, const Card& card, int row, qint64 startedAtMs,
                         qint64 limitMs)
    : m_driver(link, card, row, startedAtMs), m_startedAtMs(startedAtMs), m_limitMs(limitMs)
{}

WalkTestRun::Phase WalkTestRun::tick(const Clock& clock, qint64 nowMs)
{
    if (m_phase == Phase::Ended)
        return m_phase;
    (void)m_driver.tick(clock, nowMs);
    if (m_phase == Phase::Walking) {
        const bool timeUp = m_limitMs > 0 && nowMs - m_startedAtMs >= m_limitMs;
        if (checklistDone() || timeUp || m_stopAsked) {
            m_phase = Phase::SwitchingOff;
            m_switchingOffSinceMs = nowMs;
            m_driver.switchEverythingOff(nowMs);
        }
        return m_phase;
    }
    if (m_driver.everythingOffConfirmed() || nowMs - m_switchingOffSinceMs >= kOffWaitMs)
        m_phase = Phase::Ended;
    return m_phase;
}

}  // namespace k5t
