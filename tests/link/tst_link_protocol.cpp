/*
 * Runs complete write and read exchanges between the host link and an emulated programming device
 * in virtual time, then checks the result code, the frames and requests that went out and the gaps
 * between them. A test prepares the device, its stored image, fault or observer, before OpenCable
 * and Start, because Start returns only when the exchange is over. What happened is then read back
 * from the device's request log and the driver's call counts. Most tests use the device of
 * LinkFixture; where exact answer bytes matter, a ScriptedDevice answers each message from a
 * lambda instead. Nothing is shared between tests: each builds its own fixture, clock and link.
 */
#include "LinkFixture.h"
#include "ScriptedDevice.h"
#include "link/FTDI_Controller.h"
#include "link/FTDI_ReadCtrl.h"

#include <QTest>

using namespace k5t;
using namespace k5t::test;

// These declarations let the types be used as columns of the test tables, where cells travel
// through Qt's meta-type system. The macro specialises a Qt template, so it has to stay at global
// scope, outside the namespaces below.
Q_DECLARE_METATYPE(k5t::ProgrammingFault)
Q_DECLARE_METATYPE(k5t::ProgrammingDevice::WriteAnswer)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(k5t::HostMessageKind)

namespace {

// Runs the write sequence of `image` against the fixture's device.
ExchangeResult writeImage(FTDI_Controller& link, const QByteArray& image)
{
    // A failed open is reported as the same code as a broken exchange, and Start is not called. A
    // test that expects EXCHANGE_LINK_ERROR through this helper therefore has to check something
    // else, such as the knock count, to know that the exchange really began.
    if (link.OpenCable(bytesOf(image)) != OPEN_OK)
        return EXCHANGE_LINK_ERROR;
    return link.Start();
}

// Reading passes no image to OpenCable; what the device sent is fetched from the link with image()
// afterwards.
ExchangeResult readImage(FTDI_ReadCtrl& link)
{
    if (link.OpenCable() != OPEN_OK)
        return EXCHANGE_LINK_ERROR;
    return link.Start();
}

// Stops `link` when the device has been asked `kind` for the `count`th time.
void stopAt(LinkFixture& fixture, FTDI_Controller& link, HostMessageKind kind, int count)
{
    // The counter lives in the lambda itself, which is why it is mutable. The kind is compared
    // first, so other requests do not count, and the equality makes Stop run once, at the
    // `count`th match. The link is held by reference and has to outlive the exchange.
    fixture.device.setRequestObserver(
        [&link, kind, count, seen = 0](const ProgrammingRequest& r) mutable {
            if (r.kind == kind && ++seen == count)
                link.Stop();
        });
}

// Virtual time that stops the link once it has run longer than any exchange that passes: a link
// that misses the fault it should see keeps knocking or polling in virtual time, and is stopped
// within milliseconds instead of running until ctest gives up on it.
class StoppingClock final : public Clock {
public:
    // Wraps the fixture's clock rather than keeping a time of its own, so the link and the
    // emulated device stay on one time line.
    StoppingClock(VirtualClock& time, std::int64_t limitMs) : m_time(time), m_limitMs(limitMs) {}

    // The link needs its clock when it is constructed, so the clock can learn of the link only
    // afterwards. This has to be called before Start; until then the limit has no effect.
    void stopsAtItsLimit(FTDI_Controller& link) { m_link = &link; }
    [[nodiscard]] QDateTime now() const override { return m_time.now(); }
    [[nodiscard]] std::int64_t tickMs() const override { return m_time.tickMs(); }
    void sleepMs(int ms) override
    {
        // Time advances first, so the check already includes this sleep. The comparison is strict:
        // with a limit of 60000 a tick of exactly 60000 passes and 60010 stops the link.
        m_time.sleepMs(ms);
        if (m_link != nullptr && m_time.tickMs() > m_limitMs)
            m_link->Stop();
    }

private:
    VirtualClock& m_time;
    const std::int64_t m_limitMs;
    // Null until stopsAtItsLimit is called; a sleep then just passes through to the wrapped clock.
    FTDI_Controller* m_link = nullptr;
};

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in `_data` fills the table
// for the slot of the same name without that ending. Renaming one of a pair therefore means
// renaming both.
class LinkProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void writeCutsTheImageIntoFrames_data();
    void writeCutsTheImageIntoFrames();
    void afterPlainReadyNoFrameGoesOutBeforeTheFirstNext();
    void writeFaults_data();
    void writeFaults();
    void silentDeviceDuringWriteIsGivenUpAfter400Polls();

