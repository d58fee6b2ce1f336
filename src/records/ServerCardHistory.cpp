/*
 * Reads the revisions of a card on the server and puts an old one back as a new save. Neither
 * method throws a failure at its caller: the connection's problem text, or a conflict's, travels
 * back in the result.
 */
#include "ServerCardHistory.h"

#include "CardRevert.h"
#include "ServerCardSaving.h"
#include "ServerConnection.h"
#include "platform/Clock.h"

#include <algorithm>

namespace k5t {

ServerCardHistory::ServerCardHistory(ServerConnection& server, const Clock& clock)
    : m_server(server), m_clock(clock)
{}

CardHistory ServerCardHistory::history(int slot)
{
    CardHistory history;
    history.revisions = serverCardRevisions(m_server, slot);
    history.problem = m_server.problem();
    return history;
}

CardRestore ServerCardHistory::restore(int slot, int number, int fromRevision)
{
    const std::optional<ServerCard> current = readServerCard(m_server, slot);
    // With no current card the list stays empty, so the search below finds nothing and returns
    // before `current` is dereferenced.
    const std::vector<CardRevision> revisions =
        current ? serverCardRevisions(m_server, slot) : std::vector<CardRevision>{};
    if (!m_server.problem().isEmpty())
        return {false, 0, m_server.problem()};
    const auto revision = std::find_if(revisions.begin(), revisions.end(),
                                       [&](const CardRevision& r) { return r.number == number; });
    if (revision == revisions.end())
        return {false, 0, QStringLiteral("У карточки нет редакции %1.").arg(number)};
    // A restore is an ordinary save, made against `fromRevision`, so it can end in a conflict like
    // any other.
    const ServerSave save = saveServerCard(
        m_server, slot, revertedCard(revision->card, current->card, m_clock.now()), fromRevision);
    switch (save.outcome) {
    case ServerSave::Outcome::Saved: return {true, int(save.now.revision), {}};
    case ServerSave::Outcome::Conflict: return {false, 0, conflictText(save.now)};
    case ServerSave::Outcome::Failed: break;
    }
    return {false, 0, m_server.problem()};
}

}  // namespace k5t
