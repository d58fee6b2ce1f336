/*
 * Takes one card through five steps: checking the card, reading the device, writing and reading
 * back, the walk test, and switching the outputs off. A step that passes leads to the next. Device
 * jobs come back through jobEnded(), which picks the handler by m_purpose, while walkTick() drives
 * the walk test. Where the user must decide, m_question is set and the flow waits for the
 * answering call. The steps share m_card, the card being worked on, and m_progress, which holds
 * their results; changed() announces that there is something new to show.
 */
#include "CommissioningFlow.h"

#include "CheckRecords.h"
#include "ReportFacts.h"
#include "commissioning/DeviceFindings.h"
#include "commissioning/DeviceStepTexts.h"
#include "commissioning/WalkTestRun.h"
#include "control/FTDI_OstvanCtrl.h"
#include "data/CardCheckOfCard.h"
#include "data/CardChecks.h"
#include "data/CardDatabase.h"
#include "data/CardRows.h"
#include "data/MessageSink.h"
#include "link/JobTexts.h"
#include "link/ProgrammedCard.h"
#include "platform/Clock.h"
#include "records/JobJournalEntries.h"

#include <span>
#include <utility>

namespace k5t {

namespace {

// A view only: the byte array must outlive the span and stay unmodified while it is used.
std::span<const std::uint8_t> flowBytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

JournalOutcome flowJournalOutcome(const JobOutcome& outcome)
{
    // A failure is looked at before a stop, so a job that reports both is journaled as failed.
    if (outcome.jobFailed)
        return JournalOutcome::Failed;
    return outcome.wasStopped() ? JournalOutcome::Stopped : JournalOutcome::Ok;
}

// What the checklist shows, to tell whether the window has anything new to draw.
QString flowChecklistText(const WalkChecklist& checklist)
{
    QString text;
    for (const ChecklistItem& item : checklist.items())
        text += item.title + QString::number(int(item.status.state)) + item.seen
                + item.status.reason + item.todo;
    return text;
}

}  // namespace

CommissioningFlow::CommissioningFlow(CardDatabase& database, Devices devices,
                                     CommissioningEditor editor, CheckRecords& records,
                                     MessageSink& saveErrors, Clock& clock, QObject* parent)
    : QObject(parent),
      m_database(database),
      m_devices(devices),
      m_editor(std::move(editor)),
      m_records(records),
      m_saveErrors(saveErrors),
      m_clock(clock),
      m_kept(records)
{
    // The silence timer fires once per job, while the tick timer repeats for as long as a walk
    // test runs.
    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceHintMs);
    connect(&m_silence, &QTimer::timeout, this, &CommissioningFlow::silenceCheck);
    m_ticks.setInterval(kWalkTickMs);
    connect(&m_ticks, &QTimer::timeout, this, &CommissioningFlow::walkTick);
    connect(&m_jobs, &DeviceJobRunner::ended, this, &CommissioningFlow::jobEnded);
    // The order matters from here: the card must be loaded before findUnfinishedCheck() looks at
    // its stamp, and that search must be done before askAboutLeftOutputs() reads its result.
    m_slot = m_editor.currentSlot();
    if (m_database.holdsCard(m_slot))
        takeCardFromBase();
    findUnfinishedCheck();
    askAboutLeftOutputs();
}

CommissioningFlow::~CommissioningFlow()
{
    shutDown();
}

int CommissioningFlow::row() const
{
    return rowOfSlot(m_slot);
}

bool CommissioningFlow::hasReport() const
{
    // The session is filled in when the walk test ends, and start() clears it, so a new run has no
    // report until its own last step is finished.
    return m_session.has_value() && m_progress.status(CommissioningStep::Finish).isFinished();
}

bool CommissioningFlow::isRunning() const
{
    // A walk object also exists while leftover outputs are being switched off, so that counts as
    // running too.
    return m_jobs.busy() || m_walk != nullptr;
}

bool CommissioningFlow::writing() const
{
    return m_jobs.busy() && m_purpose == JobPurpose::Write;
}

