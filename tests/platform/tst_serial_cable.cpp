#include "link/CableOpening.h"
#include "link/FTDI_Controller.h"
#include "platform/LatencyTimer.h"
#include "platform/SerialD2xx.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <thread>

using namespace k5t;

namespace {

// The far side of a pseudo-terminal, standing in for the device.
class PtyMaster {
public:
    PtyMaster()
    {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling one. The slave
        // side can be opened only after grantpt and unlockpt; if a step fails, the slave path
        // stays empty. The path is copied at once because ptsname returns a static buffer.
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd >= 0 && grantpt(m_fd) == 0 && unlockpt(m_fd) == 0)
            m_slavePath = QString::fromLocal8Bit(ptsname(m_fd));
    }
    ~PtyMaster() { closeMaster(); }
    void closeMaster()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Marks the master as closed, so that the destructor, after an explicit call, does not
        // close a descriptor number that may have been given out again.
        m_fd = -1;
    }
    [[nodiscard]] const QString& slavePath() const { return m_slavePath; }
    void write(const QByteArray& bytes) const
    {
        QVERIFY(::write(m_fd, bytes.constData(), static_cast<std::size_t>(bytes.size()))
                == bytes.size());
    }
    // What the host sent, waiting at most a second for `size` bytes.
    [[nodiscard]] QByteArray read(qsizetype size) const
    {
        QByteArray bytes;
        QElapsedTimer waited;
        waited.start();
        while (bytes.size() < size && waited.elapsed() < 1000) {
            // Waits in slices of 50 ms so that the one-second limit is looked at again even when
            // nothing arrives. On a timeout the bytes so far are returned, and the caller's
            // comparison shows what is missing.
            pollfd readable{m_fd, POLLIN, 0};
            if (::poll(&readable, 1, 50) > 0) {
                char chunk[64];
                const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
                if (got > 0)
                    bytes.append(chunk, got);
            }
        }
        return bytes;
    }

private:
    int m_fd = -1;
    QString m_slavePath;
};

// Polls as the link does until bytes are offered, for at most a second.
std::uint32_t pollUntilOffered(D2xx& driver, FtHandle handle, FtStatus& status)
{
    std::uint32_t waiting = 0;
    std::uint32_t toSend = 0;
    std::uint32_t events = 0;
    // Stops at the first poll that offers anything and does not add up later ones, because the
    // tests judge what a single poll delivers. A result of 0 with FtOk in `status` means nothing
    // came within 100 passes; another status means the driver reported a failure.
    for (int pass = 0; pass < 100 && waiting == 0; ++pass) {
        status = driver.FT_GetStatus(handle, waiting, toSend, events);
        if (status != FtOk)
            break;
        if (waiting == 0)
            QThread::msleep(10);
    }
    return waiting;
}

// Writes `answer` in packets of the given sizes, `gapMs` apart; returns the longest gap there
// really was between two of them.
template <typename Device>
std::int64_t sendInPackets(Device& device, const QByteArray& answer, const QList<int>& packets,
                           int gapMs)
{
    QElapsedTimer sinceLast;
    std::int64_t longestGapMs = 0;
    qsizetype at = 0;
    for (const int size : packets) {
        // No gap precedes the first packet. For sizes 20 and 18 this writes bytes 0 to 19, sleeps,
        // measures the time since that write, then writes bytes 20 to 37. The measured time counts
        // rather than the requested one, as a sleep may last longer than asked.
        if (at > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            longestGapMs = std::max<std::int64_t>(longestGapMs, sinceLast.elapsed());
        }
        device.write(answer.mid(at, size));
        sinceLast.start();
        at += size;
    }
    return longestGapMs;
}

}  // namespace

class SerialCableTest : public QObject {
    Q_OBJECT

private slots:
    void namedPortThatDoesNotExistListsNothing();
    void namedPortThatIsNoSerialPortDoesNotOpen();
    void longPortPathStillOpensThroughItsShortenedSerial();
    void answersArriveWholeAndWritesGoOut();
    void vanishedPortFailsTheCable();
    void answerInSeveralPacketsArrivesWhole_data();
    void answerInSeveralPacketsArrivesWhole();
    void answersAPauseApartStayTwo_data();
    void answersAPauseApartStayTwo();
    void latencyTimerIsWrittenWhereTheDriverOffersIt();
};

