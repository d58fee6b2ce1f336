/*
 * Stores control sessions in SQL tables and reads them back: one header row in control_sessions,
 * and the lists of loop, SIM, key, command and problem entries in tables tied to it by session id.
 * add writes a new session and gives it its id, which update and fixFacts then need. update
 * appends to the lists that grow and rewrites the two whose entries can change. The lookups by
 * device go through ofDevice to select, which reads the headers first and then fills each session
 * through readDetails. Facts fixed for a check are kept apart, in control_session_facts.
 */
#include "ControlSessionJournal.h"

#include "CardBlob.h"
#include "RecordsDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace k5t {

namespace {

QVariant optionalMs(const std::optional<qint64>& ms)
{
    // A QVariant that has a type but no value binds as SQL NULL, which keeps "no time" apart from
    // a time of 0.
    return ms ? QVariant(*ms) : QVariant(QMetaType(QMetaType::LongLong));
}

// NULL: nobody was asked; otherwise what the installer said.
QVariant answerValue(InstallerAnswer answer)
{
    // The numbers are the stored form and answerOf reads them back, so the two switches must
    // agree. 0 is a real answer, which is why None leaves the switch and becomes NULL.
    switch (answer) {
    case InstallerAnswer::None: break;
    case InstallerAnswer::DoesNotWork: return 0;
    case InstallerAnswer::Works: return 1;
    case InstallerAnswer::NotInspected: return 2;
    }
    return QVariant(QMetaType(QMetaType::Int));
}

InstallerAnswer answerOf(const QVariant& value)
{
    // NULL has to be tested before the number is read: toInt() of a NULL gives 0, which would turn
    // "nobody was asked" into "does not work".
    if (value.isNull())
        return InstallerAnswer::None;
    switch (value.toInt()) {
    case 0: return InstallerAnswer::DoesNotWork;
    case 1: return InstallerAnswer::Works;
    case 2: return InstallerAnswer::NotInspected;
    // A number this code does not know reads as no answer.
    default: return InstallerAnswer::None;
    }
}

// A text never set is a null QString, which would bind as SQL NULL where the columns want text: a
// card without number or name is stored with empty ones.
QString textOrEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

bool insertSession(QSqlQuery& query, const ControlSession& session)
{
    query.prepare(QStringLiteral(
        "INSERT INTO control_sessions (started_utc, started_ms, ended_ms, row, card_number, "
        "device_code, object_name, answers) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // The start is stored twice from the same value, as UTC text and as milliseconds; select reads
    // back the milliseconds.
    query.addBindValue(
        QDateTime::fromMSecsSinceEpoch(session.startedAtMs, Qt::UTC).toString(Qt::ISODateWithMs));
    query.addBindValue(session.startedAtMs);
    query.addBindValue(session.endedAtMs);
    query.addBindValue(session.row);
    query.addBindValue(textOrEmpty(session.cardNumber));
    // The code is an unsigned 32-bit number, so it is widened to a signed 64-bit one: 3000000000
    // would not fit a signed 32-bit integer.
    query.addBindValue(qint64{session.deviceCode});
    query.addBindValue(textOrEmpty(session.objectName));
    query.addBindValue(session.answers);
    return query.exec();
}

// One prepared insert run for each item: `bind` adds the item's values after the session id.
template <typename Item, typename Bind>
bool insertEach(QSqlQuery& query, const QString& sql, qint64 sessionId,
                const std::vector<Item>& items, Bind bind)
{
    // An empty list succeeds without preparing a statement.
    if (items.empty())
        return true;
    query.prepare(sql);
    for (const Item& item : items) {
        // Values are bound by position, so the session id must come first in the SQL and `bind`
        // must add the rest in column order. After each exec() binding starts again at the first
        // placeholder.
        query.addBindValue(sessionId);
        bind(item);
        if (!query.exec())
            return false;
    }
    return true;
}

// The items of a list that the table does not hold yet: it holds the first ones, in order.
template <typename Item>
std::optional<std::vector<Item>> itemsNotStored(QSqlQuery& query, const QString& table,
                                                qint64 sessionId, const std::vector<Item>& items)
{
    // A table name cannot be a bound value, so it is put into the SQL text; the callers pass fixed
    // names.
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE session_id = ?").arg(table));
    query.addBindValue(sessionId);
    if (!query.exec() || !query.next())
        return std::nullopt;
    // The row count serves as the index of the first new item: with 3 rows stored and 5 items in
    // the list, items 3 and 4, counted from 0, are returned. If the table holds more rows than the
    // list has items, the minimum keeps the start inside the list and nothing is returned.
    const auto stored = static_cast<std::size_t>(query.value(0).toLongLong());
    return std::vector<Item>(
        items.begin() + static_cast<std::ptrdiff_t>(std::min(stored, items.size())), items.end());
}

bool insertLoops(QSqlQuery& query, qint64 id, const std::vector<LoopSample>& loops)
{
    return insertEach(query,
                      QStringLiteral("INSERT INTO control_loop_changes (session_id, at_ms, "
                                     "loop1_ohms, loop2_ohms) VALUES (?, ?, ?, ?)"),
                      id, loops, [&](const LoopSample& sample) {
                          query.addBindValue(sample.atMs);
                          query.addBindValue(int{sample.ohms[0]});
                          query.addBindValue(int{sample.ohms[1]});
                      });
}

bool insertSims(QSqlQuery& query, qint64 id, const std::vector<SimSample>& sims)
{
    return insertEach(query,
                      QStringLiteral("INSERT INTO control_sim_changes (session_id, at_ms, sim) "
                                     "VALUES (?, ?, ?)"),
                      id, sims, [&](const SimSample& sample) {
                          query.addBindValue(sample.atMs);
                          query.addBindValue(sample.sim);
                      });
}

bool insertKeys(QSqlQuery& query, qint64 id, const std::vector<SeenKey>& keys)
{
    return insertEach(query,
                      QStringLiteral("INSERT INTO control_keys_seen (session_id, at_ms, code, "
                                     "subscriber) VALUES (?, ?, ?, ?)"),
                      id, keys, [&](const SeenKey& key) {
                          query.addBindValue(key.atMs);
                          // The code is stored as text, and readDetails parses it back with
                          // keyCodeFromTyped, so the two conversions must remain a pair.
                          query.addBindValue(keyCodeTypedText(key.code));
                          query.addBindValue(key.subscriber);
                      });
}

// Writes the two lists that update replaces as a whole. They are kept together so that add and
// rewriteCommandsAndProblems share the same inserts.
bool insertCommandsAndProblems(QSqlQuery& query, const ControlSession& session)
{
    const qint64 id = session.id;
    return insertEach(query,
                      QStringLiteral("INSERT INTO control_output_commands (session_id, at_ms, "
                                     "outputs, bits, confirmed_ms, installer_answer) VALUES "
                                     "(?, ?, ?, ?, ?, ?)"),
                      id, session.outputs,
                      [&](const OutputCommand& command) {
                          query.addBindValue(command.atMs);
                          query.addBindValue(int{command.outputs});
                          query.addBindValue(int{command.bits});
                          query.addBindValue(optionalMs(command.confirmedAtMs));
                          query.addBindValue(answerValue(command.answer));
                      })
           && insertEach(query,
                         QStringLiteral("INSERT INTO control_link_problems (session_id, text, "
                                        "timeout, count) VALUES (?, ?, ?, ?)"),
                         id, session.problems, [&](const LinkProblem& problem) {
                             query.addBindValue(textOrEmpty(problem.text));
                             query.addBindValue(problem.timeout ? 1 : 0);
                             query.addBindValue(problem.count);
                         });
}

bool insertDetails(QSqlQuery& query, const ControlSession& session)
{
    // The chain stops at the first insert that fails and passes the failure on to the enclosing
    // write. It needs the session's final id, since each detail row carries it.
    return insertLoops(query, session.id, session.loops)
           && insertSims(query, session.id, session.sims)
           && insertKeys(query, session.id, session.keys)
           && insertCommandsAndProblems(query, session);
}

bool updateHeader(QSqlQuery& query, const ControlSession& session)
{
    // Just the end and the answers are updated; the row, card number, device code, object name and
    // start stay as add wrote them.
    query.prepare(
        QStringLiteral("UPDATE control_sessions SET ended_ms = ?, answers = ? WHERE id = ?"));
    query.addBindValue(session.endedAtMs);
    query.addBindValue(session.answers);
    query.addBindValue(session.id);
    // An id that matches no row is not an SQL error, so the number of changed rows is checked too.
    // Otherwise the steps after this one would store details for a session with no header.
    return query.exec() && query.numRowsAffected() == 1;
}

// Adds the tail of each growing list, so a long session is not written again at every update. This
// works while the lists are just appended to: an edit to an item already stored, or an item put in
// before it, would not reach the table correctly.
bool appendNewChanges(QSqlQuery& query, const ControlSession& session)
{
    const qint64 id = session.id;
    const auto loops =
        itemsNotStored(query, QStringLiteral("control_loop_changes"), id, session.loops);
    if (!loops || !insertLoops(query, id, *loops))
        return false;
    const auto sims =
        itemsNotStored(query, QStringLiteral("control_sim_changes"), id, session.sims);
    if (!sims || !insertSims(query, id, *sims))
        return false;
    const auto keys = itemsNotStored(query, QStringLiteral("control_keys_seen"), id, session.keys);
    return keys && insertKeys(query, id, *keys);
}

// Deletes and inserts again, because a stored command can later gain a confirmation or an answer,
// and a problem's count can rise. A row count, as appendNewChanges uses, would not reveal such
// changes.
bool rewriteCommandsAndProblems(QSqlQuery& query, const ControlSession& session)
{
    for (const QString& table :
         {QStringLiteral("control_output_commands"), QStringLiteral("control_link_problems")}) {
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE session_id = ?").arg(table));
        query.addBindValue(session.id);
        if (!query.exec())
            return false;
    }
    // Runs after both deletes, so no old row remains beside its new copy.
    return insertCommandsAndProblems(query, session);
}

std::uint16_t ohmsValue(const QVariant& value)
{
    return static_cast<std::uint16_t>(value.toUInt());
}

}  // namespace

bool ControlSessionJournal::add(ControlSession& session)
{
    qint64 id = 0;
    const bool stored = m_records.write([&](QSqlQuery& query) {
        if (!insertSession(query, session))
            return false;
        // The id must be taken before the detail inserts, which run on the same query and would
        // replace the last inserted id.
        id = m_records.insertedId(query);
        if (id == 0)
            return false;
        // The details are written from a copy that carries the new id, so the caller's session
        // stays as it was if a later insert fails.
        ControlSession withId = session;
        withId.id = id;
        return insertDetails(query, withId);
    });
    // The caller gets the id once the whole write has succeeded; a session with a new id is
    // therefore one that was stored.
    if (stored)
        session.id = id;
    return stored;
}

bool ControlSessionJournal::update(const ControlSession& session)
{
    // The header goes first, so an unknown session id ends the write before any detail is touched.
    // All three steps share one write.
    return m_records.write([&](QSqlQuery& query) {
        return updateHeader(query, session) && appendNewChanges(query, session)
               && rewriteCommandsAndProblems(query, session);
    });
}

std::optional<ControlSession> ControlSessionJournal::latestOfDevice(std::uint32_t deviceCode,
                                                                    int row)
{
    return newestOfDevice(deviceCode, row, false);
}

std::optional<ControlSession> ControlSessionJournal::unfinishedOfDevice(std::uint32_t deviceCode,
                                                                        int row)
{
    return newestOfDevice(deviceCode, row, true);
}

std::optional<ControlSession> ControlSessionJournal::newestOfDevice(std::uint32_t deviceCode,
                                                                    int row, bool unfinishedOnly)
{
    // ofDevice sorts by falling id, so a limit of 1 yields the session added last. A failed read
    // also gives an empty list, and so the same answer as no session.
    std::vector<ControlSession> newest = ofDevice(deviceCode, row, unfinishedOnly, 1);
    if (newest.empty())
        return std::nullopt;
    return std::move(newest.front());
}

std::vector<ControlSession> ControlSessionJournal::allOfDevice(std::uint32_t deviceCode, int row)
{
    return ofDevice(deviceCode, row, false, -1);
}

std::vector<ControlSession> ControlSessionJournal::everyCheck()
{
    // Sorted by rising id, oldest first, unlike the lists for one device, which start with the
    // newest.
    return select(QStringLiteral("ORDER BY id"), {});
}

// `limit` -1: all of them.
std::vector<ControlSession> ControlSessionJournal::ofDevice(std::uint32_t deviceCode, int row,
                                                            bool unfinishedOnly, int limit)
{
    const QString limited = limit >= 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString();
    // A device code other than 0 is enough to find the device, and the row is ignored. With code 0
    // the row decides as well: code 7 and row 3 bind 7, 1, 3 and match the device in any row,
    // while code 0 and row 3 bind 0, 0, 3 and match just row 3. The last value, when 1, keeps the
    // sessions whose ended_ms is 0, the unfinished ones.
    return select(QStringLiteral("WHERE device_code = ? AND (? <> 0 OR row = ?) "
                                 "AND (? = 0 OR ended_ms = 0) ORDER BY id DESC")
                      + limited,
                  {qint64{deviceCode}, deviceCode != 0 ? 1 : 0, row, unfinishedOnly ? 1 : 0});
}

// Reads the sessions that a given WHERE and ORDER BY tail selects. The tail becomes part of the
// SQL text, while `values` fill its placeholders in order, so their number and order must match.
std::vector<ControlSession> ControlSessionJournal::select(const QString& conditionAndOrder,
                                                          const QVariantList& values)
{
    if (!m_records.readyToRead())
        return {};
    QSqlQuery query = m_records.query();
    // The done_by column is asked for just when the database says it names who did the work. It
    // comes last, so the indexes of the other columns are the same either way.
    const QString doneBy = m_records.namesWhoDidTheWork() ? QStringLiteral(", done_by") : QString();
    query.prepare(QStringLiteral("SELECT id, started_ms, ended_ms, row, card_number, device_code, "
                                 "object_name, answers%1 FROM control_sessions %2")
                      .arg(doneBy, conditionAndOrder));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_records.fail(query.lastError());
        return {};
    }
    std::vector<ControlSession> sessions;
    while (query.next()) {
        ControlSession session;
        session.id = query.value(0).toLongLong();
        session.startedAtMs = query.value(1).toLongLong();
        session.endedAtMs = query.value(2).toLongLong();
        session.row = query.value(3).toInt();
        session.cardNumber = query.value(4).toString();
        session.deviceCode = static_cast<std::uint32_t>(query.value(5).toLongLong());
        session.objectName = query.value(6).toString();
        session.answers = query.value(7).toInt();
        if (m_records.namesWhoDidTheWork())
            session.doneBy = query.value(8).toString();
        sessions.push_back(std::move(session));
    }
    // The details are read after the header query has run to its end. If one session's details
    // fail, the whole result is dropped, so a caller does not get a session cut short by a failed
    // read.
    for (ControlSession& session : sessions) {
        if (!readDetails(session))
            return {};
    }
    return sessions;
}

// Stores the card and the read-back result for a session. When the insert conflicts with a stored
// row, that row stays as it is and the call still returns true, so a repeated call does not alter
// facts already fixed.
bool ControlSessionJournal::fixFacts(qint64 sessionId, const FixedCheckFacts& facts)
{
    if (!m_records.readyToRead())
        return false;
    QSqlQuery query = m_records.query();
    query.prepare(
        QStringLiteral("INSERT INTO control_session_facts (session_id, card, read_back_ms, "
                       "read_back_differences, read_back_version) VALUES (?, ?, ?, ?, ?) "
                       "ON CONFLICT DO NOTHING"));
    query.addBindValue(sessionId);
    query.addBindValue(cardBlob(facts.card));
    query.addBindValue(optionalMs(facts.readBackAtMs));
    // Without a read-back the count and version are NULL as well. A stored 0 would read as a
    // device that was compared and found equal.
    query.addBindValue(facts.readBackAtMs ? QVariant(facts.readBackDifferences)
                                          : QVariant(QMetaType(QMetaType::Int)));
    query.addBindValue(facts.readBackAtMs ? QVariant(textOrEmpty(facts.readBackVersion))
                                          : QVariant(QMetaType(QMetaType::QString)));
    if (!query.exec()) {
        m_records.fail(query.lastError());
        return false;
    }
    return true;
}

// Returns nothing in several cases alike: no facts stored, a failed query, or a card blob of the
// wrong size.
std::optional<FixedCheckFacts> ControlSessionJournal::fixedFacts(qint64 sessionId)
{
    if (!m_records.readyToRead())
        return std::nullopt;
    QSqlQuery query = m_records.query();
    query.prepare(
        QStringLiteral("SELECT card, read_back_ms, read_back_differences, read_back_version "
                       "FROM control_session_facts WHERE session_id = ?"));
    query.addBindValue(sessionId);
    if (!query.exec()) {
        m_records.fail(query.lastError());
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    const QByteArray bytes = query.value(0).toByteArray();
    // The size must match exactly, because the bytes are copied over the Card as they are.
    if (bytes.size() != qsizetype(kCardSize))
        return std::nullopt;
    FixedCheckFacts facts;
    std::memcpy(&facts.card, bytes.constData(), kCardSize);
    // The time alone tells whether there was a read-back, as in fixFacts; when it is NULL the
    // other two columns are not read and keep their defaults.
    if (!query.value(1).isNull()) {
        facts.readBackAtMs = query.value(1).toLongLong();
        facts.readBackDifferences = query.value(2).toInt();
        facts.readBackVersion = query.value(3).toString();
    }
    return facts;
}

// Fills the five lists of a session whose id is already set, appending to whatever they hold, so
// it expects them empty. The first failed query ends the chain and may leave some lists filled;
// select then discards the session.
bool ControlSessionJournal::readDetails(ControlSession& session)
{
    // Runs one select for this session and hands each row to `take`. Each call uses a query of its
    // own and reports its own error.
    const auto each = [&](const QString& sql, const auto& take) {
        QSqlQuery query = m_records.query();
        query.prepare(sql);
        query.addBindValue(session.id);
        if (!query.exec()) {
            m_records.fail(query.lastError());
            return false;
        }
        while (query.next())
            take(query);
        return true;
    };
    // Rows come back by rowid, the order they were inserted in, which restores the order of the
    // list. itemsNotStored relies on that same order when it takes the stored rows for the
    // beginning of the list.
    return each(QStringLiteral("SELECT at_ms, loop1_ohms, loop2_ohms FROM control_loop_changes "
                               "WHERE session_id = ? ORDER BY rowid"),
                [&](const QSqlQuery& q) {
                    session.loops.push_back(
                        {q.value(0).toLongLong(), {ohmsValue(q.value(1)), ohmsValue(q.value(2))}});
                })
           && each(QStringLiteral("SELECT at_ms, sim FROM control_sim_changes "
                                  "WHERE session_id = ? ORDER BY rowid"),
                   [&](const QSqlQuery& q) {
                       session.sims.push_back({q.value(0).toLongLong(), q.value(1).toInt()});
                   })
           && each(QStringLiteral("SELECT at_ms, outputs, bits, confirmed_ms, installer_answer "
                                  "FROM control_output_commands WHERE session_id = ? "
                                  "ORDER BY rowid"),
                   [&](const QSqlQuery& q) {
                       // The command starts without a confirmation time and gets one just when the
                       // column is not NULL, so an unconfirmed command does not read as confirmed
                       // at 0.
                       OutputCommand command{q.value(0).toLongLong(),
                                             static_cast<std::uint8_t>(q.value(1).toUInt()),
                                             static_cast<std::uint8_t>(q.value(2).toUInt()),
                                             std::nullopt, answerOf(q.value(4))};
                       if (!q.value(3).isNull())
                           command.confirmedAtMs = q.value(3).toLongLong();
                       session.outputs.push_back(command);
                   })
           && each(
               QStringLiteral("SELECT at_ms, code, subscriber FROM control_keys_seen "
                              "WHERE session_id = ? ORDER BY rowid"),
               [&](const QSqlQuery& q) {
                   // Text that does not parse as a key code adds no key, and the reading goes on
                   // with the next row.
                   const auto code = keyCodeFromTyped(q.value(1).toString());
                   if (code)
                       session.keys.push_back({q.value(0).toLongLong(), *code, q.value(2).toInt()});
               })
           && each(QStringLiteral("SELECT text, timeout, count FROM control_link_problems "
                                  "WHERE session_id = ? ORDER BY rowid"),
                   [&](const QSqlQuery& q) {
                       // The timeout flag is stored as 1 or 0, and a value other than 0 reads as
                       // true.
                       session.problems.push_back(
                           {q.value(0).toString(), q.value(1).toInt() != 0, q.value(2).toInt()});
                   });
}

}  // namespace k5t
