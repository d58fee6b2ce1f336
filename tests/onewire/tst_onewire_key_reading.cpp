/*
 * Checks how repeated reads of one 1-Wire key add up to a confirmed key, first on the counter
 * alone with made-up ticks, then through readConfirmedKey on an emulated reader and a virtual
 * clock. The tests share no state beyond two constant keys. A read that is meant to block runs on
 * a second thread, while the test thread waits until it is pending and then stops it. Outcomes are
 * checked along with the number of closes, since a port that was opened must be closed however the
 * reading ends.
 */
#include "emulator/OneWireEmulator.h"
#include "platform/Clock.h"
#include "platform/OneWireIdentifier.h"
#include "platform/OneWireKeyConfirmation.h"
#include "platform/OneWireKeyReading.h"

#include <QTest>

#include <future>

using namespace k5t;

namespace {

const OneWireId kKeyA = makeOneWireIdentifier(0x01, 0x0000'00A1'A2A3ULL);
const OneWireId kKeyB = makeOneWireIdentifier(0x01, 0x0000'00B1'B2B3ULL);

// Key A with another family code and check byte: the same key as far as counting goes.
OneWireId keyAInOtherFamily()
{
    OneWireId id = kKeyA;
    id[0] = 0x33;
    // Flipping all eight bits makes the check byte differ from key A's, whatever value that has.
    id[7] ^= 0xFF;
    return id;
}

// "A@1000": key A read at tick 1000; "a@..": key A as another family; "B@..": key B.
OneWireId keyNamed(QChar name)
{
    if (name == u'a')
        return keyAInOtherFamily();
    return name == u'B' ? kKeyB : kKeyA;
}

}  // namespace

class TestKeyReading : public QObject {
    Q_OBJECT

private slots:
    void confirmationCounts_data()
    {
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QList<int>>("counts");

        // From a count of 2 on, a read counts when it comes more than 300 ms after the last
        // counted one: 305 - 5 = 300 leaves the count at 2, 306 raises it and becomes the new
        // start, so 606 is too early and 607 counts.
        QTest::newRow("second read counts at once, later ones 300 ms apart")
            << QStringList{"A@5", "A@5", "A@200", "A@305", "A@306", "A@606", "A@607"}
            << QList<int>{1, 2, 2, 2, 3, 3, 4};
        QTest::newRow("another key starts afresh")
            << QStringList{"A@0", "A@0", "B@1000", "B@1000", "B@1400", "B@1800", "B@2200"}
            << QList<int>{1, 2, 0, 1, 2, 3, 4};
        // The B reads at 1100 and 1150 set the count to 0 and 1 without moving the tick kept from
        // A@1000. So B@1200, 200 ms on, does not count and B@1301, 301 ms on, does; measured from
        // 1150 it would be 151 ms and fail.
        QTest::newRow("reset keeps the last counted tick")
            << QStringList{"A@1000", "A@1000", "B@1100", "B@1150", "B@1200", "B@1301"}
            << QList<int>{1, 2, 0, 1, 1, 2};
        QTest::newRow("family code and check byte are ignored")
            << QStringList{"A@0", "a@0", "A@400", "a@800"} << QList<int>{1, 2, 3, 4};
        // 4294967396 is 2^32 + 100. Cut to 32 bits it is 100, yet the unsigned difference from
        // 4294967000 is still 396 ms, so the read counts.
        QTest::newRow("tick wraps past 32 bits")
            << QStringList{"A@4294967000", "A@4294967000", "A@4294967396"} << QList<int>{1, 2, 3};
    }

    void confirmationCounts()
    {
        QFETCH(QStringList, reads);
        QFETCH(QList<int>, counts);

        OneWireKeyConfirmation confirmation;
        QList<int> seen;
        for (const QString& read : reads)
            seen.append(confirmation.addRead(keyNamed(read.at(0)), read.mid(2).toLongLong()));
        QCOMPARE(seen, counts);
        QCOMPARE(confirmation.confirmed(), counts.last() == 4);
    }

    void fourSpacedReadsConfirmTheKey()
    {
        EmulatedOneWire reader;
        VirtualClock clock;
        for (int i = 0; i < 4; ++i) {
            reader.touch(kKeyA);
            reader.reportNoKey();  // "no key" answers in between change nothing
        }
        std::atomic<bool> stop{false};
        QList<int> shown;
        // The callback also runs after a "no key" answer, with the count unchanged. Each call
        // moves the clock 301 ms, which puts key reads 602 ms apart. The fourth count ends the
        // reading, so the last queued answer brings no eighth call.
        const KeyReadResult result = readConfirmedKey(reader, clock, stop, [&](int count) {
            shown.append(count);
            clock.advanceMs(301);
        });
        QCOMPARE(result.outcome, KeyReadOutcome::Confirmed);
        QVERIFY(result.identifier == kKeyA);
        QCOMPARE(shown, (QList<int>{1, 1, 2, 2, 3, 3, 4}));
        QCOMPARE(reader.opens(), 1);
        QCOMPARE(reader.closes(), 1);
    }

