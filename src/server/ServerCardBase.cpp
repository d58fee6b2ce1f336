/*
 * Puts ServerCardStorage behind the CardBase interface: questions about reachability, passwords
 * and waiting stamps go on to the storage, and its signals go out as the base's own. The storage
 * is owned here until attach() hands it to the database. m_storage goes on pointing at it
 * afterwards, so the calls work the same before and after.
 */
#include "ServerCardBase.h"

#include "ServerCardHistory.h"
#include "ServerCardStorage.h"
#include "data/CardDatabase.h"

namespace k5t {

ServerCardBase::ServerCardBase(const ServerAddress& address, const QString& outboxFile)
    : m_address(address),
      m_ownStorage(std::make_unique<ServerCardStorage>(address)),
      m_storage(m_ownStorage.get())
{
    // The storage has already tried to connect in its own constructor, so the result of that first
    // try raises no signal here; isReachable() and problem() tell it.
    connect(m_storage, &ServerCardStorage::reachabilityChanged, this,
            &CardBase::reachabilityChanged);
    connect(m_storage, &ServerCardStorage::outboxChanged, this, &CardBase::waitingStampsChanged);
    if (!outboxFile.isEmpty())
        m_storage->setOutboxFile(outboxFile);
}

// Defined here, where ServerCardStorage is a complete type, as deleting m_ownStorage needs.
ServerCardBase::~ServerCardBase() = default;

// The database outlives the base (it is made first): the storage it owns stays valid for the
// base's whole life.
void ServerCardBase::attach(CardDatabase& database)
{
    // The name its records waiting for the server are named after (RecordsPlace.h).
    database.databaseFileName = localNameOfServerBase(m_address);
    // Empty after the first attach(): a later call only sets the name.
    if (m_ownStorage)
        database.setStorage(std::move(m_ownStorage));
}

QString ServerCardBase::shownName() const
{
    return m_address.shown();
}

RecordsPlace ServerCardBase::recordsPlace() const
{
    return serverRecordsPlace(m_address, m_storage->sessionPassword());
}

std::unique_ptr<CardHistorySource> ServerCardBase::historySource(CardDatabase& /*database*/,
                                                                 RevisionKeeper& /*keeper*/,
                                                                 const Clock& clock,
                                                                 MessageSink& /*messages*/) const
{
    // The storage is captured, not its connection: a broken connection is replaced by a new
    // object, so the history asks for it at each use.
    ServerCardStorage* storage = m_storage;
    return std::make_unique<ServerCardHistory>([storage] { return storage->connection(); }, clock);
}

int ServerCardBase::waitingStamps() const
{
    return m_storage->waitingInOutbox();
}

bool ServerCardBase::isReachable() const
{
    return m_storage->isReachable();
}

bool ServerCardBase::needsPassword() const
{
    return m_storage->needsPassword();
}

QString ServerCardBase::problem() const
{
    return m_storage->problem();
}

void ServerCardBase::setSessionPassword(const QString& password)
{
    m_storage->setSessionPassword(password);
}

void ServerCardBase::setConflictResolver(ConflictResolver resolver)
{
    m_storage->setConflictResolver(std::move(resolver));
}

}  // namespace k5t