void SerialCableTest::namedPortThatDoesNotExistListsNothing()
{
    SerialD2xx driver(QStringLiteral("/dev/no-such-port"));
    // Starts at a value other than the expected 0, so a call that left the count untouched would
    // be noticed.
    std::uint32_t count = 7;
    QCOMPARE(driver.FT_CreateDeviceInfoList(count), FtOk);
    QCOMPARE(count, std::uint32_t{0});
    DeviceList list;
    FtHandle handle = FtHandle::None;
    QCOMPARE(openFtdiCable(driver, list, {}, LastLineSetting::LatencyTimer, handle), OPEN_NO_CABLE);
}

void SerialCableTest::namedPortThatIsNoSerialPortDoesNotOpen()
{
    QTemporaryDir dir;
    const QString plainFile = dir.filePath(QStringLiteral("port"));
    QFile file(plainFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    SerialD2xx driver(plainFile);
    DeviceList list;
    FtHandle handle = FtHandle::None;
    // The file exists, so the result differs from that for a missing path: the cable is found but
    // cannot be set up as a serial port. The handle must stay None, leaving the caller nothing to
    // close.
    QCOMPARE(openFtdiCable(driver, list, {}, LastLineSetting::LatencyTimer, handle),
             OPEN_DRIVER_ERROR);
    QCOMPARE(handle, FtHandle::None);
}

void SerialCableTest::longPortPathStillOpensThroughItsShortenedSerial()
{
    PtyMaster device;
    QVERIFY(!device.slavePath().isEmpty());
    QTemporaryDir dir;
    // The file name alone has 23 characters, more than the 15 that fit a D2XX serial number field
    // beside its terminating zero. The cable is identified by the shortened text, so the driver
    // has to find its way back to the full path.
    const QString longPath = dir.filePath(QStringLiteral("a-rather-long-port-name"));
    QVERIFY(QFile::link(device.slavePath(), longPath));
    SerialD2xx driver(longPath);
    DeviceList list;
    FtHandle handle = FtHandle::None;
    QCOMPARE(openFtdiCable(driver, list, {}, LastLineSetting::LatencyTimer, handle), OPEN_OK);
    QCOMPARE(serialNumberOf(list.front()), longPath.toLocal8Bit().left(15));
    driver.FT_Close(handle);
}

void SerialCableTest::answersArriveWholeAndWritesGoOut()
{
    PtyMaster device;
    SerialD2xx driver(device.slavePath());
    DeviceList list;
    FtHandle handle = FtHandle::None;
    QCOMPARE(openFtdiCable(driver, list, {}, LastLineSetting::LatencyTimer, handle), OPEN_OK);

    std::uint32_t written = 0;
    QCOMPARE(driver.FT_Write(handle, "PROG_K5T", 8, written), FtOk);
    QCOMPARE(written, std::uint32_t{8});
    QCOMPARE(device.read(8), QByteArray("PROG_K5T"));

    // Sent without a line feed. A terminal in its default line mode would hold these bytes back,
    // so they are offered only if opening the port switched that mode off.
    device.write("READYNEXT");
    FtStatus status = FtOk;
    QCOMPARE(pollUntilOffered(driver, handle, status), std::uint32_t{9});
    char answer[16] = {};
    std::uint32_t got = 0;
    QCOMPARE(driver.FT_Read(handle, answer, 9, got), FtOk);
    QCOMPARE(QByteArray(answer, static_cast<qsizetype>(got)), QByteArray("READYNEXT"));
    QCOMPARE(driver.FT_Close(handle), FtOk);
    // The first close ends the handle, and the driver must recognise it as stale.
    QCOMPARE(driver.FT_Close(handle), FtInvalidHandle);
}

namespace {

// A pseudo-terminal standing in for an FTDI port of the kernel's usb-serial driver: its sysfs
// directory holds a latency timer, or nothing for a port without one.
class FakeUsbSerialPort {
public:
    explicit FakeUsbSerialPort(int latencyTimerMs)
    {
        // A negative value stands for a port without a timer: the sysfs root exists but has no
        // entry for the port.
        if (latencyTimerMs < 0)
            return;
        // The last path component names the entry, so a slave at /dev/pts/5 gets its timer in
        // devices/5.
        const QString portName = m_device.slavePath().section(QLatin1Char('/'), -1);
        const QString directory =
            m_sysfs.path() + QStringLiteral("/bus/usb-serial/devices/") + portName;
        QVERIFY(QDir().mkpath(directory));
        QFile attribute(directory + QStringLiteral("/latency_timer"));
        QVERIFY(attribute.open(QIODevice::WriteOnly));
        attribute.write(QByteArray::number(latencyTimerMs) + '\n');
    }
    [[nodiscard]] const PtyMaster& device() const { return m_device; }
    [[nodiscard]] std::unique_ptr<SerialD2xx> driver() const
    {
        // The driver gets the fake root in place of the system's sysfs, so both reading and
        // setting the timer stay inside the temporary directory. The port object must outlive the
        // driver, since it owns the terminal and that directory.
        return std::make_unique<SerialD2xx>(m_device.slavePath(), m_sysfs.path());
    }

private:
    PtyMaster m_device;
    QTemporaryDir m_sysfs;
};

}  // namespace

void SerialCableTest::answerInSeveralPacketsArrivesWhole_data()
{
    QTest::addColumn<QList<int>>("packets");  // data bytes per USB packet
    QTest::addColumn<int>("kernelLatencyMs");
    QTest::addColumn<LastLineSetting>("lastSetting");
    QTest::addColumn<int>("gapMs");
    // An FTDI chip sends a USB packet when 62 bytes have filled it or its latency timer runs out;
    // the kernel's driver starts it at 16 ms. At 19200 baud 62 bytes take 32 ms on the line.
    const auto keepsTimer = LastLineSetting::Timeouts;
    QTest::newRow("a frame cut by the timer") << QList<int>{20, 18} << 16 << keepsTimer << 16;
    QTest::newRow("three packets") << QList<int>{13, 13, 12} << 16 << keepsTimer << 16;
    // At 1920 bytes a second the remaining 30 bytes need about 15.6 ms, so the second packet
    // follows within one 16 ms tick.
    QTest::newRow("a full packet, then the rest") << QList<int>{62, 30} << 16 << keepsTimer << 16;
    // Setup goes on to the latency timer here, which raises it from 16 to 100 ms. A gap of 90 ms
    // must then still count as the same answer, so the driver's wait has to follow the new value.
    QTest::newRow("the link's own 100 ms timer")
        << QList<int>{20, 15} << 16 << LastLineSetting::LatencyTimer << 90;
}

// The protocol judges a frame on the bytes of one poll: a frame cut into USB packets must still
// be offered whole.
void SerialCableTest::answerInSeveralPacketsArrivesWhole()
{
    QFETCH(QList<int>, packets);
    QFETCH(int, kernelLatencyMs);
    QFETCH(LastLineSetting, lastSetting);
    QFETCH(int, gapMs);
    // Builds as many letters as the packets hold together: 20 and 18 give 38 bytes, A to Z and
    // then A to L.
    QByteArray answer;
    for (int i = 0; answer.size() < std::accumulate(packets.begin(), packets.end(), 0); ++i)
        answer += static_cast<char>('A' + i % 26);

    // The sender thread stands in for the chip, whose packets leave at its timer's ticks. A busy
    // machine (a sanitizer build, parallel tests) can wake it later than any chip would send; such
    // a run says nothing about the cable, so it is run again.
    constexpr int kAttempts = 5;
    // With a 16 ms gap a run is judged up to a measured 19 ms, so the driver's wait must be longer
    // than that and not just longer than the timer.
    constexpr std::int64_t kSenderSlackMs = 3;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // Port, driver and handle are made anew for each attempt, so bytes from a discarded run
        // cannot reach the next one.
        const FakeUsbSerialPort port(kernelLatencyMs);
        const std::unique_ptr<SerialD2xx> driver = port.driver();
        DeviceList list;
        FtHandle handle = FtHandle::None;
        QCOMPARE(openFtdiCable(*driver, list, {}, lastSetting, handle), OPEN_OK);

        std::int64_t longestGapMs = 0;
        std::thread sender([&port, &answer, &packets, gapMs, &longestGapMs] {
            longestGapMs = sendInPackets(port.device(), answer, packets, gapMs);
        });
        FtStatus status = FtOk;
        const std::uint32_t offered = pollUntilOffered(*driver, handle, status);
        // Joined before any check can return, because destroying a joinable std::thread ends the
        // program. The join also makes it valid to read longestGapMs, which the sender thread
        // wrote.
        sender.join();
        QCOMPARE(driver->FT_Close(handle), FtOk);
        // Attempts 1 to 4 are dropped when the sender was late. The fifth falls through, and the
        // check below then fails with a message that blames the sender's timing, not the driver.
        if (longestGapMs > gapMs + kSenderSlackMs && attempt < kAttempts)
            continue;
        QVERIFY2(longestGapMs <= gapMs + kSenderSlackMs, "the sender never kept the chip's time");
        QCOMPARE(status, FtOk);
        QCOMPARE(offered, static_cast<std::uint32_t>(answer.size()));
        return;
    }
}

