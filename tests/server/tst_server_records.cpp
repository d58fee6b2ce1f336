/*
 * Runs the journal and the control checks against a real PostgreSQL server, with one process
 * playing several installers who each connect under their own role. Records are written through
 * JournalWriter or JournalCheckRecords as one role and read back as another, so the author the
 * server puts in is tested along with the content. The outage tests stop the cluster, let records
 * land in the role's local file, start it again and call moveWaitingRecords(), whose counts tell
 * what moved and what stayed. init() gives each test a new base, but the local files are named by
 * role in one shared directory, so records left waiting by one test would be met by the next.
 */
#include "../data/CardFixtures.h"
#include "commissioning/JournalCheckRecords.h"
#include "common/RecordingMessageSink.h"
#include "records/ControlSessionJournal.h"
#include "records/JournalWriter.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"
#include "server/InstallersServer.h"
#include "server/ServerAddress.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"
#include "server/WaitingRecords.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using namespace k5t;

namespace {

// The journal entry, the check and the card agree on this code, and the entry and the check also
// on the row, because the lookups ask by both.
constexpr std::uint32_t kDeviceCode = 4711;
constexpr int kRow = 12;
// The other times of a check are offsets from this fixed start. The value does not fit in 32 bits,
// so a narrower column or conversion on the way would show up in compareChecks().
constexpr qint64 kStartMs = 1'800'000'000'000;

// Builds an entry that is hard to carry unharmed: milliseconds in its time, Cyrillic and «» quotes
// in its text, odd bytes in its image. The callers differ in the cable alone and tell their
// entries apart by it. doneBy is left unset, since naming the author is the server's part.
JournalEntry programming(const QString& cable)
{
    JournalEntry entry;
    stampEntryTime(entry, QDateTime(QDate(2026, 12, 17), QTime(15, 4, 5, 678)));
    entry.operation = JournalOperation::Programming;
    entry.row = kRow;
    entry.cardNumber = QStringLiteral("К-12");
    entry.deviceCode = kDeviceCode;
    entry.objectName = QStringLiteral("Склад «Ёлка»");
    // 342 bytes make index 341 below the last one. A zero at the very end is what gets lost if the
    // image is handled as a C string somewhere.
    entry.image = QByteArray(342, '\x5a');
    entry.image[0] = '\xff';
    entry.image[341] = '\0';  // bytes of every kind travel as they are
    entry.imageId = QStringLiteral("BEEF");
    entry.firmwareVersion = QStringLiteral("20.14");
    entry.cable = cable;
    return entry;
}

// A check as the control window keeps it at its start: one loop reading, one command unconfirmed.
ControlSession checkBegun()
{
    ControlSession session;
    session.row = kRow;
    session.deviceCode = kDeviceCode;
    session.cardNumber = QStringLiteral("К-12");
    session.objectName = QStringLiteral("Склад «Ёлка»");
    session.startedAtMs = kStartMs;
    session.loops = {{kStartMs + 1000, {4700, 2200}}};
    // nullopt is the confirmation still to come; goOn() fills it in on this same command.
    session.outputs = {{kStartMs + 2000, 0x01, 0x01, std::nullopt, InstallerAnswer::Works}};
    session.problems = {{QStringLiteral("Таймаут ожидания ответа, cmd = 3"), true, 1}};
    return session;
}

// The same check later and ended: more seen, the command confirmed, the problem counted again.
void goOn(ControlSession& session)
{
    // 65535 needs all 16 bits unsigned; PostgreSQL's smallint ends at 32767 and could not hold it.
    session.loops.push_back({kStartMs + 9000, {65535, 2200}});
    session.sims.push_back({kStartMs + 5000, 2});
    session.keys.push_back({kStartMs + 6000, {0x4D, 0x78, 0x2C, 0x51, 0x01, 0x00}, 1});
    // This line and the next change what an earlier store() already wrote, while the lines above
    // append. A store() that could only add would leave the command unconfirmed and the count at
    // 1.
    session.outputs[0].confirmedAtMs = kStartMs + 3000;
    session.problems[0].count = 3;
    session.answers = 42;
    // Sets the end 60 s after the start. Once this is stored, the tests expect unfinishedCheck()
    // to find nothing and latestCheck() to find the check.
    session.endedAtMs = kStartMs + 60'000;
}

// Checks are looked up by card and row, so the sample card gets the device code that checkBegun()
// writes into its session.
Card cardOfTheDevice()
{
    Card card = test::sampleCard();
    card.deviceCode = kDeviceCode;
    return card;
}

// Gives equal facts for equal cards, so a test may call it a second time for the expected value.
// The read-back lies 5 s before the start of the check.
FixedCheckFacts factsOf(const Card& card)
{
    return {card, kStartMs - 5000, 2, QStringLiteral("20.14.0")};
}

// A failed QCOMPARE returns from this helper and not from the test that called it: the test is
// marked failed but goes on with its next line. The sizes come before the elements, so the loop
// cannot run past the end of written. Both checks must hold at least one output and one problem,
// as those from checkBegun() do. The id and doneBy are left to the caller, since they may rightly
// differ from the written session.
void compareChecks(const ControlSession& read, const ControlSession& written)
{
    QCOMPARE(read.startedAtMs, written.startedAtMs);
    QCOMPARE(read.endedAtMs, written.endedAtMs);
    QCOMPARE(read.answers, written.answers);
    QCOMPARE(read.loops.size(), written.loops.size());
    for (std::size_t i = 0; i < read.loops.size(); ++i) {
        QCOMPARE(read.loops[i].atMs, written.loops[i].atMs);
        QCOMPARE(read.loops[i].ohms, written.loops[i].ohms);
    }
    QCOMPARE(read.sims.size(), written.sims.size());
    QCOMPARE(read.keys.size(), written.keys.size());
    QCOMPARE(read.outputs.size(), written.outputs.size());
    QCOMPARE(read.outputs[0].confirmedAtMs, written.outputs[0].confirmedAtMs);
    QCOMPARE(read.outputs[0].answer, written.outputs[0].answer);
    QCOMPARE(read.problems.size(), written.problems.size());
    QCOMPARE(read.problems[0].count, written.problems[0].count);
}

}  // namespace

