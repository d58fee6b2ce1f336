// Reading a device back from the main window: the read-back view for each firmware generation,
// the failures, and the stop.
#include "JobsFixture.h"
#include "common/MainWindowAccess.h"

#include "data/Crc16.h"
#include "data/DeviceImage.h"
#include "link/JobTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace k5t;
using namespace k5t::test;

namespace {

// What the user reads, word for word: the program's own texts are what these tests check.
const QString kNoCable = QStringLiteral("Кабель FTDI не найден.");
// Told when the driver cannot even list its devices, before a port is opened.
const QString kDriverNotResponding = QStringLiteral(
    "Драйвер FTDI не отвечает.\nПроверьте наличие драйвера и перезапустите "
    "программу.");
const QString kDeviceErrorWhileReading = QStringLiteral("УОО вернул ошибку при считывании");
const QString kLinkError = QStringLiteral("Ошибка при обращении к устройству FTDI.");
// Covers data that arrived whole but cannot be used: a checksum that does not match, or a length
// that belongs to no layout.
const QString kBadData = QStringLiteral("Получены неверные данные от УОО.");

}  // namespace

namespace {

// 5 March 2019, 14:07:09: the view writes it without leading zeros.
const QDateTime kProgrammedAt(QDate(2019, 3, 5), QTime(14, 7, 9));

// Builds the bytes a device of the given generation would hold, using the program's own encoder,
// and passes out the checksum that the view must show as the id. The returned array has the
// encoded length, not the size of the buffer.
QByteArray deviceImageOf(const Card& card, int generation, std::uint16_t& crc)
{
    ImageBuffer image{};
    // A fixed seed makes whatever the encoder draws from the generator the same on each run, so a
    // failure can be repeated.
    QRandomGenerator random(7);
    const std::size_t length =
        encodeDeviceImage(card, image, crc, generation, kProgrammedAt, random);
    // QByteArray copies the bytes, so the result outlives the local buffer.
    return QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(length));
}

// Finds a field of the read-back view by its object name. The result of findChild is used without
// a check, so a name that the form does not have ends the test run with a crash and not with a
// failed comparison.
QString viewText(const JobsFixture& f, const char* name)
{
    return f.form2->findChild<QLineEdit*>(QString::fromLatin1(name))->text();
}

bool viewTicked(const JobsFixture& f, const char* name)
{
    return f.form2->findChild<QCheckBox*>(QString::fromLatin1(name))->isChecked();
}

int viewItem(const JobsFixture& f, const char* name)
{
    return f.form2->findChild<QComboBox*>(QString::fromLatin1(name))->currentIndex();
}

void verifyIdleControls(const JobsFixture& f)
{
    QCOMPARE(f.control<QPushButton>("SpeedButton1").text(), QStringLiteral("Считать"));
    QVERIFY(f.control<QPushButton>("ProgBtn").isEnabled());
    QVERIFY(f.control<QPushButton>("SpeedButton1").isEnabled());
    QVERIFY(f.control<QPushButton>("BitBtn1").isEnabled());
    QVERIFY(f.control<QTableView>("SetsGrid").isEnabled());
    QVERIFY(f.control<QProgressBar>("Progress").isHidden());
    QCOMPARE(f.control<QProgressBar>("Progress").value(), 0);
    QVERIFY(!TForm1TestAccess::progressTimer(*f.window).isActive());
    QVERIFY(!TForm1TestAccess::readingActive(*f.window));
    // Reading must not leave the main window in edit mode, whatever way the job ended.
    QVERIFY(!TForm1TestAccess::editMode(*f.window));
}

}  // namespace

class JobsReadingTest : public QObject {
    Q_OBJECT

private slots:
    void viewShowsWhatTheDeviceHolds_data();
    void viewShowsWhatTheDeviceHolds();
    void secondReadLeavesNothingOfTheFirst();
    void failureTellsTheReason_data();
    void failureTellsTheReason();
    void stopDuringTheReadIsToldOnce();
};

// The last row repeats the newest layout with a device that does not answer the version request.
void JobsReadingTest::viewShowsWhatTheDeviceHolds_data()
{
    QTest::addColumn<int>("generation");
    QTest::addColumn<bool>("deviceTellsVersion");
    QTest::newRow("до 20.10") << 0 << true;
    QTest::newRow("20.10 - 20.13") << 1 << true;
    QTest::newRow("20.14 и выше") << 2 << true;
    QTest::newRow("20.14 и выше, no version answer") << 2 << false;
}

