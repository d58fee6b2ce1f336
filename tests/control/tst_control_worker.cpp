/*
 * Exercises the control link from a queued request through sending, waiting and repeating to the
 * result that the window takes. Bench steps the link by hand on the test's own thread, so time is
 * virtual and each step is repeatable. A fake cable records what is written and plays back
 * scripted answers or driver failures. The last three tests run the real worker thread instead and
 * check that it starts, sleeps, stops and is joined. Throughout, the link has to be started and
 * stepped once before the cable is open.
 */
#include "FakeControlCable.h"
#include "control/ControlTexts.h"
#include "control/FTDI_OstvanCtrl.h"
#include "control/LinkError.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <thread>

using namespace k5t;
using namespace k5t::test;

namespace {

// Bounds the wait in nextResult, so that a result that never comes fails the comparison instead of
// hanging the test.
constexpr int kStepLimit = 2000;

// The control link run step by step on the test's thread, in virtual time, against a scripted
// cable whose device answers as each test says.
struct Bench {
    // Members are built in the order of declaration, and the cable and the link take references to
    // the ones above them, so this order has to stay.
    VirtualClock clock;
    FakeControlCable cable{clock};
    ControlLink link{cable, clock};
    t_ftdi_data element;
    QString text;

    // Gives the cable a device that replies to each packet after delayMs. The stored function
    // captures this, so a Bench must not be copied or moved afterwards.
    void answerEachWith(std::function<Bytes(const Bytes&)> answer, int delayMs = 8)
    {
        cable.responder = [this, answer, delayMs](const Bytes& packet) {
            cable.arrive(answer(packet), delayMs);
        };
    }
    // Steps the link until TakeResult hands out something, as the window's timer would ask.
    int nextResult()
    {
        // Cleared so that a text left from an earlier result cannot satisfy the next comparison.
        text.clear();
        for (int step = 0; step < kStepLimit; ++step) {
            // Asking comes before stepping, so a result already waiting is handed out without any
            // time passing.
            const int result = link.TakeResult(&element, &text);
            if (result != RESULT_NONE)
                return result;
            link.runLinkStep();
        }
        return RESULT_NONE;
    }
    // Unlike nextResult, this takes nothing, so results and errors stay queued in the link for the
    // test to look at.
    void steps(int count)
    {
        for (int step = 0; step < count; ++step)
            link.runLinkStep();
    }
    void start()
    {
        link.StartLink();
        link.runLinkStep();  // opens the cable
    }
};

// Virtual time whose first sleep waits until the test lets it go.
class FirstSleepHeldClock final : public Clock {
public:
    // Time comes from the inner clock, which does not move while the first sleep is held.
    [[nodiscard]] QDateTime now() const override { return m_time.now(); }
    [[nodiscard]] std::int64_t tickMs() const override { return m_time.tickMs(); }
    void sleepMs(int ms) override
    {
        // exchange gives the old value, so only the first caller finds false and stops here; later
        // sleeps pass straight through.
        if (!m_heldOnce.exchange(true)) {
            // Announced before blocking; the other way round the test would wait for a signal that
            // could come only after its own release.
            m_reached.release();
            m_gate.acquire();
        }
        m_time.sleepMs(ms);
    }
    // Gives up after 20 seconds and returns false, so a worker that never sleeps fails the test
    // rather than blocking it.
    [[nodiscard]] bool waitUntilHeld() { return m_reached.tryAcquire(1, 20'000); }
    void release() { m_gate.release(); }

private:
    VirtualClock m_time;
    std::atomic<bool> m_heldOnce{false};
    // Both semaphores start empty, so each side blocks until the other has released.
    QSemaphore m_reached;
    QSemaphore m_gate;
};

// For tests that look at the outputs only; the other fields are fixed fillers.
Bytes stateFor(std::uint8_t outputs)
{
    return stateAnswer(outputs, 0, 1000, 2000);
}

}  // namespace

// Each test builds its own cable, clock and link, so no queue, time or failure carries over to the
// next.
class ControlWorkerTest : public QObject {
    Q_OBJECT

private slots:
    void stateAnswerReachesTheWindow()
    {
        Bench bench;
        bench.answerEachWith([](const Bytes&) { return stateAnswer(0x84, 0x80, 4700, 65535); });
        bench.start();
        // Opening sets the timeouts: reads may block for 50 ms, writes for 4 ms.
        QCOMPARE(bench.cable.readTimeoutMs, 50U);
        QCOMPARE(bench.cable.writeTimeoutMs, 4U);
        bench.link.RequestState();
        QCOMPARE(bench.link.PendingCount(), 1);

        bench.text = QStringLiteral("untouched");
        int result = RESULT_NONE;
        // Written out instead of calling nextResult, which would clear the text whose survival is
        // checked below.
        for (int step = 0; step < 100 && result == RESULT_NONE; ++step) {
            bench.link.runLinkStep();
            result = bench.link.TakeResult(&bench.element, &bench.text);
        }
        QCOMPARE(result, 1);
        QCOMPARE(bench.text, QStringLiteral("untouched"));  // a state answer logs nothing
        QCOMPARE(bench.element.data_len, 6);
        // Low byte first: 0x5C | 0x12 << 8 is 0x125C, which is 4700. The shift binds tighter than
        // the OR.
        QCOMPARE(bench.element.data[2] | bench.element.data[3] << 8, 4700);
        QCOMPARE(bench.link.OutputsState(), 0x84);
        QCOMPARE(bench.link.PendingCount(), 0);
        QCOMPARE(bench.cable.written, (std::vector<Bytes>{{0x52, 0x01, 0xAD}}));
    }