    void readBringsBackImageAndVersion_data();
    void readBringsBackImageAndVersion();
    void readFaults_data();
    void readFaults();
    void readStopsAtTheSizeLimitWithoutStoringTheLastFrame();
    void endFrameWithOtherBytesCountsAsAnEmptyFrame();

    void unansweredKnocksGoOnEvery200MsUntilStopped_data();
    void unansweredKnocksGoOnEvery200MsUntilStopped();
    void stopBeforeStartSendsNothing();
    void stopDuringTheWriteSendsNoFurtherFrame();
    void stopAroundTheEndFrame_data();
    void stopAroundTheEndFrame();
    void shortWriteIsALinkError_data();
    void shortWriteIsALinkError();
    void writeRequestGoesOutOnEvery51stPassAndGarbageIsIgnored();
    void garbageDuringTheWriteDataIsIgnored();
    void versionAndReadRequestsWait500Ms();
    void readGivesUpAfterExactly200SilentPolls();
    void readFrameOf35BytesIsTakenAndOf36Ignored();
    void startWithoutOpenCableIsALinkError();
};

void LinkProtocolTest::writeCutsTheImageIntoFrames_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<ProgrammingDevice::WriteAnswer>("answer");
    QTest::addColumn<std::vector<int>>("frames");

    // 301 = 9 * 32 + 13, so nine full frames and one of 13 bytes, then the empty frame that ends
    // the image. The same list serves both answers to "WRITE", since the way the device says it is
    // ready must not change how the image is cut.
    const std::vector<int> frames301{32, 32, 32, 32, 32, 32, 32, 32, 32, 13, 0};
    QTest::newRow("301 after READYNEXT")
        << 301 << ProgrammingDevice::WriteAnswer::ReadyNext << frames301;
    QTest::newRow("301 after READY") << 301 << ProgrammingDevice::WriteAnswer::Ready << frames301;
    // 387 = 12 * 32 + 3: twelve full frames, a rest of 3 bytes and the end frame.
    QTest::newRow("387 after READYNEXT")
        << 387 << ProgrammingDevice::WriteAnswer::ReadyNext
        << std::vector<int>{32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 3, 0};
    // 320 = 10 * 32 leaves no rest. The tenth frame is full and cannot mark the end by being
    // short, so the empty frame still has to follow.
    QTest::newRow("multiple of 32: end frame follows the last full one")
        << 320 << ProgrammingDevice::WriteAnswer::ReadyNext
        << std::vector<int>{32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 0};
}

void LinkProtocolTest::writeCutsTheImageIntoFrames()
{
    QFETCH(int, length);
    QFETCH(ProgrammingDevice::WriteAnswer, answer);
    QFETCH(std::vector<int>, frames);
    LinkFixture fixture;
    fixture.device.setWriteAnswer(answer);
    FTDI_Controller link(fixture.driver, fixture.clock);
    const QByteArray image = patternBytes(length);

    QCOMPARE(writeImage(link, image), EXCHANGE_OK);
    QCOMPARE(frameLengths(fixture.device), frames);
    // The frame lengths alone would not notice swapped or repeated data, so the image put together
    // by the device is compared too.
    QCOMPARE(fixture.device.writtenImage(), image);
    // One knock and one "WRITE" show that the first answer to each was understood; a missed answer
    // would make the link repeat the request.
    QCOMPARE(fixture.device.requestCount(HostMessageKind::Knock), 1);
    QCOMPARE(fixture.device.requestCount(HostMessageKind::Write), 1);
}

void LinkProtocolTest::afterPlainReadyNoFrameGoesOutBeforeTheFirstNext()
{
    LinkFixture fixture;
    // With a plain "READY" the request for the first frame comes separately, so the link must not
    // take "READY" itself as leave to send.
    fixture.device.setWriteAnswer(ProgrammingDevice::WriteAnswer::Ready);
    // Without the device's "NEXT" the host waits out its silence limit without sending a frame.
    fixture.device.setFault(ProgrammingFault::SilentDuringWrite);
    FTDI_Controller link(fixture.driver, fixture.clock);
    const QByteArray image = patternBytes(301);
    QCOMPARE(writeImage(link, image), EXCHANGE_DEVICE_ERROR);

    // The device asks 20 ms after its "READY"; the first frame carries position 0.
    const auto writeAt = requestTimes(fixture.device, HostMessageKind::Write).front();
    const auto firstFrameAt = requestTimes(fixture.device, HostMessageKind::Frame).front();
    // A link that sent its first frame straight on "READY" would do so less than 20 ms after
    // "WRITE".
    QVERIFY(firstFrameAt >= writeAt + 20);
    // The fault sets in only after three frames, so there is a first frame to time before the
    // exchange fails.
    QCOMPARE(frameLengths(fixture.device).size(), std::size_t{3});
}