void SerialCableTest::answersAPauseApartStayTwo_data()
{
    QTest::addColumn<int>("kernelLatencyMs");  // none below zero
    QTest::addColumn<LastLineSetting>("lastSetting");
    QTest::addColumn<int>("pauseMs");
    // Every poll waits for the quiet line, so a wait longer than the driver needs slows the link.
    QTest::newRow("a port without a timer") << -1 << LastLineSetting::LatencyTimer << 60;
    // Together with the packet rows this bounds the wait from both sides: with a 16 ms timer it
    // must outlast a 16 ms gap but end before 80 ms, and with a 100 ms timer it must outlast 90 ms
    // but end before 300 ms.
    QTest::newRow("the kernel's 16 ms timer") << 16 << LastLineSetting::Timeouts << 80;
    QTest::newRow("the link's 100 ms timer") << 16 << LastLineSetting::LatencyTimer << 300;
}

void SerialCableTest::answersAPauseApartStayTwo()
{
    QFETCH(int, kernelLatencyMs);
    QFETCH(LastLineSetting, lastSetting);
    QFETCH(int, pauseMs);
    const FakeUsbSerialPort port(kernelLatencyMs);
    const std::unique_ptr<SerialD2xx> driver = port.driver();
    DeviceList list;
    FtHandle handle = FtHandle::None;
    QCOMPARE(openFtdiCable(*driver, list, {}, lastSetting, handle), OPEN_OK);
    std::thread sender([&port, pauseMs] {
        port.device().write("NEXT");
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        port.device().write("OK");
    });
    FtStatus status = FtOk;
    // A driver that waited past the pause would offer 6 bytes here, "NEXT" and "OK" run together.
    QCOMPARE(pollUntilOffered(*driver, handle, status), std::uint32_t{4});
    char answer[8] = {};
    std::uint32_t got = 0;
    QCOMPARE(driver->FT_Read(handle, answer, 4, got), FtOk);
    QCOMPARE(QByteArray(answer, static_cast<qsizetype>(got)), QByteArray("NEXT"));
    QCOMPARE(pollUntilOffered(*driver, handle, status), std::uint32_t{2});
    sender.join();
    QCOMPARE(driver->FT_Close(handle), FtOk);
}