    void unansweredCommandIsSentAsOftenAsItsAttempts_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("sends");
        QTest::newRow("state request") << int(CMD_GET_STATE) << 3;
        QTest::newRow("key request") << int(CMD_GET_KEY) << 3;
        QTest::newRow("set outputs") << int(CMD_SET_OUTPUTS) << 1;
    }
    void unansweredCommandIsSentAsOftenAsItsAttempts()
    {
        QFETCH(int, command);
        QFETCH(int, sends);
        Bench bench;
        bench.start();
        if (command == CMD_GET_STATE)
            bench.link.RequestState();
        else if (command == CMD_GET_KEY)
            bench.link.RequestKey();
        else
            bench.link.SetOutput(kRelay1Bit, true);
        // This request shows that a timeout drops only the command in front: one is still pending
        // at the end, and no packet of it has been written.
        bench.link.RequestState();  // queued behind it; stays queued

        QCOMPARE(bench.nextResult(), RESULT_ERROR);
        QCOMPARE(bench.text, QStringLiteral("Таймаут ожидания ответа, cmd = %1").arg(command));
        // The two counts together show that every packet written was the command under test.
        QCOMPARE(int(bench.cable.written.size()), sends);
        QCOMPARE(bench.cable.countWritten(std::uint8_t(command)), sends);
        // Each send again comes only after the 200 ms answer timeout, and not much later.
        for (std::size_t i = 1; i < bench.cable.writtenAtMs.size(); ++i) {
            // Three sends give two gaps to check; a command sent once gives none and the loop does
            // not run.
            const std::int64_t gap = bench.cable.writtenAtMs[i] - bench.cable.writtenAtMs[i - 1];
            QVERIFY2(gap > 200 && gap <= 210, qPrintable(QString::number(gap)));
        }
        QCOMPARE(bench.link.PendingCount(), 1);
    }

    void outputCommandCarriesTheWholeByte()
    {
        Bench bench;
        // Plays a device with SIM select on that acknowledges any other command with an empty
        // answer of code 3.
        bench.answerEachWith([](const Bytes& packet) {
            return packet[1] == CMD_GET_STATE ? stateFor(0x80) : answerPacket(3, {});
        });
        bench.start();
        // The link first has to learn the outputs from the device, since the next command changes
        // one bit of what it knows.
        bench.link.RequestState();
        QCOMPARE(bench.nextResult(), 1);
        QCOMPARE(bench.link.OutputsState(), 0x80);

        // Bit 0 joins the known 0x80, so the packet carries 0x80 | 0x01 = 0x81. Sending only the
        // changed bit would switch the SIM select off.
        bench.link.SetOutput(kRelay1Bit, true);
        QCOMPARE(bench.link.OutputsState(), 0x81);  // at once, before the device has it
        QCOMPARE(bench.nextResult(), 3);
        QCOMPARE(bench.cable.written.back(), (Bytes{0x52, 0x03, 0x81, 0x2A}));
        QCOMPARE(bench.text, QStringLiteral("Установлено значение выходов: 81 "));

        // Clears 0x80 and keeps the relay: 0x81 becomes 0x01. The checksum follows, as 0x52 + 0x03
        // + 0x01 + 0xAA = 0x100.
        bench.link.SetSimSelect(false);
        QCOMPARE(bench.nextResult(), 3);
        QCOMPARE(bench.cable.written.back(), (Bytes{0x52, 0x03, 0x01, 0xAA}));
    }

