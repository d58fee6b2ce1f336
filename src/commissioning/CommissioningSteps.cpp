/*
 * Gives each commissioning step its Russian title and keeps one status per step, from which the
 * whole run is judged.
 */
#include "CommissioningSteps.h"

#include <algorithm>

namespace k5t {

QString commissioningStepTitle(CommissioningStep step)
{
    switch (step) {
    case CommissioningStep::Card: return QStringLiteral("Карточка");
    case CommissioningStep::Device: return QStringLiteral("УОО");
    case CommissioningStep::Write: return QStringLiteral("Запись и проверка");
    case CommissioningStep::WalkTest: return QStringLiteral("Проверка на объекте");
    case CommissioningStep::Finish: return QStringLiteral("Завершение");
    }
    return {};
}

void CommissioningProgress::set(CommissioningStep step, StepState state, QString reason)
{
    // The old status is replaced whole, so setting a step without a reason also clears the reason
    // it had.
    m_steps[index(step)] = StepStatus{state, std::move(reason)};
}

bool CommissioningProgress::allPassed() const
{
    return std::all_of(m_steps.begin(), m_steps.end(), [](const StepStatus& status) {
        return status.state == StepState::Passed || status.state == StepState::Skipped;
    });
}

bool CommissioningProgress::anyFailed() const
{
    // Not the opposite of allPassed(): with four steps passed and the fifth still under way, both
    // are false.
    return std::any_of(m_steps.begin(), m_steps.end(),
                       [](const StepStatus& status) { return status.state == StepState::Failed; });
}

}  // namespace k5t
