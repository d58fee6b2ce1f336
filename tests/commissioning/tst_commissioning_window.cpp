/*
 * Drives the control window, with the commissioning pane attached, against an emulated device
 * inside one process and on a virtual clock. Bench owns the whole chain from device and cable
 * through the form to an in-memory record store, and its open, settle and requestState methods
 * step the link and call the form's timer handlers by hand. A test opens the window, requests
 * state as often as it needs, and then reads the chart, the stored sessions or the saved PDF.
 * Closing the form completes a session, so tests that look at a finished check close it first.
 */
#include "common/ScriptedMessageService.h"
#include "data/CardDatabase.h"
#include "data/KeyCode.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"
#include "ui/charts/LoopChart.h"
#include "ui/commissioning/Commissioning.h"
#include "ui/commissioning/CommissioningPane.h"
#include "ui/commissioning/ControlCheckRecording.h"
#include "ui/common/DialogRunner.h"
#include "ui/control/TForm4.h"

#include <QAction>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDialog>
#include <QFile>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace k5t;

namespace {

constexpr OneWireId kDemoKey{0x01, 0x4D, 0x3C, 0x2B, 0x1A, 0x00, 0x00, 0x5E};
// Rows count from one while the database's currentIndex counts from zero, so this card is current
// when currentIndex is 1.
constexpr int kCardRow = 2;

// The pane's chart comes from the charts module, so it is reached as Qt Charts' own objects.
const QChartView& chartView(const CommissioningPane& pane)
{
    const auto* view = pane.findChild<QChartView*>(QStringLiteral("loopChart"));
    if (view == nullptr)
        qFatal("the pane shows no chart");
    return *view;
}

// Finds the line by its displayed name, so loop 1 must be called exactly "Шлейф 1" in the chart.
// Matching by name also skips any other series the chart carries.
const QLineSeries& loopLine(const QChartView& view, int loop)
{
    for (QAbstractSeries* series : view.chart()->series()) {
        if (series->name() == QStringLiteral("Шлейф %1").arg(loop))
            return *qobject_cast<QLineSeries*>(series);
    }
    // qFatal ends the program, so the function needs no value to return here.
    qFatal("the chart shows no line of loop %d", loop);
}

const QDateTimeAxis& timeAxis(const QChartView& view)
{
    return *qobject_cast<QDateTimeAxis*>(view.chart()->axes(Qt::Horizontal).front());
}

// Runs the report preview without its modal loop: the script presses what it wants, then the
// preview is closed.
class ScriptedDialogRunner final : public DialogRunner {
public:
    std::function<void(QDialog&)> script;
    int runs = 0;

    int run(QDialog& dialog) override
    {
        ++runs;
        if (script)
            script(dialog);
        // The caller always sees a dismissed preview. Saving therefore has to happen through the
        // preview's own action while the script runs, not through the result.
        return QDialog::Rejected;
    }
};

// The control window over a link the test steps itself, in virtual time, with the commissioning
// pane on it, a card database whose row 2 holds a card with the demo key bound, and the demo key
// button wired to the emulated device's reader.
struct Bench {
    // Members are built in this order and destroyed in reverse. The directory must exist before
    // the database gets a path in it, the clock before the device, cable and form that are given
    // it, and commissioning comes last because it is attached to nearly everything above.
    QTemporaryDir dir;
    VirtualClock clock;
    ControlDevice device{clock};
    EmulatedD2xx cable{clock};
    TForm4 form{std::make_unique<ControlLink>(cable, clock), clock};
    CardDatabase database{dir.filePath(QStringLiteral("ProgInfo_20.K5T"))};
    test::ScriptedMessageService messages;
    ScriptedDialogRunner dialogs;
    // Does not own the store: the constructor passes ownership to attachCommissioning and keeps
    // this pointer so that tests can read stored().
    CheckRecordsInMemory* records = nullptr;
    // Answer to the pane's question where to save. It is read when the callback runs, so a test
    // can set it after the Bench is built.
    QString pdfPath;
    Commissioning commissioning;