    // SetOutput changes the link's own byte at once, ahead of the device. A state answer then
    // replaces the whole byte: 0x02 becomes 0x10 and not 0x12, even though the output command is
    // still unanswered.
    void stateAnswerOverridesBitsTheDeviceHasNotApplied()
    {
        Bench bench;
        bench.start();
        bench.link.SetOutput(kBuzzerBit, true);
        bench.link.RequestState();
        QCOMPARE(bench.link.OutputsState(), 0x02);
        bench.cable.arrive(stateFor(0x10), 5);  // the device still reports its old outputs
        QCOMPARE(bench.nextResult(), 1);
        QCOMPARE(bench.link.OutputsState(), 0x10);
    }

    // A device error counts as the answer to the command being awaited, so three pending commands
    // become two. The rest are dropped only when the error is taken, together with any results
    // still queued.
    void deviceErrorEmptiesBothQueues()
    {
        Bench bench;
        bench.answerEachWith([](const Bytes&) { return answerPacket(0xFF, {2}); });
        bench.start();
        bench.link.RequestKey();
        bench.link.RequestState();
        bench.link.RequestState();
        bench.steps(5);
        QCOMPARE(bench.link.PendingCount(), 2);  // the error ended the wait

        QCOMPARE(bench.nextResult(), RESULT_ERROR);
        QCOMPARE(bench.text, QStringLiteral("Ошибка: Не допустимый параметр команды"));
        QCOMPARE(bench.element.cmd, ANS_ERROR);
        // The first data byte is the device's error code, from which the text above is made.
        QCOMPARE(bench.element.data[0], 2);
        QCOMPARE(bench.link.PendingCount(), 0);
        QCOMPARE(bench.link.TakeResult(&bench.element, &bench.text), RESULT_NONE);
    }

    // An answer to some other command is still handed to the window, but the awaited command stays
    // pending until its own answer or its timeout.
    void answerToAnotherCommandDoesNotEndTheWait()
    {
        Bench bench;
        bench.start();
        bench.link.RequestState();
        bench.steps(1);
        // No responder is set, so this is the only answer the link gets.
        bench.cable.arrive(answerPacket(3, {}), 2);
        QCOMPARE(bench.nextResult(), 3);
        QCOMPARE(bench.link.PendingCount(), 1);  // still awaiting the state answer
    }

    void droppedAnswersReachNobody_data()
    {
        QTest::addColumn<Bytes>("answer");
        Bytes wrongSum = stateFor(0);
        wrongSum.back() ^= 0x40;
        QTest::newRow("wrong checksum") << wrongSum;
        QTest::newRow("unknown code") << answerPacket(7, {});
        // This is the state request itself, as if echoed. Its bytes sum to 0x100, so the checksum
        // holds and the header is what refuses it.
        QTest::newRow("not an answer") << Bytes{0x52, 0x01, 0xAD};
    }
    void droppedAnswersReachNobody()
    {
        QFETCH(Bytes, answer);
        Bench bench;
        bench.answerEachWith([answer](const Bytes&) { return answer; });
        bench.start();
        bench.link.RequestState();
        // A refused answer does not end the wait, so all three sends run out exactly as with a
        // silent device.
        QCOMPARE(bench.nextResult(), RESULT_ERROR);
        QCOMPARE(bench.text, QStringLiteral("Таймаут ожидания ответа, cmd = 1"));
        QCOMPARE(bench.cable.written.size(), std::size_t{3});
    }

    void restartClosesReopensAndEmptiesTheQueues()
    {
        Bench bench;
        bench.start();
        bench.link.RequestState();
        bench.steps(2);
        // Brings in a state answer while the request is out, and the key request below adds a
        // command, so the restart has old traffic to clear.
        bench.cable.arrive(stateFor(0), 0);
        bench.steps(2);
        bench.link.RequestKey();
        // Stopped and started again before the worker noticed: the restart still reopens.
        bench.link.StopLink();
        bench.link.StartLink();
        // Checked before any step: the queues are already empty when StartLink returns and do not
        // wait for the worker.
        QCOMPARE(bench.link.PendingCount(), 0);
        QCOMPARE(bench.link.TakeResult(&bench.element, &bench.text), RESULT_NONE);
        bench.steps(2);
        QCOMPARE(bench.cable.closes, 1);
        QCOMPARE(bench.cable.opens, 2);
        QVERIFY(bench.link.isCableOpen());

        // StopLink only asks; the cable is closed in the next step.
        bench.link.StopLink();
        bench.steps(1);
        QVERIFY(!bench.link.isCableOpen());
        QCOMPARE(bench.cable.closes, 2);
    }

