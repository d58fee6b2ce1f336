#pragma once

#include "data/ReadBack.h"
#include "records/JournalEntry.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace k5t {

class CardDatabase;
class Clock;
class D2xx;
class DialogRunner;
class JobThread;
class MessageService;
class MessageSink;
class TForm2;
class TProgThread;
class TReadThread;
class TftdiDialog;

// What the main window's device work is doing. Stopping lasts while a stop is announced; the
// stopped job winds down on its own meanwhile and does not hold up the next one.
enum class JobState {
    Idle,
    Programming,
    Reading,
    Stopping
};

// The main window's controls that show the jobs.
struct JobWidgets {
    QPushButton* program = nullptr;  // «Программировать»; «Остановить» while programming
    QPushButton* read = nullptr;  // «Считать»; «Остановить» while reading
    QWidget* edit = nullptr;      // the edit button, closed while a job runs
    QWidget* cardList = nullptr;  // closed while a job runs
    QProgressBar* progress = nullptr;
};

// The programming and reading jobs of the main window: at most one running job, the stopped ones
// still winding down, the cable chosen for the run, and what each outcome does to the card
// database. Without widgets it only signals; shown on the window's widgets, it also turns its state
// into them and its outcomes into messages and the read-back view. Every signal comes on the
// user-interface thread, and a job's results come while its thread waits for them.
class JobController final : public QObject {
    Q_OBJECT
public:
    // Asked when several cables are attached; returns the serial of the one to use.
    using CableQuestion = std::function<QString(const QStringList& serials)>;

    JobController(CardDatabase& database, MessageSink& saveErrors, Clock& clock,
                  QObject* parent = nullptr);
    ~JobController() override;  // stops every job and waits for it

    // The cable the jobs talk through (safe to call from several threads) and how to ask the user
    // which one to use.
    void setCable(D2xx& cable, CableQuestion askUser);
    // Where every job's entry goes, whatever its outcome (stopped and abandoned jobs included);
    // called on the user-interface thread and must not wait for the disk.
    void setJournal(std::function<void(JournalEntry)> addEntry)
    {
        m_addEntry = std::move(addEntry);
    }
    [[nodiscard]] bool hasCable() const { return m_cable != nullptr; }

    [[nodiscard]] JobState state() const { return m_state; }
    [[nodiscard]] const QString& cableSerial() const { return m_cableSerial; }
    // Job threads not yet ended, stopped ones included.
    [[nodiscard]] int threadCount() const { return static_cast<int>(m_threads.size()); }

    // Keeps `widgets` in step with the jobs, with a progress timer ("Timer1") among the widgets'
    // children, and tells every outcome through `messages`.
    void showOn(const JobWidgets& widgets, MessageService& messages);
    // The cable the jobs talk through, the cable dialog that chooses among several and the
    // read-back view, the two windows asked for only when a job needs them, and how modal windows
    // run.
    void setJobWindows(D2xx& cable, std::function<TftdiDialog&()> ftdiDialog,
                       std::function<TForm2&()> form2, DialogRunner& dialogs);
    // One step of the progress bar while a job runs.
    void stepProgress();

    // Makes sure a cable is chosen when at least one is attached; the choice lasts for the run.
    void chooseCable();
    // Writes the card of `slot`, which holds one, into the device.
    void startProgramming(int slot);
    void startReading();
    // Stops the running job; its results, if it ends anyway, no longer concern the buttons.
    void stop();
    // For the window going away: stops every job and waits for it; a write that completed
    // meanwhile is still recorded in its card.
    void stopAllAndWait();

signals:
    void stateChanged(k5t::JobState state);
    // The running job has ended; its results follow, then the state returns to Idle.
    void jobEnding();
    // The card of `slot` is stamped; the database is written right after.
    void programmingSucceeded(int slot);
    // ... and writing it failed (the save has said why): the device holds the card, the file
    // does not record it.
    void programmedCardNotSaved(int slot);
    void programmingFailed(const QString& message);
    void readingSucceeded(const k5t::ReadBackRecord& record, int firmwareGeneration,
                          const QString& versionText);
    void readingFailed(const QString& message);
    // Emitted while Stopping, with the kind of job the user stopped.
    void jobStopped(k5t::JobState stoppedJob);

private:
    void setState(JobState state);
    void showState(JobState state);
    void showStopped(JobState stoppedJob);
    void showReadBack(const ReadBackRecord& record, int firmwareGeneration,
                      const QString& versionText);
    void resetProgress();
    void programmingHandBack(TProgThread& job);
    void readingHandBack(TReadThread& job);
    void startThread(std::unique_ptr<JobThread> thread);
    void forgetEndedThread(JobThread* thread);
    void recordUnheardSuccess(const JobThread& thread);
    void journal(const JobThread& thread);
    void journalProgramming(const TProgThread& job);
    void journalReading(const TReadThread& job);

    CardDatabase& m_database;
    MessageSink& m_saveErrors;
    Clock& m_clock;
    D2xx* m_cable = nullptr;
    CableQuestion m_askUser;
    std::function<void(JournalEntry)> m_addEntry;
    QString m_cableSerial;
    JobState m_state = JobState::Idle;
    // Every job thread not yet ended; a stopped one stays here until it has wound down.
    std::vector<std::unique_ptr<JobThread>> m_threads;
    // The running job the buttons act on; none once stopped.
    JobThread* m_running = nullptr;
    JobWidgets m_widgets;
    MessageService* m_messages = nullptr;
    QTimer* m_progressTimer = nullptr;
    std::function<TftdiDialog&()> m_ftdiDialog;
    std::function<TForm2&()> m_form2;
    DialogRunner* m_dialogs = nullptr;
};

}  // namespace k5t
