/*
 * Runs the programming and reading jobs from start to end against an emulated driver and device,
 * and checks what the user would be told. A test puts the fixture into a state, builds a job on
 * it, calls run() and compares the success flag, the failure flag and the reason text, then looks
 * at what the device or the job holds. A stopped job sets neither flag, so the two are not
 * opposites. Further tests cover stamping a card after programming, refusing a card of unknown
 * firmware, and decoding an image of an older generation.
 */
#include "LinkFixture.h"
#include "data/CardFixtures.h"
#include "data/Crc16.h"
#include "data/DayDate.h"
#include "emulator/SampleDeviceImage.h"
#include "link/JobTexts.h"
#include "link/ProgrammingJob.h"
#include "link/ReadingJob.h"

#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

// What the user reads, word for word: the program's own texts are what these tests check.
const QString kDriverNotResponding = QStringLiteral(
    "Драйвер FTDI не отвечает.\nПроверьте наличие драйвера и перезапустите "
    "программу.");
const QString kUnknownFirmware =
    QStringLiteral("В карточке указана неизвестная версия прошивки УОО.");
const QString kNoCable = QStringLiteral("Кабель FTDI не найден.");
const QString kLinkError = QStringLiteral("Ошибка при обращении к устройству FTDI.");
const QString kBadData = QStringLiteral("Получены неверные данные от УОО.");

}  // namespace

namespace {

// One set of states serves both jobs. They range from a cable that cannot be found or opened to an
// exchange that breaks off after a good open.
enum class Setup {
    Working,
    NoCable,
    ListFails,
    OpenFails,
    DeviceError,
    PollFails,
    StoppedFirst
};

// Puts the fixture's cable or device into the state a case needs.
void arrange(LinkFixture& fixture, Setup setup, ProgrammingFault deviceError)
{
    switch (setup) {
    case Setup::Working:
    // Stopping is done on the job, which does not exist yet at this point, so the test itself
    // calls stop() before run().
    case Setup::StoppedFirst: break;
    case Setup::NoCable: fixture.driver.detachAll(); break;
    case Setup::ListFails: fixture.driver.failCall(EmulatedD2xx::Call::GetDeviceInfoList); break;
    case Setup::OpenFails: fixture.driver.failCall(EmulatedD2xx::Call::OpenEx); break;
    // The fault depends on the direction: the programming test passes ErrorDuringWrite, the
    // reading test ErrorOnRead.
    case Setup::DeviceError: fixture.device.setFault(deviceError); break;
    // Status is asked for while waiting for answers, so the open still succeeds and the failure
    // falls into the exchange. That is why its reason differs from the one for a failed open.
    case Setup::PollFails: fixture.driver.failCall(EmulatedD2xx::Call::GetStatus); break;
    }
}

Card programmableCard()
{
    Card card = sampleCard();
    card.changedAt = 45000.25;
    card.firmwareVersion = 2;
    // The two identifiers differ from each other so that the stamping test can see the current one
    // move into the place of the previous one.
    card.progId = 0xA1A1;
    card.prevProgId = 0x0101;
    return card;
}

// Appends the CRC low byte first, so 0x1234 is added as 0x34, 0x12. In that order the CRC over
// data and checksum together comes out as 0, which lets an image pass the CRC check whatever its
// content.
QByteArray withCrc(QByteArray image)
{
    const std::uint16_t crc = crc16(bytesOf(image));
    image.append(static_cast<char>(crc & 0xFF));
    image.append(static_cast<char>(crc >> 8));
    return image;
}

}  // namespace

Q_DECLARE_METATYPE(Setup)

class LinkJobsTest : public QObject {
    Q_OBJECT

private slots:
    void programmingOutcome_data();
    void programmingOutcome();
    void successfulProgrammingStampsTheCard();
    void cardOfUnknownFirmwareIsNeverWritten();
    void readingOutcome_data();
    void readingOutcome();
    void readingDecodesAnOlderGeneration();
    void failureMessagesFrameTheReason();
};

