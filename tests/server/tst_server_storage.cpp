/*
 * Runs the card table against a real PostgreSQL base, with several installers' programs in one
 * process. Each Installer joins a CardDatabase in memory to a ServerCardStorage with its own
 * connection: an edit goes into a slot, and save() hands it to the storage, which writes it, joins
 * it with a newer revision or asks the conflict resolver. Saves by others arrive through the event
 * loop, so a test lets the loop run to see them and keeps it still to work from an old copy.
 * Further tests stop the cluster or cut a connection to follow reconnecting and the outbox, where
 * programming stamps wait for the server.
 */
#include "../data/CardFixtures.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "data/CardFieldSetting.h"
#include "data/CardJson.h"
#include "link/ProgrammedCard.h"
#include "server/InstallersServer.h"
#include "server/ServerAddress.h"
#include "server/ServerCardStorage.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

namespace {

// One installer's program on the base: the card table with the server behind it.
struct Installer {
    CardDatabase database;
    // Owned by database once the constructor has handed it over; this pointer is a way in for the
    // tests and is good as long as the database keeps that storage.
    ServerCardStorage* storage = nullptr;
    test::RecordingMessageSink messages;
    // One element for each time the resolver was asked, so an empty list means that nobody had to
    // decide anything.
    std::vector<CardConflict> conflictsSeen;
    // Read when the resolver is called, so a test sets it before the save that is to meet the
    // conflict.
    ConflictChoice answer = ConflictChoice::KeepTheirs;

    // The resolver keeps this, so an Installer has to stay where it was built.
    explicit Installer(const QString& url)
    {
        auto made = std::make_unique<ServerCardStorage>(*readServerAddress(url).address);
        // Taken before the move below, which leaves made empty.
        storage = made.get();
        storage->setConflictResolver([this](const CardConflict& conflict) {
            conflictsSeen.push_back(conflict);
            return answer;
        });
        database.setStorage(std::move(made));
    }
    // Names the object in the slot and saves, returning what save() returns. That is true also
    // when a conflict was decided for the other side, so tests look at the slot afterwards to see
    // whose text won. An empty slot starts from the sample card with a device code made from the
    // name, 1 + hash % 31999, which lies between 1 and 31999.
    bool edit(int slot, const QString& objectName)
    {
        Card card = database.holdsCard(slot) ? database.card(slot) : test::sampleCard();
        // A new card is another device: the base keeps one card per device code.
        if (!database.holdsCard(slot))
            card.deviceCode = 1 + qHash(objectName) % 31999;
        setFieldText(card.objectName, objectName);
        database.store(slot, card);
        return database.save(messages);
    }
    // "field=value" pairs, as a script gives them.
    bool change(int slot, const QStringList& changes)
    {
        // Works on a copy: if one of the pairs is not taken, the function returns before store(),
        // and the table keeps the card as it was.
        Card card = database.card(slot);
        for (const QString& change : changes) {
            // Splits at the first equals sign, so "objectName=Склад Ивана" gives the field name
            // and the value, and a value may hold further equals signs.
            const qsizetype equals = change.indexOf(QLatin1Char('='));
            // A result that tests true here means the field was not set.
            if (setCardField(card, change.left(equals), change.mid(equals + 1)))
                return false;
        }
        database.store(slot, card);
        return database.save(messages);
    }
    // Reads the program's own table, not the server; tests that want the server's state use sql()
    // or load a fresh Installer.
    [[nodiscard]] QString objectIn(int slot) const
    {
        return fieldText(database.card(slot).objectName);
    }
};

}  // namespace

// Two installers' programs on one server base, in one process, each with its own connection: what
// one saves the other sees, a save from an old revision is met and decided, and a server that goes
// away and comes back costs nothing.
class ServerStorageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each test function and each data row, and
    // cleanup() also when the test has failed.
    void initTestCase();
    void init();
    void cleanup();
    void loadsEverySlotWithItsRevision();
    void anotherInstallersSaveArrivesWithinASecond();
    void aHeldCardIsNotReplacedAndItsSaveIsDecided_data();
    void aHeldCardIsNotReplacedAndItsSaveIsDecided();
    void aHeldCardReleasedUnsavedTakesTheNewerRevision();
    void editsOfOneCardJoinFieldByField_data();
    void editsOfOneCardJoinFieldByField();
    void aKeyChangedInPlaceJoinsAnotherInstallersSave();
    void withoutAWindowAConflictKeepsTheirsAndSaysSo();
    void aStampIsNotMovedOntoANewerRevision();
    void twoNewCardsInOneRowBothKept();
    void aSaveWhileTheServerIsDownKeepsNothingHalfDone();
    void aDroppedConnectionIsMadeAgainAndCatchesUp();
    void aLoadOnADroppedConnectionConnectsAgain();
    void aStampMadeWhileTheServerIsAwayWaitsInTheOutbox_data();
    void aStampSentFromTheOutboxIsNotAnotherInstallersChange();
    void aPasswordTypedForTheSessionLogsIn();
    void aStampMadeWhileTheServerIsAwayWaitsInTheOutbox();

