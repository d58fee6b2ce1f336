/*
 * Turns a recorded check into the list of its failures. The read-back comes first, then a walk
 * checklist rebuilt from the session, then the outputs, judged by the last command given to each
 * bit.
 */
#include "CheckFailures.h"

#include "CommissioningSteps.h"
#include "WalkChecklist.h"
#include "control/ControlProtocol.h"

#include <QStringList>

#include <array>

namespace k5t {

namespace {

constexpr std::array kSwitchedBits{kRelay1Bit,       kBuzzerBit,         kGuardLedBit,
                                   kReaderRedLedBit, kReaderGreenLedBit, kSimSelectBit};

// The last command that switched `bit`, if any did.
const OutputCommand* lastCommandOf(const ControlSession& session, int bit)
{
    // Searched from the newest command back. `bits` marks what a command switched and `outputs`
    // the levels it set, so a command that left the bit alone is passed over.
    for (auto command = session.outputs.rbegin(); command != session.outputs.rend(); ++command) {
        if (((command->bits >> bit) & 1) != 0)
            return &*command;
    }
    return nullptr;
}

// What the end of the check did not leave confirmed off: "Реле 1, SIM 2"; empty when nothing.
QString notConfirmedOff(const ControlSession& session)
{
    QStringList left;
    for (const int bit : kSwitchedBits) {
        // An output no command touched counts as off. Otherwise its last command must have cleared
        // it and been confirmed: for bit 2, bits 4 with outputs 0 and a confirmation is off, but
        // the same command unconfirmed is listed.
        const OutputCommand* last = lastCommandOf(session, bit);
        const bool off =
            last == nullptr || (((last->outputs >> bit) & 1) == 0 && last->confirmedAtMs);
        if (!off)
            left << outputBitName(bit);
    }
    return left.join(QStringLiteral(", "));
}

}  // namespace

std::vector<FailedItem> checkFailures(const Card& card, const ControlSession& session,
                                      const std::optional<ReadBackComparison>& readBack)
{
    std::vector<FailedItem> failures;
    if (readBack && readBack->differences > 0)
        failures.push_back({commissioningStepTitle(CommissioningStep::Write),
                            QStringLiteral("УОО хранит не то, что карточка (отличий: %1)")
                                .arg(readBack->differences)});
    WalkChecklist checklist(card);
    checklist.update(session);
    // Closing comes after the update, so items are judged as if the check ended with what the
    // session holds.
    checklist.close();
    for (const ChecklistItem& item : checklist.items()) {
        if (item.status.state == StepState::Failed)
            failures.push_back({item.title, item.status.reason.isEmpty()
                                                ? stepStateText(StepState::Failed)
                                                : item.status.reason});
    }
    // Zero means the check is still going on, when outputs may rightly be on.
    if (session.endedAtMs > 0) {
        const QString left = notConfirmedOff(session);
        if (!left.isEmpty())
            failures.push_back({commissioningStepTitle(CommissioningStep::Finish),
                                QStringLiteral("не подтверждено, что выключены: %1").arg(left)});
    }
    return failures;
}

}  // namespace k5t
