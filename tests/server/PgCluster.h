#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL server of the test's own: a new cluster in a temporary folder, reached through a
// Unix socket in that folder only, stopped and deleted with the object. Under root (as in CI) the
// server runs as `nobody`, since PostgreSQL refuses to run as root.
//
// The administrator role kAdmin logs in without a password; every other role needs its password,
// so that tests go through libpq's password file as installers do.
//
//     PgCluster server;
//     QVERIFY2(server.isRunning(), qPrintable(server.error()));
//     QVERIFY(server.createDatabase("cards"));
//     runProgram({"--db", server.url("cards"), ...});
class PgCluster {
public:
    static constexpr const char* kAdmin = "k5t_admin";

    // A test's server need not survive a crash of the machine, and skips waiting for the disk;
    // `durableCommits` keeps the server's usual syncs, for figures of a real one.
    explicit PgCluster(bool durableCommits = false);
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] const QString& error() const { return m_error; }

    // `immediate`: as a crash would, without ending the clients' sessions.
    bool stop(bool immediate = false);
    bool start();

    // From now on the server also listens on 127.0.0.1, on a free port of its own, with SSL
    // under a self-signed certificate made here; roles other than the administrator log in over
    // it with their password and SSL only. Restarts the server.
    bool listenOverSsl();
    // postgresql://user@127.0.0.1:port/database?sslmode=require, once listening over SSL.
    [[nodiscard]] QString sslUrl(const QString& database, const QString& user) const;
    // The server's process id and those of the sessions of `user`, for a test that stops them.
    [[nodiscard]] QStringList processIds(const QString& user);

    [[nodiscard]] QString socketDir() const { return m_dir.path(); }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] QString dataDirectory() const { return dataDir(); }
    // postgresql://[user@]<socket folder>:port/database, the folder percent-encoded as libpq reads
    // it.
    [[nodiscard]] QString url(const QString& database, const QString& user = QString()) const;

    // Runs `sql` through psql as `user` (the administrator by default), stopping at the first
    // error. The output is psql's unaligned, tuples-only form; on failure error() holds psql's
    // message.
    bool psql(const QString& database, const QString& sql, QString* output = nullptr,
              const QString& user = QString::fromLatin1(kAdmin));
    bool createDatabase(const QString& name);
    // A login role with a password, for tests of what an installer's role may do.
    bool createRole(const QString& name, const QString& password, const QString& extra = {});

    // The environment a client of this server runs with: no password file or service of the
    // machine's, only the test's.
    [[nodiscard]] QStringList clientEnvironment(const QString& passwordFile = {}) const;

private:
    static constexpr int kSocketPort = 5432;

    bool init();
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
    [[nodiscard]] QString dataDir() const;

    QTemporaryDir m_dir;
    bool m_asNobody = false;
    bool m_durableCommits = false;
    bool m_running = false;
    int m_port = kSocketPort;
    QString m_listenAddresses;
    QString m_error;
};
