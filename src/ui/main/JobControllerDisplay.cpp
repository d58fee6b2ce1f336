// How the jobs look in the main window: the two buttons, the progress bar, the cable dialog, the
// read-back view and the messages that tell each outcome.
#include "JobController.h"

#include "TForm2.h"
#include "TftdiDialog.h"
#include "data/CardDatabase.h"
#include "link/JobTexts.h"
#include "records/ReadBackMatch.h"
#include "ui/common/DialogRunner.h"
#include "ui/common/MessageService.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace k5t {

namespace {

constexpr int kProgressTimerMs = 100;
// The bar runs through 0 to 9 and wraps, ten positions at 100 ms each, so one sweep takes about a
// second; it shows activity, not how far the job has come.
constexpr int kLastProgressPosition = 9;

// How the job controls look in each state of the jobs. While a stop is announced they are already
// back to normal: the stopped job winds down on its own and the next one may start.
struct JobControls {
    bool progEnabled;
    const char* progCaption;
    bool readEnabled;
    const char* readCaption;
    bool editEnabled;  // the edit button and the card list
    bool progressShown;
};

constexpr JobControls kIdleControls{true, "Программировать", true, "Считать", true, false};

// The running job's own button stays enabled and turns into its stop button, while the other
// button, the edit button and the card list are closed. Stopping shares the idle look, so the user
// can start the next job at once.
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

// To be called once, before any job starts: a second call would connect every signal again and
// show each message twice. The connections run inside the emit, so a job's outcome is shown before
// its hand-back goes on to set Idle.
void JobController::showOn(const JobWidgets& widgets, MessageService& messages)
{
    m_widgets = widgets;
    m_messages = &messages;
    // Owned by the progress bar, so the timer goes when the bar does; the member only points to
    // it.
    m_progressTimer = new QTimer(widgets.progress);
    m_progressTimer->setObjectName(QStringLiteral("Timer1"));
    m_progressTimer->setInterval(kProgressTimerMs);
    connect(m_progressTimer, &QTimer::timeout, this, &JobController::stepProgress);
    connect(this, &JobController::stateChanged, this, &JobController::showState);
    // Emitted ahead of the outcome signals, so the bar is already still and empty while a result
    // message is open.
    connect(this, &JobController::jobEnding, this, &JobController::resetProgress);
    // Shown before the database is written, so a failed save adds the warning below as a second
    // message.
    connect(this, &JobController::programmingSucceeded, this, [this] {
        m_messages->inform(JobText::TitleDone, JobText::ProgrammingSucceeded,
                           MessageIcon::Information);
    });
    connect(this, &JobController::programmedCardNotSaved, this, [this] {
        m_messages->inform(JobText::TitleAttention, JobText::ProgrammedButNotSaved,
                           MessageIcon::Warning);
    });
    const auto warn = [this](const QString& text) {
        m_messages->inform(JobText::TitleAttention, text, MessageIcon::Warning);
    };
    connect(this, &JobController::programmingFailed, this, warn);
    connect(this, &JobController::readingFailed, this, warn);
    connect(this, &JobController::readingSucceeded, this, &JobController::showReadBack);
    connect(this, &JobController::jobStopped, this, &JobController::showStopped);
}

void JobController::setJobWindows(D2xx& cable, std::function<TftdiDialog&()> ftdiDialog,
                                  std::function<TForm2&()> form2, DialogRunner& dialogs)
{
    m_ftdiDialog = std::move(ftdiDialog);
    m_form2 = std::move(form2);
    m_dialogs = &dialogs;
    // Runs only when chooseCable() finds that the user must decide, so the dialog is not asked for
    // before then.
    setCable(cable, [this](const QStringList& serials) {
        TftdiDialog& dialog = m_ftdiDialog();
        dialog.offerSerials(serials);
        (void)m_dialogs->run(dialog);  // however it closes, the serial shown is taken
        return dialog.chosenSerial();
    });
}

void JobController::stepProgress()
{
    const int position = m_widgets.progress->value();
    // From 8 the bar goes to 9, and from 9 back to 0.
    m_widgets.progress->setValue(position >= kLastProgressPosition ? 0 : position + 1);
}

void JobController::resetProgress()
{
    m_progressTimer->stop();
    m_widgets.progress->setValue(0);
}

void JobController::showState(JobState state)
{
    const JobControls controls = jobControls(state);
    m_widgets.program->setEnabled(controls.progEnabled);
    m_widgets.program->setText(QString::fromUtf8(controls.progCaption));
    m_widgets.read->setEnabled(controls.readEnabled);
    m_widgets.read->setText(QString::fromUtf8(controls.readCaption));
    m_widgets.edit->setEnabled(controls.editEnabled);
    m_widgets.cardList->setEnabled(controls.editEnabled);
    m_widgets.progress->setVisible(controls.progressShown);
    // A stop passes through here twice, for Stopping and then Idle; resetting the bar again
    // changes nothing.
    if (controls.progressShown)
        m_progressTimer->start();
    else
        resetProgress();
}

// Comes while the state is Stopping, so the kind of job has to be passed in. stop() lets only
// Programming and Reading through, which is why the else branch means a read.
void JobController::showStopped(JobState stoppedJob)
{
    if (stoppedJob == JobState::Programming)
        m_messages->inform(JobText::TitleNotDone, JobText::ProgrammingStopped,
                           MessageIcon::Warning);
    else
        m_messages->inform(JobText::TitleAttentionStrong, JobText::ReadingStopped,
                           MessageIcon::Warning);
}

// Runs within the reading job's hand-back: the job thread waits meanwhile, which keeps `record`
// valid, and the state stays Reading until the view has closed.
void JobController::showReadBack(const ReadBackRecord& record, int firmwareGeneration,
                                 const QString& versionText)
{
    TForm2& view = m_form2();
    view.fillReadBackView(record);
    view.versionEdit().setText(versionText);
    view.showComparison(
        matchReadBack(m_database.allCards(), DeviceRecord{record, firmwareGeneration}));
    (void)m_dialogs->run(view);
}

}  // namespace k5t
