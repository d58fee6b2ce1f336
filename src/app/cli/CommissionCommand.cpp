#include "CommissionCommand.h"

#include "ChosenCable.h"
#include "CliOutput.h"
#include "StopOnInterrupt.h"
#include "commissioning/CheckKeptAsItGoes.h"
#include "commissioning/CommissioningSteps.h"
#include "commissioning/DeviceFindings.h"
#include "commissioning/DeviceStepTexts.h"
#include "commissioning/GenerationMismatch.h"
#include "commissioning/JournalCheckRecords.h"
#include "commissioning/ReportFacts.h"
#include "commissioning/WalkTestRun.h"
#include "control/FTDI_OstvanCtrl.h"
#include "data/CardDatabase.h"
#include "link/JobTexts.h"
#include "link/ProgrammedCard.h"
#include "link/ProgrammingJob.h"
#include "link/ReadingJob.h"
#include "records/CardComparison.h"
#include "records/JobJournalEntries.h"
#include "records/RecordsPlace.h"
#include "report/CommissioningReport.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace k5t::cli {

namespace {

constexpr int kDefaultWalkSeconds = 120;
constexpr int kTickMs = 10;

struct Flow {
    explicit Flow(CliContext& cli) : context(cli) {}

    CliContext& context;
    int slot = -1;
    Card card{};
    qint64 cardRevision = 0;  // the base's revision of `card` when it was taken
    ChosenCable cable;
    RealClock clock;
    CommissioningProgress progress;
    std::atomic<bool> interrupted{false};
};

void showStep(const Flow& flow, CommissioningStep step)
{
    const StepStatus& status = flow.progress.status(step);
    QString line =
        QStringLiteral("[%1] %2").arg(commissioningStepTitle(step), stepStateText(status.state));
    if (!status.reason.isEmpty())
        line += QStringLiteral(": ") + status.reason;
    printLine(line);
}

void setStep(Flow& flow, CommissioningStep step, StepState state, QString reason = {})
{
    flow.progress.set(step, state, std::move(reason));
    showStep(flow, step);
}

// Runs a job here, as the other device commands do (its cable's port belongs to this thread); a
// watcher thread that touches nothing but the job's atomic flag shows the hint once while the
// device stays silent past its delay. Ctrl+C stops the job as the stop button does.
template <typename Job>
JobOutcome runWatched(Flow& flow, Job& job)
{
    const StopOnInterrupt stop([](void* target) { static_cast<Job*>(target)->stop(); }, &job);
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::milliseconds(kSilenceHintMs),
                               [&] { return done; })
            && !job.deviceAnswered())
            printError(silenceHint());
    });
    const JobOutcome outcome = job.run();
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watcher.join();
    if (stop.interrupted())
        flow.interrupted = true;
    return outcome;
}

QString readAnswer()
{
    QTextStream in(stdin);
    return in.readLine().trimmed();
}

bool confirmed(const Flow& flow, const QString& question)
{
    if (flow.context.parser.isSet(QStringLiteral("yes")))
        return true;
    printLine(question + QStringLiteral(" [д/н]"));
    const QString answer = readAnswer().toLower();
    return answer == QStringLiteral("д") || answer == QStringLiteral("да")
           || answer == QStringLiteral("y");
}

void journalRead(Flow& flow, const ReadingJob& job, const JobOutcome& outcome)
{
    const bool read = !outcome.jobFailed && !outcome.wasStopped();
    JobEnd end{read ? JournalOutcome::Ok
                    : (outcome.jobFailed ? JournalOutcome::Failed : JournalOutcome::Stopped),
               outcome.jobFailed ? outcome.failureReason : QString(), flow.cable.cableSerial,
               flow.clock.now()};
    const ReadBackRecord& record = job.readBackRecord();
    flow.context.addJournalEntry(readingEntry(end, job.receivedImage(), job.versionText(),
                                              read ? &record : nullptr, flow.slot + 1,
                                              read ? &flow.card : nullptr));
}

