#pragma once

#include "ControlDisplay.h"
#include "data/Card.h"
#include "data/ControlSession.h"

#include <array>
#include <cstdint>

namespace k5t {

// Keeps what a check of a running device showed, from the results the control window (or the
// command line) takes off the link: changes of the loops and of the SIM rather than every
// identical answer, each outputs command and whether a later state answer confirmed it, every key
// with the subscriber it is bound to on the card, and the error and time-out texts with counts.
// Plain bookkeeping on the caller's thread; moments come from the caller.
class ControlSessionRecorder {
public:
    ControlSessionRecorder(const Card& card, int row, qint64 startedAtMs);

    void take(const ControlUpdate& update, qint64 atMs);
    // `bits` are the outputs the command means to switch, within the whole byte sent.
    void outputsCommanded(std::uint8_t outputs, std::uint8_t bits, qint64 atMs);
    // What the installer said of the command at that index of the record's outputs.
    void installerAnswered(std::size_t command, InstallerAnswer answer);
    // The card's keys changed during the check (a key was bound to it).
    void cardKeysChanged(const Card& card);
    void finish(qint64 endedAtMs);
    // Goes on with a check that was cut off (the program was killed, the laptop went flat): what it
    // saw stays, and it keeps its number in the records.
    void resume(ControlSession earlier);

    [[nodiscard]] const ControlSession& session() const { return m_session; }

private:
    void takeState(const StateReport& state, qint64 atMs);
    void takeKey(const OneWireId& identifier, qint64 atMs);
    void takeProblem(const QString& text);
    [[nodiscard]] int boundSubscriber(const KeyCode& code) const;

    ControlSession m_session;
    std::array<KeyEntry, kKeysPerCard> m_cardKeys;
};

// True for the text the link reports when a command went unanswered.
[[nodiscard]] bool isTimeoutText(const QString& text);

}  // namespace k5t