private:
    // Asks the base through psql, apart from the installers' connections, so it shows what is
    // really stored. A failing statement is printed as a warning and whatever output there is gets
    // returned; the comparison that follows is what fails the test.
    QString sql(const QString& statement)
    {
        QString output;
        if (!m_server->psql(m_base, statement, &output))
            qWarning("%s", qPrintable(m_server->error()));
        return output;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<InstallersServer> m_installers;
    // Borrowed from m_installers, which owns the cluster.
    PgCluster* m_server = nullptr;
    QString m_base;
};

void ServerStorageTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_installers = std::make_unique<InstallersServer>();
    QVERIFY2(m_installers->isReady(), qPrintable(m_installers->error()));
    m_server = &m_installers->cluster();
}

// Each case on a base of its own, made by the administrator as db init makes it.
void ServerStorageTest::init()
{
    m_base = m_installers->newBase(QStringLiteral("cards"));
    QVERIFY2(!m_base.isEmpty(), qPrintable(m_installers->error()));
}

// A case that failed with the server stopped leaves it running for the next.
void ServerStorageTest::cleanup()
{
    if (!m_server->isRunning())
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
}

// Two saves take slot 7 from revision 0 to 2, while slot 8, which nobody saved, stays at 0. Petr
// starts only afterwards, so all he knows comes from load().
void ServerStorageTest::loadsEverySlotWithItsRevision()
{
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    QCOMPARE(ivan.database.load().status, LoadStatus::Loaded);
    QVERIFY(ivan.edit(7, QStringLiteral("Склад")));
    QVERIFY(ivan.edit(7, QStringLiteral("Склад 2")));

    Installer petr(m_server->url(m_base, QStringLiteral("petr")));
    const LoadResult loaded = petr.database.load();
    QCOMPARE(loaded.status, LoadStatus::Loaded);
    QCOMPARE(petr.database.usedCardCount(), 1);
    QVERIFY(sameBytes(petr.database.card(7), ivan.database.card(7)));
    QCOMPARE(petr.storage->revision(7), 2);
    QCOMPARE(petr.storage->revision(8), 0);
    QCOMPARE(sql(QStringLiteral("SELECT changed_by FROM k5t.cards WHERE slot = 7")),
             QStringLiteral("ivan"));
}