    void takeResultWithNothingLeavesTheText()
    {
        Bench bench;
        bench.start();
        bench.text = QStringLiteral("как было");
        QCOMPARE(bench.link.TakeResult(&bench.element, &bench.text), RESULT_NONE);
        QCOMPARE(bench.text, QStringLiteral("как было"));
        // With nothing to hand out, a null element or text is accepted and gives the same result.
        QCOMPARE(bench.link.TakeResult(nullptr, &bench.text), RESULT_NONE);
        QCOMPARE(bench.link.TakeResult(&bench.element, nullptr), RESULT_NONE);
    }

    void openFailuresAreReportedAndRetried_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("text");
        QTest::newRow("no cable, a command pending")
            << false << true << QStringLiteral("Кабель FTDI не найден.");
        // Without a cable the error result comes in either case, but its text stays empty unless a
        // command was waiting.
        QTest::newRow("no cable, nothing pending") << false << false << QString();
        QTest::newRow("open fails") << true << false
                                    << QStringLiteral(
                                           "Драйвер FTDI не отвечает. Проверьте наличие драйвера и "
                                           "перезапустите программу.");
    }
    void openFailuresAreReportedAndRetried()
    {
        QFETCH(bool, attached);
        QFETCH(bool, pending);
        QFETCH(QString, text);
        Bench bench;
        bench.cable.attached = attached;
        // Set for every row, though it matters only where a cable is attached; otherwise the
        // missing cable decides the text.
        bench.cable.failing.insert(FakeControlCable::Call::Open);
        bench.link.StartLink();
        if (pending)
            bench.link.RequestState();
        bench.link.runLinkStep();
        // A single step sits out the whole pause, so the next one can try again at once.
        QCOMPARE(bench.clock.tickMs(), 3000);  // waited out the retry pause
        QCOMPARE(bench.link.TakeResult(&bench.element, &bench.text), RESULT_ERROR);
        QCOMPARE(bench.text, text);

        // Once the cable is there, the next step opens it without another StartLink, and no old
        // error is left behind.
        bench.cable.attached = true;
        bench.cable.failing.clear();
        bench.link.runLinkStep();
        QVERIFY(bench.link.isCableOpen());
        QCOMPARE(bench.link.TakeResult(&bench.element, &bench.text), RESULT_NONE);
    }

