/*
 * Checks how a cable is opened, set up, chosen and closed, against an emulated driver that can be
 * told to fail a given call. A test typically prepares a LinkFixture, opens through
 * FTDI_Controller or openControlCable, and then compares the result with what the driver recorded:
 * handles opened and closed, line settings, the serial last opened. Where closing by the
 * destructor matters, the link lives in an inner block so that the driver's counters can be read
 * after it is gone. Slots ending in _data supply the rows for the slot of the same name.
 */
#include "LinkFixture.h"
#include "link/CableChoice.h"
#include "link/CableOpening.h"
#include "link/FTDI_Controller.h"

#include <QTest>

#include <memory>

using namespace k5t;
using namespace k5t::test;

// Lets the data tables carry these nested types through addColumn and QFETCH.
Q_DECLARE_METATYPE(k5t::EmulatedD2xx::Call)
Q_DECLARE_METATYPE(k5t::CableChoice::Step)

class CableOpenTest : public QObject {
    Q_OBJECT

private slots:
    void driverFailuresGiveTheirOpenResult_data();
    void driverFailuresGiveTheirOpenResult();
    void failedLineSettingClosesTheCableOnce_data();
    void failedLineSettingClosesTheCableOnce();
    void linkSetsUpTheLineAndTheDestructorClosesIt();
    void chosenSerialOrFirstListed_data();
    void chosenSerialOrFirstListed();
    void controlVariantOpensTheFirstCableWithTimeouts();
    void manyCablesDoNotOverrunTheList();
    void imageIsStagedOnlyWhenItFits_data();
    void imageIsStagedOnlyWhenItFits();
    void cableChoiceIsMadeOncePerRun_data();
    void cableChoiceIsMadeOncePerRun();
};

// A failing count call is reported as a missing cable, while a failure in either later call is a
// driver error. The rows follow the order in which opening gets that far.
void CableOpenTest::driverFailuresGiveTheirOpenResult_data()
{
    QTest::addColumn<EmulatedD2xx::Call>("failingCall");
    QTest::addColumn<OpenResult>("result");
    QTest::newRow("count call fails") << EmulatedD2xx::Call::CreateDeviceInfoList << OPEN_NO_CABLE;
    QTest::newRow("list call fails") << EmulatedD2xx::Call::GetDeviceInfoList << OPEN_DRIVER_ERROR;
    QTest::newRow("open fails") << EmulatedD2xx::Call::OpenEx << OPEN_DRIVER_ERROR;
}

void CableOpenTest::driverFailuresGiveTheirOpenResult()
{
    QFETCH(EmulatedD2xx::Call, failingCall);
    QFETCH(OpenResult, result);
    LinkFixture fixture;
    fixture.driver.failCall(failingCall);
    {
        FTDI_Controller link(fixture.driver, fixture.clock);
        QCOMPARE(link.OpenCable(), result);
        QVERIFY(!link.isOpen());
    }
    // No handle was ever obtained, so neither OpenCable nor the destructor, which has run by now,
    // may call close.
    QCOMPARE(fixture.driver.closeCount(), 0);

    // A working driver with nothing attached must give the same result as the failing count call
    // in the table.
    LinkFixture noCable;
    noCable.driver.detachAll();
    FTDI_Controller link(noCable.driver, noCable.clock);
    QCOMPARE(link.OpenCable(), OPEN_NO_CABLE);
}

// These calls come after the device has been opened, so unlike the failures above they leave a
// handle that has to be released.
void CableOpenTest::failedLineSettingClosesTheCableOnce_data()
{
    QTest::addColumn<EmulatedD2xx::Call>("failingCall");
    QTest::newRow("baud rate") << EmulatedD2xx::Call::SetBaudRate;
    QTest::newRow("data characteristics") << EmulatedD2xx::Call::SetDataCharacteristics;
    QTest::newRow("flow control") << EmulatedD2xx::Call::SetFlowControl;
    QTest::newRow("latency timer") << EmulatedD2xx::Call::SetLatencyTimer;
}

void CableOpenTest::failedLineSettingClosesTheCableOnce()
{
    QFETCH(EmulatedD2xx::Call, failingCall);
    LinkFixture fixture;
    fixture.driver.failCall(failingCall);
    {
        FTDI_Controller link(fixture.driver, fixture.clock);
        // The image is short enough to be staged, so finding it empty below shows that a failed
        // open keeps no image behind.
        QCOMPARE(link.OpenCable(bytesOf(patternBytes(387))), OPEN_DRIVER_ERROR);
        QVERIFY(!link.isOpen());
        QCOMPARE(link.image().size(), std::size_t{0});
        QCOMPARE(fixture.driver.closeCount(), 1);
    }
    // Every setting was still tried, and the destructor found nothing left to close.
    QCOMPARE(fixture.driver.callCount(EmulatedD2xx::Call::SetLatencyTimer), 1);
    // Still 1 after the destructor: a second close would hit a handle the driver has already
    // released.
    QCOMPARE(fixture.driver.closeCount(), 1);
    QCOMPARE(fixture.driver.openHandleCount(), 0);
}

