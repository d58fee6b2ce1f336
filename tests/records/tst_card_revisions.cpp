/*
 * Saves cards through a CardDatabase and checks which revisions a RevisionKeeper leaves in the
 * records file. The keeper is the database's write observer, so a test only stores a card and
 * saves, then reads the history back through keeper.revisions(). Problems in keeping a revision
 * arrive through a callback, apart from the result of the save, and several tests check both. The
 * last test takes no database at all: it checks how the number of the current card follows from
 * the newest kept revision and the card itself.
 */
#include "../data/CardFixtures.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "platform/Clock.h"
#include "records/CardRevisions.h"
#include "records/LocalUser.h"
#include "records/RecordsDatabase.h"
#include "records/RecordsFiles.h"
#include "records/RevisionKeeper.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

namespace {

// A file base in a folder of its own, with the revision keeper as the window has it.
struct FileBase {
    QTemporaryDir dir;
    VirtualClock clock;
    // The order of the members matters: the database path needs dir, and the keeper is built from
    // the database and the clock and reports into problems, so it comes after them.
    CardDatabase database{dir.filePath(QStringLiteral("ProgInfo_20.K5T"))};
    QStringList problems;
    RevisionKeeper keeper{database, clock, [this](const QString& p) { problems << p; }};
    test::RecordingMessageSink messages;

    // Saves made through another CardDatabase on the same file do not reach this keeper; one test
    // uses that to write a card without a revision.
    FileBase() { database.setWriteObserver(&keeper); }

    bool saveCard(int slot, const Card& card)
    {
        database.store(slot, card);
        return database.save(messages);
    }
};

// The default changedAt is fixed, so two calls with the same name give equal cards; it counts
// days, 45000.5 being half a day past day 45000.
Card cardNamed(const QString& name, double changedAt = 45000.5)
{
    Card card = test::sampleCard();
    setFieldText(card.objectName, name);
    card.changedAt = changedAt;
    return card;
}

}  // namespace

class CardRevisionsTest : public QObject {
    Q_OBJECT
private slots:
    void everySaveOfANewFileIsKept();
    void aCardSavedBeforeRevisionsIsKeptFirst();
    void aSaveThatChangesNothingKeepsNothing();
    void onlyTheSavedSlotsAreKept();
    void aDeletionIsARevision();
    void theRecordsFileIsTheOwnersOnly();
    void keptStatementsHoldNoSnapshotOfTheFile();
    void currentRevisionNumber_data();
    void currentRevisionNumber();
};

// Five saves in one run on a new file used to leave nothing to go back to.
void CardRevisionsTest::everySaveOfANewFileIsKept()
{
    FileBase base;
    for (int n = 1; n <= 5; ++n) {
        // The clock moves before each save, so save n is stamped n minutes after the start and the
        // fifth one carries the clock's present time.
        base.clock.advanceMs(60000);
        QVERIFY(base.saveCard(7, cardNamed(QStringLiteral("Версия %1").arg(n), 45000 + n)));
    }
    QVERIFY2(base.problems.isEmpty(), qPrintable(base.problems.join('\n')));
    const std::vector<CardRevision> kept = base.keeper.revisions().list(7);
    QCOMPARE(kept.size(), 5U);
    for (int n = 1; n <= 5; ++n) {
        // The list runs from the oldest revision to the newest, with numbers counted from 1.
        const CardRevision& revision = kept[static_cast<std::size_t>(n - 1)];
        QCOMPARE(revision.number, n);
        QCOMPARE(fieldText(revision.card.objectName), QStringLiteral("Версия %1").arg(n));
        QCOMPARE(revision.savedBy, localUserName());
        // For n = 1 this is 60 * (1 - 5) = -240 seconds, four minutes before the clock's present;
        // for n = 5 it is 0.
        QCOMPARE(revision.savedUtc, base.clock.now().toUTC().addSecs(60 * (n - 5)));
    }
    // The card in the database equals the newest kept one, so its number is 5 and not the next
    // one, 6.
    QCOMPARE(k5t::currentRevisionNumber(base.keeper.revisions().newest(7), base.database.card(7)),
             5);
}

