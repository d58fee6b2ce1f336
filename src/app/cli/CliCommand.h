#pragma once

#include "data/CardDatabase.h"
#include "data/MessageSink.h"
#include "records/RecordsPlace.h"

#include <QCommandLineParser>
#include <QStringList>

#include <memory>

namespace k5t {
class BackupBeforeWrite;
class CardBase;
class CardHistorySource;
class CardRevisions;
class RevisionKeeper;
class ServerConnection;
class DatabaseBackups;
class ProgrammingJournal;
class RecordsDatabase;
struct JournalEntry;
}  // namespace k5t

namespace k5t::cli {

// 130 is what a shell reports for a program ended by Ctrl+C.
enum ExitStatus {
    ExitOk = 0,
    ExitFailure = 1,
    ExitUsage = 2,
    ExitInterrupted = 130
};

// What every command gets: the parsed command line, its own arguments (after the command name)
// and the card database, loaded on first use exactly as the window loads it.
class CliContext {
public:
    CliContext(const QCommandLineParser& parser, QStringList arguments);
    ~CliContext();

    const QCommandLineParser& parser;
    const QStringList arguments;

    // The base --db names, a card file or a server's, picked on first use; one that cannot be used
    // is a CommandFailure.
    CardBase& base();
    // Its cards, loaded on first use as the window loads them; a base that cannot be read is a
    // CommandFailure.
    CardDatabase& database();
    // The revisions of its cards as the history window reads and restores them.
    CardHistorySource& history();
    // The server of a base named by a postgresql:// address, connected on first use; nullptr for
    // a file base. A server that cannot be used is a CommandFailure.
    ServerConnection* server();
    // The card in a row given on the command line; prints why and returns nullptr when the row
    // holds none. A malformed row number is a UsageError.
    Card* cardInRow(const QString& rowText);
    // The same, as the slot of that card; -1 when the row holds none.
    int usedSlotInRow(const QString& rowText);
    // A row number given on the command line; a malformed one is a UsageError.
    [[nodiscard]] int rowNumber(const QString& rowText) const;

    // The revisions of the cards, kept in the records file beside the card file. Every save of
    // the database keeps the revisions of the cards it writes.
    CardRevisions& revisions();
    // Whether the records file can be used; prints why once when it cannot.
    bool revisionsUsable();
    // Saves the database; false after telling why when the file could not be written.
    bool save();

    // The backups of the card file; every save of the database first backs the file up once.
    DatabaseBackups& backups();
    // Where the journal and the checks of the base are: beside its file, or in its server (what
    // waited on this computer for the server is moved there first).
    RecordsPlace recordsPlace();
    // The journal beside the card file, or nullptr after telling why it cannot be used.
    ProgrammingJournal* journal();
    // Adds an entry to the journal; a journal that cannot take it is told of once, and the
    // command goes on.
    void addJournalEntry(JournalEntry entry);

private:
    [[nodiscard]] QString databaseFileName() const;
    void tellOnce(const QString& problem);

    [[nodiscard]] BackupBeforeWrite* backupBeforeWrite();

    std::unique_ptr<CardBase> m_base;
    std::unique_ptr<ServerConnection> m_server;
    std::unique_ptr<CardDatabase> m_database;
    std::unique_ptr<MessageSink> m_messages;
    std::unique_ptr<DatabaseBackups> m_backups;
    std::unique_ptr<BackupBeforeWrite> m_backupBeforeWrite;
    std::unique_ptr<RevisionKeeper> m_revisionKeeper;
    std::unique_ptr<RecordsDatabase> m_records;
    std::unique_ptr<ProgrammingJournal> m_journal;
    std::unique_ptr<CardHistorySource> m_history;
    RecordsPlace m_recordsPlace;
    bool m_journalProblemTold = false;
    bool m_waitingMoved = false;
};

// Thrown by a command for bad arguments: main prints the message and the usage, exit status 2.
struct UsageError {
    QString message;
};

// Thrown by a command that cannot go on: main prints the message, exit status 1.
struct CommandFailure {
    QString message;
};

}  // namespace k5t::cli