void LinkProtocolTest::writeFaults_data()
{
    QTest::addColumn<ProgrammingFault>("fault");
    QTest::addColumn<ExchangeResult>("result");
    QTest::addColumn<int>("framesSent");

    // The device refuses before any data is asked for, so no frame may have gone out.
    QTest::newRow("ERROR to the knock")
        << ProgrammingFault::ErrorOnKnock << EXCHANGE_DEVICE_ERROR << 0;
    QTest::newRow("ERROR to WRITE") << ProgrammingFault::ErrorOnWrite << EXCHANGE_DEVICE_ERROR << 0;
    QTest::newRow("ERROR to a frame")
        << ProgrammingFault::ErrorDuringWrite << EXCHANGE_DEVICE_ERROR << 3;
    // The same three frames as in the row above, but a lost port has to be told apart from a
    // device that reports an error.
    QTest::newRow("port vanishes")
        << ProgrammingFault::PortVanishesDuringWrite << EXCHANGE_LINK_ERROR << 3;
    // 387 bytes make 13 data frames, and the end frame is the 14th.
    QTest::newRow("faults of the read leave a write alone")
        << ProgrammingFault::BadFrameChecksum << EXCHANGE_OK << 14;
}

void LinkProtocolTest::writeFaults()
{
    QFETCH(ProgrammingFault, fault);
    QFETCH(ExchangeResult, result);
    QFETCH(int, framesSent);
    LinkFixture fixture;
    fixture.device.setFault(fault);
    FTDI_Controller link(fixture.driver, fixture.clock);

    QCOMPARE(writeImage(link, patternBytes(387)), result);
    QCOMPARE(static_cast<int>(frameLengths(fixture.device).size()), framesSent);
    // The device must count a finished write exactly when the link reports success, so a
    // broken-off write is never taken for a complete one.
    QCOMPARE(fixture.device.completedWrites(), result == EXCHANGE_OK ? 1 : 0);
}

void LinkProtocolTest::silentDeviceDuringWriteIsGivenUpAfter400Polls()
{
    LinkFixture fixture;
    fixture.device.setFault(ProgrammingFault::SilentDuringWrite);
    FTDI_Controller link(fixture.driver, fixture.clock);

    QCOMPARE(writeImage(link, patternBytes(387)), EXCHANGE_DEVICE_ERROR);
    // 401 polls 10 ms apart after the last frame, in virtual time; nothing is sent after it.
    const auto lastFrameAt = requestTimes(fixture.device, HostMessageKind::Frame).back();
    // The wait ends when the number of silent polls passes 400, not when it reaches it: 401 * 10
    // ms = 4010 ms.
    QCOMPARE(fixture.clock.tickMs() - lastFrameAt, std::int64_t{4010});
    // The log still ends with a frame: unlike a read that fails on silence, a write that is given
    // up sends the device no "ERROR".
    QCOMPARE(fixture.device.requestLog().back().kind, HostMessageKind::Frame);
}

void LinkProtocolTest::readBringsBackImageAndVersion_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("generation 0 length") << 301;
    QTest::newRow("generation 2 length") << 387;
    // 320 bytes end on a full frame, so the reader has to go on asking until the end frame arrives
    // instead of stopping at a short one.
    QTest::newRow("multiple of 32") << 320;
}

void LinkProtocolTest::readBringsBackImageAndVersion()
{
    QFETCH(int, length);
    LinkFixture fixture;
    const QByteArray stored = patternBytes(length);
    fixture.device.setStoredImage(stored);
    // 255 is the largest value of a byte; it has to come out as 255 and not as a negative number.
    fixture.device.setFirmwareVersion({20, 14, 255});
    FTDI_ReadCtrl link(fixture.driver, fixture.clock);
    // Before an exchange the version text is the placeholder, the same text that stays in place
    // when the version query fails.
    QCOMPARE(link.versionTextRead(), QStringLiteral("Н/Д"));

    QCOMPARE(readImage(link), EXCHANGE_OK);
    QCOMPARE(toByteArray(link.image()), stored);
    QCOMPARE(link.versionTextRead(), QStringLiteral("20.14.255"));
    QCOMPARE(fixture.device.requestCount(HostMessageKind::Device), 1);
    // The host closes a good read with "OK"; nothing may follow it in the log.
    QCOMPARE(fixture.device.requestLog().back().kind, HostMessageKind::Ok);
}

