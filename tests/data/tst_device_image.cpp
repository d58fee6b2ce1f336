/*
 * Checks the device image encoder and the read-back decoder byte by byte, for the three layouts of
 * 387, 342 and 301 bytes. One helper runs the encoder with a fixed seed and, by default, a fixed
 * time, so its output repeats; another lays out the same bytes by hand from offset tables and the
 * same seed. Encoder tests compare the two, while decoder tests feed encoded images back in and
 * compare the record with the hand-built newest layout. Further tests check that refused versions
 * and lengths leave the caller's variables as they were.
 */
#include "CardFixtures.h"
#include "data/Crc16.h"
#include "data/DeviceImage.h"
#include "data/ReadBack.h"

#include <QTest>

#include <cstring>
#include <vector>

using namespace k5t;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The six parts all differ, so stamp bytes in the wrong order would show: 5, 3, 19 (2019 less
// 2000), 7, 8, 9.
const QDateTime kStampTime(QDate(2019, 3, 5), QTime(7, 8, 9));
// Shared by encode() and expectedUniquifier(): each starts a new generator from it, so both draw
// the same two numbers.
constexpr quint32 kSeed = 12345;

struct Encoded {
    Bytes image;
    std::uint16_t crc = 0;
};

Encoded encode(const Card& card, int version, const QDateTime& now = kStampTime)
{
    ImageBuffer buffer{};
    std::uint16_t crc = 0;
    QRandomGenerator random(kSeed);
    const std::size_t length = encodeDeviceImage(card, buffer, crc, version, now, random);
    // The buffer has room for the largest layout, so it is cut to the length the encoder returned;
    // a length of 0 gives an empty image.
    return {Bytes(buffer.begin(), buffer.begin() + long(length)), crc};
}

// Repeats the encoder's two draws in their order. It holds only while the encoder takes nothing
// else from the generator first; an extra draw there would shift both values and fail the layout
// comparison.
std::array<std::uint8_t, 2> expectedUniquifier()
{
    QRandomGenerator random(kSeed);
    const auto first = std::uint8_t(random.bounded(255));
    const auto second = std::uint8_t(random.bounded(255));
    return {first, second};
}

// The image written out region by region from the layout tables, independently of the encoder.
struct Region {
    std::size_t imageOffset;
    std::size_t width;
    std::size_t cardOffset;
};

// Fits only images stamped with kStampTime and seeded with kSeed, because the stamp is written as
// literals and the uniquifier comes from expectedUniquifier().
Bytes expectedImage(const Card& card, int version)
{
    // Each length is the 18-byte header, the card regions, the key codes where there are any, and
    // 4 closing bytes: 18 + 329 + 36 + 4 = 387, 18 + 284 + 36 + 4 = 342, and 18 + 279 + 4 = 301.
    const std::size_t length = version == 2 ? 387 : version == 1 ? 342 : 301;
    // The filler makes a gap in the tables visible: a byte no region writes stays 0xEE and differs
    // from the encoder's.
    Bytes image(length, 0xEE);
    const auto bytes = cardBytes(card);
    const auto copy = [&](Region r) {
        std::memcpy(image.data() + r.imageOffset, bytes.data() + r.cardOffset, r.width);
    };
    // Header: the card number (the card's own number field), byte 11, the stamp.
    std::fill_n(image.begin(), 11, 0);
    const auto numberLength = std::strlen(card.cardNumber.data());
    // At most 11 bytes are taken, so a longer number cannot run into byte 11, which is copied from
    // the card separately.
    std::memcpy(image.data(), card.cardNumber.data(), std::min<std::size_t>(numberLength, 11));
    image[11] = bytes[11];
    const std::uint8_t stamp[] = {5, 3, 19, 7, 8, 9};
    std::memcpy(image.data() + 12, stamp, 6);

    if (version == 2) {
        copy({18, 329, 18});
    } else if (version == 1) {
        copy({18, 284, 18});
    } else {
        // Up to image byte 225 the offsets agree with the card's; after that the regions shift, by
        // 2 and then by 5. Card bytes 285..289 go in twice: at image 280..284 as the end of the
        // 19-byte region, and at 285..289 as the start of the next.
        copy({18, 208, 18});
        copy({226, 2, 228});
        copy({228, 1, 230});
        // There is one byte for the options here, so flags above bit 7 are dropped: 0x0103 would
        // be stored as 0x03.
        image[229] = std::uint8_t(card.optionFlags & 0xFF);
        copy({230, 1, 235});
        copy({231, 12, 236});
        copy({243, 12, 248});
        copy({255, 11, 260});
        copy({266, 19, 271});
        copy({285, 6, 285});
        copy({291, 6, 296});
    }
    if (version > 0) {
        // The codes follow the card regions directly (18 + 329 = 347, 18 + 284 = 302). In the
        // newest layout the sixth code ends at 382, just before the uniquifier at 383.
        const std::size_t keyOffset = version == 2 ? 347 : 302;
        for (std::size_t k = 0; k < 6; ++k)
            std::memcpy(image.data() + keyOffset + 6 * k, card.keys[k].code.data(), 6);
    }
    const auto uniquifier = expectedUniquifier();
    image[length - 4] = uniquifier[0];
    image[length - 3] = uniquifier[1];
    // The uniquifier has to be in place by now, since the CRC covers everything but its own two
    // bytes. It is stored low byte first, the order the zero check over a whole image relies on.
    const std::uint16_t crc = crc16(std::span(image).first(length - 2));
    image[length - 2] = std::uint8_t(crc & 0xFF);
    image[length - 1] = std::uint8_t(crc >> 8);
    return image;
}

Card patternCardWithNumber(const QString& number)
{
    Card card = test::patternCard();
    setFieldText(card.cardNumber, number);
    return card;
}

}  // namespace

