/*
 * Tells the revisions of a card slot and puts an earlier one back. history() takes the kept list,
 * oldest first, and completes it with the card as it stands; restore() works from that same
 * completed list, so both go by the same numbers. The card is touched only after the number asked
 * for and the expected latest revision have been checked.
 */
#include "FileCardHistory.h"

#include "CardRevert.h"
#include "CardRevisions.h"
#include "RecordsDatabase.h"
#include "RevisionKeeper.h"
#include "data/CardDatabase.h"
#include "platform/Clock.h"

#include <algorithm>

namespace k5t {

FileCardHistory::FileCardHistory(CardDatabase& database, RevisionKeeper& keeper, const Clock& clock,
                                 MessageSink& messages)
    : m_database(database), m_keeper(keeper), m_clock(clock), m_messages(messages)
{}

CardHistory FileCardHistory::history(int slot)
{
    CardHistory history;
    history.revisions = m_keeper.revisions().list(slot);
    history.problem = m_keeper.revisions().records().problem();
    if (!history.problem.isEmpty())
        return history;
    // A card saved by a program that keeps no revisions is one revision on, of unknown origin.
    const Card& current = m_database.card(slot);
    const std::optional<CardRevision> newest =
        history.revisions.empty() ? std::nullopt : std::optional(history.revisions.back());
    const int currentNumber = currentRevisionNumber(newest, current);
    // If 3 is the newest kept and the card counts as 4, an entry 4 is added with its middle fields
    // empty. A number of 0 adds nothing.
    if (currentNumber > 0 && (!newest || newest->number != currentNumber))
        history.revisions.push_back(CardRevision{currentNumber, {}, {}, current});
    return history;
}

CardRestore FileCardHistory::restore(int slot, int number, int fromRevision)
{
    const CardHistory now = history(slot);
    if (!now.problem.isEmpty())
        return {false, 0, now.problem};
    const auto revision = std::find_if(now.revisions.begin(), now.revisions.end(),
                                       [&](const CardRevision& r) { return r.number == number; });
    if (revision == now.revisions.end())
        return {false, 0, QStringLiteral("У карточки нет редакции %1.").arg(number)};
    // A caller who saw revision 4 as the latest is refused once 5 exists, so a change made
    // meanwhile isn't overwritten.
    if (now.revisions.back().number != fromRevision)
        return {false, 0,
                QStringLiteral("Карточка уже изменена (редакция %1); восстановление не "
                               "выполнено.")
                    .arg(now.revisions.back().number)};
    m_database.store(slot, revertedCard(revision->card, m_database.card(slot), m_clock.now()));
    if (!m_database.save(m_messages))
        return {false, 0, QStringLiteral("Файл базы карточек не записан.")};
    // The number is worked out again because the save may have added a revision.
    return {
        true, currentRevisionNumber(m_keeper.revisions().newest(slot), m_database.card(slot)), {}};
}

}  // namespace k5t
