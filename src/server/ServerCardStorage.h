#pragma once

#include "ServerAddress.h"
#include "ServerCardSaving.h"
#include "data/CardStorage.h"
#include "records/CardBase.h"
#include "records/CardConflict.h"

#include <QObject>
#include <QSqlDriver>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The cards of a base on a server, behind the card table in memory. Every card is read at load
// with its revision; a save names that revision, so another installer's save in between is met,
// shown and decided about, never overwritten unseen. Other installers' saves arrive through the
// server's notifications on the user-interface thread, within a moment of their commit.
//
// When the server goes away the storage says so, keeps trying every few seconds, and once back
// reads what changed meanwhile. A lost save is never taken for a done one: after a broken
// connection the card is read again, and the save counts only if the server holds it.
namespace k5t {

class ServerConnection;

class ServerCardStorage final : public QObject, public CardStorage {
    Q_OBJECT
public:
    // Asked when the installer's save met another's that changed some of the same fields.
    using ConflictResolver = std::function<ConflictChoice(const CardConflict& conflict)>;

    // Connects at once; a server that cannot be reached is tried again later.
    explicit ServerCardStorage(const ServerAddress& address, QObject* parent = nullptr);
    ~ServerCardStorage() override;
    ServerCardStorage(const ServerCardStorage&) = delete;
    ServerCardStorage& operator=(const ServerCardStorage&) = delete;

    [[nodiscard]] QString shownName() const override;
    [[nodiscard]] bool load(std::span<Card, kSlotCount> cards, Card& newCardTemplate,
                            QString& problem) override;
    [[nodiscard]] CardSaveReply saveCard(int slot, const Card& before, const Card& mine,
                                         CardSaveKind kind, MessageSink& messages) override;
    [[nodiscard]] qint64 revision(int slot) const override;
    void takeNewerRevision(int slot) override;
    void setRemoteChangeSink(RemoteChange sink) override;

    // Without one, a field both changed keeps theirs, and the installer is told.
    void setConflictResolver(ConflictResolver resolver) { m_resolveConflict = std::move(resolver); }
    [[nodiscard]] bool isReachable() const { return m_reachable; }
    [[nodiscard]] const QString& problem() const { return m_problem; }
    // Where a programming's stamp waits while the server cannot be reached; none by default, and
    // the stamp is then not saved. Whatever waits there is written at the next connection.
    void setOutboxFile(const QString& path);
    [[nodiscard]] int waitingInOutbox() const { return int(m_outbox.size()); }
    // The last connection failed because the server wants a password libpq did not find.
    [[nodiscard]] bool needsPassword() const { return m_needsPassword; }
    // A password the installer typed, kept in memory for this run only (never written, never
    // shown) and used for every connection from now on; tries to connect at once.
    void setSessionPassword(const QString& password);
    // For the other connections of this run to the same base (the journal's).
    [[nodiscard]] const QString& sessionPassword() const { return m_sessionPassword; }
    [[nodiscard]] const ServerAddress& address() const { return m_address; }
    // Looks at the connection now rather than at the next check.
    void checkNow();
    // The connection in use, for reading what the base keeps beside the cards (the revisions);
    // nullptr while there is none. A reconnection replaces it: ask again each time.
    [[nodiscard]] ServerConnection* connection() const { return m_connection.get(); }

signals:
    void reachabilityChanged(bool reachable, const QString& problem);
    // How many stamps wait in the outbox; `note` says what became of one that could not be
    // written as it was (the card changed meanwhile), or is empty.
    void outboxChanged(int waiting, const QString& note);

private:
    bool connectToServer();
    bool connectionAlive();
    void setReachable(bool reachable);
    void listen();
    void takeNotification(const QString& name, QSqlDriver::NotificationSource source,
                          const QVariant& payload);
    void takeServerCard(const ServerCard& card);
    void catchUp();
    // Either the reply, or the card to write over `theirs`.
    struct ConflictOutcome {
        std::optional<CardSaveReply> reply;
        Card toWrite{};
    };
    [[nodiscard]] ConflictOutcome resolveConflict(int slot, const CardRevision& base,
                                                  const Card& mine, CardSaveKind kind,
                                                  const ServerCard& theirs, MessageSink& messages);
    [[nodiscard]] CardRevision knownBase(int slot, const CardRevision& base, const Card& mine);
    [[nodiscard]] Card decideConflicts(int slot, const CardRevision& base, const Card& mine,
                                       const ServerCard& theirs, const CardMerge& merge,
                                       MessageSink& messages);
    [[nodiscard]] CardSaveReply keepTheirs(const ServerCard& theirs);
    [[nodiscard]] CardSaveReply saveElsewhere(const Card& mine, const ServerCard& theirs,
                                              MessageSink& messages);
    [[nodiscard]] CardSaveReply failed(MessageSink& messages);
    [[nodiscard]] CardSaveReply queue(int slot, const Card& stamped, MessageSink& messages);
    void readOutbox();
    void writeOutbox();
    void sendOutbox();

    struct WaitingStamp {
        int slot = -1;
        qint64 programmedRevision = 0;
        Card card{};
    };

    ServerAddress m_address;
    std::unique_ptr<ServerConnection> m_connection;
    std::vector<qint64> m_revisions;
    RemoteChange m_remoteChange;
    ConflictResolver m_resolveConflict;
    QTimer m_watch;
    bool m_reachable = false;
    bool m_loaded = false;
    QString m_problem;
    QString m_sessionPassword;
    bool m_needsPassword = false;
    QString m_outboxPath;
    std::vector<WaitingStamp> m_outbox;
};

}  // namespace k5t