void CableOpenTest::linkSetsUpTheLineAndTheDestructorClosesIt()
{
    LinkFixture fixture;
    {
        FTDI_Controller link(fixture.driver, fixture.clock);
        QCOMPARE(link.OpenCable(), OPEN_OK);
        const EmulatedD2xx::LineSettings& line = fixture.driver.lastLineSettings();
        // The line is 19200 baud, 8 data bits, no parity, no flow control. In the driver's coding
        // a stopBits value of 0 means one stop bit, not none.
        QCOMPARE(line.baudRate, std::uint32_t{19200});
        QCOMPARE(line.wordLength, std::uint8_t{8});
        QCOMPARE(line.stopBits, std::uint8_t{0});
        QCOMPARE(line.parity, std::uint8_t{0});
        QCOMPARE(line.flowControl, std::uint16_t{0});
        QCOMPARE(line.latencyMs, 100);
        // This link sets the latency and expects -1 as read timeout; the control variant is the
        // reverse, with a read timeout of 50 and a latency of -1.
        QCOMPARE(line.readTimeoutMs, -1);
        QCOMPARE(fixture.driver.openHandleCount(), 1);
    }
    QCOMPARE(fixture.driver.closeCount(), 1);
    QCOMPARE(fixture.driver.openHandleCount(), 0);
}

void CableOpenTest::chosenSerialOrFirstListed_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QByteArray>("opened");
    QTest::addColumn<OpenResult>("result");
    QTest::newRow("none chosen: first listed") << QString() << QByteArray("FTAAAA") << OPEN_OK;
    QTest::newRow("second chosen") << QStringLiteral("FTBBBB") << QByteArray("FTBBBB") << OPEN_OK;
    // A chosen cable that is missing must fail rather than fall back to the first one listed,
    // since that could address the wrong device. No serial is opened, hence the empty value.
    QTest::newRow("chosen cable unplugged")
        << QStringLiteral("FTGONE") << QByteArray() << OPEN_DRIVER_ERROR;
}

void CableOpenTest::chosenSerialOrFirstListed()
{
    QFETCH(QString, chosen);
    QFETCH(QByteArray, opened);
    QFETCH(OpenResult, result);
    LinkFixture fixture("FTAAAA");
    ProgrammingDevice second(fixture.clock);
    fixture.driver.attach("FTBBBB", second);
    FTDI_Controller link(fixture.driver, fixture.clock);
    link.SetCableSerial(chosen);
    QCOMPARE(link.OpenCable(), result);
    QCOMPARE(fixture.driver.lastOpenedSerial(), opened);
}

void CableOpenTest::controlVariantOpensTheFirstCableWithTimeouts()
{
    LinkFixture fixture("FTAAAA");
    ProgrammingDevice second(fixture.clock);
    fixture.driver.attach("FTBBBB", second);
    DeviceList list;
    FtHandle handle = FtHandle::None;
    QCOMPARE(openControlCable(fixture.driver, list, handle), OPEN_OK);
    QVERIFY(handle != FtHandle::None);
    QCOMPARE(fixture.driver.lastOpenedSerial(), QByteArray("FTAAAA"));
    QCOMPARE(fixture.driver.lastLineSettings().readTimeoutMs, 50);
    QCOMPARE(fixture.driver.lastLineSettings().writeTimeoutMs, 4);
    QCOMPARE(fixture.driver.lastLineSettings().latencyMs, -1);
    // The whole list is handed back, not just the entry that was opened.
    QCOMPARE(serialNumberOf(list[1]), QByteArray("FTBBBB"));

    LinkFixture failing;
    // The timeouts are set once the cable is open, so this failure must also close it again. The
    // caller gets FtHandle::None and has nothing to clean up.
    failing.driver.failCall(EmulatedD2xx::Call::SetTimeouts);
    FtHandle notOpened = FtHandle::None;
    QCOMPARE(openControlCable(failing.driver, list, notOpened), OPEN_DRIVER_ERROR);
    QCOMPARE(notOpened, FtHandle::None);
    QCOMPARE(failing.driver.openHandleCount(), 0);
}

