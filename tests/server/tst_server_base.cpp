#include "../data/CardFixtures.h"
#include "common/CliRun.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabaseFile.h"
#include "platform/Clock.h"
#include "server/PgCluster.h"
#include "server/ServerAddress.h"
#include "server/ServerCardHistory.h"
#include "server/ServerCardSaving.h"
#include "server/ServerCardStorage.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;
using test::CliRun;

// k5t-cli db init, import and export against a server of the test's own, and what it says when
// the server cannot be used.
class ServerBaseTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void initCreatesTheBaseAndCanBeRepeated();
    void initBringsAnOlderBaseUpToDate();
    void exportOfAnImportIsTheSameFile();
    void importGoesIntoAnEmptyBaseOnly();
    void readingCommandsWorkOnTheServerBase();
    void aStaleSaveIsRefusedNamingWhoSaved();
    void setSavesFromTheRevisionItWasGiven();
    void setMergesFromTheRevisionGiven_data();
    void setMergesFromTheRevisionGiven();
    void theHistoryWindowsSourceRestoresOnTheServer();
    void unusableServers_data();
    void unusableServers();

private:
    QString newBase(const QString& name);
    QString writePasswordFile(const QString& role, const QString& password);
    CliRun cli(const QStringList& arguments, const QString& passwordFile = {})
    {
        return test::runCli(arguments, m_dir.path(), m_server->clientEnvironment(passwordFile));
    }
    QString sql(const QString& database, const QString& statement)
    {
        QString output;
        if (!m_server->psql(database, statement, &output))
            qWarning("%s", qPrintable(m_server->error()));
        return output;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<PgCluster> m_server;
};

void ServerBaseTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<PgCluster>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    QVERIFY(m_server->createRole(QStringLiteral("ivan"), QStringLiteral("ivan-pass")));
    QVERIFY(m_server->createRole(QStringLiteral("guest"), QStringLiteral("guest-pass")));
}

// A database made by the administrator and given its schema by db init; ivan installs.
QString ServerBaseTest::newBase(const QString& name)
{
    if (!m_server->createDatabase(name))
        return {};
    const CliRun run = cli({QStringLiteral("db"), QStringLiteral("init"),
                            m_server->url(name, QString::fromLatin1(PgCluster::kAdmin))});
    if (run.exitCode != 0) {
        qWarning("%s", qPrintable(run.err));
        return {};
    }
    m_server->psql(name, QStringLiteral("GRANT k5t_installers TO ivan"));
    return m_server->url(name, QStringLiteral("ivan"));
}

QString ServerBaseTest::writePasswordFile(const QString& role, const QString& password)
{
    const QString path = m_dir.filePath(QStringLiteral("pgpass-") + role);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QStringLiteral("*:*:*:%1:%2\n").arg(role, password).toUtf8());
    return path;
}

void ServerBaseTest::initCreatesTheBaseAndCanBeRepeated()
{
    const QString url = newBase(QStringLiteral("fresh"));
    QVERIFY(!url.isEmpty());
    QCOMPARE(sql(QStringLiteral("fresh"), QStringLiteral("SELECT version FROM k5t.schema_version")),
             QString::number(latestServerSchemaVersion()));
    QCOMPARE(sql(QStringLiteral("fresh"),
                 QStringLiteral("SELECT count(*), sum(revision), bool_or(used), "
                                "min(octet_length(card)) FROM k5t.cards")),
             QStringLiteral("9000|0|f|932"));
    const CliRun again =
        cli({QStringLiteral("db"), QStringLiteral("init"),
             m_server->url(QStringLiteral("fresh"), QString::fromLatin1(PgCluster::kAdmin))});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.err, QString());
    QCOMPARE(sql(QStringLiteral("fresh"), QStringLiteral("SELECT count(*) FROM k5t.cards")),
             QStringLiteral("9000"));
}

