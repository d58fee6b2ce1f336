#pragma once

#include "CheckRecords.h"
#include "report/CommissioningReport.h"

#include <optional>

namespace k5t {

// What a report of this check says: the card as it stands, the check up to its end (or up to
// `nowMs` while it goes on), the journal's latest read-back, and the loop chart's picture.
[[nodiscard]] CommissioningFacts reportFacts(const Card& card, int row,
                                             const ControlSession& session, CheckRecords& records,
                                             qint64 nowMs);

// The same for the newest check the journal holds for the card; nothing when there is none.
[[nodiscard]] std::optional<CommissioningFacts> latestCheckFacts(const Card& card, int row,
                                                                 CheckRecords& records,
                                                                 qint64 nowMs);

// "Для этой карточки нет записанных проверок."
[[nodiscard]] QString noRecordedCheckText();

}  // namespace k5t
