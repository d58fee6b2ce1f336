#include "ChipLikeCable.h"
#include "LinkFixture.h"
#include "ScriptedDevice.h"
#include "data/FrameChecksum.h"
#include "emulator/ProgrammingDevice.h"
#include "emulator/SampleDeviceImage.h"
#include "link/ExpectedAnswers.h"
#include "link/FTDI_Controller.h"
#include "link/FTDI_ReadCtrl.h"
#include "link/ProgrammingKeywords.h"

#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

// The answers of each step of the exchanges, as the link tells them to the cable.
ExpectedAnswers answersOf(const QString& step)
{
    using Frames = ExpectedAnswers::Frames;
    if (step == QLatin1String("entry"))
        return {Keyword::Ready, Keyword::Error};
    if (step == QLatin1String("write request"))
        return {Keyword::Ready, Keyword::ReadyNext, Keyword::Error};
    if (step == QLatin1String("write data"))
        return {Keyword::Next, Keyword::Ok, Keyword::Error};
    if (step == QLatin1String("version"))
        return {{Keyword::Error}, Frames::Yes};
    return {{}, Frames::Yes};  // read data
}

QByteArray frameOf(const QByteArray& data)
{
    QByteArray frame = ':' + QByteArray(1, static_cast<char>(data.size())) + data;
    frame += static_cast<char>(FrameChecksum(bytesOf(frame)));
    return frame;
}

}  // namespace

class ChipLikeCableTest : public QObject {
    Q_OBJECT

private slots:
    void wholeAnswersAreKnown_data();
    void wholeAnswersAreKnown();
    void onlyAnAnswerNotYetWholeWaits_data();
    void onlyAnAnswerNotYetWholeWaits();
    void writeAndReadBackOverTheChip_data();
    void writeAndReadBackOverTheChip();
};

void ChipLikeCableTest::wholeAnswersAreKnown_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    const QByteArray frame = frameOf(patternBytes(32));
    QByteArray badChecksum = frame;
    badChecksum[badChecksum.size() - 1] = static_cast<char>(badChecksum.back() + 1);
    QTest::newRow("READY on entry") << "entry" << QByteArray("READY") << true;
    QTest::newRow("READY may still grow into READYNEXT")
        << "write request" << QByteArray("READY") << false;
    QTest::newRow("READYNEXT") << "write request" << QByteArray("READYNEXT") << true;
    QTest::newRow("ERROR") << "write data" << QByteArray("ERROR") << true;
    QTest::newRow("half a keyword") << "write data" << QByteArray("NE") << false;
    QTest::newRow("a keyword of another step") << "entry" << QByteArray("NEXT") << false;
    QTest::newRow("two keywords at once") << "write data" << QByteArray("NEXTNEXT") << false;
    QTest::newRow("a keyword and a line end") << "entry" << QByteArray("READY\r\n") << false;
    QTest::newRow("a frame") << "read data" << frame << true;
    QTest::newRow("the end frame") << "read data" << QByteArray(":\x00\xC6", 3) << true;
    QTest::newRow("a frame cut short") << "read data" << frame.first(20) << false;
    QTest::newRow("a frame with a byte after it") << "read data" << frame + 'N' << false;
    QTest::newRow("a frame with a wrong checksum") << "read data" << badChecksum << false;
    QTest::newRow("the version answer")
        << "version" << frameOf(QByteArray("\x01\x04\x00", 3)) << true;
    QTest::newRow("a frame where keywords are due") << "write data" << frame << false;
    QTest::newRow("nothing") << "entry" << QByteArray() << false;
}

void ChipLikeCableTest::wholeAnswersAreKnown()
{
    QFETCH(QString, step);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    QCOMPARE(answersOf(step).isWhole(bytesOf(bytes)), whole);
    QCOMPARE(answersOf(step).completeness()(bytesOf(bytes)), whole);
}