// A base made by the first version of the schema, with a card in it, gets the revisions: the card
// stays, and the next save of it is counted and signed by the server.
void ServerBaseTest::initBringsAnOlderBaseUpToDate()
{
    QVERIFY(m_server->createDatabase(QStringLiteral("older")));
    const QString admin =
        m_server->url(QStringLiteral("older"), QString::fromLatin1(PgCluster::kAdmin));
    {
        ServerConnection connection(*readServerAddress(admin).address);
        QVERIFY2(connection.isOpen(), qPrintable(connection.problem()));
        QVERIFY2(migrateServerBase(connection, 1), qPrintable(connection.problem()));
        QCOMPARE(serverSchemaVersion(connection), 1);
    }
    sql(QStringLiteral("older"),
        QStringLiteral("UPDATE k5t.cards SET card = set_byte(card, 18, 77), used = true "
                       "WHERE slot = 5"));
    QCOMPARE(cli({QStringLiteral("db"), QStringLiteral("init"), admin}).exitCode, 0);
    QCOMPARE(sql(QStringLiteral("older"), QStringLiteral("SELECT version FROM k5t.schema_version")),
             QString::number(latestServerSchemaVersion()));
    QCOMPARE(sql(QStringLiteral("older"),
                 QStringLiteral("SELECT get_byte(card, 18), revision FROM k5t.cards "
                                "WHERE slot = 5")),
             QStringLiteral("77|0"));
    sql(QStringLiteral("older"),
        QStringLiteral("UPDATE k5t.cards SET card = set_byte(card, 18, 78), revision = 40, "
                       "changed_by = 'someone else' WHERE slot = 5"));
    QCOMPARE(sql(QStringLiteral("older"),
                 QStringLiteral("SELECT revision, changed_by FROM k5t.card_revisions "
                                "WHERE slot = 5")),
             QStringLiteral("1|k5t_admin"));
}

void ServerBaseTest::exportOfAnImportIsTheSameFile()
{
    const QString url = newBase(QStringLiteral("roundtrip"));
    QVERIFY(!url.isEmpty());
    std::vector<Card> cards(kSlotCount);
    cards[0] = test::sampleCard(1001, QStringLiteral("A-1"));
    cards[4711] = test::sampleCard(4712, QStringLiteral("B-2"));
    cards[8999] = test::sampleCard(9000, QStringLiteral("C-3"));
    cards[17] = test::patternCard();  // not a card (no change date), but bytes a file may hold
    cards[17].changedAt = 0;
    const Card newCardTemplate = test::patternCard();
    const QString original = m_dir.filePath(QStringLiteral("original.K5T"));
    test::RecordingMessageSink messages;
    QVERIFY(saveCardDatabase(original, cards, newCardTemplate, messages));

    const QString passwords =
        writePasswordFile(QStringLiteral("ivan"), QStringLiteral("ivan-pass"));
    const CliRun imported =
        cli({QStringLiteral("db"), QStringLiteral("import"), original, url}, passwords);
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
    QVERIFY2(imported.out.contains(QStringLiteral("карточек: 3")), qPrintable(imported.out));
    const QString exported = m_dir.filePath(QStringLiteral("exported.K5T"));
    QCOMPARE(
        cli({QStringLiteral("db"), QStringLiteral("export"), url, exported}, passwords).exitCode,
        0);
    QFile a(original);
    QFile b(exported);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.size(), kDatabaseFileSize);
    QVERIFY(a.readAll() == b.readAll());
    QCOMPARE(sql(QStringLiteral("roundtrip"),
                 QStringLiteral("SELECT string_agg(slot || ':' || revision || ':' || changed_by, "
                                "',' ORDER BY slot) FROM k5t.card_revisions")),
             QStringLiteral("0:1:ivan,17:1:ivan,4711:1:ivan,8999:1:ivan"));
}