class DeviceImageTest : public QObject {
    Q_OBJECT

private slots:
    void layoutsByteForByte_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("length");
        QTest::newRow("20.14 and later") << 2 << 387;
        QTest::newRow("20.10 - 20.13") << 1 << 342;
        QTest::newRow("before 20.10") << 0 << 301;
    }
    void layoutsByteForByte()
    {
        QFETCH(int, version);
        QFETCH(int, length);
        const Card card = patternCardWithNumber(QStringLiteral("1234567890"));
        const Encoded encoded = encode(card, version);
        QCOMPARE(int(encoded.image.size()), length);
        const Bytes expected = expectedImage(card, version);
        // The sizes were compared above, so the index stays inside both images. Going byte by byte
        // lets a failure name the offset to look up in the tables.
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(encoded.image[i] == expected[i], qPrintable(QStringLiteral("byte %1").arg(i)));
        QCOMPARE(encoded.crc, std::uint16_t(encoded.image[std::size_t(length) - 2]
                                            | encoded.image[std::size_t(length) - 1] << 8));
        // A CRC run over an image together with its own stored CRC comes to 0, so a reader can
        // check an image without splitting it.
        QCOMPARE(int(crc16(encoded.image)), 0);
    }

    void headerCarriesCardNumberAndStamp_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("header");
        // The explicit length 12 keeps the two zero bytes; without it the text would end at the
        // first of them.
        QTest::newRow("ten digits") << "1234567890" << QByteArray("1234567890\0\0", 12);
        QTest::newRow("empty") << "" << QByteArray(12, '\0');
    }
    void headerCarriesCardNumberAndStamp()
    {
        QFETCH(QString, number);
        QFETCH(QByteArray, header);
        Card card = test::sampleCard(1, number);
        const Encoded encoded = encode(card, 2);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(encoded.image.data()), 12), header);
        const Bytes stamp(encoded.image.begin() + 12, encoded.image.begin() + 18);
        // The extra parentheses keep the commas inside the braces from being taken as further
        // macro arguments.
        QCOMPARE(stamp, (Bytes{5, 3, 19, 7, 8, 9}));
    }

    // The byte is the year less 2000, modulo 256: 2256 gives 256 and so 0, and 1999 gives -1 and
    // so 255.
    void yearByteWrapsAsTheDeviceCountsIt_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("byte");
        QTest::newRow("2000") << 2000 << 0;
        QTest::newRow("2255") << 2255 << 255;
        QTest::newRow("2256") << 2256 << 0;
        QTest::newRow("1999") << 1999 << 255;
    }
    void yearByteWrapsAsTheDeviceCountsIt()
    {
        QFETCH(int, year);
        QFETCH(int, byte);
        const Encoded encoded =
            encode(test::sampleCard(), 2, QDateTime(QDate(year, 1, 1), QTime(0, 0)));
        QCOMPARE(int(encoded.image[14]), byte);
    }

    void unknownVersionLeavesBufferUntouched_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("3") << 3;
        QTest::newRow("-1") << -1;
        QTest::newRow("255") << 255;
    }
    void unknownVersionLeavesBufferUntouched()
    {
        QFETCH(int, version);
        ImageBuffer buffer;
        // Neither 0xAB nor 0x1234 is a value left by zeroing, so clearing the buffer or the CRC
        // before refusing would show too.
        buffer.fill(0xAB);
        std::uint16_t crc = 0x1234;
        QRandomGenerator random(1);
        QCOMPARE(encodeDeviceImage(test::sampleCard(), buffer, crc, version, kStampTime, random),
                 std::size_t(0));
        QVERIFY(std::all_of(buffer.begin(), buffer.end(), [](auto b) { return b == 0xAB; }));
        QCOMPARE(crc, std::uint16_t(0x1234));
    }

    void shortBufferIsRefused()
    {
        // One byte short of the newest layout. Version 0 needs just 301 bytes and is refused all
        // the same, so the room asked for does not shrink with the version.
        std::array<std::uint8_t, 386> small{};
        std::uint16_t crc = 0;
        QRandomGenerator random(1);
        QCOMPARE(encodeDeviceImage(test::sampleCard(), small, crc, 0, kStampTime, random),
                 std::size_t(0));
    }

    void uniquifierNeverReaches255()
    {
        QRandomGenerator random(7);
        ImageBuffer buffer{};
        std::uint16_t crc = 0;
        // The generator is carried through the loop, so each image gets new numbers. Were 255
        // possible, 4000 draws would almost surely hit it, whereas bounded(255) ends at 254.
        for (int i = 0; i < 2000; ++i) {
            QVERIFY(encodeDeviceImage(test::sampleCard(), buffer, crc, 2, kStampTime, random)
                    == 387);
            QVERIFY(buffer[383] != 255 && buffer[384] != 255);
        }
    }

    void freeAndDeletedKeysStillGiveTheirCodes()
    {
        Card card = test::sampleCard();
        card.keys[1].state = 2;     // free, its code stays
        card.keys[2] = KeyEntry{};  // deleted
        const Encoded encoded = encode(card, 2);
        // Codes start at 347 and take 6 bytes each, so key 1 is at 353..358 and key 2 at 359..364.
        // The state does not blank a code; the cleared entry gives zeros because its code is zero.
        QCOMPARE(Bytes(encoded.image.begin() + 353, encoded.image.begin() + 359),
                 Bytes(card.keys[1].code.begin(), card.keys[1].code.end()));
        QCOMPARE(Bytes(encoded.image.begin() + 359, encoded.image.begin() + 365), Bytes(6, 0));
    }

    void decodeBringsEveryLayoutIntoTheNewest_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("2") << 2;
        QTest::newRow("1") << 1;
        QTest::newRow("0") << 0;
    }
    void decodeBringsEveryLayoutIntoTheNewest()
    {
        QFETCH(int, version);
        const Card card = patternCardWithNumber(QStringLiteral("N-77"));
        const Encoded encoded = encode(card, version);
        ReadBackRecord record{};
        int generation = 2;
        QVERIFY(decodeReadBack(encoded.image, record, generation));
        QCOMPARE(generation, version);

        // What a newest-generation image of the same card holds, less what this layout lacks.
        Bytes expected = expectedImage(card, 2);
        if (version <= 1)
            std::fill(expected.begin() + 302, expected.begin() + 347, 0);  // no reserve console
        // The oldest layout's bytes 266..290 land 5 further on, at 271..295. Record bytes 290..295
        // therefore hold what image bytes 285..290 held.
        if (version == 0) {
            std::fill(expected.begin() + 226, expected.begin() + 228, 0);  // no loop partitions
            expected[232] = expected[233] = expected[234] = 0;             // one option byte
            std::fill(expected.begin() + 347, expected.begin() + 383, 0);  // no key codes
            // The 25-byte address field ends in what is now paramsServerPort: card bytes 285..290.
            std::copy_n(cardBytes(card).begin() + 285, 6, expected.begin() + 290);
        }
        // The record keeps the CRC of the image as it was read, not one worked out again over 387
        // bytes. The uniquifier needs no such change, since both versions draw it from the same
        // seed.
        expected[385] = std::uint8_t(encoded.crc & 0xFF);
        expected[386] = std::uint8_t(encoded.crc >> 8);
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(record[i] == expected[i], qPrintable(QStringLiteral("byte %1").arg(i)));
    }

    void roundTripOfNewestIsExact()
    {
        const Encoded encoded = encode(test::sampleCard(), 2);
        ReadBackRecord record{};
        int generation = 0;
        QVERIFY(imageCrcMatches(encoded.image));
        QVERIFY(decodeReadBack(encoded.image, record, generation));
        QVERIFY(std::equal(record.begin(), record.end(), encoded.image.begin()));
        QCOMPARE(std::uint16_t(record[385] | record[386] << 8), encoded.crc);
    }

    // CRC and length are judged apart: imageCrcMatches() passes an empty image, and
    // decodeReadBack() goes by length and takes a changed byte. A caller that wants both has to
    // ask both.
    void badImagesAreRefused_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("crcOk");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("nothing: CRC passes, length does not") << 0 << true << false;
        QTest::newRow("one byte changed") << -1 << false << true;
        QTest::newRow("300 bytes") << 300 << false << false;
        QTest::newRow("388 bytes") << 388 << false << false;
    }
    void badImagesAreRefused()
    {
        QFETCH(int, length);
        QFETCH(bool, crcOk);
        QFETCH(bool, decodes);
        Bytes image = encode(test::sampleCard(), 2).image;
        // A negative length stands for flipping one bit and keeping the size. Otherwise the 387
        // bytes are cut to the length given or padded with 0x5A, as with 388.
        if (length < 0)
            image[100] ^= 0x01;
        else
            image.resize(std::size_t(length), 0x5A);
        QCOMPARE(imageCrcMatches(image), crcOk);

        // Filled with a marker so that a refused image can be shown to leave both the record and
        // the generation alone.
        ReadBackRecord record;
        record.fill(0x77);
        int generation = 1;
        QCOMPARE(decodeReadBack(image, record, generation), decodes);
        if (!decodes) {
            QCOMPARE(generation, 1);
            QVERIFY(std::all_of(record.begin(), record.end(), [](auto b) { return b == 0x77; }));
        }
    }

    // The generation is in-out state that a caller keeps between reads. It goes to 0 with the
    // first image, stays 0 when 100 bytes are refused, and moves to 1 with the next good one.
    void generationFollowsTheLastSuccessfulRead()
    {
        int generation = kInitialReadBackGeneration;
        ReadBackRecord record{};
        QVERIFY(decodeReadBack(encode(test::sampleCard(), 0).image, record, generation));
        QCOMPARE(generation, 0);
        QVERIFY(!decodeReadBack(Bytes(100, 0), record, generation));
        QCOMPARE(generation, 0);
        QVERIFY(decodeReadBack(encode(test::sampleCard(), 1).image, record, generation));
        QCOMPARE(generation, 1);
    }
};

QTEST_GUILESS_MAIN(DeviceImageTest)
#include "tst_device_image.moc"