// The journal and the checks of a base on a server, as two installers' programs see them: what
// one does the other reads, signed by the server, and work done while the server is away waits on
// the installer's computer and moves there once.
class ServerRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() once, and init() before each test function; for the test with a
    // _data() partner, before each of its rows.
    void initTestCase();
    void init();
    void aProgrammingIsInTheOthersJournalSignedByTheServer();
    void aCheckStoredAsItGoesIsReadByTheOther();
    void theServerNamesWhoeverTheClientSays_data();
    void theServerNamesWhoeverTheClientSays();
    void workDoneWhileTheServerIsAwayMovesThereOnce();
    void anEntryTheServerRefusesWaitsAndTheRestMove();
    void aConnectionOverSslLostMidWorkKeepsTheEntryHere();
    void anOlderBaseKeepsTheJournalHereUntilItIsUpgraded();

private:
    // Joins a role's address on the current base with a local file of its own, so what waits for
    // ivan and what waits for petr stay apart. It reads m_base at the time of the call: a place
    // made before m_base changes still points at the former base.
    [[nodiscard]] RecordsPlace place(const char* role) const
    {
        RecordsPlace made =
            serverRecordsPlace(*readServerAddress(m_server->url(m_base, role)).address);
        // Replaces whatever file serverRecordsPlace() chose, which keeps the test inside its
        // temporary directory.
        made.file = m_dir.filePath(QStringLiteral("%1.journal.sqlite").arg(QLatin1String(role)));
        return made;
    }
    // Trimmed so that an answer can be compared as exact text, such as "ivan".
    QString sql(const QString& statement) { return m_server->sql(m_base, statement).trimmed(); }

    QTemporaryDir m_dir;
    std::unique_ptr<InstallersServer> m_server;
    // The base that place() and sql() work on; giving it another name redirects both.
    QString m_base;
};