// A base from before revisions were kept: the first save keeps the file's version, by nobody known.
void CardRevisionsTest::aCardSavedBeforeRevisionsIsKeptFirst()
{
    FileBase base;
    test::RecordingMessageSink messages;
    {
        // This database has no write observer, so its save writes the card file and keeps no
        // revision.
        CardDatabase older(base.database.databaseFileName);
        *older.cardInSlot(3) = cardNamed(QStringLiteral("Из файла"));
        QVERIFY(older.save(messages));
    }
    // base.database was built before the other one wrote the file, so it must load to know the
    // card in slot 3.
    base.database.load();
    QCOMPARE(k5t::currentRevisionNumber(base.keeper.revisions().newest(3), base.database.card(3)),
             1);
    // This single save keeps two revisions: the card found in the file as number 1, then the new
    // card as number 2.
    QVERIFY(base.saveCard(3, cardNamed(QStringLiteral("Новая"))));
    QVERIFY2(base.problems.isEmpty(), qPrintable(base.problems.join(QLatin1Char('\n'))));
    const std::vector<CardRevision> kept = base.keeper.revisions().list(3);
    QCOMPARE(kept.size(), 2U);
    QCOMPARE(fieldText(kept[0].card.objectName), QStringLiteral("Из файла"));
    QCOMPARE(kept[0].savedBy, QString());
    // The time of the first revision comes from the card's own changedAt, not from the clock at
    // the save.
    QCOMPARE(kept[0].savedUtc, dateTimeFromDays(45000.5).toUTC());
    QCOMPARE(fieldText(kept[1].card.objectName), QStringLiteral("Новая"));
    QCOMPARE(kept[1].number, 2);
}

void CardRevisionsTest::aSaveThatChangesNothingKeepsNothing()
{
    FileBase base;
    QVERIFY(base.saveCard(0, cardNamed(QStringLiteral("Одна"))));
    QVERIFY(base.saveCard(0, cardNamed(QStringLiteral("Одна"))));
    // The slot is reported as changed although its card is the same, so the report alone must not
    // produce a revision.
    base.database.notifyChanged(0);
    QVERIFY(base.database.save(base.messages));
    QCOMPARE(base.keeper.revisions().list(0).size(), 1U);
}

void CardRevisionsTest::onlyTheSavedSlotsAreKept()
{
    FileBase base;
    QVERIFY(base.saveCard(1, cardNamed(QStringLiteral("Первая"))));
    QVERIFY(base.saveCard(2, cardNamed(QStringLiteral("Вторая"))));
    // Keys edited in place, as the key table does, are a save of that card too.
    Card* card = base.database.cardInRow(rowOfSlot(1));
    card->keys[5].state = 1;
    // An edit through the pointer bypasses store(), so the database has to be told which slot
    // changed.
    base.database.notifyChanged(1);
    QVERIFY(base.database.save(base.messages));
    // Slot 1 has its first save and the key edit; slot 2 stays at one, although the last save
    // wrote a file that holds it too.
    QCOMPARE(base.keeper.revisions().list(1).size(), 2U);
    QCOMPARE(base.keeper.revisions().list(2).size(), 1U);
    QCOMPARE(base.keeper.revisions().list(3).size(), 0U);
    QCOMPARE(base.keeper.revisions().newest(1)->card.keys[5].state, 1);
}

