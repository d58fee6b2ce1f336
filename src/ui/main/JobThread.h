#pragma once

#include "link/JobOutcome.h"
#include "platform/ThreadHandOff.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

namespace k5t {

// A programming or reading job on a thread of its own. It runs its job, hands the outcome to the
// user-interface thread and waits there until the hand-back has run, then lets the job go on its
// own thread, which closes the cable the job opened there. Each thread keeps its own outcome, so a
// job stopped long ago that ends late never speaks for the job that replaced it.
class JobThread : public QThread {
    Q_OBJECT
public:
    // Runs on the user-interface thread with the thread whose job ended.
    using HandBack = std::function<void(JobThread&)>;

    // Subclasses call abandonAndWait() in their destructors, before their job goes.
    ~JobThread() override = default;

    // Asks the job to stop at its next loop pass; safe at any moment, also after the job is gone.
    // Returns false when the stop came too late to change what the job does to the device: the
    // job then ends as it would have, and its outcome is reported as if no stop had come.
    bool Stop();
    // For the window going away: the hand-back will not run, the job is stopped, and the thread
    // is waited for; the job never waits for a user-interface thread that is waiting for it.
    void abandonAndWait();

    [[nodiscard]] bool stoppedByUser() const { return m_stoppedByUser.load(); }
    // Whether the window heard this job's end; user-interface thread only.
    [[nodiscard]] bool handedBack() const { return m_handedBack; }
    // Read by the hand-back, or after the thread was waited for; the job writes nothing more then.
    [[nodiscard]] const JobOutcome& outcome() const { return m_outcome; }

protected:
    explicit JobThread(HandBack handBack);

    [[nodiscard]] virtual JobOutcome runJob() = 0;
    [[nodiscard]] virtual bool stopJob() = 0;
    virtual void releaseJob() = 0;

private:
    void run() final;

    HandBack m_handBack;
    JobOutcome m_outcome;
    UiThreadCall m_handOff{*this};
    ThreadEndMark m_runEnd;
    std::mutex m_jobMutex;  // Stop from the user-interface thread against the job's release
    bool m_jobReleased = false;
    bool m_handedBack = false;
    std::atomic<bool> m_stoppedByUser{false};
};

}  // namespace k5t