void ServerStorageTest::anotherInstallersSaveArrivesWithinASecond()
{
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    Installer petr(m_server->url(m_base, QStringLiteral("petr")));
    (void)ivan.database.load();
    (void)petr.database.load();
    // The spies are set after load(), so signals from the loading itself are not counted.
    QSignalSpy elsewhere(&petr.database, &CardDatabase::cardChangedElsewhere);
    QSignalSpy changed(&petr.database, &CardDatabase::cardChanged);
    QElapsedTimer sinceSave;
    QVERIFY(ivan.edit(3, QStringLiteral("Аптека")));
    // Started once edit() has returned, so the time printed is that of the news alone and not of
    // the save.
    sinceSave.start();
    // QTRY runs the event loop while it waits, and that is how the news reaches Petr's table.
    QTRY_VERIFY_WITH_TIMEOUT(elsewhere.count() == 1, 1000);
    qInfo("seen by the other client %lld ms after the save", sinceSave.elapsed());
    // The second argument tells whether the table took the new card: true here, false for a card
    // that is being held.
    QCOMPARE(elsewhere.at(0), (QList<QVariant>{3, true}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 3);
    QCOMPARE(petr.objectIn(3), QStringLiteral("Аптека"));
    QCOMPARE(petr.storage->revision(3), 1);
    // His own save is not announced back to him as another's.
    QSignalSpy ownEcho(&ivan.database, &CardDatabase::cardChangedElsewhere);
    // That something does not happen can only be shown by giving it time to happen.
    QTest::qWait(200);
    QCOMPARE(ownEcho.count(), 0);
}

void ServerStorageTest::aHeldCardIsNotReplacedAndItsSaveIsDecided_data()
{
    QTest::addColumn<ConflictChoice>("answer");
    QTest::addColumn<QString>("onServer");
    QTest::addColumn<QString>("savedBy");
    // The values below are written 2LL and 3LL because Qt Test checks the type of each value
    // against its column, and a plain int is not a qint64.
    QTest::addColumn<qint64>("revision");
    // Ivan's second save makes revision 2. Keeping it leaves 2 under his name, while writing over
    // it makes 3 under Petr's.
    QTest::newRow("keep theirs") << ConflictChoice::KeepTheirs << "правка Ивана"
                                 << "ivan" << 2LL;
    QTest::newRow("write mine") << ConflictChoice::WriteMine << "правка Петра"
                                << "petr" << 3LL;
}

// Both start from revision 1. Ivan saves 2 while Petr holds the card, so Petr is told of it but
// his table keeps the old text. His own save then meets the conflict with base 1 and theirs 2, and
// the answer decides what both the server and his table show.
void ServerStorageTest::aHeldCardIsNotReplacedAndItsSaveIsDecided()
{
    QFETCH(ConflictChoice, answer);
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    Installer petr(m_server->url(m_base, QStringLiteral("petr")));
    (void)ivan.database.load();
    QVERIFY(ivan.edit(4, QStringLiteral("первая")));
    (void)petr.database.load();
    petr.database.hold(4);  // Petr is editing the card
    QSignalSpy elsewhere(&petr.database, &CardDatabase::cardChangedElsewhere);
    QVERIFY(ivan.edit(4, QStringLiteral("правка Ивана")));
    QTRY_VERIFY_WITH_TIMEOUT(elsewhere.count() == 1, 1000);
    QCOMPARE(elsewhere.at(0), (QList<QVariant>{4, false}));
    QCOMPARE(petr.objectIn(4), QStringLiteral("первая"));

    petr.answer = answer;
    // True for both answers: a conflict that was decided is no failed save, even if Petr's text
    // was given up.
    QVERIFY(petr.edit(4, QStringLiteral("правка Петра")));
    QCOMPARE(petr.conflictsSeen.size(), std::size_t{1});
    QCOMPARE(petr.conflictsSeen[0].theirs.savedBy, QStringLiteral("ivan"));
    QCOMPARE(petr.conflictsSeen[0].theirs.number, 2);
    QCOMPARE(petr.conflictsSeen[0].theirs.savedUtc.isValid(), true);
    QCOMPARE(petr.conflictsSeen[0].base.number, 1);
    QFETCH(QString, onServer);
    QFETCH(QString, savedBy);
    QFETCH(qint64, revision);
    QCOMPARE(petr.objectIn(4), onServer);
    QCOMPARE(petr.storage->revision(4), revision);
    QCOMPARE(sql(QStringLiteral("SELECT revision || ' ' || changed_by FROM k5t.cards "
                                "WHERE slot = 4")),
             QStringLiteral("%1 %2").arg(revision).arg(savedBy));
    // A newly started program has nothing in memory, so this reads what the server would give to
    // anyone.
    Installer check(m_server->url(m_base, QStringLiteral("ivan")));
    (void)check.database.load();
    QCOMPARE(check.objectIn(4), onServer);
}

void ServerStorageTest::editsOfOneCardJoinFieldByField_data()
{
    QTest::addColumn<QStringList>("ivans");
    QTest::addColumn<QStringList>("petrs");
    QTest::addColumn<ConflictChoice>("answer");
    QTest::addColumn<QStringList>("conflicts");
    // What the server holds after Petr's save, field by field.
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QString>("savedBy");
    // The first pair of each list is the field both change, the second a field of his own. So
    // mid(1) means "his own field alone", and ivans + petrs.mid(1) is Ivan's name, Ivan's port
    // 6100 and Petr's remark.
    const QStringList ivans{QStringLiteral("objectName=Склад Ивана"),
                            QStringLiteral("serverPort1=6100")};
    const QStringList petrs{QStringLiteral("objectName=Склад Петра"),
                            QStringLiteral("remark=ключ у охраны")};
    QTest::newRow("different fields: both kept, nobody asked")
        << ivans << QStringList{QStringLiteral("remark=ключ у охраны")}
        << ConflictChoice::KeepTheirs << QStringList{} << ivans + petrs.mid(1) << "petr";
    QTest::newRow("one field both changed, theirs kept there")
        << ivans << petrs << ConflictChoice::KeepTheirs << QStringList{QStringLiteral("objectName")}
        << ivans + petrs.mid(1) << "petr";
    // petrs + ivans.mid(1): Petr's name and remark, and still Ivan's port. Writing mine applies to
    // the disputed field and does not put the whole card back.
    QTest::newRow("one field both changed, mine over it, their other field kept")
        << ivans << petrs << ConflictChoice::WriteMine << QStringList{QStringLiteral("objectName")}
        << petrs + ivans.mid(1) << "petr";
    // Petr makes the same change Ivan already saved, so his save has nothing to add and the card
    // stays under Ivan's name. WriteMine is given to show that the answer plays no part.
    QTest::newRow("one field both changed alike: nobody asked")
        << ivans << ivans.mid(0, 1) << ConflictChoice::WriteMine << QStringList{} << ivans
        << "ivan";
}

// Petr edits a card Ivan saves meanwhile: what only one of them changed is joined without a
// question, and only a field both changed is asked about.
void ServerStorageTest::editsOfOneCardJoinFieldByField()
{
    QFETCH(QStringList, ivans);
    QFETCH(QStringList, petrs);
    QFETCH(ConflictChoice, answer);
    QFETCH(QStringList, conflicts);
    QFETCH(QStringList, held);
    QFETCH(QString, savedBy);
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    Installer petr(m_server->url(m_base, QStringLiteral("petr")));
    (void)ivan.database.load();
    QVERIFY(ivan.edit(9, QStringLiteral("Склад")));
    (void)petr.database.load();
    petr.database.hold(9);  // Petr is editing the card
    QSignalSpy elsewhere(&petr.database, &CardDatabase::cardChangedElsewhere);
    QVERIFY(ivan.change(9, ivans));
    // Makes sure Petr's program knows of revision 2 before he saves; the hold keeps his copy at
    // revision 1 all the same.
    QTRY_VERIFY_WITH_TIMEOUT(elsewhere.count() == 1, 1000);

    petr.answer = answer;
    QVERIFY(petr.change(9, petrs));
    QStringList asked;
    for (const CardConflict& conflict : petr.conflictsSeen)
        for (const CardField* field : conflict.merge.conflicts)
            asked << QString::fromLatin1(field->name);
    // Compares the names of the fields asked about, gathered over all questions. For the rows with
    // an empty list the resolver must not have named any field.
    QCOMPARE(asked, conflicts);
    if (!petr.conflictsSeen.empty()) {
        const CardConflict& seen = petr.conflictsSeen.front();
        QCOMPARE(seen.base.number, 1);
        QCOMPARE(seen.theirs.number, 2);
        // Who changed each field of theirs: Ivan, in revision 2.
        QCOMPARE(int(seen.changedByOthers.size()), ivans.size());
        for (const FieldChangeBy& change : seen.changedByOthers)
            QVERIFY(change.by == QStringLiteral("ivan") && change.revision == 2);
    }

    Installer check(m_server->url(m_base, QStringLiteral("ivan")));
    (void)check.database.load();
    // The JSON uses the same field names as change(), so the "field=value" pairs serve as the
    // expectation as well.
    const QJsonObject json = cardToJson(check.database.card(9));
    for (const QString& field : held) {
        const QString key = field.section(QLatin1Char('='), 0, 0);
        // section(…, 1) is all that follows the first equals sign. The port is compared as text
        // too: toString() on a JSON number would give an empty string.
        QCOMPARE(json[key].toString(), field.section(QLatin1Char('='), 1));
    }
    // After the save Petr's table has to hold the joined card, not the one he sent; otherwise his
    // next edit would start from a card the server does not have.
    QVERIFY(sameBytes(petr.database.card(9), check.database.card(9)));
    QCOMPARE(sql(QStringLiteral("SELECT changed_by FROM k5t.cards WHERE slot = 9")), savedBy);
}

// The key table changes a card in place, so memory keeps no copy from before the change: the
// revision it started from is the server's, and another installer's save still joins it.
void ServerStorageTest::aKeyChangedInPlaceJoinsAnotherInstallersSave()
{
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    Installer petr(m_server->url(m_base, QStringLiteral("petr")));
    (void)ivan.database.load();
    QVERIFY(ivan.edit(11, QStringLiteral("Склад")));
    (void)petr.database.load();
    petr.database.hold(11);
    QVERIFY(ivan.edit(11, QStringLiteral("Склад Ивана")));

    // Writes straight into the table without store(), so notifyChanged() has to announce the
    // change before the save.
    Card* card = petr.database.cardInSlot(11);
    card->keys[1] = KeyEntry{1, 4, {9, 8, 7, 6, 5, 4}, 45000.5};
    petr.database.notifyChanged(11);
    QVERIFY(petr.database.save(petr.messages));
    QVERIFY(petr.conflictsSeen.empty());
    QCOMPARE(petr.objectIn(11), QStringLiteral("Склад Ивана"));
    // The key entry was built with 4 in second place, and that is the subscriber read here: the
    // key came through together with Ivan's new name.
    QCOMPARE(petr.database.card(11).keys[1].subscriber, std::uint8_t{4});
    // Revisions 1 and 2 are Ivan's; 3 is the joined card that Petr saved.
    QCOMPARE(sql(QStringLiteral("SELECT revision || ' ' || changed_by FROM k5t.cards "
                                "WHERE slot = 11")),
             QStringLiteral("3 petr"));
}

// Petr gives up his edit (or his programming ends): the card he held now shows Ivan's save.
void ServerStorageTest::aHeldCardReleasedUnsavedTakesTheNewerRevision()
{
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    Installer petr(m_server->url(m_base, QStringLiteral("petr")));
    (void)ivan.database.load();
    QVERIFY(ivan.edit(8, QStringLiteral("первая")));
    (void)petr.database.load();
    petr.database.hold(8);
    QSignalSpy elsewhere(&petr.database, &CardDatabase::cardChangedElsewhere);
    QVERIFY(ivan.edit(8, QStringLiteral("правка Ивана")));
    QTRY_VERIFY_WITH_TIMEOUT(elsewhere.count() == 1, 1000);
    QCOMPARE(petr.objectIn(8), QStringLiteral("первая"));

    // -1 holds no slot. The newer revision goes into the table within this call, as no event loop
    // runs before the next line, and a further signal says that it was taken.
    petr.database.hold(-1);
    QCOMPARE(petr.objectIn(8), QStringLiteral("правка Ивана"));
    QCOMPARE(elsewhere.last(), (QList<QVariant>{8, true}));
    QVERIFY(petr.edit(8, QStringLiteral("правка Петра")));
    QVERIFY(petr.conflictsSeen.empty());  // his save starts from the revision he now sees
}

// Slot 5 is empty in both tables when Petr saves, so his save meets Ivan's revision 1. The slot
// keeps Ivan's card, the revision stays 1, and a single message names Ivan.
void ServerStorageTest::withoutAWindowAConflictKeepsTheirsAndSaysSo()
{
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    Installer petr(m_server->url(m_base, QStringLiteral("petr")));
    // With an empty resolver there is nobody to ask, so the storage has to settle the matter
    // itself and report it.
    petr.storage->setConflictResolver({});
    (void)ivan.database.load();
    (void)petr.database.load();
    QVERIFY(ivan.edit(5, QStringLiteral("Иван")));
    QVERIFY(petr.edit(5, QStringLiteral("Пётр")));  // no event loop between: his copy is old
    QCOMPARE(petr.objectIn(5), QStringLiteral("Иван"));
    QCOMPARE(petr.messages.messages.size(), 1);
    QVERIFY2(petr.messages.messages[0].second.contains(QLatin1String("ivan")),
             qPrintable(petr.messages.messages[0].second));
    QCOMPARE(sql(QStringLiteral("SELECT revision FROM k5t.cards WHERE slot = 5")),
             QStringLiteral("1"));
}

// A stamp tells which image was programmed into the device, so it belongs to the revision that was
// programmed. Ivan's save makes 2 while Petr programs 1: the stamp is dropped with a message, and
// the server stays at 2.
void ServerStorageTest::aStampIsNotMovedOntoANewerRevision()
{
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    Installer petr(m_server->url(m_base, QStringLiteral("petr")));
    (void)ivan.database.load();
    QVERIFY(ivan.edit(6, QStringLiteral("до программирования")));
    (void)petr.database.load();
    petr.database.hold(6);  // Petr programs the card's device
    QVERIFY(ivan.edit(6, QStringLiteral("изменена во время программирования")));
    QCoreApplication::processEvents();
    petr.database.stamp(6, 0xBEEF, QDateTime::currentDateTime());
    // True although the stamp was not written: the refusal is told by message and is no failed
    // save.
    QVERIFY(petr.database.save(petr.messages));
    QVERIFY(petr.conflictsSeen.empty());  // nothing to decide: the stamp is not his to move
    QCOMPARE(petr.messages.messages.size(), 1);
    QVERIFY2(petr.messages.messages[0].second.contains(QStringLiteral("не перенесена")),
             qPrintable(petr.messages.messages[0].second));
    // Petr's table has taken over Ivan's card, with no trace of the stamp.
    QVERIFY(sameBytes(petr.database.card(6), ivan.database.card(6)));
    QCOMPARE(sql(QStringLiteral("SELECT revision FROM k5t.cards WHERE slot = 6")),
             QStringLiteral("2"));

    // Unchanged meanwhile, the stamp goes onto the programmed revision, and others see it before
    // the installer has closed the message that tells him.
    QString revisionWhenTold;
    // The save above left Petr's table on revision 2, so this time the stamp starts from the
    // current one. The query runs inside the callback, and its 3 proves that the stamp was on the
    // server before the callback was called.
    QCOMPARE(recordProgrammedCard(petr.database, 6, petr.database.cardAtRevision(6), 0xBEEF,
                                  QDateTime::currentDateTime(), petr.messages,
                                  [&] {
                                      revisionWhenTold = sql(QStringLiteral(
                                          "SELECT revision FROM k5t.cards WHERE slot = 6"));
                                  }),
             ProgrammedCardRecord::Saved);
    QCOMPARE(revisionWhenTold, QStringLiteral("3"));
    QCOMPARE(sql(QStringLiteral("SELECT revision || ' ' || changed_by FROM k5t.cards "
                                "WHERE slot = 6")),
             QStringLiteral("3 petr"));
}

// Both fill slot 10, empty in their tables, and the device codes made from the two names are meant
// to differ: these are two devices, not two states of one card. Joining or choosing would lose one
// of them, so Petr's card goes to slot 0 and Ivan's stays.
void ServerStorageTest::twoNewCardsInOneRowBothKept()
{
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    Installer petr(m_server->url(m_base, QStringLiteral("petr")));
    (void)ivan.database.load();
    (void)petr.database.load();
    QVERIFY(ivan.edit(10, QStringLiteral("новая Ивана")));
    // Makes slot 10 the current one, so that the move of currentIndex to 0 can be seen after the
    // save.
    petr.database.select(10);
    QVERIFY(petr.edit(10, QStringLiteral("новая Петра")));
    QCOMPARE(petr.database.currentIndex, 0);  // he goes on with his own card
    QVERIFY(petr.conflictsSeen.empty());
    QCOMPARE(petr.objectIn(10), QStringLiteral("новая Ивана"));
    QCOMPARE(sql(QStringLiteral("SELECT string_agg(slot::text, ',' ORDER BY slot) FROM k5t.cards "
                                "WHERE used")),
             QStringLiteral("0,10"));
    QCOMPARE(petr.objectIn(0), QStringLiteral("новая Петра"));
    QCOMPARE(petr.messages.messages.size(), 1);
    // The message counts rows from one, so slot 0 is row 1.
    QVERIFY2(petr.messages.messages[0].second.contains(QStringLiteral("строке 1")),
             qPrintable(petr.messages.messages[0].second));
}

void ServerStorageTest::aSaveWhileTheServerIsDownKeepsNothingHalfDone()
{
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    (void)ivan.database.load();
    QVERIFY(ivan.edit(2, QStringLiteral("до остановки")));
    // Set while the server is up, so the count holds the changes of reachability from here on.
    QSignalSpy reachability(ivan.storage, &ServerCardStorage::reachabilityChanged);

    QVERIFY(m_server->stop());
    // The window hears of it from the storage's own check, before anyone saves.
    QTRY_VERIFY_WITH_TIMEOUT(!ivan.storage->isReachable(), 5000);
    QVERIFY(!ivan.edit(2, QStringLiteral("без сервера")));
    QCOMPARE(ivan.objectIn(2), QStringLiteral("до остановки"));  // the window keeps the edit
    QVERIFY(!ivan.storage->isReachable());
    // Still 1 after the failed save: the signal tells of a change, and a second failure in the
    // same outage is none. Its second argument is the text for the window.
    QCOMPARE(reachability.count(), 1);
    QVERIFY2(reachability.at(0).at(1).toString().contains(QStringLiteral("недоступен")),
             qPrintable(reachability.at(0).at(1).toString()));
    QVERIFY2(ivan.messages.messages.last().second.contains(QStringLiteral("недоступен")),
             qPrintable(ivan.messages.messages.last().second));

    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QTRY_VERIFY_WITH_TIMEOUT(ivan.storage->isReachable(), 5000);  // found by its own check
    QVERIFY(ivan.edit(2, QStringLiteral("после возврата")));
    // Revision 2 directly after 1: the save that failed during the outage left nothing on the
    // server.
    QCOMPARE(sql(QStringLiteral("SELECT revision || ' ' || changed_by FROM k5t.cards "
                                "WHERE slot = 2")),
             QStringLiteral("2 ivan"));

    // Restarted between two checks: the save finds its connection broken, makes it anew and
    // goes through, without the installer waiting for the next check.
    QVERIFY(m_server->stop());
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    // No event loop ran between the stop and the start, so the storage still believes in its old
    // connection and finds out in the middle of this save.
    QVERIFY(ivan.edit(2, QStringLiteral("после перезапуска")));
    QCOMPARE(sql(QStringLiteral("SELECT revision FROM k5t.cards WHERE slot = 2")),
             QStringLiteral("3"));
}

// A load (the window's «Обновить», a restore) on a connection the server ended makes it anew
// rather than failing with the dead connection's error; with the server away it says so.
void ServerStorageTest::aLoadOnADroppedConnectionConnectsAgain()
{
    Installer petr(m_server->url(m_base, QStringLiteral("petr")));
    (void)petr.database.load();
    QVERIFY(petr.edit(3, QStringLiteral("до обрыва")));
    // Ends the server's side of Petr's connections; his program notices when it next uses its own.
    sql(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                       "WHERE usename = 'petr'"));
    // The storage is called directly, without the card table. The span has a fixed extent, so the
    // vector must hold kSlotCount cards.
    std::vector<Card> cards(kSlotCount);
    const std::span<Card, kSlotCount> table(cards.data(), kSlotCount);
    Card newCard;
    QString problem;
    QVERIFY2(petr.storage->load(table, newCard, problem), qPrintable(problem));
    QCOMPARE(fieldText(cards[3].objectName), QStringLiteral("до обрыва"));
    QVERIFY(petr.storage->isReachable());

    QVERIFY2(m_server->stop(), qPrintable(m_server->error()));
    // This time connecting anew fails as well, and the text has to say that the server is away.
    QVERIFY(!petr.storage->load(table, newCard, problem));
    QVERIFY2(problem.contains(QStringLiteral("недоступен")), qPrintable(problem));
    QVERIFY(!petr.storage->isReachable());
}

