// The window's flow on emulated devices in real time: what each step does with the card, the
// device of another generation, the silent device, the cable lost in the write, a loop that never
// goes to alarm, a key the card does not hold, and the window closed in the middle of the walk
// test.
#include "commissioning/CheckRecords.h"
#include "commissioning/CommissioningFlow.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "data/CardFixtures.h"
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

namespace {

constexpr int kFlowSlot = 0;

// The programming device and the control device behind their cables, a card base with one card,
// and an editor that holds no edits unless told.
struct FlowBench {
    QTemporaryDir dir;
    RealClock clock;
    ProgrammingDevice programming{clock};
    EmulatedD2xx jobCable{clock};
    ControlDevice control{clock};
    EmulatedD2xx controlCable{clock};
    CardDatabase database{dir.filePath(QStringLiteral("cards.dat"))};
    CheckRecordsInMemory records;
    test::RecordingMessageSink messages;
    bool unsavedEdits = false;
    std::optional<QString> cardFailure;
    int fixes = 0;
    QList<JournalEntry> journal;

    FlowBench()
    {
        programming.setStoredImage(sampleDeviceImage(2));
        jobCable.attach("K5TFLOW1", programming, "K5T cable");
        controlCable.attach("K5TCTRL1", control, "K5T control cable");
        Card card = test::sampleCard(4711, QStringLiteral("77"));
        card.firmwareVersion = 2;
        card.keys = {};
        database.store(kFlowSlot, card);
        database.currentIndex = kFlowSlot;
    }

    CommissioningEditor editor()
    {
        CommissioningEditor e;
        e.currentSlot = [this] { return database.currentIndex; };
        e.hasUnsavedEdits = [this] { return unsavedEdits; };
        e.checkCard = [this] { return cardFailure; };
        e.saveEdits = [this]() -> std::optional<QString> {
            unsavedEdits = false;
            return std::nullopt;
        };
        e.fixInEditor = [this] { ++fixes; };
        e.cableSerial = [] { return QStringLiteral("K5TFLOW1"); };
        e.addJournalEntry = [this](JournalEntry entry) { journal.append(std::move(entry)); };
        return e;
    }

    std::unique_ptr<CommissioningFlow> flow()
    {
        return std::make_unique<CommissioningFlow>(
            database, CommissioningFlow::Devices{jobCable, controlCable}, editor(), records,
            messages, clock);
    }
};

StepState stateOf(const CommissioningFlow& flow, CommissioningStep step)
{
    return flow.progress().status(step).state;
}

const ChecklistItem* checklistItem(const CommissioningFlow& flow, const QString& titleStart)
{
    if (!flow.checklist())
        return nullptr;
    for (const ChecklistItem& item : flow.checklist()->items())
        if (item.title.startsWith(titleStart))
            return &item;
    return nullptr;
}

// Into the walk test: written, verified, the jumper taken off.
void walkUpToTheWalkTest(CommissioningFlow& flow)
{
    flow.start();
    QTRY_COMPARE_WITH_TIMEOUT(flow.question(), FlowQuestion::Jumper, 30000);
    flow.jumperRemoved();
    QTRY_COMPARE_WITH_TIMEOUT(flow.question(), FlowQuestion::Walking, 10000);
}

}  // namespace

class CommissioningFlowTest : public QObject {
    Q_OBJECT

private slots:
    // Unsaved edits stop the flow until saved; a failed check waits for the editor.
    void theCardStepAsksBeforeAnythingReachesTheDevice()
    {
        FlowBench bench;
        bench.unsavedEdits = true;
        auto flow = bench.flow();
        flow->start();
        QCOMPARE(flow->question(), FlowQuestion::SaveEdits);
        QVERIFY(!flow->deviceBusy());

        bench.cardFailure = QStringLiteral("Такой код УО уже есть в базе");
        flow->saveEditsAndGoOn();
        QCOMPARE(flow->question(), FlowQuestion::FixCard);
        QCOMPARE(stateOf(*flow, CommissioningStep::Card), StepState::Failed);
        QCOMPARE(flow->progress().status(CommissioningStep::Card).reason, *bench.cardFailure);
        QVERIFY(!flow->deviceBusy());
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
        QCOMPARE(bench.control.outputs() & 0x1F, 0);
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
};

QTEST_MAIN(CommissioningFlowTest)
#include "tst_commissioning_flow.moc"
