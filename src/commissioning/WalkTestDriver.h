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

// Runs the walk test over a running control link: asks for the state once a second, switches each
// output on and then off and the second SIM in and out when the card uses two, each command
// waiting for its confirmation (or, unconfirmed, for kCommandWaitMs) before the next, records the
// check and keeps its checklist up to date. The installer meanwhile puts the loops into alarm and
// touches the keys. At the end every output is switched off and confirmed. Plain bookkeeping on the
// caller's thread, driven by its 10 ms tick.
class WalkTestDriver {
public:
    static constexpr qint64 kStateEveryMs = 1000;
    static constexpr qint64 kCommandWaitMs = 3000;

    WalkTestDriver(ControlLink& link, const Card& card, int row, qint64 startedAtMs);

    // Takes one result, feeds the record and the checklist, and moves the commands on.
    ControlUpdate tick(const Clock& clock, qint64 nowMs);
    // Goes on with a check that was cut off: what it saw counts, the commands are sent again.
    void resume(ControlSession earlier);

    // Every output off and SIM 1, then waits for a state answer to show it.
    void switchEverythingOff(qint64 nowMs);
    [[nodiscard]] bool everythingOffConfirmed() const;
    // The outputs commanded on are all switched off again, and nothing more is to be sent.
    [[nodiscard]] bool commandsDone() const { return m_next >= m_commands.size() && !m_waiting; }

    [[nodiscard]] const WalkChecklist& checklist() const { return m_checklist; }
    [[nodiscard]] const ControlSession& session() const { return m_recorder.session(); }
    void finish(qint64 endedAtMs);

private:
    struct Command {
        int bit;
        bool on;
    };

    void sendNextCommand(qint64 nowMs);
    void send(const Command& command, qint64 nowMs);
    [[nodiscard]] bool lastCommandSettled(qint64 nowMs) const;

    ControlLink& m_link;
    ControlSessionRecorder m_recorder;
    WalkChecklist m_checklist;
    std::vector<Command> m_commands;
    std::size_t m_next = 0;
    bool m_waiting = false;
    qint64 m_sentAtMs = 0;
    qint64 m_stateAskedAtMs = 0;
    bool m_answered = false;
    std::optional<std::size_t> m_offCommand;  // the index of the final command in the record
};

}  // namespace k5t
