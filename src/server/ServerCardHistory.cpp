/*
 * Lists the revisions kept of a slot and writes an old one back as a new save. Each call asks
 * m_connection for the connection of that moment and keeps none between calls. With no connection
 * the call ends at once with a text saying so.
 */
#include "ServerCardHistory.h"

#include "ServerCardSaving.h"
#include "ServerConnection.h"
#include "platform/Clock.h"
#include "records/CardRevert.h"

#include <algorithm>

namespace k5t {

namespace {

const QString kNoServerForHistory = QStringLiteral("Нет связи с сервером базы карточек.");

}  // namespace

ServerCardHistory::ServerCardHistory(std::function<ServerConnection*()> connection,
                                     const Clock& clock)
    : m_connection(std::move(connection)), m_clock(clock)
{}

CardHistory ServerCardHistory::history(int slot)
{
    ServerConnection* server = m_connection();
    if (server == nullptr)
        return {{}, kNoServerForHistory};
    CardHistory history;
    history.revisions = serverCardRevisions(*server, slot);
    // Asked after the query, so that an empty list from a failed read comes with its reason.
    history.problem = server->problem();
    return history;
}

CardRestore ServerCardHistory::restore(int slot, int number, int fromRevision)
{
    ServerConnection* server = m_connection();
    if (server == nullptr)
        return {false, 0, kNoServerForHistory};
    const std::optional<ServerCard> current = readServerCard(*server, slot);
    const std::vector<CardRevision> revisions =
        current ? serverCardRevisions(*server, slot) : std::vector<CardRevision>{};
    // Checked before the search, or a failed read would be told as a revision that does not exist.
    if (!server->problem().isEmpty())
        return {false, 0, server->problem()};
    const auto revision = std::find_if(revisions.begin(), revisions.end(),
                                       [&](const CardRevision& r) { return r.number == number; });
    // Without a current card the list is empty and the call ends here, so current holds a value
    // below.
    if (revision == revisions.end())
        return {false, 0, QStringLiteral("У карточки нет редакции %1.").arg(number)};
    // Saved from fromRevision, not from current's: if the installer saw 5 and the slot is at 7,
    // the answer is Conflict.
    const ServerSave save = saveServerCard(
        *server, slot, revertedCard(revision->card, current->card, m_clock.now()), fromRevision);
    switch (save.outcome) {
    case ServerSave::Outcome::Saved: return {true, int(save.now.revision), {}};
    case ServerSave::Outcome::Conflict: return {false, 0, conflictText(save.now)};
    case ServerSave::Outcome::Failed: break;
    }
    return {false, 0, server->problem()};
}

}  // namespace k5t
