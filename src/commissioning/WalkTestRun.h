#pragma once

#include "WalkTestDriver.h"

#include <QString>
#include <QtGlobal>

namespace k5t {

// The walk test from its start to every output switched off: the driver runs until nothing on the
// checklist is left open, the time given is up, the installer stops it or the device has been
// silent for kSilenceLimitMs; then every output and the SIM choice are switched back and the run
// waits for the device to confirm it, or for kOffWaitMs. The terminal and the window both run it
// on their own 10 ms tick.
class WalkTestRun {
public:
    static constexpr qint64 kOffWaitMs = 5000;
    // After this long without a state answer the installer is told where to look…
    static constexpr qint64 kSilenceHintMs = 5000;
    // …and after this long the walk test ends: nothing more can be seen.
    static constexpr qint64 kSilenceLimitMs = 30000;

    enum class Phase {
        Walking,
        SwitchingOff,
        Ended
    };

    enum class EndCause {
        None,
        ChecklistDone,
        TimeUp,
        Stopped,
        DeviceSilent
    };

    // `limitMs` 0: no time limit, the installer ends the walk test.
    WalkTestRun(ControlLink& link, const Card& card, int row, qint64 startedAtMs,
                qint64 limitMs = 0,
                WalkTestDriver::Attendance attendance = WalkTestDriver::Attendance::Installer);

    // Goes on with a check that was cut off; what it saw counts.
    void resume(ControlSession earlier) { m_driver.resume(std::move(earlier)); }
    // One tick of the driver, then the phase it leaves the run in.
    Phase tick(const Clock& clock, qint64 nowMs);
    // The installer's answer for the output (or SIM 2) held on.
    void answer(bool works, qint64 nowMs) { m_driver.answer(works, nowMs); }
    // A key was bound to the card during the check.
    void setCard(const Card& card) { m_driver.setCard(card); }
    // The installer ends the walk test now: the outputs go off on the next tick.
    void stop() { m_stopAsked = true; }
    // Ends the record and closes the checklist; what was not seen has failed.
    void finish(qint64 endedAtMs) { m_driver.finish(endedAtMs); }

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] EndCause endCause() const { return m_endCause; }
    [[nodiscard]] const WalkTestDriver& driver() const { return m_driver; }
    [[nodiscard]] const WalkChecklist& checklist() const { return m_driver.checklist(); }
    [[nodiscard]] const ControlSession& session() const { return m_driver.session(); }
    [[nodiscard]] bool outputsOff() const { return m_driver.everythingOffConfirmed(); }
    [[nodiscard]] bool checklistDone() const
    {
        return m_driver.checklist().allFinished() && m_driver.commandsDone();
    }
    // The device has said nothing for kSilenceHintMs while the walk test goes on.
    [[nodiscard]] bool deviceSilent(qint64 nowMs) const
    {
        return m_phase == Phase::Walking && m_driver.silentForMs(nowMs) >= kSilenceHintMs;
    }
    // Why the walk test failed as a whole, beyond its items: "УОО не отвечает"; empty otherwise.
    [[nodiscard]] QString runFailure() const;
    // The last step's verdict: what is still on when the switch-off was not confirmed; empty when
    // the device confirmed outputs byte 0.
    [[nodiscard]] QString switchOffFailure() const;

private:
    [[nodiscard]] EndCause endCauseNow(qint64 nowMs) const;

    WalkTestDriver m_driver;
    qint64 m_startedAtMs;
    qint64 m_limitMs;
    qint64 m_switchingOffSinceMs = 0;
    bool m_stopAsked = false;
    Phase m_phase = Phase::Walking;
    EndCause m_endCause = EndCause::None;
};

}  // namespace k5t
