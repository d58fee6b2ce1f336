/*
 * Keeps the cards in memory in step with the server. A timer checks the connection and makes a
 * broken one anew, notifications bring in what others save, and after a reconnection catchUp()
 * reads what was missed. m_revisions holds the revision from which the next save of each slot
 * starts, so it is to be raised together with the card in memory. saveCard() tries the save,
 * repairs a lost connection once, and sends a conflict through resolveConflict(), which ends the
 * save or gives a joined card to write. load() must succeed before a reconnection reads cards or
 * sends stamps.
 */
#include "ServerCardStorage.h"

#include "ServerConnection.h"
#include "ServerSchema.h"
#include "data/CardRows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>

namespace k5t {

namespace {

// The same name is used to subscribe and to tell our notifications from others.
const QString kChannel = QStringLiteral("k5t_cards");
// Often enough that the window says the server is gone before the installer tries to save, and
// rarely enough to cost the server nothing.
constexpr int kWatchIntervalMs = 2000;

// A value of the wrong length leaves card untouched.
bool serverStorageCardFrom(const QVariant& value, Card& card)
{
    const QByteArray bytes = value.toByteArray();
    if (bytes.size() != static_cast<qsizetype>(kCardSize))
        return false;
    std::memcpy(&card, bytes.constData(), kCardSize);
    return true;
}

QString unreachableText(const QString& problem)
{
    return problem
           + QStringLiteral(
               "\n\nИзменения не сохранены и остаются в окне; сохраните их снова, "
               "когда сервер станет доступен.");
}

}  // namespace

// The first connection is tried before anyone can have connected to the signals, so the owner asks
// isReachable() for its result. If it fails, the timer tries again.
ServerCardStorage::ServerCardStorage(const ServerAddress& address, QObject* parent)
    : QObject(parent), m_address(address), m_revisions(kSlotCount, 0)
{
    m_watch.setInterval(kWatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &ServerCardStorage::checkNow);
    (void)connectToServer();
    m_watch.start();
}

ServerCardStorage::~ServerCardStorage() = default;

QString ServerCardStorage::shownName() const
{
    return m_address.shown();
}

// 0 stands for a slot never saved and is also the answer for a slot out of range.
qint64 ServerCardStorage::revision(int slot) const
{
    return isValidSlot(slot) ? m_revisions[static_cast<std::size_t>(slot)] : 0;
}

void ServerCardStorage::setRemoteChangeSink(RemoteChange sink)
{
    m_remoteChange = std::move(sink);
}

// Replaces whatever connection there was. On success the subscription is made before the callers
// read any card, so a save by another client is either in what they read or announced by a
// notification.
bool ServerCardStorage::connectToServer()
{
    m_connection = std::make_unique<ServerConnection>(m_address, m_sessionPassword);
    m_needsPassword = m_connection->loginRefused();
    if (!m_connection->isOpen()) {
        // Copied first, because the connection that holds the text is dropped on the next line.
        m_problem = m_connection->problem();
        m_connection.reset();
        setReachable(false);
        return false;
    }
    listen();
    setReachable(true);
    return true;
}

void ServerCardStorage::setSessionPassword(const QString& password)
{
    // A connection that is alive goes on with the old password; the new one is used when the next
    // connection is made.
    m_sessionPassword = password;
    checkNow();
}

// In PostgreSQL a subscription belongs to the session and ends with it, so this is done for each
// new connection.
void ServerCardStorage::listen()
{
    QSqlDriver* driver = m_connection->database().driver();
    connect(driver, &QSqlDriver::notification, this, &ServerCardStorage::takeNotification);
    if (!driver->subscribeToNotification(kChannel))
        m_connection->fail(driver->lastError());
}

// Asks the server with a real round trip and leaves the reason for a failure in m_problem. It does
// not touch m_reachable; the callers do. With no connection at all, m_problem keeps the reason the
// last attempt left.
bool ServerCardStorage::connectionAlive()
{
    if (!m_connection)
        return false;
    // The driver closes a connection the server ended, without an error to tell.
    if (!m_connection->database().isOpen()) {
        m_problem = QStringLiteral("Сервер базы карточек %1 недоступен.").arg(shownName());
        return false;
    }
    QSqlQuery query(m_connection->database());
    if (query.exec(QStringLiteral("SELECT 1")))
        return true;
    m_connection->fail(query.lastError());
    m_problem = m_connection->problem();
    return false;
}

// Set m_problem before calling this with false, as the signal carries it. The signal goes out only
// when the state changes, while the problem is cleared on each call with true.
void ServerCardStorage::setReachable(bool reachable)
{
    if (reachable)
        m_problem.clear();
    if (reachable == m_reachable)
        return;
    m_reachable = reachable;
    emit reachabilityChanged(reachable, m_problem);
}

// A connection that broke is made anew, and what others saved meanwhile is read: no
// notification reached us while it was down.
void ServerCardStorage::checkNow()
{
    if (connectionAlive()) {
        setReachable(true);
        return;
    }
    // The loss is told before the new attempt, so listeners hear of it even if the server answers
    // again at once.
    if (m_reachable)
        setReachable(false);
    // Until load() has succeeded there are no cards in memory to bring up to date, and the waiting
    // stamps are left to load().
    if (connectToServer() && m_loaded) {
        catchUp();
        sendOutbox();
    }
}

// The payload is a slot and a revision, such as "12 7". With slot 12 held at 6 the card is read;
// at 7 the notice is dropped. If 8 is already saved when the card is read, 8 is taken, and the
// later "12 8" is dropped in turn.
void ServerCardStorage::takeNotification(const QString& name, QSqlDriver::NotificationSource,
                                         const QVariant& payload)
{
    if (name != kChannel || !m_connection)
        return;
    const QStringList parts = payload.toString().split(QLatin1Char(' '));
    if (parts.size() != 2)
        return;
    const int slot = parts[0].toInt();
    if (!isValidSlot(slot) || parts[1].toLongLong() <= revision(slot))
        return;  // our own save, or one already read
    if (const auto card = readServerCard(*m_connection, slot))
        takeServerCard(*card);
}

void ServerCardStorage::takeNewerRevision(int slot)
{
    if (!m_reachable || !m_connection || !isValidSlot(slot))
        return;
    if (const auto card = readServerCard(*m_connection, slot))
        takeServerCard(*card);
}

// The revision is raised only if the sink took the card. If it refused, the old revision stays,
// and the next save of the slot meets a conflict instead of going over a card not seen here.
void ServerCardStorage::takeServerCard(const ServerCard& card)
{
    if (card.revision <= revision(card.slot))
        return;
    if (m_remoteChange && m_remoteChange(card.slot, card.card))
        m_revisions[static_cast<std::size_t>(card.slot)] = card.revision;
}

void ServerCardStorage::catchUp()
{
    QSqlQuery query(m_connection->database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT slot, revision FROM k5t.cards")))
        return;
    // The slots are gathered first and read afterwards: Qt's PostgreSQL driver can lose the rest
    // of a forward-only result when another query runs on the same connection.
    std::vector<int> moved;
    while (query.next()) {
        const int slot = query.value(0).toInt();
        if (isValidSlot(slot) && query.value(1).toLongLong() > revision(slot))
            moved.push_back(slot);
    }
    for (const int slot : moved)
        if (const auto card = readServerCard(*m_connection, slot))
            takeServerCard(*card);
}

// Fills cards and m_revisions row by row, so after a false return part of them may already be
// overwritten and the cards are not to be used.
bool ServerCardStorage::load(std::span<Card, kSlotCount> cards, Card& newCardTemplate,
                             QString& problem)
{
    // A connection the server ended since is made anew, not read through to its error.
    if (!connectionAlive() && !connectToServer()) {
        problem = m_problem;
        return false;
    }
    // Below 0 the version could not be read, 0 means there is no base yet, and any other
    // difference from the latest version stops the load before a card is read.
    if (const int version = serverSchemaVersion(*m_connection);
        version != latestServerSchemaVersion()) {
        problem =
            version < 0 ? m_connection->problem()
            : version == 0
                ? QStringLiteral("На сервере %1 нет базы карточек: её создаёт k5t-cli db init.")
                      .arg(shownName())
                : QStringLiteral(
                      "Базу карточек на сервере %1 нужно обновить: k5t-cli db "
                      "init (администратор).")
                      .arg(shownName());
        return false;
    }
    QSqlQuery query(m_connection->database());
    query.setForwardOnly(true);
    bool read = query.exec(QStringLiteral("SELECT slot, revision, card FROM k5t.cards"));
    while (read && query.next()) {
        const int slot = query.value(0).toInt();
        // One row with a slot out of range or a card of the wrong length fails the whole load, so
        // a damaged base is not shown as one with cards missing.
        read = isValidSlot(slot)
               && serverStorageCardFrom(query.value(2), cards[static_cast<std::size_t>(slot)]);
        if (read)
            m_revisions[static_cast<std::size_t>(slot)] = query.value(1).toLongLong();
    }
    read = read && query.exec(QStringLiteral("SELECT card FROM k5t.new_card_template"))
           && query.next() && serverStorageCardFrom(query.value(0), newCardTemplate);
    if (!read) {
        m_connection->fail(query.lastError());
        problem = m_connection->problem();
        return false;
    }
    m_loaded = true;
    // If stamps were waiting, the remote change sink may be called from here, before load() has
    // returned.
    sendOutbox();
    return true;
}

// Tells a lost connection from a save the server refused. When the server still answers, its own
// reason is shown; otherwise m_problem is, with the advice to save again later.
CardSaveReply ServerCardStorage::failed(MessageSink& messages)
{
    if (m_connection && !connectionAlive())
        setReachable(false);
    const QString problem = m_connection && m_reachable ? m_connection->problem() : m_problem;
    messages.showMessage(QStringLiteral("Ошибка"),
                         m_reachable ? problem : unreachableText(problem));
    return {};
}

CardSaveReply ServerCardStorage::saveCard(int slot, const Card& before, const Card& mine,
                                          CardSaveKind kind, MessageSink& messages)
{
    // The connection is not asked first: a save costs one round trip. One found broken is made
    // anew and the save tried once more; a first try that did reach the server reads back as ours.
    bool retried = !m_connection;  // a connection is made once per save at most
    if (!m_connection)
        checkNow();
    const CardRevision base{static_cast<int>(revision(slot)), {}, {}, before};
    qint64 from = base.number;
    Card toWrite = mine;
    for (;;) {
        // Without a connection the default ServerSave stands in, whose outcome is Failed, so both
        // cases take one path.
        const ServerSave save =
            m_connection ? saveServerCard(*m_connection, slot, toWrite, from) : ServerSave{};
        switch (save.outcome) {
        case ServerSave::Outcome::Saved:
            m_revisions[static_cast<std::size_t>(slot)] = save.now.revision;
            return {CardSaveReply::Outcome::Saved, {{slot, save.now.card}}};
        case ServerSave::Outcome::Failed:
            // After a reconnection the loop goes on with the old value of from, even if catchUp()
            // has raised m_revisions. Another's save made meanwhile therefore shows up as a
            // Conflict.
            if (!retried && !connectionAlive()) {
                retried = true;
                checkNow();
                if (m_reachable)
                    continue;
            }
            // Only a stamp is queued, and only while the server is away: a refusal from a server
            // that answers goes to the installer, and an edit stays in the window.
            if (kind == CardSaveKind::Stamp && !m_outboxPath.isEmpty() && !m_reachable)
                return queue(slot, mine, messages);
            return failed(messages);
        case ServerSave::Outcome::Conflict: {
            // Our own save whose answer was lost with the connection reads back as ours.
            if (sameBytes(save.now.card, toWrite)) {
                m_revisions[static_cast<std::size_t>(slot)] = save.now.revision;
                return {CardSaveReply::Outcome::Saved, {{slot, save.now.card}}};
            }
            // Always joined from base and mine, not from an earlier joined card. Starting at 5 and
            // meeting 6, the joined card is written from 6; if 7 comes first, mine is joined anew
            // with 7 against base 5.
            ConflictOutcome decided = resolveConflict(slot, base, mine, kind, save.now, messages);
            if (decided.reply)
                return *std::move(decided.reply);
            toWrite = decided.toWrite;
            from = save.now.revision;  // the joined card goes over theirs, seen
            break;
        }
        }
    }
}

// Another's save came first. A programming's stamp belongs to the revision programmed; two new
// cards in one empty row go to two rows; any other edit is joined with theirs field by field.
ServerCardStorage::ConflictOutcome ServerCardStorage::resolveConflict(
    int slot, const CardRevision& base, const Card& mine, CardSaveKind kind,
    const ServerCard& theirs, MessageSink& messages)
{
    if (kind == CardSaveKind::Stamp) {
        messages.showMessage(
            QStringLiteral("Внимание"),
            QStringLiteral("Карточку в строке %1 изменил %2 %3, пока шло программирование. "
                           "Отметка о программировании не перенесена на новую редакцию: УОО "
                           "запрограммировано прежней редакцией, запись есть в журнале.")
                .arg(rowOfSlot(slot))
                .arg(theirs.changedBy, theirs.changedAt.toLocalTime().toString(
                                           QStringLiteral("dd.MM.yyyy HH:mm:ss"))));
        return {keepTheirs(theirs), {}};
    }
    // The row was empty when the installer began and both sides filled it: these are two different
    // cards, and joining their fields would mix them.
    if (!isCardUsed(base.card) && isCardUsed(mine) && isCardUsed(theirs.card))
        return {saveElsewhere(mine, theirs, messages), {}};
    const CardRevision from = knownBase(slot, base, mine);
    // For example, two fields are 1 and 1 in the base; they made the second 2 and the installer
    // made the first 2. The joined card has 2 and 2, and saveCard() writes it over theirs.
    const CardMerge merge = mergeCards(from.card, theirs.card, mine);
    const Card joined = merge.conflicts.empty()
                            ? merge.merged
                            : decideConflicts(slot, from, mine, theirs, merge, messages);
    // Nothing of the installer's is left to write, so no new revision is made.
    if (sameBytes(joined, theirs.card))
        return {keepTheirs(theirs), {}};
    return {std::nullopt, joined};
}

// A card changed in place (the key table's keys) has no copy from before the change in memory;
// the server keeps that revision.
CardRevision ServerCardStorage::knownBase(int slot, const CardRevision& base, const Card& mine)
{
    // When base and mine are equal, a join would see no change of the installer's and give theirs
    // everywhere. A number of 0 or less has no kept revision to look for.
    if (!sameBytes(base.card, mine) || base.number <= 0)
        return base;
    for (const CardRevision& kept : serverCardRevisions(*m_connection, slot))
        if (kept.number == base.number)
            return kept;
    return base;
}

// The fields both changed, decided by the installer where he can be asked: his values over
// theirs in those fields alone, or theirs kept there.
Card ServerCardStorage::decideConflicts(int slot, const CardRevision& base, const Card& mine,
                                        const ServerCard& theirs, const CardMerge& merge,
                                        MessageSink& messages)
{
    std::vector<CardRevision> since = serverCardRevisions(*m_connection, slot);
    // What remains is what the installer has not seen: with base 5 and theirs 8, revisions 6, 7
    // and 8. A 9 saved since is left out, because the join was made against 8.
    std::erase_if(since, [&](const CardRevision& r) {
        return r.number <= base.number || r.number > theirs.revision;
    });
    const CardRevision now{static_cast<int>(theirs.revision), theirs.changedAt.toUTC(),
                           theirs.changedBy, theirs.card};
    // The list could not be read or does not end with theirs. After this it is never empty and its
    // last entry is the card joined with.
    if (since.empty() || since.back().number != now.number)
        since.push_back(now);
    const CardConflict conflict = describeConflict(slot, base, mine, since);
    // With nobody to ask, theirs stays in the disputed fields and the installer is only told.
    if (!m_resolveConflict) {
        messages.showMessage(QStringLiteral("Внимание"), theirsKeptText(conflict));
        return merge.merged;
    }
    return m_resolveConflict(conflict) == ConflictChoice::WriteMine
               ? withMineInConflicts(merge, mine)
               : merge.merged;
}

// The revision is recorded without calling the sink. The card goes back in nowHeld, and the caller
// has to put it into the slot, or the next save would start from a revision whose card is not in
// memory.
CardSaveReply ServerCardStorage::keepTheirs(const ServerCard& theirs)
{
    m_revisions[static_cast<std::size_t>(theirs.slot)] = theirs.revision;
    return {CardSaveReply::Outcome::KeptTheirs, {{theirs.slot, theirs.card}}};
}

// Two installers made a new card in the same empty row: the second card goes to a free row, so
// neither is lost.
CardSaveReply ServerCardStorage::saveElsewhere(const Card& mine, const ServerCard& theirs,
                                               MessageSink& messages)
{
    CardSaveReply reply = keepTheirs(theirs);
    const ServerSave fresh = saveNewServerCard(*m_connection, mine);
    if (fresh.outcome == ServerSave::Outcome::Saved) {
        m_revisions[static_cast<std::size_t>(fresh.now.slot)] = fresh.now.revision;
        // If slot 3 was taken and 10 is free, nowHeld carries theirs for 3 and the new card for
        // 10, and savedInSlot is 10.
        reply.outcome = CardSaveReply::Outcome::Saved;
        reply.nowHeld.emplace_back(fresh.now.slot, fresh.now.card);
        reply.savedInSlot = fresh.now.slot;
        messages.showMessage(QStringLiteral("Внимание"),
                             QStringLiteral("Строку %1 только что занял %2 своей карточкой. Ваша "
                                            "новая карточка сохранена в строке %3.")
                                 .arg(rowOfSlot(theirs.slot))
                                 .arg(theirs.changedBy)
                                 .arg(rowOfSlot(fresh.now.slot)));
        return reply;
    }
    if (fresh.outcome == ServerSave::Outcome::Failed)
        return failed(messages);
    // What is left is a Conflict, meaning no free slot was found. The reply stays KeptTheirs and
    // holds only their card.
    messages.showMessage(QStringLiteral("Внимание"),
                         QStringLiteral("Строку %1 только что занял %2, а свободных строк в базе "
                                        "нет: новая карточка не сохранена.")
                             .arg(rowOfSlot(theirs.slot))
                             .arg(theirs.changedBy));
    return reply;
}

}  // namespace k5t
