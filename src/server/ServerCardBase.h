#pragma once

#include "ServerAddress.h"
#include "records/CardBase.h"

#include <memory>

namespace k5t {

class ServerCardStorage;

// A base on a server: the cards behind ServerCardStorage, the journal and the checks in the server
// (waiting on this computer while it is away), the revisions the server keeps, and programming
// stamps that wait in an outbox file while the server cannot take them.
class ServerCardBase final : public CardBase {
    Q_OBJECT
public:
    // Connects at once; a server that cannot be reached is tried again later. `outboxFile` is
    // where stamps wait; empty: a stamp the server cannot take is not saved.
    ServerCardBase(const ServerAddress& address, const QString& outboxFile);
    ~ServerCardBase() override;

    void attach(CardDatabase& database) override;
    [[nodiscard]] QString shownName() const override;
    [[nodiscard]] RecordsPlace recordsPlace() const override;
    [[nodiscard]] bool keepsOwnRevisionsAndBackups() const override { return false; }
    [[nodiscard]] std::unique_ptr<CardHistorySource> historySource(
        CardDatabase& database, RevisionKeeper& keeper, const Clock& clock,
        MessageSink& messages) const override;
    [[nodiscard]] int waitingStamps() const override;

    [[nodiscard]] bool isReachable() const override;
    [[nodiscard]] bool needsPassword() const override;
    [[nodiscard]] QString problem() const override;
    void setSessionPassword(const QString& password) override;
    void setConflictResolver(ConflictResolver resolver) override;

private:
    ServerAddress m_address;
    std::unique_ptr<ServerCardStorage> m_ownStorage;  // until a database takes it
    ServerCardStorage* m_storage;
};

}  // namespace k5t