    Bench()
    {
        cable.attach("FTCTRL01", device, "K5T control cable");
        // The reference points at the database's own card, so the edits below need no writing
        // back.
        Card& card = *database.cardInSlot(slotOfRow(kCardRow));
        card.changedAt = 46000;
        card.deviceCode = 4242;
        // The recorded session names subscriber 1 for this key, and the PDF lists it as the
        // responsible person's.
        card.keys[0] = {1, 1, keyCodeFromOneWireId(kDemoKey), 0};
        database.currentIndex = kCardRow - 1;
        auto memory = std::make_unique<CheckRecordsInMemory>();
        // Must be taken before the move below, which leaves memory null.
        records = memory.get();
        // Both lambdas capture this, so a Bench has to stay where it was constructed. The first
        // stands for holding the demo key to the reader, the second for a file dialog.
        commissioning = attachCommissioning(
            form, database, std::move(memory), dialogs, messages, clock,
            [this] { device.touchKey(kDemoKey); },
            [this](QWidget*, const QString&) { return pdfPath; });
    }

    CommissioningPane& pane() { return *commissioning.pane; }
    QPushButton* button(const char* name) { return form.findChild<QPushButton*>(name); }

    // The check belongs to the card that is current at this moment: with currentIndex at -1
    // beforehand nothing is recorded, and a later change of the index is not followed.
    void open()
    {
        form.show();
        form.worker().runLinkStep();
    }
    // Alternates link steps with the form's timer handler until no request is pending. The cap of
    // 300 rounds keeps a silent device from hanging the test.
    void settle()
    {
        for (int round = 0; round < 300; ++round) {
            form.worker().runLinkStep();
            form.Timer1Timer();
            // At least four rounds run, 0 to 3, even if the queue is empty from the start, because
            // a handler may still queue something after the first check.
            if (form.worker().PendingCount() == 0 && round > 2)
                break;
        }
        // No link steps here: the extra ticks only let the form work through what has already
        // arrived.
        for (int tick = 0; tick < 10; ++tick)
            form.Timer1Timer();
    }
    void requestState()
    {
        // Time moves before the request, so successive calls are one second apart and their
        // answers carry different times.
        clock.advanceMs(1000);
        form.Timer2Timer();
        settle();
    }
};

// The -layout option keeps the cells of a table row on one text line, which lets the tests match
// whole rows. If the tool cannot be started the text is empty, and the contains checks fail.
QString pdfText(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    tool.waitForFinished();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace

class CommissioningWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The pane goes beside the window's own controls: none of them moves or shrinks.
    void theWindowsOwnControlsKeepTheirPlaces()
    {
        VirtualClock clock;
        ControlDevice device(clock);
        EmulatedD2xx cable(clock);
        // A window without the pane, with its own clock, device and cable, gives the reference
        // positions.
        TForm4 bare(std::make_unique<ControlLink>(cable, clock), clock);
        Bench bench;
        bare.show();
        bench.form.show();
        // Waits until the window is really on screen, so that its layout has been applied before
        // positions are compared.
        QVERIFY(QTest::qWaitForWindowExposed(&bench.form));
        for (QWidget* control : bare.findChildren<QWidget*>()) {
            const QString name = control->objectName();
            // Controls are paired by object name. Unnamed widgets and those Qt names itself with
            // the qt_ prefix cannot be paired reliably.
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
                continue;
            auto* same = bench.form.findChild<QWidget*>(name);
            QVERIFY2(same, qPrintable(name));
            // Positions are mapped to the window, so a control inside a shifted container would be
            // noticed too.
            QCOMPARE(same->mapTo(&bench.form, QPoint()), control->mapTo(&bare, QPoint()));
            QVERIFY2(same->width() >= control->width(), qPrintable(name));
        }
        // The pane has to begin at or beyond the right edge of this control, which rules out an
        // overlap.
        const QWidget* log = bench.form.findChild<QWidget*>(QStringLiteral("PageControl5"));
        QVERIFY(bench.pane().mapTo(&bench.form, QPoint()).x()
                >= log->mapTo(&bench.form, QPoint()).x() + log->width());
        QVERIFY(!bench.pane().demoKeyButton().isHidden());
    }

    // Switching an output, touching the demo key and watching the loops: all of it is in the
    // record stored when the window closes, and on the chart while it is open.
    void aCheckIsRecordedForTheCardCurrentOnOpening()
    {
        Bench bench;
        bench.device.setLoopOhms(1, 4700);
        bench.device.setLoopOhms(2, 65535);
        bench.open();
        QVERIFY(bench.pane().reportButton().isEnabled());
        bench.requestState();
        bench.button("relay1Btn")->click();
        bench.settle();
        bench.requestState();
        bench.pane().demoKeyButton().click();
        bench.requestState();  // flags the key; the window asks for it
        bench.device.setLoopOhms(1, 3900);
        bench.requestState();
        bench.requestState();

        QVERIFY(LoopChart::plottedKiloOhms(65535) >= LoopChart::kOpenBandLow);
        const QLineSeries& loop1 = loopLine(chartView(bench.pane()), 1);
        // The chart is in kilo-ohms: the last answers carried 3900 ohms, plotted as 3.9.
        QCOMPARE(loop1.at(loop1.count() - 1).y(), 3.9);
        // Each state answer scrolls the chart to its moment (the last came within the last
        // second); the timer only waits for a quiet spell.
        const qint64 axisEndMs = timeAxis(chartView(bench.pane())).max().toMSecsSinceEpoch();
        const qint64 nowMs = bench.clock.now().toMSecsSinceEpoch();
        QVERIFY(axisEndMs <= nowMs && axisEndMs > nowMs - 1000);
        QVERIFY(bench.pane().scrollTimer().isActive());
        QVERIFY(bench.pane().scrollTimer().interval() > 1000);

        bench.database.currentIndex = 0;  // moving in the list meanwhile changes nothing
        bench.form.close();
        QCOMPARE(bench.records->stored().size(), std::size_t(1));
        const ControlSession& session = bench.records->stored().front();
        QCOMPARE(session.row, kCardRow);
        QCOMPARE(session.deviceCode, 4242u);
        QVERIFY(session.endedAtMs > session.startedAtMs);
        // Five state requests leave two entries, one with 4700 ohms on loop 1 and one with 3900.
        // Answers that repeat the loop values add none.
        QCOMPARE(session.loops.size(), std::size_t(2));
        QCOMPARE(session.outputs.size(), std::size_t(1));
        // Bit 0 stands for relay 1, the only output switched in this test.
        QCOMPARE(session.outputs[0].bits, std::uint8_t(0x01));
        QVERIFY(session.outputs[0].confirmedAtMs);
        QCOMPARE(session.keys.size(), std::size_t(1));
        QCOMPARE(session.keys[0].subscriber, 1);
        QVERIFY(!bench.pane().reportButton().isEnabled());
    }

    void theReportOfTheCheckSoFarSavesAsPdf()
    {
        Bench bench;
        bench.pdfPath = bench.dir.filePath(QStringLiteral("r.pdf"));
        bench.open();
        bench.requestState();
        bench.button("zoomerBtn")->click();
        bench.settle();
        bench.requestState();
        bench.pane().demoKeyButton().click();
        bench.requestState();
        // A failing QVERIFY in here leaves only the lambda, not the test. The checks after the
        // click still run and find no PDF text.
        bench.dialogs.script = [](QDialog& preview) {
            auto* save = preview.findChild<QAction*>(QStringLiteral("saveReportPdf"));
            QVERIFY(save);
            save->trigger();
        };
        // The click runs the script and returns after the preview is done, so the file can be read
        // straight away.
        bench.pane().reportButton().click();
        QCOMPARE(bench.dialogs.runs, 1);
        QVERIFY(bench.messages.shown.isEmpty());
        const QString text = pdfText(bench.pdfPath);
        QVERIFY(text.contains(QStringLiteral("Отчёт о проверке УОО К5Т")));
        QVERIFY(text.contains(QStringLiteral("(продолжается)")));
        // simplified() reduces the padding between table columns to single spaces, so label and
        // value can be matched as one string.
        QVERIFY(text.simplified().contains(QStringLiteral("Зуммер подтверждено")));
        QVERIFY(text.simplified().contains(QStringLiteral("Код УО 4242")));
        QVERIFY2(text.simplified().contains(
                     QStringLiteral("Абонент 1 (Ответственный) 00 01 51 2c 78 4d поднесён")),
                 qPrintable(text));
    }

    // The check is in the records while the window is open, a few seconds behind at most, and the
    // same check is completed when the window closes.
    void aCheckIsKeptAsItGoes()
    {
        Bench bench;
        bench.open();
        bench.requestState();
        QCOMPARE(bench.records->stored().size(), std::size_t(1));
        // Zero marks a check that is still running; closing the window puts the end time in.
        QCOMPARE(bench.records->stored().front().endedAtMs, qint64{0});
        bench.button("relay1Btn")->click();
        bench.settle();
        for (int second = 0; second < 3; ++second)
            bench.requestState();
        QCOMPARE(bench.records->stored().size(), std::size_t(1));
        // Copied, not referenced, because closing the window updates the stored check and the
        // counts are compared afterwards.
        const ControlSession going = bench.records->stored().front();
        QCOMPARE(going.outputs.size(), std::size_t(1));
        QVERIFY(going.outputs[0].confirmedAtMs);
        QVERIFY(going.answers >= 3);

        bench.form.close();
        // Still one: the running check is completed in place, not stored a second time.
        QCOMPARE(bench.records->stored().size(), std::size_t(1));
        QVERIFY(bench.records->stored().front().endedAtMs > 0);
        QVERIFY(bench.records->stored().front().answers >= going.answers);
    }

    // A check the device never answered would stand in for the real one in the report.
    void aCheckThatNeverReachedTheDeviceIsNotStored_data()
    {
        QTest::addColumn<bool>("cableAttached");
        // The two rows fail at different stages: without a cable there is nothing to connect to,
        // while a silent device is connected but leaves every request unanswered.
        QTest::newRow("no cable") << false;
        QTest::newRow("device silent") << true;
    }
    void aCheckThatNeverReachedTheDeviceIsNotStored()
    {
        QFETCH(bool, cableAttached);
        Bench bench;
        if (cableAttached)
            bench.device.setSilent(true);
        else
            bench.cable.detachAll();
        bench.open();
        for (int second = 0; second < 5; ++second)
            bench.requestState();
        bench.form.close();
        QVERIFY(bench.records->stored().empty());
    }

    void withNoCardNothingIsRecorded()
    {
        Bench bench;
        bench.database.currentIndex = -1;
        bench.open();
        QVERIFY(!bench.pane().reportButton().isEnabled());
        bench.requestState();
        bench.form.close();
        QVERIFY(bench.records->stored().empty());
    }

    void theLatestCheckFromOutsideTheWindow()
    {
        Bench bench;
        const Card& card = bench.database.card(slotOfRow(kCardRow));
        // With no check stored, the function reports that in a message and never reaches the
        // dialog runner, so runs stays 0.
        showLatestCheckReport(card, kCardRow, *bench.commissioning.records,
                              *bench.commissioning.preview, bench.messages, bench.clock, nullptr);
        QCOMPARE(bench.messages.lastText(),
                 QStringLiteral("Для этой карточки нет записанных проверок."));
        QCOMPARE(bench.dialogs.runs, 0);

        bench.open();
        bench.requestState();
        bench.form.close();
        showLatestCheckReport(card, kCardRow, *bench.commissioning.records,
                              *bench.commissioning.preview, bench.messages, bench.clock, nullptr);
        QCOMPARE(bench.dialogs.runs, 1);
    }
};

// The windows need a QApplication, which this macro creates. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CommissioningWindowTest)
#include "tst_commissioning_window.moc"
