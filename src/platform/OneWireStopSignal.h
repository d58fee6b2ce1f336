#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace k5t {

// The stop of StopAll1WireOperations, shared by the reader backends: it ends a wait between two
// looks at the bus at once, from any thread, and every later wait too until the next open resets
// it, so a read that starts just after the stop cannot block either.
class OneWireStopSignal {
public:
    void stop();
    void reset();
    // Waits `period`; false when a stop came before or during the wait.
    [[nodiscard]] bool wait(std::chrono::milliseconds period);

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    bool m_stopped = false;
};

// How long one read looks for a key: `pollsPerRead` looks, `pollInterval` apart. Waiting before
// each look keeps a key that stays on the reader from being reported in a tight loop.
struct OneWirePollTiming {
    std::chrono::milliseconds pollInterval{50};
    int pollsPerRead = 10;
};

}  // namespace k5t