void ServerStorageTest::aDroppedConnectionIsMadeAgainAndCatchesUp()
{
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    Installer petr(m_server->url(m_base, QStringLiteral("petr")));
    (void)ivan.database.load();
    (void)petr.database.load();
    sql(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                       "WHERE usename = 'petr'"));
    // Petr's connection is cut, so no news of this save can have reached him over it. checkNow()
    // therefore has to read what he missed besides connecting again.
    QVERIFY(ivan.edit(8, QStringLiteral("пока Пётр был без связи")));
    petr.storage->checkNow();
    QVERIFY(petr.storage->isReachable());
    QCOMPARE(petr.objectIn(8), QStringLiteral("пока Пётр был без связи"));
    QCOMPARE(petr.storage->revision(8), 1);
    // And he hears the next save again.
    QSignalSpy elsewhere(&petr.database, &CardDatabase::cardChangedElsewhere);
    // A new connection does not carry on what the old one was listening to, so hearing this save
    // shows that it was set up again.
    QVERIFY(ivan.edit(8, QStringLiteral("снова на связи")));
    QTRY_VERIFY_WITH_TIMEOUT(elsewhere.count() == 1, 1000);
    QCOMPARE(petr.objectIn(8), QStringLiteral("снова на связи"));
}

void ServerStorageTest::aStampMadeWhileTheServerIsAwayWaitsInTheOutbox_data()
{
    QTest::addColumn<bool>("changedMeanwhile");
    // In both rows the stamp was made for revision 1. Here that is still the current revision on
    // the server's return; in the other row Petr has saved 2 by then.
    QTest::newRow("written onto the programmed revision") << false;
    QTest::newRow("card changed meanwhile: not written") << true;
}