    void driverFailuresPauseTrafficUntilTaken_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("write, status 3")
            << int(FakeControlCable::Call::Write) << 3
            << QStringLiteral(
                   "Подключено более одного кабеля FTDI. Программирование возможно "
                   "только через один подключенный кабель");
        // This status has no text of its own, yet the error is still reported and still pauses the
        // traffic.
        QTest::newRow("status call, status 4")
            << int(FakeControlCable::Call::Status) << 4 << QString();
        QTest::newRow("read, status 1")
            << int(FakeControlCable::Call::Read) << 1
            << QStringLiteral(
                   "Драйвер FTDI не отвечает. Проверьте наличие драйвера и "
                   "перезапустите программу.");
    }
    void driverFailuresPauseTrafficUntilTaken()
    {
        QFETCH(int, call);
        QFETCH(int, status);
        QFETCH(QString, text);
        Bench bench;
        bench.start();
        // Set after start, so that opening succeeds and the failure falls into running traffic.
        bench.cable.failing.insert(FakeControlCable::Call(call));
        bench.cable.failureStatus = FtStatus(status);
        // Reception reads only when bytes are waiting, so without this the failing read would
        // never be called.
        bench.cable.arrive(stateFor(0), 1);
        bench.link.RequestState();
        bench.steps(3);
        // Taken as a baseline because the rows fail at different calls; what matters is that the
        // key request queued below adds no packet.
        const std::size_t writtenBefore = bench.cable.written.size();
        bench.link.RequestKey();
        bench.steps(20);
        QCOMPARE(bench.cable.written.size(), writtenBefore);  // paused

        QCOMPARE(bench.link.TakeResult(&bench.element, &bench.text), RESULT_ERROR);
        QCOMPARE(bench.text, text);
        QVERIFY(bench.link.isCableOpen());  // the same handle goes on once the error is taken
        QCOMPARE(bench.cable.opens, 1);
    }

    // A pass that did not sleep would keep the worker thread at full load while nothing happens.
    // With no bytes waiting, the link must not read either.
    void idleLinkWaitsInsteadOfSpinning()
    {
        Bench bench;
        bench.start();
        const std::int64_t before = bench.clock.tickMs();
        bench.steps(100);
        // Every idle pass blocks a few milliseconds of (virtual) time rather than yielding at once.
        QVERIFY(bench.clock.tickMs() - before >= 100);
        QCOMPARE(bench.cable.reads, 0);
    }

    void workerThreadRunsTheLinkAndIsJoined()
    {
        VirtualClock cableClock;
        FakeControlCable cable(cableClock);
        // The answer comes without delay, because the worker sleeps on the real clock and that
        // does not move cableClock.
        cable.responder = [&](const Bytes&) { cable.arrive(stateFor(0x81)); };
        RealClock clock;
        {
            // The inner block ends the worker before the counts are read. Its destructor joins the
            // thread, so the close has happened by then, and one close shows that stopping and
            // destroying do not both close the cable.
            FTDI_OstvanCtrl worker(cable, clock);
            worker.StartLink();
            worker.RequestState();
            t_ftdi_data element;
            QString text;
            int result = RESULT_NONE;
            // Polls for up to five seconds, Qt's default, since the result comes from another
            // thread.
            QVERIFY(QTest::qWaitFor(
                [&] { return (result = worker.TakeResult(&element, &text)) != RESULT_NONE; }));
            QCOMPARE(result, 1);
            QCOMPARE(worker.OutputsState(), 0x81);
            worker.StopLink();
        }
        QCOMPARE(cable.opens, 1);
        QCOMPARE(cable.closes, 1);
    }

    // In virtual time every sleep of the thread shows as time passing: a stopped worker must show
    // none, before its first start and after a stop, yet wake at once when started.
    void stoppedWorkerThreadSleepsUntilStarted()
    {
        VirtualClock clock;
        FakeControlCable cable(clock);
        cable.responder = [&](const Bytes&) { cable.arrive(stateFor(0x01)); };
        FTDI_OstvanCtrl worker(cable, clock);
        // Waits in real time to give the thread a chance to do something wrong; any sleep of it
        // would move the virtual clock.
        QTest::qWait(50);
        QCOMPARE(clock.tickMs(), 0);

        worker.StartLink();
        worker.RequestState();
        t_ftdi_data element;
        QString text;
        QVERIFY(QTest::qWaitFor([&] { return worker.TakeResult(&element, &text) == 1; }));
        worker.StopLink();
        // The worker closes the cable on its own thread some time after StopLink returns, so this
        // is polled before the time is noted.
        QTRY_COMPARE(cable.closes, 1);
        const std::int64_t stoppedAt = clock.tickMs();
        QTest::qWait(50);
        QCOMPARE(clock.tickMs(), stoppedAt);
    }

    // With no cable the worker waits 3 s between tries; going away, it must not sit out the rest
    // of that wait: the step under way is the last.
    void workerDestroyedWhileOpeningEndsPromptly()
    {
        VirtualClock cableClock;
        FakeControlCable cable(cableClock);
        cable.attached = false;
        FirstSleepHeldClock clock;
        // Held by pointer so that the test can choose the moment of destruction.
        auto worker = std::make_unique<FTDI_OstvanCtrl>(cable, clock);
        // If the check below fails, the test returns early. Declared after worker, this guard runs
        // before the worker's destructor, which would otherwise join a thread still held at the
        // gate. A second release on the normal path does no harm.
        const auto letGoOnFailure = qScopeGuard([&clock] { clock.release(); });
        worker->StartLink();
        QVERIFY(clock.waitUntilHeld());  // in the first step of the wait after a failed open
        const std::int64_t stoppedAt = clock.tickMs();
        // reset() clears the pointer before deleting, so the thread needs its own copy. The object
        // outlives its last look, because the destructor cannot finish its join until the release
        // that follows.
        const FTDI_OstvanCtrl* going = worker.get();
        std::thread releaser([&clock, going] {
            while (going->IsLinkRunning())  // until the destructor has asked the link to stop
                std::this_thread::yield();
            clock.release();
        });
        // Blocks in the destructor until the held sleep is let go, which is why the release comes
        // from another thread.
        worker.reset();
        releaser.join();
        // Only the held sleep of 100 ms has passed, and not the remaining 2900 ms of the retry
        // pause.
        QCOMPARE(clock.tickMs() - stoppedAt, std::int64_t{100});
    }
};

QTEST_GUILESS_MAIN(ControlWorkerTest)
#include "tst_control_worker.moc"
