/*
 * Reads and saves single cards of a server base with one SQL statement each. Rows become
 * ServerCard values through cardFrom(), and a query that fails leaves its error with the
 * connection, where the caller finds it in problem(). A save names the revision it expects in its
 * WHERE clause, so the server itself decides whether the slot has moved on. When it has, the card
 * is read again and handed back as a Conflict.
 */
#include "ServerCardSaving.h"

#include "ServerConnection.h"
#include "data/CardDatabase.h"
#include "data/DayDate.h"
#include "records/CardBlob.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstddef>
#include <cstring>

namespace k5t {

namespace {

// cardFrom() reads these by position, 0 to 4, so the order here must stay as it is there.
const QString kColumns = QStringLiteral("slot, revision, changed_by, changed_at, card");

// A card of another length than kCardSize gives nullopt: the memcpy needs exactly that many bytes.
std::optional<ServerCard> cardFrom(const QSqlQuery& query)
{
    const QByteArray bytes = query.value(4).toByteArray();
    if (bytes.size() != static_cast<qsizetype>(kCardSize))
        return std::nullopt;
    ServerCard card;
    card.slot = query.value(0).toInt();
    card.revision = query.value(1).toLongLong();
    card.changedBy = query.value(2).toString();
    card.changedAt = query.value(3).toDateTime();
    std::memcpy(&card.card, bytes.constData(), kCardSize);
    return card;
}

// Keeps the query's error in the connection and returns the default ServerSave, whose outcome is
// Failed.
ServerSave failed(ServerConnection& connection, const QSqlQuery& query)
{
    connection.fail(query.lastError());
    return {};
}

}  // namespace

// Gives nullopt for a failed query, which sets the connection's problem, but also for a slot
// without a row or with a card of the wrong length.
std::optional<ServerCard> readServerCard(ServerConnection& connection, int slot)
{
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("SELECT %1 FROM k5t.cards WHERE slot = ?").arg(kColumns));
    query.addBindValue(slot);
    if (!query.exec()) {
        connection.fail(query.lastError());
        return std::nullopt;
    }
    return query.next() ? cardFrom(query) : std::nullopt;
}

std::optional<std::vector<ServerCard>> serverCardsWithDeviceCode(ServerConnection& connection,
                                                                 std::uint32_t code)
{
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    // The code's bytes as the card holds them (SQL counts bytes from 1).
    query.prepare(QStringLiteral("SELECT %1 FROM k5t.cards WHERE used AND "
                                 "substring(card FROM %2 FOR %3) = ?")
                      .arg(kColumns)
                      .arg(offsetof(Card, deviceCode) + 1)
                      .arg(sizeof(Card::deviceCode)));
    // The code is bound as raw bytes in this machine's order, the same order in which a Card
    // copied by memcpy holds it.
    query.addBindValue(QByteArray(reinterpret_cast<const char*>(&code), sizeof code));
    if (!query.exec()) {
        connection.fail(query.lastError());
        return std::nullopt;
    }
    std::vector<ServerCard> cards;
    while (query.next())
        if (auto card = cardFrom(query))
            cards.push_back(*card);
    return cards;
}

// Only card and used are set here; the new revision, the user and the time come back from the
// server through RETURNING. With fromRevision 5 and the slot at 6, the UPDATE matches no row and
// changes nothing.
ServerSave saveServerCard(ServerConnection& connection, int slot, const Card& card,
                          qint64 fromRevision)
{
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("UPDATE k5t.cards SET card = ?, used = ? "
                                 "WHERE slot = ? AND revision = ? RETURNING %1")
                      .arg(kColumns));
    query.addBindValue(cardBlob(card));
    query.addBindValue(isCardUsed(card));
    query.addBindValue(slot);
    query.addBindValue(fromRevision);
    if (!query.exec())
        return failed(connection, query);
    if (query.next()) {
        if (auto saved = cardFrom(query))
            return {ServerSave::Outcome::Saved, *saved};
        return failed(connection, query);
    }
    // No row was changed, so the card is read in a second statement. It may be newer than the save
    // that got in the way; a next try must start from the revision returned here.
    const std::optional<ServerCard> theirs = readServerCard(connection, slot);
    if (!theirs)
        return {};
    return {ServerSave::Outcome::Conflict, *theirs};
}

ServerSave saveNewServerCard(ServerConnection& connection, const Card& card)
{
    // Choosing the lowest free slot and filling it is one statement, so no other save can take the
    // slot in between.
    QSqlQuery query(connection.database());
    // SKIP LOCKED: a slot another client is taking right now is passed over, not waited for.
    query.prepare(QStringLiteral("UPDATE k5t.cards SET card = ?, used = true WHERE slot = "
                                 "(SELECT slot FROM k5t.cards WHERE NOT used ORDER BY slot "
                                 "LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING %1")
                      .arg(kColumns));
    query.addBindValue(cardBlob(card));
    if (!query.exec())
        return failed(connection, query);
    // No slot that is both free and unlocked was found; the default ServerCard carries slot -1.
    if (!query.next())
        return {ServerSave::Outcome::Conflict, ServerCard{}};
    if (auto saved = cardFrom(query))
        return {ServerSave::Outcome::Saved, *saved};
    return failed(connection, query);
}

// The columns are spelled out in the order of kColumns, as cardFrom() expects. A row whose card
// has the wrong length is left out of the list.
std::vector<CardRevision> serverCardRevisions(ServerConnection& connection, int slot)
{
    std::vector<CardRevision> revisions;
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT slot, revision, changed_by, changed_at, card "
                       "FROM k5t.card_revisions WHERE slot = ? ORDER BY revision"));
    query.addBindValue(slot);
    if (!query.exec()) {
        connection.fail(query.lastError());
        return revisions;
    }
    while (query.next())
        if (const auto kept = cardFrom(query))
            revisions.push_back({static_cast<int>(kept->revision), kept->changedAt.toUTC(),
                                 kept->changedBy, kept->card});
    return revisions;
}

// The time is shown in this computer's zone, and the slot as the row the installer sees.
QString conflictText(const ServerCard& theirs)
{
    return QStringLiteral(
               "Карточку в строке %1 уже изменил %2 %3 (редакция %4); ваши изменения "
               "не сохранены.")
        .arg(rowOfSlot(theirs.slot))
        .arg(theirs.changedBy, dateTimeText(theirs.changedAt.toLocalTime()))
        .arg(theirs.revision);
}

}  // namespace k5t
