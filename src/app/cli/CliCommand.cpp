/*
 * Gives a command its card base, records and server connection, each made on first use and then
 * kept in the context for later calls. Most calls lead back to base(), which decides whether the
 * program keeps its own backups and revisions or leaves them to a server. database() also makes
 * the revision keeper, so whatever needs the keeper calls database() first. Failures the command
 * cannot survive are thrown, while journal and revision troubles are printed once and the command
 * goes on.
 */
#include "CliCommand.h"

#include "CliOutput.h"
#include "app/common/CardBases.h"
#include "platform/Clock.h"
#include "records/BackupBeforeWrite.h"
#include "records/CardHistorySource.h"
#include "records/CardRevisions.h"
#include "records/DatabaseBackups.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"
#include "records/RecordsFiles.h"
#include "records/RevisionKeeper.h"
#include "server/ServerAddress.h"
#include "server/ServerConnection.h"
#include "server/WaitingRecords.h"

#include <utility>

namespace k5t::cli {

namespace {

// One clock for the whole process: objects kept in the context get it by reference, so it has to
// outlive them.
const RealClock& realClock()
{
    static const RealClock clock;
    return clock;
}

}  // namespace

// The message sink is made at once, unlike the rest, because saving, history and backups
// dereference it without a check.
CliContext::CliContext(const QCommandLineParser& commandLine, QStringList commandArguments)
    : parser(commandLine),
      arguments(std::move(commandArguments)),
      m_messages(std::make_unique<StderrMessageSink>())
{}

// Defined here, where the types the header only forward-declares are complete; unique_ptr needs
// that to delete them.
CliContext::~CliContext() = default;

QString CliContext::databaseFileName() const
{
    return parser.isSet(QStringLiteral("db")) ? parser.value(QStringLiteral("db"))
                                              : CardDatabase::composeDatabaseFileName();
}

CardBase& CliContext::base()
{
    if (!m_base) {
        CardBaseOpening opening = openCardBase(databaseFileName());
        if (!opening.base)
            throw CommandFailure{opening.problem};
        // Stored only after a good opening, so a failed one leaves m_base empty and a later call
        // opens again.
        m_base = std::move(opening.base);
    }
    return *m_base;
}

// As the window loads it: a server's cards through the server's own optimistic save, one card at
// a time; a file's with a backup before every save and a revision of every card it writes.
CardDatabase& CliContext::database()
{
    if (m_database)
        return *m_database;
    m_database = std::make_unique<CardDatabase>();
    base().attach(*m_database);
    // The keeper is made for a server base too, since history() and revisions() dereference it.
    // There it gets no backup and is not set as the write observer.
    m_revisionKeeper = std::make_unique<RevisionKeeper>(
        *m_database, realClock(), [this](const QString& problem) { tellOnce(problem); },
        base().keepsOwnRevisionsAndBackups() ? backupBeforeWrite() : nullptr);
    if (base().keepsOwnRevisionsAndBackups())
        m_database->setWriteObserver(m_revisionKeeper.get());
    m_database->load();
    if (!m_database->loadProblem().isEmpty())
        throw CommandFailure{m_database->loadProblem()};
    // An unreadable file does not stop the command here; each command decides through
    // unreadableFile() what that means for its result.
    if (const auto& unreadable = m_database->unreadableFile())
        printError(unreadableFileMessage(*unreadable));
    return *m_database;
}

// Must be reached only for a base that keeps its own backups, because backups() throws for others;
// database() checks this before calling.
BackupBeforeWrite* CliContext::backupBeforeWrite()
{
    if (!m_backupBeforeWrite)
        m_backupBeforeWrite = std::make_unique<BackupBeforeWrite>(backups(), *m_messages);
    return m_backupBeforeWrite.get();
}

CardHistorySource& CliContext::history()
{
    if (!m_history) {
        CardDatabase& cards = database();  // makes the revision keeper
        m_history = base().historySource(cards, *m_revisionKeeper, realClock(), *m_messages);
    }
    return *m_history;
}

ServerConnection* CliContext::server()
{
    const QString name = databaseFileName();
    // A file base leaves here with nullptr before its name is read as an address.
    if (!namesServer(name))
        return nullptr;
    if (!m_server) {
        const ServerAddressReading reading = readServerAddress(name);
        if (!reading.address)
            throw CommandFailure{reading.problem};
        m_server = std::make_unique<ServerConnection>(*reading.address);
    }
    // Checked on each call, not just after connecting: the connection is kept even when it failed,
    // so each later call reports the problem again.
    if (!m_server->isOpen())
        throw CommandFailure{m_server->problem()};
    return m_server.get();
}

CardRevisions& CliContext::revisions()
{
    // Called for its side effect: the revision keeper is null until the database has been loaded.
    database();
    return m_revisionKeeper->revisions();
}

bool CliContext::revisionsUsable()
{
    database();
    const RecordsDatabase& records = m_revisionKeeper->records();
    if (!records.isOpen())
        tellOnce(records.problem());
    return records.isOpen();
}

bool CliContext::save()
{
    return database().save(*m_messages);
}

int CliContext::rowNumber(const QString& rowText) const
{
    bool isNumber = false;
    const int row = rowText.toInt(&isNumber);
    // Rows count from 1, so "0", "-3" and "abc" are all refused, as is anything above kSlotCount.
    if (!isNumber || row < 1 || row > kSlotCount)
        throw UsageError{
            QStringLiteral("Номер строки должен быть от 1 до %1: %2").arg(kSlotCount).arg(rowText)};
    return row;
}

Card* CliContext::cardInRow(const QString& rowText)
{
    // The row is checked and any message printed in usedSlotInRow, so a nullptr from here needs no
    // second message.
    const int slot = usedSlotInRow(rowText);
    return slot < 0 ? nullptr : database().cardInRow(rowOfSlot(slot));
}

int CliContext::usedSlotInRow(const QString& rowText)
{
    const int row = rowNumber(rowText);
    if (!database().cardInRow(row)) {
        printError(QStringLiteral("В строке %1 нет карточки.").arg(row));
        return -1;
    }
    return slotOfRow(row);
}

DatabaseBackups& CliContext::backups()
{
    if (!base().keepsOwnRevisionsAndBackups())
        throw CommandFailure{QStringLiteral(
            "У базы карточек на сервере нет резервных копий программы: базу на сервере "
            "копирует и восстанавливает администратор (pg_dump).")};
    if (!m_backups)
        m_backups = std::make_unique<DatabaseBackups>(databaseFileName(), realClock());
    return *m_backups;
}

RecordsPlace CliContext::recordsPlace()
{
    RecordsPlace place = base().recordsPlace();
    // What waited on this computer for the server goes first, so the command sees it there.
    if (!std::exchange(m_waitingMoved, true)) {
        // The flag is already set when the move is tried, so a refusal is printed and not tried
        // again in this context.
        const QString refused = waitingMoveText(moveWaitingRecords(place));
        if (!refused.isEmpty())
            printError(refused);
    }
    return place;
}

ProgrammingJournal* CliContext::journal()
{
    if (!m_records) {
        // The place is kept beside the database because addJournalEntry needs it even when the
        // database did not open.
        m_recordsPlace = recordsPlace();
        m_records = std::make_unique<RecordsDatabase>(m_recordsPlace);
        m_journal = std::make_unique<ProgrammingJournal>(*m_records);
    }
    if (!m_records->isOpen()) {
        tellOnce(m_records->problem());
        return nullptr;
    }
    return m_journal.get();
}

// Calling journal() first makes m_records, which is dereferenced below; its nullptr is ignored on
// purpose. An entry kept on this computer counts as a success but is still told of.
void CliContext::addJournalEntry(JournalEntry entry)
{
    // A journal on a server that is away still takes the entry: it waits on this computer.
    (void)journal();
    QString problem;
    bool keptHere = false;
    if (!addJournalEntryOrKeepIt(*m_records, m_recordsPlace, entry, problem, keptHere) || keptHere)
        tellOnce(problem);
}

// Journal and revision problems share one flag: the first is printed and later ones stay silent,
// even when their text differs.
void CliContext::tellOnce(const QString& problem)
{
    if (!std::exchange(m_journalProblemTold, true))
        printError(problem);
}

}  // namespace k5t::cli
