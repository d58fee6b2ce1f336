// The charts module is found beside the program and refused, with the reason, when it is missing,
// broken or from another version; the control window and the report then do without it.
#include "commissioning/CheckRecords.h"
#include "commissioning/ReportFacts.h"
#include "common/ModuleFolders.h"
#include "common/ScriptedMessageService.h"
#include "platform/Clock.h"
#include "report/ChartsModuleLoader.h"
#include "ui/commissioning/CommissioningPane.h"
#include "ui/commissioning/ReportPreview.h"
#include "ui/common/DialogRunner.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

namespace {

// Loads the charts module from good and bad folders, then runs the control window and the report
// preview in a program that has no module. A load gives either the module's functions or a failure
// text, and the same text must reach the user in the window's label and in the preview's message.
// The runner counts dialogs so that a test can prove the preview never opened.
class CountingDialogRunner final : public DialogRunner {
public:
    int runs = 0;
    // Counts the run and answers 0, which is QDialog::Rejected.
    int run(QDialog& /*dialog*/) override { return ++runs, 0; }
};

// A two-minute check with one loop sample ten seconds in. Having a sample matters: a missing chart
// then can't be put down to a lack of data.
ControlSession checkWithLoops()
{
    ControlSession session;
    session.startedAtMs = 1'000'000;
    session.endedAtMs = 1'120'000;
    session.loops.push_back(LoopSample{1'010'000, {4700, 65535}});
    return session;
}

}  // namespace

class ChartsModuleTest : public QObject {
    Q_OBJECT
private slots:
    void loadsOnlyAWholeModuleOfThisVersion_data();
    void loadsOnlyAWholeModuleOfThisVersion();
    void theWindowAndTheReportDoWithoutIt();
};

void ChartsModuleTest::loadsOnlyAWholeModuleOfThisVersion_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("failureStart");
    QTest::newRow("the built one") << QStringLiteral(K5T_CHARTS_MODULE_DIR) << true << QString();
    QTest::newRow("missing") << QStringLiteral("/nonexistent") << false
                             << QStringLiteral("Не удалось загрузить модуль графиков и печати");
    // The word "garbage" is a marker, not a path; the test replaces it with a temporary folder
    // holding a broken module.
    QTest::newRow("not a library")
        << QStringLiteral("garbage") << false
        << QStringLiteral("Не удалось загрузить модуль графиков и печати");
    QTest::newRow("another version") << QStringLiteral(K5T_FOREIGN_CHARTS_MODULE_DIR) << false
                                     << QStringLiteral("Модуль графиков и печати");
}

void ChartsModuleTest::loadsOnlyAWholeModuleOfThisVersion()
{
    QFETCH(QString, folder);
    QFETCH(bool, loads);
    QFETCH(QString, failureStart);
    // Declared outside the condition so that the folder still exists when the module is loaded
    // from it.
    QTemporaryDir garbage;
    if (folder == QLatin1String("garbage"))
        folder = test::folderWithBrokenModule(garbage, QStringLiteral("k5t-charts.so"));
    const ChartsModuleLoad load = loadChartsModule(folder);
    QCOMPARE(load.functions != nullptr, loads);
    if (loads) {
        QVERIFY(load.failure.isEmpty());
        // A matching version doesn't prove that the function table is filled in, so each pointer
        // is checked before one is called.
        QVERIFY(load.functions->makeLiveLoopChart && load.functions->loopChartPicture
                && load.functions->showPrintPreview);
        // A chart widget rather than a picture: Qt draws pictures on pooled threads, and one still
        // ending as the test exits is taken for a leak by LeakSanitizer.
        QWidget box;
        LiveLoopChart* chart = load.functions->makeLiveLoopChart(&box);
        QVERIFY(chart != nullptr && chart->view().parent() == &box);
        QCOMPARE(chart->view().objectName(), QStringLiteral("loopChart"));
    } else {
        QVERIFY2(load.failure.startsWith(failureStart), qPrintable(load.failure));
        QVERIFY2(load.failure.contains(QStringLiteral("k5t-charts.so")), qPrintable(load.failure));
    }
}

// This program is started with K5T_MODULE_DIR naming a folder without the module.
void ChartsModuleTest::theWindowAndTheReportDoWithoutIt()
{
    // Checked first because everything below depends on the module being absent.
    QVERIFY(chartsModule().functions == nullptr);
    VirtualClock clock;
    CommissioningPane pane(clock);
    // The label's isVisible() is true only while its window is shown, so the pane has to be shown
    // before the check.
    pane.show();
    // A reading must be accepted even with no chart to draw it, and must not bring one into being.
    pane.showReading(1'010'000, {4700, 65535});
    QVERIFY(pane.chart() == nullptr);
    const auto* failure = pane.findChild<QLabel*>(QStringLiteral("loopChartFailure"));
    QVERIFY(failure != nullptr && failure->isVisible());
    QCOMPARE(failure->text(), chartsModule().failure);

    CheckRecordsInMemory records;
    const Card card;
    const CommissioningFacts facts = reportFacts(card, 0, checkWithLoops(), records, 1'120'000);
    QVERIFY(facts.loopChart.isNull());
    CountingDialogRunner dialogs;
    test::ScriptedMessageService messages;
    ReportPreview preview(dialogs, messages);
    // The preview has to stop before the dialog runner and give the load failure as its message.
    preview.show(facts, &pane);
    QCOMPARE(dialogs.runs, 0);
    QCOMPARE(messages.lastText(), chartsModule().failure);
}

QTEST_MAIN(ChartsModuleTest)
#include "tst_charts_module.moc"
