// The «Пусконаладка УОО» window itself, on emulated devices in real time: what Enter does at each
// step, where the focus goes, the room it takes on a small screen, how a screen reader names its
// lines, and what it says of a device after a check is taken up again.
#include "commissioning/CheckRecords.h"
#include "common/RecordingMessageSink.h"
#include "common/ScriptedMessageService.h"
#include "data/CardDatabase.h"
#include "data/CardFixtures.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"
#include "emulator/ProgrammingDevice.h"
#include "emulator/SampleDeviceImage.h"
#include "platform/Clock.h"
#include "ui/commissioning/CommissioningWindow.h"
#include "ui/commissioning/ReportPreview.h"
#include "ui/common/DialogRunner.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

namespace {

constexpr int kSlot = 0;
// 768 pixels of screen less a 40-pixel task bar, less a title bar of up to 28.
constexpr int kMostWindowHeight = 700 - 28;
constexpr qint64 kReadAtMs = 1'765'790'000'000;

// Checks kept in memory, with one cut off earlier to be taken up again.
class ResumableRecords final : public CheckRecords {
public:
    std::optional<ControlSession> unfinished;
    std::optional<ReadBackComparison> readBack;

    bool store(ControlSession& session) override
    {
        if (session.id == 0)
            session.id = ++m_lastId;
        return true;
    }
    std::optional<ControlSession> latestCheck(const Card&, int) override { return std::nullopt; }
    std::optional<ControlSession> unfinishedCheck(const Card&, int) override { return unfinished; }
    std::optional<ReadBackComparison> latestReadBack(const Card&, int) override { return readBack; }

private:
    qint64 m_lastId = 0;
};

class NoDialogs final : public DialogRunner {
public:
    int run(QDialog&) override { return QDialog::Rejected; }
};

// The window over a programming device and a control device behind their cables, for a card base
// with one card whose editor holds unsaved edits.
struct WindowBench {
    QTemporaryDir dir;
    RealClock clock;
    ProgrammingDevice programming{clock};
    EmulatedD2xx jobCable{clock};
    ControlDevice control{clock};
    EmulatedD2xx controlCable{clock};
    CardDatabase database{dir.filePath(QStringLiteral("cards.dat"))};
    ResumableRecords records;
    test::RecordingMessageSink saveErrors;
    test::ScriptedMessageService messages;
    NoDialogs dialogs;
    ReportPreview preview{dialogs, messages};
    bool unsavedEdits = true;
    std::unique_ptr<CommissioningWindow> window;

    explicit WindowBench(std::uint16_t progId = 0)
    {
        programming.setStoredImage(sampleDeviceImage(2));
        jobCable.attach("K5TWIN1", programming, "K5T cable");
        controlCable.attach("K5TCTRL1", control, "K5T control cable");
        Card card = test::checkedCard(4711, QStringLiteral("77"));
        card.firmwareVersion = 2;
        card.keys = {};
        card.progId = progId;
        database.store(kSlot, card);
        database.currentIndex = kSlot;
    }

    CommissioningEditor editor()
    {
        CommissioningEditor e;
        e.currentSlot = [this] { return database.currentIndex; };
        e.hasUnsavedEdits = [this] { return unsavedEdits; };
        e.showFailedField = [](const QString&) {};
        e.saveEdits = [this]() -> std::optional<QString> {
            unsavedEdits = false;
            return std::nullopt;
        };
        e.fixInEditor = [] {};
        e.cableSerial = [] { return QStringLiteral("K5TWIN1"); };
        e.addJournalEntry = [](JournalEntry) {};
        return e;
    }

    CommissioningWindow& open()
    {
        auto flow = std::make_unique<CommissioningFlow>(
            database, CommissioningFlow::Devices{jobCable, controlCable}, editor(), records,
            saveErrors, clock);
        window = std::make_unique<CommissioningWindow>(std::move(flow), records, preview, clock);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the window did not come up");
        return *window;
    }
};

QPushButton& button(QWidget& window, const char* name)
{
    auto* found = window.findChild<QPushButton*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no button %s", name);
    return *found;
}

QString focusName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus == nullptr ? QStringLiteral("(none)") : focus->objectName();
}

