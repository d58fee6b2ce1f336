/*
 * Checks that a card compared with the image a device holds gives exactly the field differences a
 * reader should see. Each test encodes a sample card into image bytes, decodes them into a device
 * record, changes the card and hands both to the comparison. The images come in three generations
 * of 301, 342 and 387 bytes, and a field that a generation does not carry must give no difference.
 * The last test feeds a decoded record back into the decoder, whole, damaged and cut short.
 */
#include "data/CardFixtures.h"
#include "data/CardJson.h"
#include "data/DeviceImage.h"
#include "data/Text1251.h"
#include "records/CardComparison.h"
#include "records/DeviceRecord.h"

#include <QTest>

#include <functional>

using namespace k5t;

namespace {

using CardChange = std::function<void(Card&)>;

// The fixed time and the fixed random seed make the same card and generation give the same bytes
// on every run. The buffer may be larger than the image, so just the first `length` bytes are
// returned.
QByteArray imageOf(const Card& card, int generation)
{
    ImageBuffer image{};
    std::uint16_t crc = 0;
    QRandomGenerator random(7);
    const std::size_t length = encodeDeviceImage(
        card, image, crc, generation, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)), random);
    return QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(length));
}

// The firmware version must agree with the generation the card is encoded for. Otherwise
// compareWithDevice() would add a "firmwareVersion" difference to every result.
Card cardOfGeneration(int generation)
{
    Card card = test::sampleCard(4242, QStringLiteral("E-1"));
    card.firmwareVersion = std::uint8_t(generation);
    return card;
}

QByteArray recordBytes(const DeviceRecord& device)
{
    return QByteArray(reinterpret_cast<const char*>(device.record.data()),
                      qsizetype(device.record.size()));
}

}  // namespace

// Lets QTest carry the function through addColumn() and QFETCH. The macro has to stand at global
// scope, outside any namespace.
Q_DECLARE_METATYPE(CardChange)

class RecordsComparisonTest : public QObject {
    Q_OBJECT

private slots:
    void aCardMatchesItsOwnImage_data()
    {
        QTest::addColumn<int>("generation");
        QTest::newRow("301 bytes") << 0;
        QTest::newRow("342 bytes") << 1;
        QTest::newRow("387 bytes") << 2;
    }
    void aCardMatchesItsOwnImage()
    {
        QFETCH(int, generation);
        const Card card = cardOfGeneration(generation);
        const auto device = deviceRecordOf(imageOf(card, generation));
        QVERIFY(device);
        QCOMPARE(device->generation, generation);
        // The stamp, the random bytes and the CRC differ with every image; they are no field.
        QVERIFY(compareWithDevice(card, *device).empty());
    }

