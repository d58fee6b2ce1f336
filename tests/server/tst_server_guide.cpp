/*
 * Drives PostgreSQL's own client programs and the project's command line tool as child processes,
 * through one long scenario in which each step builds on what the earlier ones left on the server.
 * A shared server and password file are set up once, and both kinds of program get their logins
 * from an environment built with that file. Control then passes from creating roles to importing
 * and editing cards, dumping, restoring on a second server and removing a role. The steps can't be
 * reordered or run alone, and a failed check ends the scenario at that point.
 */
#include "../data/CardFixtures.h"
#include "common/CliRun.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabaseFile.h"
#include "server/PgCluster.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;
using test::CliRun;

namespace {

// The trailing slash matters: tool() appends the bare program name, so "psql" becomes
// /usr/lib/postgresql/15/bin/psql and PATH is not consulted.
const QString kBinDir = QStringLiteral("/usr/lib/postgresql/15/bin/");

}  // namespace

// The README's steps for an administrator, followed one by one on a new server as they are
// written there, off the server host (-h/-p, over SSL), up to a restore on a second server and an
// installer who leaves.
class ServerGuideTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theAdministratorsStepsGiveAWorkingBase();

private:
    // A PostgreSQL client program, run as the README runs it; `input` is typed in.
    CliRun tool(PgCluster& server, const QString& program, const QStringList& arguments,
                const QByteArray& input = {});
    // Bound to m_server; a command against the restored server has to call test::runCli with that
    // server's environment instead.
    CliRun cli(const QStringList& arguments)
    {
        return test::runCli(arguments, m_dir.path(), m_server->clientEnvironment(m_passwords));
    }
    // Returned by value, so a caller can append its own options with <<. The role given here is
    // the one that logs in; a role to be created or dropped follows as a bare argument.
    QStringList overNetwork(const QString& role) const
    {
        return {QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                QStringLiteral("-p"), QString::number(m_server->port()),
                QStringLiteral("-U"), role};
    }
    QString url(const char* role) const
    {
        return m_server->sslUrl(QStringLiteral("k5t"), QString::fromLatin1(role));
    }

    // Declared before m_server and so destroyed after it: the password file stays in place for as
    // long as the server object lives.
    QTemporaryDir m_dir;
    std::unique_ptr<PgCluster> m_server;
    // The path of the password file, not a password.
    QString m_passwords;
};

CliRun ServerGuideTest::tool(PgCluster& server, const QString& program,
                             const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.setEnvironment(server.clientEnvironment(m_passwords));
    process.setWorkingDirectory(m_dir.path());
    process.start(kBinDir + program, arguments);
    // QProcess buffers this, and the bytes go out while waitForFinished runs. Prompts that ask
    // twice need both lines in the input, as with "ivan-pass\nivan-pass\n".
    process.write(input);
    // Gives the program an end of input once the buffer is written; without it, one that reads on
    // would wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000)) {
        // Reached on a timeout or when the program could not start. The second wait lets a killed
        // process end before its QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A crashed program has no meaningful exit code, so it is reported as -1 and can't pass for a
    // success.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void ServerGuideTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<PgCluster>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    m_passwords = m_dir.filePath(QStringLiteral("pgpass"));
    QFile file(m_passwords);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Done before the passwords are written, and needed later too: libpq ignores a password file
    // that group or others can access.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    // The fields are host, port, database, role and password. The stars let the same lines serve
    // both servers, whose ports differ. The passwords must match those typed into createuser
    // below.
    file.write("*:*:*:k5tadmin:admin-pass\n*:*:*:ivan:ivan-pass\n*:*:*:guest:guest-pass\n");
}

