/*
 * Checks the small conversions that card data goes through, along with the memory behind the card
 * table. Most tests are pairs: a _data function lists inputs with literal expected results, and
 * the function of the same name runs once per row. The expectations are written out or taken from
 * an independent source such as Qt's own converter, not computed by the code under test. The time
 * zone test changes process-wide state and restores it on leaving; the card table test is one
 * sequence in which each step relies on the memory left by the one before.
 */
#include "data/Card.h"
#include "data/CardJson.h"
#include "data/CardTable.h"
#include "data/Crc16.h"
#include "data/DayDate.h"
#include "data/FirmwareGeneration.h"
#include "data/FrameChecksum.h"
#include "data/HexText.h"
#include "data/KeyCode.h"
#include "data/KiloOhmsText.h"
#include "data/Text1251.h"

#include <QScopeGuard>
#include <QStringDecoder>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include <time.h>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace k5t;

namespace {

std::vector<std::uint8_t> bytesOf(const QByteArray& text)
{
    // Input with a zero byte inside has to arrive as a QByteArray with an explicit length; a plain
    // literal would be cut at the first zero.
    return {text.begin(), text.end()};
}

}  // namespace

class DataHelpersTest : public QObject {
    Q_OBJECT

private slots:
    // No digit of the device's whole ohms is lost, and nothing below 60 kilo-ohms reads as open.
    void kiloOhmsKeepEveryOhm_data()
    {
        // The column is int for readable rows; every value fits the 16 bits that the function
        // takes.
        QTest::addColumn<int>("ohms");
        QTest::addColumn<QString>("text");
        QTest::newRow("dead short") << 0 << QStringLiteral("0 кОм");
        QTest::newRow("short") << 35 << QStringLiteral("0,035 кОм");
        QTest::newRow("end-of-line resistor") << 4700 << QStringLiteral("4,7 кОм");
        QTest::newRow("whole kilo-ohms") << 12000 << QStringLiteral("12 кОм");
        // The limit is inclusive: 59999 still shows each ohm, 60000 is already open. Rounding to
        // fewer decimals would turn this row into "60".
        QTest::newRow("just below open") << 59999 << QStringLiteral("59,999 кОм");
        QTest::newRow("open") << 60000 << QStringLiteral(">60 кОм");
        QTest::newRow("no answer") << 65535 << QStringLiteral(">60 кОм");
    }
    void kiloOhmsKeepEveryOhm()
    {
        QFETCH(int, ohms);
        QFETCH(QString, text);
        QCOMPARE(kiloOhmsText(static_cast<std::uint16_t>(ohms)), text);
    }