QString CommissioningFlow::deviceWorkText() const
{
    // Failures are tested before the stage because m_stage keeps the number of the last job: after
    // a failed write it is still 2, which alone would read as a write in progress.
    const StepStatus& write = m_progress.status(CommissioningStep::Write);
    const StepStatus& device = m_progress.status(CommissioningStep::Device);
    if (write.state == StepState::Failed)
        return QStringLiteral("Запись и проверка не удались");
    if (device.state == StepState::Failed)
        return QStringLiteral("Чтение УОО не удалось");
    switch (m_stage) {
    case 1: return QStringLiteral("Чтение УОО…");
    case 2: return QStringLiteral("Запись карточки в УОО…");
    case 3: return QStringLiteral("Проверка записи: чтение УОО…");
    case 4: return QStringLiteral("Запись и проверка окончены");
    default: return QStringLiteral("Работа с УОО не начата");
    }
}

// A check that never ended may have left outputs or SIM 2 on: that is said before anything else.
void CommissioningFlow::askAboutLeftOutputs()
{
    if (m_unfinished && !m_leftOnChecked)
        m_question = FlowQuestion::SwitchOffLeft;
}

// A walk test of this card that never ended can be taken up again once its card is on the device,
// which the card's stamp says.
void CommissioningFlow::findUnfinishedCheck()
{
    m_unfinished.reset();
    if (!m_database.holdsCard(m_slot) || m_card.progId == 0)
        return;
    m_unfinished = m_records.unfinishedCheck(m_card, row());
}

// Emits at once. Where a question or another step's state goes with the change, the code calls
// m_progress.set() directly and lets the later ask() or set() emit, so listeners see both
// together.
void CommissioningFlow::set(CommissioningStep step, StepState state, QString reason)
{
    m_progress.set(step, state, std::move(reason));
    emit changed();
}

void CommissioningFlow::ask(FlowQuestion question)
{
    m_question = question;
    emit changed();
}

void CommissioningFlow::start()
{
    // Comes first because it can set the question itself: if it cuts short a switching-off that
    // the device did not confirm, SwitchOffLeft stands again and the new run is refused.
    shutDown();
    if (m_question == FlowQuestion::SwitchOffLeft)
        return;
    m_progress = CommissioningProgress{};
    m_findings.reset();
    m_verdict.clear();
    m_verified = false;
    m_stage = 0;
    m_checklist.reset();
    m_session.reset();
    m_question = FlowQuestion::None;
    m_switchOffOnly = false;
    cardStep();
}

void CommissioningFlow::resume()
{
    if (!m_unfinished || m_question == FlowQuestion::SwitchOffLeft)
        return;
    // Taken out before start(), so the earlier check is held here while the flow's state is reset.
    std::optional<ControlSession> earlier = std::move(m_unfinished);
    m_unfinished.reset();
    start();
    // start() has run the card step by now. An open question or an unfinished card step means the
    // card is not ready, and the walk test must not begin.
    if (m_question != FlowQuestion::None
        || !m_progress.status(CommissioningStep::Card).isFinished())
        return;  // the card step asks first
    const QString before = QStringLiteral("пройден до перерыва");
    m_progress.set(CommissioningStep::Device, StepState::Passed, before);
    m_progress.set(CommissioningStep::Write, StepState::Passed, before);
    // A card step that passed has already begun reading the device. That job is stopped here, as
    // the walk test is to begin at once; the stage is set afterwards because startJob() had made
    // it 1.
    stopDeviceWork();
    m_stage = 4;
    walkStep(std::move(earlier));
}