void LinkProtocolTest::readFaults_data()
{
    QTest::addColumn<ProgrammingFault>("fault");
    QTest::addColumn<ExchangeResult>("result");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("versionQueries");
    QTest::addColumn<bool>("hostSaysError");

    const QString unknown = QStringLiteral("Н/Д");
    const QString known = QStringLiteral("20.14.0");
    // In the four version rows the query is sent 4 times and then dropped. The version is a mere
    // extra: the read goes on and succeeds with the placeholder text.
    QTest::newRow("version checksum wrong: 4 tries, read goes on")
        << ProgrammingFault::BadVersionChecksum << EXCHANGE_OK << unknown << 4 << false;
    QTest::newRow("version answer of another kind")
        << ProgrammingFault::BadVersionKind << EXCHANGE_OK << unknown << 4 << false;
    QTest::newRow("ERROR to DEVICE only uses up tries")
        << ProgrammingFault::ErrorOnVersion << EXCHANGE_OK << unknown << 4 << false;
    QTest::newRow("no version answer")
        << ProgrammingFault::SilentOnVersion << EXCHANGE_OK << unknown << 4 << false;
    // Here the device itself refused, so the host has nothing to report back and sends no "ERROR".
    QTest::newRow("ERROR to READ")
        << ProgrammingFault::ErrorOnRead << EXCHANGE_DEVICE_ERROR << known << 1 << false;
    QTest::newRow("frame checksum wrong")
        << ProgrammingFault::BadFrameChecksum << EXCHANGE_DEVICE_ERROR << known << 1 << true;
    // A frame has to arrive whole within one poll; its two halves are not joined, and the read
    // ends in an error.
    QTest::newRow("frame split across two polls")
        << ProgrammingFault::SplitFrame << EXCHANGE_DEVICE_ERROR << known << 1 << true;
    // The long frame counts as no answer, so this row ends in the same way as a device that falls
    // silent.
    QTest::newRow("oversize frame ignored, then silence")
        << ProgrammingFault::OversizeFrame << EXCHANGE_DEVICE_ERROR << known << 1 << true;
    QTest::newRow("device falls silent")
        << ProgrammingFault::SilentDuringRead << EXCHANGE_DEVICE_ERROR << known << 1 << true;
    QTest::newRow("ERROR instead of a frame is ignored, then silence")
        << ProgrammingFault::ErrorDuringRead << EXCHANGE_DEVICE_ERROR << known << 1 << true;
    // With the port gone no "ERROR" can reach the device, and the result is a link error instead
    // of a device error.
    QTest::newRow("port vanishes")
        << ProgrammingFault::PortVanishesDuringRead << EXCHANGE_LINK_ERROR << known << 1 << false;
}

void LinkProtocolTest::readFaults()
{
    QFETCH(ProgrammingFault, fault);
    QFETCH(ExchangeResult, result);
    QFETCH(QString, version);
    QFETCH(int, versionQueries);
    QFETCH(bool, hostSaysError);
    LinkFixture fixture;
    fixture.device.setStoredImage(patternBytes(387));
    fixture.device.setFault(fault);
    FTDI_ReadCtrl link(fixture.driver, fixture.clock);

    QCOMPARE(readImage(link), result);
    QCOMPARE(link.versionTextRead(), version);
    QCOMPARE(fixture.device.requestCount(HostMessageKind::Device), versionQueries);
    // The host says "ERROR" at most once, even where a fault leads to a long silence.
    QCOMPARE(fixture.device.requestCount(HostMessageKind::Error), hostSaysError ? 1 : 0);
    // After a failed read the image is empty, although frames may have arrived before the fault; a
    // partial image is not handed out.
    QCOMPARE(link.image().size(), result == EXCHANGE_OK ? std::size_t{387} : std::size_t{0});
}

void LinkProtocolTest::readStopsAtTheSizeLimitWithoutStoringTheLastFrame()
{
    LinkFixture fixture;
    fixture.device.setStoredImage(patternBytes(387));
    // The device keeps sending data and no end frame, so the size limit is what ends this read.
    fixture.device.setFault(ProgrammingFault::EndlessImage);
    FTDI_ReadCtrl link(fixture.driver, fixture.clock);

    QCOMPARE(readImage(link), EXCHANGE_DEVICE_ERROR);
    // 128 frames of 32 fill 4096 bytes exactly; the 129th would pass the limit and ends the read.
    QCOMPARE(fixture.device.requestCount(HostMessageKind::Next), 129);
    QCOMPARE(fixture.device.requestLog().back().kind, HostMessageKind::Error);
    // 4096 bytes had been collected by then, yet passing the limit drops them like any other
    // failed read.
    QCOMPARE(link.image().size(), std::size_t{0});
}

