/*
 * Compares cards byte for byte and numbers a card from that: with revision 4 kept, changed bytes
 * give 5.
 */
#include "CardRevision.h"

#include <algorithm>

namespace k5t {

bool sameBytes(const Card& a, const Card& b)
{
    return std::ranges::equal(cardBytes(a), cardBytes(b));
}

int currentRevisionNumber(const std::optional<CardRevision>& newestKept, const Card& current)
{
    if (!newestKept)
        return isAllZero(current) ? 0 : 1;
    return sameBytes(newestKept->card, current) ? newestKept->number : newestKept->number + 1;
}

}  // namespace k5t
