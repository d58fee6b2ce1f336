/*
 * Checks the emulated device from the parser up to the driver: cutting host bytes into messages,
 * answering them, the sample images and versions, the fault names and timed reads. Bytes go in
 * through receive or FT_Write, and answers come out through takeReady or FT_Read. Delays pass on a
 * virtual clock that the test or the driver moves forward, so expected times are exact. A device
 * has to be knocked with PROG_K5T before it answers anything else.
 */
#include "data/Crc16.h"
#include "data/FirmwareGeneration.h"
#include "emulator/EmulatedD2xx.h"
#include "emulator/HostMessageParser.h"
#include "emulator/ProgrammingDevice.h"
#include "emulator/SampleDeviceImage.h"

#include <QTest>

using namespace k5t;

// Lets a QTest data column hold this vector; it has to stand at global scope, before the column is
// used.
Q_DECLARE_METATYPE(std::vector<k5t::HostMessageKind>)

namespace {

// A view, not a copy: the array must outlive the span. A literal passed in becomes a temporary
// that lives until the whole call ends, and its closing zero is not counted, so "DEVICE" gives 6
// bytes.
std::span<const std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

std::vector<HostMessageKind> kindsOf(const std::vector<HostMessage>& messages)
{
    std::vector<HostMessageKind> kinds;
    for (const HostMessage& message : messages)
        kinds.push_back(message.kind);
    return kinds;
}

}  // namespace

class ProgrammingDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void parserCutsTheHostStream_data();
    void parserCutsTheHostStream();
    void deviceAnswersOnlyOnceKnocked();
    void plainReadyIsFollowedByNextInAPollOfItsOwn();
    void sampleImagesCarryTheirCrc();
    void sampleVersionsLieInTheirGeneration();
    void faultNamesRoundTrip();
    void timedReadWaitsInVirtualTimeUpToItsTimeout();
};

void ProgrammingDeviceTest::parserCutsTheHostStream_data()
{
    // Each chunk is one call of feed, so a row can put the break between reads anywhere.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<std::vector<HostMessageKind>>("kinds");
    using K = HostMessageKind;
    QTest::newRow("keywords back to back")
        << QList<QByteArray>{"PROG_K5TWRITENEXT"} << std::vector<K>{K::Knock, K::Write, K::Next};
    QTest::newRow("keyword split over two reads")
        << QList<QByteArray>{"PROG_", "K5T"} << std::vector<K>{K::Knock};
    // READ must come out at once instead of waiting for the Y of READY, which is a word the device
    // says and the host does not.
    QTest::newRow("READ, a prefix of no other host keyword")
        << QList<QByteArray>{"READ"} << std::vector<K>{K::Read};
    QTest::newRow("garbage runs are one message")
        << QList<QByteArray>{"xyzOK"} << std::vector<K>{K::Garbage, K::Ok};
    // A colon, the length 2, two data bytes and one closing byte: the message is due only at the
    // fifth byte. Sizes are given because a zero byte would end a plain string.
    QTest::newRow("frame waits until whole")
        << QList<QByteArray>{QByteArray(":\x02", 2), QByteArray("ab\x00", 3)}
        << std::vector<K>{K::Frame};
    // The literal is split because the E of ERROR would otherwise be read as another digit of the
    // hex escape. Three bytes of frame with length 0 and five of keyword make 8.
    QTest::newRow("end frame then keyword")
        << QList<QByteArray>{QByteArray(":\x00\xC6"
                                        "ERROR",
                                        8)}
        << std::vector<K>{K::Frame, K::Error};
}

void ProgrammingDeviceTest::parserCutsTheHostStream()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(std::vector<HostMessageKind>, kinds);
    HostMessageParser parser;
    std::vector<HostMessage> messages;
    for (const QByteArray& chunk : chunks) {
        // A call returns the messages its chunk completed, possibly none, so they are gathered
        // over all chunks.
        for (HostMessage& message : parser.feed(bytesOf(chunk)))
            messages.push_back(std::move(message));
    }
    QCOMPARE(kindsOf(messages), kinds);
    QVERIFY(!parser.hasPartialInput());
}