QPushButton* defaultButton(QWidget& window)
{
    for (QPushButton* candidate : window.findChildren<QPushButton*>()) {
        if (candidate->isDefault())
            return candidate;
    }
    return nullptr;
}

// The window with its layout's least height, as the installer's screen has to hold it.
void checkFitsTheScreen(CommissioningWindow& window, const char* where)
{
    QVERIFY2(window.height() <= kMostWindowHeight, where);
    QVERIFY2(window.minimumSizeHint().height() <= kMostWindowHeight,
             qPrintable(QStringLiteral("%1: needs %2 px")
                            .arg(QString::fromLatin1(where))
                            .arg(window.minimumSizeHint().height())));
}

}  // namespace

class CommissioningDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Enter alone takes the card from «Сохранить и начать» through the walk test's answers to the
    // report: at each step it presses the button that goes on, which has the focus; even from
    // «Закрыть» Enter goes on and never closes; while the device works, or the walk test waits on
    // the installer's loops and keys, it does nothing. The window fits a 768-pixel screen at every
    // step.
    void enterAlwaysGoesOnAndNeverCloses()
    {
        WindowBench bench;
        CommissioningWindow& window = bench.open();
        CommissioningFlow& flow = window.flow();
        checkFitsTheScreen(window, "opened");
        QCOMPARE(focusName(), QStringLiteral("startButton"));
        QCOMPARE(defaultButton(window), &button(window, "startButton"));
        // The button says it saves the edits, so the flow does not ask again.
        QCOMPARE(button(window, "startButton").text(), QStringLiteral("Сохранить и начать"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!bench.unsavedEdits);
        QVERIFY(flow.deviceBusy());
        QCOMPARE(defaultButton(window), nullptr);
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(window.isVisible());
        checkFitsTheScreen(window, "device read");

        QTRY_COMPARE_WITH_TIMEOUT(flow.question(), FlowQuestion::Jumper, 30000);
        QCOMPARE(focusName(), QStringLiteral("jumperRemovedButton"));
        QCOMPARE(defaultButton(window), &button(window, "jumperRemovedButton"));
        checkFitsTheScreen(window, "written");
        // The installer wandered to «Закрыть»; Enter still answers the question.
        button(window, "closeButton").setFocus();
        QTest::keyClick(&button(window, "closeButton"), Qt::Key_Return);
        QVERIFY(window.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(flow.question(), FlowQuestion::Walking, 10000);
        checkFitsTheScreen(window, "walk test");

        // Each output held on is answered «Работает» by Enter, the focus waiting on it each time.
        QStringList answered;
        while (true) {
            (void)QTest::qWaitFor([&flow] { return flow.heldItem() != nullptr; }, 5000);
            const ChecklistItem* held = flow.heldItem();
            if (held == nullptr)
                break;
            QCOMPARE(focusName(), QStringLiteral("worksButton"));
            QCOMPARE(defaultButton(window), &button(window, "worksButton"));
            answered << held->title;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(flow.heldItem() == nullptr || flow.heldItem()->title != answered.last());
        }
        QCOMPARE(answered.size(), 6);  // five outputs and SIM 2
        QCOMPARE(defaultButton(window), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(100);
        QVERIFY(window.isVisible());
        QCOMPARE(flow.question(), FlowQuestion::Walking);

        button(window, "endWalkTestButton").click();
        QTRY_VERIFY_WITH_TIMEOUT(flow.hasReport(), 10000);
        QCOMPARE(focusName(), QStringLiteral("saveReportPdfButton"));
        QCOMPARE(defaultButton(window), &button(window, "saveReportPdfButton"));
        checkFitsTheScreen(window, "finished");
    }

    // Where the flow stops to ask, Enter takes the way on that changes nothing on the device
    // unasked: to the editor for a card that fails its checks, the card's generation made the
    // device's for a device of another one.
    void eachQuestionHasItsDefaultButton_data()
    {
        QTest::addColumn<bool>("cardFails");
        QTest::addColumn<int>("deviceGeneration");
        QTest::addColumn<int>("question");
        QTest::addColumn<QString>("goOn");
        QTest::newRow("card fails its checks")
            << true << 2 << int(FlowQuestion::FixCard) << QStringLiteral("fixCardButton");
        QTest::newRow("device of another generation")
            << false << 1 << int(FlowQuestion::ConfirmMismatch)
            << QStringLiteral("switchGenerationButton");
    }
    void eachQuestionHasItsDefaultButton()
    {
        QFETCH(bool, cardFails);
        QFETCH(int, deviceGeneration);
        QFETCH(int, question);
        QFETCH(QString, goOn);
        WindowBench bench;
        bench.unsavedEdits = false;
        if (cardFails) {
            Card broken = bench.database.card(kSlot);
            setFieldText(broken.apn1, QString());  // «Точка доступа 1» left empty
            bench.database.store(kSlot, broken);
        }
        bench.programming.setStoredImage(sampleDeviceImage(deviceGeneration));
        if (deviceGeneration == 1)
            bench.programming.setFirmwareVersion({20, 12, 0});
        CommissioningWindow& window = bench.open();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(int(window.flow().question()), question, 30000);
        QCOMPARE(focusName(), goOn);
        QCOMPARE(defaultButton(window)->objectName(), goOn);
        QVERIFY(window.isVisible());
    }

    // Each step's state and reason are named by their step, as the box around them is not.
    void eachLineIsNamedByItsStep()
    {
        WindowBench bench;
        CommissioningWindow& window = bench.open();
        QStringList names;
        for (int step = 1; step <= kCommissioningStepCount; ++step) {
            const QString title = QStringLiteral("%1. %2").arg(step).arg(
                commissioningStepTitle(static_cast<CommissioningStep>(step - 1)));
            for (const char* part : {"stepState%1", "stepReason%1"}) {
                const auto* label = window.findChild<QLabel*>(QString::fromLatin1(part).arg(step));
                QVERIFY(label != nullptr);
                QVERIFY2(label->accessibleName().startsWith(title),
                         qPrintable(label->accessibleName()));
                names << label->accessibleName();
            }
        }
        names.removeDuplicates();
        QCOMPARE(names.size(), 2 * kCommissioningStepCount);
    }

    // A check taken up again does not read the device anew; the window tells the version the
    // device gave at its latest read, or that it was not read since the break, never that it is
    // still to be read.
    void aResumedCheckTellsWhatIsKnownOfTheDevice_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shown");
        QTest::newRow("read before the break")
            << QStringLiteral("20.14.3")
            << QStringLiteral("Версия прошивки УОО: 20.14.3 (20.14 и выше); считана ");
        QTest::newRow("never told")
            << QString() << QStringLiteral("Версия прошивки УОО: не считывалась после перерыва");
    }
    void aResumedCheckTellsWhatIsKnownOfTheDevice()
    {
        QFETCH(QString, version);
        QFETCH(QString, shown);
        WindowBench bench(0x1A2B);
        bench.unsavedEdits = false;
        ControlSession earlier;
        earlier.id = 41;
        earlier.deviceCode = 4711;
        earlier.startedAtMs = kReadAtMs + 60'000;
        earlier.answers = 12;
        bench.records.unfinished = earlier;
        bench.records.readBack = ReadBackComparison{kReadAtMs, 0, version};
        CommissioningWindow& window = bench.open();
        // What the cut-off check may have left on is switched off before it can be taken up.
        QCOMPARE(focusName(), QStringLiteral("switchOffLeftButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(window.flow().question(), FlowQuestion::OfferResume, 10000);
        QTRY_COMPARE(focusName(), QStringLiteral("resumeButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(window.flow().question(), FlowQuestion::Walking, 10000);
        const QString text = window.findChild<QLabel*>(QStringLiteral("deviceVersion"))->text();
        QVERIFY2(text.startsWith(shown), qPrintable(text));
    }
};

QTEST_MAIN(CommissioningDialogTest)
#include "tst_commissioning_dialog.moc"
