#pragma once

#include <QString>

namespace k5t {

// Where a step of the flow, or an item of its checklist, stands. A skipped one says why.
enum class StepState {
    NotStarted,
    Running,
    Passed,
    Failed,
    Skipped
};

struct StepStatus {
    StepState state = StepState::NotStarted;
    QString reason;  // why it failed or was skipped; empty otherwise

    [[nodiscard]] bool isFinished() const
    {
        return state == StepState::Passed || state == StepState::Failed
               || state == StepState::Skipped;
    }
};

// "не начат", "идёт", "пройден", "не пройден", "пропущен".
[[nodiscard]] QString stepStateText(StepState state);

}  // namespace k5t