    void generationFollowsTheVersionTheDeviceTells_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("generation");  // -1: no version at all
        QTest::newRow("old major") << QStringLiteral("19.20.0") << 0;
        // The parts compare as numbers. Compared as text, "20.9" would come after "20.10" and give
        // the wrong generation.
        QTest::newRow("just below 20.10") << QStringLiteral("20.9.7") << 0;
        QTest::newRow("20.10") << QStringLiteral("20.10.0") << 1;
        QTest::newRow("20.13") << QStringLiteral("20.13.255") << 1;
        QTest::newRow("20.14") << QStringLiteral("20.14.0") << 2;
        QTest::newRow("later major") << QStringLiteral("21.0.0") << 2;
        QTest::newRow("not told") << QStringLiteral("Н/Д") << -1;
        // All three numbers are required: a version without its last part gives no generation, not
        // a guess from the first two.
        QTest::newRow("two numbers") << QStringLiteral("20.14") << -1;
    }
    void generationFollowsTheVersionTheDeviceTells()
    {
        QFETCH(QString, version);
        QFETCH(int, generation);
        QCOMPARE(generationOfVersionText(version).value_or(-1), generation);
    }

    void slotIsUsedFromChangeDate_data()
    {
        QTest::addColumn<double>("changedAt");
        QTest::addColumn<bool>("used");
        QTest::newRow("all zero") << 0.0 << false;
        QTest::newRow("below threshold") << 0.0005 << false;
        QTest::newRow("threshold") << 0.001 << true;
        QTest::newRow("ordinary date") << 45000.5 << true;
        QTest::newRow("negative") << -2.0 << false;
        // Each comparison with NaN is false, so the check has to ask whether the date reaches the
        // threshold. Asking whether it is below and negating the answer would count this slot as
        // used.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
    }
    void slotIsUsedFromChangeDate()
    {
        QFETCH(double, changedAt);
        QFETCH(bool, used);
        Card card{};
        card.changedAt = changedAt;
        QCOMPARE(isCardUsed(card), used);
    }

    void crcCheckValues_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("crc");
        // Empty input gives the CRC's starting value unchanged, here zero.
        QTest::newRow("nothing") << QByteArray() << 0x0000;
        QTest::newRow("123456789") << QByteArray("123456789") << 0x2189;
        QTest::newRow("abc") << QByteArray("abc") << 0x58E9;
    }
    void crcCheckValues()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, crc);
        QCOMPARE(int(crc16(bytesOf(input))), crc);
    }

    void crcOverDataAndStoredCrcIsZero()
    {
        auto bytes = bytesOf("abc");
        const std::uint16_t crc = crc16(bytes);
        // The CRC is appended low byte first, 0x58E9 as E9 58. Only in that order does the CRC
        // over data and stored CRC come out as zero, which lets a reader check a block in one
        // pass.
        bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
        QCOMPARE(bytes[3], std::uint8_t{0xE9});
        QCOMPARE(bytes[4], std::uint8_t{0x58});
        QCOMPARE(int(crc16(bytes)), 0);
    }

    void frameChecksumMakesFrameSumToZero()
    {
        auto frame = bytesOf(QByteArray("\x52\x01\x00\xFF\x80", 5));
        // The bytes add up to 0x1D2, so the checksum is 0x100 - 0xD2 = 0x2E and the whole frame
        // sums to 0x200, zero in its low byte.
        const std::uint8_t checksum = FrameChecksum(frame);
        frame.push_back(checksum);
        unsigned sum = 0;
        for (const auto byte : frame)
            sum += byte;
        QCOMPARE(sum % 256, 0U);
        QCOMPARE(FrameChecksum({}), std::uint8_t{0});
        QCOMPARE(FrameChecksum(bytesOf("\x01")), std::uint8_t{0xFF});
    }

    void hexTextIsUpperCasePairsWithBlanks()
    {
        // The blank follows every pair, the last one too, so three bytes give nine characters.
        QCOMPARE(BytesToHexText(bytesOf(QByteArray("\x52\x0a\xff", 3))),
                 QStringLiteral("52 0A FF "));
        QCOMPARE(BytesToHexText({}), QString());
    }

    void windows1251TextRoundTripsAndFitsField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ascii") << "1234567890"
                               << "1234567890";
        QTest::newRow("cyrillic with ё") << "Ёлка ёж"
                                         << "Ёлка ёж";
        QTest::newRow("cut to width - 1") << "12345678901234"
                                          << "1234567890";
        QTest::newRow("empty") << ""
                               << "";
        // The euro sign has a place in Windows-1251 and survives; the check mark has none and
        // becomes a question mark.
        QTest::newRow("not in the code page") << "a€b✓"
                                              << "a€b?";
    }
    void windows1251TextRoundTripsAndFitsField()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        Text<11> field;
        // Filled with a visible byte first, so anything that setFieldText leaves untouched behind
        // the text is noticed below.
        field.fill('\x55');
        setFieldText(field, text);
        QCOMPARE(fieldText(field), stored);
        QCOMPARE(field[10], '\0');  // the terminator always fits
        const auto terminator = std::find(field.begin(), field.end(), '\0');
        QVERIFY(std::all_of(terminator, field.end(), [](char c) { return c == '\0'; }));
    }

    void windows1251BytesAreTheCodePage()
    {
        // Literal bytes pin down the code page itself: a round trip would also succeed with a
        // wrong table used both ways. Ё and ё lie apart from the other letters, hence their own
        // check.
        QCOMPARE(encode1251(QStringLiteral("АЯая")), QByteArray("\xC0\xDF\xE0\xFF"));
        QCOMPARE(decode1251(QByteArray("\xA8\xB8")), QStringLiteral("Ёё"));
    }

    // The decoding table against the system's converter, every byte alone and all of them in one
    // text.
    void windows1251DecodingMatchesTheSystemConverter()
    {
        QStringDecoder system("windows-1251");
        // Qt has a converter for this code page only where its build or the platform brings one.
        // Without it the test stops here and has nothing to compare with.
        QVERIFY(system.isValid());
        QByteArray all;
        for (int code = 0; code < 256; ++code) {
            const QByteArray byte(1, static_cast<char>(code));
            all += byte;
            // decode() returns a lazy result that is converted when it becomes a QString. Naming
            // the type makes that happen now, before resetState() clears the decoder for the next
            // byte.
            const QString expected = system.decode(byte);
            system.resetState();
            QVERIFY2(decode1251(byte) == expected, qPrintable(QString::number(code, 16)));
        }
        QCOMPARE(decode1251(all), system.decode(all));
    }

    void fieldWithoutTerminatorReadsWhole()
    {
        Text<4> field{'a', 'b', 'c', 'd'};
        // A text may fill its field completely. Reading has to stop at the field's width and not
        // search further for a zero byte.
        QCOMPARE(fieldText(field), QStringLiteral("abcd"));
    }

    void daysAndDateTimesConvertBothWays_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("dateTime");
        // Day 0 is 30 December 1899, so 1.0 is the last day of that year.
        QTest::newRow("epoch + 1") << 1.0 << QDateTime(QDate(1899, 12, 31), QTime(0, 0));
        QTest::newRow("noon") << 2.5 << QDateTime(QDate(1900, 1, 1), QTime(12, 0));
        QTest::newRow("2019") << 43529.0 + (7 * 3600 + 8 * 60 + 9) / 86400.0
                              << QDateTime(QDate(2019, 3, 5), QTime(7, 8, 9));
        // Before the epoch the sign belongs to the whole days only: -1.25 is one day back, then a
        // quarter of a day forward, 06:00 on the 29th. Plain subtraction would give 18:00 on the
        // 28th.
        QTest::newRow("before epoch") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    }
    void daysAndDateTimesConvertBothWays()
    {
        QFETCH(double, days);
        QFETCH(QDateTime, dateTime);
        QCOMPARE(dateTimeFromDays(days), dateTime);
        // The tolerance of 1e-9 days is under a tenth of a millisecond, room for rounding in the
        // double but not for a wrong millisecond.
        QVERIFY(std::fabs(daysFromDateTime(dateTime) - days) < 1e-9);
    }

    void unusableDaysGiveNoDate()
    {
        // Zero means that no date was stored, so it must not turn into the epoch day.
        QVERIFY(!dateTimeFromDays(0).isValid());
        QVERIFY(!dateTimeFromDays(std::numeric_limits<double>::infinity()).isValid());
        QVERIFY(!dateTimeFromDays(std::numeric_limits<double>::quiet_NaN()).isValid());
        // Finite, but far beyond what an integer day count can hold, so testing for infinity and
        // NaN alone is not enough.
        QVERIFY(!dateTimeFromDays(1e300).isValid());
        QVERIFY(dayDateText(0).isEmpty());
    }

    void fractionRoundingToMidnightMovesToNextDay()
    {
        // The time is 0.2 ms before midnight and rounds to 86400000 ms, which is no time of day.
        // The day has to move from 9 to 10 January with the time at zero.
        const double almostNextDay = 10.0 + (86400000.0 - 0.2) / 86400000.0;
        QCOMPARE(dateTimeFromDays(almostNextDay), QDateTime(QDate(1900, 1, 10), QTime(0, 0)));
    }

    // The suite runs under C.UTF-8, and once more under ru_RU.UTF-8: either way the interface
    // writes its dates the Russian way.
    void datesAreWrittenTheRussianWay()
    {
        QCOMPARE(dateTimeText(QDateTime(QDate(2019, 3, 5), QTime(7, 8, 9))),
                 QStringLiteral("05.03.2019 07:08:09"));
        QCOMPARE(dayDateText(43071.843101851855), QStringLiteral("02.12.2017 20:14:04"));
        QCOMPARE(timeText(QTime(23, 59, 5)), QStringLiteral("23:59:05"));
    }

    // A card holds the wall clock it was written at. A time that the machine's zone skips when
    // its clocks go forward is still shown as the card holds it, not moved by the zone.
    void storedTimesAreShownAsStoredInAnyTimeZone()
    {
        const QByteArray savedZone = qgetenv("TZ");
        // A failing check returns from the function early, so the restoring is left to a guard. A
        // null value means that TZ was not set at all, which differs from set but empty.
        const auto restoreZone = qScopeGuard([&savedZone] {
            if (savedZone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", savedZone);
            tzset();
        });
        // The rule is spelled out, so no zone database is needed: one hour ahead of UTC, with
        // summer time from the last Sunday of March at 02:00. tzset() makes the C library read it.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
        // On 28 March 2021 that zone's clocks jump from 02:00 to 03:00, so 02:30 never existed
        // there. Going through local time would shift the hour.
        const double skippedHalfPast2 = QDate(1899, 12, 30).daysTo(QDate(2021, 3, 28)) + 2.5 / 24;
        QCOMPARE(dayDateText(skippedHalfPast2), QStringLiteral("28.03.2021 02:30:00"));
        QCOMPARE(dayDateToJson(skippedHalfPast2).toString(), QStringLiteral("2021-03-28T02:30:00"));
    }

    void dateFormatsFollowARussianSystemOnly_data()
    {
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("C") << QLocale::c() << "dd.MM.yyyy"
                           << "HH:mm:ss";
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "dd.MM.yyyy"
                                 << "HH:mm:ss";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "dd.MM.yyyy"
                                << "HH:mm:ss";
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        QTest::newRow("Russian") << russian << russian.dateFormat(QLocale::ShortFormat)
                                 << russian.timeFormat(QLocale::LongFormat).remove(u't').trimmed();
        // The language decides, not the country: Russian in Ukraine keeps its own formats and does
        // not fall back to the fixed ones.
        const QLocale ukrainianRussian(QLocale::Russian, QLocale::Ukraine);
        QTest::newRow("Russian elsewhere")
            << ukrainianRussian << ukrainianRussian.dateFormat(QLocale::ShortFormat)
            << ukrainianRussian.timeFormat(QLocale::LongFormat).remove(u't').trimmed();
    }

    void dateFormatsFollowARussianSystemOnly()
    {
        QFETCH(QLocale, system);
        const DateTimeFormats formats = dateTimeFormatsFor(system);
        QTEST(formats.date, "date");
        QTEST(formats.time, "time");
        // The locale is Russian even where the system is not, so a format that spells out a month
        // cannot bring in an English name.
        QCOMPARE(formats.locale.language(), QLocale::Russian);
        const QString text = formats.locale.toString(QDate(2017, 12, 2), formats.date);
        QVERIFY2(!text.contains(QStringLiteral("Dec")), qPrintable(text));
    }

    void keyCodeFromOneWireIdentifier_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("display");
        // family, serial LSB first, check byte; family and check byte never matter.
        QTest::newRow("zero serial")
            << QByteArray("\x01\0\0\0\0\0\0\xAA", 8) << "00 00 00 00 00 00 ";
        QTest::newRow("lowest bits")
            << QByteArray("\x01\xFF\0\0\0\0\0\x00", 8) << "00 00 00 00 01 7f ";
        // The serial has 48 bits, but six groups of seven hold only 42. The top six bits are
        // dropped, so serials that differ only there give the same code.
        QTest::newRow("all ones keeps 42 bits")
            << QByteArray("\x33\xFF\xFF\xFF\xFF\xFF\xFF\x55", 8) << "7f 7f 7f 7f 7f 7f ";
        // The serial is cut into groups of seven bits from the low end: 0x23 gives 23, then 0x45
        // shifted up by one, less its top bit, gives 0a. The display puts the highest group first.
        QTest::newRow("mixed") << QByteArray("\x01\x23\x45\x67\x89\xAB\xCD\x00", 8)
                               << "35 38 4b 1d 0a 23 ";
    }
    void keyCodeFromOneWireIdentifier()
    {
        QFETCH(QByteArray, id);
        QFETCH(QString, display);
        OneWireId bytes{};
        std::copy_n(id.constData(), 8, bytes.begin());
        QCOMPARE(keyCodeDisplayText(keyCodeFromOneWireId(bytes)), display);
        // Flipping every bit of both bytes must leave the code as it was, since only the six
        // serial bytes count.
        bytes[0] ^= 0xFF;  // another family code
        bytes[7] ^= 0xFF;  // and another check byte
        QCOMPARE(keyCodeDisplayText(keyCodeFromOneWireId(bytes)), display);
    }

    void typedKeyCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("display");
        QTest::newRow("upper case") << "0A1B2C3D4E5F" << true << "0a 1b 2c 3d 4e 5f ";
        QTest::newRow("lower case") << "0a1b2c3d4e5f" << true << "0a 1b 2c 3d 4e 5f ";
        QTest::newRow("all F") << "FFFFFFFFFFFF" << true << "ff ff ff ff ff ff ";
        QTest::newRow("11 characters") << "0A1B2C3D4E5" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("G in fourth pair") << "0A1B2CG04E5F" << false << "";
        QTest::newRow("blank") << "0A1B2C 04E5F" << false << "";
        // Each character has to be a hex digit. Converting pair by pair with a number parser is
        // not enough, because such parsers commonly accept a sign.
        QTest::newRow("sign") << "+A1B2C3D4E5F" << false << "";
        // Four pairs with their blanks are also twelve characters, so the length alone would let
        // this through.
        QTest::newRow("display form") << "0a 1b 2c 3d " << false << "";
    }
    void typedKeyCode()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, display);
        const auto code = keyCodeFromTyped(typed);
        QCOMPARE(code.has_value(), accepted);
        // Refused rows end here; reading an empty optional is undefined.
        if (!code)
            return;
        QCOMPARE(keyCodeDisplayText(*code), display);
        QCOMPARE(keyCodeTypedText(*code), typed.toUpper());
        // The first pair typed is the last byte stored: "0A..." puts 0x0A at index 5.
        QCOMPARE((*code)[5], static_cast<std::uint8_t>(typed.left(2).toUInt(nullptr, 16)));
    }

    // Zeroed, every byte writable, mapped on a huge page boundary, a cleared tail zero again with
    // its whole pages given back, and all of it released with the last owner.
    void cardTable()
    {
        const auto allEqual = [](std::span<const std::uint8_t> bytes, std::uint8_t value) {
            return std::all_of(bytes.begin(), bytes.end(), [value](auto b) { return b == value; });
        };
        CardTable table;
        const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(table.cards().data()),
                                            table.cards().size_bytes());
        QCOMPARE(bytes.size(), CardTable::kBytes);
        QVERIFY(allEqual(bytes, 0));
        // Writing everywhere also brings each page into memory, so a page found absent further
        // down was given back by clearFrom().
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xA5});
        QCOMPARE(bytes.back(), std::uint8_t{0xA5});

        constexpr std::size_t kKept = 1234;  // a cleared tail that starts inside a page
        table.clearFrom(kKept);