// A base that holds cards is a company's work: an import never overwrites it.
void ServerBaseTest::importGoesIntoAnEmptyBaseOnly()
{
    const QString url = newBase(QStringLiteral("busy"));
    QVERIFY(!url.isEmpty());
    std::vector<Card> cards(kSlotCount);
    cards[3] = test::sampleCard(4, QStringLiteral("D-4"));
    const QString file = m_dir.filePath(QStringLiteral("busy.K5T"));
    test::RecordingMessageSink messages;
    QVERIFY(saveCardDatabase(file, cards, Card{}, messages));
    const QString passwords =
        writePasswordFile(QStringLiteral("ivan"), QStringLiteral("ivan-pass"));
    QCOMPARE(cli({QStringLiteral("db"), QStringLiteral("import"), file, url}, passwords).exitCode,
             0);
    cards[3] = test::sampleCard(5, QStringLiteral("E-5"));
    cards[6] = test::sampleCard(6, QStringLiteral("F-6"));
    QVERIFY(saveCardDatabase(file, cards, Card{}, messages));
    const CliRun again =
        cli({QStringLiteral("db"), QStringLiteral("import"), file, url}, passwords);
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("не пуста")), qPrintable(again.err));
    QCOMPARE(sql(QStringLiteral("busy"),
                 QStringLiteral("SELECT string_agg(slot || ':' || revision || ':' || "
                                "get_byte(card, 18), ',') FROM k5t.cards WHERE revision > 0")),
             QStringLiteral("3:1:4"));
    const CliRun missing = cli({QStringLiteral("db"), QStringLiteral("import"),
                                m_dir.filePath(QStringLiteral("none.K5T")), url},
                               passwords);
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains(QStringLiteral("не прочитан")), qPrintable(missing.err));
}

// list, show, revisions and revert work on the server; who changed a card is the server's
// current_user.
void ServerBaseTest::readingCommandsWorkOnTheServerBase()
{
    const QString url = newBase(QStringLiteral("reading"));
    QVERIFY(!url.isEmpty());
    std::vector<Card> cards(kSlotCount);
    cards[0] = test::sampleCard(1001, QStringLiteral("A-1"));
    cards[9] = test::sampleCard(1010, QStringLiteral("A-10"));
    const QString file = m_dir.filePath(QStringLiteral("reading.K5T"));
    test::RecordingMessageSink messages;
    QVERIFY(saveCardDatabase(file, cards, Card{}, messages));
    const QString passwords =
        writePasswordFile(QStringLiteral("ivan"), QStringLiteral("ivan-pass"));
    QCOMPARE(cli({QStringLiteral("db"), QStringLiteral("import"), file, url}, passwords).exitCode,
             0);
    sql(QStringLiteral("reading"),
        QStringLiteral("UPDATE k5t.cards SET card = overlay(card placing 'X'::bytea from 618) "
                       "WHERE slot = 9"));

    const CliRun list = cli({QStringLiteral("--db"), url, QStringLiteral("list")}, passwords);
    QCOMPARE(list.exitCode, 0);
    const QStringList rows = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[1].startsWith(QStringLiteral("10\t1010\tA-10\t")));

    const CliRun show = cli({QStringLiteral("--db"), url, QStringLiteral("show"), "10"}, passwords);
    QCOMPARE(show.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(show.out.toUtf8()).object();
    QCOMPARE(json[QStringLiteral("revision")].toInt(), 2);
    QCOMPARE(json[QStringLiteral("remark")].toString(), QStringLiteral("X"));

    const CliRun revisions =
        cli({QStringLiteral("--db"), url, QStringLiteral("revisions"), "10"}, passwords);
    QCOMPARE(revisions.exitCode, 0);
    const QStringList kept = revisions.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept[0].section(QLatin1Char('\t'), 2, 2), QStringLiteral("ivan"));
    QCOMPARE(kept[1].section(QLatin1Char('\t'), 2), QStringLiteral("k5t_admin\tremark"));

    // revert saves through the server: the server counts it and names who saved.
    const CliRun revert =
        cli({QStringLiteral("--db"), url, QStringLiteral("revert"), "10", "1"}, passwords);
    QVERIFY2(revert.exitCode == 0, qPrintable(revert.err));
    QVERIFY2(revert.out.contains(QStringLiteral("сохранена как редакция 3")),
             qPrintable(revert.out));
    QCOMPARE(sql(QStringLiteral("reading"),
                 QStringLiteral("SELECT revision, changed_by, get_byte(card, 617) FROM k5t.cards "
                                "WHERE slot = 9")),
             QStringLiteral("3|ivan|0"));

    // The journal is the server's, and names whoever did the work as the server knew him.
    sql(QStringLiteral("reading"),
        QStringLiteral("INSERT INTO k5t.device_jobs (time_utc, time_local, operation, row, "
                       "card_number, device_code, object_name, outcome, reason, image_id, "
                       "firmware_version, cable) VALUES ('2026-12-17T10:00:00.000Z', "
                       "'17.12.2026 13:00:00', 'program', 10, 'A-10', 1010, '', 'ok', '', "
                       "'BEEF', '', 'FT1')"));
    const CliRun history =
        cli({QStringLiteral("--db"), url, QStringLiteral("history"), "10"}, passwords);
    QVERIFY2(history.exitCode == 0, qPrintable(history.err));
    QCOMPARE(history.out.trimmed(),
             QStringLiteral("2026-12-17T10:00:00Z\tprogram\t10\tA-10\tok\tBEEF\tk5t_admin"));

    // The program's own backups are a file's: a server base is copied by its administrator.
    const CliRun backups = cli({QStringLiteral("--db"), url, QStringLiteral("backups")}, passwords);
    QCOMPARE(backups.exitCode, 1);
    QVERIFY2(backups.err.contains(QStringLiteral("pg_dump")), qPrintable(backups.err));
}