// Step 1: the editor's checks on the card as on screen, its edits saved first.
void CommissioningFlow::cardStep()
{
    set(CommissioningStep::Card, StepState::Running);
    // Asked again on each pass, since another card may have been chosen since the last one.
    // currentSlot and hasUnsavedEdits are called without a test, so every front end must supply
    // them.
    m_slot = m_editor.currentSlot();
    if (m_editor.hasUnsavedEdits()) {
        m_progress.set(CommissioningStep::Card, StepState::Running,
                       QStringLiteral("в редакторе есть несохранённые изменения: в УОО "
                                      "записывается только сохранённая карточка"));
        ask(FlowQuestion::SaveEdits);
        return;
    }
    if (!m_database.holdsCard(m_slot)) {
        set(CommissioningStep::Card, StepState::Failed,
            QStringLiteral("в выбранной строке нет карточки"));
        return;
    }
    // Loaded only after the checks for unsaved edits and an empty slot, so m_card is the saved
    // card and its revision belongs to it.
    takeCardFromBase();
    // The editor's own checks, on the card as stored: the same values it shows.
    if (const auto failure = firstFailedCheckOf(checkInputOf(m_card), m_database, m_slot)) {
        if (m_editor.showFailedField)
            m_editor.showFailedField(failure->fieldName);
        m_progress.set(CommissioningStep::Card, StepState::Failed, failure->message);
        ask(FlowQuestion::FixCard);
        return;
    }
    m_progress.set(CommissioningStep::Card, StepState::Passed);
    deviceStep();
}

void CommissioningFlow::saveEditsAndGoOn()
{
    if (m_question != FlowQuestion::SaveEdits)
        return;
    m_question = FlowQuestion::None;
    // On success the whole card step runs again, so the newly saved values go through the checks
    // before the device is touched.
    if (const auto failure = m_editor.saveEdits()) {
        m_progress.set(CommissioningStep::Card, StepState::Failed, *failure);
        ask(FlowQuestion::FixCard);
        return;
    }
    cardStep();
}

void CommissioningFlow::fixInEditor()
{
    if (m_editor.fixInEditor)
        m_editor.fixInEditor();
}

// Step 2: the device read before anything is written to it.
void CommissioningFlow::deviceStep()
{
    set(CommissioningStep::Device, StepState::Running);
    // Asked once per run: the read, the write and the read-back all use this serial, and so do
    // their journal entries. Without a chooser it stays empty.
    m_cableSerial = m_editor.cableSerial ? m_editor.cableSerial() : QString();
    startJob(JobPurpose::DeviceRead);
}

void CommissioningFlow::startJob(JobPurpose purpose)
{
    m_purpose = purpose;
    // The first read and the read-back are the same kind of job; only m_purpose tells jobEnded()
    // which handler gets the result.
    const auto kind =
        purpose == JobPurpose::Write ? DeviceJobRunner::Kind::Write : DeviceJobRunner::Kind::Read;
    // Gives the numbers deviceWorkText() knows: 1 for the first read, 2 for the write, 3 for the
    // read-back. Reordering JobPurpose would change the texts.
    m_stage = int(purpose) + 1;
    m_hint.clear();
    m_silence.start();
    m_jobs.start(kind, m_devices.jobCable, m_clock, m_cableSerial, m_card);
    emit changed();
}

void CommissioningFlow::silenceCheck()
{
    // The timer may fire when the job is over or the device has already answered; then there is
    // nothing to hint at.
    if (m_jobs.busy() && !m_jobs.deviceAnswered()) {
        m_hint = silenceHint();
        emit changed();
    }
}

void CommissioningFlow::jobEnded()
{
    // stopDeviceWork() may have collected the job before this signal is handled, and then there is
    // no result left to take.
    if (!m_jobs.busy())
        return;
    m_silence.stop();
    m_hint.clear();
    // Collected before the handler is called, because written() and deviceRead() may start the
    // next job on the same runner.
    const DeviceJobResult result = m_jobs.collect();
    switch (m_purpose) {
    case JobPurpose::DeviceRead: deviceRead(result); break;
    case JobPurpose::Write: written(result); break;
    case JobPurpose::ReadBack: readBack(result); break;
    }
    emit changed();
}