void LinkProtocolTest::endFrameWithOtherBytesCountsAsAnEmptyFrame()
{
    LinkFixture fixture;
    const QByteArray stored = patternBytes(387);
    fixture.device.setStoredImage(stored);
    fixture.device.setFault(ProgrammingFault::EndFrameWithTrailingByte);
    FTDI_ReadCtrl link(fixture.driver, fixture.clock);

    QCOMPARE(readImage(link), EXCHANGE_OK);
    QCOMPARE(toByteArray(link.image()), stored);
    // One "NEXT" to start, one per data frame, one more for the end frame that came with a stray
    // byte.
    QCOMPARE(fixture.device.requestCount(HostMessageKind::Next), 1 + 13 + 1);
}

void LinkProtocolTest::unansweredKnocksGoOnEvery200MsUntilStopped_data()
{
    QTest::addColumn<ProgrammingFault>("fault");
    QTest::addColumn<bool>("reading");
    QTest::newRow("write, silent device") << ProgrammingFault::SilentOnKnock << false;
    // Reading and writing begin with the same knock, so both kinds of link must keep the same
    // rhythm.
    QTest::newRow("read, silent device") << ProgrammingFault::SilentOnKnock << true;
    // The answer has to match "READY" exactly. With a line end after it, it counts as no answer
    // and the knocking goes on.
    QTest::newRow("write, READY with a line end") << ProgrammingFault::ReadyWithLineEnd << false;
}

void LinkProtocolTest::unansweredKnocksGoOnEvery200MsUntilStopped()
{
    QFETCH(ProgrammingFault, fault);
    QFETCH(bool, reading);
    LinkFixture fixture;
    fixture.device.setFault(fault);
    // Both kinds of link are driven through the base class, so the body below is the same for
    // either row.
    std::unique_ptr<FTDI_Controller> link =
        reading ? std::make_unique<FTDI_ReadCtrl>(fixture.driver, fixture.clock)
                : std::make_unique<FTDI_Controller>(fixture.driver, fixture.clock);
    // Knocking has no limit of its own, so without this stop Start would not return.
    stopAt(fixture, *link, HostMessageKind::Knock, 50);

    // The image is passed in both rows; since the exchange never gets past the knock, it plays no
    // part in the result.
    QCOMPARE(link->OpenCable(bytesOf(patternBytes(387))), OPEN_OK);
    QCOMPARE(link->Start(), EXCHANGE_STOPPED);
    const auto knocks = requestTimes(fixture.device, HostMessageKind::Knock);
    QCOMPARE(knocks.size(), std::size_t{50});
    // 50 knocks give 49 gaps, and each has to be exactly 200 ms of virtual time.
    for (std::size_t i = 1; i < knocks.size(); ++i)
        QCOMPARE(knocks[i] - knocks[i - 1], std::int64_t{200});
    // The whole log is as long as the list of knocks, so nothing else was sent in between.
    QCOMPARE(fixture.device.requestLog().size(), std::size_t{50});
}

void LinkProtocolTest::stopBeforeStartSendsNothing()
{
    LinkFixture fixture;
    FTDI_ReadCtrl link(fixture.driver, fixture.clock);
    QCOMPARE(link.OpenCable(), OPEN_OK);
    // The stop arrives after the open and before the exchange. Start has to honour it and must not
    // clear it on its way in.
    link.Stop();
    QCOMPARE(link.Start(), EXCHANGE_STOPPED);
    QVERIFY(fixture.device.requestLog().empty());
    // Counted at the driver as well, which also catches bytes that the device would not recognise
    // as a request.
    QCOMPARE(fixture.driver.callCount(EmulatedD2xx::Call::Write), 0);
}

void LinkProtocolTest::stopDuringTheWriteSendsNoFurtherFrame()
{
    LinkFixture fixture;
    FTDI_Controller link(fixture.driver, fixture.clock);
    // The fourth of 14 frames is in the middle of the image, so the device is left with an
    // incomplete one.
    stopAt(fixture, link, HostMessageKind::Frame, 4);

    QCOMPARE(writeImage(link, patternBytes(387)), EXCHANGE_STOPPED);
    QCOMPARE(frameLengths(fixture.device).size(), std::size_t{4});
    // Stopping is silent: neither an end frame nor an "ERROR" follows the frame at which the stop
    // came.
    QCOMPARE(fixture.device.requestLog().back().kind, HostMessageKind::Frame);
    QCOMPARE(fixture.device.completedWrites(), 0);
}

