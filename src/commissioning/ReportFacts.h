#pragma once

#include "CheckRecords.h"
#include "report/CommissioningReport.h"

#include <optional>

namespace k5t {

// What a report of this check says: the check up to its end (or up to `nowMs` while it goes on),
// the loop chart's picture, what failed, and the card and the journal's latest read-back as they
// stood when the check ended (as they stand now for a check going on, or one from before they were
// kept).
[[nodiscard]] CommissioningFacts reportFacts(const Card& card, int row,
                                             const ControlSession& session, CheckRecords& records,
                                             qint64 nowMs);

// The same for the newest check the journal holds for the card; nothing when there is none.
[[nodiscard]] std::optional<CommissioningFacts> latestCheckFacts(const Card& card, int row,
                                                                 CheckRecords& records,
                                                                 qint64 nowMs);

// "Для этой карточки нет записанных проверок."
[[nodiscard]] QString noRecordedCheckText();

// The check has ended: the card and the latest read-back as they stand now become its facts,
// which its report states from then on, whatever happens to the card later.
void fixCheckFacts(const Card& card, int row, qint64 checkId, CheckRecords& records);

}  // namespace k5t
