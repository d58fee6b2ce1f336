/*
 * Finds the card that belongs to a device's record by device code and card number, compares the
 * two, and sums up the result in one line for the user.
 */
#include "ReadBackMatch.h"

#include "CardLookup.h"
#include "JobJournalEntries.h"
#include "data/CardRows.h"

namespace k5t {

ReadBackMatch matchReadBack(std::span<const Card> cards, const DeviceRecord& device)
{
    ReadBackMatch match;
    const std::uint32_t deviceCode = recordDeviceCode(device.record);
    match.row = rowOfDeviceCard(cards, deviceCode, recordCardNumber(device.record));
    // Differences stay empty here as well, so an empty list means a match only when row is not 0.
    if (match.row == 0) {
        match.status = QStringLiteral("Карточка с кодом УО %1 не найдена").arg(deviceCode);
        return match;
    }
    // Row 0 has been ruled out by now; slotOfRow() turns the row number into an index into cards.
    match.differences = compareWithDevice(cards[std::size_t(slotOfRow(match.row))], device);
    match.status = match.differences.empty()
                       ? QStringLiteral("Совпадает с карточкой строки %1").arg(match.row)
                       : QStringLiteral("Отличий от карточки строки %1: %2")
                             .arg(match.row)
                             .arg(match.differences.size());
    return match;
}

}  // namespace k5t