// The reason column doubles as the failure flag: an empty reason means that the job must not
// report failure, which holds for success and for a stop alike.
void LinkJobsTest::programmingOutcome_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QString>("reason");  // empty: not failed

    QTest::newRow("written") << Setup::Working << true << QString();
    QTest::newRow("no cable") << Setup::NoCable << false
                              << QStringLiteral("Кабель FTDI не найден.");
    // A failing list call and a failing open give the user the same text; only an empty list is
    // reported as a missing cable.
    QTest::newRow("driver list fails") << Setup::ListFails << false << kDriverNotResponding;
    QTest::newRow("open fails") << Setup::OpenFails << false << kDriverNotResponding;
    QTest::newRow("device says ERROR")
        << Setup::DeviceError << false << QStringLiteral("УОО вернул ошибку при программировании");
    QTest::newRow("cable fails mid-way")
        << Setup::PollFails << false << QStringLiteral("Ошибка при обращении к устройству FTDI.");
    QTest::newRow("stopped: neither flag") << Setup::StoppedFirst << false << QString();
}

void LinkJobsTest::programmingOutcome()
{
    QFETCH(Setup, setup);
    QFETCH(bool, succeeded);
    QFETCH(QString, reason);
    LinkFixture fixture;
    arrange(fixture, setup, ProgrammingFault::ErrorDuringWrite);
    const Card card = programmableCard();
    {
        ProgrammingJob job(fixture.driver, fixture.clock, card, QString());
        // A stop requested before run() must still count: the job may not forget it when it
        // starts.
        if (setup == Setup::StoppedFirst)
            job.stop();

        const JobOutcome outcome = job.run();
        QCOMPARE(outcome.jobSucceeded, succeeded);
        QCOMPARE(outcome.jobFailed, !reason.isEmpty());
        QCOMPARE(outcome.failureReason, reason);
        // No failed or stopped case may leave a completed write on the device.
        QCOMPARE(fixture.device.completedWrites(), succeeded ? 1 : 0);
    }
    QCOMPARE(fixture.driver.openHandleCount(), 0);  // the job's end closes the cable
}

void LinkJobsTest::successfulProgrammingStampsTheCard()
{
    LinkFixture fixture;
    Card card = programmableCard();
    const Card before = card;
    ProgrammingJob job(fixture.driver, fixture.clock, card, QStringLiteral("FT123456"));
    QVERIFY(job.run().jobSucceeded);
    // run() must leave the card as it was, even on success. The identifiers and the date change
    // only through stampProgrammedCard below, which the caller invokes once the job has succeeded.
    QVERIFY(
        cardBytes(card).size() == cardBytes(before).size()
        && std::equal(cardBytes(card).begin(), cardBytes(card).end(), cardBytes(before).begin()));

    // The programming identifier is the CRC the device stores at the end of the image.
    const QByteArray written = fixture.device.writtenImage();
    // 385 bytes of data and 2 bytes of CRC.
    QCOMPARE(written.size(), 387);
    QCOMPARE(job.imageLength(), std::size_t{387});
    // The low byte is at 385 and the high byte at 386. Each goes through uint8_t first, because a
    // negative char would otherwise be sign-extended and spoil the other byte.
    const auto storedCrc = static_cast<std::uint16_t>(
        static_cast<std::uint8_t>(written[385]) | static_cast<std::uint8_t>(written[386]) << 8);
    QCOMPARE(job.imageCrc(), storedCrc);
    // Running the CRC over the data and its own checksum gives 0, so this confirms both the value
    // and the byte order of the two last bytes.
    QCOMPARE(crc16(bytesOf(written)), std::uint16_t{0});

    // The time is taken once and used for both the stamp and the expected value, so the comparison
    // does not depend on the clock standing still.
    const QDateTime now = fixture.clock.now();
    stampProgrammedCard(card, job.imageCrc(), now);
    // The old progId, 0xA1A1, has replaced 0x0101 here, and the CRC of the new image has taken its
    // place.
    QCOMPARE(std::uint16_t{card.prevProgId}, std::uint16_t{0xA1A1});
    QCOMPARE(std::uint16_t{card.progId}, storedCrc);
    QCOMPARE(double{card.programmedAt}, daysFromDateTime(now));
}

void LinkJobsTest::cardOfUnknownFirmwareIsNeverWritten()
{
    LinkFixture fixture;
    Card card = programmableCard();
    // No layout is known for this version, so the job has to refuse before it touches the cable:
    // the driver sees no open and the device no request.
    card.firmwareVersion = 7;
    ProgrammingJob job(fixture.driver, fixture.clock, card, QString());
    const JobOutcome outcome = job.run();
    QVERIFY(outcome.jobFailed);
    QCOMPARE(outcome.failureReason, kUnknownFirmware);
    QCOMPARE(fixture.driver.openCount(), 0);
    QVERIFY(fixture.device.requestLog().empty());
}