void JobsReadingTest::viewShowsWhatTheDeviceHolds()
{
    QFETCH(int, generation);
    QFETCH(bool, deviceTellsVersion);
    // The database card is of generation 2 in each row, while the device holds an image of the
    // generation under test.
    JobsFixture f({{0, viewedCard(2)}});
    std::uint16_t crc = 0;
    f.device.setStoredImage(deviceImageOf(viewedCard(generation), generation, crc));
    // A missing version answer does not fail the read: the fields are still shown, and the version
    // reads "Н/Д".
    if (!deviceTellsVersion)
        f.device.setFault(ProgrammingFault::SilentOnVersion);
    // Arranged before the click, so that the view which opens on success is closed without a user.
    f.closeNextReadBackView();

    f.click("SpeedButton1");
    QVERIFY(f.waitForJobsToEnd());

    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(f.dialogs.runs, 1);
    QCOMPARE(f.versionShown,
             deviceTellsVersion ? QStringLiteral("20.14.0") : QStringLiteral("Н/Д"));
    QCOMPARE(viewText(f, "CodeUoo"), QStringLiteral("123456"));
    QCOMPARE(viewText(f, "NCardEdit"), QStringLiteral("К-77"));
    QCOMPARE(f.form2->findChild<QLabel*>(QStringLiteral("Label17"))->text(),
             QStringLiteral("5.3.19 14:7:9"));
    // The id in the view is the image's own checksum, again as four upper-case hex digits with
    // leading zeros.
    QCOMPARE(viewText(f, "ProgID1"),
             QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper());
    QCOMPARE(viewText(f, "Pin1Edit"), QStringLiteral("1111"));
    QCOMPARE(viewText(f, "Ip1GsmEdit"), QStringLiteral("srv1.example"));
    QCOMPARE(viewText(f, "Port1GsmEdit"), QStringLiteral("7001"));
    QCOMPARE(viewText(f, "APN2Edit"), QStringLiteral("apn.two"));
    QCOMPARE(viewText(f, "PassGsm2Edit"), QStringLiteral("secret"));
    QCOMPARE(viewText(f, "timePassEdit"), QStringLiteral("45"));
    QCOMPARE(viewText(f, "smsNumber1Edit"), QStringLiteral("89001112233"));
    QCOMPARE(viewText(f, "smsObjNameEdit"), QStringLiteral("Склад"));
    QCOMPARE(viewItem(f, "Cord1"), 4);
    QCOMPARE(viewItem(f, "Cord2"), 5);
    QCOMPARE(viewItem(f, "RelayComboBox1"), 8);
    QCOMPARE(viewItem(f, "RelayComboBox2"), 2);
    QVERIFY(viewTicked(f, "allowUpdateCheck"));
    QVERIFY(viewTicked(f, "sendSMS1Check"));
    QVERIFY(!viewTicked(f, "sendSMS2Check"));
    QVERIFY(viewTicked(f, "smsFireCheck"));
    QVERIFY(viewTicked(f, "saveSMSCheck"));
    // The oldest layout has no partitions and no remote control bit; the two older ones carry no
    // reserve console: the record holds zeros there.
    const int partition = generation == 0 ? 0 : 1;
    QCOMPARE(viewItem(f, "Cord1Part"), partition);
    QCOMPARE(viewItem(f, "Cord2Part"), partition);
    QCOMPARE(viewTicked(f, "allowParamsUpdate"), generation != 0);
    const bool reserve = generation == 2;
    // Generation 2 alone carries the reserve console. For 0 and 1 the flags must be off and the
    // address and port empty, not left at some default of the form.
    QCOMPARE(viewTicked(f, "resPcnCheck"), reserve);
    QCOMPARE(viewTicked(f, "resGuardAlarmsCheck"), reserve);
    QCOMPARE(viewText(f, "Ip1ResEdit"), reserve ? QStringLiteral("192.168.0.1") : QString());
    QCOMPARE(viewText(f, "Port1ResEdit"), reserve ? QStringLiteral("6000") : QString());
    verifyIdleControls(f);
}

// The view is one form used again for each read. This fills it from a rich card and then from a
// nearly empty one, so a field that the second read failed to clear would keep the first card's
// value.
void JobsReadingTest::secondReadLeavesNothingOfTheFirst()
{
    JobsFixture f({{0, viewedCard(2)}});
    std::uint16_t crc = 0;
    f.device.setStoredImage(deviceImageOf(viewedCard(2), 2, crc));
    f.closeNextReadBackView();
    f.click("SpeedButton1");
    QVERIFY(f.waitForJobsToEnd());
    // Makes sure the flag was on after the first read; without this, finding it off later would
    // prove nothing.
    QVERIFY(viewTicked(f, "resPcnCheck"));

    // Zeroed except for the device code, and encoded in the oldest layout, so it also lacks the
    // parts that layout has no room for.
    Card plain{};
    plain.deviceCode = 5;
    f.device.setStoredImage(deviceImageOf(plain, 0, crc));
    f.closeNextReadBackView();
    f.click("SpeedButton1");
    QVERIFY(f.waitForJobsToEnd());

    QCOMPARE(f.dialogs.runs, 2);
    QCOMPARE(viewText(f, "CodeUoo"), QStringLiteral("5"));
    QCOMPARE(viewText(f, "NCardEdit"), QString());
    QCOMPARE(viewText(f, "Pin1Edit"), QString());
    QCOMPARE(viewText(f, "smsNumber1Edit"), QString());
    QVERIFY(!viewTicked(f, "resPcnCheck"));
    QVERIFY(!viewTicked(f, "allowUpdateCheck"));
    QCOMPARE(viewItem(f, "Cord1"), 0);
}

