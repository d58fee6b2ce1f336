/*
 * Stores control sessions in a records file in a temporary folder and reads them back through
 * latestOfDevice(). A session goes in with add(), which gives it its id, and update() later uses
 * that id to bring the stored one up to date. The tests build their sessions with sampleSession()
 * and compare them with compareSessions(), so a round trip covers the nested lists as well as the
 * plain fields. The last test starts from a file with only the first schema step and checks that
 * opening it adds what the checks need.
 */
#include "records/ControlSessionJournal.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"
#include "records/RecordsSchema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

namespace {

// Only the device code, the row and the start vary; the other times are offsets from the start,
// with the end 600'000 ms, or ten minutes, after it. Each list has at least two entries, so that a
// test can cut one off and have update() add it again.
ControlSession sampleSession(std::uint32_t deviceCode, int row, qint64 startMs)
{
    ControlSession session;
    session.row = row;
    session.deviceCode = deviceCode;
    session.cardNumber = QStringLiteral("К-%1").arg(row);
    session.objectName = QStringLiteral("Склад «Ёлка»");
    session.startedAtMs = startMs;
    session.endedAtMs = startMs + 600'000;
    session.answers = 321;
    session.loops = {{startMs + 1000, {4700, 2200}}, {startMs + 9000, {65535, 2200}}};
    session.sims = {{startMs + 1000, 1}, {startMs + 50'000, 2}};
    // Each answer the installer can give, and none.
    session.outputs = {{startMs + 2000, 0x01, 0x01, startMs + 3000, InstallerAnswer::Works},
                       {startMs + 4000, 0x03, 0x02, std::nullopt, InstallerAnswer::None},
                       {startMs + 4500, 0x04, 0x04, startMs + 4600, InstallerAnswer::DoesNotWork},
                       {startMs + 4700, 0x80, 0x80, startMs + 4800, InstallerAnswer::NotInspected}};
    // The codes contain zero bytes, at the end of one and inside the other, so a code cut off at
    // the first zero would not compare equal.
    session.keys = {{startMs + 6000, {0x4D, 0x78, 0x2C, 0x51, 0x01, 0x00}, 1},
                    {startMs + 7000, {0x7F, 0x00, 0x10, 0x20, 0x30, 0x40}, 0}};
    session.problems = {{QStringLiteral("Таймаут ожидания ответа, cmd = 3"), true, 2},
                        {QStringLiteral("Ошибка: Нет такого кода команды"), false, 1}};
    return session;
}

// A mismatch in QCOMPARE returns from this helper only: the test is marked as failed, but its
// remaining lines still run.
void compareSessions(const ControlSession& read, const ControlSession& written)
{
    QCOMPARE(read.id, written.id);
    QCOMPARE(read.row, written.row);
    QCOMPARE(read.deviceCode, written.deviceCode);
    QCOMPARE(read.cardNumber, written.cardNumber);
    QCOMPARE(read.objectName, written.objectName);
    QCOMPARE(read.startedAtMs, written.startedAtMs);
    QCOMPARE(read.endedAtMs, written.endedAtMs);
    QCOMPARE(read.answers, written.answers);
    // The sizes are compared before the loop, so a list of another length leaves the function
    // before an index can run past its end.
    QCOMPARE(read.loops.size(), written.loops.size());
    for (std::size_t i = 0; i < read.loops.size(); ++i) {
        QCOMPARE(read.loops[i].atMs, written.loops[i].atMs);
        QCOMPARE(read.loops[i].ohms, written.loops[i].ohms);
    }
    QCOMPARE(read.sims.size(), written.sims.size());
    QCOMPARE(read.sims.back().sim, written.sims.back().sim);
    QCOMPARE(read.outputs.size(), written.outputs.size());
    for (std::size_t i = 0; i < read.outputs.size(); ++i) {
        QCOMPARE(read.outputs[i].outputs, written.outputs[i].outputs);
        QCOMPARE(read.outputs[i].bits, written.outputs[i].bits);
        // The confirmation time is optional, and a command without one must come back without one,
        // not with a time of 0.
        QCOMPARE(read.outputs[i].confirmedAtMs, written.outputs[i].confirmedAtMs);
        QCOMPARE(read.outputs[i].answer, written.outputs[i].answer);
    }
    QCOMPARE(read.keys.size(), written.keys.size());
    for (std::size_t i = 0; i < read.keys.size(); ++i) {
        QCOMPARE(read.keys[i].code, written.keys[i].code);
        QCOMPARE(read.keys[i].subscriber, written.keys[i].subscriber);
    }
    QCOMPARE(read.problems.size(), written.problems.size());
    for (std::size_t i = 0; i < read.problems.size(); ++i) {
        QCOMPARE(read.problems[i].text, written.problems[i].text);
        QCOMPARE(read.problems[i].timeout, written.problems[i].timeout);
        QCOMPARE(read.problems[i].count, written.problems[i].count);
    }
}

}  // namespace

class ControlSessionJournalTest : public QObject {
    Q_OBJECT

private slots:
    void aCheckComesBackWhole()
    {
        QTemporaryDir dir;
        RecordsDatabase records(dir.filePath(QStringLiteral("journal.sqlite")));
        ControlSessionJournal journal(records);
        ControlSession session = sampleSession(4711, 3, 1'760'000'000'000);
        QVERIFY(journal.add(session));
        // add() writes the new id into the session it is given, so the comparison below covers the
        // id too.
        QVERIFY(session.id > 0);
        const auto read = journal.latestOfDevice(4711, 3);
        QVERIFY(read);
        compareSessions(*read, session);
    }

    void aCheckOfACardWithoutNumberOrName_data()
    {
        QTest::addColumn<QString>("cardNumber");
        QTest::addColumn<QString>("objectName");
        // The missing texts are null strings, not empty ones: Qt binds a null QString as SQL NULL,
        // which a column declared NOT NULL would refuse.
        QTest::newRow("no number") << QString() << QStringLiteral("Склад");
        QTest::newRow("no name") << QStringLiteral("К-1") << QString();
        QTest::newRow("neither") << QString() << QString();
    }

    // A card fresh from the template has neither yet; its check is kept all the same.
    void aCheckOfACardWithoutNumberOrName()
    {
        QFETCH(QString, cardNumber);
        QFETCH(QString, objectName);
        QTemporaryDir dir;
        RecordsDatabase records(dir.filePath(QStringLiteral("journal.sqlite")));
        ControlSessionJournal journal(records);
        ControlSession session = sampleSession(4711, 3, 1'760'000'000'000);
        session.cardNumber = cardNumber;
        session.objectName = objectName;
        // The text of the first problem is null in all three rows, so the list entries are put to
        // the same test as the session itself.
        session.problems.front().text = QString();
        QVERIFY2(journal.add(session), qPrintable(records.problem()));
        const auto read = journal.latestOfDevice(4711, 3);
        QVERIFY(read);
        // A null text is expected back as an empty one, a given text unchanged.
        QCOMPARE(read->cardNumber, cardNumber.isNull() ? QStringLiteral("") : cardNumber);
        QCOMPARE(read->objectName, objectName.isNull() ? QStringLiteral("") : objectName);
        QCOMPARE(read->problems.front().text, QStringLiteral(""));
        // The lists must have been stored along with the session, not only its own row.
        QCOMPARE(read->loops.size(), session.loops.size());
    }

    // A check stored while it goes on and brought up to date: what came since is added once, a
    // command confirmed later and a problem seen again are written as they now stand.
    void aCheckGoingOnIsBroughtUpToDate()
    {
        QTemporaryDir dir;
        RecordsDatabase records(dir.filePath(QStringLiteral("journal.sqlite")));
        ControlSessionJournal journal(records);
        const qint64 startMs = 1'760'000'000'000;
        ControlSession whole = sampleSession(4711, 3, startMs);
        ControlSession going = whole;
        // From here the copy is cut back to an early state of the same check, with an end of 0
        // while it goes on.
        going.endedAtMs = 0;
        going.answers = 10;
        going.loops.resize(1);
        going.sims.resize(1);
        going.keys.resize(1);
        // The outputs keep all four entries and lose just one confirmation, so update() has to
        // change a stored entry rather than add one.
        going.outputs[0].confirmedAtMs.reset();
        going.problems.resize(1);
        // The whole session has this problem with a count of 2, so the stored count must be raised
        // without a second entry for the same text.
        going.problems[0].count = 1;
        QVERIFY(journal.add(going));
        compareSessions(*journal.latestOfDevice(4711, 3), going);

        // add() gave the id to the cut-back copy; the whole session must carry it too, or update()
        // would not find the stored check.
        whole.id = going.id;
        // This adds the second loop reading, SIM, key and problem, fills in the confirmation and
        // raises the count from 1 to 2.
        QVERIFY(journal.update(whole));
        QVERIFY(journal.update(whole));  // nothing new: nothing added twice
        compareSessions(*journal.latestOfDevice(4711, 3), whole);

        ControlSession unknown = whole;
        // The file holds a single check, so the id after it belongs to none; update() must report
        // that by returning false.
        unknown.id = whole.id + 1;
        QVERIFY(!journal.update(unknown));
    }

    // The newest check of the device, whichever row it was made from; another device's checks and
    // a card whose code is still 0 do not mix.
    void theNewestCheckOfTheDevice()
    {
        QTemporaryDir dir;
        RecordsDatabase records(dir.filePath(QStringLiteral("journal.sqlite")));
        ControlSessionJournal journal(records);
        ControlSession older = sampleSession(4711, 3, 1'760'000'000'000);
        ControlSession other = sampleSession(5000, 3, 1'760'000'100'000);
        ControlSession newer = sampleSession(4711, 8, 1'760'000'200'000);
        ControlSession unnumbered = sampleSession(0, 9, 1'760'000'300'000);
        // The loop goes over pointers so that add() writes the ids into the four variables, which
        // the comparisons below read.
        for (ControlSession* session : {&older, &other, &newer, &unnumbered})
            QVERIFY(journal.add(*session));

        // Row 3 is asked for, yet the check made from row 8 is the answer, because it is the later
        // one of the same device.
        QCOMPARE(journal.latestOfDevice(4711, 3)->id, newer.id);
        QCOMPARE(journal.latestOfDevice(5000, 1)->id, other.id);
        // Cards without a code share the 0, so for them the row must match as well: row 9 has a
        // check, row 4 has none.
        QCOMPARE(journal.latestOfDevice(0, 9)->id, unnumbered.id);
        QVERIFY(!journal.latestOfDevice(0, 4));
        // Row 3 does have checks, but of other devices, and the row alone must not bring them up.
        QVERIFY(!journal.latestOfDevice(1234, 3));
    }

    // A records file made before checks were kept gets their tables and keeps its job entries.
    void anOlderFileGainsTheTables()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        {
            // Qt wants no database or query object left on a connection when it is removed, so
            // both live in this inner block and removeDatabase() follows it.
            QSqlDatabase old =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            old.setDatabaseName(path);
            QVERIFY(old.open());
            QSqlQuery query(old);
            // Only the first migration step is run, which gives the file the tables of version 1
            // and nothing later.
            for (const QString& statement : migrationSteps().front().statements)
                QVERIFY(query.exec(statement));
            QVERIFY(query.exec(QStringLiteral(
                "INSERT INTO device_jobs (time_utc, time_local, operation, row, card_number, "
                "device_code, object_name, outcome, reason, image_id, firmware_version, cable) "
                "VALUES ('2026-01-01T00:00:00.000Z', '', 'read', 1, '1', 4711, '', 'ok', '', '', "
                "'', '')")));
            // The version is stored in the file itself; without it, opening could not tell that
            // the first step is already done.
            QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = 1")));
            old.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));

        RecordsDatabase records(path);
        QVERIFY2(records.isOpen(), qPrintable(records.problem()));
        // versionFound() gives the version the file had when it was opened, 1, and not the one it
        // was brought up to.
        QCOMPARE(records.versionFound(), 1);
        ProgrammingJournal jobs(records);
        QCOMPARE(jobs.entries().size(), std::size_t(1));
        ControlSessionJournal checks(records);
        ControlSession session = sampleSession(4711, 1, 1'760'000'000'000);
        // Storing and finding a check works only if opening the file has created the tables that
        // the first step lacks.
        QVERIFY(checks.add(session));
        QVERIFY(checks.latestOfDevice(4711, 1));
    }
};

QTEST_GUILESS_MAIN(ControlSessionJournalTest)
#include "tst_control_session_journal.moc"
