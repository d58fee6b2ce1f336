/*
 * Runs the commands that deal with FTDI cables: listing them, programming a card into the device
 * and reading the device back. Programming and reading share one path: choose a cable, run the job
 * so that Ctrl+C can stop it, write the journal entry, then turn the outcome into a message and an
 * exit code. The journal comes before the outcome is examined, so a failed or stopped job is
 * recorded too. Wrong arguments leave as a UsageError before a cable is chosen.
 */
#include "DeviceCommands.h"

#include "ChosenCable.h"
#include "CliOutput.h"
#include "ReadBackJson.h"
#include "StopOnInterrupt.h"
#include "data/CardDatabase.h"
#include "link/JobTexts.h"
#include "link/ProgrammedCard.h"
#include "link/ProgrammingJob.h"
#include "link/ReadingJob.h"
#include "platform/FtdiPortListing.h"
#include "records/CardLookup.h"
#include "records/JobJournalEntries.h"

#include <QJsonDocument>
#include <QSaveFile>

namespace k5t::cli {

namespace {

// The interrupt hook takes a void pointer, so the lambda captures nothing and casts the pointer
// back to the job's own type. stop() can come from a signal handler while run() is under way and
// must stay fit for that. The hook is a local, so it is gone before the caller's job is destroyed.
template <typename Job>
JobOutcome runStoppable(Job& job)
{
    const StopOnInterrupt stopOnInterrupt([](void* target) { static_cast<Job*>(target)->stop(); },
                                          &job);
    return job.run();
}

// QSaveFile writes to a temporary file and puts it in place at commit(), so a failed open, a short
// write or a failed commit leaves an earlier file at this path as it was.
bool writeRecord(const QString& path, const ReadBackRecord& record)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(record.data()),
                      static_cast<qint64>(record.size()))
               != static_cast<qint64>(record.size())
        || !file.commit()) {
        printError(QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// The port or serial number the job talked through, as the journal keeps it.
QString cableText(const CliContext& context, const ChosenCable& cable)
{
    const QString port = QStringLiteral("port");
    return context.parser.isSet(port) ? context.parser.value(port) : cable.cableSerial;
}

// Failure is tested before a stop, so an outcome that reports both is journalled as failed; the
// commands below test in the same order and agree with the journal. The time is taken here, after
// the job has ended.
JobEnd jobEnd(const JobOutcome& outcome, const QString& stoppedText, QString cable, Clock& clock)
{
    if (outcome.jobFailed)
        return {JournalOutcome::Failed, outcome.failureReason, std::move(cable), clock.now()};
    if (outcome.wasStopped())
        return {JournalOutcome::Stopped, stoppedText, std::move(cable), clock.now()};
    return {JournalOutcome::Ok, {}, std::move(cable), clock.now()};
}

// Only a successful reading is matched to a card; otherwise the row stays 0 and the entry gets
// null for both the record and the card. A reading that matches no card has no positive row
// either, and still passes its record on.
void journalReading(CliContext& context, const ReadingJob& job, const JobEnd& end)
{
    const bool read = end.outcome == JournalOutcome::Ok;
    const ReadBackRecord& record = job.readBackRecord();
    const int row = read ? rowOfDeviceCard(context.database().allCards(), recordDeviceCode(record),
                                           recordCardNumber(record))
                         : 0;
    const Card* card = row > 0 ? context.database().cardInRow(row) : nullptr;
    context.addJournalEntry(readingEntry(end, job.receivedImage(), job.versionText(),
                                         read ? &record : nullptr, row, card));
}

// As JSON the version is a field of the one document, so that the whole output parses.
void printReadBack(const ReadingJob& job, bool asJson)
{
    QJsonObject configuration = readBackToJson(job.readBackRecord(), job.firmwareGeneration());
    if (asJson) {
        configuration.insert(QStringLiteral("version"), job.versionText());
        printLine(QString::fromUtf8(QJsonDocument(configuration).toJson(QJsonDocument::Indented))
                      .trimmed());
        return;
    }
    printLine(QStringLiteral("version ") + job.versionText());
    printLine(readBackLines(configuration).join(QLatin1Char('\n')));
}

}  // namespace

int cablesCommand(CliContext& context)
{
    if (!context.arguments.isEmpty())
        throw UsageError{QStringLiteral("cables не принимает аргументов.")};
    const std::vector<FtdiPort> ports = listFtdiPorts();
    // Finding no cable is a failure, so a script can tell it by the exit code alone.
    if (ports.empty()) {
        printError(JobText::NoCable);
        return ExitFailure;
    }
    for (const FtdiPort& port : ports)
        printLine(
            QStringList{QString::fromLatin1(port.serialNumber), port.description, port.portPath}
                .join(QLatin1Char('\t')));
    return ExitOk;
}

int programCommand(CliContext& context)
{
    if (context.arguments.size() != 1)
        throw UsageError{QStringLiteral(
            "Укажите номер строки: program СТРОКА [--port ПОРТ | --cable СЕРИЙНЫЙ_НОМЕР].")};
    const int slot = context.usedSlotInRow(context.arguments.at(0));
    if (slot < 0)
        return ExitFailure;
    const ChosenCable cable = chooseCable(context);
    RealClock clock;
    // The card is taken together with its revision before the job runs. The same snapshot goes to
    // recordProgrammedCard() afterwards, which can then answer CardChanged if the stored card is
    // no longer the one written.
    const CardAtRevision programmed = context.database().cardAtRevision(slot);
    ProgrammingJob job(*cable.driver, clock, programmed.card, cable.cableSerial);
    const JobOutcome outcome = runStoppable(job);
    context.addJournalEntry(programmingEntry(
        jobEnd(outcome, JobText::ProgrammingStopped, cableText(context, cable), clock),
        programmed.card, rowOfSlot(slot), job.image()));
    if (outcome.jobFailed) {
        printError(JobText::programmingFailure(openFailureReason(context, outcome.failureReason)));
        return ExitFailure;
    }
    if (outcome.wasStopped()) {
        printError(JobText::ProgrammingStopped);
        return ExitInterrupted;
    }
    // Success is told only once the file records it: a script must not take the card for saved.
    StderrMessageSink messages;
    switch (recordProgrammedCard(context.database(), slot, programmed, job.imageCrc(), clock.now(),
                                 messages)) {
    case ProgrammedCardRecord::Saved: break;
    case ProgrammedCardRecord::NotSaved:
        printError(JobText::ProgrammedButNotSaved);
        return ExitFailure;
    case ProgrammedCardRecord::CardChanged: return ExitFailure;  // the sink has said why
    }
    printLine(JobText::ProgrammingSucceeded);
    return ExitOk;
}

int readCommand(CliContext& context)
{
    if (!context.arguments.isEmpty())
        throw UsageError{
            QStringLiteral("read [--port ПОРТ | --cable СЕРИЙНЫЙ_НОМЕР] [--out ЗАПИСЬ] [--json]")};
    const ChosenCable cable = chooseCable(context);
    RealClock clock;
    ReadingJob job(*cable.driver, clock, cable.cableSerial);
    const JobOutcome outcome = runStoppable(job);
    journalReading(context, job,
                   jobEnd(outcome, JobText::ReadingStopped, cableText(context, cable), clock));
    if (outcome.jobFailed) {
        printError(JobText::readingFailure(openFailureReason(context, outcome.failureReason)));
        return ExitFailure;
    }
    if (outcome.wasStopped()) {
        printError(JobText::ReadingStopped);
        return ExitInterrupted;
    }
    printReadBack(job, context.parser.isSet(QStringLiteral("json")));
    // The configuration is already printed by now, so a failed write only adds an error and
    // changes the exit code. An empty path means that no file is wanted.
    const QString outPath = context.parser.value(QStringLiteral("out"));
    if (!outPath.isEmpty() && !writeRecord(outPath, job.readBackRecord()))
        return ExitFailure;
    return ExitOk;
}

}  // namespace k5t::cli