void LinkProtocolTest::stopAroundTheEndFrame_data()
{
    QTest::addColumn<int>("stoppedAtFrame");
    QTest::addColumn<ExchangeResult>("result");
    QTest::addColumn<bool>("committed");
    // 387 bytes go in 13 frames; the 14th, empty, is the end frame.
    QTest::newRow("at the last image frame") << 13 << EXCHANGE_STOPPED << false;
    QTest::newRow("at the end frame") << 14 << EXCHANGE_OK << true;
}

// Before the end frame a stop keeps the image out of the device; after it, the device's answer
// decides, and the link says that the stop came too late.
void LinkProtocolTest::stopAroundTheEndFrame()
{
    QFETCH(int, stoppedAtFrame);
    QFETCH(ExchangeResult, result);
    QFETCH(bool, committed);
    LinkFixture fixture;
    FTDI_Controller link(fixture.driver, fixture.clock);
    stopAt(fixture, link, HostMessageKind::Frame, stoppedAtFrame);

    QCOMPARE(writeImage(link, patternBytes(387)), result);
    // A caller can tell from endFrameCommitted whether a stop still kept the image out. At frame
    // 13 it is false and nothing was stored; at frame 14 it is true and the write counts as
    // complete.
    QCOMPARE(link.endFrameCommitted(), committed);
    QCOMPARE(fixture.device.completedWrites(), committed ? 1 : 0);
    // In both rows the frame at which the stop came is the last one sent.
    QCOMPARE(frameLengths(fixture.device).size(), std::size_t(stoppedAtFrame));
}

void LinkProtocolTest::shortWriteIsALinkError_data()
{
    QTest::addColumn<bool>("reading");
    QTest::addColumn<HostMessageKind>("limitAfter");
    QTest::addColumn<int>("writes");
    // The knock's count and that of "DEVICE" are not looked at; those of "WRITE", a frame and
    // "NEXT" are.
    QTest::newRow("WRITE") << false << HostMessageKind::Knock << 2;
    // `limitAfter` names the message before the one to be cut short. Here the writes are knock,
    // "WRITE" and the first frame, which makes 3.
    QTest::newRow("a frame") << false << HostMessageKind::Write << 3;
    // A read sends knock, "DEVICE", "READ" and then "NEXT", so the short write is the 4th.
    QTest::newRow("NEXT") << true << HostMessageKind::Read << 4;
}