// A save from a revision that is no longer the card's changes nothing and names who came first.
void ServerBaseTest::aStaleSaveIsRefusedNamingWhoSaved()
{
    const QString url = newBase(QStringLiteral("stale"));
    QVERIFY(!url.isEmpty());
    ServerConnection connection(
        *readServerAddress(
             m_server->url(QStringLiteral("stale"), QString::fromLatin1(PgCluster::kAdmin)))
             .address);
    QVERIFY2(connection.isOpen(), qPrintable(connection.problem()));
    const Card first = test::sampleCard(1, QStringLiteral("first"));
    QCOMPARE(saveServerCard(connection, 41, first, 0).outcome, ServerSave::Outcome::Saved);
    const ServerSave stale =
        saveServerCard(connection, 41, test::sampleCard(2, QStringLiteral("second")), 0);
    QCOMPARE(stale.outcome, ServerSave::Outcome::Conflict);
    QCOMPARE(stale.now.revision, 1);
    QCOMPARE(stale.now.card.deviceCode, 1U);
    const QString told = conflictText(stale.now);
    QVERIFY2(told.contains(QStringLiteral("строке 42")) && told.contains(QLatin1String("k5t_admin"))
                 && told.contains(QStringLiteral("редакция 1")),
             qPrintable(told));
    QCOMPARE(sql(QStringLiteral("stale"),
                 QStringLiteral("SELECT revision, get_byte(card, 18) FROM k5t.cards "
                                "WHERE slot = 41")),
             QStringLiteral("1|1"));
}