void ChipLikeCableTest::onlyAnAnswerNotYetWholeWaits_data()
{
    QTest::addColumn<QString>("step");  // empty: the cable is told nothing, as on the control link
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("splitEvery");
    QTest::addColumn<int>("offeredAtMs");
    // The device answers at once; the chip's next tick, at 100 ms, hands the answer over, and a
    // cut answer's second part comes a tick later. Bytes that are no whole answer wait for the
    // quiet line, 105 ms after the last of them.
    const int tick = ChipLikeCable::kLatencyMs;
    const int quiet = tick + ChipLikeCable::kQuietMs;
    QTest::newRow("whole keyword") << "write request" << QByteArray("READYNEXT") << 0 << tick;
    QTest::newRow("keyword cut in two")
        << "write request" << QByteArray("READYNEXT") << 1 << 2 * tick;
    QTest::newRow("frame cut in two") << "read data" << frameOf(patternBytes(35)) << 1 << 2 * tick;
    QTest::newRow("READY that may grow") << "write request" << QByteArray("READY") << 0 << quiet;
    QTest::newRow("garbage") << "write data" << QByteArray("NEXT\r") << 0 << quiet;
    QTest::newRow("cut garbage") << "write data" << QByteArray("NEXT\r") << 1 << 2 * tick + 105;
    QTest::newRow("nothing told") << QString() << QByteArray("NEXT") << 0 << quiet;
}

// A poll offers a whole answer as soon as it is there, and waits for the rest of one that is not,
// so a cut answer is read whole in one poll without every answer paying for the wait.
void ChipLikeCableTest::onlyAnAnswerNotYetWholeWaits()
{
    QFETCH(QString, step);
    QFETCH(QByteArray, answer);
    QFETCH(int, splitEvery);
    QFETCH(int, offeredAtMs);
    VirtualClock clock;
    ScriptedDevice device(clock, [&](const QByteArray&) {
        return std::vector<ScriptedDevice::Burst>{{0, answer}};
    });
    ChipLikeCable cable(clock, device, splitEvery);
    const FtHandle handle{1};
    if (!step.isEmpty())
        cable.setAnswerCompleteness(handle, answersOf(step).completeness());
    std::uint32_t written = 0;
    QCOMPARE(cable.FT_Write(handle, "WRITE", 5, written), FtOk);

    std::uint32_t waiting = 0;
    std::uint32_t toSend = 0;
    std::uint32_t events = 0;
    while (waiting == 0 && clock.tickMs() < 1000) {
        QCOMPARE(cable.FT_GetStatus(handle, waiting, toSend, events), FtOk);
        if (waiting == 0)
            clock.sleepMs(10);
    }
    QCOMPARE(waiting, static_cast<std::uint32_t>(answer.size()));
    QCOMPARE(clock.tickMs(), std::int64_t{offeredAtMs});
    QByteArray read(answer.size(), '\0');
    std::uint32_t got = 0;
    QCOMPARE(cable.FT_Read(handle, read.data(), waiting, got), FtOk);
    QCOMPARE(read, answer);
}

void ChipLikeCableTest::writeAndReadBackOverTheChip_data()
{
    QTest::addColumn<int>("splitEvery");
    QTest::addColumn<ProgrammingDevice::WriteAnswer>("writeAnswer");
    QTest::newRow("no answer cut") << 0 << ProgrammingDevice::WriteAnswer::ReadyNext;
    QTest::newRow("every answer cut") << 1 << ProgrammingDevice::WriteAnswer::ReadyNext;
    QTest::newRow("every answer cut, READY") << 1 << ProgrammingDevice::WriteAnswer::Ready;
    QTest::newRow("every third answer cut") << 3 << ProgrammingDevice::WriteAnswer::ReadyNext;
}

// The frames of a read are judged on one poll each and abort the read when broken; the keywords
// of a write match only when whole. Both sequences end well however the chip cuts the answers.
void ChipLikeCableTest::writeAndReadBackOverTheChip()
{
    QFETCH(int, splitEvery);
    QFETCH(ProgrammingDevice::WriteAnswer, writeAnswer);
    VirtualClock clock;
    ProgrammingDevice device(clock);
    device.setWriteAnswer(writeAnswer);
    ChipLikeCable cable(clock, device, splitEvery);
    const QByteArray image = sampleDeviceImage(2);

    FTDI_Controller writer(cable, clock);
    QCOMPARE(writer.OpenCable(bytesOf(image)), OPEN_OK);
    QCOMPARE(writer.Start(), EXCHANGE_OK);
    QCOMPARE(device.writtenImage(), image);

    FTDI_ReadCtrl reader(cable, clock);
    QCOMPARE(reader.OpenCable(), OPEN_OK);
    QCOMPARE(reader.Start(), EXCHANGE_OK);
    QCOMPARE(toByteArray(reader.image()), image);  // the device keeps what it was given
    QCOMPARE(reader.versionTextRead(), QStringLiteral("20.14.0"));
    if (splitEvery > 0)
        QVERIFY(cable.chip().answersSplit() >= cable.chip().answersSent() / splitEvery);
}

QTEST_GUILESS_MAIN(ChipLikeCableTest)
#include "tst_chip_like_cable.moc"
