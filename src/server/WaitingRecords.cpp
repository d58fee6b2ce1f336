/*
 * Carries journal entries and device checks from the local records file to the server, and puts a
 * new journal entry into that file when the server is away. A move opens both databases, then
 * takes the entries and after them the checks; each is looked up on the server, added or updated
 * there, and only then deleted locally. All local deletes run inside one write on the file. A
 * process-wide set of held checks, shared by the move and the recorders, keeps a move off checks
 * still being written.
 */
#include "WaitingRecords.h"

#include "records/ControlSessionJournal.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace k5t {

namespace {

// Guards heldChecks(); whoever reads or changes that set locks this first.
std::mutex& heldChecksMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Keyed by file as well as id, as an id is told apart only within its own file. The file name is
// compared as text, so holder and mover must spell it alike.
std::set<std::pair<QString, qint64>>& heldChecks()
{
    static std::set<std::pair<QString, qint64>> held;
    return held;
}

bool isHeld(const QString& file, qint64 localId)
{
    const std::lock_guard lock(heldChecksMutex());
    return heldChecks().count({file, localId}) > 0;
}

// An entry moved before, by a program stopped before it cleared its file.
bool entryOnServer(RecordsDatabase& server, const JournalEntry& entry)
{
    QSqlQuery query = server.query();
    query.prepare(QStringLiteral(
        "SELECT id FROM device_jobs WHERE time_utc = ? AND operation = ? AND cable = ? "
        "AND image_id = ? AND done_by = current_user LIMIT 1"));
    query.addBindValue(entry.timeUtc.toUTC().toString(Qt::ISODateWithMs));
    query.addBindValue(operationKeyword(entry.operation));
    // A null QString would be bound as SQL NULL, and `cable = NULL` matches no row, so an entry
    // without a cable would never be found again.
    query.addBindValue(entry.cable.isNull() ? QStringLiteral("") : entry.cable);
    query.addBindValue(entry.imageId.isNull() ? QStringLiteral("") : entry.imageId);
    return query.exec() && query.next();
}

// The same check on the server: moved before, or begun there before the server went away.
std::optional<qint64> checkOnServer(RecordsDatabase& server, const ControlSession& check)
{
    QSqlQuery query = server.query();
    // Start time, device code and row identify a check here, as its id in the file means nothing
    // on the server. With several matches the lowest id is taken.
    query.prepare(QStringLiteral(
        "SELECT id FROM control_sessions WHERE started_ms = ? AND device_code = ? AND row = ? "
        "AND done_by = current_user ORDER BY id LIMIT 1"));
    query.addBindValue(check.startedAtMs);
    query.addBindValue(qint64{check.deviceCode});
    query.addBindValue(check.row);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

bool deleteRows(QSqlQuery& query, const QStringList& tables, const QString& column, qint64 id)
{
    for (const QString& table : tables) {
        // Placeholders cannot stand for table or column names, so these go into the text; callers
        // pass only literals.
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column));
        query.addBindValue(id);
        if (!query.exec())
            return false;
    }
    return true;
}

// Rows that carry the check's session_id go first and the check itself last, so none is left
// pointing at a deleted check.
bool forgetCheck(QSqlQuery& query, qint64 localId)
{
    return deleteRows(
               query,
               {QStringLiteral("control_loop_changes"), QStringLiteral("control_sim_changes"),
                QStringLiteral("control_output_commands"), QStringLiteral("control_keys_seen"),
                QStringLiteral("control_link_problems"), QStringLiteral("control_session_facts")},
               QStringLiteral("session_id"), localId)
           && deleteRows(query, {QStringLiteral("control_sessions")}, QStringLiteral("id"),
                         localId);
}

// How a move of one entry or check ended.
enum class Moved {
    // On the server and deleted from the file.
    Here,
    // Still in the file; the loop goes on to the next one.
    Refused,
    // The server is away or the local delete failed; the loop ends.
    Stopped
};

// After the server did not take one: a refusal is its answer about that one alone, and the move
// goes on; a server away stops the whole move.
Moved refusedOrStopped(const RecordsDatabase& server, WaitingMove& move)
{
    if (server.problemKind() == RecordsProblem::ServerAway)
        return Moved::Stopped;
    ++move.refused;
    // Each refusal overwrites the text, so after three of them `refused` is 3 and `problem` tells
    // of the last.
    move.problem = server.problem();
    return Moved::Refused;
}

// Works on a copy, so that entry.id is still the file's id for the delete, whatever add() does to
// what it is given.
Moved moveEntry(RecordsDatabase& server, QSqlQuery& query, const JournalEntry& entry,
                WaitingMove& move)
{
    JournalEntry copy = entry;
    if (!entryOnServer(server, copy) && !ProgrammingJournal(server).add(copy))
        return refusedOrStopped(server, move);
    if (!deleteRows(query, {QStringLiteral("device_jobs")}, QStringLiteral("id"), entry.id))
        return Moved::Stopped;
    ++move.moved;
    return Moved::Here;
}

// Oldest first, so that the server numbers them in the order they were made.
bool moveEntries(RecordsDatabase& local, RecordsDatabase& server, QSqlQuery& query,
                 WaitingMove& move)
{
    std::vector<JournalEntry> entries = ProgrammingJournal(local).entries();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (moveEntry(server, query, *entry, move) == Moved::Stopped)
            return false;
    }
    return true;
}

