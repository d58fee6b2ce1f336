/*
 * Wraps the driver in three phases: walking until there is a cause to end, switching off, and
 * ended. The driver is ticked before the cause is looked for, so a state answer taken in the same
 * tick already breaks a silence. The cause is fixed on leaving the first phase, and both failure
 * texts are drawn from it afterwards.
 */
#include "WalkTestRun.h"

namespace k5t {

WalkTestRun::WalkTestRun(ControlLink& link, const Card& card, int row, qint64 startedAtMs,
                         qint64 limitMs, WalkTestDriver::Attendance attendance)
    : m_driver(link, card, row, startedAtMs, attendance),
      m_startedAtMs(startedAtMs),
      m_limitMs(limitMs)
{}

WalkTestRun::Phase WalkTestRun::tick(const Clock& clock, qint64 nowMs)
{
    if (m_phase == Phase::Ended)
        return m_phase;
    (void)m_driver.tick(clock, nowMs);
    if (m_phase == Phase::Walking) {
        m_endCause = endCauseNow(nowMs);
        if (m_endCause != EndCause::None) {
            m_phase = Phase::SwitchingOff;
            m_switchingOffSinceMs = nowMs;
            m_driver.switchEverythingOff(nowMs);
        }
        return m_phase;
    }
    // Reached from the tick after the switch-off at the earliest; without a confirmation the run
    // ends 5000 ms after it.
    if (m_driver.everythingOffConfirmed() || nowMs - m_switchingOffSinceMs >= kOffWaitMs)
        m_phase = Phase::Ended;
    return m_phase;
}

WalkTestRun::EndCause WalkTestRun::endCauseNow(qint64 nowMs) const
{
    // The order decides when several causes hold at once: a silent device is reported as such even
    // if the time ran out in the same tick.
    if (m_stopAsked)
        return EndCause::Stopped;
    if (m_driver.silentForMs(nowMs) >= kSilenceLimitMs)
        return EndCause::DeviceSilent;
    if (checklistDone())
        return EndCause::ChecklistDone;
    if (m_limitMs > 0 && nowMs - m_startedAtMs >= m_limitMs)
        return EndCause::TimeUp;
    return EndCause::None;
}

QString WalkTestRun::runFailure() const
{
    return m_endCause == EndCause::DeviceSilent ? QStringLiteral("УОО не отвечает") : QString();
}

QString WalkTestRun::switchOffFailure() const
{
    if (m_driver.everythingOffConfirmed())
        return {};
    const auto reported = m_driver.reportedOutputs();
    // After a silence the last reported byte may be long out of date, so no outputs are named from
    // it.
    if (!reported || m_endCause == EndCause::DeviceSilent)
        return QStringLiteral(
            "УОО не подтвердило выключение: не отвечает; могли остаться "
            "включёнными выходы или SIM 2");
    const QString on = outputsLeftOnText(*reported);
    return on.isEmpty() ? QStringLiteral("УОО не подтвердило выключение")
                        : QStringLiteral(
                              "УОО не подтвердило выключение; по последнему ответу "
                              "включены: ")
                              + on;
}

}  // namespace k5t
