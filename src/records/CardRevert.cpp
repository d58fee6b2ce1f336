/*
 * Copies the old revision whole, then overwrites its programming stamp and change time, so those
 * must be set after the copy.
 */
#include "CardRevert.h"

#include "data/DayDate.h"

namespace k5t {

Card revertedCard(const Card& revision, const Card& current, const QDateTime& now)
{
    if (!isCardUsed(revision))
        return Card{};
    Card reverted = revision;
    reverted.programmedAt = current.programmedAt;
    reverted.progId = current.progId;
    reverted.prevProgId = current.prevProgId;
    reverted.changedAt = daysFromDateTime(now);
    return reverted;
}

}  // namespace k5t
