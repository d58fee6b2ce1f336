#include "CardSearch.h"

#include "CardListText.h"
#include "data/Text1251.h"

namespace k5t {

namespace {

// Texts come from fields cut at their first zero byte and from a one-line edit box, so no cell
// holds this character and no hit can run across two cells.
constexpr QChar kCellSeparator(u'\0');

QString joinedListText(const Card& card)
{
    QString joined;
    for (int column = kCardListFirstTextColumn; column < kCardListColumnCount; ++column)
        joined += cardListCellText(card, column) + kCellSeparator;
    return joined.toLower();
}

QString joinedSimText(const Card& card)
{
    QString joined;
    for (const QString& field : {fieldText(card.simId1), fieldText(card.simId2),
                                 fieldText(card.simPuk1), fieldText(card.simPuk2),
                                 fieldText(card.simPhone1), fieldText(card.simPhone2)}) {
        if (!field.isEmpty())
            joined += field + kCellSeparator;
    }
    return joined;
}

}  // namespace

CardSearch::CardSearch(const CardDatabase& database)
    : m_database(database), m_texts(static_cast<std::size_t>(kSlotCount))
{
}

void CardSearch::invalidate(int slot)
{
    if (slot >= 0 && slot < kSlotCount)
        m_texts[static_cast<std::size_t>(slot)].valid = false;
}

void CardSearch::invalidateAll()
{
    for (SlotTexts& texts : m_texts)
        texts.valid = false;
}

const CardSearch::SlotTexts& CardSearch::textsOf(int slot)
{
    SlotTexts& texts = m_texts[static_cast<std::size_t>(slot)];
    if (!texts.valid) {
        const Card& card = m_database.cards[static_cast<std::size_t>(slot)];
        texts.lowerListText = joinedListText(card);
        texts.simText = joinedSimText(card);
        texts.valid = true;
    }
    return texts;
}

std::optional<int> CardSearch::findInRows(int firstRow, int lastRow, const QString& needle,
                                          bool inSimFields)
{
    for (int row = firstRow; row <= lastRow; ++row) {
        const SlotTexts& texts = textsOf(row - 1);
        const QString& haystack = inSimFields ? texts.simText : texts.lowerListText;
        if (haystack.contains(needle, Qt::CaseSensitive))
            return row;
    }
    return std::nullopt;
}

std::optional<int> CardSearch::findNext(const QString& text, int position)
{
    if (text.isEmpty() || text.contains(kCellSeparator))
        return std::nullopt;
    const QString lowerText = text.toLower();
    const int p = std::max(position, 0);
    if (auto hit = findInRows(p + 1, kSlotCount, lowerText, false))
        return hit;
    if (auto hit = findInRows(p + 1, kSlotCount, text, true))
        return hit;
    if (p <= 1)
        return std::nullopt;
    if (auto hit = findInRows(1, p - 1, lowerText, false))
        return hit;
    return findInRows(1, p - 1, text, true);
}

}  // namespace k5t
