#include "CliCommand.h"

#include "CliOutput.h"
#include "platform/Clock.h"
#include "records/BackupBeforeWrite.h"
#include "records/CardRevisions.h"
#include "records/DatabaseBackups.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"
#include "records/RecordsFiles.h"
#include "records/RevisionKeeper.h"
#include "server/ServerAddress.h"
#include "server/ServerCardTransfer.h"
#include "server/ServerConnection.h"
#include "server/WaitingRecords.h"

#include <utility>

namespace k5t::cli {

namespace {

const RealClock& realClock()
{
    static const RealClock clock;
    return clock;
}

}  // namespace

CliContext::CliContext(const QCommandLineParser& commandLine, QStringList commandArguments)
    : parser(commandLine),
      arguments(std::move(commandArguments)),
      m_messages(std::make_unique<StderrMessageSink>())
{}

CliContext::~CliContext() = default;

QString CliContext::databaseFileName() const
{
    return parser.isSet(QStringLiteral("db")) ? parser.value(QStringLiteral("db"))
                                              : CardDatabase::composeDatabaseFileName();
}

CardDatabase& CliContext::database()
{
    if (!m_database && server()) {
        loadFromServer();
    } else if (!m_database) {
        m_database = std::make_unique<CardDatabase>(databaseFileName());
        m_database->load();
        m_backupBeforeWrite = std::make_unique<BackupBeforeWrite>(backups(), *m_messages);
        m_revisionKeeper = std::make_unique<RevisionKeeper>(
            *m_database, realClock(), [this](const QString& problem) { tellOnce(problem); },
            m_backupBeforeWrite.get());
        m_database->setWriteObserver(m_revisionKeeper.get());
        if (const auto& unreadable = m_database->unreadableFile())
            printError(unreadableFileMessage(*unreadable));
    }
    return *m_database;
}

bool worksOnServerBase(const QString& command)
{
    static const QStringList ready{QStringLiteral("list"),      QStringLiteral("show"),
                                   QStringLiteral("revisions"), QStringLiteral("revert"),
                                   QStringLiteral("set"),       QStringLiteral("db"),
                                   QStringLiteral("history"),   QStringLiteral("diff"),
                                   QStringLiteral("report"),    QStringLiteral("control")};
    return ready.contains(command);
}

ServerConnection* CliContext::server()
{
    const QString name = databaseFileName();
    if (!namesServer(name))
        return nullptr;
    if (!m_server) {
        const ServerAddressReading reading = readServerAddress(name);
        if (!reading.address)
            throw CommandFailure{reading.problem};
        m_server = std::make_unique<ServerConnection>(*reading.address);
    }
    if (!m_server->isOpen())
        throw CommandFailure{m_server->problem()};
    return m_server.get();
}

// The cards of a server base as they are at this moment, for commands that read them: what saves
// on a server goes through the server's own optimistic save, never through this database's file
// (worksOnServerBase), so it is given no file.
void CliContext::loadFromServer()
{
    std::vector<Card> cards(kSlotCount);
    Card newCardTemplate{};
    if (!exportCards(*m_server, cards, newCardTemplate))
        throw CommandFailure{m_server->problem()};
    m_database = std::make_unique<CardDatabase>(QString());
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (!isAllZero(cards[static_cast<std::size_t>(slot)]))
            m_database->store(slot, cards[static_cast<std::size_t>(slot)]);
    m_database->newCardTemplate = newCardTemplate;
}

CardRevisions& CliContext::revisions()
{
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
    if (!isNumber || row < 1 || row > kSlotCount)
        throw UsageError{
            QStringLiteral("Номер строки должен быть от 1 до %1: %2").arg(kSlotCount).arg(rowText)};
    return row;
}

Card* CliContext::cardInRow(const QString& rowText)
{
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
    if (namesServer(databaseFileName()))
        throw CommandFailure{
            QStringLiteral("У базы на сервере нет резервных копий программы: "
                           "её копирует pg_dump.")};
    if (!m_backups)
        m_backups = std::make_unique<DatabaseBackups>(databaseFileName(), realClock());
    return *m_backups;
}

RecordsPlace CliContext::recordsPlace()
{
    const QString name = databaseFileName();
    if (!namesServer(name))
        return journalFileName(name);
    const ServerAddressReading reading = readServerAddress(name);
    if (!reading.address)
        throw CommandFailure{reading.problem};
    RecordsPlace place = serverRecordsPlace(*reading.address);
    // What waited on this computer for the server goes first, so the command sees it there.
    if (!std::exchange(m_waitingMoved, true)) {
        const QString refused = waitingMoveText(moveWaitingRecords(place));
        if (!refused.isEmpty())
            printError(refused);
    }
    return place;
}

ProgrammingJournal* CliContext::journal()
{
    if (!m_records) {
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

void CliContext::addJournalEntry(JournalEntry entry)
{
    if (!journal() && !m_records->onServer())
        return;
    QString problem;
    bool keptHere = false;
    if (!addJournalEntryOrKeepIt(*m_records, m_recordsPlace, entry, problem, keptHere) || keptHere)
        tellOnce(problem);
}

void CliContext::tellOnce(const QString& problem)
{
    if (!std::exchange(m_journalProblemTold, true))
        printError(problem);
}

}  // namespace k5t::cli
