#include "JobController.h"

#include "TProgThread.h"
#include "TReadThread.h"
#include "data/CardDatabase.h"
#include "link/CableChoice.h"
#include "link/JobTexts.h"
#include "link/ProgrammedCard.h"
#include "platform/Clock.h"
#include "records/CardLookup.h"
#include "records/JobJournalEntries.h"

#include <algorithm>
#include <utility>

namespace k5t {

JobController::JobController(CardDatabase& database, MessageSink& saveErrors, Clock& clock,
                             QObject* parent)
    : QObject(parent), m_database(database), m_saveErrors(saveErrors), m_clock(clock)
{}

JobController::~JobController()
{
    stopAllAndWait();
}

void JobController::setCable(D2xx& cable, CableQuestion askUser)
{
    m_cable = &cable;
    m_askUser = std::move(askUser);
}

void JobController::setState(JobState state)
{
    m_state = state;
    emit stateChanged(state);
}

void JobController::chooseCable()
{
    const CableChoice choice = chooseCableStep(*m_cable, m_cableSerial);
    switch (choice.step) {
    case CableChoice::Step::KeepAsIs: return;
    case CableChoice::Step::UseSerial: m_cableSerial = choice.serial; return;
    case CableChoice::Step::AskUser: m_cableSerial = m_askUser(choice.serials); return;
    }
}

void JobController::startProgramming(int slot)
{
    setState(JobState::Programming);
    chooseCable();
    auto thread = std::make_unique<TProgThread>(
        *m_cable, m_clock, m_database.cardAtRevision(slot), slot, m_cableSerial,
        [this](JobThread& job) { programmingHandBack(static_cast<TProgThread&>(job)); });
    m_running = thread.get();
    startThread(std::move(thread));
}

void JobController::startReading()
{
    setState(JobState::Reading);
    chooseCable();
    auto thread = std::make_unique<TReadThread>(
        *m_cable, m_clock, m_cableSerial,
        [this](JobThread& job) { readingHandBack(static_cast<TReadThread&>(job)); });
    m_running = thread.get();
    startThread(std::move(thread));
}

void JobController::stop()
{
    const JobState stopped = m_state;
    if (stopped != JobState::Programming && stopped != JobState::Reading)
        return;
    // Once the end frame is out, the device's answer decides: the write ends within the device's
    // silence limit and its hand-back tells how it went, as if no stop had come.
    if (m_running && !m_running->Stop())
        return;
    setState(JobState::Stopping);
    // The stopped job winds down on its own; from here on the buttons belong to the next job.
    m_running = nullptr;
    emit jobStopped(stopped);
    setState(JobState::Idle);
}

void JobController::programmingHandBack(TProgThread& job)
{
    journalProgramming(job);
    const bool running = &job == m_running;
    if (running)
        emit jobEnding();
    const JobOutcome& outcome = job.outcome();
    // A write that completed is recorded even when a stop came too late to prevent it: the card
    // must say what the device holds. The slot is the one the job was started on; the list may
    // have moved since (a search still works while a job runs), and another card must not be
    // stamped, nor a revision of this one that the device did not get.
    if (outcome.jobSucceeded) {
        const int slot = job.slot();
        if (recordProgrammedCard(m_database, slot, job.programmed(), job.imageCrc(), m_clock.now(),
                                 m_saveErrors, [this, slot] { emit programmingSucceeded(slot); })
            == ProgrammedCardRecord::NotSaved)
            emit programmedCardNotSaved(slot);
    } else if (outcome.jobFailed && !job.stoppedByUser()) {
        emit programmingFailed(JobText::programmingFailure(outcome.failureReason));
    }
    if (running) {
        m_running = nullptr;
        setState(JobState::Idle);
    }
}

void JobController::readingHandBack(TReadThread& job)
{
    journalReading(job);
    // A read the user stopped has been answered with its stop message; what it found later, if
    // anything, is no longer asked for, and the buttons now belong to whatever came after it.
    if (&job != m_running)
        return;
    emit jobEnding();
    const JobOutcome& outcome = job.outcome();
    if (outcome.jobSucceeded)
        emit readingSucceeded(job.readBackRecord(), job.firmwareGeneration(), job.versionText());
    else if (outcome.jobFailed)
        emit readingFailed(JobText::readingFailure(outcome.failureReason));
    m_running = nullptr;
    setState(JobState::Idle);
}

void JobController::startThread(std::unique_ptr<JobThread> thread)
{
    JobThread* started = thread.get();
    connect(started, &QThread::finished, this, [this, started] { forgetEndedThread(started); });
    m_threads.push_back(std::move(thread));
    started->start();
}

void JobController::forgetEndedThread(JobThread* thread)
{
    const auto found = std::find_if(m_threads.begin(), m_threads.end(),
                                    [thread](const auto& owned) { return owned.get() == thread; });
    if (found != m_threads.end())
        m_threads.erase(found);  // its destructor waits for the last instructions of run()
}

void JobController::stopAllAndWait()
{
    for (const auto& thread : m_threads) {
        thread->abandonAndWait();
        recordUnheardSuccess(*thread);
        if (!thread->handedBack())
            journal(*thread);
    }
    m_threads.clear();
    m_running = nullptr;
}

void JobController::recordUnheardSuccess(const JobThread& thread)
{
    // A write that completed while the window was closing: nobody is left to tell, but the card
    // must still say what the device now holds.
    const auto* programming = dynamic_cast<const TProgThread*>(&thread);
    if (programming == nullptr || programming->handedBack() || !programming->outcome().jobSucceeded)
        return;
    (void)recordProgrammedCard(m_database, programming->slot(), programming->programmed(),
                               programming->imageCrc(), m_clock.now(), m_saveErrors);
}

namespace {

JobEnd jobEndOf(const JobThread& thread, const QString& stoppedText, const QString& cable,
                const QDateTime& now)
{
    const JobOutcome& outcome = thread.outcome();
    if (outcome.jobSucceeded)
        return {JournalOutcome::Ok, {}, cable, now};
    if (outcome.jobFailed)
        return {JournalOutcome::Failed, outcome.failureReason, cable, now};
    return {JournalOutcome::Stopped, stoppedText, cable, now};
}

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

}  // namespace

void JobController::journal(const JobThread& thread)
{
    if (const auto* programming = dynamic_cast<const TProgThread*>(&thread))
        journalProgramming(*programming);
    else if (const auto* reading = dynamic_cast<const TReadThread*>(&thread))
        journalReading(*reading);
}

void JobController::journalProgramming(const TProgThread& job)
{
    if (!m_addEntry)
        return;
    const JobEnd end = jobEndOf(job, JobText::ProgrammingStopped, job.cableSerial(), m_clock.now());
    m_addEntry(programmingEntry(end, m_database.card(job.slot()), rowOfSlot(job.slot()),
                                bytesOf(job.image())));
}

void JobController::journalReading(const TReadThread& job)
{
    if (!m_addEntry)
        return;
    const JobEnd end = jobEndOf(job, JobText::ReadingStopped, job.cableSerial(), m_clock.now());
    const bool read = end.outcome == JournalOutcome::Ok;
    const ReadBackRecord& record = job.readBackRecord();
    const int row = read ? rowOfDeviceCard(m_database.allCards(), recordDeviceCode(record),
                                           recordCardNumber(record))
                         : 0;
    const Card* card = row > 0 ? &m_database.card(slotOfRow(row)) : nullptr;
    m_addEntry(readingEntry(end, bytesOf(job.receivedImage()), job.versionText(),
                            read ? &record : nullptr, row, card));
}

}  // namespace k5t
