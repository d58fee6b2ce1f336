// The window's flow on emulated devices in real time: what each step does with the card, the
// device of another generation, the silent device, the cable lost in the write, a loop that never
// goes to alarm, a key the card does not hold, and the window closed in the middle of the walk
// test.
#include "FlowBench.h"
#include "data/CardDatabase.h"
#include "data/CardFixtures.h"
#include "data/Text1251.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"
#include "emulator/ProgrammingDevice.h"
#include "emulator/SampleDeviceImage.h"
#include "platform/Clock.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

// The installer's answer for each output (and SIM 2) as the flow holds it on, until none is held
// any more; the titles in the order they were held.
QStringList answerEachHeld(CommissioningFlow& flow, bool works)
{
    QStringList held;
    for (;;) {
        (void)QTest::qWaitFor([&flow] { return flow.heldItem() != nullptr || !flow.isRunning(); },
                              4000);
        if (flow.heldItem() == nullptr)
            return held;
        held << flow.heldItem()->title;
        flow.answerHeld(works);
    }
}

// The loop opened until the flow has seen it, then closed again.
void openAndClose(FlowBench& bench, CommissioningFlow& flow, int loop, bool close = true)
{
    const QString title = QStringLiteral("Шлейф %1").arg(loop);
    bench.control.setLoopOhms(loop, 65535);
    QTRY_VERIFY_WITH_TIMEOUT(checklistItem(flow, title)->seen.contains(QStringLiteral("обрыв")),
                             5000);
    if (!close)
        return;
    bench.control.setLoopOhms(loop, 4700);
    QTRY_COMPARE_WITH_TIMEOUT(checklistItem(flow, title)->status.state, StepState::Passed, 5000);
}

}  // namespace