#ifdef __linux__
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // mincore() writes one byte per page, counting a partial last page as well, which the
        // extra element makes room for.
        std::vector<unsigned char> resident(bytes.size() / page + 1);
        if (CardTable::isMapped()) {
            QCOMPARE(reinterpret_cast<std::uintptr_t>(bytes.data()) % (std::uintptr_t{2} << 20),
                     std::uintptr_t{0});
            // Looked at before the cleared bytes are read, which would map the zero page there.
            QCOMPARE(mincore(bytes.data(), bytes.size(), resident.data()), 0);
            // Rounded up: the page on the boundary still holds kept cards, so it can only be
            // zeroed in part and must stay. The pages after it can be given back.
            const std::size_t firstWholePage = (kKept * sizeof(Card) + page - 1) / page;
            QCOMPARE(resident[firstWholePage] & 1, 0);
            QCOMPARE(resident[bytes.size() / page - 1] & 1, 0);
        }
#endif
        QVERIFY(allEqual(bytes.first(kKept * sizeof(Card)), 0xA5));
        QVERIFY(allEqual(bytes.subspan(kKept * sizeof(Card)), 0));
        // The slot count is a valid start, one past the last card, and must leave the kept cards
        // alone.
        table.clearFrom(kSlotCount);  // nothing to clear
        QVERIFY(allEqual(bytes.first(kKept * sizeof(Card)), 0xA5));

        CardTable moved = std::move(table);
        // A move hands over the same memory without copying the cards, so the span taken at the
        // start still points to it.
        QCOMPARE(static_cast<void*>(moved.cards().data()), static_cast<void*>(bytes.data()));
#ifdef __linux__
        if (CardTable::isMapped()) {
            {
                const CardTable released = std::move(moved);
            }
            // The address is only asked about, not read: the owner has gone with its scope.
            // mincore() fails with ENOMEM when the range is no longer mapped, which shows that the
            // memory was released.
            QCOMPARE(mincore(bytes.data(), bytes.size(), resident.data()), -1);
            QCOMPARE(errno, ENOMEM);
        }
#endif
    }
};

QTEST_GUILESS_MAIN(DataHelpersTest)
#include "tst_data_helpers.moc"