// The faults fall into three stages: reaching the device, the exchange with it, and the check of
// the finished image. The last two rows get through the exchange and fail on what was received.
void JobsReadingTest::failureTellsTheReason_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no cable") << "no cable" << kNoCable;
    QTest::newRow("list fails") << "list fails" << kDriverNotResponding;
    QTest::newRow("device says ERROR") << "error on read" << kDeviceErrorWhileReading;
    QTest::newRow("frame checksum wrong") << "bad frame" << kDeviceErrorWhileReading;
    QTest::newRow("cable vanishes") << "vanishes" << kLinkError;
    QTest::newRow("image CRC wrong") << "bad crc" << kBadData;
    QTest::newRow("length no layout has") << "bad length" << kBadData;
}

void JobsReadingTest::failureTellsTheReason()
{
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    JobsFixture f({{0, viewedCard(2)}});
    std::uint16_t crc = 0;
    QByteArray image = deviceImageOf(viewedCard(2), 2, crc);
    if (setup == "no cable") {
        f.driver.detachAll();
    } else if (setup == "list fails") {
        f.driver.failCall(EmulatedD2xx::Call::GetDeviceInfoList);
    } else if (setup == "error on read") {
        f.device.setFault(ProgrammingFault::ErrorOnRead);
    } else if (setup == "bad frame") {
        f.device.setFault(ProgrammingFault::BadFrameChecksum);
    } else if (setup == "vanishes") {
        f.device.setFault(ProgrammingFault::PortVanishesDuringRead);
    } else if (setup == "bad crc") {
        // Flips the lowest bit of one byte, so 0x40 would become 0x41. The length stays right and
        // the stored checksum stays as it was, which leaves the mismatch as the sole fault.
        image[100] = static_cast<char>(image[100] ^ 0x01);
        f.device.setStoredImage(image);
    } else if (setup == "bad length") {
        // A whole image whose CRC checks, but 200 bytes long.
        QByteArray odd(198, 'x');
        // Computed over the 198 data bytes before the array grows. The two checksum bytes then go
        // on low byte first, as in a real image, and bring the length to 200.
        const std::uint16_t oddCrc =
            crc16(std::span(reinterpret_cast<const std::uint8_t*>(odd.constData()), 198));
        odd.append(static_cast<char>(oddCrc & 0xFF)).append(static_cast<char>(oddCrc >> 8));
        f.device.setStoredImage(odd);
    }

    f.click("SpeedButton1");
    QVERIFY(f.waitForJobsToEnd());

    // No view is opened on a failure; the single message is everything the user sees.
    QCOMPARE(f.dialogs.runs, 0);
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.lastTitle(), QStringLiteral("Внимание"));
    QCOMPARE(f.messages.lastText(), QStringLiteral("СЧИТЫВАНИЕ НЕ ПРОИЗВЕДЕНО\n\nПричина:\n")
                                        + reason + QStringLiteral("\n\n"));
    verifyIdleControls(f);
}

void JobsReadingTest::stopDuringTheReadIsToldOnce()
{
    JobsFixture f({{0, viewedCard(2)}});
    // Holds the read partway, so that the stop below reaches a job that is certainly still
    // running.
    f.holdJobsMidTransfer();
    f.click("SpeedButton1");
    QVERIFY(f.clock.waitForHeldThread());
    QCOMPARE(f.control<QPushButton>("SpeedButton1").text(), QStringLiteral("Остановить"));
    QVERIFY(!f.control<QPushButton>("ProgBtn").isEnabled());
    QVERIFY(!f.control<QProgressBar>("Progress").isHidden());

    f.click("SpeedButton1");

    // The stop is told within the click, while the job's thread is still held. The buttons are
    // back to idle at the same moment.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.lastTitle(), QStringLiteral("Внимание!"));
    QCOMPARE(f.messages.lastText(), QStringLiteral("Считывание ОСТАНОВЛЕНО!"));
    QCOMPARE(f.control<QPushButton>("SpeedButton1").text(), QStringLiteral("Считать"));
    QVERIFY(f.control<QPushButton>("ProgBtn").isEnabled());

    f.clock.releaseOldest();
    QVERIFY(f.waitForJobsToEnd());
    // Releasing the stopped job brings neither a second message nor a read-back view, and the port
    // handle is closed.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.dialogs.runs, 0);
    QCOMPARE(f.driver.openHandleCount(), 0);
    verifyIdleControls(f);
}

QTEST_MAIN(JobsReadingTest)
#include "tst_jobs_reading.moc"
