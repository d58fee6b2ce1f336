#include "CommissionCommand.h"

#include "ChosenCable.h"
#include "CliOutput.h"
#include "FlowOnTerminal.h"
#include "app/common/QuitOnSignal.h"
#include "commissioning/CommissioningFlow.h"
#include "commissioning/JournalCheckRecords.h"
#include "commissioning/ReportFacts.h"
#include "data/CardDatabase.h"
#include "platform/Clock.h"
#include "report/CommissioningReport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTextDocument>
#include <QTimer>

namespace k5t::cli {

namespace {

constexpr int kDefaultWalkSeconds = 120;

int walkTestSeconds(const QCommandLineParser& parser)
{
    if (!parser.isSet(QStringLiteral("seconds")))
        return kDefaultWalkSeconds;
    bool ok = false;
    const int seconds = parser.value(QStringLiteral("seconds")).toInt(&ok);
    if (!ok || seconds < 1)
        throw UsageError{QStringLiteral("--seconds: целое число секунд, не меньше 1.")};
    return seconds;
}

// The card in the row is what the base holds: the terminal has no editor whose edits could differ.
CommissioningEditor terminalEditor(CliContext& context, int slot, const QString& cableSerial)
{
    CommissioningEditor editor;
    editor.currentSlot = [slot] { return slot; };
    editor.hasUnsavedEdits = [] { return false; };
    editor.cableSerial = [cableSerial] { return cableSerial; };
    editor.addJournalEntry = [&context](JournalEntry entry) {
        context.addJournalEntry(std::move(entry));
    };
    return editor;
}

void makeReport(const CommissioningFlow& flow, CheckRecords& records, const QString& path)
{
    if (!flow.hasReport()) {
        printError(
            QStringLiteral("Отчёт %1 не записан: проверка на объекте не закончена.").arg(path));
        return;
    }
    const auto facts = reportFacts(flow.card(), flow.row(), *flow.session(), records,
                                   QDateTime::currentMSecsSinceEpoch());
    const auto report = commissioningReport(facts);
    const QString problem = saveReportPdf(*report, path);
    if (!problem.isEmpty())
        printError(QStringLiteral("Не удалось сохранить отчёт в файл %1: %2").arg(path, problem));
    else
        printLine(QStringLiteral("report %1").arg(path));
}

}  // namespace

int commissionCommand(CliContext& context)
{
    if (context.arguments.size() != 1)
        throw UsageError{
            QStringLiteral("commission СТРОКА [--port ПОРТ | --cable "
                           "СЕРИЙНЫЙ_НОМЕР] [--out ОТЧЁТ.pdf]")};
    const int seconds = walkTestSeconds(context.parser);
    const int slot = context.usedSlotInRow(context.arguments.at(0));
    if (slot < 0)
        return ExitUsage;
    CardDatabase& database = context.database();
    database.currentIndex = slot;
    // The cable outlives the flow, whose jobs and link are joined when it goes.
    const ChosenCable cable = chooseCable(context);
    RealClock clock;
    StderrMessageSink messages;
    JournalCheckRecords records(context.recordsPlace(), messages);
    CommissioningFlow flow(database, {*cable.driver, *cable.driver},
                           terminalEditor(context, slot, cable.cableSerial), records, messages,
                           clock);
    flow.setWalkTestLimit(qint64{seconds} * 1000);

    QEventLoop loop;
    const bool answerYes = context.parser.isSet(QStringLiteral("yes"));
    // Nobody answers for an output held on: the device's confirmation is taken alone, and the
    // report says nobody looked.
    flow.setUnattended(answerYes);
    FlowOnTerminal terminal(flow, answerYes);
    QObject::connect(&terminal, &FlowOnTerminal::done, &loop, &QEventLoop::quit);
    // Ctrl+C, SIGTERM or the terminal gone: everything on the device is switched off first.
    const QuitOnSignal leaving([&flow, &loop](int) {
        flow.shutDown();
        loop.quit();
    });
    // Once the loop runs: a flow that ends at once (a card that fails its checks) ends the loop.
    QTimer::singleShot(0, &flow, [&flow] {
        if (flow.question() == FlowQuestion::None)
            flow.start();
    });
    loop.exec();

    const QString out = context.parser.value(QStringLiteral("out"));
    if (!out.isEmpty())
        makeReport(flow, records, out);
    if (leaving.received() != 0)
        return ExitInterrupted;
    return flow.progress().allPassed() ? ExitOk : ExitFailure;
}

}  // namespace k5t::cli