// The program is closed while the stamp waits, and started again once the server is back.
void ServerStorageTest::aStampMadeWhileTheServerIsAwayWaitsInTheOutbox()
{
    QFETCH(bool, changedMeanwhile);
    // Named by the base, so the two rows do not share a file.
    const QString outbox = m_dir.filePath(QStringLiteral("outbox-%1.json").arg(m_base));
    // Declared outside the block so that the stamped card outlives the program that made it.
    Card stamped{};
    {
        Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
        ivan.storage->setOutboxFile(outbox);
        (void)ivan.database.load();
        QVERIFY(ivan.edit(1, QStringLiteral("программируется")));
        ivan.database.hold(1);
        // Stopped after the card is saved and held, but before the stamp: the stamp alone is
        // caught by the outage.
        QVERIFY(m_server->stop());
        ivan.database.stamp(1, 0xBEEF, QDateTime::currentDateTime());
        // An ordinary edit fails while the server is away, but a stamp counts as saved once it is
        // in the outbox: the device is already programmed, and that cannot be taken back.
        QVERIFY(ivan.database.save(ivan.messages));
        QVERIFY2(ivan.messages.messages.last().second.contains(QStringLiteral("этом компьютере")),
                 qPrintable(ivan.messages.messages.last().second));
        QCOMPARE(ivan.storage->waitingInOutbox(), 1);
        stamped = ivan.database.card(1);
    }
    // The file must give no rights to the group or to others, so masking out those bits leaves
    // nothing.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QCOMPARE(QFile::permissions(outbox) & others, QFile::Permissions());
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    if (changedMeanwhile) {
        Installer petr(m_server->url(m_base, QStringLiteral("petr")));
        (void)petr.database.load();
        QVERIFY(petr.edit(1, QStringLiteral("изменил Пётр")));
    }

    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    // The spy comes first, so no signal from opening or emptying the outbox is missed.
    QSignalSpy outboxChanges(ivan.storage, &ServerCardStorage::outboxChanged);
    // Opening the outbox finds the stamp left by the earlier program, hence the 1 below. load() is
    // what sends it off and brings the count to 0.
    ivan.storage->setOutboxFile(outbox);
    QCOMPARE(ivan.storage->waitingInOutbox(), 1);
    (void)ivan.database.load();
    QCOMPARE(ivan.storage->waitingInOutbox(), 0);
    QVERIFY(!QFile::exists(outbox));
    // The second argument is the note for the installer: empty when the stamp was written,
    // otherwise the reason with the name of whoever changed the card.
    const QString note = outboxChanges.last().at(1).toString();
    // The revision is 2 in both cases, so the author is what tells them apart: Ivan's stamp or
    // Petr's edit.
    QCOMPARE(sql(QStringLiteral("SELECT revision || ' ' || changed_by FROM k5t.cards "
                                "WHERE slot = 1")),
             changedMeanwhile ? QStringLiteral("2 petr") : QStringLiteral("2 ivan"));
    if (changedMeanwhile) {
        QVERIFY2(
            note.contains(QStringLiteral("не записана")) && note.contains(QLatin1String("petr")),
            qPrintable(note));
        QCOMPARE(ivan.objectIn(1), QStringLiteral("изменил Пётр"));
    } else {
        QCOMPARE(note, QString());
        QVERIFY(sameBytes(ivan.database.card(1), stamped));
    }
}

