#pragma once

#include "StepStatus.h"
#include "data/Card.h"
#include "data/ControlSession.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace k5t {

enum class ChecklistKind {
    Loop,
    Output,
    Sim,
    Key,
    UnknownKey
};

// One thing the walk test has to see on the device. `number` is the loop (1, 2), the output's bit,
// the SIM (2) or the subscriber.
struct ChecklistItem {
    ChecklistKind kind = ChecklistKind::Loop;
    int number = 0;
    QString title;  // "Шлейф 1", "Реле 1", "SIM 2", "Абонент 1: 0001512C784D"
    StepStatus status;
    QString seen;  // what was seen of it so far: resistances, "работает, выключено"
    QString todo;  // what the installer is to do for it now; empty while it waits on the device
    // The output (or SIM 2) is held on, confirmed by the device, until the installer answers.
    bool awaitsAnswer = false;
    KeyCode keyCode{};  // of a key the card does not hold
    QString endReason;  // why it fails if the check ends now
};

// The walk test's checklist for a card, worked out again from the check as recorded: every loop the
// card uses seen in alarm (open or short) and then back in normal, every output switched on, held
// until the installer said whether it works, and switched off again, each switch confirmed by the
// device; the second SIM switched to, held until the installer said whether the console got a
// message over it, and switched back to SIM 1, when the card uses two; and every key bound on the
// card touched to the device's reader. A key the card does not hold is a failed item at once.
// Keys are shown as the 12 digits typed from the monitoring station's card.
class WalkChecklist {
public:
    explicit WalkChecklist(const Card& card);

    // Brings every item up to what the check has seen so far; items not yet seen stay open.
    void update(const ControlSession& session);
    // The card's keys changed during the check: the key items are made again from it.
    void setCard(const Card& card, const ControlSession& session);
    // The check is over: what was not seen has failed.
    void close();

    [[nodiscard]] const std::vector<ChecklistItem>& items() const { return m_items; }
    [[nodiscard]] bool allPassed() const;
    // Nothing is left open: every item passed, failed or was skipped.
    [[nodiscard]] bool allFinished() const;
    // What the installer has yet to do, one line per open item (empty when nothing is left).
    [[nodiscard]] QStringList waitingFor() const;
    // "Ожидается: …" for what is awaited beside the item held for an answer, which is asked on
    // its own; empty when nothing else is awaited.
    [[nodiscard]] QString waitingLine() const;
    // The item held for the installer's answer, if one is.
    [[nodiscard]] const ChecklistItem* awaitingAnswer() const;
    // "Шлейф 1: шлейф остался в тревоге; Ключ …: ключа нет в карточке"; empty when none failed.
    [[nodiscard]] QString failuresText() const;

private:
    void build();
    void addLoops();
    void addOutputs();
    void addSim();
    void addKeys();
    void updateLoop(ChecklistItem& item, const ControlSession& session) const;
    void updateSwitched(ChecklistItem& item, const ControlSession& session) const;
    void updateKey(ChecklistItem& item, const ControlSession& session) const;
    void flagUnknownKeys(const ControlSession& session);

    Card m_card;
    std::vector<ChecklistItem> m_items;
};

// The name of an output bit (0..4) or of the SIM choice (7), as the checklist and the report name
// them.
[[nodiscard]] QString outputBitName(int bit);
// What the installer is asked of an item held on: "Реле 1 включено. Работает?", or for SIM 2
// whether the console got its message. The window and the terminal ask it alike.
[[nodiscard]] QString heldQuestion(const ChecklistItem& held);
// "Реле 1, SIM 2": what an outputs byte as a state answer reported it leaves on; empty for none.
[[nodiscard]] QString outputsLeftOnText(std::uint8_t outputs);

// Below this a loop is shorted; from kOpenLoopOhms up it is open. Either is an alarm; anything
// between is the loop at rest.
inline constexpr std::uint16_t kShortLoopOhms = 1000;

// Whether the card's settings use the second SIM: it has a server or an access point of its own.
[[nodiscard]] bool cardUsesTwoSims(const Card& card);

}  // namespace k5t
