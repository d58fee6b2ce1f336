#pragma once

#include "StepStatus.h"
#include "data/Card.h"
#include "data/ControlSession.h"

#include <QString>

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
    ChecklistKind kind;
    int number = 0;
    QString title;  // "Шлейф 1", "Реле 1", "SIM 2", "Абонент 1: 0001512C784D"
    StepStatus status;
    QString seen;  // what was seen of it so far: resistances, "вкл., выкл."
};

// The walk test's checklist for a card, worked out again from the check as recorded: every loop the
// card uses seen normal and in alarm (open or short), every output switched on and then off with
// each confirmed, the second SIM switched to when the card uses two, and every key bound on the
// card touched to the device's reader. A key the card does not hold is flagged as a failed item.
// Keys are shown as the 12 digits typed from the monitoring station's card.
class WalkChecklist {
public:
    explicit WalkChecklist(const Card& card);

    // Brings every item up to what the check has seen so far; items not yet seen stay running.
    void update(const ControlSession& session);
    // The check is over: what was not seen has failed.
    void close();

    [[nodiscard]] const std::vector<ChecklistItem>& items() const { return m_items; }
    [[nodiscard]] bool allPassed() const;
    // What the installer has yet to do, one line per open item (empty when nothing is left).
    [[nodiscard]] QStringList waitingFor() const;

private:
    void addLoops();
    void addOutputs();
    void addSim();
    void addKeys();
    void updateLoop(ChecklistItem& item, const ControlSession& session) const;
    void updateOutput(ChecklistItem& item, const ControlSession& session) const;
    void updateSim(ChecklistItem& item, const ControlSession& session) const;
    void updateKey(ChecklistItem& item, const ControlSession& session) const;
    void flagUnknownKeys(const ControlSession& session);

    Card m_card;
    std::vector<ChecklistItem> m_items;
};

// Below this a loop is shorted; from kOpenLoopOhms up it is open. Either is an alarm; anything
// between is the loop at rest.
inline constexpr std::uint16_t kShortLoopOhms = 1000;

// Whether the card's settings use the second SIM: it has a server or an access point of its own.
[[nodiscard]] bool cardUsesTwoSims(const Card& card);

}  // namespace k5t