bool CommissioningFlow::jobFailed(CommissioningStep step, const JobOutcome& outcome)
{
    if (outcome.jobSucceeded)
        return false;
    // The read-back is reported under the Write step too, so the purpose is needed as well: only a
    // broken write gets the advice to write again, and a failed read-back says that the card was
    // written but not verified.
    const bool writing = step == CommissioningStep::Write && m_purpose == JobPurpose::Write;
    const QString stopped = writing ? JobText::ProgrammingStopped : JobText::ReadingStopped;
    // A job that neither succeeded nor failed was stopped, and has no reason of its own.
    QString reason = outcome.jobFailed ? outcome.failureReason : stopped;
    // What the device holds now is not known: the way on is to write it again.
    if (writing)
        reason += QStringLiteral(
            " УОО может остаться с неполной настройкой: проверьте кабель и питание УОО, "
            "подключите кабель заново и нажмите «Начать заново» — карточка будет записана снова.");
    if (m_purpose == JobPurpose::ReadBack)
        reason = QStringLiteral("записано, но не проверено: ") + reason;
    m_progress.set(step, StepState::Failed, reason);
    return true;
}

void CommissioningFlow::journalRead(const DeviceJobResult& result)
{
    if (!m_editor.addJournalEntry)
        return;
    // The record and the card go into the entry only after a successful read; otherwise both are
    // null, and the entry has just the bytes received and the outcome.
    const bool read = result.outcome.jobSucceeded;
    const JobEnd end{flowJournalOutcome(result.outcome),
                     result.outcome.jobFailed ? result.outcome.failureReason : QString(),
                     m_cableSerial, m_clock.now()};
    m_editor.addJournalEntry(readingEntry(end, flowBytes(result.received), result.versionText,
                                          read ? &result.record : nullptr, row(),
                                          read ? &m_card : nullptr));
}

void CommissioningFlow::journalWrite(const DeviceJobResult& result)
{
    if (!m_editor.addJournalEntry)
        return;
    const JobEnd end{flowJournalOutcome(result.outcome),
                     result.outcome.jobFailed ? result.outcome.failureReason : QString(),
                     m_cableSerial, m_clock.now()};
    m_editor.addJournalEntry(programmingEntry(end, m_card, row(), flowBytes(result.image)));
}

void CommissioningFlow::deviceRead(const DeviceJobResult& result)
{
    // Journaled before the outcome is judged, so failed and stopped reads get an entry too.
    journalRead(result);
    if (jobFailed(CommissioningStep::Device, result.outcome))
        return;
    // Kept so that switchCardGeneration() can compare the changed card without reading the device
    // again.
    m_deviceRead = result;
    m_findings =
        deviceFindings(m_card, result.record, result.firmwareGeneration, result.versionText);
    // The step stays Running while the question is open; confirmMismatch(), switchCardGeneration()
    // or decline() moves it on.
    if (m_findings->mismatch) {
        m_progress.set(CommissioningStep::Device, StepState::Running,
                       m_findings->mismatch->warning());
        ask(FlowQuestion::ConfirmMismatch);
        return;
    }
    m_progress.set(CommissioningStep::Device, StepState::Passed);
    writeStep();
}

void CommissioningFlow::confirmMismatch()
{
    if (m_question != FlowQuestion::ConfirmMismatch)
        return;
    m_question = FlowQuestion::None;
    m_progress.set(CommissioningStep::Device, StepState::Passed,
                   QStringLiteral("версия прошивки не совпадает, запись подтверждена"));
    writeStep();
}

// The card takes the device's generation, is saved, and is compared with the device again.
void CommissioningFlow::switchCardGeneration()
{
    if (m_question != FlowQuestion::ConfirmMismatch || !m_findings || !m_findings->mismatch)
        return;
    m_question = FlowQuestion::None;
    m_card.firmwareVersion = static_cast<std::uint8_t>(m_findings->mismatch->deviceGeneration);
    m_database.store(m_slot, m_card);
    if (!m_database.save(m_saveErrors)) {
        set(CommissioningStep::Device, StepState::Failed,
            QStringLiteral("карточка с новой версией прошивки не сохранена"));
        return;
    }
    // Reloaded so that m_cardRevision matches the save just made; recordWrite() passes that
    // revision along with the card.
    takeCardFromBase();
    // Runs the comparison again on the kept result: with the mismatch gone it goes on to the
    // write, otherwise it asks again.
    deviceRead(m_deviceRead);
    emit changed();
}

// Step 3: the write, the card stamped and saved, then a read-back compared field by field.
void CommissioningFlow::writeStep()
{
    set(CommissioningStep::Write, StepState::Running);
    startJob(JobPurpose::Write);
}

