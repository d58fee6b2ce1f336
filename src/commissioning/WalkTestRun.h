#pragma once

#include "WalkTestDriver.h"

#include <QtGlobal>

namespace k5t {

// The walk test from its start to every output switched off: the driver runs until the checklist
// is done, the time given is up or the installer stops it; then every output is switched off and
// the run waits for the device to confirm it, or for kOffWaitMs. The terminal and the window both
// run it on their own 10 ms tick.
class WalkTestRun {
public:
    static constexpr qint64 kOffWaitMs = 5000;

    enum class Phase {
        Walking,
        SwitchingOff,
        Ended
    };

    // `limitMs` 0: no time limit, the installer ends the walk test.
    WalkTestRun(ControlLink& link, const Card& card, int row, qint64 startedAtMs,
                qint64 limitMs = 0);

    // Goes on with a check that was cut off; what it saw counts.
    void resume(ControlSession earlier) { m_driver.resume(std::move(earlier)); }
    // One tick of the driver, then the phase it leaves the run in.
    Phase tick(const Clock& clock, qint64 nowMs);
    // The installer ends the walk test now: the outputs go off on the next tick.
    void stop() { m_stopAsked = true; }
    // Ends the record and closes the checklist; what was not seen has failed.
    void finish(qint64 endedAtMs) { m_driver.finish(endedAtMs); }

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] const WalkTestDriver& driver() const { return m_driver; }
    [[nodiscard]] const WalkChecklist& checklist() const { return m_driver.checklist(); }
    [[nodiscard]] const ControlSession& session() const { return m_driver.session(); }
    [[nodiscard]] bool outputsOff() const { return m_driver.everythingOffConfirmed(); }
    [[nodiscard]] bool checklistDone() const
    {
        return m_driver.checklist().allPassed() && m_driver.commandsDone();
    }

private:
    WalkTestDriver m_driver;
    qint64 m_startedAtMs;
    qint64 m_limitMs;
    qint64 m_switchingOffSinceMs = 0;
    bool m_stopAsked = false;
    Phase m_phase = Phase::Walking;
};

}  // namespace k5t
