/*
 * Records a programming in the card, moving the replaced identifier to prevProgId.
 */
#include "ProgrammingStamp.h"

#include "DayDate.h"

namespace k5t {

void stampProgrammedCard(Card& card, std::uint16_t imageCrc, const QDateTime& now)
{
    card.programmedAt = daysFromDateTime(now);
    // Must precede the next assignment, or both fields would hold the new CRC.
    card.prevProgId = card.progId;
    card.progId = imageCrc;
}

}  // namespace k5t