void CommissioningFlow::written(const DeviceJobResult& result)
{
    journalWrite(result);
    if (jobFailed(CommissioningStep::Write, result.outcome))
        return;
    // Stamped before the read-back: the device holds the card from this moment, even if the
    // read-back then fails or is stopped.
    recordWrite(result);
    startJob(JobPurpose::ReadBack);
}

void CommissioningFlow::readBack(const DeviceJobResult& result)
{
    journalRead(result);
    if (jobFailed(CommissioningStep::Write, result.outcome))
        return;
    // Compared with m_card, which recordWrite() keeps equal to what was written unless the stamped
    // card was taken from the base.
    const auto differences = writeDifferences(m_card, result.record, result.firmwareGeneration);
    m_verdict = writeVerdict(differences);
    m_verified = differences.empty();
    m_stage = 4;
    // Any difference fails the step, and the jumper question that leads to the walk test is not
    // asked.
    if (!m_verified) {
        m_progress.set(CommissioningStep::Write, StepState::Failed, m_verdict);
        return;
    }
    m_progress.set(CommissioningStep::Write, StepState::Passed);
    // The window asks for the jumper in its own words: the terminal's prompt speaks of Enter.
    ask(FlowQuestion::Jumper);
}

void CommissioningFlow::decline()
{
    // Cleared first, so an answer arriving later for the same question is ignored.
    const FlowQuestion question = std::exchange(m_question, FlowQuestion::None);
    switch (question) {
    case FlowQuestion::SaveEdits:
        set(CommissioningStep::Card, StepState::Failed,
            QStringLiteral("несохранённые изменения не сохранены"));
        break;
    case FlowQuestion::ConfirmMismatch:
        set(CommissioningStep::Device, StepState::Failed, mismatchNotConfirmedReason());
        break;
    case FlowQuestion::Jumper:
        set(CommissioningStep::WalkTest, StepState::Failed,
            QStringLiteral("перемычка программирования не снята"));
        break;
    case FlowQuestion::Walking:
        // Put back because the walk test is only asked to stop: it goes on ticking until the
        // outputs are dealt with, and walkEnded() clears the question.
        m_question = question;
        endWalkTest();
        break;
    default: emit changed(); break;
    }
}

void CommissioningFlow::jumperRemoved()
{
    if (m_question != FlowQuestion::Jumper)
        return;
    walkStep(std::nullopt);
}

// Step 4: the walk test on the running device, kept in the records as it goes.
void CommissioningFlow::startLink(std::optional<ControlSession> earlier)
{
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    // The walk test is built on the link, so the link is made first here and released last when
    // the test ends.
    m_link = std::make_unique<FTDI_OstvanCtrl>(m_devices.controlCable, m_clock);
    m_walk = std::make_unique<WalkTestRun>(*m_link, m_card, row(), now, m_walkLimitMs,
                                           m_unattended ? WalkTestDriver::Attendance::Unattended
                                                        : WalkTestDriver::Attendance::Installer);
    // The earlier session is handed over before the link starts, so that the run carries it on
    // from the first answer.
    if (earlier)
        m_walk->resume(std::move(*earlier));
    m_link->StartLink();
    m_ticks.start();
}

void CommissioningFlow::walkStep(std::optional<ControlSession> earlier)
{
    // The id is copied out before `earlier` is moved from. With it the stored check is brought up
    // to date; without it the first store adds a new one.
    const std::optional<qint64> earlierId =
        earlier ? std::optional<qint64>(earlier->id) : std::nullopt;
    startLink(std::move(earlier));
    if (earlierId)
        m_kept.begin(*earlierId);
    else
        m_kept.begin();
    m_checklist = m_walk->checklist();
    // Emptied so that the first tick counts as a change and is shown.
    m_shownChecklist.clear();
    m_progress.set(CommissioningStep::WalkTest, StepState::Running);
    ask(FlowQuestion::Walking);
}

void CommissioningFlow::endWalkTest()
{
    // Only asks the run to stop. walkTick() then follows it through switching off to its end, so
    // m_walk must stay alive until walkEnded().
    if (m_walk)
        m_walk->stop();
}

