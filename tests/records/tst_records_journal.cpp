/*
 * Tests the journal of device jobs kept in an SQLite file beside the card file: how it is created,
 * what it stores and how it reports failures. Entries are written through a journal on an open
 * database, or queued to a writer that does this on a thread of its own. Separate raw connections
 * play the part of another program that reads or locks the same file, and a file size limit plays
 * a full disk. The tests share one temporary folder, and the journal files are removed before each
 * of them.
 */
#include "records/JournalWriter.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"
#include "records/RecordsFiles.h"
#include "records/RecordsSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <csignal>
#include <mutex>

using namespace k5t;

namespace {

// Linux lists one directory per thread of the process here, so the main thread is counted too.
qsizetype threadCount()
{
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

// A thread of an earlier test may still be on its way out on a loaded machine: the count is taken
// once it has stayed the same for a while.
qsizetype settledThreadCount()
{
    // Two equal counts 100 ms apart end the wait. With 50 tries it lasts about five seconds at
    // most, and then the latest count is returned even if it is still changing.
    qsizetype count = threadCount();
    for (int tries = 0; tries < 50; ++tries) {
        QTest::qWait(100);
        const qsizetype now = threadCount();
        if (now == count)
            break;
        count = now;
    }
    return count;
}

// Used where the test itself sits through the wait for a locked file, so it is kept short.
constexpr int kShortBusyTimeoutMs = 200;
// Long enough that the test surely looks before the writer gives up, even on a loaded machine.
constexpr int kWriterBusyTimeoutMs = 1500;

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Row, device code and outcome are the caller's choice; the rest is fixed so that tests can
// compare it. Row 3 gives the card number "К-3", and a reason is filled in for a failed job alone.
JournalEntry sampleEntry(int row, std::uint32_t deviceCode, JournalOutcome outcome)
{
    JournalEntry entry;
    // The 250 ms are there to show that the journal keeps fractions of a second.
    stampEntryTime(entry, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 250)));
    entry.operation = JournalOperation::Programming;
    entry.row = row;
    entry.cardNumber = QStringLiteral("К-%1").arg(row);
    entry.deviceCode = deviceCode;
    entry.objectName = QStringLiteral("Магазин «Ёлка»");
    entry.outcome = outcome;
    entry.reason =
        outcome == JournalOutcome::Failed ? QStringLiteral("Кабель FTDI не найден.") : QString();
    entry.image = QByteArray(387, '\x5A');
    entry.imageId = QStringLiteral("AB12");
    entry.firmwareVersion = QStringLiteral("20.14.3");
    entry.cable = QStringLiteral("/dev/pts/7");
    return entry;
}