    void oneChangePerFieldKind_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<CardChange>("change");
        QTest::addColumn<QString>("name");  // empty: the image does not carry the field
        QTest::addColumn<QString>("cardText");
        QTest::addColumn<QString>("deviceText");
        const CardChange text = [](Card& c) {
            setFieldText(c.apn1, QStringLiteral("новая.точка"));
        };
        const CardChange number = [](Card& c) { c.entryDelay = 45; };
        const CardChange list = [](Card& c) { c.loopType[0] = 2; };
        const CardChange flag = [](Card& c) { c.smsFlags &= std::uint8_t(~0x08); };
        // Key codes are shown from the last byte to the first, so {1, 2, 3, 4, 5, 6} is expected
        // as 060504030201.
        const CardChange key = [](Card& c) { c.keys[1].code = {1, 2, 3, 4, 5, 6}; };
        const CardChange reserve = [](Card& c) {
            setFieldText(c.reservePort2, QStringLiteral("6002"));
        };
        // Clears bit 8, the lowest bit above the first byte of the flags; a 301 byte image does
        // not carry it.
        const CardChange partitionBit = [](Card& c) { c.optionFlags &= ~0x100u; };
        const char* lengths[] = {"301", "342", "387"};
        for (int g = 0; g < 3; ++g) {
            // Starts a row with its generation already filled in, so each use streams the four
            // columns left: change, name, card text and device text. The length in the row name
            // keeps names unique across the three rounds.
            const auto row = [&](const char* kind) -> QTestData& {
                return QTest::addRow("%s, %s bytes", kind, lengths[g]) << g;
            };
            row("text") << text << "apn1"
                        << "новая.точка"
                        << "internet.mts.ru";
            row("number") << number << "entryDelay"
                          << "45"
                          << "30";
            row("list") << list << "loopType[0]"
                        << "Пожарный шлейф"
                        << "Охранный шлейф";
            row("flag bit") << flag << "smsFlags.bit3"
                            << "нет"
                            << "да";
            if (g == 0)
                row("key") << key << QString() << QString() << QString();
            else
                row("key") << key << "keys[1]"
                           << "Свободно (060504030201)"
                           << "252423222120";
            // The field is compared in 387 byte images alone. There the device text is empty,
            // because the sample card was encoded before the port was set.
            if (g == 2)
                row("reserve console") << reserve << "reservePort2"
                                       << "6002"
                                       << "";
            else
                row("reserve console") << reserve << QString() << QString() << QString();
            if (g == 0)
                row("flag only newer images carry")
                    << partitionBit << QString() << QString() << QString();
        }
    }
    // The image is made before the change is applied, so the device keeps the old value and the
    // card has the new one. Changing the card first would leave nothing to find.
    void oneChangePerFieldKind()
    {
        QFETCH(int, generation);
        QFETCH(CardChange, change);
        QFETCH(QString, name);
        QFETCH(QString, cardText);
        QFETCH(QString, deviceText);
        Card card = cardOfGeneration(generation);
        const auto device = deviceRecordOf(imageOf(card, generation));
        QVERIFY(device);
        change(card);
        const std::vector<FieldDifference> differences = compareWithDevice(card, *device);
        if (name.isEmpty()) {
            QVERIFY(differences.empty());
            return;
        }
        // The size is checked before front() is used, as front() of an empty vector is undefined;
        // a failed QCOMPARE leaves the test here. One difference also proves that the change did
        // not spill into neighbouring fields.
        QCOMPARE(differences.size(), std::size_t{1});
        QCOMPARE(differences.front().part->name, name);
        QCOMPARE(differences.front().cardText, cardText);
        QCOMPARE(differences.front().deviceText, deviceText);
    }

    void keysAreComparedByTheirCode()
    {
        Card card = cardOfGeneration(2);
        const auto device = deviceRecordOf(imageOf(card, 2));
        card.keys[0].subscriber = 9;  // kept by the database only: the device never sees it
        card.keys[0].entered = 45000;
        QVERIFY(compareWithDevice(card, *device).empty());
        // Byte 5 is printed first: 10 11 12 13 14 7F becomes 7F1413121110. The subscriber set
        // above now appears in the card's text, while the device's text has the bare code.
        card.keys[0].code[5] = 0x7F;
        const auto differences = compareWithDevice(card, *device);
        QCOMPARE(differences.size(), std::size_t{1});
        QCOMPARE(differences.front().cardText, QStringLiteral("Абонент 9: 7F1413121110"));
        QCOMPARE(differences.front().deviceText, QStringLiteral("151413121110"));
    }

    // Cards of generations 2 and 0 with otherwise equal contents must give the firmware difference
    // alone, not one more for each field the shorter image lacks.
    void anotherGenerationIsADifferenceOfItsOwn()
    {
        const Card newer = cardOfGeneration(2);
        const auto older = deviceRecordOf(imageOf(cardOfGeneration(0), 0));
        const auto differences = compareWithDevice(newer, *older);
        QCOMPARE(differences.size(), std::size_t{1});
        QCOMPARE(differences.front().part->name, QStringLiteral("firmwareVersion"));
        QCOMPARE(differences.front().cardText, QStringLiteral("20.14 и выше"));
        QCOMPARE(differences.front().deviceText, QStringLiteral("до 20.10"));
    }

    // QTest finds the rows through the `_data` suffix, so this forwards to the three generations
    // of the first test.
    void aSavedRecordIsKnownByTheImageItCameFrom_data() { aCardMatchesItsOwnImage_data(); }
    void aSavedRecordIsKnownByTheImageItCameFrom()
    {
        QFETCH(int, generation);
        const auto decoded = deviceRecordOf(imageOf(cardOfGeneration(generation), generation));
        const QByteArray saved = recordBytes(*decoded);  // what `read --out` writes
        const auto again = deviceRecordOf(saved);
        QVERIFY(again);
        QCOMPARE(again->generation, generation);
        QVERIFY(again->record == decoded->record);

        QByteArray damaged = saved;
        // One flipped bit is enough for the record to be refused.
        damaged[40] = char(damaged[40] ^ 0x01);
        QVERIFY(!deviceRecordOf(damaged));
        // 300 bytes is one short of the shortest image, 301.
        QVERIFY(!deviceRecordOf(saved.left(300)));
        QVERIFY(!deviceRecordOf(QByteArray()));
    }
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(RecordsComparisonTest)
#include "tst_records_comparison.moc"
