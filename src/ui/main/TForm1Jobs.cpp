// The window's side of programming and reading: the two buttons, the progress bar, the cable
// choice, the hand-backs of the jobs and taking running jobs down with the window.
#include "TForm1.h"

#include "ui_TForm1.h"

#include "CardListModel.h"
#include "TForm2.h"
#include "TProgThread.h"
#include "TReadThread.h"
#include "TftdiDialog.h"
#include "link/CableChoice.h"
#include "link/JobTexts.h"
#include "platform/Clock.h"
#include "ui/common/DialogRunner.h"
#include "ui/common/MessageService.h"

#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace k5t {

namespace {
constexpr int kLastProgressPosition = 9;
}

void TForm1::setJobWindows(D2xx& jobCable, TftdiDialog& ftdiDialog, TForm2& form2,
                           DialogRunner& dialogs)
{
    m_jobCable = &jobCable;
    m_ftdiDialog = &ftdiDialog;
    m_form2 = &form2;
    m_dialogs = &dialogs;
}

void TForm1::Timer1Timer()
{
    const int position = m_ui->Progress->value();
    m_ui->Progress->setValue(position >= kLastProgressPosition ? 0 : position + 1);
}

void TForm1::resetProgress()
{
    m_timer1->stop();
    m_ui->Progress->setValue(0);
}

void TForm1::ChooseCable()
{
    const CableChoice choice = chooseCableStep(*m_jobCable, m_cableSerial);
    switch (choice.step) {
    case CableChoice::Step::KeepAsIs:
        return;
    case CableChoice::Step::UseSerial:
        m_cableSerial = choice.serial;
        return;
    case CableChoice::Step::AskUser:
        m_ftdiDialog->offerSerials(choice.serials);
        (void)m_dialogs->run(*m_ftdiDialog);  // however it closes, the serial shown is taken
        m_cableSerial = m_ftdiDialog->chosenSerial();
        return;
    }
}

void TForm1::ProgBtnClick()
{
    if (m_jobCable == nullptr)
        return;
    // A running job can always be stopped, whatever card the list shows by then.
    if (m_programmingActive) {
        m_programmingActive = false;
        stopProgramming();
        return;
    }
    const int slot = m_database.currentIndex;
    if (slot < 0 || slot >= kSlotCount
        || !isCardUsed(m_database.cards[static_cast<std::size_t>(slot)])) {
        m_messages.inform(JobText::TitleAttention, JobText::EmptySlot, MessageIcon::Warning);
        return;
    }
    m_programmingActive = true;
    startProgramming();
}

void TForm1::startProgramming()
{
    m_ui->ProgBtn->setText(QStringLiteral("Остановить"));
    m_ui->SpeedButton1->setEnabled(false);
    m_ui->BitBtn1->setEnabled(false);
    m_ui->SetsGrid->setEnabled(false);
    m_timer1->start();
    m_ui->Progress->show();
    ChooseCable();
    const int slot = m_database.currentIndex;
    auto thread = std::make_unique<TProgThread>(
        *m_jobCable, m_clock, m_database.cards[static_cast<std::size_t>(slot)], slot, m_cableSerial,
        [this](JobThread& job) { programmingHandBack(static_cast<TProgThread&>(job)); });
    m_progThread = thread.get();
    startJobThread(std::move(thread));
}

void TForm1::stopProgramming()
{
    m_ui->ProgBtn->setText(QStringLiteral("Программировать"));
    m_ui->Progress->setValue(0);
    m_ui->SpeedButton1->setEnabled(true);
    m_ui->BitBtn1->setEnabled(true);
    m_ui->SetsGrid->setEnabled(true);
    m_timer1->stop();
    m_ui->Progress->hide();
    // The stopped job winds down on its own; from here on the buttons belong to the next job.
    if (TProgThread* job = std::exchange(m_progThread, nullptr))
        job->Stop();
    m_messages.inform(JobText::TitleNotDone, JobText::ProgrammingStopped, MessageIcon::Warning);
}

void TForm1::programmingHandBack(TProgThread& job)
{
    const bool current = &job == m_progThread;
    if (current)
        resetProgress();
    const JobOutcome& outcome = job.outcome();
    // A write that completed is recorded even when a stop came too late to prevent it: the card
    // must say what the device holds.
    if (outcome.jobSucceeded)
        applyProgrammingSuccess(job);
    else if (outcome.jobFailed && !job.stoppedByUser())
        m_messages.inform(JobText::TitleAttention,
                          JobText::programmingFailure(outcome.failureReason), MessageIcon::Warning);
    if (current)
        endProgrammingControls();
}