// set on a server base: the editor's checks against the server's cards, the optimistic save, and
// --revision refusing a card another installer saved since, naming him.
void ServerBaseTest::setSavesFromTheRevisionItWasGiven()
{
    const QString url = newBase(QStringLiteral("setting"));
    QVERIFY(!url.isEmpty());
    const QString admin =
        m_server->url(QStringLiteral("setting"), QString::fromLatin1(PgCluster::kAdmin));
    ServerConnection connection(*readServerAddress(admin).address);
    QVERIFY2(connection.isOpen(), qPrintable(connection.problem()));
    QCOMPARE(
        saveServerCard(connection, 6, test::checkedCard(700, QStringLiteral("G-7")), 0).outcome,
        ServerSave::Outcome::Saved);
    QCOMPARE(
        saveServerCard(connection, 7, test::checkedCard(800, QStringLiteral("H-8")), 0).outcome,
        ServerSave::Outcome::Saved);
    const QString passwords =
        writePasswordFile(QStringLiteral("ivan"), QStringLiteral("ivan-pass"));
    const auto set = [&](const QStringList& rest) {
        return cli(
            QStringList{QStringLiteral("--db"), url, QStringLiteral("set"), QStringLiteral("7")}
                + rest,
            passwords);
    };

    const CliRun saved = set(
        {QStringLiteral("remark=через сервер"), QStringLiteral("--revision"), QStringLiteral("1")});
    QVERIFY2(saved.exitCode == 0, qPrintable(saved.err));
    QVERIFY2(saved.out.contains(QStringLiteral("редакция 2")), qPrintable(saved.out));
    QCOMPARE(sql(QStringLiteral("setting"),
                 QStringLiteral("SELECT revision, changed_by FROM k5t.cards WHERE slot = 6")),
             QStringLiteral("2|ivan"));

    const CliRun stale =
        set({QStringLiteral("remark=поздно"), QStringLiteral("--revision"), QStringLiteral("1")});
    QCOMPARE(stale.exitCode, 1);
    QVERIFY2(stale.err.contains(QLatin1String("ivan"))
                 && stale.err.contains(QStringLiteral("(редакция 2)")),
             qPrintable(stale.err));
    const CliRun taken = set({QStringLiteral("deviceCode=800")});
    QCOMPARE(taken.exitCode, 1);
    QVERIFY2(taken.err.contains(QStringLiteral("Такой код УО уже есть в базе")),
             qPrintable(taken.err));
    QCOMPARE(sql(QStringLiteral("setting"),
                 QStringLiteral("SELECT revision FROM k5t.cards WHERE slot = 6")),
             QStringLiteral("2"));
}

void ServerBaseTest::setMergesFromTheRevisionGiven_data()
{
    QTest::addColumn<QString>("revision");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told");
    // Row 31 after the run: its object name and its remark (revision 2 wrote "вторая").
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("remark");
    const QString object = fieldText(test::checkedCard(3100, QStringLiteral("M-31")).objectName);
    QTest::newRow("a field nobody changed since 1: saved, the other's change kept")
        << "1" << QStringList{QStringLiteral("objectName=Склад №9")} << 0
        << QStringLiteral("редакция 3") << QStringLiteral("Склад №9") << QStringLiteral("вторая");
    QTest::newRow("a field changed since 1: refused, who and when named")
        << "1" << QStringList{QStringLiteral("remark=моя")} << 1
        << QStringLiteral("поле remark уже изменил k5t_admin") << object
        << QStringLiteral("вторая");
    QTest::newRow("one of two fields changed since 1: nothing saved")
        << "1" << QStringList{QStringLiteral("objectName=Склад №9"), QStringLiteral("remark=моя")}
        << 1 << QStringLiteral("поле remark") << object << QStringLiteral("вторая");
    QTest::newRow("changed since 1 to what the script sets: saved")
        << "1" << QStringList{QStringLiteral("remark=вторая"), QStringLiteral("objectName=Ъ")} << 0
        << QStringLiteral("редакция 3") << QStringLiteral("Ъ") << QStringLiteral("вторая");
    QTest::newRow("the newest revision")
        << "2" << QStringList{QStringLiteral("remark=моя")} << 0 << QStringLiteral("редакция 3")
        << object << QStringLiteral("моя");
    QTest::newRow("a revision the card never had")
        << "9" << QStringList{QStringLiteral("remark=моя")} << 1 << QStringLiteral("нет редакции 9")
        << object << QStringLiteral("вторая");
}

