/*
 * Checks the copies made of a card file before a program writes over it: when one is made, which
 * ones are kept and how one is put back. A Run stands for one program on the file, with a
 * BackupBeforeWrite observing its database, so a save first goes through the keeper and then
 * reaches the disk. Several Runs on one file play later runs or a second window. The keeping rule
 * is tested by itself on lists of times and again on a real folder. A shared virtual clock sets
 * the times in the backup names, so tests move it on when they need a later one.
 */
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "data/CardFixtures.h"
#include "platform/Clock.h"
#include "records/BackupBeforeWrite.h"
#include "records/BackupRestore.h"
#include "records/BackupRetention.h"
#include "records/DatabaseBackups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;
using k5t::test::RecordingMessageSink;
using BackupGroups = QList<QPair<int, int>>;  // (days ago, backups that day)

namespace {

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Backups grouped by how many days before `now` they were made; within a group, one per minute
// going back from noon.
std::vector<QDateTime> backupTimes(const QDateTime& now, const BackupGroups& groups)
{
    std::vector<QDateTime> times;
    // A group {0, 3} gives today at 12:00, 11:59 and 11:58. Groups listed by growing age therefore
    // give times from the newest to the oldest.
    for (const auto& [daysAgo, count] : groups)
        for (int i = 0; i < count; ++i)
            times.push_back(QDateTime(now.date().addDays(-daysAgo), QTime(12, 0)).addSecs(-60 * i));
    return times;
}

// One run of a program on the card file: its database with a backup keeper riding on its saves.
struct Run {
    // Members are built in the order they are declared, so messages, though not named here, exists
    // before the keeper that refers to it.
    Run(const QString& fileName, Clock& clock)
        : database(fileName), backups(fileName, clock), keeper(backups, messages)
    {
        // The run starts from the file as it is on disk now; changes made later by another Run are
        // not part of what it loaded.
        database.load();
        database.setWriteObserver(&keeper);
    }
    bool saveCard(int slot, std::uint32_t deviceCode)
    {
        // The device code is what the tests use to tell the saved cards apart.
        database.store(slot, test::sampleCard(deviceCode));
        return database.save(messages);
    }

    CardDatabase database;
    DatabaseBackups backups;
    RecordingMessageSink messages;
    BackupBeforeWrite keeper;
};

}  // namespace

class RecordsBackupsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_file;
    // init() does not set the clock back, so a test starts at the time the one before it left;
    // expected names are worked out from now(), not written as constants.
    VirtualClock m_clock{QDateTime(QDate(2026, 12, 15), QTime(9, 30))};

    void writeInitialFile(std::uint32_t deviceCode)
    {
        Run run(m_file, m_clock);
        // Without the observer this save makes no backup, so the folder a test starts with holds
        // none.
        run.database.setWriteObserver(nullptr);
        QVERIFY(run.saveCard(0, deviceCode));
    }

    // A new object for each call reads the folder as it is at that moment. The newest backup comes
    // first, which the callers of front() count on.
    std::vector<BackupFile> backups() const { return DatabaseBackups(m_file, m_clock).list(); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        const QString folder = m_dir.filePath(QStringLiteral("case"));
        // The temporary folder is shared by all tests, so the folder inside it is emptied before
        // each of them.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        m_file = QDir(folder).filePath(QStringLiteral("ProgInfo_20.K5T"));
    }

    void keepingRule_data()
    {
        QTest::addColumn<BackupGroups>("groups");
        QTest::addColumn<QList<int>>("keptPerGroup");
        // Five backups are fewer than 50, so their age does not matter and all stay.
        QTest::newRow("a few") << BackupGroups{{0, 3}, {5, 2}} << QList<int>{3, 2};
        QTest::newRow("many in one day: the newest 50") << BackupGroups{{0, 70}} << QList<int>{50};
        // Today's backups fill the 50, so the older groups depend on their day: 1 and 29 days ago
        // keep their newest, 30 and 45 days ago are too old.
        QTest::newRow("beyond 50: the newest of each recent day") << BackupGroups{
            {0, 50}, {1, 3}, {29, 2}, {30, 1}, {45, 1}} << QList<int>{50, 1, 1, 0, 0};
        // 20 and 30 make up the 50, and the five from 300 days ago are neither among them nor
        // recent.
        QTest::newRow("the newest 50 are kept however old")
            << BackupGroups{{100, 20}, {200, 30}, {300, 5}} << QList<int>{20, 30, 0};
        // The second group is 59 backups of a single day, yesterday. 49 of them fill the 50, and
        // the newest of that day is already among those, so the rule for days adds none.
        QTest::newRow("one a day for 60 days")
            << BackupGroups{{0, 1}, {1, 59}} << QList<int>{1, 49};
    }
    void keepingRule()
    {
        QFETCH(BackupGroups, groups);
        QFETCH(QList<int>, keptPerGroup);
        // At 18:00 the backups of today, made from noon backwards, already lie in the past.
        const QDateTime now(QDate(2026, 12, 15), QTime(18, 0));
        // The answer has one flag for each time in the same order, so index runs on through the
        // groups without starting again.
        const std::vector<bool> keep = backupsToKeep(backupTimes(now, groups), now);
        std::size_t index = 0;
        for (int group = 0; group < groups.size(); ++group) {
            int kept = 0;
            for (int i = 0; i < groups[group].second; ++i)
                kept += keep[index++] ? 1 : 0;
            QCOMPARE(kept, keptPerGroup[group]);
        }
    }

    // The folder as years of work leave it: more backups than are kept, two made in one second
    // at the edge of the newest 50, and a file of the installer's own.
    void aBackupDropsOnlyTheBackupsNoLongerKept()
    {
        writeInitialFile(11);
        const DatabaseBackups keeper(m_file, m_clock);
        QVERIFY(QDir().mkpath(keeper.folder()));
        // Backup names carry the time in UTC to the second, so local times are converted first; a
        // second backup of the same second gets "-2" after the Z.
        const auto nameAt = [](const QDateTime& local, const QString& sequence = {}) {
            return QStringLiteral("ProgInfo_20-%1Z%2.K5T")
                .arg(local.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")), sequence);
        };
        // The ages start at one day, because by the test clock noon of the current day has not
        // come yet.
        const auto at = [this](int daysAgo, int minutesBeforeNoon) {
            return QDateTime(m_clock.now().date().addDays(-daysAgo), QTime(12, 0))
                .addSecs(-60 * minutesBeforeNoon);
        };
        QStringList newestFirst;  // what the folder holds besides the new copy
        // These take places 0 to 47 of the list; the two of one second follow at 48 and 49, then
        // 50 to 53, 54 to 56 and 57 to 58.
        for (int i = 0; i < 48; ++i)
            newestFirst << nameAt(at(1, i));
        // The 50th and 51st newest with the copy: the "-2" one is the later of the two.
        newestFirst << nameAt(at(2, 0), QStringLiteral("-2")) << nameAt(at(2, 0));
        for (int i = 1; i < 5; ++i)
            newestFirst << nameAt(at(2, i));
        for (int i = 0; i < 3; ++i)
            newestFirst << nameAt(at(3, i));
        for (int i = 0; i < 2; ++i)
            newestFirst << nameAt(at(40, i));
        // The extra ending makes this no backup name, so the file must stay although it is older
        // than all the others.
        const QString foreign = nameAt(at(400, 0)) + QStringLiteral(".old");
        for (const QString& name : newestFirst + QStringList{foreign}) {
            QFile file(QDir(keeper.folder()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file holds just its own name, so none equals the card file and the new backup
            // cannot be skipped as the same as the newest.
            file.write(name.toLatin1());
        }

        const BackupOutcome outcome = DatabaseBackups(m_file, m_clock).backUp();
        QVERIFY(outcome.kind == BackupOutcome::Kind::Made);

        // The newest 50 (the copy and 49 of the others), then the newest of three days ago; the
        // day before it is among the 50 already, and 40 days ago is past the recent days.
        const QStringList kept = newestFirst.mid(0, 49) << newestFirst.at(54);
        // Place 54 is 48 + 2 + 4, the newest of three days ago. The new copy, the foreign file, 49
        // others and this one make 52 files; places 49 to 53 and 55 to 58 are gone.
        QStringList expected = QStringList{outcome.name, foreign} + kept;
        QStringList left = QDir(keeper.folder()).entryList(QDir::Files);
        // Both lists are sorted, as only the set of names left matters and not the order in which
        // the folder gives them.
        expected.sort();
        left.sort();
        QCOMPARE(left, expected);
        QCOMPARE(readFile(keeper.pathOf(*keeper.find(outcome.name))), readFile(m_file));
    }

    void aRunBacksUpOnceBeforeItsFirstWrite()
    {
        writeInitialFile(11);
        const QByteArray original = readFile(m_file);
        // The name is worked out before the clock moves, so it carries the time of the first save.
        const QString expectedName = QStringLiteral("ProgInfo_20-%1Z.K5T")
                                         .arg(m_clock.now().toUTC().toString("yyyyMMdd-HHmmss"));
        {
            Run run(m_file, m_clock);
            QVERIFY(run.saveCard(1, 22));
            // The second save comes five seconds later; a backup of its own would get another name
            // and show up in the count.
            m_clock.advanceMs(5000);
            QVERIFY(run.saveCard(2, 33));
            QVERIFY(run.messages.messages.isEmpty());
        }
        QCOMPARE(backups().size(), std::size_t{1});
        const BackupFile first = backups().front();
        QCOMPARE(first.name, expectedName);
        const QString path = DatabaseBackups(m_file, m_clock).pathOf(first);
        // The backup must equal the file from before the first save, with neither of the two new
        // cards in it.
        QCOMPARE(readFile(path), original);
        const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(!(QFileInfo(path).permissions() & others));
        QVERIFY(!(QFileInfo(DatabaseBackups(m_file, m_clock).folder()).permissions() & others));

        // The next run copies what the last one left; a run after it that changes nothing new
        // finds the newest backup equal and makes none.
        m_clock.advanceMs(60'000);
        Run second(m_file, m_clock);
        // The card is the same as before, but the file has changed since the only backup, which
        // dates from before the last run, so a second one is made.
        QVERIFY(second.saveCard(2, 33));
        QCOMPARE(backups().size(), std::size_t{2});
        m_clock.advanceMs(60'000);
        Run third(m_file, m_clock);
        // Called directly, backUp() tells why nothing was added; the save below takes the same
        // path through the keeper and leaves the count at 2.
        QVERIFY(DatabaseBackups(m_file, m_clock).backUp().kind
                == BackupOutcome::Kind::SameAsNewest);
        QVERIFY(third.saveCard(2, 33));
        QCOMPARE(backups().size(), std::size_t{2});
    }

    void noCardFileYetNeedsNoBackup()
    {
        Run run(m_file, m_clock);
        // The first save creates the card file, so there is nothing to copy, and that is no reason
        // for a message either.
        QVERIFY(run.saveCard(0, 1));
        QVERIFY(backups().empty());
        QVERIFY(run.messages.messages.isEmpty());
    }

    void aFailingBackupFolderNeverStopsTheSave()
    {
        writeInitialFile(11);
        // A file where the folder belongs fails for every user, root included.
        QFile blocker(DatabaseBackups(m_file, m_clock).folder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        Run run(m_file, m_clock);
        QVERIFY(run.saveCard(1, 22));
        QVERIFY(run.saveCard(2, 33));
        // Both saves went through without a backup, and the user is told at the first one only.
        QCOMPARE(run.messages.messages.size(), 1);  // once in the run
        const QString text = run.messages.messages.first().second;
        QVERIFY(text.startsWith(QStringLiteral("Не удалось сделать резервную копию базы в папке")));
        QVERIFY(text.contains(QFileInfo(blocker.fileName()).absoluteFilePath()));
        QVERIFY(text.contains(QStringLiteral("на её месте лежит файл")));
        // A database of its own reads the file, which shows that the card reached the disk and not
        // only the memory of the run.
        CardDatabase saved(m_file);
        QVERIFY(saved.load().ok());
        QCOMPARE(std::uint32_t{saved.card(2).deviceCode}, 33u);
    }

    void aSecondWindowsSaveIsBackedUpBeforeOursReplacesIt()
    {
        writeInitialFile(11);
        // Both windows load the same file with one card before either of them writes, so neither
        // knows of the other's card.
        Run window1(m_file, m_clock);
        Run window2(m_file, m_clock);
        // The first write of window 1 makes the first of the three backups, the initial file.
        QVERIFY(window1.saveCard(1, 22));
        m_clock.advanceMs(2000);
        QVERIFY(window2.saveCard(2, 33));  // its first write: backs up window 1's file
        const QByteArray window2File = readFile(m_file);
        m_clock.advanceMs(2000);
        // Window 1 has already made its backup for this run, but the file is no longer the one it
        // wrote, so the keeper must copy it once more and say so.
        QVERIFY(window1.saveCard(3, 44));

        QCOMPARE(window1.messages.messages.size(), 1);
        const QString text = window1.messages.messages.first().second;
        QVERIFY(text.contains(QStringLiteral("изменён другой программой")));
        const std::vector<BackupFile> list = backups();
        QCOMPARE(list.size(), std::size_t{3});
        QVERIFY(text.contains(list.front().name));
        // The newest backup must be what window 2 left, byte for byte, since the save of window 1
        // has just replaced it.
        QCOMPARE(readFile(DatabaseBackups(m_file, m_clock).pathOf(list.front())), window2File);
        QVERIFY(window2.messages.messages.isEmpty());
        // Window 2's card is joined into window 1's save, not written over.
        CardDatabase after(m_file);
        QVERIFY(after.load().ok());
        QCOMPARE(std::uint32_t{after.card(2).deviceCode}, 33u);
        QCOMPARE(std::uint32_t{after.card(3).deviceCode}, 44u);
    }

    void restoreRoundTrip()
    {
        writeInitialFile(11);
        const QByteArray before = readFile(m_file);
        {
            Run run(m_file, m_clock);
            // This save makes the backup with code 11 and leaves 99 in the card file, so the two
            // can be told apart after the restore.
            QVERIFY(run.saveCard(0, 99));
        }
        const QByteArray changed = readFile(m_file);
        const QString name = backups().front().name;
        // Backup names are exact to the second, so moving on by one gives the copy made during the
        // restore a later time than the first.
        m_clock.advanceMs(1000);

        DatabaseBackups keeper(m_file, m_clock);
        const RestoreOutcome outcome = restoreBackup(keeper, name);
        QVERIFY2(outcome.restored, qPrintable(outcome.problem));
        QCOMPARE(readFile(m_file), before);
        // A restore first sets the current file aside as a backup and returns its name, so the
        // restore itself can be undone.
        QCOMPARE(readFile(keeper.pathOf(*keeper.find(outcome.safetyBackup))), changed);
        CardDatabase restored(m_file);
        QVERIFY(restored.load().ok());
        QCOMPARE(std::uint32_t{restored.card(0).deviceCode}, 11u);
    }

    void restoreTakesOnlyAPlainBackupName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("parent folder") << QStringLiteral("../ProgInfo_20.K5T");
        QTest::newRow("absolute path") << QStringLiteral("/etc/passwd");
        // The test fills in the name of a backup that exists, so the path leads to a real file and
        // must still be refused: only the bare name counts.
        QTest::newRow("backup reached through a path") << QStringLiteral("./%1");
        QTest::newRow("not a backup name") << QStringLiteral("notes.txt");
        QTest::newRow("backup name that is not there")
            << QStringLiteral("ProgInfo_20-20200101-000000Z.K5T");
    }
    void restoreTakesOnlyAPlainBackupName()
    {
        QFETCH(QString, name);
        writeInitialFile(11);
        {
            Run run(m_file, m_clock);
            QVERIFY(run.saveCard(0, 99));
        }
        DatabaseBackups keeper(m_file, m_clock);
        // This file really lies in the backup folder, so it is refused for its name and not
        // because it is absent.
        QFile notes(QDir(keeper.folder()).filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        if (name.contains(QLatin1String("%1")))
            name = name.arg(keeper.list().front().name);
        const QByteArray current = readFile(m_file);

        const RestoreOutcome outcome = restoreBackup(keeper, name);
        QVERIFY(!outcome.restored);
        QVERIFY(outcome.problem.contains(QStringLiteral("нет в папке")));
        QCOMPARE(readFile(m_file), current);
        // Still one backup: a refused name must end the restore before the current file is set
        // aside.
        QCOMPARE(keeper.list().size(), std::size_t{1});
    }

    void aDamagedBackupIsNotRestored()
    {
        writeInitialFile(11);
        {
            Run run(m_file, m_clock);
            QVERIFY(run.saveCard(0, 99));
        }
        DatabaseBackups keeper(m_file, m_clock);
        const BackupFile backup = keeper.list().front();
        QFile damaged(keeper.pathOf(backup));
        // At 1000 bytes the file keeps its valid name and is still listed, so only a look at its
        // contents can reject it.
        QVERIFY(damaged.resize(1000));
        const QByteArray current = readFile(m_file);

        const RestoreOutcome outcome = restoreBackup(keeper, backup.name);
        QVERIFY(!outcome.restored);
        // The reason must differ from the one for an unknown name, as this backup was found but
        // cannot be used.
        QVERIFY(outcome.problem.contains(QStringLiteral("повреждена")));
        QCOMPARE(readFile(m_file), current);
    }
};

QTEST_GUILESS_MAIN(RecordsBackupsTest)
#include "tst_records_backups.moc"
