/*
 * Tests how the card database is loaded, joined and saved, using real files in a temporary
 * directory as well as in-memory devices that break off early. Helpers build byte-exact file
 * images in the current and the older record format, and the tests feed them to CardDatabase or
 * straight to the reader and writer beneath it. Results are mostly compared as raw bytes, so a
 * stray byte in an unused slot counts as a failure too. Tests on disk rely on init() having
 * emptied the directory and made it the current one, because the default database names are
 * relative.
 */
#include "CardFixtures.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "data/CardDatabaseFile.h"
#include "data/LegacyCard.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <csignal>
#include <cstring>

using namespace k5t;
using k5t::test::RecordingMessageSink;

namespace {

// QByteArray copies the bytes, so the record stays valid after a temporary card passed in has
// gone.
QByteArray cardRecord(const Card& card)
{
    const auto bytes = cardBytes(card);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// An older-format record holding a used card whose bytes are all recognisable.
QByteArray legacyRecord(std::uint8_t seed)
{
    QByteArray record(qsizetype(kLegacyCardSize), '\0');
    // 13 shares no factor with 256, so the values repeat only after 256 bytes and neighbouring
    // bytes differ. With seed 1 the record starts 1, 14, 27, and byte 20 is 261 & 0xFF = 5. A
    // field copied from a slightly wrong offset therefore fails the comparison, and different
    // seeds keep records apart.
    for (qsizetype i = 0; i < record.size(); ++i)
        record[i] = char((i * 13 + seed) & 0xFF);
    // A quarter is exact in binary, so the value can be compared after the move without rounding.
    // memcpy is used because offset 712 in a byte array promises no alignment for a double.
    const double changedAt = 44000.25;
    std::memcpy(record.data() + 712, &changedAt, sizeof changedAt);
    return record;
}

// Builds cardCount cards followed by one template record, so the file has cardCount + 1 records.
// At 932 bytes each, 0 cards give 932 bytes and 9000 cards give 9001 * 932 = 8 388 932 bytes, the
// full file. Card numbers start at 1, so slot i holds sampleCard(i + 1).
QByteArray currentFile(int cardCount, const Card& newCardTemplate = Card{})
{
    QByteArray file;
    for (int i = 0; i < cardCount; ++i)
        file += cardRecord(test::sampleCard(std::uint32_t(i + 1)));
    return file + cardRecord(newCardTemplate);
}

// A failed check returns from this helper, not from the test that called it, but the test is still
// marked as failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty array as an empty file, so callers compare the
// result with content they know is not empty. QVERIFY cannot be used here, because it returns
// without a value.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A device that accepts only so many bytes, as a full disk does.
class FailingDevice final : public QIODevice {
public:
    // The device opens itself, because QIODevice refuses writes while closed and the writer under
    // test is handed a device that is ready.
    explicit FailingDevice(qint64 capacity) : m_capacity(capacity) { open(WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        // The write that crosses the limit is accepted in part, and later ones return -1. With
        // capacity 1000, a first write of 932 bytes passes, a second of 932 is cut to 68, and a
        // third fails. A writer that looks only for -1 would miss the cut one if it came last.
        const qint64 accepted = std::min(length, m_capacity - m_written);
        m_written += accepted;
        return accepted > 0 ? accepted : -1;
    }

private:
    qint64 m_capacity;
    qint64 m_written = 0;
};

// Differs from a zero card in a number and in a text, so a test can tell a template that was read
// from one left empty.
Card templateCard()
{
    Card card{};
    card.firmwareVersion = 1;
    setFieldText(card.apn1, QStringLiteral("template.apn"));
    return card;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. One object serves all tests, so the directory is shared and has to be
// emptied between them.
class DatabaseFileTest : public QObject {
    Q_OBJECT

private slots:
    void everyChangeIsAnnouncedOnceWithItsSlot_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("slot");
        QTest::newRow("store") << "store" << 3;
        // The last slot is empty when the test clears it, so this row also shows that clearing an
        // empty slot is announced.
        QTest::newRow("clear") << "clear" << 8999;
        QTest::newRow("stamp") << "stamp" << 0;
        QTest::newRow("changed in place") << "in place" << 42;
        // A load is announced once with kAllSlots rather than once per slot. The file does not
        // exist here, so a load that finds nothing is announced as well.
        QTest::newRow("load") << "load" << int(CardDatabase::kAllSlots);
    }

    void everyChangeIsAnnouncedOnceWithItsSlot()
    {
        QFETCH(QString, change);
        QFETCH(int, slot);
        CardDatabase database(m_dir.filePath(QStringLiteral("missing.K5T")));
        *database.cardInSlot(3) = test::sampleCard(4);
        std::vector<int> heard;
        // Connected after slot 3 is filled through its pointer, so the list holds just what the
        // change under test announces.
        QObject::connect(&database, &CardDatabase::cardChanged,
                         [&heard](int changed) { heard.push_back(changed); });
        if (change == QLatin1String("store")) {
            database.store(slot, test::sampleCard(7));
            QCOMPARE(std::uint32_t{database.card(slot).deviceCode},
                     std::uint32_t{test::sampleCard(7).deviceCode});
        } else if (change == QLatin1String("clear")) {
            database.clear(slot);
            QVERIFY(!database.holdsCard(slot));
        } else if (change == QLatin1String("stamp")) {
            database.cardInSlot(0)->progId = 0x1111;
            database.stamp(slot, 0x2222, QDateTime(QDate(2024, 5, 6), QTime(7, 8)));
            QCOMPARE(std::uint16_t{database.card(0).prevProgId}, 0x1111);
            QCOMPARE(std::uint16_t{database.card(0).progId}, 0x2222);
            QVERIFY(database.card(0).programmedAt > 0);
        } else if (change == QLatin1String("in place")) {
            // Code that edits a card through cardInSlot() has to announce the change itself; this
            // call does that and alters no card.
            database.notifyChanged(slot);
        } else {
            (void)database.load();
        }
        // Comparing the whole list checks the count and the slot together: a second signal, or
        // none, fails as surely as a wrong slot.
        QCOMPARE(heard, std::vector<int>{slot});
    }

    // A script saved the file while a window had it open: the window's save takes what only the
    // script changed, joins a card both changed field by field, and leaves a field both changed
    // as the script saved it, saying so.
    void anotherProgramsSaveIsJoinedNotOverwritten()
    {
        const QString path = m_dir.filePath(QStringLiteral("joined.K5T"));
        RecordingMessageSink messages;
        {
            CardDatabase first(path);
            for (int slot = 3; slot <= 5; ++slot)
                first.store(slot, test::sampleCard(std::uint32_t(slot)));
            QVERIFY(first.save(messages));
        }
        // Both databases load before either changes anything, so they start from the same saved
        // state. That common state is what lets a save tell its own changes from those of the
        // other program.
        CardDatabase window(path);
        QVERIFY(window.load().ok());
        CardDatabase script(path);
        QVERIFY(script.load().ok());
        // N is deduced from the member pointer, so one helper serves text fields of different
        // lengths. It edits a copy and stores it back, which goes through the announced path and
        // leaves the card's other fields as they were.
        const auto changed = []<std::size_t N>(CardDatabase& database, int slot,
                                               Text<N> Card::*field, const char* text) {
            Card card = database.card(slot);
            setFieldText(card.*field, QString::fromUtf8(text));
            database.store(slot, card);
        };
        changed(script, 3, &Card::remark, "скрипт");
        changed(script, 4, &Card::objectName, "скрипт");
        changed(script, 5, &Card::remark, "скрипт");
        QVERIFY(script.save(messages));
        // Nobody else saved since the script loaded, so there is nothing to report. It also means
        // the one message counted below comes from the window's save.
        QVERIFY(messages.messages.isEmpty());

        changed(window, 3, &Card::objectName, "окно");
        changed(window, 5, &Card::remark, "окно");
        // A conflict does not make the save fail: it returns true and reports the field through
        // the message sink.
        QVERIFY(window.save(messages));
        QCOMPARE(messages.messages.size(), 1);
        // The message counts rows from 1, so slot 5 appears as row 6.
        QVERIFY2(messages.messages[0].second.contains(QStringLiteral("строка 6: remark")),
                 qPrintable(messages.messages[0].second));

        CardDatabase after(path);
        QVERIFY(after.load().ok());
        // The window is checked along with a fresh load, because the save must also bring the
        // joined values into its memory. Otherwise its next save would start from cards that
        // differ from the file.
        for (const CardDatabase* database : {&after, &window}) {
            QCOMPARE(fieldText(database->card(3).objectName), QStringLiteral("окно"));
            QCOMPARE(fieldText(database->card(3).remark), QStringLiteral("скрипт"));
            QCOMPARE(fieldText(database->card(4).objectName), QStringLiteral("скрипт"));
            QCOMPARE(fieldText(database->card(5).remark), QStringLiteral("скрипт"));
        }
    }

    // Rows of the list and the command line count from 1, slots from 0.
    void rowsAndSlotsMeetInOnePlace()
    {
        QCOMPARE(rowOfSlot(0), 1);
        QCOMPARE(slotOfRow(kSlotCount), kSlotCount - 1);
        CardDatabase database(QStringLiteral("unused.K5T"));
        *database.cardInSlot(kSlotCount - 1) = test::sampleCard(1);
        QCOMPARE(database.cardInRow(kSlotCount), database.cardInSlot(kSlotCount - 1));
        // Row 0 would be slot -1 and row 9001 would be slot 9000, both outside the table, so the
        // lookup gives null. holdsCard() answers false for such slots instead of reading past the
        // ends.
        QVERIFY(!database.cardInRow(0) && !database.cardInRow(kSlotCount + 1));
        QVERIFY(!database.holdsCard(-1) && !database.holdsCard(kSlotCount));
    }

    // Qt Test calls this before each test and before each data row, so rows do not see one
    // another's files. The directory must become current before the loop, because entryList()
    // gives bare names and remove() resolves them against the current directory.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(name);
    }

    void formatIsDecidedBySize_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("usedCards");
        QTest::addColumn<bool>("templateRead");

        // Zero is a multiple of the older record size, so an empty file counts as a loaded file
        // without cards, not as an unreadable one.
        QTest::newRow("0 bytes: older format, no records")
            << QByteArray() << int(LoadStatus::Loaded) << 0 << false;
        QTest::newRow("831 bytes: the older file's last record is not read")
            << legacyRecord(1) << int(LoadStatus::Loaded) << 0 << false;
        // 3 * 831 = 2493 bytes. The last record is in the template's place, and the older format's
        // template is not taken over, so two cards remain and the template stays zero.
        QTest::newRow("3 older records: two cards")
            << legacyRecord(1) + legacyRecord(2) + legacyRecord(3) << int(LoadStatus::Loaded) << 2
            << false;
        QTest::newRow("932 bytes: only the template")
            << currentFile(0, templateCard()) << int(LoadStatus::Loaded) << 0 << true;
        QTest::newRow("full current file") << currentFile(kSlotCount, templateCard())
                                           << int(LoadStatus::Loaded) << kSlotCount << true;
        QTest::newRow("500 bytes: neither format")
            << QByteArray(500, 'x') << int(LoadStatus::UnknownSize) << 0 << false;
        // 8 388 931 is a multiple of neither 932 nor 831, so the whole file is refused, although
        // 9000 complete cards could be cut from it.
        QTest::newRow("8 388 931 bytes: one byte short")
            << currentFile(kSlotCount).left(kDatabaseFileSize - 1) << int(LoadStatus::UnknownSize)
            << 0 << false;
    }
    void formatIsDecidedBySize()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QFETCH(int, usedCards);
        QFETCH(bool, templateRead);
        writeFile(CardDatabase::composeDatabaseFileName(), content);

        CardDatabase database;
        const LoadResult result = database.load();
        QCOMPARE(int(result.status), status);
        QCOMPARE(database.usedCardCount(), usedCards);
        // Where no template is read, the expected one is all zero, so rows with an unknown size
        // also prove that nothing leaked into it.
        const Card expectedTemplate = templateRead ? templateCard() : Card{};
        QVERIFY(std::memcmp(&database.newCardTemplate, &expectedTemplate, kCardSize) == 0);
    }