    void readerFailures_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<int>("readResult");
        QTest::addColumn<int>("closes");

        QTest::newRow("no reader") << 0 << true << 3 << 0;
        // The expected closes follow the result of the open, not the number of ports: a handle
        // that was given out is closed even when no port was listed.
        QTest::newRow("no port found, but the open gives a handle: closed") << 0 << false << 3 << 1;
        QTest::newRow("open fails") << 1 << true << 3 << 0;
        QTest::newRow("read fails") << 1 << false << 1 << 1;
        QTest::newRow("read reports an unknown result") << 1 << false << 77 << 1;
    }

    void readerFailures()
    {
        QFETCH(int, ports);
        QFETCH(bool, openFails);
        QFETCH(int, readResult);
        QFETCH(int, closes);

        EmulatedOneWire reader;
        reader.setPortCount(ports);
        reader.setOpenFails(openFails);
        reader.touch(kKeyA);
        reader.failRead(readResult);
        VirtualClock clock;
        std::atomic<bool> stop{false};
        const KeyReadResult result = readConfirmedKey(reader, clock, stop, [](int) {});
        QCOMPARE(result.outcome, KeyReadOutcome::ReaderError);
        QCOMPARE(reader.closes(), closes);
        QCOMPARE(reader.openPorts(), 0);
    }

    void stopEndsABlockedRead()
    {
        EmulatedOneWire reader;
        VirtualClock clock;
        std::atomic<bool> stop{false};
        auto reading = std::async(
            std::launch::async, [&] { return readConfirmedKey(reader, clock, stop, [](int) {}); });
        QTRY_VERIFY(reader.readPending());
        // The flag is set before the read is released; the other way round, the reading thread
        // could see a failed read with no stop requested and report a reader error.
        stop = true;
        reader.StopAll1WireOperations();
        // The stopped read reports a failure; that is the stop, not a reader fault.
        QCOMPARE(reading.get().outcome, KeyReadOutcome::Stopped);
        QCOMPARE(reader.closes(), 1);
    }

    void stopBeforeTheFirstReadReadsNothing()
    {
        EmulatedOneWire reader;
        reader.touch(kKeyA);
        VirtualClock clock;
        std::atomic<bool> stop{true};
        QCOMPARE(readConfirmedKey(reader, clock, stop, [](int) {}).outcome,
                 KeyReadOutcome::Stopped);
        // The port is still opened and closed once; the flag is looked at before a read starts.
        QCOMPARE(reader.readsStarted(), 0);
        QCOMPARE(reader.closes(), 1);
    }

    void heldKeyIsReportedUntilReleased()
    {
        EmulatedOneWire reader;
        const KeyCode expected = keyCodeFromOneWireId(demoKeyIdentifier());
        reader.holdKey(demoKeyIdentifier(), std::chrono::milliseconds(60'000),
                       std::chrono::milliseconds(1));
        const std::int32_t handle = reader.Open1WirePort(0);
        OneWireId read{};
        QCOMPARE(reader.Read1WireBlocking(handle, read), kOneWireKeyRead);
        QCOMPARE(keyCodeFromOneWireId(read), expected);
        QCOMPARE(reader.Read1WireBlocking(handle, read), kOneWireKeyRead);

        // Taken off the reader: a read now waits, as for any reader with no key on it, through
        // many of the repeats that reported the key, until it is stopped.
        reader.holdKey(demoKeyIdentifier(), std::chrono::milliseconds(0),
                       std::chrono::milliseconds(1));
        auto reading = std::async(std::launch::async, [&reader, handle] {
            OneWireId after{};
            return reader.Read1WireBlocking(handle, after);
        });
        QTRY_VERIFY(reader.readPending());
        // 50 ms spans about fifty of the 1 ms repeats, so a key that was still held would have
        // ended the read by now.
        QTest::qWait(50);
        QVERIFY(reader.readPending());
        reader.StopAll1WireOperations();
        QCOMPARE(reading.get(), kOneWireStopped);
    }
};

QTEST_GUILESS_MAIN(TestKeyReading)
#include "tst_onewire_key_reading.moc"