void LinkJobsTest::readingOutcome_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QString>("reason");

    const QByteArray good = sampleDeviceImage(2);
    // One flipped bit keeps the length right, so only the CRC check can reject this image.
    QByteArray badCrc = good;
    badCrc[100] = static_cast<char>(badCrc[100] ^ 0x01);
    const QString badData = QStringLiteral("Получены неверные данные от УОО.");

    QTest::newRow("read") << Setup::Working << good << true << QString();
    QTest::newRow("no cable") << Setup::NoCable << good << false << kNoCable;
    QTest::newRow("open fails") << Setup::OpenFails << good << false << kDriverNotResponding;
    QTest::newRow("device says ERROR") << Setup::DeviceError << good << false
                                       << QStringLiteral("УОО вернул ошибку при считывании");
    QTest::newRow("cable fails mid-way") << Setup::PollFails << good << false << kLinkError;
    QTest::newRow("CRC does not check") << Setup::Working << badCrc << false << badData;
    // The 200 bytes become 202 with a valid CRC, which gets the image past that check and leaves
    // the refusal to the decoder.
    QTest::newRow("CRC checks, length fits no layout")
        << Setup::Working << withCrc(patternBytes(200)) << false << badData;
    QTest::newRow("empty image: CRC of nothing checks, decoding refuses")
        << Setup::Working << QByteArray() << false << badData;
    QTest::newRow("stopped: neither flag") << Setup::StoppedFirst << good << false << QString();
}

void LinkJobsTest::readingOutcome()
{
    QFETCH(Setup, setup);
    QFETCH(QByteArray, stored);
    QFETCH(bool, succeeded);
    QFETCH(QString, reason);
    LinkFixture fixture;
    // The image goes into the device first, so the failing cases also have good data to read and
    // fail for their own reason alone.
    fixture.device.setStoredImage(stored);
    arrange(fixture, setup, ProgrammingFault::ErrorOnRead);
    ReadingJob job(fixture.driver, fixture.clock, QString());
    if (setup == Setup::StoppedFirst)
        job.stop();

    const JobOutcome outcome = job.run();
    QCOMPARE(outcome.jobSucceeded, succeeded);
    QCOMPARE(outcome.jobFailed, !reason.isEmpty());
    QCOMPARE(outcome.failureReason, reason);
    // A job that does not succeed shows no version and keeps an all-zero record, even when the
    // whole image arrived and only its CRC or length was wrong. Callers never see half a result.
    QCOMPARE(job.versionText(), succeeded ? QStringLiteral("20.14.0") : QStringLiteral("Н/Д"));
    if (succeeded)
        QCOMPARE(toByteArray(job.readBackRecord()), stored);
    else
        QVERIFY(std::all_of(job.readBackRecord().begin(), job.readBackRecord().end(),
                            [](std::uint8_t b) { return b == 0; }));
}

void LinkJobsTest::readingDecodesAnOlderGeneration()
{
    LinkFixture fixture;
    const QByteArray stored = sampleDeviceImage(0);
    fixture.device.setStoredImage(stored);
    // A device that does not answer the version request is no failure: the read goes on and the
    // version text stays at "Н/Д". The generation must then come from the image itself.
    fixture.device.setFault(ProgrammingFault::SilentOnVersion);
    ReadingJob job(fixture.driver, fixture.clock, QString());
    QVERIFY(job.run().jobSucceeded);
    QCOMPARE(job.firmwareGeneration(), 0);
    QCOMPARE(job.versionText(), QStringLiteral("Н/Д"));
    ReadBackRecord expected{};
    int generation = -1;
    // The expected record is built from the stored bytes alone. Here the job's record is compared
    // with that decoded form, not with the raw image as in the test above.
    QVERIFY(decodeReadBack(bytesOf(stored), expected, generation));
    QCOMPARE(toByteArray(job.readBackRecord()), toByteArray(expected));
}

// The reason goes in unchanged between a fixed heading and two line breaks, so reason texts must
// not bring their own trailing breaks.
void LinkJobsTest::failureMessagesFrameTheReason()
{
    QCOMPARE(
        JobText::programmingFailure(kNoCable),
        QStringLiteral("Программирование НЕ проведено!\n\nПричина:\nКабель FTDI не найден.\n\n"));
    QCOMPARE(JobText::readingFailure(kBadData),
             QStringLiteral(
                 "СЧИТЫВАНИЕ НЕ ПРОИЗВЕДЕНО\n\nПричина:\nПолучены неверные данные от УОО.\n\n"));
}

QTEST_GUILESS_MAIN(LinkJobsTest)
#include "tst_link_jobs.moc"