void CommissioningFlow::answerHeld(bool works)
{
    if (!m_walk)
        return;
    m_walk->answer(works, m_clock.now().toMSecsSinceEpoch());
    showWalk();
}

void CommissioningFlow::cardKeysChanged()
{
    if (!m_walk || !m_database.holdsCard(m_slot))
        return;
    // The base is the source here, so the walk test takes up the card as stored, with its new
    // revision.
    takeCardFromBase();
    m_walk->setCard(m_card);
    showWalk();
}

// The walk test's checklist and the silent device's hint, when either changed.
void CommissioningFlow::showWalk()
{
    // Needs a running walk test; the callers test for one first.
    const bool silent = m_walk->deviceSilent(m_clock.now().toMSecsSinceEpoch());
    const QString hint = silent ? walkSilenceHint() : QString();
    const QString shown = flowChecklistText(m_walk->checklist());
    // Ticks come far more often than the checklist changes, so without this the window would
    // redraw on each of them.
    if (shown == m_shownChecklist && hint == m_hint)
        return;
    m_shownChecklist = shown;
    m_hint = hint;
    m_checklist = m_walk->checklist();
    emit changed();
}

void CommissioningFlow::walkTick()
{
    if (!m_walk)
        return;
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    const WalkTestRun::Phase phase = m_walk->tick(m_clock, now);
    // Leaves before m_kept.took(), so switching off leftover outputs adds nothing to the records.
    if (m_switchOffOnly) {
        if (phase == WalkTestRun::Phase::Ended)
            leftSwitchedOff();
        return;
    }
    m_kept.took(m_walk->session(), now);
    // The run stays in this phase for several ticks; testing for NotStarted announces the step
    // just once.
    if (phase == WalkTestRun::Phase::SwitchingOff
        && m_progress.status(CommissioningStep::Finish).state == StepState::NotStarted)
        set(CommissioningStep::Finish, StepState::Running,
            QStringLiteral("все выходы выключаются"));
    if (phase == WalkTestRun::Phase::Ended) {
        walkEnded();
        return;
    }
    showWalk();
}

// Step 5: every output off and confirmed, the check stored as it ended.
void CommissioningFlow::walkEnded()
{
    m_ticks.stop();
    // The link is stopped before the session is closed and stored, and the results are copied out
    // before m_walk is released.
    m_link->StopLink();
    m_walk->finish(m_clock.now().toMSecsSinceEpoch());
    const bool kept = m_kept.ended(m_walk->session());
    // Facts are fixed only for a check that was stored as ended, under the id the records gave it.
    if (kept)
        fixCheckFacts(m_card, row(), m_kept.checkId(), m_records);
    m_checklist = m_walk->checklist();
    m_session = m_walk->session();
    // CheckKeptAsItGoes stores a copy of the session, so the number from the records has to be
    // brought over to this one.
    m_session->id = m_kept.checkId();
    // The walk test's own failure (a silent device) first, else the items that failed, by name.
    QString walkFailure = m_walk->runFailure();
    if (walkFailure.isEmpty())
        walkFailure = m_walk->checklist().failuresText();
    // An item can be left not passed without counting as failed. The step then fails with an empty
    // reason, so both conditions are needed.
    const bool passed = walkFailure.isEmpty() && m_walk->checklist().allPassed();
    QString reason = m_walk->switchOffFailure();
    m_walk.reset();
    m_link.reset();
    m_hint.clear();
    m_question = FlowQuestion::None;
    m_progress.set(CommissioningStep::WalkTest, passed ? StepState::Passed : StepState::Failed,
                   walkFailure);
    // An output not confirmed off matters more than a check not saved, so it is not overwritten by
    // it.
    if (reason.isEmpty() && !kept)
        reason = QStringLiteral("проверка не сохранена");
    set(CommissioningStep::Finish, reason.isEmpty() ? StepState::Passed : StepState::Failed,
        reason.isEmpty() ? QStringLiteral("все выходы выключены, выбрана SIM 1; УОО подтвердило")
                         : reason);
}