void CableOpenTest::manyCablesDoNotOverrunTheList()
{
    LinkFixture fixture("FT00");
    std::vector<std::unique_ptr<ProgrammingDevice>> devices;
    // Adds FT01 to FT13 to the fixture's FT00, 14 cables in all. The padding keeps the serials
    // equally long, and unique_ptr keeps each device at its address while the vector grows.
    for (int i = 1; i < 14; ++i) {
        devices.push_back(std::make_unique<ProgrammingDevice>(fixture.clock));
        fixture.driver.attach("FT" + QByteArray::number(i).rightJustified(2, '0'), *devices.back());
    }
    FTDI_Controller link(fixture.driver, fixture.clock);
    // Choosing the very last cable proves that the search for a serial goes through the entire
    // list.
    link.SetCableSerial(QStringLiteral("FT13"));
    QCOMPARE(link.OpenCable(), OPEN_OK);
    QCOMPARE(fixture.driver.lastOpenedSerial(), QByteArray("FT13"));

    // The list grows to hold every attached cable rather than dropping the ones past ten.
    DeviceList list;
    FtHandle handle = FtHandle::None;
    // The link above still holds FT13; this call takes the first cable, FT00, so the two do not
    // compete for one device.
    QCOMPARE(openControlCable(fixture.driver, list, handle), OPEN_OK);
    QCOMPARE(list.size(), std::size_t{14});
    QCOMPARE(serialNumberOf(list[13]), QByteArray("FT13"));
    fixture.driver.FT_Close(handle);
}

// The limit lies between 4095 and 4096 bytes. An image over it is dropped whole, not cut to fit.
void CableOpenTest::imageIsStagedOnlyWhenItFits_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("staged");
    QTest::newRow("an image") << 387 << 387;
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("4095 bytes") << 4095 << 4095;
    QTest::newRow("4096 bytes") << 4096 << 0;
}

void CableOpenTest::imageIsStagedOnlyWhenItFits()
{
    QFETCH(int, length);
    QFETCH(int, staged);
    LinkFixture fixture;
    FTDI_Controller link(fixture.driver, fixture.clock);
    const QByteArray image = patternBytes(length);
    // An image that is too long does not fail the open, so a caller learns of it only from image()
    // being empty.
    QCOMPARE(link.OpenCable(bytesOf(image)), OPEN_OK);
    QCOMPARE(toByteArray(link.image()), image.first(staged));
}

// Covers the three possible steps. The stored serial is what an earlier choice left; an empty one
// means that no choice has been made yet.
void CableOpenTest::cableChoiceIsMadeOncePerRun_data()
{
    QTest::addColumn<QByteArrayList>("attached");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<CableChoice::Step>("step");
    QTest::addColumn<QStringList>("offered");
    using Step = CableChoice::Step;
    QTest::newRow("one cable: taken without asking")
        << QByteArrayList{"FTAAAA"} << QString() << Step::UseSerial << QStringList{"FTAAAA"};
    QTest::newRow("two cables: asked, in driver order")
        << QByteArrayList{"FTBBBB", "FTAAAA"} << QString() << Step::AskUser
        << QStringList{"FTBBBB", "FTAAAA"};
    // The stored FTAAAA is not among the attached cables and is kept all the same: the step does
    // not check it against the driver's list.
    QTest::newRow("already chosen: kept though the cables changed")
        << QByteArrayList{"FTBBBB", "FTCCCC"} << QStringLiteral("FTAAAA") << Step::KeepAsIs
        << QStringList{};
    // The step is the same as for a choice already made, but the stored serial stays empty, so the
    // next call decides afresh.
    QTest::newRow("no cable: nothing chosen, tried again next time")
        << QByteArrayList{} << QString() << Step::KeepAsIs << QStringList{};
}

void CableOpenTest::cableChoiceIsMadeOncePerRun()
{
    QFETCH(QByteArrayList, attached);
    QFETCH(QString, stored);
    QFETCH(CableChoice::Step, step);
    QFETCH(QStringList, offered);
    VirtualClock clock;
    EmulatedD2xx driver(clock);
    std::vector<std::unique_ptr<ProgrammingDevice>> devices;
    for (const QByteArray& serial : attached) {
        devices.push_back(std::make_unique<ProgrammingDevice>(clock));
        driver.attach(serial, *devices.back());
    }
    const CableChoice choice = chooseCableStep(driver, stored);
    QCOMPARE(choice.step, step);
    // UseSerial gives its answer in serial, the other steps in serials, so the one expected column
    // is compared with whichever applies. For KeepAsIs the list must be empty.
    QCOMPARE(step == CableChoice::Step::UseSerial ? QStringList{choice.serial} : choice.serials,
             offered);
    // Choosing may only list the cables; opening one is left to the link.
    QCOMPARE(driver.openCount(), 0);
}

QTEST_GUILESS_MAIN(CableOpenTest)
#include "tst_cable_open.moc"