// set --revision N on a server base: the script's change made on revision N and joined with what
// others saved since, field by field.
void ServerBaseTest::setMergesFromTheRevisionGiven()
{
    QFETCH(QString, revision);
    QFETCH(QStringList, changes);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    static int bases = 0;  // a base of its own for each row
    const QString base = QStringLiteral("merging%1").arg(++bases);
    const QString url = newBase(base);
    QVERIFY(!url.isEmpty());
    ServerConnection admin(
        *readServerAddress(m_server->url(base, QString::fromLatin1(PgCluster::kAdmin))).address);
    QVERIFY2(admin.isOpen(), qPrintable(admin.problem()));
    Card card = test::checkedCard(3100, QStringLiteral("M-31"));
    QCOMPARE(saveServerCard(admin, 30, card, 0).outcome, ServerSave::Outcome::Saved);
    setFieldText(card.remark, QStringLiteral("вторая"));
    const ServerSave second = saveServerCard(admin, 30, card, 1);
    QCOMPARE(second.outcome, ServerSave::Outcome::Saved);

    const CliRun run =
        cli(QStringList{QStringLiteral("--db"), url, QStringLiteral("set"), QStringLiteral("31")}
                + changes + QStringList{QStringLiteral("--revision"), revision},
            writePasswordFile(QStringLiteral("ivan"), QStringLiteral("ivan-pass")));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((exitCode == 0 ? run.out : run.err).contains(told), qPrintable(run.out + run.err));
    const std::optional<ServerCard> now = readServerCard(admin, 30);
    QVERIFY(now);
    QTEST(fieldText(now->card.objectName), "objectName");
    QTEST(fieldText(now->card.remark), "remark");
    QCOMPARE(now->revision, exitCode == 0 ? 3 : 2);
    if (run.err.contains(QStringLiteral("уже изменил")))
        QVERIFY2(run.err.contains(dateTimeText(second.now.changedAt.toLocalTime())
                                  + QStringLiteral(" (редакция 2)")),
                 qPrintable(run.err));
}

// What the card history window reads and restores on a server base: the server's revisions, and
// a restore that is an optimistic save from the revision the installer saw.
void ServerBaseTest::theHistoryWindowsSourceRestoresOnTheServer()
{
    const QString url = newBase(QStringLiteral("history"));
    QVERIFY(!url.isEmpty());
    qputenv("PGPASSFILE",
            writePasswordFile(QStringLiteral("ivan"), QStringLiteral("ivan-pass")).toLocal8Bit());
    const auto forget = qScopeGuard([] { qunsetenv("PGPASSFILE"); });
    ServerConnection connection(*readServerAddress(url).address);
    QVERIFY2(connection.isOpen(), qPrintable(connection.problem()));
    const QString admin =
        m_server->url(QStringLiteral("history"), QString::fromLatin1(PgCluster::kAdmin));
    ServerConnection other(*readServerAddress(admin).address);
    Card card = test::checkedCard(900, QStringLiteral("I-9"));
    card.progId = 0x1111;
    QCOMPARE(saveServerCard(other, 20, card, 0).outcome, ServerSave::Outcome::Saved);
    setFieldText(card.remark, QStringLiteral("вторая"));
    card.progId = 0x2222;
    QCOMPARE(saveServerCard(other, 20, card, 1).outcome, ServerSave::Outcome::Saved);

    VirtualClock clock;
    ServerCardHistory history([&] { return &connection; }, clock);
    const CardHistory read = history.history(20);
    QVERIFY2(read.problem.isEmpty(), qPrintable(read.problem));
    QCOMPARE(read.revisions.size(), std::size_t{2});
    QCOMPARE(read.revisions[1].savedBy, QStringLiteral("k5t_admin"));

    const CardRestore stale = history.restore(20, 1, 1);
    QVERIFY(!stale.saved);
    QVERIFY2(stale.problem.contains(QLatin1String("k5t_admin")), qPrintable(stale.problem));
    const CardRestore restored = history.restore(20, 1, 2);
    QVERIFY2(restored.saved, qPrintable(restored.problem));
    QCOMPARE(restored.savedAs, 3);
    const std::optional<ServerCard> now = readServerCard(connection, 20);
    QVERIFY(now);
    QCOMPARE(now->changedBy, QStringLiteral("ivan"));
    QCOMPARE(fieldText(now->card.remark), QString());
    QCOMPARE(int(now->card.progId), 0x2222);  // the device still holds the second programming

    // The window's base reads through the connection its storage has at the moment.
    ServerCardStorage storage(*readServerAddress(url).address);
    ServerCardHistory windows([&] { return storage.connection(); }, clock);
    QCOMPARE(windows.history(20).revisions.size(), std::size_t{3});
}

