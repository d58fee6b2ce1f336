#pragma once

#include "data/ControlSession.h"

#include <optional>
#include <vector>

class QWidget;

namespace k5t {

class DialogRunner;

// The newest complete check among `checks` (newest first), which a report is made of unless the
// user picks another; -1 when none is complete: a failed, empty or cut-off check is never taken
// without the user choosing it.
[[nodiscard]] int defaultCheckIndex(const std::vector<ControlSession>& checks);

// Asks which of the card's recorded checks (newest first) the report is to be made of, each
// marked when it is not complete, the default chosen. A single complete check is taken without
// asking. Nothing when the user cancelled.
[[nodiscard]] std::optional<ControlSession> chooseCheck(const std::vector<ControlSession>& checks,
                                                        DialogRunner& dialogs, QWidget* parent);

}  // namespace k5t