// If a check fails here, Qt Test runs none of the tests, so a machine where the server cannot
// start reports its reason once instead of failing in each test.
void ServerRecordsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<InstallersServer>();
    QVERIFY2(m_server->isReady(), qPrintable(m_server->error()));
}

// A base of its own for each test and each data row is what lets the tests expect exact counts of
// entries and checks.
void ServerRecordsTest::init()
{
    m_base = m_server->newBase(QStringLiteral("records"));
    QVERIFY2(!m_base.isEmpty(), qPrintable(m_server->error()));
    if (!m_server->cluster().isRunning())
        QVERIFY2(m_server->cluster().start(), qPrintable(m_server->error()));
}

void ServerRecordsTest::aProgrammingIsInTheOthersJournalSignedByTheServer()
{
    const JournalEntry written = programming(QStringLiteral("FT12AB"));
    {
        QStringList problems;
        // The callback holds problems by reference, so the list is declared before the writer and
        // outlives it.
        JournalWriter ivan(place("ivan"),
                           [&](const QString& problem, bool) { problems << problem; });
        ivan.add(written);
        // add() gives no result here. That the entry is stored follows from two things together:
        // the wait ended in time and no problem was reported.
        QVERIFY(ivan.waitUntilWritten(10'000));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
    RecordsDatabase petrsRecords(place("petr"));
    QVERIFY2(petrsRecords.isOpen(), qPrintable(petrsRecords.problem()));
    ProgrammingJournal petrs(petrsRecords);
    const std::vector<JournalEntry> entries = petrs.entriesOfCard(kRow, kDeviceCode);
    QCOMPARE(entries.size(), std::size_t{1});
    const JournalEntry& read = entries.front();
    // programming() set no author, so the name has to come from the role Ivan connected with.
    QCOMPARE(read.doneBy, QStringLiteral("ivan"));
    QCOMPARE(read.timeUtc, written.timeUtc);
    QCOMPARE(read.localTimeText, written.localTimeText);
    QCOMPARE(read.image, written.image);
    QCOMPARE(read.deviceCode, written.deviceCode);
    QCOMPARE(read.objectName, written.objectName);
    QCOMPARE(read.cable, written.cable);
    QVERIFY(read.id > 0);
    const auto last = petrs.lastSuccessfulWrite(kDeviceCode);
    QVERIFY(last);
    QCOMPARE(last->id, read.id);
    // The one entry is a programming, which counts as a write to the device; a lookup for reads
    // must not return it.
    QVERIFY(!petrs.lastSuccessfulRead(kDeviceCode, kRow));
}

void ServerRecordsTest::aCheckStoredAsItGoesIsReadByTheOther()
{
    test::RecordingMessageSink messages;
    JournalCheckRecords ivan(place("ivan"), messages);
    JournalCheckRecords petr(place("petr"), messages);
    const Card card = cardOfTheDevice();

    ControlSession session = checkBegun();
    // store() takes the session by reference and gives it its id. The facts are fixed under that
    // id, and Petr's copy is recognised by it.
    QVERIFY(ivan.store(session));
    QVERIFY(session.id > 0);
    const auto going = petr.unfinishedCheck(card, kRow);
    QVERIFY2(going, qPrintable(petr.problem()));
    QCOMPARE(going->id, session.id);
    QCOMPARE(going->doneBy, QStringLiteral("ivan"));
    compareChecks(*going, session);

    goOn(session);
    QVERIFY(ivan.store(session));
    // The facts hang on a stored check, so this comes after store() and uses the id it gave.
    QVERIFY(ivan.fixFacts(session.id, factsOf(card)));
    const auto ended = petr.latestCheck(card, kRow);
    QVERIFY(ended);
    compareChecks(*ended, session);
    QVERIFY(!petr.unfinishedCheck(card, kRow));
    const auto facts = petr.fixedFacts(session.id);
    QVERIFY(facts);
    // Compares the whole card byte for byte, so a difference in any field fails without the fields
    // being listed.
    QVERIFY(std::memcmp(&facts->card, &card, sizeof(Card)) == 0);
    QCOMPARE(facts->readBackAtMs, factsOf(card).readBackAtMs);
    QCOMPARE(facts->readBackVersion, QStringLiteral("20.14.0"));
    // Checked before the refused store below, which may well leave a message.
    QVERIFY(messages.messages.isEmpty());

    // Another's check is read, never changed.
    ControlSession taken = *ended;
    // The copy carries the id of Ivan's check, so Petr's store() aims at that very check. It has
    // to return false, and Ivan still reads the 42 answers that goOn() set.
    taken.answers = 1;
    QVERIFY(!petr.store(taken));
    QCOMPARE(ivan.latestCheck(card, kRow)->answers, 42);
}

// Each row holds a statement sent as ivan, whether the server must answer it with an error, and a
// query with its expected result afterwards. Three outcomes occur: the false author is replaced by
// ivan, the statement runs but Petr's rows stay as they were, or it is refused. The expected value
// also steers the setup, because anything other than "ivan" makes the test store Petr's work
// first.
void ServerRecordsTest::theServerNamesWhoeverTheClientSays_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    // string_agg joins the authors of all rows, so an unexpected second row would show as
    // "ivan,petr" and fail the comparison.
    const QString jobs = QStringLiteral("SELECT string_agg(done_by, ',') FROM k5t.device_jobs");
    const QString checks =
        QStringLiteral("SELECT string_agg(done_by, ',') FROM k5t.control_sessions");
    QTest::newRow("a journal entry signed as another") << QStringLiteral(
        "INSERT INTO k5t.device_jobs (time_utc, time_local, operation, "
        "card_number, object_name, outcome, reason, image_id, "
        "firmware_version, cable, done_by) VALUES ('t', 't', 'program', '', "
        "'', 'ok', '', '', '', '', 'petr')") << false << jobs
                                                       << QStringLiteral("ivan");
    QTest::newRow("a check signed as another") << QStringLiteral(
        "INSERT INTO k5t.control_sessions (started_utc, started_ms, ended_ms, "
        "row, card_number, device_code, object_name, answers, done_by) VALUES "
        "('t', 1, 0, 1, '', 1, '', 0, 'petr')") << false
                                               << checks << QStringLiteral("ivan");
    QTest::newRow("a check given to another afterwards")
        << QStringLiteral("UPDATE k5t.control_sessions SET done_by = 'ivan'") << true << checks
        << QStringLiteral("petr");
    // Not refused: the UPDATE ends without an error, yet Petr's check must keep the 0 answers it
    // was stored with.
    QTest::newRow("another's check changed")
        << QStringLiteral("UPDATE k5t.control_sessions SET answers = 7") << false
        << QStringLiteral("SELECT answers FROM k5t.control_sessions") << QStringLiteral("0");
    // The 1 is the single output command in checkBegun().
    QTest::newRow("another's check's commands removed")
        << QStringLiteral("DELETE FROM k5t.control_output_commands") << false
        << QStringLiteral("SELECT count(*) FROM k5t.control_output_commands")
        << QStringLiteral("1");
    // After SET ROLE, current_user is k5t_installers while session_user is still ivan. A server
    // that took the author from current_user would write the group's name here.
    QTest::newRow("a journal entry under the installers' group role") << QStringLiteral(
        "SET ROLE k5t_installers; INSERT INTO k5t.device_jobs (time_utc, time_local, "
        "operation, card_number, object_name, outcome, reason, image_id, "
        "firmware_version, cable) VALUES ('t', 't', 'program', '', '', 'ok', '', '', '', "
        "'')") << false << jobs << QStringLiteral("ivan");
    // Sets a column to its own value: the card stays the same, but the row is still updated and
    // the server has to note who did it.
    QTest::newRow("a card saved under the installers' group role")
        << QStringLiteral(
               "SET ROLE k5t_installers; UPDATE k5t.cards SET used = used WHERE slot = 7")
        << false << QStringLiteral("SELECT changed_by FROM k5t.cards WHERE slot = 7")
        << QStringLiteral("ivan");
    QTest::newRow("a check under the installers' group role")
        << QStringLiteral(
               "SET ROLE k5t_installers; INSERT INTO k5t.control_sessions "
               "(started_utc, started_ms, ended_ms, row, card_number, device_code, "
               "object_name, answers) VALUES ('t', 1, 0, 1, '', 1, '', 0)")
        << false << checks << QStringLiteral("ivan");
    // The 1 is Petr's entry from the setup, which must survive the refused DELETE.
    QTest::newRow("a journal entry removed")
        << QStringLiteral("DELETE FROM k5t.device_jobs") << true
        << QStringLiteral("SELECT count(*) FROM k5t.device_jobs") << QStringLiteral("1");
    QTest::newRow("a journal entry rewritten")
        << QStringLiteral("UPDATE k5t.device_jobs SET done_by = 'ivan'") << true << jobs
        << QStringLiteral("petr");
}

// Ivan's own connection, as any client could use it: whatever it sends, the server names him, and
// Petr's work stays Petr's.
void ServerRecordsTest::theServerNamesWhoeverTheClientSays()
{
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    // Rows that expect "ivan" must start with empty tables, or Petr's name would join his in the
    // string_agg answer.
    const bool petrsWork = expected != QLatin1String("ivan");
    if (petrsWork) {
        test::RecordingMessageSink messages;
        JournalWriter petrsJournal(place("petr"), {});
        petrsJournal.add(programming(QStringLiteral("FT00")));
        QVERIFY(petrsJournal.waitUntilWritten(10'000));
        JournalCheckRecords petrsChecks(place("petr"), messages);
        ControlSession session = checkBegun();
        QVERIFY(petrsChecks.store(session));
    }
    // A bare connection without the journal classes, so what is tested is the rules on the server
    // and not the manners of the client.
    ServerConnection ivan(*readServerAddress(m_server->url(m_base, "ivan")).address);
    QVERIFY2(ivan.isOpen(), qPrintable(ivan.problem()));
    QSqlQuery query(ivan.database());
    const bool done = query.exec(statement);
    QCOMPARE(done, !refused);
    // 42501 is PostgreSQL's code for insufficient privilege. Without this check, a mistyped
    // statement or a missing table would pass for a refusal.
    if (refused)
        QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("42501"));
    QCOMPARE(sql(check), expected);
}

// The server stops while Ivan programs and checks: the entry and the check wait in his file, he
// is told so, and once the server is back they move, whole and once; the check that the server
// held in part is completed rather than doubled.
void ServerRecordsTest::workDoneWhileTheServerIsAwayMovesThereOnce()
{
    const RecordsPlace ivans = place("ivan");
    const Card card = cardOfTheDevice();
    test::RecordingMessageSink messages;
    // This one object lives through the outage and the return, as an open control window does;
    // moving the check depends on that further down.
    JournalCheckRecords checks(ivans, messages);
    ControlSession session = checkBegun();
    QVERIFY(checks.store(session));
    // Kept aside because the store() during the outage gives the session another id.
    const qint64 onServer = session.id;

    QVERIFY2(m_server->cluster().stop(), qPrintable(m_server->error()));
    QStringList problems;
    // Set from the callback's second argument: true when the entry was saved in the local file in
    // spite of the problem.
    bool keptHere = false;
    {
        JournalWriter journal(ivans, [&](const QString& problem, bool kept) {
            problems << problem;
            keptHere = kept;
        });
        journal.add(programming(QStringLiteral("FT12AB")));
        QVERIFY(journal.waitUntilWritten(20'000));
    }
    QCOMPARE(problems.size(), 1);
    QVERIFY(keptHere);
    QVERIFY2(problems.front().contains(QStringLiteral("сохранена на этом компьютере")),
             qPrintable(problems.front()));
    goOn(session);
    QVERIFY(checks.store(session));
    // A check kept in the local file has a negative id, and one on the server a positive id.
    // fixFacts() and fixedFacts() below take the negative one and work while the server is
    // stopped.
    QVERIFY(session.id < 0);
    QVERIFY(checks.fixFacts(session.id, factsOf(card)));
    // One message for the whole outage: fixing the facts after the store must not tell him again.
    QCOMPARE(messages.messages.size(), 1);
    QVERIFY(
        messages.messages.front().second.contains(QStringLiteral("Проверка сохранена на этом")));
    QVERIFY(checks.fixedFacts(session.id));

    QVERIFY2(m_server->cluster().start(), qPrintable(m_server->error()));
    // Held while its window may still bring it up to date.
    QCOMPARE(moveWaitingRecords(ivans).moved, 1);
    ControlSession next = checkBegun();
    // 100 s after the first start, and so 40 s after that check ended at 60 s: clearly another
    // check and not a later state of the same one.
    next.startedAtMs += 100'000;
    QVERIFY(checks.store(next));  // a new check: the one before may move
    const WaitingMove move = moveWaitingRecords(ivans);
    QVERIFY2(move.problem.isEmpty(), qPrintable(move.problem));
    QCOMPARE(move.moved, 1);
    // A second run finds nothing, so a record that moved has left the file and cannot arrive
    // twice.
    QCOMPARE(moveWaitingRecords(ivans).moved, 0);

    RecordsDatabase petrsRecords(place("petr"));
    const std::vector<JournalEntry> entries = ProgrammingJournal(petrsRecords).entries();
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries.front().doneBy, QStringLiteral("ivan"));
    // The image does not depend on the cable, so an entry built with none gives the expected
    // bytes.
    QCOMPARE(entries.front().image, programming({}).image);
    ControlSessionJournal petrs(petrsRecords);
    const std::vector<ControlSession> all = petrs.allOfDevice(kDeviceCode, kRow);
    // Two and not three: next, and the first check completed under the id it already had on the
    // server. The newer comes first in the list, so back() is the first check.
    QCOMPARE(all.size(), std::size_t{2});
    QCOMPARE(all.back().id, onServer);
    compareChecks(all.back(), session);
    // The facts were fixed under the negative local id and must be found under the server's id
    // after the move.
    QVERIFY(petrs.fixedFacts(onServer));
}

// The server stops at once (as in a crash) while Ivan's journal holds its connection over SSL:
// libpq then reports an SSL error rather than a closed connection, and the entry still waits here
// and moves once the server is back.
void ServerRecordsTest::aConnectionOverSslLostMidWorkKeepsTheEntryHere()
{
    PgCluster& cluster = m_server->cluster();
    QVERIFY2(cluster.listenOverSsl(), qPrintable(cluster.error()));
    // Built by hand and not by place(), because the address has to be the SSL one; the file gets
    // its own name as well.
    RecordsPlace ivans = serverRecordsPlace(
        *readServerAddress(cluster.sslUrl(m_base, QStringLiteral("ivan"))).address);
    ivans.file = m_dir.filePath(QStringLiteral("ivan-ssl.journal.sqlite"));
    QStringList problems;
    bool keptHere = false;
    {
        JournalWriter journal(ivans, [&](const QString& problem, bool kept) {
            problems << problem;
            keptHere = kept;
        });
        // The first entry has to be through before the stop: it proves that the writer holds a
        // working connection, which is then lost under it.
        journal.add(programming(QStringLiteral("FT-FIRST")));
        QVERIFY(journal.waitUntilWritten(10'000));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        // A server stopped at once does not write out what it still holds in memory, so without
        // this FT-FIRST could be missing from the last comparison.
        sql(QStringLiteral("CHECKPOINT"));  // the test's server does not wait for its disk
        QVERIFY2(cluster.stop(true), qPrintable(cluster.error()));
        journal.add(programming(QStringLiteral("FT-SECOND")));
        QVERIFY(journal.waitUntilWritten(20'000));
    }
    QCOMPARE(problems.size(), 1);
    QVERIFY2(keptHere, qPrintable(problems.front()));
    QVERIFY2(problems.front().contains(QStringLiteral("сохранена на этом компьютере")),
             qPrintable(problems.front()));
    // Whatever libpq says about SSL, the installer must read that the server is gone and not that
    // his secure connection is at fault.
    QVERIFY2(!problems.front().contains(QStringLiteral("защищённое соединение")),
             qPrintable(problems.front()));

    QVERIFY2(cluster.start(), qPrintable(cluster.error()));
    const WaitingMove move = moveWaitingRecords(ivans);
    QVERIFY2(move.problem.isEmpty(), qPrintable(move.problem));
    // The 1 is FT-SECOND; FT-FIRST reached the server before the stop.
    QCOMPARE(move.moved, 1);
    QCOMPARE(moveWaitingRecords(ivans).moved, 0);
    // Ordered by id, the answer shows in one line that both entries are there once, in the order
    // they were made and under Ivan's name.
    QCOMPARE(sql(QStringLiteral("SELECT string_agg(cable || ':' || done_by, ',' ORDER BY id) "
                                "FROM k5t.device_jobs")),
             QStringLiteral("FT-FIRST:ivan,FT-SECOND:ivan"));
}

// An entry the server will not take (here a rule of the administrator's) is told, stays in the
// file, and does not hold back the entries after it; it moves once the server takes it.
void ServerRecordsTest::anEntryTheServerRefusesWaitsAndTheRestMove()
{
    const RecordsPlace ivans = place("ivan");
    QVERIFY2(m_server->cluster().stop(), qPrintable(m_server->error()));
    {
        JournalWriter journal(ivans, [](const QString&, bool) {});
        // The entry to be refused goes in first: a move that stopped at its first failure would
        // leave FT12AB behind too.
        journal.add(programming(QStringLiteral("REFUSED")));
        journal.add(programming(QStringLiteral("FT12AB")));
        QVERIFY(journal.waitUntilWritten(20'000));
    }
    QVERIFY2(m_server->cluster().start(), qPrintable(m_server->error()));
    // Raises an error for the one cable. For other rows it returns NEW, which lets the insert go
    // on; a BEFORE trigger that returned NULL would drop the row without a word.
    sql(QStringLiteral(
        "CREATE FUNCTION k5t.refuse_cable() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.cable = 'REFUSED' THEN RAISE EXCEPTION 'кабель REFUSED запрещён'; END IF; "
        "RETURN NEW; END $$; "
        "CREATE TRIGGER refuse_cable BEFORE INSERT ON k5t.device_jobs "
        "FOR EACH ROW EXECUTE FUNCTION k5t.refuse_cable();"));
    // Opens Ivan's file anew on each call, so it shows the present content. The temporary database
    // lives until the end of the full expression, long enough for entries() to read from it.
    const auto waiting = [&] {
        return ProgrammingJournal(*std::make_unique<RecordsDatabase>(ivans.file)).entries();
    };
    const auto serversEntries = [&] {
        RecordsDatabase petrs(place("petr"));
        return ProgrammingJournal(petrs).entries();
    };

    const WaitingMove refused = moveWaitingRecords(ivans);
    // Of the two waiting entries one moves and one is refused; the two counts are kept apart.
    QCOMPARE(refused.moved, 1);
    QCOMPARE(refused.refused, 1);
    const QString told = waitingMoveText(refused);
    QVERIFY2(told.contains(QStringLiteral("кабель REFUSED запрещён"))
                 && told.contains(QStringLiteral("остаются на этом компьютере")),
             qPrintable(told));
    QCOMPARE(waiting().size(), std::size_t{1});
    QCOMPARE(waiting().front().cable, QStringLiteral("REFUSED"));
    QCOMPARE(serversEntries().size(), std::size_t{1});
    QCOMPARE(serversEntries().front().cable, QStringLiteral("FT12AB"));

    // Dropping the trigger is enough: the function stays in the base, but nothing calls it any
    // more.
    sql(QStringLiteral("DROP TRIGGER refuse_cable ON k5t.device_jobs"));
    const WaitingMove taken = moveWaitingRecords(ivans);
    QCOMPARE(taken.moved, 1);
    QCOMPARE(taken.refused, 0);
    // With nothing refused there is nothing to tell, and the text is empty.
    QVERIFY(waitingMoveText(taken).isEmpty());
    QVERIFY(waiting().empty());
    QCOMPARE(serversEntries().size(), std::size_t{2});
}

// A base laid out before the server kept the journal: Ivan's entry waits in his file, as entries
// of a server base always did, and moves at his first connection after the administrator's
// db init; the base keeps its cards and their revisions.
void ServerRecordsTest::anOlderBaseKeepsTheJournalHereUntilItIsUpgraded()
{
    const QString older = m_server->newBase(QStringLiteral("older"), 2);
    QVERIFY2(!older.isEmpty(), qPrintable(m_server->error()));
    // From here place() and sql() address this base and not the one init() made, so the switch
    // comes before either is used.
    m_base = older;
    // Writes 932 bytes of 0x01 (1864 hex digits) into one card. It gives the base the single
    // revision that the upgrade must leave alone.
    sql(
        QStringLiteral("UPDATE k5t.cards SET card = decode(repeat('01', 932), 'hex') "
                       "WHERE slot = 5"));
    const RecordsPlace ivans = place("ivan");
    QStringList problems;
    bool keptHere = false;
    {
        JournalWriter journal(ivans, [&](const QString& problem, bool kept) {
            keptHere = kept;
            problems << problem;
        });
        journal.add(programming(QStringLiteral("FT12AB")));
        QVERIFY(journal.waitUntilWritten(10'000));
    }
    QCOMPARE(problems.size(), 1);
    QVERIFY(keptHere);
    // The message has to name the command that cures this, since the server itself is running and
    // reachable.
    QVERIFY2(problems.front().contains(QStringLiteral("db init")), qPrintable(problems.front()));
    QCOMPARE(ProgrammingJournal(*std::make_unique<RecordsDatabase>(ivans.file)).entries().size(),
             std::size_t{1});

    QVERIFY2(m_server->upgrade(older), qPrintable(m_server->error()));
    QCOMPARE(sql(QStringLiteral("SELECT version FROM k5t.schema_version")),
             QString::number(latestServerSchemaVersion()));
    // One line, still number 1 and under the administrator's name: the upgrade neither lost the
    // revision nor added one by touching the cards.
    QCOMPARE(sql(QStringLiteral("SELECT revision || ' ' || changed_by FROM k5t.card_revisions")),
             QStringLiteral("1 k5t_admin"));
    QCOMPARE(moveWaitingRecords(ivans).moved, 1);
    RecordsDatabase petrsRecords(place("petr"));
    const std::vector<JournalEntry> entries = ProgrammingJournal(petrsRecords).entries();
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries.front().doneBy, QStringLiteral("ivan"));
    QVERIFY(ProgrammingJournal(*std::make_unique<RecordsDatabase>(ivans.file)).entries().empty());
}

QTEST_GUILESS_MAIN(ServerRecordsTest)
#include "tst_server_records.moc"