void CommissioningFlow::stopDeviceWork()
{
    m_silence.stop();
    if (!m_jobs.busy())
        return;
    m_jobs.stop();
    // The job's thread is joined before its result is read and before the cable can go.
    const DeviceJobResult result = m_jobs.collect();
    // The result is journaled by its kind, but no handler is called, so stopping a job never leads
    // to the next step.
    if (m_purpose != JobPurpose::Write) {
        journalRead(result);
    } else {
        journalWrite(result);
        // A stop that came after the end frame: the device holds the card, so it is stamped.
        if (result.outcome.jobSucceeded)
            recordWrite(result);
    }
}

void CommissioningFlow::takeCardFromBase()
{
    const CardAtRevision taken = m_database.cardAtRevision(m_slot);
    m_card = taken.card;
    m_cardRevision = taken.revision;
}

// The stamp goes onto the revision written. When the card changed meanwhile (a shared base keeps
// the other installer's save), the read-back is still compared with what the device got.
void CommissioningFlow::recordWrite(const DeviceJobResult& result)
{
    if (recordProgrammedCard(m_database, m_slot, {m_card, m_cardRevision}, result.imageCrc,
                             m_clock.now(), m_saveErrors)
        == ProgrammedCardRecord::NotSaved)
        m_saveErrors.showMessage(JobText::TitleAttention,
                                 QStringLiteral("Карточка записана в УОО, но база не сохранена."));
    // The stored card is taken over only when it carries this image's stamp. Otherwise m_card
    // stays as written, so the read-back does not report another user's edits as differences.
    if (m_database.card(m_slot).progId == result.imageCrc)
        takeCardFromBase();
}

void CommissioningFlow::shutDown()
{
    // A job and a walk test are both dealt with here. With neither running the call does nothing,
    // so it can be repeated, as it is by start() and the destructor.
    stopDeviceWork();
    if (!m_walk)
        return;
    m_walk->stop();
    m_ticks.stop();
    // The outputs go off before the flow is left; the device's confirmation is waited for, but
    // not for longer than the installer will wait. The link runs on its own thread, so this wait
    // needs no event loop: it holds also when the program is already quitting.
    const qint64 until = m_clock.tickMs() + kShutDownWaitMs;
    // The ticks are made by hand because the timer has been stopped. The closing below runs even
    // when the time is up, so the check is still stored and the link stopped.
    while (m_walk && m_walk->phase() != WalkTestRun::Phase::Ended && m_clock.tickMs() < until) {
        m_clock.sleepMs(kWalkTickMs);
        (void)m_walk->tick(m_clock, m_clock.now().toMSecsSinceEpoch());
    }
    m_switchOffOnly ? leftSwitchedOff() : walkEnded();
}

// What a check cut off earlier may have left on is switched off, with nothing recorded, before
// the flow offers to take that check up again.
void CommissioningFlow::switchOffLeft()
{
    // The question stays SwitchOffLeft while this runs, so the test for m_walk is what turns away
    // a second call.
    if (m_question != FlowQuestion::SwitchOffLeft || m_walk)
        return;
    m_switchOffOnly = true;
    startLink(std::nullopt);
    // Stopped as soon as it has started: the run goes straight to switching the outputs off, and
    // walkTick() waits for its end.
    m_walk->stop();
    emit changed();
}

void CommissioningFlow::leftSwitchedOff()
{
    m_ticks.stop();
    m_link->StopLink();
    // Read before the run is released, as it decides what is asked next.
    const bool off = m_walk->outputsOff();
    m_walk.reset();
    m_link.reset();
    m_switchOffOnly = false;
    m_leftOnChecked = off;
    m_hint = off ? QString()
                 : QStringLiteral(
                     "УОО не подтвердило выключение: проверьте кабель, питание УОО "
                     "и что перемычка программирования снята, затем повторите.");
    // The earlier check is offered for resuming only once the device confirmed the outputs off.
    // Until then the same question returns, and start() and resume() both refuse to go on.
    m_question = off ? FlowQuestion::OfferResume : FlowQuestion::SwitchOffLeft;
    emit changed();
}

}  // namespace k5t
