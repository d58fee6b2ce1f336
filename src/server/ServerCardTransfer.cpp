#include "ServerCardTransfer.h"

#include "ServerConnection.h"
#include "ServerSchema.h"
#include "records/CardBlob.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>

namespace k5t {

namespace {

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
    query.prepare(QStringLiteral("UPDATE k5t.cards SET card = ?, used = ? WHERE slot = ?"));
    for (std::size_t slot = 0; slot < cards.size(); ++slot) {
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
    query.prepare(QStringLiteral("UPDATE k5t.new_card_template SET card = ?"));
    query.addBindValue(cardBlob(newCardTemplate));
    if (!query.exec()) {
        connection.fail(query.lastError());
        return false;
    }
    return true;
}

}  // namespace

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
    if (!holdsNoCard(query, connection) || !putCards(query, cards, newCardTemplate, connection)) {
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
    bool read = query.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"))
                && query.exec(QStringLiteral("SELECT slot, card FROM k5t.cards ORDER BY slot"));
    while (read && query.next()) {
        const int slot = query.value(0).toInt();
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