// The program that queued the stamp is still open when the server comes back, the card still held
// while its success message is on screen: writing the stamp is its own save, not another's.
void ServerStorageTest::aStampSentFromTheOutboxIsNotAnotherInstallersChange()
{
    Installer ivan(m_server->url(m_base, QStringLiteral("ivan")));
    ivan.storage->setOutboxFile(m_dir.filePath(QStringLiteral("outbox-own-%1.json").arg(m_base)));
    (void)ivan.database.load();
    QVERIFY(ivan.edit(3, QStringLiteral("программируется")));
    ivan.database.hold(3);
    QVERIFY(m_server->stop());
    ivan.database.stamp(3, 0xBEEF, QDateTime::currentDateTime());
    QVERIFY(ivan.database.save(ivan.messages));
    QCOMPARE(ivan.storage->waitingInOutbox(), 1);

    // Set after the stamp is queued, so it sees what sending it causes.
    QSignalSpy elsewhere(&ivan.database, &CardDatabase::cardChangedElsewhere);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    ivan.storage->checkNow();
    QCOMPARE(ivan.storage->waitingInOutbox(), 0);
    // Gives news of the program's own write the chance to arrive before the count is taken as 0.
    QCoreApplication::processEvents();
    QCOMPARE(elsewhere.count(), 0);
    // The storage has to follow its own write. If it stayed at the old number, the edit below
    // would meet Ivan's stamp as a conflict.
    QCOMPARE(QString::number(ivan.storage->revision(3)),
             sql(QStringLiteral("SELECT revision FROM k5t.cards WHERE slot = 3")));

    ivan.database.hold(-1);
    QVERIFY(ivan.edit(3, QStringLiteral("после программирования")));
    QVERIFY(ivan.conflictsSeen.empty());
    // 1 is the first edit, 2 the stamp from the outbox, 3 this edit.
    QCOMPARE(sql(QStringLiteral("SELECT revision || ' ' || changed_by FROM k5t.cards "
                                "WHERE slot = 3")),
             QStringLiteral("3 ivan"));
}

