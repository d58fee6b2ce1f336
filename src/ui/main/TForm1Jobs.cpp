// The window's side of programming and reading: the two buttons, and what the jobs' states mean
// to the editor and to the card held open.
#include "TForm1.h"

#include "ui_TForm1.h"

#include "CardEditor.h"
#include "link/JobTexts.h"
#include "ui/common/MessageService.h"

namespace k5t {

void TForm1::setJobWindows(D2xx& jobCable, std::function<TftdiDialog&()> ftdiDialog,
                           std::function<TForm2&()> form2, DialogRunner& dialogs)
{
    m_dialogs = &dialogs;
    m_jobs->setJobWindows(jobCable, std::move(ftdiDialog), std::move(form2), dialogs);
}

// The window's own reactions come before the job display's, so that a message is shown over a
// window already brought up to date.
void TForm1::connectJobs()
{
    connect(m_jobs.get(), &JobController::stateChanged, this, [this](JobState state) {
        // A read that ends puts the window back into viewing, as it was before the read.
        if (std::exchange(m_shownJobState, state) == JobState::Reading && state == JobState::Idle)
            setEditMode(false);
        if (state == JobState::Idle) {
            m_programmedSlot = -1;
            holdOpenCard();
        }
    });
    connect(m_jobs.get(), &JobController::programmingSucceeded, this, [this](int slot) {
        // The list and the search have heard of the stamp from the database; the editor shows
        // the programming identifiers of the current card.
        if (slot == m_database.currentIndex)
            refreshCurrentRow();
    });
    // The stamp stays in memory; leaving writes the whole base once more, a last chance for it.
    connect(m_jobs.get(), &JobController::programmedCardNotSaved, this,
            [this] { m_databaseChanged = true; });
    m_jobs->showOn(
        {m_ui->ProgBtn, m_ui->SpeedButton1, m_ui->BitBtn1, m_ui->SetsGrid, m_ui->Progress},
        m_messages);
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

QString TForm1::chosenCableSerial()
{
    ChooseCable();
    return m_jobs->cableSerial();
}

}  // namespace k5t