void LinkProtocolTest::shortWriteIsALinkError()
{
    QFETCH(bool, reading);
    QFETCH(HostMessageKind, limitAfter);
    QFETCH(int, writes);
    LinkFixture fixture;
    fixture.device.setStoredImage(patternBytes(387));
    fixture.device.setRequestObserver([&, limitAfter](const ProgrammingRequest& r) {
        // The limit begins once the device has received the message before the target, so the
        // earlier ones go out whole. Three bytes are fewer than "NEXT" with 4, "WRITE" with 5 or
        // the first data frame, so each of these is cut.
        if (r.kind == limitAfter)
            fixture.driver.limitWrites(3);
    });
    // The link gets this clock in place of the fixture's. If it overlooked the short count, it
    // would be stopped after a minute of virtual time and return EXCHANGE_STOPPED, which fails the
    // comparison below.
    StoppingClock clock(fixture.clock, 60'000);
    std::unique_ptr<FTDI_Controller> link =
        reading ? std::make_unique<FTDI_ReadCtrl>(fixture.driver, clock)
                : std::make_unique<FTDI_Controller>(fixture.driver, clock);
    clock.stopsAtItsLimit(*link);
    QCOMPARE(link->OpenCable(bytesOf(patternBytes(387))), OPEN_OK);
    QCOMPARE(link->Start(), EXCHANGE_LINK_ERROR);
    // The short write is the last one: it is neither repeated nor followed by an "ERROR".
    QCOMPARE(fixture.driver.callCount(EmulatedD2xx::Call::Write), writes);
}

// A device that does not take up "WRITE" hears it again 51 passes of 10 ms later; what it says in
// between that is no keyword changes nothing.
void LinkProtocolTest::writeRequestGoesOutOnEvery51stPassAndGarbageIsIgnored()
{
    VirtualClock clock;
    int writeRequests = 0;
    // The first two "WRITE" requests get "READYNEX", one letter short of the keyword, and the
    // third the real answer. The counter grows once per "WRITE", since the branch that follows
    // does not touch it. An end frame is 3 bytes long, so a longer message starting with ':'
    // carries data and is answered with "NEXT".
    ScriptedDevice device(clock, [&](const QByteArray& written) {
        std::vector<ScriptedDevice::Burst> answer;
        if (written == "PROG_K5T")
            answer.push_back({0, "READY"});
        else if (written == "WRITE" && ++writeRequests < 3)
            answer.push_back({20, "READYNEX"});
        else if (written == "WRITE")
            answer.push_back({0, "READYNEXT"});
        else if (written.startsWith(':') && written.size() > 3)
            answer.push_back({0, "NEXT"});
        else if (written.startsWith(':'))
            answer.push_back({0, "OK"});
        return answer;
    });
    EmulatedD2xx driver(clock);
    driver.attach("FT1", device);
    FTDI_Controller link(driver, clock);

    QCOMPARE(writeImage(link, patternBytes(301)), EXCHANGE_OK);
    const auto requests = device.timesOf("WRITE");
    QCOMPARE(requests.size(), std::size_t{3});
    // 51 passes * 10 ms = 510 ms. The garbage arrives 20 ms after the request; had it restarted
    // the wait, the gap would be longer than that.
    QCOMPARE(requests[1] - requests[0], std::int64_t{510});
    QCOMPARE(requests[2] - requests[1], std::int64_t{510});
}

void LinkProtocolTest::garbageDuringTheWriteDataIsIgnored()
{
    VirtualClock clock;
    int frames = 0;
    // The second data frame gets three bursts: a cut-off keyword at once, two stray bytes after 30
    // ms and the true "NEXT" after 60 ms. The counter is raised last in its condition, so it
    // counts data frames and neither keywords nor the end frame.
    ScriptedDevice device(clock, [&](const QByteArray& written) {
        std::vector<ScriptedDevice::Burst> answer;
        if (written == "PROG_K5T")
            answer.push_back({0, "READY"});
        else if (written == "WRITE")
            answer.push_back({0, "READYNEXT"});
        else if (written.startsWith(':') && written.size() > 3 && ++frames == 2)
            answer = {{0, "NEX"}, {30, QByteArray("\xAD\x01", 2)}, {60, "NEXT"}};
        else if (written.startsWith(':') && written.size() > 3)
            answer.push_back({0, "NEXT"});
        else if (written.startsWith(':'))
            answer.push_back({0, "OK"});
        return answer;
    });
    EmulatedD2xx driver(clock);
    driver.attach("FT1", device);
    FTDI_Controller link(driver, clock);

    QCOMPARE(writeImage(link, patternBytes(301)), EXCHANGE_OK);
    QCOMPARE(frames, 10);  // each frame once: nothing was sent for the garbage
    // Nor early: the third frame waits for the real "NEXT", 60 ms after the second frame.
    std::vector<std::int64_t> frameTimes;
    // Keywords do not start with ':' and the end frame has just 3 bytes, so only data frames are
    // left in the list.
    for (const auto& each : device.written()) {
        if (each.bytes.startsWith(':') && each.bytes.size() > 3)
            frameTimes.push_back(each.atMs);
    }
    // Guards the index 2 used in the next line.
    QVERIFY(frameTimes.size() >= 3);
    QVERIFY(frameTimes[2] >= frameTimes[1] + 60);
}

void LinkProtocolTest::versionAndReadRequestsWait500Ms()
{
    LinkFixture fixture;
    fixture.device.setFault(ProgrammingFault::SilentOnRead);
    FTDI_ReadCtrl link(fixture.driver, fixture.clock);
    fixture.device.setRequestObserver([&link, seen = 0](const ProgrammingRequest& r) mutable {
        // Silence after "READ" is not given up within these four tries, so the stop ends the
        // exchange.
        if (r.kind == HostMessageKind::Read && ++seen == 4)
            link.Stop();
    });
    QCOMPARE(readImage(link), EXCHANGE_STOPPED);
    const auto reads = requestTimes(fixture.device, HostMessageKind::Read);
    QCOMPARE(reads.size(), std::size_t{4});
    for (std::size_t i = 1; i < reads.size(); ++i)
        QCOMPARE(reads[i] - reads[i - 1], std::int64_t{500});

    LinkFixture silent;
    silent.device.setFault(ProgrammingFault::SilentOnVersion);
    silent.device.setStoredImage(patternBytes(387));
    FTDI_ReadCtrl reader(silent.driver, silent.clock);
    QCOMPARE(readImage(reader), EXCHANGE_OK);
    auto queries = requestTimes(silent.device, HostMessageKind::Device);
    // The first "READ" is added as a fifth time, so that the wait after the last version query is
    // checked like the waits between queries: 4 queries and 1 "READ" give 4 gaps of 500 ms.
    queries.push_back(requestTimes(silent.device, HostMessageKind::Read).front());
    QCOMPARE(queries.size(), std::size_t{5});
    for (std::size_t i = 1; i < queries.size(); ++i)
        QCOMPARE(queries[i] - queries[i - 1], std::int64_t{500});
}

void LinkProtocolTest::readGivesUpAfterExactly200SilentPolls()
{
    LinkFixture fixture;
    fixture.device.setStoredImage(patternBytes(387));
    fixture.device.setFault(ProgrammingFault::SilentDuringRead);
    FTDI_ReadCtrl link(fixture.driver, fixture.clock);
    QCOMPARE(readImage(link), EXCHANGE_DEVICE_ERROR);
    // 201 polls 10 ms apart after the last "NEXT", in virtual time, then the host's "ERROR".
    const auto lastNext = requestTimes(fixture.device, HostMessageKind::Next).back();
    const auto error = requestTimes(fixture.device, HostMessageKind::Error);
    QCOMPARE(error.size(), std::size_t{1});
    // As with the write, the count has to pass its limit: 201 * 10 ms = 2010 ms.
    QCOMPARE(error.front() - lastNext, std::int64_t{2010});
}

void LinkProtocolTest::readFrameOf35BytesIsTakenAndOf36Ignored()
{
    VirtualClock clock;
    const QByteArray first = patternBytes(35);
    const QByteArray second = patternBytes(36);
    int nexts = 0;
    // Each "NEXT" raises the counter once, in the first of its three branches. The second "NEXT"
    // is answered twice: by a frame with 36 data bytes and, 50 ms later, by one with 3. The end
    // frame contains a zero byte, so its length has to be given explicitly or the string would end
    // there.
    ScriptedDevice device(clock, [&](const QByteArray& written) {
        std::vector<ScriptedDevice::Burst> answer;
        if (written == "PROG_K5T" || written == "READ")
            answer.push_back({0, "READY"});
        else if (written == "DEVICE")
            answer.push_back({0, deviceFrame(QByteArray("\x01\x02\x03", 3))});
        else if (written == "NEXT" && ++nexts == 1)
            answer.push_back({0, deviceFrame(first)});
        else if (written == "NEXT" && nexts == 2)  // too long, ignored; a good one follows
            answer = {{0, deviceFrame(second)}, {50, deviceFrame(second.left(3))}};
        else if (written == "NEXT")
            answer.push_back({0, QByteArray(":\x00\xC6", 3)});
        return answer;
    });
    EmulatedD2xx driver(clock);
    driver.attach("FT1", device);
    FTDI_ReadCtrl link(driver, clock);

    QCOMPARE(readImage(link), EXCHANGE_OK);
    // 35 + 3 = 38 bytes: the 36 of the long frame left no trace.
    QCOMPARE(toByteArray(link.image()), first + second.left(3));
    QCOMPARE(link.versionTextRead(), QStringLiteral("1.2.3"));
    // One "NEXT" for the first frame, one for the long and the good frame together and one for the
    // end: the ignored frame did not cause a further request.
    QCOMPARE(device.timesOf("NEXT").size(), std::size_t{3});
}

void LinkProtocolTest::startWithoutOpenCableIsALinkError()
{
    LinkFixture fixture;
    fixture.driver.detachAll();
    FTDI_Controller link(fixture.driver, fixture.clock);
    // OpenCable is called directly here because writeImage would return before Start, and Start
    // without an open port is the case under test.
    QCOMPARE(link.OpenCable(bytesOf(patternBytes(387))), OPEN_NO_CABLE);
    QCOMPARE(link.Start(), EXCHANGE_LINK_ERROR);

    LinkFixture failing;
    // The port opens, but asking for its status fails. The single knock counted below shows that
    // the exchange had begun and broke off at the first poll instead of knocking again.
    failing.driver.failCall(EmulatedD2xx::Call::GetStatus);
    FTDI_Controller polling(failing.driver, failing.clock);
    QCOMPARE(writeImage(polling, patternBytes(387)), EXCHANGE_LINK_ERROR);
    QCOMPARE(failing.device.requestCount(HostMessageKind::Knock), 1);
}

// The tests need no window system. The moc output is included after this because a class with
// Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(LinkProtocolTest)
#include "tst_link_protocol.moc"