// A second program's connection to the same file, made without our class.
class RawConnection {
public:
    // The object's address makes the connection name unique among the raw connections alive at the
    // same time. A busy timeout of 0 makes a statement fail at once when the file is locked,
    // instead of waiting.
    explicit RawConnection(const QString& path)
        : m_name(QStringLiteral("raw-%1").arg(reinterpret_cast<quintptr>(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        m_opened = db.open();
    }
    // The handle used for closing is a temporary and is gone before removeDatabase() runs. A
    // handle still alive there would make Qt warn that the connection is in use.
    ~RawConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The `false` asks for the connection without opening it, so a failed open in the constructor
    // stays failed and is reported here as false.
    bool exec(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        return m_opened && query.exec(statement);
    }
    // Returns the first column of the first row, or an invalid QVariant when the connection is not
    // open, the statement fails or there is no row. The query ends with the call, so a read lasts
    // longer than that just when the caller began a transaction.
    QVariant value(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        return m_opened && query.exec(statement) && query.next() ? query.value(0) : QVariant();
    }

private:
    QString m_name;
    bool m_opened = false;
};

// Makes writes past `bytes` fail for the test's lifetime, as a full disk does (root included).
class FileSizeLimit {
public:
    // By default SIGXFSZ ends the process, so it is ignored before the limit is lowered; a write
    // past the limit then fails with an error. Lowering just the soft limit lets the destructor
    // raise it again without special rights.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit goes back before the signal handler, in the reverse order of the constructor, so
    // no write can meet the small limit with the old handler in place.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace

// Each test builds its own databases on m_path; nothing but the folder and the path is carried
// from one to the next.
class RecordsJournalTest : public QObject {
    Q_OBJECT

private:
    // The folder and everything in it is deleted with the test object.
    QTemporaryDir m_dir;
    QString m_path;

private slots:
    // QTest calls this before every test function and every data row. In WAL mode SQLite keeps
    // recent writes in the "-wal" file and shared state in "-shm", so both must go with the main
    // file. A remove() that finds no file is no failure.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("ProgInfo_20.journal.sqlite"));
        QFile::remove(m_path);
        QFile::remove(m_path + QStringLiteral("-wal"));
        QFile::remove(m_path + QStringLiteral("-shm"));
    }

    // The last suffix is replaced and the folder kept as given; a bare file name stays bare.
    void recordsLiveBesideTheCardFile_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("backups");
        QTest::newRow("current directory") << "ProgInfo_20.K5T"
                                           << "ProgInfo_20.journal.sqlite"
                                           << "ProgInfo_20.backups";
        QTest::newRow("other folder") << "/srv/k5t/Объект.K5T"
                                      << "/srv/k5t/Объект.journal.sqlite"
                                      << "/srv/k5t/Объект.backups";
    }
    void recordsLiveBesideTheCardFile()
    {
        QFETCH(QString, database);
        QFETCH(QString, journal);
        QFETCH(QString, backups);
        QCOMPARE(journalFileName(database), journal);
        QCOMPARE(backupFolderName(database), backups);
    }

    void newFileIsOwnerOnlyInWalModeAndUpToDate()
    {
        RecordsDatabase records(m_path);
        QVERIFY2(records.isOpen(), qPrintable(records.problem()));
        // The version found is the one before the schema is set up: 0 for a new file. The raw
        // connection below sees the latest version.
        QCOMPARE(records.versionFound(), 0);
        ProgrammingJournal journal(records);
        JournalEntry entry = sampleEntry(3, 77, JournalOutcome::Ok);
        // The entry makes sure that the "-wal" and "-shm" files exist. They are checked while
        // `records` is open, since SQLite normally deletes them when the last connection closes.
        QVERIFY(journal.add(entry));

        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther;
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            const QFileInfo file(m_path + suffix);
            QVERIFY2(file.exists(), qPrintable(file.filePath()));
            QVERIFY(file.permissions().testFlag(QFileDevice::WriteOwner));
            QVERIFY2(!(file.permissions() & others), qPrintable(file.filePath()));
        }
        // Journal mode and schema version are read over a separate connection, which proves that
        // they are stored in the file and are not a setting of our own connection.
        RawConnection other(m_path);
        QCOMPARE(other.value(QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
        QCOMPARE(other.value(QStringLiteral("PRAGMA user_version")).toInt(), latestSchemaVersion());
    }

    void entriesComeBackWholeNewestFirst()
    {
        RecordsDatabase records(m_path);
        ProgrammingJournal journal(records);
        JournalEntry first = sampleEntry(3, 77, JournalOutcome::Ok);
        // Shares the device code of `first` but neither its row nor its outcome, which the lookups
        // at the end rely on.
        JournalEntry moved = sampleEntry(9, 77, JournalOutcome::Failed);  // same device, new row
        JournalEntry other = sampleEntry(4, 88, JournalOutcome::Ok);
        JournalEntry read = sampleEntry(3, 0, JournalOutcome::Stopped);
        read.operation = JournalOperation::Reading;
        // Leaves the device code absent, which must come back as absent and not as 0.
        read.deviceCode.reset();
        read.image.clear();
        read.imageId.clear();
        for (JournalEntry* entry : {&first, &moved, &other, &read})
            QVERIFY(journal.add(*entry));
        // add() puts the new id into the entry it is given, and ids grow in the order of writing.
        QVERIFY(first.id < moved.id && moved.id < other.id && other.id < read.id);

        const std::vector<JournalEntry> all = journal.entries();
        QCOMPARE(all.size(), std::size_t{4});
        // The order is read, other, moved, first: front() is the last entry added, back() the
        // first, and all[2] is the failed one with a reason.
        QCOMPARE(all.front().id, read.id);
        const JournalEntry& back = all.back();
        QCOMPARE(back.timeUtc, first.timeUtc);
        QCOMPARE(back.timeUtc.time().msec(), 250);
        QCOMPARE(back.localTimeText, first.localTimeText);
        QCOMPARE(back.row, 3);
        QCOMPARE(back.cardNumber, first.cardNumber);
        QCOMPARE(back.deviceCode, std::optional<std::uint32_t>(77));
        QCOMPARE(back.objectName, first.objectName);
        QCOMPARE(back.outcome, JournalOutcome::Ok);
        QCOMPARE(back.image, first.image);
        QCOMPARE(back.imageId, first.imageId);
        QCOMPARE(back.firmwareVersion, first.firmwareVersion);
        QCOMPARE(back.cable, first.cable);
        QCOMPARE(all.front().deviceCode, std::nullopt);
        QVERIFY(all.front().image.isEmpty());
        QCOMPARE(all[2].reason, QStringLiteral("Кабель FTDI не найден."));

        // The card in row 3 with device code 77: its row and its device code, wherever it was.
        std::vector<qint64> ids;
        for (const JournalEntry& entry : journal.entriesOfCard(3, 77))
            ids.push_back(entry.id);
        // `read` matches by row 3 although it has no device code, `moved` by code 77 although it
        // is in row 9, and `first` by both. `other`, with row 4 and code 88, matches neither.
        QCOMPARE(ids, (std::vector<qint64>{read.id, moved.id, first.id}));
        // Without a device code the row alone decides.
        QCOMPARE(journal.entriesOfCard(4, std::nullopt).size(), std::size_t{1});
        // `moved` is the newer entry for device 77 but it failed, so the older success is the
        // answer.
        QCOMPARE(journal.lastSuccessfulWrite(77)->id, first.id);
        QVERIFY(!journal.lastSuccessfulWrite(99));
    }

    void twoProgramsShareTheFile()
    {
        RecordsDatabase a(m_path);
        RecordsDatabase b(m_path);
        ProgrammingJournal journalA(a);
        ProgrammingJournal journalB(b);
        JournalEntry entry = sampleEntry(1, 5, JournalOutcome::Ok);
        QVERIFY(journalA.add(entry));

        // A reader in the middle of its transaction neither blocks a writer nor is blocked.
        RawConnection reader(m_path);
        QVERIFY(reader.exec(QStringLiteral("BEGIN")));
        // A plain BEGIN takes no snapshot yet; the first SELECT does. Without this read the later
        // count would already include the second entry.
        QCOMPARE(reader.value(QStringLiteral("SELECT COUNT(*) FROM device_jobs")).toInt(), 1);
        JournalEntry second = sampleEntry(2, 6, JournalOutcome::Ok);
        QVERIFY2(journalB.add(second), qPrintable(b.problem()));
        // Still 1: the reader keeps its snapshot until COMMIT, although the second entry is
        // already in the file.
        QCOMPARE(reader.value(QStringLiteral("SELECT COUNT(*) FROM device_jobs")).toInt(), 1);
        QVERIFY(reader.exec(QStringLiteral("COMMIT")));
        QCOMPARE(journalA.entries().size(), std::size_t{2});
    }

    void aFileHeldTooLongIsReportedAndTheNextEntryGoesIn()
    {
        RecordsDatabase records(m_path, kShortBusyTimeoutMs);
        ProgrammingJournal journal(records);
        RawConnection other(m_path);
        // BEGIN IMMEDIATE takes SQLite's single write lock at once, so add() has to wait out its
        // 200 ms and then fail.
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));

        JournalEntry entry = sampleEntry(1, 5, JournalOutcome::Ok);
        QVERIFY(!journal.add(entry));
        QCOMPARE(records.problemKind(), RecordsProblem::Busy);
        QVERIFY(records.problem().contains(QStringLiteral("занят другой программой")));
        QVERIFY(records.problem().contains(QFileInfo(m_path).absoluteFilePath()));

        QVERIFY(other.exec(QStringLiteral("COMMIT")));
        // The same entry can be added again after a failure. The success clears the problem, and
        // the count of 1 shows that the first try left nothing behind.
        QVERIFY(journal.add(entry));
        QCOMPARE(records.problemKind(), RecordsProblem::None);
        QCOMPARE(journal.entries().size(), std::size_t{1});
    }

    void filesWeCannotTrustAreLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("problem");
        QTest::newRow("not a database") << QByteArray(5000, 'g') << int(RecordsProblem::Damaged);
        // The length of 16 is given because the zero byte at the end belongs to SQLite's
        // signature. The signature is thus right, while the 0xFF bytes after it make the rest of
        // the header invalid.
        QByteArray truncatedHeader("SQLite format 3\0", 16);
        truncatedHeader += QByteArray(200, '\xFF');
        QTest::newRow("broken header") << truncatedHeader << int(RecordsProblem::Damaged);
        // Empty contents tell the test to build a real database with a version that is too new,
        // instead of writing bytes.
        QTest::newRow("newer version") << QByteArray() << int(RecordsProblem::NewerVersion);
    }
    void filesWeCannotTrustAreLeftUntouched()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, problem);
        if (contents.isEmpty()) {
            // The connection lives in this branch alone, so it is closed before the file is read
            // for the later comparison.
            RawConnection newer(m_path);
            QVERIFY(newer.exec(QStringLiteral("CREATE TABLE future (x)")));
            // One above the latest version is the smallest value that must be refused.
            QVERIFY(newer.exec(
                QStringLiteral("PRAGMA user_version = %1").arg(latestSchemaVersion() + 1)));
        } else {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        const QByteArray before = readFile(m_path);

        RecordsDatabase records(m_path);
        QVERIFY(!records.isOpen());
        QCOMPARE(int(records.problemKind()), problem);
        QVERIFY(records.problem().contains(QStringLiteral("оставлен без изменений")));
        ProgrammingJournal journal(records);
        JournalEntry entry = sampleEntry(1, 5, JournalOutcome::Ok);
        QVERIFY(!journal.add(entry));
        QVERIFY(journal.entries().empty());
        // Compared after the failed open, the refused entry and the empty read, so none of the
        // three may change a byte.
        QCOMPARE(readFile(m_path), before);
    }

    // SQLite creates a missing file but not a missing folder. Once the folder is there, the same
    // RecordsDatabase object recovers on the next add() and need not be built again.
    void aFileThatCannotBeMadeIsReportedAndTriedAgain()
    {
        // A folder that is not there fails for every user, root included.
        const QString folder = m_dir.filePath(QStringLiteral("not-yet"));
        const QString path = QDir(folder).filePath(QStringLiteral("x.journal.sqlite"));
        RecordsDatabase records(path);
        QVERIFY(!records.isOpen());
        QCOMPARE(records.problemKind(), RecordsProblem::CannotCreate);
        QVERIFY(records.problem().startsWith(QStringLiteral("Не удалось создать журнал")));
        QVERIFY(records.problem().contains(path));
        ProgrammingJournal journal(records);
        JournalEntry entry = sampleEntry(1, 5, JournalOutcome::Ok);
        QVERIFY(!journal.add(entry));

        QVERIFY(QDir().mkpath(folder));
        QVERIFY2(journal.add(entry), qPrintable(records.problem()));
        QCOMPARE(journal.entries().size(), std::size_t{1});
    }

    void aFullDiskLosesOnlyTheEntryBeingWritten()
    {
        RecordsDatabase records(m_path);
        ProgrammingJournal journal(records);
        JournalEntry kept = sampleEntry(1, 5, JournalOutcome::Ok);
        QVERIFY(journal.add(kept));
        JournalEntry lost = sampleEntry(2, 6, JournalOutcome::Ok);
        lost.image = QByteArray(64 * 1024, '\x33');  // needs pages the full disk cannot give
        // Declared outside the block so that the result is checked after the limit is lifted. The
        // limit holds for the whole process, so a failure message written to a file could hit it
        // too.
        bool added = true;
        {
            // In WAL mode new pages are first appended to the "-wal" file. With its current size
            // as the limit, the 64 KiB image has no room to grow into.
            const FileSizeLimit full(QFileInfo(m_path + QStringLiteral("-wal")).size());
            added = journal.add(lost);
        }
        QVERIFY(!added);
        QCOMPARE(records.problemKind(), RecordsProblem::WriteFailed);
        QVERIFY(records.problem().startsWith(QStringLiteral("Не удалось сделать запись в журнал")));
        QCOMPARE(journal.entries().size(), std::size_t{1});

        JournalEntry next = sampleEntry(3, 7, JournalOutcome::Ok);
        QVERIFY2(journal.add(next), qPrintable(records.problem()));
        RecordsDatabase reopened(m_path);
        // A fresh connection finds `kept` and `next`, so the failed write damaged nothing before
        // or after it.
        QCOMPARE(ProgrammingJournal(reopened).entries().size(), std::size_t{2});
    }

    void theWriterThreadNeverHoldsUpItsCaller()
    {
        // Both are declared before the writer and so outlive it, as its callback uses them for as
        // long as it runs. The mutex is needed because the callback may append while the test
        // reads the list.
        QStringList problems;
        std::mutex problemsMutex;
        {
            JournalWriter writer(
                m_path,
                [&](const QString& problem, bool /*keptHere*/) {
                    const std::lock_guard lock(problemsMutex);
                    problems.append(problem);
                },
                kWriterBusyTimeoutMs);
            writer.add(sampleEntry(1, 5, JournalOutcome::Ok));
            // The first entry must be in the file before the lock is taken, or it would be held up
            // as well.
            QVERIFY(writer.waitUntilWritten(10'000));

            // Held by another program: add() returns at once, the entry waits on the writer's
            // thread for the busy timeout and is then given up and reported.
            RawConnection other(m_path);
            QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
            writer.add(sampleEntry(2, 6, JournalOutcome::Failed));
            // A timeout of 0 just asks whether anything is pending. False shows that add() came
            // back while the entry was still waiting for the lock.
            QVERIFY(!writer.waitUntilWritten(0));
            // True here means that nothing is pending, not that the entry was stored: it was given
            // up after 1500 ms, well within the 10 seconds.
            QVERIFY(writer.waitUntilWritten(10'000));
            QVERIFY(other.exec(QStringLiteral("COMMIT")));
            {
                const std::lock_guard lock(problemsMutex);
                QCOMPARE(problems.size(), 1);
                QVERIFY(problems.first().contains(QStringLiteral("занят другой программой")));
            }

            // The writer goes on after an entry it gave up, and writes what is queued when it
            // goes before its thread ends.
            writer.add(sampleEntry(3, 7, JournalOutcome::Stopped));
            writer.add(sampleEntry(4, 8, JournalOutcome::Ok));
        }
        RecordsDatabase records(m_path);
        QList<int> rows;
        for (const JournalEntry& entry : ProgrammingJournal(records).entries())
            rows << entry.row;
        QCOMPARE(rows, (QList<int>{4, 3, 1}));  // newest first, the given-up one missing
        // Read without the mutex, since the writer and its thread are gone by now. Still one
        // problem, so the two later entries went in without a report.
        QCOMPARE(problems.size(), 1);
    }

    // The writer is destroyed right after the last add(), without waitUntilWritten(), so its
    // destructor has to finish the queue. The empty callback means that nobody is told about
    // problems.
    void theWriterWroteWhatWasQueuedAtItsEnd()
    {
        {
            JournalWriter writer(m_path, {});
            for (int row = 1; row <= 3; ++row)
                writer.add(sampleEntry(row, std::uint32_t(row), JournalOutcome::Ok));
        }
        RecordsDatabase records(m_path);
        // Entries come newest first, so row 3 in front means it was written last.
        const std::vector<JournalEntry> entries = ProgrammingJournal(records).entries();
        QCOMPARE(entries.size(), std::size_t{3});
        QCOMPARE(entries.front().row, 3);  // in the order given
    }

    // Most runs of the program write no entry: a writer given none never starts its thread, and
    // still ends cleanly.
    void theWriterThreadStartsWithTheFirstEntry()
    {
        // The starting count must be steady: a thread left from an earlier test that ended later
        // would lower the count and hide the one started here.
        const qsizetype threadsBefore = settledThreadCount();
        {
            JournalWriter idle(m_path, {});
            QCOMPARE(threadCount(), threadsBefore);
        }
        JournalWriter writer(m_path, {});
        writer.add(sampleEntry(1, 5, JournalOutcome::Ok));
        QVERIFY(writer.waitUntilWritten(10'000));
        // Exactly one more: the writer is still alive, and its thread stays after the queue is
        // empty.
        QCOMPARE(threadCount(), threadsBefore + 1);
    }

    // Qt keeps connections in a list for the whole process, by name. If both objects used one
    // name, the end of `b` would take away the connection `a` works with.
    void everyConnectionHasItsOwnName()
    {
        RecordsDatabase a(m_path);
        {
            RecordsDatabase b(m_path);
            QVERIFY(b.isOpen());
        }
        QVERIFY(a.isOpen());
        // Just the connection of `a` is left. One that an earlier test failed to remove would be
        // counted here too.
        QCOMPARE(QSqlDatabase::connectionNames().size(), 1);
        JournalEntry entry = sampleEntry(1, 5, JournalOutcome::Ok);
        // A write shows that `a` still works after `b` is gone, beyond merely reporting itself
        // open.
        QVERIFY(ProgrammingJournal(a).add(entry));
    }
};

QTEST_GUILESS_MAIN(RecordsJournalTest)
#include "tst_records_journal.moc"
