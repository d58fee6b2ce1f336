/*
 * Finds a card by scanning two long strings, one of all list texts and one of all SIM texts,
 * instead of visiting 9000 cards. textsOf() makes and caches a slot's texts, joinTexts() strings
 * them together with the offset of each row, and findInRows() turns a hit's offset back into a row
 * number. A changed card only clears flags; the work is redone at the next search or preparation
 * step.
 */
#include "CardSearch.h"

#include "CardListText.h"
#include "data/Text1251.h"

#include <algorithm>

namespace k5t {

namespace {

// Texts come from fields cut at their first zero byte and from a one-line edit box, so no cell
// holds this character and no hit can run across two cells or two rows.
constexpr QChar kCellSeparator(u'\0');

QString joinedListText(const Card& card)
{
    QString joined;
    // The separator follows empty cells too, so an empty slot still takes five characters.
    for (int column = kCardListFirstTextColumn; column < kCardListColumnCount; ++column)
        joined += cardListCellText(card, column) + kCellSeparator;
    return joined.toLower();
}

QString joinedSimText(const Card& card)
{
    QString joined;
    for (const QString& field :
         {fieldText(card.simId1), fieldText(card.simId2), fieldText(card.simPuk1),
          fieldText(card.simPuk2), fieldText(card.simPhone1), fieldText(card.simPhone2)}) {
        if (!field.isEmpty())
            joined += field + kCellSeparator;
    }
    return joined;
}

}  // namespace

// The texts take room only once a search is coming: the first preparation step or the first
// search makes their slots.
CardSearch::CardSearch(const CardDatabase& database) : m_database(database)
{
    // This class is no QObject and the lambda holds its address, so the connection is kept and
    // must be cut by the destructor.
    m_changes = QObject::connect(&database, &CardDatabase::cardChanged,
                                 [this](int slot) { invalidate(slot); });
}

CardSearch::~CardSearch()
{
    QObject::disconnect(m_changes);
}

void CardSearch::invalidate(int slot)
{
    if (slot == CardDatabase::kAllSlots) {
        invalidateAll();
        return;
    }
    // With no texts made yet there is nothing to mark, and the joined texts cannot be valid
    // either.
    if (!isValidSlot(slot) || m_texts.empty())
        return;
    // m_nextToPrepare is left alone: joinTexts() asks textsOf() for every slot and so remakes this
    // one.
    m_texts[static_cast<std::size_t>(slot)].valid = false;
    m_joinedValid = false;
}

void CardSearch::invalidateAll()
{
    for (SlotTexts& texts : m_texts)
        texts.valid = false;
    m_joinedValid = false;
    m_nextToPrepare = 0;
}

bool CardSearch::prepareTexts(int slotCount)
{
    // Slots already valid cost next to nothing here. At 250 slots a call, 9000 slots take 36
    // calls, and the last of them also joins the texts.
    for (; slotCount > 0 && m_nextToPrepare < kSlotCount; --slotCount, ++m_nextToPrepare)
        (void)textsOf(m_nextToPrepare);
    if (m_nextToPrepare < kSlotCount)
        return false;
    if (!m_joinedValid)
        joinTexts();
    return true;
}

const CardSearch::SlotTexts& CardSearch::textsOf(int slot)
{
    if (m_texts.empty())
        m_texts.resize(static_cast<std::size_t>(kSlotCount));
    SlotTexts& texts = m_texts[static_cast<std::size_t>(slot)];
    if (!texts.valid) {
        const Card& card = m_database.card(slot);
        texts.lowerListText = joinedListText(card);
        texts.simText = joinedSimText(card);
        texts.valid = true;
    }
    return texts;
}

void CardSearch::joinTexts()
{
    m_listTexts = {};
    m_simTexts = {};
    for (JoinedTexts* joined : {&m_listTexts, &m_simTexts})
        joined->rowStarts.reserve(static_cast<std::size_t>(kSlotCount) + 1);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const SlotTexts& texts = textsOf(slot);
        m_listTexts.rowStarts.push_back(m_listTexts.text.size());
        m_listTexts.text += texts.lowerListText;
        m_simTexts.rowStarts.push_back(m_simTexts.text.size());
        // The extra separator gives even a card without SIM data one character, so each row starts
        // at an offset of its own.
        m_simTexts.text += texts.simText + kCellSeparator;
    }
    // The closing offset lets findInRows() read the end of row 9000 in the same way as that of any
    // other row.
    m_listTexts.rowStarts.push_back(m_listTexts.text.size());
    m_simTexts.rowStarts.push_back(m_simTexts.text.size());
    m_joinedValid = true;
}

// Rows count from 1 and offsets from 0, so row r spans rowStarts[r - 1] up to rowStarts[r]. With
// starts 0, 10, 25 a hit at 12 makes upper_bound stop at 25, index 2, which is row 2.
std::optional<int> CardSearch::findInRows(const JoinedTexts& joined, int firstRow, int lastRow,
                                          const QString& needle)
{
    if (firstRow > lastRow)
        return std::nullopt;
    const qsizetype from = joined.rowStarts[static_cast<std::size_t>(firstRow - 1)];
    const qsizetype to = joined.rowStarts[static_cast<std::size_t>(lastRow)];
    const qsizetype hit = joined.text.indexOf(needle, from, Qt::CaseSensitive);
    // indexOf() runs on to the end of the text, so a hit beyond the last wanted row has to be
    // refused here.
    if (hit < 0 || hit >= to)
        return std::nullopt;
    const auto after = std::upper_bound(joined.rowStarts.begin(), joined.rowStarts.end(), hit);
    return static_cast<int>(after - joined.rowStarts.begin());
}

// From position 5 the order is list texts of rows 6 to 9000, SIM texts of the same rows, then list
// texts of rows 1 to 4 and their SIM texts. A SIM hit further down therefore comes before a list
// hit above the position.
std::optional<int> CardSearch::findNext(const QString& text, int position)
{
    // A needle holding the separator could match across two cells.
    if (text.isEmpty() || text.contains(kCellSeparator))
        return std::nullopt;
    if (!m_joinedValid)
        joinTexts();
    const QString lowerText = text.toLower();
    const int p = std::max(position, 0);
    if (auto hit = findInRows(m_listTexts, p + 1, kSlotCount, lowerText))
        return hit;
    if (auto hit = findInRows(m_simTexts, p + 1, kSlotCount, text))
        return hit;
    // Positions 0 and 1 have no row before them to wrap round to.
    if (p <= 1)
        return std::nullopt;
    if (auto hit = findInRows(m_listTexts, 1, p - 1, lowerText))
        return hit;
    return findInRows(m_simTexts, 1, p - 1, text);
}

}  // namespace k5t
