/*
 * Polls the stop flag and the deadline on a thread of its own, and stops the reader once when
 * either calls for it. The signal handler, this thread and the reading loop share the one flag.
 */
#include "KeyReadingStop.h"

#include "platform/OneWire.h"

namespace k5t::cli {

namespace {

// How soon a Ctrl+C or the end of the time reaches a waiting read.
constexpr std::chrono::milliseconds kWatchPeriod{20};

// Without a timeout the deadline is the clock's last moment, which the comparison in watch() does
// not reach in practice.
std::chrono::steady_clock::time_point deadlineAfter(
    std::optional<std::chrono::milliseconds> timeout)
{
    return timeout ? std::chrono::steady_clock::now() + *timeout
                   : std::chrono::steady_clock::time_point::max();
}

}  // namespace

KeyReadingStop::KeyReadingStop(OneWire& reader, std::optional<std::chrono::milliseconds> timeout)
    : m_reader(reader),
      m_interrupt([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                  &m_stopRequested),
      m_watch([this, deadline = deadlineAfter(timeout)](const std::stop_token& token) {
          watch(token, deadline);
      })
{}

// The thread is joined before the flags and the interrupt hook are destroyed; it may finish its
// current sleep first, about 20 ms.
KeyReadingStop::~KeyReadingStop()
{
    m_watch.request_stop();
    m_watch.join();
}

void KeyReadingStop::watch(const std::stop_token& token,
                           std::chrono::steady_clock::time_point deadline)
{
    while (!token.stop_requested()) {
        // The deadline counts only while no stop is asked for, so an earlier Ctrl+C is not marked
        // as a timeout. The reason is stored before the flag, so whoever sees the stop can already
        // see why.
        if (!m_stopRequested.load() && std::chrono::steady_clock::now() >= deadline) {
            m_timedOut = true;
            m_stopRequested = true;
        }
        if (m_stopRequested.load()) {
            m_reader.StopAll1WireOperations();
            return;
        }
        std::this_thread::sleep_for(kWatchPeriod);
    }
}

}  // namespace k5t::cli