// Takes the check by value because its id changes from the file's to the server's on the way;
// localId keeps the first for the facts and the delete.
Moved moveCheck(ControlSessionJournal& localChecks, RecordsDatabase& server, QSqlQuery& query,
                ControlSession check, WaitingMove& move)
{
    ControlSessionJournal serverChecks(server);
    const qint64 localId = check.id;
    const std::optional<FixedCheckFacts> facts = localChecks.fixedFacts(localId);
    // 0 stands for "not on the server" and leads to add(). A check found there, say as 17, is
    // updated as 17 instead of being added twice.
    check.id = checkOnServer(server, check).value_or(0);
    if (!(check.id != 0 ? serverChecks.update(check) : serverChecks.add(check)))
        return refusedOrStopped(server, move);
    // If the facts are refused, the check row is already on the server but the local one stays;
    // the next move finds it and takes the update path.
    if (facts && !serverChecks.fixFacts(check.id, *facts))
        return refusedOrStopped(server, move);
    if (!forgetCheck(query, localId))
        return Moved::Stopped;
    ++move.moved;
    return Moved::Here;
}

bool moveChecks(const QString& file, RecordsDatabase& local, RecordsDatabase& server,
                QSqlQuery& query, WaitingMove& move)
{
    ControlSessionJournal localChecks(local);
    for (const ControlSession& check : localChecks.everyCheck()) {
        // Skipped without being counted as refused; a move after its release takes it.
        if (isHeld(file, check.id))
            continue;
        if (moveCheck(localChecks, server, query, check, move) == Moved::Stopped)
            return false;
    }
    return true;
}

}  // namespace

// The sentence's verb is feminine, so `what` must be a feminine noun such as "Запись журнала".
// Both texts are filled in by one arg() call, so a percent sign in the server's text is not taken
// for a marker.
QString keptHereText(const QString& what, const QString& serverProblem)
{
    return QStringLiteral(
               "%1\n\n%2 сохранена на этом компьютере и будет перенесена на сервер, "
               "как только он станет доступен.")
        .arg(serverProblem, what);
}

WaitingMove moveWaitingRecords(const RecordsPlace& place)
{
    if (!place.server || place.file.isEmpty() || !QFileInfo::exists(place.file))
        return {};
    RecordsDatabase local(place.file);
    if (!local.isOpen())
        return WaitingMove{.problem = local.problem()};
    RecordsDatabase server(place);
    if (!server.isOpen())
        return WaitingMove{.problem = server.problem()};
    WaitingMove move;
    bool whole = true;
    // What moved is cleared from the file even when the server stopped taking the rest.
    const bool cleared = local.write([&](QSqlQuery& query) {
        // When the entries stop, the && leaves the checks untried.
        whole = moveEntries(local, server, query, move)
                && moveChecks(place.file, local, server, query, move);
        return true;
    });
    // A stop after a refusal keeps the refusal's text. Without one, a server that reports no
    // problem means that the local delete failed, so the file's problem is told.
    if (!whole && move.problem.isEmpty())
        move.problem =
            server.problemKind() == RecordsProblem::None ? local.problem() : server.problem();
    else if (!cleared)
        move.problem = local.problem();
    return move;
}

QString waitingMoveText(const WaitingMove& move)
{
    if (move.refused == 0)
        return {};
    // The first arg() fills %1 with the count and the second %2 with the reason; swapping them
    // would swap the texts.
    return QStringLiteral(
               "Сервер не принял записи журнала и проверки, ожидавшие переноса на этом "
               "компьютере (%1):\n%2\n\nОни остаются на этом компьютере; перенос будет "
               "повторён при следующем подключении к серверу.")
        .arg(move.refused)
        .arg(move.problem);
}

bool addJournalEntryOrKeepIt(RecordsDatabase& records, const RecordsPlace& place,
                             JournalEntry& entry, QString& problem, bool& keptHere)
{
    keptHere = false;
    if (ProgrammingJournal(records).add(entry))
        return true;
    problem = records.problem();
    // Only an absent server sends the entry to the file; a refusal goes back to the caller as a
    // failure.
    if (records.problemKind() != RecordsProblem::ServerAway || place.file.isEmpty())
        return false;
    RecordsDatabase local(place.file);
    // The caller's entry is left alone, so it cannot pick up an id from the waiting file.
    JournalEntry copy = entry;
    if (!ProgrammingJournal(local).add(copy)) {
        problem += QStringLiteral("\n") + local.problem();
        return false;
    }
    keptHere = true;
    problem = keptHereText(QStringLiteral("Запись журнала"), problem);
    return true;
}

// Holds are not counted: holding a check twice still takes one release.
void holdWaitingCheck(const QString& file, qint64 localId)
{
    const std::lock_guard lock(heldChecksMutex());
    heldChecks().insert({file, localId});
}

// Releasing a check that is not held does nothing.
void releaseWaitingCheck(const QString& file, qint64 localId)
{
    const std::lock_guard lock(heldChecksMutex());
    heldChecks().erase({file, localId});
}

}  // namespace k5t
