#pragma once

#include "WalkChecklist.h"
#include "control/ControlDisplay.h"
#include "control/ControlSessionRecorder.h"

#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

namespace k5t {

class Clock;
class ControlLink;

// Runs the walk test over a running control link: asks for the state once a second and takes each
// output in turn, and then SIM 2 when the card uses two SIMs: switches it on, and once a state
// answer confirms it, holds it there until the installer says whether it works (or whether the
// console got a message over SIM 2); then switches it back and waits for that to be confirmed
// before the next. A switch the device does not confirm within kCommandWaitMs is given up. Run
// unattended, the device's confirmation alone is taken. The installer meanwhile puts the loops into
// alarm and back and touches the keys. At the end every output and the SIM choice are switched
// back (outputs byte 0) and that is confirmed. Plain bookkeeping on the caller's thread, driven by
// its 10 ms tick.
class WalkTestDriver {
public:
    static constexpr qint64 kStateEveryMs = 1000;
    static constexpr qint64 kCommandWaitMs = 3000;

    enum class Attendance {
        Installer,   // someone looks at each output and answers
        Unattended,  // the device's confirmation is taken alone
    };

    WalkTestDriver(ControlLink& link, const Card& card, int row, qint64 startedAtMs,
                   Attendance attendance = Attendance::Installer);

    // Takes one result, feeds the record and the checklist, and moves the switching on.
    ControlUpdate tick(const Clock& clock, qint64 nowMs);
    // Goes on with a check that was cut off: what it saw counts, what is open is switched again.
    void resume(ControlSession earlier);
    // The installer's answer for the item held on; ignored when none is.
    void answer(bool works, qint64 nowMs);
    // The card's keys changed (a key was bound to it during the check).
    void setCard(const Card& card);

    // Every output off and SIM 1 (outputs byte 0), then waits for a state answer to show exactly
    // that.
    void switchEverythingOff(qint64 nowMs);
    [[nodiscard]] bool everythingOffConfirmed() const;
    // Nothing is held and nothing more is to be switched.
    [[nodiscard]] bool commandsDone() const
    {
        return m_next >= m_bits.size() && m_stage == Stage::Idle;
    }
    // How long the device has given no state answer (since the walk test began, if never).
    [[nodiscard]] qint64 silentForMs(qint64 nowMs) const { return nowMs - m_lastStateAtMs; }
    // The outputs byte of the latest state answer, if any came.
    [[nodiscard]] std::optional<std::uint8_t> reportedOutputs() const { return m_reported; }

    [[nodiscard]] const WalkChecklist& checklist() const { return m_checklist; }
    [[nodiscard]] const ControlSession& session() const { return m_recorder.session(); }
    void finish(qint64 endedAtMs);

private:
    enum class Stage {
        Idle,
        SwitchingOn,
        Held,
        SwitchingBack
    };

    void advance(qint64 nowMs);
    void startNext(qint64 nowMs);
    void switchBack(qint64 nowMs);
    [[nodiscard]] bool itemFinished(int bit) const;
    [[nodiscard]] bool confirmed(std::size_t command) const;
    std::size_t send(int bit, bool on, qint64 nowMs);
    void askState(qint64 nowMs);

    ControlLink& m_link;
    ControlSessionRecorder m_recorder;
    WalkChecklist m_checklist;
    Attendance m_attendance;
    std::vector<int> m_bits;  // the output bits to check in turn; the SIM's bit last
    std::size_t m_next = 0;
    Stage m_stage = Stage::Idle;
    std::size_t m_command = 0;  // the index in the record of the switch waited on
    qint64 m_sentAtMs = 0;
    qint64 m_stateAskedAtMs = 0;
    qint64 m_lastStateAtMs = 0;
    std::optional<std::uint8_t> m_reported;
    std::optional<std::size_t> m_offCommand;  // the index of the final command in the record
};

}  // namespace k5t
