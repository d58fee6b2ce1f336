#include "server/PgCluster.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

// Installers saving the same cards at once, each in a process of his own, against a server of the
// test's own: optimistic saves lose no update and report every conflict, and new cards never
// share a slot.
class ServerConcurrencyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void concurrentEditsLoseNothing();
    void twoClientsCreatingCardsGetDifferentSlots();
    void theServerRestartedMidRunCostsNothing();

private:
    QString newBase(const QString& name);
    // Runs the clients at once; their output, one entry per client; empty after a failure.
    QStringList runClients(const std::vector<QStringList>& arguments);

    QTemporaryDir m_dir;
    std::unique_ptr<PgCluster> m_server;
    QString m_passwords;
};

void ServerConcurrencyTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<PgCluster>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    QVERIFY(m_server->createRole(QStringLiteral("ivan"), QStringLiteral("ivan-pass")));
    m_passwords = m_dir.filePath(QStringLiteral("pgpass"));
    QFile file(m_passwords);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write("*:*:*:ivan:ivan-pass\n");
}

QString ServerConcurrencyTest::newBase(const QString& name)
{
    if (!m_server->createDatabase(name))
        return {};
    QProcess init;
    init.setEnvironment(m_server->clientEnvironment());
    init.start(QStringLiteral(K5T_BIN_DIR "/k5t-cli"),
               {QStringLiteral("db"), QStringLiteral("init"),
                m_server->url(name, QString::fromLatin1(PgCluster::kAdmin))});
    if (!init.waitForFinished(60000) || init.exitCode() != 0)
        return {};
    if (!m_server->psql(name, QStringLiteral("GRANT k5t_installers TO ivan")))
        return {};
    return m_server->url(name, QStringLiteral("ivan"));
}

QStringList ServerConcurrencyTest::runClients(const std::vector<QStringList>& arguments)
{
    std::vector<std::unique_ptr<QProcess>> clients;
    for (const QStringList& client : arguments) {
        auto process = std::make_unique<QProcess>();
        process->setEnvironment(m_server->clientEnvironment(m_passwords));
        process->start(QStringLiteral(K5T_TEST_CLIENT), client);
        clients.push_back(std::move(process));
    }
    QStringList outputs;
    for (auto& client : clients) {
        if (!client->waitForFinished(600000) || client->exitCode() != 0) {
            qWarning("client failed: %s", client->readAllStandardError().constData());
            return {};
        }
        outputs << QString::fromUtf8(client->readAllStandardOutput());
    }
    return outputs;
}

// Every save that succeeded moved its slot on by exactly one revision from the one it read, no
// two from the same one; every save refused found the slot moved on; and each card ends as its
// last successful save left it.
void ServerConcurrencyTest::concurrentEditsLoseNothing()
{
    constexpr int kClients = 16;
    constexpr int kEdits = 300;
    constexpr int kCards = 200;
    const QString url = newBase(QStringLiteral("shared"));
    QVERIFY(!url.isEmpty());
    std::vector<QStringList> arguments;
    for (int client = 0; client < kClients; ++client)
        arguments.push_back({url, QStringLiteral("edit"), QString::number(client),
                             QString::number(kEdits), QString::number(kCards)});
    const QStringList outputs = runClients(arguments);
    QCOMPARE(outputs.size(), kClients);

    QMap<int, QMap<qint64, QString>> savedBySlot;  // slot -> new revision -> remark
    QSet<QPair<int, qint64>> startedFrom;
    int saves = 0;
    int conflicts = 0;
    for (const QString& output : outputs) {
        for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char(' '));
            const int slot = f[1].toInt();
            const qint64 from = f[2].toLongLong();
            const qint64 to = f[3].toLongLong();
            if (f[0] == QLatin1String("saved")) {
                ++saves;
                QCOMPARE(to, from + 1);
                QVERIFY2(!startedFrom.contains({slot, from}), qPrintable(line));
                startedFrom.insert({slot, from});
                savedBySlot[slot][to] = f[4];
            } else {
                ++conflicts;
                QVERIFY2(to > from, qPrintable(line));
            }
        }
    }
    QCOMPARE(saves + conflicts, kClients * kEdits);
    QVERIFY(conflicts > 0);  // else the test proves nothing about them
    qInfo("%d saves, %d conflicts detected", saves, conflicts);

    QString rows;
    QVERIFY(m_server->psql(QStringLiteral("shared"),
                           QStringLiteral("SELECT slot, revision, "
                                          "convert_from(rtrim(substring(card from 618 for 40), "
                                          "'\\x00'::bytea), 'SQL_ASCII') FROM k5t.cards "
                                          "WHERE revision > 0 ORDER BY slot"),
                           &rows));
    int slotsSeen = 0;
    for (const QString& row : rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = row.split(QLatin1Char('|'));
        const int slot = f[0].toInt();
        const QMap<qint64, QString>& saved = savedBySlot[slot];
        QCOMPARE(f[1].toLongLong(), qint64(saved.size()));
        QCOMPARE(saved.lastKey(), qint64(saved.size()));
        QCOMPARE(f[2], saved.last());
        ++slotsSeen;
    }
    QCOMPARE(slotsSeen, savedBySlot.size());
    QString kept;
    QVERIFY(m_server->psql(QStringLiteral("shared"),
                           QStringLiteral("SELECT count(*) FROM k5t.card_revisions"), &kept));
    QCOMPARE(kept.toInt(), saves);
}

