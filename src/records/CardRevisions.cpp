/*
 * Stores each card version as a numbered row holding the card's raw bytes, and reads those rows
 * back. A save calls keep, which compares the card on disk with the newest row and adds up to two
 * rows; list, find and newest turn rows into CardRevision values. Errors are handed to the shared
 * RecordsDatabase, so an empty result can mean either no rows or a failed read.
 */
#include "CardRevisions.h"

#include "CardBlob.h"
#include "RecordsDatabase.h"
#include "data/DayDate.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>

namespace k5t {

namespace {

// revisionFrom reads these columns by position, so their order here and the indexes there must
// change together.
const QString kColumns = QStringLiteral("revision, saved_utc, saved_by, card");

std::optional<CardRevision> revisionFrom(const QSqlQuery& query)
{
    const QByteArray bytes = query.value(3).toByteArray();
    // The bytes are copied straight into a Card, so a blob of another size is refused before the
    // copy could read past its end or fill the card in part.
    if (bytes.size() != static_cast<qsizetype>(kCardSize))
        return std::nullopt;
    CardRevision revision;
    revision.number = query.value(0).toInt();
    revision.savedUtc = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs);
    revision.savedBy = query.value(2).toString();
    std::memcpy(&revision.card, bytes.constData(), kCardSize);
    return revision;
}

// SQLite takes a null QString for NULL; the columns hold '' for "unknown".
QString notNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

QString utcText(const QDateTime& moment)
{
    // An invalid moment gives a null text, which notNull turns into the empty text stored for an
    // unknown time.
    return moment.isValid() ? moment.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// What a save compares with: the newest revision's number and bytes only.
const QString kNewestBytes = QStringLiteral(
    "SELECT revision, card FROM card_revisions WHERE slot = ? ORDER BY revision DESC LIMIT 1");

const QString kInsert = QStringLiteral(
    "INSERT INTO card_revisions (slot, revision, saved_utc, saved_by, card) "
    "VALUES (?, ?, ?, ?, ?)");

// Through the statement prepared once for the connection.
bool insertRevision(QSqlQuery& query, int slot, int number, const QString& savedUtc,
                    const QString& savedBy, const Card& card)
{
    query.addBindValue(slot);
    query.addBindValue(number);
    query.addBindValue(notNull(savedUtc));
    query.addBindValue(notNull(savedBy));
    query.addBindValue(cardBlob(card));
    return query.exec();
}

}  // namespace

std::vector<CardRevision> CardRevisions::list(int slot)
{
    std::vector<CardRevision> revisions;
    if (!m_records.isOpen())
        return revisions;
    QSqlQuery query = m_records.query();
    query.prepare(QStringLiteral("SELECT %1 FROM card_revisions WHERE slot = ? ORDER BY revision")
                      .arg(kColumns));
    query.addBindValue(slot);
    if (!query.exec()) {
        m_records.fail(query.lastError());
        return revisions;
    }
    // A row whose blob has the wrong size is skipped, so the numbers in the list can have gaps.
    while (query.next())
        if (auto revision = revisionFrom(query))
            revisions.push_back(std::move(*revision));
    return revisions;
}

std::optional<CardRevision> CardRevisions::find(int slot, int number)
{
    if (!m_records.isOpen())
        return std::nullopt;
    QSqlQuery query = m_records.query();
    query.prepare(QStringLiteral("SELECT %1 FROM card_revisions WHERE slot = ? AND revision = ?")
                      .arg(kColumns));
    query.addBindValue(slot);
    query.addBindValue(number);
    if (!query.exec()) {
        m_records.fail(query.lastError());
        return std::nullopt;
    }
    return query.next() ? revisionFrom(query) : std::nullopt;
}

std::optional<CardRevision> CardRevisions::newest(int slot)
{
    if (!m_records.isOpen())
        return std::nullopt;
    QSqlQuery query = m_records.query();
    query.prepare(QStringLiteral("SELECT %1 FROM card_revisions WHERE slot = ? "
                                 "ORDER BY revision DESC LIMIT 1")
                      .arg(kColumns));
    query.addBindValue(slot);
    if (!query.exec()) {
        m_records.fail(query.lastError());
        return std::nullopt;
    }
    return query.next() ? revisionFrom(query) : std::nullopt;
}

bool CardRevisions::keep(int slot, const Card& onDisk, const Card& saved, const QString& savedBy,
                         const QDateTime& nowUtc)
{
    // The statements are the connection's own, prepared once: a save pays for no parsing.
    return m_records.write([&](QSqlQuery&) {
        QSqlQuery& newest = m_records.prepared(kNewestBytes);
        newest.addBindValue(slot);
        if (!newest.exec()) {
            m_records.fail(newest.lastError());
            return false;
        }
        // With no revision kept, the comparison starts from number 0 and an empty card. An empty
        // slot on disk then needs no revision of its own, and the first card saved to it becomes
        // revision 1.
        int number = 0;
        Card before{};
        if (newest.next()) {
            number = newest.value(0).toInt();
            const QByteArray bytes = newest.value(1).toByteArray();
            if (bytes.size() == static_cast<qsizetype>(kCardSize))
                std::memcpy(&before, bytes.constData(), kCardSize);
        }
        // Ends the select before the inserts, so the shared statement keeps no read open and can
        // be run again.
        newest.finish();
        QSqlQuery& insert = m_records.prepared(kInsert);
        // With revision 4 kept and a different card on disk, the disk's card becomes 5 and the
        // saved one 6. Without this step the version being overwritten would be lost from the
        // history.
        if (!sameBytes(onDisk, before)) {
            if (!insertRevision(insert, slot, ++number, utcText(dateTimeFromDays(onDisk.changedAt)),
                                QString(), onDisk)) {
                m_records.fail(insert.lastError());
                return false;
            }
        }
        // By now the card on disk equals the newest revision, so an equal saved card adds nothing.
        if (sameBytes(saved, onDisk))
            return true;
        if (!insertRevision(insert, slot, ++number, utcText(nowUtc), savedBy, saved)) {
            m_records.fail(insert.lastError());
            return false;
        }
        return true;
    });
}

}  // namespace k5t