void CardRevisionsTest::aDeletionIsARevision()
{
    FileBase base;
    QVERIFY(base.saveCard(4, cardNamed(QStringLiteral("Удаляемая"))));
    base.database.clear(4);
    QVERIFY(base.database.save(base.messages));
    const std::vector<CardRevision> kept = base.keeper.revisions().list(4);
    QCOMPARE(kept.size(), 2U);
    // A deletion is kept as an all-zero card, and the revision before it still holds the deleted
    // card.
    QVERIFY(isAllZero(kept[1].card));
    QCOMPARE(fieldText(kept[0].card.objectName), QStringLiteral("Удаляемая"));
}

// The revisions hold SIM PINs and access-point passwords, as the card file does.
void CardRevisionsTest::theRecordsFileIsTheOwnersOnly()
{
    FileBase base;
    QVERIFY(base.saveCard(0, cardNamed(QStringLiteral("Одна"))));
    const QFile::Permissions permissions =
        QFile::permissions(journalFileName(base.database.databaseFileName));
    // With the owner's read and write bits masked out nothing may remain, neither execute bits nor
    // rights of the group or others. Qt reports rights for the owner and for the current user
    // separately, hence both pairs.
    QCOMPARE(
        permissions & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
        QFile::Permissions());
}

// The revisions are written through statements prepared once. Between saves they must hold no
// read snapshot of the file, or another program's checkpoint could never finish and the write-ahead
// log would grow with every save.
void CardRevisionsTest::keptStatementsHoldNoSnapshotOfTheFile()
{
    FileBase base;
    QVERIFY(base.saveCard(0, cardNamed(QStringLiteral("one"))));
    QVERIFY(base.saveCard(0, cardNamed(QStringLiteral("two"))));
    // A second connection to the same records file plays the other program while the keeper's own
    // stays open.
    RecordsDatabase other(journalFileName(base.database.databaseFileName));
    // A TRUNCATE checkpoint must wait for the readers of the log; the first column of its answer
    // is 1 when it was blocked and 0 when it finished.
    QSqlQuery checkpoint = other.query();
    QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))
            && checkpoint.next());
    QCOMPARE(checkpoint.value(0).toInt(), 0);  // not blocked by a reader

    // The prepared statements must go on working after the log was emptied under them.
    QVERIFY(base.saveCard(0, cardNamed(QStringLiteral("three"))));
    QCOMPARE(base.keeper.revisions().newest(0)->number, 3);
    QVERIFY(base.problems.isEmpty());
}

void CardRevisionsTest::currentRevisionNumber_data()
{
    QTest::addColumn<int>("newestKept");  // 0: none kept
    QTest::addColumn<bool>("changedSince");
    QTest::addColumn<bool>("slotEverWritten");
    QTest::addColumn<int>("expected");
    QTest::newRow("slot never written") << 0 << false << false << 0;
    QTest::newRow("card from before revisions") << 0 << false << true << 1;
    QTest::newRow("as kept") << 4 << false << true << 4;
    // The card differs from kept revision 4, so it counts as 5 although no revision 5 is kept.
    QTest::newRow("changed by a program keeping none") << 4 << true << true << 5;
}

void CardRevisionsTest::currentRevisionNumber()
{
    QFETCH(int, newestKept);
    QFETCH(bool, changedSince);
    QFETCH(bool, slotEverWritten);
    QFETCH(int, expected);
    const Card kept = cardNamed(QStringLiteral("Сохранённая"));
    // A slot never written is a zeroed card, which is what tells the expected 0 from the 1 of a
    // card older than its revisions.
    Card current = slotEverWritten ? kept : Card{};
    if (changedSince)
        setFieldText(current.remark, QStringLiteral("изменена"));
    std::optional<CardRevision> newest;
    // Who saved it and when stay empty, as the expected number does not depend on them.
    if (newestKept > 0)
        newest = CardRevision{newestKept, {}, {}, kept};
    // The k5t:: is needed because inside this class the plain name finds the test slot.
    QCOMPARE(k5t::currentRevisionNumber(newest, current), expected);
}

QTEST_GUILESS_MAIN(CardRevisionsTest)
#include "tst_card_revisions.moc"
