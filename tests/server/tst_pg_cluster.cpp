#include "server/PgCluster.h"

#include <QFileInfo>
#include <QTest>

#include <unistd.h>

// The harness itself: the other server tests stand on it.
class PgClusterTest : public QObject {
    Q_OBJECT
private slots:
    void startsAndAnswersOnItsSocketOnly();
    void runsAsAnOrdinaryUser();
    void otherRolesNeedTheirPassword();
    void restartsKeepingItsData();
};

void PgClusterTest::startsAndAnswersOnItsSocketOnly()
{
    PgCluster server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    QString answer;
    QVERIFY2(server.psql(QStringLiteral("postgres"),
                         QStringLiteral("SELECT current_setting('listen_addresses')"), &answer),
             qPrintable(server.error()));
    QCOMPARE(answer, QString());
    QVERIFY(QFileInfo::exists(server.socketDir() + QStringLiteral("/.s.PGSQL.5432")));
    QVERIFY(server.url(QStringLiteral("cards")).startsWith(QLatin1String("postgresql://%2F")));
}

void PgClusterTest::runsAsAnOrdinaryUser()
{
    PgCluster server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    const QFileInfo pidFile(server.socketDir() + QStringLiteral("/data/postmaster.pid"));
    QVERIFY(pidFile.exists());
    QCOMPARE(pidFile.ownerId(), ::geteuid() == 0 ? 65534U : ::geteuid());
}

void PgClusterTest::otherRolesNeedTheirPassword()
{
    PgCluster server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    QVERIFY2(server.createRole(QStringLiteral("ivan"), QStringLiteral("secret")),
             qPrintable(server.error()));
    QVERIFY(!server.psql(QStringLiteral("postgres"), QStringLiteral("SELECT 1"), nullptr,
                         QStringLiteral("ivan")));
    QVERIFY2(server.error().contains(QLatin1String("password")), qPrintable(server.error()));
}

void PgClusterTest::restartsKeepingItsData()
{
    PgCluster server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    QVERIFY(server.createDatabase(QStringLiteral("kept")));
    QVERIFY2(server.stop(), qPrintable(server.error()));
    QVERIFY(!server.psql(QStringLiteral("kept"), QStringLiteral("SELECT 1")));
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY2(server.psql(QStringLiteral("kept"), QStringLiteral("SELECT 1")),
             qPrintable(server.error()));
}

QTEST_GUILESS_MAIN(PgClusterTest)
#include "tst_pg_cluster.moc"
