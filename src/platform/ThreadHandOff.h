#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace k5t {

// How a worker thread hands work to the user-interface thread: the call is posted to `context`,
// an object living there, and the worker waits until it has run, unless the user-interface thread
// abandons the wait first (a window closing, a Cancel). Abandoning from the user-interface thread
// can therefore never wait for a worker that is itself waiting for the user-interface thread.
//
// The hand-over goes through a mutex of our own, beside Qt's event queue: Debian's Qt is not built
// for ThreadSanitizer, and this way what the worker wrote before the call is seen by the call, and
// what the call wrote is seen by the worker after it, in a form the sanitizer follows.
class UiThreadCall {
public:
    explicit UiThreadCall(QObject& context);

    // Worker side: runs `call` on the user-interface thread and waits for it. False when the call
    // was abandoned instead; it then never runs.
    bool runAndWait(std::function<void()> call);
    // User-interface side: a call not yet run will not run, and the worker's wait ends now.
    void abandon();
    // User-interface side: whether a call has run.
    [[nodiscard]] bool ran() const;

private:
    struct State;
    QObject& m_context;
    std::shared_ptr<State> m_state;  // shared with the posted call, which may outlive a wait
};

// The end of a thread's body as the thread that waited for it sees it: markEnded() is the body's
// last step, and seeEnded() follows QThread::wait (or any other wait the sanitizer cannot see
// into), so the body's last writes (a cable closed) are seen as done.
class ThreadEndMark {
public:
    void markEnded() { m_ended.store(true, std::memory_order_release); }
    void seeEnded() const { (void)m_ended.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_ended{false};
};

}  // namespace k5t