void ServerGuideTest::theAdministratorsStepsGiveAWorkingBase()
{
    PgCluster& server = *m_server;
    // Prints the program's output on failure, since QVERIFY alone would show only the failed
    // expression.
    const auto succeeded = [](const CliRun& run) {
        if (run.exitCode != 0)
            qWarning("%s%s", qPrintable(run.out), qPrintable(run.err));
        return run.exitCode == 0;
    };
    // 1. The administrator's role, made by the server's superuser.
    QVERIFY(tool(server, QStringLiteral("createuser"),
                 {QStringLiteral("-h"), server.socketDir(), QStringLiteral("-p"),
                  QString::number(server.port()), QStringLiteral("-U"),
                  QString::fromLatin1(PgCluster::kAdmin), QStringLiteral("-P"),
                  QStringLiteral("--createdb"), QStringLiteral("--createrole"),
                  QStringLiteral("k5tadmin")},
                 "admin-pass\nadmin-pass\n")
                .exitCode
            == 0);
    // 2. Network, SSL with a certificate, password logins over SSL only.
    QVERIFY2(server.listenOverSsl(), qPrintable(server.error()));
    // 3. The base, closed to other roles, its schema, open to the installers.
    QVERIFY(succeeded(tool(server, QStringLiteral("createdb"),
                           overNetwork(QStringLiteral("k5tadmin")) << QStringLiteral("k5t"))));
    // PostgreSQL lets every role connect to a new database by default. Without this the guest
    // below would get in.
    QVERIFY(
        succeeded(tool(server, QStringLiteral("psql"),
                       overNetwork(QStringLiteral("k5tadmin"))
                           << QStringLiteral("-d") << QStringLiteral("k5t") << QStringLiteral("-c")
                           << QStringLiteral("REVOKE CONNECT ON DATABASE k5t FROM PUBLIC"))));
    // The grant that follows names k5t_installers, a role no earlier step creates, so init has to
    // run before it.
    QVERIFY(succeeded(cli({QStringLiteral("db"), QStringLiteral("init"), url("k5tadmin")})));
    QVERIFY(
        succeeded(tool(server, QStringLiteral("psql"),
                       overNetwork(QStringLiteral("k5tadmin"))
                           << QStringLiteral("-d") << QStringLiteral("k5t") << QStringLiteral("-c")
                           << QStringLiteral("GRANT CONNECT ON DATABASE k5t TO k5t_installers"))));
    // 4. An installer, and a role of the server that is none.
    QVERIFY(succeeded(tool(server, QStringLiteral("createuser"),
                           overNetwork(QStringLiteral("k5tadmin"))
                               << QStringLiteral("-P") << QStringLiteral("-g")
                               << QStringLiteral("k5t_installers") << QStringLiteral("ivan"),
                           "ivan-pass\nivan-pass\n")));
    // No -g here, so guest is a valid login outside k5t_installers and gains nothing from the
    // CONNECT grant.
    QVERIFY(succeeded(tool(server, QStringLiteral("createuser"),
                           overNetwork(QStringLiteral("k5tadmin"))
                               << QStringLiteral("-P") << QStringLiteral("guest"),
                           "guest-pass\nguest-pass\n")));
    // 5. The cards, imported once by the installer.
    std::vector<Card> cards(kSlotCount);
    cards[0] = test::checkedCard(1001, QStringLiteral("A-1"));
    cards[1] = test::checkedCard(1002, QStringLiteral("B-2"));
    const QString file = m_dir.filePath(QStringLiteral("ProgInfo_20.K5T"));
    test::RecordingMessageSink messages;
    QVERIFY(saveCardDatabase(file, cards, test::patternCard(), messages));
    QVERIFY(succeeded(cli({QStringLiteral("db"), QStringLiteral("import"), file, url("ivan")})));

    // The commands the README lists for a server base work there.
    const QString exported = m_dir.filePath(QStringLiteral("exported.K5T"));
    // The order counts: the revert needs an earlier edit, and the last set leaves "Склад 2", which
    // the check on the restored server looks for. A base stuck at the first value, "Склад", would
    // not match it.
    for (const QStringList& command :
         {QStringList{QStringLiteral("list")},
          {QStringLiteral("show"), QStringLiteral("1")},
          {QStringLiteral("set"), QStringLiteral("1"), QStringLiteral("objectName=Склад")},
          {QStringLiteral("revisions"), QStringLiteral("1")},
          {QStringLiteral("revert"), QStringLiteral("1"), QStringLiteral("1")},
          {QStringLiteral("set"), QStringLiteral("1"), QStringLiteral("objectName=Склад 2")},
          {QStringLiteral("history")}})
        QVERIFY2(succeeded(cli(QStringList{QStringLiteral("--db"), url("ivan")} + command)),
                 qPrintable(command.join(' ')));
    QVERIFY(
        succeeded(cli({QStringLiteral("db"), QStringLiteral("export"), url("ivan"), exported})));
    // Expected to fail on a server base, with a message that points to pg_dump.
    const CliRun backups = cli({QStringLiteral("--db"), url("ivan"), QStringLiteral("backups")});
    QCOMPARE(backups.exitCode, 1);
    QVERIFY2(backups.err.contains(QStringLiteral("pg_dump")), qPrintable(backups.err));
    // What the closed base and the administrator's work tell the others.
    const CliRun guest =
        cli({QStringLiteral("--db"), url("guest"), QStringLiteral("show"), QStringLiteral("1")});
    QCOMPARE(guest.exitCode, 1);
    QVERIFY2(guest.err.contains(QStringLiteral("k5t_installers")), qPrintable(guest.err));
    // Membership of k5t_installers is enough to import and edit, but init must still be refused to
    // ivan.
    const CliRun installersInit = cli({QStringLiteral("db"), QStringLiteral("init"), url("ivan")});
    QCOMPARE(installersInit.exitCode, 1);
    QVERIFY2(installersInit.err.contains(QStringLiteral("от роли администратора")),
             qPrintable(installersInit.err));

    // 6. Backups of the base and of the roles, restored on a new server.
    const QString dump = m_dir.filePath(QStringLiteral("k5t.dump"));
    const QString roles = m_dir.filePath(QStringLiteral("roles.sql"));
    // -Fc writes the custom archive format, which pg_restore reads; psql could not run it as a
    // script.
    QVERIFY(succeeded(tool(server, QStringLiteral("pg_dump"),
                           overNetwork(QStringLiteral("k5tadmin"))
                               << QStringLiteral("-d") << QStringLiteral("k5t")
                               << QStringLiteral("-Fc") << QStringLiteral("-f") << dump)));
    // Roles belong to the whole server and are absent from a single database's dump. Their
    // password hashes are readable by a superuser only, hence kAdmin instead of k5tadmin.
    QVERIFY(succeeded(tool(server, QStringLiteral("pg_dumpall"),
                           overNetwork(QString::fromLatin1(PgCluster::kAdmin)) << QStringLiteral(
                               "--roles-only") << QStringLiteral("-f") << roles)));
    PgCluster restored;
    QVERIFY2(restored.isRunning(), qPrintable(restored.error()));
    const QStringList onRestored{QStringLiteral("-h"), restored.socketDir(), QStringLiteral("-p"),
                                 QString::number(restored.port())};
    // The superuser's own role is there already: psql says so and goes on.
    (void)tool(restored, QStringLiteral("psql"),
               onRestored
                   + QStringList{QStringLiteral("-U"), QString::fromLatin1(PgCluster::kAdmin),
                                 QStringLiteral("-d"), QStringLiteral("postgres"),
                                 QStringLiteral("-f"), roles});
    // Works only after the roles are loaded, because it logs in as k5tadmin. The empty base must
    // exist before pg_restore, which is run without --create.
    QVERIFY(succeeded(tool(restored, QStringLiteral("createdb"),
                           onRestored
                               + QStringList{QStringLiteral("-U"), QStringLiteral("k5tadmin"),
                                             QStringLiteral("k5t")})));
    QVERIFY(succeeded(tool(restored, QStringLiteral("pg_restore"),
                           onRestored
                               + QStringList{QStringLiteral("-U"), QStringLiteral("k5tadmin"),
                                             QStringLiteral("-d"), QStringLiteral("k5t"), dump})));
    // Logs in as ivan with the same password file, so it checks the restored role and its rights
    // along with the cards.
    const CliRun onNewServer = test::runCli(
        {QStringLiteral("--db"), restored.url(QStringLiteral("k5t"), QStringLiteral("ivan")),
         QStringLiteral("show"), QStringLiteral("1")},
        m_dir.path(), restored.clientEnvironment(m_passwords));
    QVERIFY2(onNewServer.exitCode == 0, qPrintable(onNewServer.err));
    QVERIFY2(onNewServer.out.contains(QStringLiteral("Склад 2")), qPrintable(onNewServer.out));

    // 7. The installer leaves: he can no longer work, and the history still names him.
    QVERIFY(
        succeeded(tool(server, QStringLiteral("psql"),
                       overNetwork(QStringLiteral("k5tadmin"))
                           << QStringLiteral("-d") << QStringLiteral("k5t") << QStringLiteral("-c")
                           << QStringLiteral("REVOKE k5t_installers FROM ivan"))));
    // PostgreSQL refuses to drop a role that still owns objects or holds privileges of its own, so
    // success also shows that ivan's work left none behind.
    QVERIFY(succeeded(tool(server, QStringLiteral("dropuser"),
                           overNetwork(QStringLiteral("k5tadmin")) << QStringLiteral("ivan"))));
    QCOMPARE(cli({QStringLiteral("--db"), url("ivan"), QStringLiteral("show"), QStringLiteral("1")})
                 .exitCode,
             1);
    // DISTINCT folds his several revisions into one name. A revision saved by anyone else would
    // lengthen the string, for example to "ivan,k5tadmin", and fail the comparison.
    QString savers;
    QVERIFY(server.psql(QStringLiteral("k5t"),
                        QStringLiteral("SELECT string_agg(DISTINCT changed_by, ',') "
                                       "FROM k5t.card_revisions"),
                        &savers));
    QCOMPARE(savers, QStringLiteral("ivan"));
}

// Creates a QCoreApplication without the GUI, so the test runs on a machine with no display.
QTEST_GUILESS_MAIN(ServerGuideTest)
#include "tst_server_guide.moc"
