/*
 * Keeps the journal in the device_jobs table through a RecordsDatabase that the caller owns. An
 * added entry is bound and inserted inside the database's write(), which commits it or rolls it
 * back. Every lookup passes a WHERE clause and its values to select(), which turns rows into
 * entries, newest first. Failures end up in the database's problem state, so an empty result alone
 * does not tell "nothing found" from "could not read".
 */
#include "ProgrammingJournal.h"

#include "RecordsDatabase.h"
#include "data/DayDate.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace k5t {

namespace {

// entryFromQuery() reads these by position, 0 for id to 13 for cable. A new column must go in at
// the same place in both, and done_by follows at 14.
const QString kColumns = QStringLiteral(
    "id, time_utc, time_local, operation, row, card_number, device_code, object_name, outcome, "
    "reason, image, image_id, firmware_version, cable");

QVariant optionalRow(int row)
{
    // Row 0 means no card and is stored as a typed NULL, so a search for row = 0 finds none of
    // these entries.
    return row > 0 ? QVariant(row) : QVariant(QMetaType(QMetaType::Int));
}

QVariant optionalCode(std::optional<std::uint32_t> code)
{
    // Widened to 64 bits because a code such as 4294967295 does not fit a signed 32-bit integer.
    // Code 0 is a value and is stored as 0; only a missing code becomes NULL.
    return code ? QVariant(qint64{*code}) : QVariant(QMetaType(QMetaType::LongLong));
}

QVariant optionalBytes(const QByteArray& bytes)
{
    // An empty image becomes NULL, which is what the image IS NOT NULL conditions below rely on.
    return bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes);
}

// Qt binds a null QString as NULL; the journal's texts are never NULL, only empty.
QString notNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// A file's journal names nobody: only a server's has `done_by`.
JournalEntry entryFromQuery(const QSqlQuery& query, bool withDoneBy)
{
    JournalEntry entry;
    entry.id = query.value(0).toLongLong();
    entry.timeUtc = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs);
    entry.localTimeText = query.value(2).toString();
    // An unknown word falls back to Programming here and to Failed for the outcome, so an
    // unreadable outcome never passes for a success.
    entry.operation =
        operationFromKeyword(query.value(3).toString()).value_or(JournalOperation::Programming);
    entry.row = query.value(4).isNull() ? 0 : query.value(4).toInt();
    entry.cardNumber = query.value(5).toString();
    // NULL leaves the code unset, which keeps "no image read" apart from a device whose code is 0.
    if (!query.value(6).isNull())
        entry.deviceCode = static_cast<std::uint32_t>(query.value(6).toLongLong());
    entry.objectName = query.value(7).toString();
    entry.outcome = outcomeFromKeyword(query.value(8).toString()).value_or(JournalOutcome::Failed);
    entry.reason = query.value(9).toString();
    entry.image = query.value(10).toByteArray();
    entry.imageId = query.value(11).toString();
    entry.firmwareVersion = query.value(12).toString();
    entry.cable = query.value(13).toString();
    if (withDoneBy)
        entry.doneBy = query.value(14).toString();
    return entry;
}

}  // namespace

// Both times come from one clock reading, so the stored UTC moment and the text shown to the user
// cannot drift apart.
void stampEntryTime(JournalEntry& entry, const QDateTime& localNow)
{
    entry.timeUtc = localNow.toUTC();
    entry.localTimeText = dateTimeText(localNow);
}

