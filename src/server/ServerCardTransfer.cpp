/*
 * Moves a whole card base between memory and the server, where an index in the span is the slot
 * number in k5t.cards. Import and export both demand exactly the latest schema version, then work
 * inside one transaction. Import also demands an untouched base, and any failed step rolls back
 * all of its writes. The search for shared device codes needs no server and only reports what it
 * finds.
 */
#include "ServerCardTransfer.h"

#include "ServerConnection.h"
#include "ServerSchema.h"
#include "records/CardBlob.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>
#include <map>

namespace k5t {

namespace {

// The size is checked before the raw copy, so a NULL or short value leaves the card untouched.
bool cardFrom(const QVariant& value, Card& card)
{
    const QByteArray bytes = value.toByteArray();
    if (bytes.size() != static_cast<qsizetype>(kCardSize))
        return false;
    std::memcpy(&card, bytes.constData(), kCardSize);
    return true;
}

bool atLatestSchema(ServerConnection& connection)
{
    const int version = serverSchemaVersion(connection);
    // serverSchemaVersion has already recorded the error here; 0 is a different answer, a base
    // with no schema_version table.
    if (version < 0)
        return false;
    if (version != latestServerSchemaVersion()) {
        connection.fail(version == 0
                            ? QStringLiteral("В базе на сервере нет карточек: её создаёт k5t-cli "
                                             "db init.")
                            : QStringLiteral("Базу карточек на сервере нужно обновить: k5t-cli db "
                                             "init (администратор)."));
        return false;
    }
    return true;
}

// The revision decides, not the content: a trigger raises it on each update, so a slot written and
// later cleared still counts as taken. The locks sit in a subquery because PostgreSQL refuses FOR
// UPDATE beside an aggregate; they last until the caller's transaction ends.
bool holdsNoCard(QSqlQuery& query, ServerConnection& connection)
{
    // Every slot locked: a save slipping in between this look and the import waits for it.
    if (!query.exec(QStringLiteral("SELECT count(*) FILTER (WHERE revision > 0) FROM "
                                   "(SELECT revision FROM k5t.cards FOR UPDATE) AS locked"))
        || !query.next()) {
        connection.fail(query.lastError());
        return false;
    }
    if (query.value(0).toLongLong() != 0) {
        connection.fail(
            QStringLiteral("База карточек на сервере уже не пуста: импорт делается "
                           "только в новую базу, чтобы ничего не перезаписать."));
        return false;
    }
    return true;
}

bool putCards(QSqlQuery& query, std::span<const Card> cards, const Card& newCardTemplate,
              ServerConnection& connection)
{
    if (!query.prepare(QStringLiteral("UPDATE k5t.cards SET card = ?, used = ? WHERE slot = ?"))) {
        connection.fail(query.lastError());
        return false;
    }
    for (std::size_t slot = 0; slot < cards.size(); ++slot) {
        // The migration already filled every slot with zeros, so skipping an empty one loses
        // nothing and keeps its revision at 0.
        if (isAllZero(cards[slot]))
            continue;
        query.addBindValue(cardBlob(cards[slot]));
        query.addBindValue(isCardUsed(cards[slot]));
        query.addBindValue(static_cast<int>(slot));
        if (!query.exec()) {
            connection.fail(query.lastError());
            return false;
        }
    }
    if (!query.prepare(QStringLiteral("UPDATE k5t.new_card_template SET card = ?"))) {
        connection.fail(query.lastError());
        return false;
    }
    query.addBindValue(cardBlob(newCardTemplate));
    if (!query.exec()) {
        connection.fail(query.lastError());
        return false;
    }
    return true;
}

bool runStatement(QSqlQuery& query, const QString& statement, ServerConnection& connection)
{
    if (query.exec(statement))
        return true;
    connection.fail(query.lastError());
    return false;
}

}  // namespace

// Slots 3 and 7 in use with code 500 and slot 9 with code 600 give one entry: 500 with slots 3 and
// 7. Codes come out ascending, as do the slots within each.
std::vector<SharedDeviceCode> sharedDeviceCodes(std::span<const Card> cards)
{
    std::map<std::uint32_t, std::vector<int>> slotsByCode;
    for (std::size_t slot = 0; slot < cards.size(); ++slot)
        if (isCardUsed(cards[slot]))
            // The packed code is read by value: the map's operator[] takes a reference.
            slotsByCode[std::uint32_t{cards[slot].deviceCode}].push_back(static_cast<int>(slot));
    std::vector<SharedDeviceCode> shared;
    for (auto& [code, sharing] : slotsByCode)
        if (sharing.size() > 1)
            shared.push_back({code, std::move(sharing)});
    return shared;
}

// The setting must be on before putCards runs: the server's device-code trigger then accepts a
// repeated code on a slot still at revision 0. SET LOCAL ends with the transaction, so later saves
// on this connection are checked as usual.
bool importCards(ServerConnection& connection, std::span<const Card> cards,
                 const Card& newCardTemplate)
{
    if (!atLatestSchema(connection))
        return false;
    QSqlDatabase& db = connection.database();
    if (!db.transaction()) {
        connection.fail(db.lastError());
        return false;
    }
    QSqlQuery query(db);
    // A file's cards come in as they are, even two with one device code (sharedDeviceCodes).
    const bool imported =
        holdsNoCard(query, connection)
        && runStatement(query, QStringLiteral("SET LOCAL k5t.import_keeps_duplicate_codes = on"),
                        connection)
        && putCards(query, cards, newCardTemplate, connection);
    if (!imported) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        connection.fail(db.lastError());
        return false;
    }
    return true;
}

bool exportCards(ServerConnection& connection, std::span<Card> cards, Card& newCardTemplate)
{
    if (!atLatestSchema(connection))
        return false;
    QSqlDatabase& db = connection.database();
    // One snapshot: slots and template as they were at one moment.
    if (!db.transaction()) {
        connection.fail(db.lastError());
        return false;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // PostgreSQL accepts a change of isolation level only before the transaction's first query. At
    // READ COMMITTED each SELECT would see its own snapshot.
    bool read = query.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"))
                && query.exec(QStringLiteral("SELECT slot, card FROM k5t.cards ORDER BY slot"));
    while (read && query.next()) {
        const int slot = query.value(0).toInt();
        // A slot outside the span or a card of the wrong size ends the loop. Cards copied before
        // that stay in the span, so its contents count only when the function returns true.
        read = slot >= 0 && static_cast<std::size_t>(slot) < cards.size()
               && cardFrom(query.value(1), cards[static_cast<std::size_t>(slot)]);
    }
    read = read && query.exec(QStringLiteral("SELECT card FROM k5t.new_card_template"))
           && query.next() && cardFrom(query.value(0), newCardTemplate);
    if (!read) {
        connection.fail(query.lastError());
        db.rollback();
        return false;
    }
    db.commit();
    return true;
}

}  // namespace k5t