// Step 2: the device read first; what the write will change; a generation that differs confirmed.
bool deviceStep(Flow& flow)
{
    setStep(flow, CommissioningStep::Device, StepState::Running);
    ReadingJob job(*flow.cable.driver, flow.clock, flow.cable.cableSerial);
    const JobOutcome outcome = runWatched(flow, job);
    journalRead(flow, job, outcome);
    if (outcome.wasStopped()) {
        setStep(flow, CommissioningStep::Device, StepState::Failed, JobText::ReadingStopped);
        return false;
    }
    if (outcome.jobFailed) {
        setStep(flow, CommissioningStep::Device, StepState::Failed,
                openFailureReason(flow.context, outcome.failureReason));
        return false;
    }
    const DeviceFindings findings = deviceFindings(flow.card, job.readBackRecord(),
                                                   job.firmwareGeneration(), job.versionText());
    printLine(findings.versionLine);
    printLine(changesHeading(findings.changes.size()));
    for (const FieldDifference& change : findings.changes)
        printLine(QStringLiteral("  ") + changeLine(change));
    if (findings.mismatch) {
        printError(findings.mismatch->warning());
        if (!confirmed(flow, QStringLiteral("Записать карточку в УОО другой версии прошивки?"))) {
            setStep(flow, CommissioningStep::Device, StepState::Failed,
                    mismatchNotConfirmedReason());
            return false;
        }
    }
    setStep(flow, CommissioningStep::Device, StepState::Passed);
    return true;
}

// Step 3: the write, the card stamped and saved, then a read-back compared field by field.
// The write alone; its job, and with it the cable, is gone when this returns, so that the
// read-back can open the port again.
bool writeOnly(Flow& flow)
{
    ProgrammingJob job(*flow.cable.driver, flow.clock, flow.card, flow.cable.cableSerial);
    const JobOutcome outcome = runWatched(flow, job);
    const JournalOutcome journalled =
        outcome.jobFailed ? JournalOutcome::Failed
                          : (outcome.wasStopped() ? JournalOutcome::Stopped : JournalOutcome::Ok);
    flow.context.addJournalEntry(
        programmingEntry({journalled, outcome.jobFailed ? outcome.failureReason : QString(),
                          flow.cable.cableSerial, flow.clock.now()},
                         flow.card, flow.slot + 1, job.image()));
    if (outcome.wasStopped() || outcome.jobFailed) {
        setStep(flow, CommissioningStep::Write, StepState::Failed,
                outcome.jobFailed ? openFailureReason(flow.context, outcome.failureReason)
                                  : JobText::ProgrammingStopped);
        return false;
    }
    StderrMessageSink messages;
    CardDatabase& database = flow.context.database();
    if (recordProgrammedCard(database, flow.slot, {flow.card, flow.cardRevision}, job.imageCrc(),
                             flow.clock.now(), messages)
        == ProgrammedCardRecord::NotSaved)
        printError(QStringLiteral("Карточка записана в УОО, но база не сохранена."));
    // The read-back is compared with what the device got, whatever the base holds by now.
    if (database.card(flow.slot).progId == job.imageCrc())
        flow.card = database.card(flow.slot);
    return true;
}

bool writeStep(Flow& flow)
{
    setStep(flow, CommissioningStep::Write, StepState::Running);
    if (!writeOnly(flow))
        return false;
    ReadingJob check(*flow.cable.driver, flow.clock, flow.cable.cableSerial);
    const JobOutcome read = runWatched(flow, check);
    journalRead(flow, check, read);
    if (read.jobFailed || read.wasStopped()) {
        setStep(flow, CommissioningStep::Write, StepState::Failed,
                QStringLiteral("записано, но не проверено: ")
                    + (read.jobFailed ? read.failureReason : JobText::ReadingStopped));
        return false;
    }
    const auto differences =
        writeDifferences(flow.card, check.readBackRecord(), check.firmwareGeneration());
    printLine(writeVerdict(differences));
    if (!differences.empty()) {
        setStep(flow, CommissioningStep::Write, StepState::Failed, writeVerdict(differences));
        return false;
    }
    setStep(flow, CommissioningStep::Write, StepState::Passed);
    return true;
}

void printChecklist(const WalkChecklist& checklist)
{
    for (const ChecklistItem& item : checklist.items()) {
        QString line =
            QStringLiteral("  %1 — %2").arg(item.title, stepStateText(item.status.state));
        if (!item.seen.isEmpty())
            line += QStringLiteral(" (%1)").arg(item.seen);
        if (!item.status.reason.isEmpty())
            line += QStringLiteral(": ") + item.status.reason;
        printLine(line);
    }
}

// Steps 4 and 5 over the control link: the checklist until it is done, the time is up or Ctrl+C;
// then every output off and confirmed, whichever way the walk test ended.
struct WalkOutcome {
    ControlSession session;
    bool checklistPassed = false;
    bool outputsOff = false;
};

