/*
 * Finds a device's card by walking the slots in order, so the lowest matching row wins; unused
 * slots are passed over even if their fields match.
 */
#include "CardLookup.h"

#include "data/CardRows.h"
#include "data/Text1251.h"

namespace k5t {

int rowOfDeviceCard(std::span<const Card> cards, std::uint32_t deviceCode,
                    const QString& cardNumber)
{
    for (std::size_t slot = 0; slot < cards.size(); ++slot) {
        const Card& card = cards[slot];
        if (isCardUsed(card) && card.deviceCode == deviceCode
            && fieldText(card.cardNumber) == cardNumber)
            return rowOfSlot(static_cast<int>(slot));
    }
    return 0;
}

}  // namespace k5t
