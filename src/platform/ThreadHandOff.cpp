/*
 * Posts a worker's call to the thread of the context object and blocks the worker until the shared
 * state says that the call ran or was abandoned. Both flags are read and written under the state's
 * mutex, and neither is ever reset.
 */
#include "ThreadHandOff.h"

#include <condition_variable>
#include <mutex>

namespace k5t {

struct UiThreadCall::State {
    mutable std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
    bool abandoned = false;
};

UiThreadCall::UiThreadCall(QObject& context)
    : m_context(context), m_state(std::make_shared<State>())
{}

bool UiThreadCall::runAndWait(std::function<void()> call)
{
    std::shared_ptr<State> state = m_state;
    {
        const std::lock_guard lock(state->mutex);
        if (state->abandoned)
            return false;
    }
    // The lambda holds its own reference to the state, so it can still read the flags after this
    // object is gone.
    QMetaObject::invokeMethod(
        &m_context,
        [state, call = std::move(call)] {
            {
                const std::lock_guard lock(state->mutex);
                if (state->abandoned)
                    return;
            }
            call();
            {
                const std::lock_guard lock(state->mutex);
                state->ran = true;
            }
            state->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->mutex);
    // The condition is tested before sleeping, so a notification sent before the wait began is not
    // lost.
    state->done.wait(lock, [&state] { return state->ran || state->abandoned; });
    return state->ran;
}

void UiThreadCall::abandon()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->abandoned = true;
    }
    m_state->done.notify_all();
}

bool UiThreadCall::ran() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->ran;
}

}  // namespace k5t