WalkOutcome walkTestAndFinish(Flow& flow, int seconds)
{
    FTDI_OstvanCtrl worker(*flow.cable.driver, flow.clock);
    const qint64 startMs = flow.clock.now().toMSecsSinceEpoch();
    WalkTestRun run(worker, flow.card, flow.slot + 1, startMs, qint64{seconds} * 1000);
    StderrMessageSink messages;
    JournalCheckRecords records(flow.context.recordsPlace(), messages);
    CheckKeptAsItGoes kept(records);
    kept.begin();

    const StopOnInterrupt stop([](void* link) { static_cast<ControlLink*>(link)->StopLink(); },
                               &worker);
    worker.StartLink();
    QStringList shown;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = flow.clock.now().toMSecsSinceEpoch();
        if (stop.interrupted() && !flow.interrupted) {
            flow.interrupted = true;
            run.stop();
            worker.StartLink();  // the link again, only to switch the outputs off
        }
        const WalkTestRun::Phase phase = run.tick(flow.clock, now);
        kept.took(run.session(), now);
        const QStringList waiting = run.checklist().waitingFor();
        if (waiting != shown && phase == WalkTestRun::Phase::Walking) {
            shown = waiting;
            if (!waiting.isEmpty())
                printLine(QStringLiteral("Ожидается:\n  ") + waiting.join(QStringLiteral("\n  ")));
        }
        if (phase == WalkTestRun::Phase::Ended)
            QCoreApplication::quit();
    });
    ticks.start(kTickMs);
    QCoreApplication::exec();
    worker.StopLink();

    run.finish(flow.clock.now().toMSecsSinceEpoch());
    if (kept.ended(run.session()))
        fixCheckFacts(flow.card, flow.slot + 1, kept.checkId(), records);
    WalkOutcome outcome{run.session(), run.checklist().allPassed(), run.outputsOff()};
    outcome.session.id = kept.checkId();
    printChecklist(run.checklist());
    return outcome;
}

void makeReport(Flow& flow, const ControlSession& session, const QString& path)
{
    StderrMessageSink messages;
    JournalCheckRecords records(flow.context.recordsPlace(), messages);
    const auto facts = reportFacts(flow.card, flow.slot + 1, session, records,
                                   QDateTime::currentMSecsSinceEpoch());
    const auto report = commissioningReport(facts);
    const QString problem = saveReportPdf(*report, path);
    if (!problem.isEmpty())
        printError(QStringLiteral("Не удалось сохранить отчёт в файл %1: %2").arg(path, problem));
    else
        printLine(QStringLiteral("report %1").arg(path));
}

int exitStatus(const Flow& flow)
{
    if (flow.interrupted)
        return ExitInterrupted;
    return flow.progress.allPassed() ? ExitOk : ExitFailure;
}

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

}  // namespace

int commissionCommand(CliContext& context)
{
    if (context.arguments.size() != 1)
        throw UsageError{
            QStringLiteral("commission СТРОКА [--port ПОРТ | --cable "
                           "СЕРИЙНЫЙ_НОМЕР] [--out ОТЧЁТ.pdf]")};
    const int seconds = walkTestSeconds(context.parser);
    Flow flow(context);
    flow.slot = context.usedSlotInRow(context.arguments.at(0));
    if (flow.slot < 0)
        return ExitUsage;
    const CardAtRevision taken = context.database().cardAtRevision(flow.slot);
    flow.card = taken.card;
    flow.cardRevision = taken.revision;
    // Here the card is what the base holds: there is no editor whose edits could differ from it.
    setStep(flow, CommissioningStep::Card, StepState::Passed);
    flow.cable = chooseCable(context);

    if (!deviceStep(flow) || !writeStep(flow))
        return exitStatus(flow);

    printLine(jumperPrompt());
    if (!context.parser.isSet(QStringLiteral("yes")))
        (void)readAnswer();
    setStep(flow, CommissioningStep::WalkTest, StepState::Running);
    const WalkOutcome walk = walkTestAndFinish(flow, seconds);
    setStep(flow, CommissioningStep::WalkTest,
            walk.checklistPassed ? StepState::Passed : StepState::Failed);
    setStep(flow, CommissioningStep::Finish,
            walk.outputsOff ? StepState::Passed : StepState::Failed,
            walk.outputsOff ? QString() : QStringLiteral("выключение выходов не подтверждено УОО"));
    const QString out = context.parser.value(QStringLiteral("out"));
    if (!out.isEmpty() && reachedTheDevice(walk.session))
        makeReport(flow, walk.session, out);
    return exitStatus(flow);
}

}  // namespace k5t::cli
