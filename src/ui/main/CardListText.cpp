/*
 * Turns one column number into a cell's text or a column's title, giving an empty string for a
 * column that has none.
 */
#include "CardListText.h"

#include "data/DayDate.h"
#include "data/Text1251.h"

#include <array>

namespace k5t {

QString cardListCellText(const Card& card, int column)
{
    // An unused slot may still hold bytes, so it is ruled out before any field is read.
    if (!isCardUsed(card))
        return {};
    switch (column) {
    case 1: return QString::number(card.deviceCode);
    case 2: return fieldText(card.cardNumber);
    case 3: return fieldText(card.objectName);
    case 4: return dayDateText(card.changedAt);
    case 5:
        return card.programmedAt > kUsedCardThreshold ? dayDateText(card.programmedAt) : QString();
    default: return {};
    }
}

QString cardListColumnTitle(int column)
{
    // Built on the first call and shared afterwards; the number column's title stays blank.
    static const std::array<QString, kCardListColumnCount> titles{
        QString(),
        QStringLiteral("Код УО"),
        QStringLiteral("№ карточки"),
        QStringLiteral("Объект"),
        QStringLiteral("Дата изменений"),
        QStringLiteral("Дата программирования"),
    };
    if (column < 0 || column >= kCardListColumnCount)
        return {};
    return titles[static_cast<std::size_t>(column)];
}

}  // namespace k5t
