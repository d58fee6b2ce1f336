#pragma once

#include "StepStatus.h"

#include <QString>

#include <array>

namespace k5t {

// The five steps of commissioning a device from its card, in the order they are taken.
enum class CommissioningStep {
    Card,      // the editor's checks; the card saved as it is on screen
    Device,    // the device read first: its version, and what the write will change
    Write,     // the write, then a read-back compared field by field
    WalkTest,  // loops, outputs, SIM and keys seen live on the device
    Finish     // every output off and confirmed; the report
};

inline constexpr int kCommissioningStepCount = 5;

[[nodiscard]] QString commissioningStepTitle(CommissioningStep step);

// Every step's status; a step that is not finished stays visibly open.
class CommissioningProgress {
public:
    [[nodiscard]] const StepStatus& status(CommissioningStep step) const
    {
        return m_steps[index(step)];
    }
    void set(CommissioningStep step, StepState state, QString reason = {});
    // Passed or skipped, every one of them.
    [[nodiscard]] bool allPassed() const;
    [[nodiscard]] bool anyFailed() const;

private:
    [[nodiscard]] static std::size_t index(CommissioningStep step)
    {
        return static_cast<std::size_t>(step);
    }

    std::array<StepStatus, kCommissioningStepCount> m_steps{};
};

}  // namespace k5t