    void moreThan9000CardsTakesTemplateAfterThe9000th()
    {
        QByteArray content = currentFile(kSlotCount);
        content.chop(qsizetype(kCardSize));  // drop the zero template
        // The file now has 9003 records, still a whole number. Record 9000, counting from 0, is
        // the template; the sample card and the zero card after it must be ignored. Taking the
        // file's last record as the template would give the zero card and fail the text check
        // below.
        content +=
            cardRecord(templateCard()) + cardRecord(test::sampleCard(99999)) + cardRecord(Card{});
        writeFile(CardDatabase::composeDatabaseFileName(), content);

        CardDatabase database;
        QVERIFY(database.load().ok());
        QCOMPARE(database.usedCardCount(), kSlotCount);
        QCOMPARE(std::uint32_t{database.card(kSlotCount - 1).deviceCode},
                 std::uint32_t(kSlotCount));
        QCOMPARE(fieldText(database.newCardTemplate.apn1), QStringLiteral("template.apn"));
    }

    void shortReadKeepsWholeCardsBeforeTheBreak_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("claimedSize");
        QTest::addColumn<int>("keptCards");
        const QByteArray current = currentFile(5, templateCard());
        // The claimed size is that of all 6 records, 5592 bytes, while the data ends after 2 * 932
        // + 100 = 1964. The format is decided by the claim, and the reader then meets the end
        // inside the third card.
        QTest::newRow("current, cut inside card 3")
            << current.left(qsizetype(2 * kCardSize + 100)) << qint64(current.size()) << 2;
        // All 5 cards are complete and 922 bytes of the template are there. The partial template
        // must be dropped, not kept.
        QTest::newRow("current, cut inside the template")
            << current.left(current.size() - 10) << qint64(current.size()) << 5;
        const QByteArray legacy = legacyRecord(1) + legacyRecord(2) + legacyRecord(3);
        QTest::newRow("older, cut inside card 2")
            << legacy.left(qsizetype(kLegacyCardSize + 5)) << qint64(legacy.size()) << 1;
    }
    void shortReadKeepsWholeCardsBeforeTheBreak()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, claimedSize);
        QFETCH(int, keptCards);
        QBuffer buffer(&content);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        std::vector<Card> cards(kSlotCount);
        Card newCardTemplate{};

        // Calls the reader directly, because a file on disk would report its true size and could
        // not run out before the size it claimed.
        const ReadOutcome outcome = readCardDatabase(buffer, claimedSize, cards, newCardTemplate);
        QCOMPARE(outcome.status, LoadStatus::ShortRead);
        QCOMPARE(int(outcome.cardsRead), keptCards);
        // Counting the used cards in the table as well catches a reader that reports the right
        // number but stores something else.
        QCOMPARE(int(std::count_if(cards.begin(), cards.end(), isCardUsed)), keptCards);
        // No half card: the slot at the break is all zero.
        const Card empty{};
        QVERIFY(std::memcmp(&cards[std::size_t(keptCards)], &empty, kCardSize) == 0);
        QVERIFY(std::memcmp(&newCardTemplate, &empty, kCardSize) == 0);
    }

    // Checks the layout change by offsets. New or wider fields push later ones along:
    // loopPartition adds 2 bytes, and optionFlags grows from 1 byte to 4, adding 3 more. From
    // smsFlags on, the fields compared here sit 5 bytes further, for example 230 to 235 and 401 to
    // 406. Ranges without an older source must be zero.
    void olderRecordIsMovedFieldByField()
    {
        const QByteArray record = legacyRecord(7);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.constData());
        const Card card = cardFromLegacyRecord(
            std::span<const std::uint8_t, kLegacyCardSize>(bytes, kLegacyCardSize), 42);
        const auto target = cardBytes(card);
        const auto same = [&](std::size_t from, std::size_t width, std::size_t to) {
            return std::memcmp(bytes + from, target.data() + to, width) == 0;
        };
        const auto zero = [&](std::size_t offset, std::size_t width) {
            return std::all_of(target.begin() + long(offset), target.begin() + long(offset + width),
                               [](std::uint8_t b) { return b == 0; });
        };

        QVERIFY(same(0, 224, 0));    // header to apnPassword2, unmoved
        QVERIFY(same(224, 2, 224));  // loopType
        QVERIFY(zero(226, 2));       // loopPartition did not exist
        QVERIFY(same(226, 2, 228));  // outputProfile
        // The source byte is (229 * 13 + 7) & 0xFF = 168. Being above 127, it would also show up a
        // widening that treated the byte as signed.
        QVERIFY(same(228, 1, 230));  // entryDelay
        // One byte wide before.
        QCOMPARE(std::uint32_t{card.optionFlags}, std::uint32_t(bytes[229]));
        QVERIFY(same(230, 1, 235));   // smsFlags
        QVERIFY(same(231, 35, 236));  // both SMS numbers and the object name
        QVERIFY(same(266, 25, 271));  // the 25-byte address runs into paramsServerPort
        QVERIFY(same(291, 6, 296));   // updateServerPort
        QVERIFY(zero(302, 100));      // reserve console and the reserved block
        // The slot number is passed in by the caller, not read from the record, and is kept in the
        // new card.
        QCOMPARE(std::uint32_t{card.legacySlotIndex}, 42U);
        QVERIFY(same(401, 331, 406));  // cardNumber .. reserved byte 737
        QVERIFY(same(733, 61, 738));   // simPuk2 .. firmwareVersion
        QVERIFY(zero(799, 2));
        QVERIFY(same(796, 1, 801));
        QVERIFY(zero(802, 130));  // no keys
        // Reads the moved bytes as a double again: older offset 712 lands at 717, inside the range
        // compared above.
        QCOMPARE(double{card.changedAt}, 44000.25);
    }

    void olderFileIsMigratedAndNeverWritten()
    {
        const QByteArray legacy = legacyRecord(1) + legacyRecord(2) + legacyRecord(3);
        writeFile(QStringLiteral("ProgInfo_10.K5T"), legacy);

        CardDatabase database;
        const LoadResult result = database.load();
        QVERIFY(result.ok());
        QCOMPARE(result.usedFile, QStringLiteral("ProgInfo_10.K5T"));
        QCOMPARE(database.usedCardCount(), 2);

        RecordingMessageSink messages;
        // The save goes to the current file name even though the cards came from the older file.
        // That is how the migration happens, and the older file must stay byte for byte the same.
        QVERIFY(database.save(messages));
        QVERIFY(messages.messages.isEmpty());
        QCOMPARE(QFileInfo(QStringLiteral("ProgInfo_20.K5T")).size(), kDatabaseFileSize);
        QCOMPARE(readFile(QStringLiteral("ProgInfo_10.K5T")), legacy);

        CardDatabase reloaded;
        // Both files exist now, and the current one is preferred, so the older file is not
        // migrated again over newer data.
        QCOMPARE(reloaded.load().usedFile, QStringLiteral("ProgInfo_20.K5T"));
        QCOMPARE(reloaded.usedCardCount(), 2);
        QCOMPARE(std::uint32_t{reloaded.card(1).legacySlotIndex}, 1U);
    }

    // A load reads into the slots in place: the first slot after the file's cards shares a page
    // with them, the others lie on pages of their own that are handed back.
    void reloadClearsWhatTheFileDoesNotHold()
    {
        writeFile(CardDatabase::composeDatabaseFileName(), currentFile(3));
        CardDatabase database;
        // With 932-byte cards, slot 3 directly follows the file's cards, and slot 4 covers bytes
        // 3728 to 4659 of the table, across byte 4096, a common page edge. Slots 8000 and 8999 lie
        // far behind.
        for (const int slot : {3, 4, 8000, kSlotCount - 1})
            *database.cardInSlot(slot) = test::sampleCard(std::uint32_t(slot + 1));
        database.newCardTemplate = templateCard();
        QVERIFY(database.load().ok());
        QCOMPARE(database.usedCardCount(), 3);
        for (const int slot : {3, 4, 8000, kSlotCount - 1})  // every byte, as the next save writes
            QVERIFY2(isAllZero(database.card(slot)), qPrintable(QString::number(slot)));
        // The file holds a zero template, which must replace the one set in memory.
        QCOMPARE(database.newCardTemplate.firmwareVersion, std::uint8_t(0));

        QFile::remove(CardDatabase::composeDatabaseFileName());
        // Finding no file also empties the table; the three cards of the earlier load must not
        // survive it.
        QCOMPARE(database.load().status, LoadStatus::NoFile);
        QCOMPARE(database.usedCardCount(), 0);
        QVERIFY(isAllZero(database.card(0)));
    }

    // The file read ahead is the file that load() reads; a read ahead of a file no longer the
    // database's leaves load() to read the file itself.
    void cardsReadAheadAreTheCardsOfTheFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the same file") << "same";
        QTest::newRow("of a file since renamed") << "renamed";
    }
    void cardsReadAheadAreTheCardsOfTheFile()
    {
        QFETCH(QString, how);
        const QString otherFile = QStringLiteral("other.K5T");
        writeFile(CardDatabase::composeDatabaseFileName(), currentFile(3, templateCard()));
        writeFile(otherFile, currentFile(5, templateCard()));
        CardDatabase database;
        database.readAhead();
        // The name changes after the read ahead began, so its result belongs to the wrong file.
        // Using it would give 3 cards instead of the 5 in the other file.
        if (how == QLatin1String("renamed"))
            database.databaseFileName = otherFile;

        QVERIFY(database.load().ok());
        CardDatabase readNow(database.databaseFileName);
        QVERIFY(readNow.load().ok());
        QCOMPARE(database.usedCardCount(), how == QLatin1String("renamed") ? 5 : 3);
        // The reference database loads without reading ahead, and the full tables are compared,
        // unused slots included.
        QVERIFY(
            std::memcmp(database.allCards().data(), readNow.allCards().data(), CardTable::kBytes)
            == 0);
        QVERIFY(std::memcmp(&database.newCardTemplate, &readNow.newCardTemplate, kCardSize) == 0);
    }

    void noFileStartsEmptyWithoutComplaint()
    {
        CardDatabase database;
        const LoadResult result = database.load();
        QCOMPARE(result.status, LoadStatus::NoFile);
        // A missing file is an ordinary first start, so nothing is recorded as unreadable and
        // there is nothing to move aside later.
        QVERIFY(!database.unreadableFile());
        QCOMPARE(database.usedCardCount(), 0);
    }

    void saveWritesEveryRecordAndReadsBackTheSame()
    {
        CardDatabase database;
        *database.cardInSlot(0) = test::sampleCard(1);
        *database.cardInSlot(8999) = test::sampleCard(9000);
        database.newCardTemplate = templateCard();
        RecordingMessageSink messages;
        QVERIFY(database.save(messages));

        const QByteArray written = readFile(database.databaseFileName);
        // The size is the same however few cards are used: empty slots are written as records too,
        // since a record's position is its slot number.
        QCOMPARE(written.size(), kDatabaseFileSize);
        QCOMPARE(written.left(qsizetype(kCardSize)), cardRecord(database.card(0)));
        QCOMPARE(written.right(qsizetype(kCardSize)), cardRecord(templateCard()));

        CardDatabase reloaded;
        QVERIFY(reloaded.load().ok());
        QVERIFY(std::memcmp(reloaded.allCards().data(), database.allCards().data(),
                            kCardSize * std::size_t(kSlotCount))
                == 0);
    }

    void newFileIsForItsOwnerOnly()
    {
        CardDatabase database;
        RecordingMessageSink messages;
        QVERIFY(database.save(messages));
        QCOMPARE(QFile::permissions(database.databaseFileName)
                     & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void writerReportsEveryShortWrite_data()
    {
        QTest::addColumn<qint64>("capacity");
        QTest::newRow("nothing fits") << qint64(0);
        // 1000 bytes hold one 932-byte card and 68 bytes of the next.
        QTest::newRow("fails inside the cards") << qint64(1000);
        // One byte less than the full file, so the very last write is the one cut short.
        QTest::newRow("fails inside the template") << kDatabaseFileSize - 1;
    }
    void writerReportsEveryShortWrite()
    {
        QFETCH(qint64, capacity);
        FailingDevice device(capacity);
        std::vector<Card> cards(kSlotCount);
        QVERIFY(!writeCardDatabase(device, cards, Card{}));
    }

    void failedSaveKeepsTheOldFileIntact()
    {
        CardDatabase database;
        *database.cardInSlot(3) = test::sampleCard(4);
        RecordingMessageSink messages;
        QVERIFY(database.save(messages));
        const QByteArray before = readFile(database.databaseFileName);

        // A file-size limit makes the disk "full" for root too.
        *database.cardInSlot(4) = test::sampleCard(5);
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // 1 << 20 is 1 048 576 bytes, well below the 8 388 932 the save needs, so the write breaks
        // off inside the cards. Only the soft limit is lowered, which lets the process raise it
        // again without special rights.
        small.rlim_cur = 1 << 20;
        // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write return an error instead, so this must come before the limit is set.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved_ok = database.save(messages);
        // The limit is put back before any check of the result, because a failing check returns
        // from the test and would leave the limit on for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved_ok);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.first().first, QStringLiteral("Ошибка"));
        QCOMPARE(messages.messages.first().second, QStringLiteral("Ошибка записи на диск"));
        QCOMPARE(readFile(database.databaseFileName), before);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left
    }

    void unreadableFileIsMovedAsideBeforeTheFirstSave()
    {
        const QByteArray garbage(500, 'g');
        writeFile(CardDatabase::composeDatabaseFileName(), garbage);

        CardDatabase database;
        QCOMPARE(database.load().status, LoadStatus::UnknownSize);
        QVERIFY(database.unreadableFile().has_value());
        // The backup name is fixed at load time, before anything is renamed, so the message shown
        // at start-up can name the file the first save will create.
        const QString backup = database.unreadableFile()->backupPath;
        QVERIFY(backup.startsWith(QStringLiteral("ProgInfo_20.K5T.unreadable-")));
        QVERIFY(unreadableFileMessage(*database.unreadableFile()).contains(backup));
        QCOMPARE(readFile(database.databaseFileName), garbage);  // loading touches nothing

        *database.cardInSlot(0) = test::sampleCard(1);
        RecordingMessageSink messages;
        QVERIFY(database.save(messages));
        QVERIFY(database.save(messages));  // the second save does not move the new file aside
        QCOMPARE(readFile(backup), garbage);
        QCOMPARE(QFileInfo(database.databaseFileName).size(), kDatabaseFileSize);
        // The backup and the new database, and no more: a second backup or a leftover temporary
        // file would raise the count.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);
    }

    void unreadableOlderFileIsLeftAlone()
    {
        // 1000 bytes fit neither record size. With no current file present, load() falls back to
        // the older name and fails there.
        writeFile(QStringLiteral("ProgInfo_10.K5T"), QByteArray(1000, 'x'));
        CardDatabase database;
        QCOMPARE(database.load().status, LoadStatus::UnknownSize);
        QCOMPARE(unreadableFileMessage(*database.unreadableFile()),
                 QStringLiteral("Не удалось прочитать файл базы карточек прежней версии\n")
                     + QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("ProgInfo_10.K5T")))
                     + QStringLiteral("\n\nЭтот файл остаётся как есть, программа его не "
                                      "изменяет. Программа начинает работу с пустой базой "
                                      "карточек."));
        RecordingMessageSink messages;
        QVERIFY(database.save(messages));
        QCOMPARE(readFile(QStringLiteral("ProgInfo_10.K5T")), QByteArray(1000, 'x'));
        // The older file and the newly saved one; no backup is made, since the save does not write
        // to the older name.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);
    }

    // What start-up says must be what happens: the current file is renamed at the first save,
    // the older one never is, and a read that broke off keeps the cards before the break.
    void unreadableFileMessages_data()
    {
        QTest::addColumn<bool>("olderFile");
        QTest::addColumn<int>("cardsKept");
        QTest::addColumn<QString>("expected");
        QTest::newRow("current file")
            << false << 0
            << QStringLiteral(
                   "Не удалось прочитать файл базы карточек\n/d/ProgInfo_20.K5T\n\n"
                   "Файл не будет перезаписан: перед первым сохранением он будет "
                   "переименован в\n/d/ProgInfo_20.K5T.unreadable-20240102-030405");
        QTest::newRow("older file, nothing read")
            << true << 0
            << QStringLiteral(
                   "Не удалось прочитать файл базы карточек прежней версии\n"
                   "/d/ProgInfo_10.K5T\n\nЭтот файл остаётся как есть, программа его "
                   "не изменяет. Программа начинает работу с пустой базой карточек.");
        QTest::newRow("older file, read broke off")
            << true << 3
            << QStringLiteral(
                   "Не удалось прочитать файл базы карточек прежней версии\n"
                   "/d/ProgInfo_10.K5T\n\nЭтот файл остаётся как есть, программа его "
                   "не изменяет. Программа начинает работу с карточками, прочитанными "
                   "до ошибки.");
    }

    void unreadableFileMessages()
    {
        QFETCH(bool, olderFile);
        QFETCH(int, cardsKept);
        QFETCH(QString, expected);
        // The record is filled by hand, so the text is checked without a disk or a clock. A backup
        // path is set in all rows, yet the older-file texts must not mention it, as that file is
        // not renamed.
        UnreadableDatabaseFile file;
        file.path =
            olderFile ? QStringLiteral("/d/ProgInfo_10.K5T") : QStringLiteral("/d/ProgInfo_20.K5T");
        file.backupPath = QStringLiteral("/d/ProgInfo_20.K5T.unreadable-20240102-030405");
        file.reason = LoadStatus::UnknownSize;
        file.olderFile = olderFile;
        file.cardsKept = static_cast<std::size_t>(cardsKept);
        QCOMPARE(unreadableFileMessage(file), expected);
    }

private:
    // Lives as long as the test object and removes the directory with its contents when destroyed.
    QTemporaryDir m_dir;
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(DatabaseFileTest)
#include "tst_database_file.moc"
