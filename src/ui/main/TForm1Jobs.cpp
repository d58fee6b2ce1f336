// The window's side of programming and reading: the two buttons, the progress bar, the cable
// dialog, and what the job controller's states and results look like to the user.
#include "TForm1.h"

#include "ui_TForm1.h"

#include "JobController.h"
#include "TForm2.h"
#include "TftdiDialog.h"
#include "link/JobTexts.h"
#include "records/ReadBackMatch.h"
#include "ui/common/DialogRunner.h"
#include "ui/common/MessageService.h"

#include <QLineEdit>
#include <QTimer>

namespace k5t {

namespace {

constexpr int kLastProgressPosition = 9;

// How the job controls look in each state of the jobs. While a stop is announced they are already
// back to normal: the stopped job winds down on its own and the next one may start.
struct JobControls {
    bool progEnabled;
    const char* progCaption;
    bool readEnabled;
    const char* readCaption;
    bool editEnabled;  // BitBtn1 and the card list
    bool progressShown;
};

constexpr JobControls kIdleControls{true, "Программировать", true, "Считать", true, false};

JobControls jobControls(JobState state)
{
    switch (state) {
    case JobState::Programming: return {true, "Остановить", false, "Считать", false, true};
    case JobState::Reading: return {false, "Программировать", true, "Остановить", false, true};
    case JobState::Idle:
    case JobState::Stopping: break;
    }
    return kIdleControls;
}

}  // namespace

void TForm1::setJobWindows(D2xx& jobCable, std::function<TftdiDialog&()> ftdiDialog,
                           std::function<TForm2&()> form2, DialogRunner& dialogs)
{
    m_ftdiDialog = std::move(ftdiDialog);
    m_form2 = std::move(form2);
    m_dialogs = &dialogs;
    m_jobs->setCable(jobCable, [this](const QStringList& serials) {
        TftdiDialog& dialog = m_ftdiDialog();
        dialog.offerSerials(serials);
        (void)m_dialogs->run(dialog);  // however it closes, the serial shown is taken
        return dialog.chosenSerial();
    });
}

void TForm1::connectJobs()
{
    connect(m_jobs.get(), &JobController::stateChanged, this, &TForm1::showJobState);
    connect(m_jobs.get(), &JobController::jobEnding, this, &TForm1::resetProgress);
    connect(m_jobs.get(), &JobController::programmingSucceeded, this,
            &TForm1::showProgrammingSuccess);
    connect(m_jobs.get(), &JobController::programmedCardNotSaved, this,
            &TForm1::showProgrammedCardNotSaved);
    connect(m_jobs.get(), &JobController::programmingFailed, this, [this](const QString& text) {
        m_messages.inform(JobText::TitleAttention, text, MessageIcon::Warning);
    });
    connect(m_jobs.get(), &JobController::readingSucceeded, this, &TForm1::showReadBack);
    connect(m_jobs.get(), &JobController::readingFailed, this, [this](const QString& text) {
        m_messages.inform(JobText::TitleAttention, text, MessageIcon::Warning);
    });
    connect(m_jobs.get(), &JobController::jobStopped, this, &TForm1::showJobStopped);
}

JobState TForm1::jobState() const
{
    return m_jobs->state();
}

void TForm1::ChooseCable()
{
    m_jobs->chooseCable();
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

void TForm1::ProgBtnClick()
{
    if (!m_jobs->hasCable())
        return;
    // A running job can always be stopped, whatever card the list shows by then.
    if (m_jobs->state() == JobState::Programming) {
        m_jobs->stop();
        return;
    }
    const int slot = m_database.currentIndex;
    if (!m_database.holdsCard(slot)) {
        m_messages.inform(JobText::TitleAttention, JobText::EmptySlot, MessageIcon::Warning);
        return;
    }
    // Another installer's save of the card while it is written into the device is not taken: the
    // stamp belongs to the revision the device got.
    m_programmedSlot = slot;
    holdOpenCard();
    m_jobs->startProgramming(slot);
}

void TForm1::SpeedButton1Click()
{
    if (!m_jobs->hasCable())
        return;
    if (m_jobs->state() == JobState::Reading)
        m_jobs->stop();
    else
        m_jobs->startReading();
}

void TForm1::showJobState(JobState state)
{
    const JobControls controls = jobControls(state);
    m_ui->ProgBtn->setEnabled(controls.progEnabled);
    m_ui->ProgBtn->setText(QString::fromUtf8(controls.progCaption));
    m_ui->SpeedButton1->setEnabled(controls.readEnabled);
    m_ui->SpeedButton1->setText(QString::fromUtf8(controls.readCaption));
    m_ui->BitBtn1->setEnabled(controls.editEnabled);
    m_ui->SetsGrid->setEnabled(controls.editEnabled);
    m_ui->Progress->setVisible(controls.progressShown);
    if (controls.progressShown)
        m_timer1->start();
    else
        resetProgress();
    // A read that ends puts the window back into viewing, as it was before the read.
    if (m_shownJobState == JobState::Reading && state == JobState::Idle) {
        m_editMode = false;
        setEditMode(false);
    }
    m_shownJobState = state;
    if (state == JobState::Idle) {
        m_programmedSlot = -1;
        holdOpenCard();
    }
}

void TForm1::showJobStopped(JobState stoppedJob)
{
    if (stoppedJob == JobState::Programming)
        m_messages.inform(JobText::TitleNotDone, JobText::ProgrammingStopped, MessageIcon::Warning);
    else
        m_messages.inform(JobText::TitleAttentionStrong, JobText::ReadingStopped,
                          MessageIcon::Warning);
}

void TForm1::showProgrammingSuccess(int slot)
{
    // The list and the search have heard of the stamp from the database; the editor shows the
    // programming identifiers of the current card.
    if (slot == m_database.currentIndex)
        refreshCurrentRow();
    m_messages.inform(JobText::TitleDone, JobText::ProgrammingSucceeded, MessageIcon::Information);
}

void TForm1::showProgrammedCardNotSaved()
{
    // The stamp stays in memory; leaving writes the whole base once more, a last chance for it.
    m_databaseChanged = true;
    m_messages.inform(JobText::TitleAttention, JobText::ProgrammedButNotSaved,
                      MessageIcon::Warning);
}

void TForm1::showReadBack(const ReadBackRecord& record, int firmwareGeneration,
                          const QString& versionText)
{
    TForm2& view = m_form2();
    view.fillReadBackView(record);
    view.versionEdit().setText(versionText);
    view.showComparison(
        matchReadBack(m_database.allCards(), DeviceRecord{record, firmwareGeneration}));
    (void)m_dialogs->run(view);
}

void TForm1::stopJobsAndWait()
{
    m_jobs->stopAllAndWait();
}

}  // namespace k5t