void SerialCableTest::vanishedPortFailsTheCable()
{
    PtyMaster device;
    SerialD2xx driver(device.slavePath());
    DeviceList list;
    FtHandle handle = FtHandle::None;
    QCOMPARE(openFtdiCable(driver, list, {}, LastLineSetting::LatencyTimer, handle), OPEN_OK);
    // Closing the master hangs up the slave side, much as pulling out the cable does.
    device.closeMaster();
    FtStatus status = FtOk;
    (void)pollUntilOffered(driver, handle, status);
    std::uint32_t written = 0;
    const FtStatus writeStatus = driver.FT_Write(handle, "NEXT", 4, written);
    // Either call may be the one that notices the loss, so one failure is enough; what must not
    // happen is that both report success.
    QVERIFY(status != FtOk || writeStatus != FtOk);
    driver.FT_Close(handle);
}

void SerialCableTest::latencyTimerIsWrittenWhereTheDriverOffersIt()
{
    QTemporaryDir dir;
    // The port lies outside /dev, so it can match the sysfs entry by its last path component,
    // ttyUSB7, and by nothing else.
    const QString port = dir.filePath(QStringLiteral("ttyUSB7"));
    QFile portFile(port);
    QVERIFY(portFile.open(QIODevice::WriteOnly));
    portFile.close();
    const QString sysfs = dir.filePath(QStringLiteral("sys"));
    QVERIFY(QDir().mkpath(sysfs + QStringLiteral("/bus/usb-serial/devices/ttyUSB7")));
    QFile attribute(sysfs + QStringLiteral("/bus/usb-serial/devices/ttyUSB7/latency_timer"));
    QVERIFY(attribute.open(QIODevice::WriteOnly));
    attribute.write("16\n");
    attribute.close();

    QVERIFY(setUsbSerialLatencyTimer(port, 100, sysfs));
    // Read back from the file itself: the new value must have replaced "16" entirely and end with
    // a line feed, as the kernel's own attributes do.
    QVERIFY(attribute.open(QIODevice::ReadOnly));
    QCOMPARE(attribute.readAll(), QByteArray("100\n"));
    attribute.close();

    // A port without the attribute (a pseudo-terminal, another driver) has nothing to set.
    QVERIFY(setUsbSerialLatencyTimer(dir.filePath(QStringLiteral("sys")), 100, sysfs));
    // Even a port that does not exist counts as success here; finding that out is left to the
    // opening of the port.
    QVERIFY(setUsbSerialLatencyTimer(QStringLiteral("/dev/no-such-port"), 100, sysfs));
}

// Runs without a GUI application object, so the tests need no display.
QTEST_GUILESS_MAIN(SerialCableTest)
#include "tst_serial_cable.moc"