bool ProgrammingJournal::add(JournalEntry& entry)
{
    // Returning false from this lambda rolls the transaction back. The values must be bound in the
    // order of the column list, as the placeholders have no names.
    return m_records.write([this, &entry](QSqlQuery& query) {
        query.prepare(QStringLiteral(
            "INSERT INTO device_jobs (time_utc, time_local, operation, row, card_number, "
            "device_code, object_name, outcome, reason, image, image_id, firmware_version, cable) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        query.addBindValue(entry.timeUtc.toUTC().toString(Qt::ISODateWithMs));
        query.addBindValue(notNull(entry.localTimeText));
        query.addBindValue(operationKeyword(entry.operation));
        query.addBindValue(optionalRow(entry.row));
        query.addBindValue(notNull(entry.cardNumber));
        query.addBindValue(optionalCode(entry.deviceCode));
        query.addBindValue(notNull(entry.objectName));
        query.addBindValue(outcomeKeyword(entry.outcome));
        query.addBindValue(notNull(entry.reason));
        query.addBindValue(optionalBytes(entry.image));
        query.addBindValue(notNull(entry.imageId));
        query.addBindValue(notNull(entry.firmwareVersion));
        query.addBindValue(notNull(entry.cable));
        if (!query.exec())
            return false;
        // Asked for within the transaction and after the insert, because on a server it runs
        // SELECT lastval() on this same query. An id of 0 counts as failure and undoes the insert.
        // The commit comes later, so the id holds only when add() returns true.
        entry.id = m_records.insertedId(query);
        return entry.id != 0;
    });
}

std::vector<JournalEntry> ProgrammingJournal::select(const QString& condition,
                                                     const QVariantList& values, int limit)
{
    std::vector<JournalEntry> found;
    if (!m_records.readyToRead())
        return found;
    QSqlQuery query = m_records.query();
    // Rows are read once from first to last, so the driver need not cache them with their images.
    query.setForwardOnly(true);
    const QString limited = limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString();
    const QString columns =
        m_records.namesWhoDidTheWork() ? kColumns + QStringLiteral(", done_by") : kColumns;
    // The condition becomes part of the SQL text, so it must be fixed text with a ? for each
    // value. Ids grow with each entry, so descending id gives newest first, and LIMIT 1 gives the
    // latest match.
    query.prepare(QStringLiteral("SELECT %1 FROM device_jobs %2 ORDER BY id DESC%3")
                      .arg(columns, condition, limited));
    for (const QVariant& value : values)
        query.addBindValue(value);
    // On a server, fail() also marks the connection unusable, and the next read or write opens a
    // new one.
    if (!query.exec()) {
        m_records.fail(query.lastError());
        return found;
    }
    while (query.next())
        found.push_back(entryFromQuery(query, m_records.namesWhoDidTheWork()));
    return found;
}

std::vector<JournalEntry> ProgrammingJournal::entries()
{
    return select({}, {});
}

std::vector<JournalEntry> ProgrammingJournal::entriesOfCard(int row,
                                                            std::optional<std::uint32_t> deviceCode)
{
    if (!deviceCode)
        return select(QStringLiteral("WHERE row = ?"), {row});
    // An entry that matches both by row and by code is still returned once.
    return select(QStringLiteral("WHERE row = ? OR device_code = ?"), {row, qint64{*deviceCode}});
}

std::optional<JournalEntry> ProgrammingJournal::lastSuccessfulWrite(std::uint32_t deviceCode)
{
    std::vector<JournalEntry> found =
        select(QStringLiteral("WHERE device_code = ? AND operation = 'program' AND outcome = 'ok' "
                              "AND image IS NOT NULL"),
               {qint64{deviceCode}}, 1);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::optional<JournalEntry> ProgrammingJournal::lastSuccessfulRead(std::uint32_t deviceCode,
                                                                   int row)
{
    // The second value switches the row test on or off. Code 7 binds 1, so 1 <> 0 holds and the
    // row is ignored; code 0 binds 0, so only reads with the given row match.
    std::vector<JournalEntry> found =
        select(QStringLiteral("WHERE device_code = ? AND (? <> 0 OR row = ?) "
                              "AND operation = 'read' AND outcome = 'ok' AND image IS NOT NULL"),
               {qint64{deviceCode}, deviceCode != 0 ? 1 : 0, row}, 1);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

}  // namespace k5t
