#pragma once

#include "RecordsPlace.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QSqlError;
class QSqlQuery;
class QThread;

// The SQLite file the program keeps beside the card file: the journal of device work and whatever
// else is recorded there (see RecordsSchema.h for adding tables). Two programs may have it open at
// once: it runs in WAL mode, every change is one transaction, and a writer waits up to the busy
// timeout for another program's transaction to end.
//
// The file holds device images, and so SIM PINs and access-point passwords: it is created
// readable by its owner only, before SQLite first opens it. A file that is damaged, or was written
// by a newer program, is left untouched and reported through problem().
//
// Each object is one connection under a name of its own; use it on the thread that made it only
// (a worker thread makes its own). Nothing here shows anything: callers tell the user problem().
//
//     RecordsDatabase records(journalFileName(database.databaseFileName));
//     if (!records.write([&](QSqlQuery& query) { ...; return query.exec(); }))
//         tellOnce(records.problem());
//
// A base on a server keeps the same tables in the server (ServerSchema.h), which this object then
// talks to instead: the administrator's `k5t-cli db init` lays them out, so an installer's
// connection never changes the layout. Statements written for both run on both; the one column
// that differs is who did the work, which only a server can name (namesWhoDidTheWork).
namespace k5t {

class ServerConnection;

enum class RecordsProblem {
    None,
    CannotCreate,  // the file could not be made (folder missing, not writable)
    CannotOpen,    // SQLite could not open it
    Damaged,       // not an SQLite file, or its contents are broken: left untouched
    NewerVersion,  // written by a newer program: left untouched
    Busy,          // another program held it longer than the busy timeout
    WriteFailed,   // the disk refused (full, read-only, input/output error), or the server
    ServerAway,    // a server that cannot be reached, or whose base keeps no records yet
};

// How soon a committed change is on the disk.
enum class CommitDurability {
    OnCommit,      // before write() returns: a crash loses at most the change being written
    OnCheckpoint,  // at SQLite's next checkpoint: a power cut may undo the last few changes, never
                   // more and never half of one, and a commit costs no wait for the disk
};

class RecordsDatabase {
public:
    static constexpr int kDefaultBusyTimeoutMs = 3000;

    // Opens `path`, creating it when missing, and brings its layout up to date. Never throws: a
    // file that cannot be used leaves the object closed with problem() saying why.
    explicit RecordsDatabase(const RecordsPlace& place, int busyTimeoutMs = kDefaultBusyTimeoutMs,
                             CommitDurability durability = CommitDurability::OnCommit);
    ~RecordsDatabase();
    RecordsDatabase(const RecordsDatabase&) = delete;
    RecordsDatabase& operator=(const RecordsDatabase&) = delete;

    [[nodiscard]] bool isOpen() const { return m_usable; }
    // Whether the tables have `done_by`: a server names whoever did the work from his login; a
    // file on one computer names nobody.
    [[nodiscard]] bool namesWhoDidTheWork() const { return talksToServer(); }
    // Open, or opened again now: a server's connection that failed is made anew for the next
    // read, as write() does for the next change.
    [[nodiscard]] bool readyToRead();
    [[nodiscard]] const QString& path() const { return m_path; }
    // The last thing that went wrong, None after a success.
    [[nodiscard]] RecordsProblem problemKind() const { return m_problem; }
    // The same for the user, in Russian, naming the file; empty after a success.
    [[nodiscard]] const QString& problem() const { return m_problemText; }
    // The file's schema version as found when it was opened (before any step ran), -1 if unknown.
    [[nodiscard]] int versionFound() const { return m_versionFound; }

    // Runs `work` inside one write transaction: committed when it returns true, rolled back
    // otherwise. `work` runs its statements through the query it is given. False when the file is
    // not usable or the change did not reach the disk; problem() then says why. A file that was
    // busy or could not be opened before is tried again first.
    bool write(const std::function<bool(QSqlQuery&)>& work);

    // A query on this connection, for reading. Call fail() with its error when it fails so that
    // problem() says why.
    [[nodiscard]] QSqlQuery query() const;
    // A statement of this connection prepared once and kept, ready to bind and run again: parsing
    // the SQL anew each time costs more than running it. A query that read rows is finish()ed
    // by its user once read, so that it holds no snapshot of the file. Gone when the file is
    // closed; made again when it is next asked for.
    [[nodiscard]] QSqlQuery& prepared(const QString& sql);
    void fail(const QSqlError& error);
    // The id the row `query` has just inserted was given, 0 when it cannot be told.
    [[nodiscard]] qint64 insertedId(QSqlQuery& query) const;

private:
    [[nodiscard]] bool talksToServer() const { return m_place.server.has_value(); }
    void open();
    [[nodiscard]] bool openServer();
    [[nodiscard]] bool writeOnServer(const std::function<bool(QSqlQuery&)>& work);
    void failOnServer(const QSqlError& error);
    [[nodiscard]] bool createOwnerOnlyFile();
    [[nodiscard]] bool connect();
    [[nodiscard]] bool checkVersion();
    [[nodiscard]] bool switchToWal();
    [[nodiscard]] bool migrate();
    void setProblem(RecordsProblem problem, const QString& detail = {});
    void close();
    [[nodiscard]] bool worthRetrying() const;
    void checkThread() const;

    RecordsPlace m_place;
    QString m_path;
    int m_busyTimeoutMs;
    CommitDurability m_durability;
    QString m_connectionName;
    std::unique_ptr<ServerConnection> m_server;  // for a server's records only
    QSqlDatabase m_db;
    struct PreparedStatement {
        QSqlQuery query;
        bool ready = false;  // prepared; one that failed (a busy file) is prepared again
    };
    std::map<QString, PreparedStatement> m_prepared;  // by its SQL text
    const QThread* m_thread = nullptr;
    bool m_usable = false;  // open, and not one of the files left untouched
    int m_versionFound = -1;
    RecordsProblem m_problem = RecordsProblem::None;
    QString m_problemText;
};

// The problem's Russian text for a file; `detail` is added after a colon when not empty.
[[nodiscard]] QString recordsProblemText(RecordsProblem problem, const QString& path,
                                         const QString& detail = {});

}  // namespace k5t