void TForm1::applyProgrammingSuccess(const TProgThread& job)
{
    // The slot the job was started on: the list may have moved since (a search still works while
    // a job runs), and another card must not be stamped.
    const int slot = job.slot();
    stampProgrammedCard(m_database.cards[static_cast<std::size_t>(slot)], job.imageCrc(),
                        m_clock.now());
    if (slot == m_database.currentIndex)
        refreshCurrentRow();
    else
        m_listModel->refreshSlot(slot);
    m_search.invalidate(slot);
    m_messages.inform(JobText::TitleDone, JobText::ProgrammingSucceeded, MessageIcon::Information);
    (void)m_database.save(m_messages);  // a failed write has told the user already
}

void TForm1::endProgrammingControls()
{
    m_ui->SpeedButton1->setEnabled(true);
    m_ui->BitBtn1->setEnabled(true);
    m_ui->SetsGrid->setEnabled(true);
    m_ui->ProgBtn->setText(QStringLiteral("Программировать"));
    m_ui->Progress->hide();
    m_programmingActive = false;
    m_progThread = nullptr;
}

void TForm1::SpeedButton1Click()
{
    if (m_jobCable == nullptr)
        return;
    m_readingActive = !m_readingActive;
    m_ui->ProgBtn->setEnabled(!m_readingActive);
    m_ui->BitBtn1->setEnabled(!m_readingActive);
    m_ui->SetsGrid->setEnabled(!m_readingActive);
    m_ui->Progress->setVisible(m_readingActive);
    if (m_readingActive)
        startReading();
    else
        stopReading();
}

void TForm1::startReading()
{
    m_ui->SpeedButton1->setText(QStringLiteral("Остановить"));
    m_timer1->start();
    ChooseCable();
    auto thread =
        std::make_unique<TReadThread>(*m_jobCable, m_clock, m_cableSerial, [this](JobThread& job) {
            readingHandBack(static_cast<TReadThread&>(job));
        });
    m_readThread = thread.get();
    startJobThread(std::move(thread));
}

void TForm1::stopReading()
{
    m_ui->SpeedButton1->setText(QStringLiteral("Считать"));
    m_ui->Progress->setValue(0);
    if (TReadThread* job = std::exchange(m_readThread, nullptr))
        job->Stop();
    m_timer1->stop();
    m_messages.inform(JobText::TitleAttentionStrong, JobText::ReadingStopped, MessageIcon::Warning);
}

void TForm1::readingHandBack(TReadThread& job)
{
    // A read the user stopped has been answered with its stop message; what it found later, if
    // anything, is no longer asked for, and the buttons now belong to whatever came after it.
    if (&job != m_readThread)
        return;
    resetProgress();
    const JobOutcome& outcome = job.outcome();
    if (outcome.jobSucceeded) {
        m_form2->fillReadBackView(job.readBackRecord(), job.firmwareGeneration());
        m_form2->versionEdit().setText(job.versionText());
        (void)m_dialogs->run(*m_form2);
    } else if (outcome.jobFailed) {
        m_messages.inform(JobText::TitleAttention, JobText::readingFailure(outcome.failureReason),
                          MessageIcon::Warning);
    }
    endReadingControls();
}

void TForm1::endReadingControls()
{
    m_ui->BitBtn1->setEnabled(true);
    m_ui->SpeedButton1->setText(QStringLiteral("Считать"));
    m_ui->Progress->hide();
    m_ui->ProgBtn->setEnabled(true);
    m_ui->SpeedButton1->setEnabled(true);
    m_editMode = false;
    setEditMode(false);
    m_readingActive = false;
    m_readThread = nullptr;
}

void TForm1::startJobThread(std::unique_ptr<JobThread> thread)
{
    JobThread* started = thread.get();
    connect(started, &QThread::finished, this, [this, started] { forgetEndedThread(started); });
    m_jobThreads.push_back(std::move(thread));
    started->start();
}

void TForm1::forgetEndedThread(JobThread* thread)
{
    const auto found = std::find_if(m_jobThreads.begin(), m_jobThreads.end(),
                                    [thread](const auto& owned) { return owned.get() == thread; });
    if (found != m_jobThreads.end())
        m_jobThreads.erase(found);  // its destructor waits for the last instructions of run()
}

void TForm1::stopJobsAndWait()
{
    for (const auto& thread : m_jobThreads) {
        thread->abandonAndWait();
        recordUnheardSuccess(*thread);
    }
    m_jobThreads.clear();
    m_progThread = nullptr;
    m_readThread = nullptr;
}

void TForm1::recordUnheardSuccess(const JobThread& thread)
{
    // A write that completed while the window was closing: nobody is left to tell, but the card
    // must still say what the device now holds.
    const auto* programming = dynamic_cast<const TProgThread*>(&thread);
    if (programming == nullptr || programming->handedBack() || !programming->outcome().jobSucceeded)
        return;
    stampProgrammedCard(m_database.cards[static_cast<std::size_t>(programming->slot())],
                        programming->imageCrc(), m_clock.now());
    (void)m_database.save(m_messages);
}

}  // namespace k5t