void ServerBaseTest::unusableServers_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("role");  // whose password file the client has; "" none
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad scheme") << "mysql://server/cards"
                                << ""
                                << ""
                                << "ожидается postgresql://";
    QTest::newRow("password in the address") << "postgresql://ivan:sekret-1@server/cards"
                                             << ""
                                             << "sekret-1"
                                             << "пароль в адресе";
    QTest::newRow("password as a parameter") << "postgresql://server/cards?password=sekret-2"
                                             << ""
                                             << "sekret-2"
                                             << "пароль в адресе";
    QTest::newRow("unknown sslmode") << "postgresql://server/cards?sslmode=maybe"
                                     << ""
                                     << ""
                                     << "sslmode";
    QTest::newRow("no database") << "postgresql://server"
                                 << ""
                                 << ""
                                 << "не указан";
    QTest::newRow("no server on the socket") << "WRONG_PORT"
                                             << ""
                                             << ""
                                             << "недоступен";
    QTest::newRow("unreachable host")
        << "postgresql://ivan@192.0.2.1:5432/cards?connect_timeout=1&sslmode=disable"
        << ""
        << ""
        << "недоступен";
    QTest::newRow("wrong password") << "ivan"
                                    << "ivan"
                                    << "not-ivans-pass"
                                    << "не принял вход";
    QTest::newRow("no password at all") << "ivan"
                                        << ""
                                        << ""
                                        << "не принял вход";
    QTest::newRow("role without rights") << "guest"
                                         << "guest"
                                         << "guest-pass"
                                         << "Нет прав";
    QTest::newRow("database missing") << "MISSING"
                                      << "ivan"
                                      << "ivan-pass"
                                      << "нет базы";
}

void ServerBaseTest::unusableServers()
{
    QFETCH(QString, url);
    QFETCH(QString, role);
    QFETCH(QString, password);
    QFETCH(QString, message);
    static const QString base = newBase(QStringLiteral("guarded"));
    QVERIFY(!base.isEmpty());
    if (url == QLatin1String("WRONG_PORT"))
        url = m_server->url(QStringLiteral("guarded"))
                  .replace(QStringLiteral(":5432/"), QStringLiteral(":5499/"));
    else if (url == QLatin1String("MISSING"))
        url = m_server->url(QStringLiteral("nowhere"), QStringLiteral("ivan"));
    else if (!url.contains(QLatin1String("://")))
        url = m_server->url(QStringLiteral("guarded"), url);
    const QString passwords = role.isEmpty() ? QString() : writePasswordFile(role, password);
    const CliRun run = cli(
        {QStringLiteral("db"), QStringLiteral("export"), url, m_dir.filePath(QStringLiteral("x"))},
        passwords);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    if (!password.isEmpty())
        QVERIFY2(!(run.out + run.err).contains(password), qPrintable(run.err));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("x"))));
}

QTEST_GUILESS_MAIN(ServerBaseTest)
#include "tst_server_base.moc"
