#include "control/ControlDisplay.h"
#include "control/ControlLink.h"
#include "control/ControlSessionRecorder.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"

#include <QTest>

using namespace k5t;

namespace {

constexpr OneWireId kBoundKey{0x01, 0x4D, 0x3C, 0x2B, 0x1A, 0x00, 0x00, 0x5E};
constexpr OneWireId kStrangerKey{0x01, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x77};
constexpr int kBoundSubscriber = 3;

Card cardWithOneKey()
{
    Card card;
    card.deviceCode = 4711;
    card.keys[1].state = 1;
    card.keys[1].subscriber = kBoundSubscriber;
    card.keys[1].code = keyCodeFromOneWireId(kBoundKey);
    return card;
}

// A check as the control window runs it, in virtual time against the emulated device: the link is
// stepped by hand and every result taken goes to the recorder, as the window's timer hands it.
struct ScriptedCheck {
    VirtualClock clock;
    ControlDevice device{clock};
    EmulatedD2xx cable{clock};
    ControlLink link{cable, clock};
    ControlSessionRecorder recorder{cardWithOneKey(), 7, nowMs()};

    ScriptedCheck()
    {
        cable.attach("FTCTRL01", device, "K5T control cable");
        link.StartLink();
        link.runLinkStep();  // the cable opens
    }
    qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }

    void settle()
    {
        for (int round = 0; round < 400; ++round) {
            link.runLinkStep();
            recorder.take(takeControlResult(link, clock), nowMs());
            if (link.PendingCount() == 0 && round > 2)
                break;
        }
        for (int tick = 0; tick < 10; ++tick)
            recorder.take(takeControlResult(link, clock), nowMs());
    }
    // Asks for the state a second after the last step; gives when it asked and when all was taken.
    std::pair<qint64, qint64> state()
    {
        clock.advanceMs(1000);
        const qint64 asked = nowMs();
        link.RequestState();
        settle();
        return {asked, nowMs()};
    }
    void setOutput(int bit, bool on)
    {
        link.SetOutput(bit, on);
        recorder.outputsCommanded(link.OutputsState(), static_cast<std::uint8_t>(1u << bit),
                                  nowMs());
        settle();
    }
    qint64 startMs = nowMs();
};

}  // namespace

class ControlSessionTest : public QObject {
    Q_OBJECT

private slots:
    void onlyChangesOfTheLoopsAndSimAreKept()
    {
        ScriptedCheck check;
        check.device.setLoopOhms(1, 4700);
        check.device.setLoopOhms(2, 2200);
        for (int i = 0; i < 3; ++i)
            check.state();
        check.device.setLoopOhms(1, 65535);
        const auto [askedOpen, tookOpen] = check.state();
        check.state();
        check.device.setLoopOhms(1, 4700);
        check.state();

        const ControlSession& session = check.recorder.session();
        QCOMPARE(session.answers, 6);
        QCOMPARE(session.loops.size(), std::size_t(3));
        QCOMPARE(session.loops[0].ohms, (std::array<std::uint16_t, 2>{4700, 2200}));
        QCOMPARE(session.loops[1].ohms, (std::array<std::uint16_t, 2>{65535, 2200}));
        QVERIFY(session.loops[1].atMs >= askedOpen && session.loops[1].atMs <= tookOpen);
        QCOMPARE(session.loops[2].ohms, (std::array<std::uint16_t, 2>{4700, 2200}));
        QCOMPARE(session.sims.size(), std::size_t(1));
        QCOMPARE(session.sims[0].sim, 1);
        QCOMPARE(session.row, 7);
        QCOMPARE(session.deviceCode, 4711u);
        QVERIFY(session.problems.empty());
    }

    // Relay 1 goes through; the buzzer command meets a silent device (one send, then the time-out)
    // and the device never switches it, so no state answer confirms it. SIM 2 is confirmed too.
    void outputsConfirmedOrNotAndTheTimeOut()
    {
        ScriptedCheck check;
        check.state();
        check.setOutput(kRelay1Bit, true);
        const auto [askedRelay, tookRelay] = check.state();

        check.device.setSilent(true);
        check.setOutput(kBuzzerBit, true);
        check.device.setSilent(false);
        check.device.setOutputs(0x01);  // the buzzer did not take the command
        check.state();
        check.setOutput(kSimSelectBit, true);
        check.state();
        check.state();

        const ControlSession& session = check.recorder.session();
        QCOMPARE(session.outputs.size(), std::size_t(3));
        QCOMPARE(session.outputs[0].outputs, std::uint8_t(0x01));
        QCOMPARE(session.outputs[0].bits, std::uint8_t(0x01));
        QVERIFY(session.outputs[0].confirmedAtMs);
        QVERIFY(*session.outputs[0].confirmedAtMs >= askedRelay);
        QVERIFY(*session.outputs[0].confirmedAtMs <= tookRelay);
        QCOMPARE(session.outputs[1].outputs, std::uint8_t(0x03));
        QVERIFY(!session.outputs[1].confirmedAtMs);
        QVERIFY(session.outputs[2].confirmedAtMs);
        QCOMPARE(session.sims.size(), std::size_t(2));
        QCOMPARE(session.sims[1].sim, 2);

        QCOMPARE(session.problems.size(), std::size_t(1));
        QCOMPARE(session.problems[0].text, QStringLiteral("Таймаут ожидания ответа, cmd = 3"));
        QVERIFY(session.problems[0].timeout);
        QCOMPARE(session.problems[0].count, 1);
    }

    void keysWithTheirSubscriberOrNone()
    {
        ScriptedCheck check;
        check.device.touchKey(kBoundKey);
        check.state();  // flags the key; the recorder's caller asks for it as the window does
        check.device.touchKey(kStrangerKey);
        check.state();
        check.device.touchKey(kBoundKey);
        check.state();

        const ControlSession& session = check.recorder.session();
        QCOMPARE(session.keys.size(), std::size_t(3));
        QCOMPARE(session.keys[0].code, keyCodeFromOneWireId(kBoundKey));
        QCOMPARE(session.keys[0].subscriber, kBoundSubscriber);
        QCOMPARE(session.keys[1].code, keyCodeFromOneWireId(kStrangerKey));
        QCOMPARE(session.keys[1].subscriber, 0);
        QCOMPARE(session.keys[2].subscriber, kBoundSubscriber);
    }

    // The same text again is counted, not repeated; device errors are not time-outs.
    void errorTextsAreCounted()
    {
        ScriptedCheck check;
        check.link.SetOutputs(0x20);  // a bit the device refuses
        check.settle();
        check.link.SetOutputs(0x40);
        check.settle();
        check.device.setSilent(true);
        check.state();
        check.device.setSilent(false);
        check.recorder.finish(check.nowMs());

        const ControlSession& session = check.recorder.session();
        QCOMPARE(session.problems.size(), std::size_t(2));
        QCOMPARE(session.problems[0].text,
                 QStringLiteral("Ошибка: Не допустимый параметр команды"));
        QCOMPARE(session.problems[0].count, 2);
        QVERIFY(!session.problems[0].timeout);
        QCOMPARE(session.problems[1].text, QStringLiteral("Таймаут ожидания ответа, cmd = 1"));
        QVERIFY(session.problems[1].timeout);
        QCOMPARE(session.startedAtMs, check.startMs);
        QCOMPARE(session.endedAtMs, check.nowMs());
    }
};

QTEST_GUILESS_MAIN(ControlSessionTest)
#include "tst_control_session.moc"