void ProgrammingDeviceTest::deviceAnswersOnlyOnceKnocked()
{
    VirtualClock clock;
    ProgrammingDevice device(clock);
    device.receive(bytesOf("DEVICE"));
    // A request before the knock is dropped without an answer, though it still counts in
    // requestCount below.
    QCOMPARE(device.bytesReady(), std::size_t{0});
    device.receive(bytesOf("PROG_K5T"));
    QCOMPARE(device.takeReady(100), QByteArray("READY"));
    device.receive(bytesOf("DEVICE"));
    // Length 3, then 14 0E 00, which is version 20.14.0. The last byte brings the sum of the frame
    // to a multiple of 256: 3A+03+14+0E+00 is 5F, and 5F+A1 is 100 in hex.
    QCOMPARE(device.takeReady(100), QByteArray(":\x03\x14\x0E\x00\xA1", 6));
    QCOMPARE(device.requestCount(HostMessageKind::Device), 2);
}

void ProgrammingDeviceTest::plainReadyIsFollowedByNextInAPollOfItsOwn()
{
    VirtualClock clock;
    ProgrammingDevice device(clock);
    device.setWriteAnswer(ProgrammingDevice::WriteAnswer::Ready);
    device.receive(bytesOf("PROG_K5T"));
    (void)device.takeReady(100);
    device.receive(bytesOf("WRITE"));
    QCOMPARE(device.takeReady(100), QByteArray("READY"));
    // The clock still stands at 0, so NEXT is scheduled but was not handed out together with
    // READY.
    QCOMPARE(device.nextAnswerAtMs(), std::optional<std::int64_t>{20});
    clock.advanceMs(20);
    QCOMPARE(device.takeReady(100), QByteArray("NEXT"));
}

void ProgrammingDeviceTest::sampleImagesCarryTheirCrc()
{
    for (const auto& [generation, length] : {std::pair{0, 301}, {1, 342}, {2, 387}}) {
        const QByteArray image = sampleDeviceImage(generation);
        QCOMPARE(image.size(), length);
        // Running the CRC over an image including its own stored CRC leaves zero when the two
        // agree.
        QCOMPARE(crc16(bytesOf(image)), std::uint16_t{0});
    }
    QVERIFY(sampleDeviceImage(3).isEmpty());
}

void ProgrammingDeviceTest::sampleVersionsLieInTheirGeneration()
{
    for (int generation = 0; generation < kFirmwareGenerationCount; ++generation) {
        const auto version = sampleFirmwareVersion(generation);
        const QString text =
            QStringLiteral("%1.%2.%3").arg(version[0]).arg(version[1]).arg(version[2]);
        // The version goes through its text form and must lead back to the generation it was made
        // for.
        QCOMPARE(generationOfVersionText(text), std::optional<int>(generation));
    }
}

void ProgrammingDeviceTest::faultNamesRoundTrip()
{
    for (const QString& name : programmingFaultNames())
        QCOMPARE(programmingFaultName(programmingFaultFromName(name).value()), name);
    QVERIFY(!programmingFaultFromName(QStringLiteral("no-such-fault")));
}

void ProgrammingDeviceTest::timedReadWaitsInVirtualTimeUpToItsTimeout()
{
    VirtualClock clock;
    ProgrammingDevice device(clock);
    device.setWriteAnswer(ProgrammingDevice::WriteAnswer::Ready);
    EmulatedD2xx driver(clock);
    driver.attach("FT1", device);
    FtHandle handle = FtHandle::None;
    QCOMPARE(driver.FT_OpenEx("FT1", FtOpenBySerialNumber, handle), FtOk);
    // The read timeout is 50 ms and the write timeout 4 ms.
    QCOMPARE(driver.FT_SetTimeouts(handle, 50, 4), FtOk);
    std::uint32_t written = 0;
    QCOMPARE(driver.FT_Write(handle, "PROG_K5TWRITE", 13, written), FtOk);

    // "READY" twice is there at once; the "NEXT" that follows 20 ms later is waited for.
    char buffer[32] = {};
    std::uint32_t got = 0;
    // 14 bytes are 5 + 5 + 4. The read returns as soon as the last is there, at 20 ms, without
    // using up its 50.
    QCOMPARE(driver.FT_Read(handle, buffer, 14, got), FtOk);
    QCOMPARE(QByteArray(buffer, static_cast<qsizetype>(got)), QByteArray("READYREADYNEXT"));
    QCOMPARE(clock.tickMs(), std::int64_t{20});
    // Nothing more comes: the read gives up after its timeout.
    QCOMPARE(driver.FT_Read(handle, buffer, 1, got), FtOk);
    // A timeout is not an error in this driver: the status is FtOk and the count tells that
    // nothing came.
    QCOMPARE(got, std::uint32_t{0});
    // The earlier 20 ms plus the full timeout of 50.
    QCOMPARE(clock.tickMs(), std::int64_t{70});
}

QTEST_GUILESS_MAIN(ProgrammingDeviceTest)
#include "tst_programming_device.moc"
