/*
 * Gives the Russian word for a step's state; a value outside the enumerators yields an empty
 * string instead of an error.
 */
#include "StepStatus.h"

namespace k5t {

QString stepStateText(StepState state)
{
    switch (state) {
    case StepState::NotStarted: return QStringLiteral("не начат");
    case StepState::Running: return QStringLiteral("идёт");
    case StepState::Passed: return QStringLiteral("пройден");
    case StepState::Failed: return QStringLiteral("не пройден");
    case StepState::Skipped: return QStringLiteral("пропущен");
    }
    return {};
}

}  // namespace k5t
