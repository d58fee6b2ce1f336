#pragma once

#include "data/Card.h"
#include "data/ControlSession.h"
#include "report/CommissioningReport.h"

#include <optional>
#include <vector>

namespace k5t {

// What a recorded check found wrong, in the order it was checked, as the report's verdict lists
// it: a device that did not hold the card at its latest read-back; every item of the walk test's
// checklist that failed, or would fail were the check to end now; and, once the check has ended,
// an output or SIM 2 that it did not leave confirmed off. Worked out from the record alone, so a
// report made later from the journal says what the window said.
[[nodiscard]] std::vector<FailedItem> checkFailures(
    const Card& card, const ControlSession& session,
    const std::optional<ReadBackComparison>& readBack);

}  // namespace k5t