class CommissioningFlowTest : public QObject {
    Q_OBJECT

private slots:
    // Unsaved edits stop the flow until saved; the saved card then goes through the editor's
    // own checks, and a failure waits for the editor, its field shown there.
    void theCardStepAsksBeforeAnythingReachesTheDevice_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("failedField");
        QTest::addColumn<QString>("said");
        QTest::newRow("an empty access point")
            << QStringLiteral("apn1") << QString() << QStringLiteral("APN1Edit")
            << QStringLiteral("Точка доступа 1");
        QTest::newRow("port 80") << QStringLiteral("serverPort1") << QStringLiteral("80")
                                 << QStringLiteral("Port1GsmEdit")
                                 << QStringLiteral("Порт ЛУВЕ (WAN1)");
    }
    void theCardStepAsksBeforeAnythingReachesTheDevice()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, failedField);
        QFETCH(QString, said);
        FlowBench bench;
        bench.unsavedEdits = true;
        Card broken = bench.database.card(kFlowSlot);
        if (field == QStringLiteral("apn1"))
            setFieldText(broken.apn1, value);
        else
            setFieldText(broken.serverPort1, value);
        bench.savedEdits = broken;
        auto flow = bench.flow();
        flow->start();
        QCOMPARE(flow->question(), FlowQuestion::SaveEdits);
        QVERIFY(!flow->deviceBusy());

        flow->saveEditsAndGoOn();
        QCOMPARE(flow->question(), FlowQuestion::FixCard);
        QCOMPARE(stateOf(*flow, CommissioningStep::Card), StepState::Failed);
        QVERIFY2(flow->progress().status(CommissioningStep::Card).reason.contains(said),
                 qPrintable(flow->progress().status(CommissioningStep::Card).reason));
        QCOMPARE(bench.shownFields, QStringList{failedField});
        QVERIFY(!flow->deviceBusy());
        QVERIFY(bench.programming.requestLog().empty());
        flow->fixInEditor();
        QCOMPARE(bench.fixes, 1);
    }

    // The device runs the card's firmware: read, write, read-back, «Записано и проверено»,
    // and the card is stamped; each job is in the journal.
    void aMatchingDeviceIsWrittenAndVerified()
    {
        FlowBench bench;
        auto flow = bench.flow();
        flow->start();
        QTRY_COMPARE_WITH_TIMEOUT(flow->question(), FlowQuestion::Jumper, 30000);
        QCOMPARE(stateOf(*flow, CommissioningStep::Device), StepState::Passed);
        QCOMPARE(stateOf(*flow, CommissioningStep::Write), StepState::Passed);
        QCOMPARE(flow->verdict(), QStringLiteral("Записано и проверено"));
        QVERIFY(flow->findings()->versionLine.contains(QStringLiteral("20.14.0")));
        QVERIFY(!flow->findings()->changes.empty());
        QVERIFY(bench.database.card(kFlowSlot).progId != 0);
        QCOMPARE(bench.journal.size(), 3);
    }

    // Another generation: the flow waits; switching the card's generation saves it and goes on.
    void anotherGenerationWaitsForTheInstaller()
    {
        FlowBench bench;
        bench.programming.setFirmwareVersion({20, 12, 0});
        bench.programming.setStoredImage(sampleDeviceImage(1));
        auto flow = bench.flow();
        flow->start();
        QTRY_COMPARE_WITH_TIMEOUT(flow->question(), FlowQuestion::ConfirmMismatch, 30000);
        QCOMPARE(stateOf(*flow, CommissioningStep::Write), StepState::NotStarted);
        QVERIFY(flow->findings()->mismatch.has_value());
        flow->switchCardGeneration();
        QCOMPARE(bench.database.card(kFlowSlot).firmwareVersion, 1);
        QTRY_COMPARE_WITH_TIMEOUT(flow->question(), FlowQuestion::Jumper, 30000);
        QCOMPARE(flow->verdict(), QStringLiteral("Записано и проверено"));
    }

    // A device without its jumper: after 5 s the hint shows while the flow still waits; the
    // window closing stops the read, which the journal keeps.
    void aSilentDeviceShowsTheHint()
    {
        FlowBench bench;
        bench.programming.setFault(ProgrammingFault::SilentOnKnock);
        auto flow = bench.flow();
        flow->start();
        QVERIFY(flow->deviceBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!flow->hint().isEmpty(), 8000);
        QVERIFY(flow->hint().contains(QStringLiteral("перемычка")));
        QVERIFY(flow->deviceBusy());
        flow->shutDown();
        QVERIFY(!flow->deviceBusy());
        QCOMPARE(bench.journal.size(), 1);
    }

    // The cable goes in the middle of the write: the write fails with its reason, the card keeps
    // no stamp of a write that did not end, and nothing goes on to the walk test.
    void aCableLostInTheWriteFailsTheWrite()
    {
        FlowBench bench;
        bench.programming.setFault(ProgrammingFault::PortVanishesDuringWrite);
        const std::uint16_t stampBefore = bench.database.card(kFlowSlot).progId;
        auto flow = bench.flow();
        flow->start();
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*flow, CommissioningStep::Write), StepState::Failed,
                                  30000);
        QTRY_VERIFY_WITH_TIMEOUT(!flow->deviceBusy(), 10000);
        QVERIFY(!flow->progress().status(CommissioningStep::Write).reason.isEmpty());
        const std::uint16_t stampAfter = bench.database.card(kFlowSlot).progId;
        QCOMPARE(stampAfter, stampBefore);
        QCOMPARE(stateOf(*flow, CommissioningStep::WalkTest), StepState::NotStarted);
        QCOMPARE(bench.control.outputs() & 0x1F, 0);
    }

    // A loop that stays normal the whole check is not ticked: ended by the installer, the walk
    // test fails on it, and every output is still switched off.
    void aLoopNeverInAlarmFailsTheWalkTest()
    {
        FlowBench bench;
        bench.control.setLoopOhms(1, 4700);
        auto flow = bench.flow();
        walkUpToTheWalkTest(*flow);
        QTRY_VERIFY_WITH_TIMEOUT(
            checklistItem(*flow, QStringLiteral("Шлейф 1")) != nullptr
                && !checklistItem(*flow, QStringLiteral("Шлейф 1"))->seen.isEmpty(),
            10000);
        flow->endWalkTest();
        QTRY_VERIFY_WITH_TIMEOUT(!flow->isRunning(), 15000);
        QCOMPARE(checklistItem(*flow, QStringLiteral("Шлейф 1"))->status.state, StepState::Failed);
        QCOMPARE(stateOf(*flow, CommissioningStep::WalkTest), StepState::Failed);
        QCOMPARE(stateOf(*flow, CommissioningStep::Finish), StepState::Passed);
        QCOMPARE(bench.control.outputs() & 0x1F, 0);
    }

    // A key the card does not hold, touched to the reader, is flagged as a failed item.
    void aKeyNotOnTheCardIsFlagged()
    {
        FlowBench bench;
        bench.programming.setFirmwareVersion({20, 12, 0});
        bench.programming.setStoredImage(sampleDeviceImage(1));
        Card card = bench.database.card(kFlowSlot);
        card.firmwareVersion = 1;
        bench.database.store(kFlowSlot, card);
        auto flow = bench.flow();
        walkUpToTheWalkTest(*flow);
        bench.control.touchKey({0x01, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x77});
        QTRY_VERIFY_WITH_TIMEOUT(checklistItem(*flow, QStringLiteral("Ключ ")) != nullptr, 10000);
        const ChecklistItem& stranger = *checklistItem(*flow, QStringLiteral("Ключ "));
        QVERIFY(stranger.title.endsWith(QStringLiteral("не привязан к карточке")));
        QCOMPARE(stranger.status.state, StepState::Failed);
        flow->shutDown();
        QCOMPARE(bench.control.outputs(), std::uint8_t{0});
    }

    // Each output and SIM 2 is held on until the installer answers; the answers decide the items,
    // the walk test ends by itself once nothing is left, and names what failed.
    void eachOutputWaitsForTheInstallersAnswer()
    {
        FlowBench bench;
        auto flow = bench.flow();
        walkUpToTheWalkTest(*flow);
        QTRY_VERIFY_WITH_TIMEOUT(flow->heldItem() != nullptr, 5000);
        QCOMPARE(flow->heldItem()->title, QStringLiteral("Реле 1"));
        QTest::qWait(1500);
        QCOMPARE(bench.control.outputs(), std::uint8_t{0x01});  // held, nothing else switched
        flow->answerHeld(false);
        const QStringList held = answerEachHeld(*flow, true);
        QCOMPARE(held.last(), QStringLiteral("SIM 2"));
        QCOMPARE(held.size(), 5);
        QCOMPARE(checklistItem(*flow, QStringLiteral("Реле 1"))->status.reason,
                 QStringLiteral("Не работает"));
        openAndClose(bench, *flow, 1);
        openAndClose(bench, *flow, 2);
        QTRY_VERIFY_WITH_TIMEOUT(!flow->isRunning(), 10000);
        QCOMPARE(stateOf(*flow, CommissioningStep::WalkTest), StepState::Failed);
        QCOMPARE(flow->progress().status(CommissioningStep::WalkTest).reason,
                 QStringLiteral("Реле 1: Не работает"));
        QCOMPARE(stateOf(*flow, CommissioningStep::Finish), StepState::Passed);
        QCOMPARE(bench.control.outputs(), std::uint8_t{0});
        QCOMPARE(flow->session()->outputs.front().answer, InstallerAnswer::DoesNotWork);
    }

    // The faults an installer meets in the walk test: each ends with its own reason, never with
    // a vague one, and with every output and the SIM choice switched back on the device.
    void aFaultInTheWalkTestEndsWithEverythingOff_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("walkReason");
        QTest::addColumn<StepState>("finish");
        QTest::newRow("loop never in alarm")
            << QStringLiteral("never") << QStringLiteral("Шлейф 1: шлейф не был в тревоге")
            << StepState::Passed;
        QTest::newRow("loop left in alarm")
            << QStringLiteral("left") << QStringLiteral("Шлейф 1: шлейф остался в тревоге")
            << StepState::Passed;
        QTest::newRow("silent device mid-walk")
            << QStringLiteral("silent") << QStringLiteral("УОО не отвечает") << StepState::Failed;
    }
    void aFaultInTheWalkTestEndsWithEverythingOff()
    {
        QFETCH(QString, fault);
        QFETCH(QString, walkReason);
        QFETCH(StepState, finish);
        FlowBench bench;
        auto flow = bench.flow();
        walkUpToTheWalkTest(*flow);
        QTRY_VERIFY_WITH_TIMEOUT(flow->heldItem() != nullptr, 5000);
        if (fault == QLatin1String("silent")) {
            bench.control.setSilent(true);
            QTRY_VERIFY_WITH_TIMEOUT(!flow->hint().isEmpty(), 8000);
            QVERIFY(flow->hint().contains(QStringLiteral("перемычка программирования снята")));
            QVERIFY(flow->isRunning());
            QTRY_VERIFY_WITH_TIMEOUT(!flow->isRunning(), 40000);
            QVERIFY(flow->progress()
                        .status(CommissioningStep::Finish)
                        .reason.startsWith(QStringLiteral("УОО не подтвердило выключение")));
        } else {
            answerEachHeld(*flow, true);
            openAndClose(bench, *flow, 2);
            if (fault == QLatin1String("left"))
                openAndClose(bench, *flow, 1, false);
            flow->endWalkTest();
            QTRY_VERIFY_WITH_TIMEOUT(!flow->isRunning(), 15000);
        }
        QCOMPARE(stateOf(*flow, CommissioningStep::WalkTest), StepState::Failed);
        QCOMPARE(flow->progress().status(CommissioningStep::WalkTest).reason, walkReason);
        QCOMPARE(stateOf(*flow, CommissioningStep::Finish), finish);
        QCOMPARE(bench.control.outputs(), std::uint8_t{0});
    }

    // Closed while SIM 2 is held for the console's message: the end switches the SIM back with
    // the outputs, and the last step passes only on the device's word that the byte is 0.
    void closingWhileSimTwoIsHeldSwitchesItBack()
    {
        FlowBench bench;
        auto flow = bench.flow();
        walkUpToTheWalkTest(*flow);
        for (int answered = 0; answered < 5; ++answered) {
            QTRY_VERIFY_WITH_TIMEOUT(flow->heldItem() != nullptr, 5000);
            flow->answerHeld(true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(flow->heldItem() != nullptr, 5000);
        QCOMPARE(flow->heldItem()->kind, ChecklistKind::Sim);
        QCOMPARE(bench.control.outputs(), std::uint8_t{0x80});
        flow->shutDown();
        QCOMPARE(bench.control.outputs(), std::uint8_t{0});
        QCOMPARE(stateOf(*flow, CommissioningStep::Finish), StepState::Passed);
        QVERIFY(flow->progress()
                    .status(CommissioningStep::Finish)
                    .reason.contains(QStringLiteral("SIM 1")));
    }

    // A foreign key bound to the card during the walk test counts for its subscriber from then on.
    void aForeignKeyBoundInTheWalkTestCounts()
    {
        FlowBench bench;
        bench.programming.setFirmwareVersion({20, 12, 0});
        bench.programming.setStoredImage(sampleDeviceImage(1));
        Card card = bench.database.card(kFlowSlot);
        card.firmwareVersion = 1;
        bench.database.store(kFlowSlot, card);
        auto flow = bench.flow();
        walkUpToTheWalkTest(*flow);
        const OneWireId stranger{0x01, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x77};
        bench.control.touchKey(stranger);
        QTRY_VERIFY_WITH_TIMEOUT(checklistItem(*flow, QStringLiteral("Ключ ")) != nullptr, 10000);
        const KeyCode code = checklistItem(*flow, QStringLiteral("Ключ "))->keyCode;
        QCOMPARE(code, keyCodeFromOneWireId(stranger));
        card = bench.database.card(kFlowSlot);
        card.keys[0] = {1, 3, code, 0};
        bench.database.store(kFlowSlot, card);
        flow->cardKeysChanged();
        QVERIFY(checklistItem(*flow, QStringLiteral("Ключ ")) == nullptr);
        QCOMPARE(checklistItem(*flow, QStringLiteral("Абонент 3"))->status.state,
                 StepState::Passed);
        flow->shutDown();
        QCOMPARE(bench.control.outputs(), std::uint8_t{0});
    }

    // The window closes in the middle of the walk test: every output goes off first, and the
    // check is kept as far as it went.
    void closingInTheWalkTestSwitchesEverythingOff()
    {
        FlowBench bench;
        auto flow = bench.flow();
        flow->start();
        QTRY_COMPARE_WITH_TIMEOUT(flow->question(), FlowQuestion::Jumper, 30000);
        flow->jumperRemoved();
        QTRY_VERIFY_WITH_TIMEOUT((bench.control.outputs() & 0x1F) != 0, 10000);
        flow->shutDown();
        QCOMPARE(bench.control.outputs() & 0x1F, 0);
        QCOMPARE(stateOf(*flow, CommissioningStep::Finish), StepState::Passed);
        QCOMPARE(stateOf(*flow, CommissioningStep::WalkTest), StepState::Failed);
        QCOMPARE(bench.records.stored().size(), std::size_t{1});
        QVERIFY(bench.records.stored().front().endedAtMs > 0);
    }

    // Every way the flow is left in the SIM 2 step (the window closed, a signal, the session
    // ending all come to shutDown) ends with the device's whole outputs byte 0: SIM 1 as well.
    void leavingInTheSim2StepSwitchesEverythingOff()
    {
        FlowBench bench;
        auto flow = bench.flow();
        walkUpToTheWalkTest(*flow);
        QTRY_VERIFY_WITH_TIMEOUT((bench.control.outputs() & 0x80) != 0, 20000);
        flow->shutDown();
        QCOMPARE(int(bench.control.outputs()), 0);
        QCOMPARE(stateOf(*flow, CommissioningStep::Finish), StepState::Passed);
        QVERIFY(!flow->isRunning());
    }

    // A check cut off before (a crash, kill -9) may have left outputs and SIM 2 on: the flow
    // asks to switch them off before anything else, and only then offers to resume.
    void aCheckCutOffIsSwitchedOffBeforeAnythingElse()
    {
        FlowBench bench;
        Card card = bench.database.card(kFlowSlot);
        card.progId = 0x1234;
        bench.database.store(kFlowSlot, card);
        ControlSession cutOff;
        cutOff.deviceCode = card.deviceCode;
        cutOff.row = 1;
        cutOff.answers = 3;
        bench.records.store(cutOff);
        bench.control.setOutputs(0x81);
        auto flow = bench.flow();
        QCOMPARE(flow->question(), FlowQuestion::SwitchOffLeft);
        QVERIFY(flow->canResume());
        flow->start();
        QVERIFY(!flow->isRunning());
        QCOMPARE(int(bench.control.outputs()), 0x81);

        flow->switchOffLeft();
        QTRY_COMPARE_WITH_TIMEOUT(flow->question(), FlowQuestion::OfferResume, 10000);
        QCOMPARE(int(bench.control.outputs()), 0);
        QVERIFY(!flow->isRunning());
        QCOMPARE(bench.records.stored().size(), std::size_t{1});
        flow->resume();
        QCOMPARE(flow->question(), FlowQuestion::Walking);
        flow->shutDown();
        QCOMPARE(int(bench.control.outputs()), 0);
    }
};

QTEST_MAIN(CommissioningFlowTest)
#include "tst_commissioning_flow.moc"