void ServerConcurrencyTest::twoClientsCreatingCardsGetDifferentSlots()
{
    constexpr int kCards = 60;
    const QString url = newBase(QStringLiteral("newcards"));
    QVERIFY(!url.isEmpty());
    const QStringList outputs =
        runClients({{url, QStringLiteral("new"), QStringLiteral("1"), QString::number(kCards)},
                    {url, QStringLiteral("new"), QStringLiteral("2"), QString::number(kCards)}});
    QCOMPARE(outputs.size(), 2);
    QSet<int> taken;
    for (const QString& output : outputs)
        for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            taken.insert(line.section(QLatin1Char(' '), 1).toInt());
    QCOMPARE(taken.size(), 2 * kCards);
    QString used;
    QVERIFY(m_server->psql(QStringLiteral("newcards"),
                           QStringLiteral("SELECT count(*), max(slot), max(revision) "
                                          "FROM k5t.cards WHERE used"),
                           &used));
    QCOMPARE(used, QStringLiteral("%1|%2|1").arg(2 * kCards).arg(2 * kCards - 1));
}

// Clients saving as the window does while the server is stopped and started again: each says the
// server is gone, saves again once it is back, and writes the stamp it kept meanwhile; every edit
// ends saved or refused as a conflict, and each card as its last save left it.
void ServerConcurrencyTest::theServerRestartedMidRunCostsNothing()
{
    constexpr int kClients = 4;
    constexpr int kEdits = 150;
    constexpr int kCards = 40;
    const QString url = newBase(QStringLiteral("restarted"));
    QVERIFY(!url.isEmpty());
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int client = 0; client < kClients; ++client) {
        auto process = std::make_unique<QProcess>();
        process->setEnvironment(m_server->clientEnvironment(m_passwords));
        process->start(QStringLiteral(K5T_TEST_CLIENT),
                       {url, QStringLiteral("window"), QString::number(client),
                        QString::number(kEdits), QString::number(kCards),
                        m_dir.filePath(QStringLiteral("outbox-%1.json").arg(client))});
        clients.push_back(std::move(process));
    }
    // The clients start editing together once each has read the base, and the server stops once
    // every one is well into its edits: a slow start (a sanitized build) must neither turn the
    // outage into one before the base was read nor let a quick client finish before it.
    std::vector<QByteArray> said(clients.size());
    const auto everyClientSaid = [&](int atLeast) {
        bool all = true;
        for (std::size_t n = 0; n < clients.size(); ++n) {
            said[n] += clients[n]->readAllStandardOutput();
            all = all && said[n].count('\n') >= atLeast;
        }
        return all;
    };
    QTRY_VERIFY_WITH_TIMEOUT(everyClientSaid(1), 120000);
    for (auto& client : clients)
        client->write("go\n");
    QTRY_VERIFY_WITH_TIMEOUT(everyClientSaid(1 + 10), 120000);
    QVERIFY(m_server->stop());
    QTest::qWait(1500);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));

    QMap<int, QMap<qint64, QString>> savedBySlot;
    int edits = 0;
    for (std::size_t n = 0; n < clients.size(); ++n) {
        QProcess* client = clients[n].get();
        // A client that ended while the test waited on the server is finished already, and
        // waitForFinished says false for it.
        QVERIFY(client->state() == QProcess::NotRunning || client->waitForFinished(300000));
        said[n] += client->readAllStandardOutput();
        const QStringList lines =
            QString::fromUtf8(said[n]).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(client->exitStatus() == QProcess::NormalExit && client->exitCode() == 0,
                 qPrintable(QStringLiteral("%1 %2 after \"%3\": %4")
                                .arg(client->exitStatus() == QProcess::NormalExit
                                         ? QStringLiteral("exit code")
                                         : QStringLiteral("crashed, signal"))
                                .arg(client->exitCode())
                                .arg(lines.value(lines.size() - 1))
                                .arg(QString::fromUtf8(client->readAllStandardError()))));
        QVERIFY2(lines.contains(QStringLiteral("unreachable")), "the client never saw the outage");
        QVERIFY(lines.contains(QStringLiteral("queued")));
        QCOMPARE(lines.last(), QStringLiteral("outbox empty"));
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f[0] == QLatin1String("saved")) {
                ++edits;
                QVERIFY2(!savedBySlot[f[1].toInt()].contains(f[2].toLongLong()), qPrintable(line));
                savedBySlot[f[1].toInt()][f[2].toLongLong()] = f[3];
            } else if (f[0] == QLatin1String("conflict")) {
                ++edits;
            }
        }
    }
    QCOMPARE(edits, kClients * kEdits);
    for (int client = 0; client < kClients; ++client)
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("outbox-%1.json").arg(client))));

    QString rows;
    QVERIFY(m_server->psql(QStringLiteral("restarted"),
                           QStringLiteral("SELECT slot, revision, "
                                          "convert_from(rtrim(substring(card from 618 for 40), "
                                          "'\\x00'::bytea), 'SQL_ASCII') FROM k5t.cards "
                                          "WHERE revision > 0 ORDER BY slot"),
                           &rows));
    int stampedBeyond = 0;
    for (const QString& row : rows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = row.split(QLatin1Char('|'));
        const QMap<qint64, QString>& saved = savedBySlot[f[0].toInt()];
        if (saved.isEmpty())
            continue;  // only stamps reached it
        QVERIFY(f[1].toLongLong() >= saved.lastKey());
        stampedBeyond += f[1].toLongLong() > saved.lastKey() ? 1 : 0;
        QCOMPARE(f[2], saved.last());
    }
    qInfo("%d edits across a restart; %d cards end on a stamp written from an outbox", edits,
          stampedBeyond);
}

QTEST_GUILESS_MAIN(ServerConcurrencyTest)
#include "tst_server_concurrency.moc"