// The role olga cannot log in without a password, and the address carries none, so the storage
// starts unreachable and says what it lacks. A wrong password leaves it asking; the right one
// connects within the call.
void ServerStorageTest::aPasswordTypedForTheSessionLogsIn()
{
    Installer olga(m_server->url(m_base, QStringLiteral("olga")));
    QVERIFY(!olga.storage->isReachable());
    QVERIFY(olga.storage->needsPassword());
    olga.storage->setSessionPassword(QStringLiteral("wrong"));
    QVERIFY(olga.storage->needsPassword());
    // What was typed must not come back in the text of the problem.
    QVERIFY(!olga.storage->problem().contains(QLatin1String("wrong")));
    olga.storage->setSessionPassword(QStringLiteral("olga-pass"));
    QVERIFY2(olga.storage->isReachable(), qPrintable(olga.storage->problem()));
    QVERIFY(!olga.storage->needsPassword());
    QCOMPARE(olga.database.load().status, LoadStatus::Loaded);
    QVERIFY(olga.edit(11, QStringLiteral("Ольга")));
    QCOMPARE(sql(QStringLiteral("SELECT changed_by FROM k5t.cards WHERE slot = 11")),
             QStringLiteral("olga"));
}

// The tests need an event loop for news and for the storage's own checks, but no window.
QTEST_GUILESS_MAIN(ServerStorageTest)
#include "tst_server_storage.moc"
