#pragma once

#include "StopOnInterrupt.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace k5t {
class OneWire;
}

namespace k5t::cli {

// Ends a reading of `read-key` when Ctrl+C comes or its time is up. The reading loop tests the
// stop flag before each read; a read already waiting for the reader needs the reader's own stop,
// which a signal handler may not call. So the handler only sets the flag, and a watch thread
// makes the call.
class KeyReadingStop {
public:
    KeyReadingStop(OneWire& reader, std::optional<std::chrono::milliseconds> timeout);
    ~KeyReadingStop();
    KeyReadingStop(const KeyReadingStop&) = delete;
    KeyReadingStop& operator=(const KeyReadingStop&) = delete;

    [[nodiscard]] const std::atomic<bool>& stopRequested() const { return m_stopRequested; }
    [[nodiscard]] bool interrupted() const { return m_interrupt.interrupted(); }
    [[nodiscard]] bool timedOut() const { return m_timedOut.load(); }

private:
    void watch(const std::stop_token& token, std::chrono::steady_clock::time_point deadline);

    OneWire& m_reader;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_timedOut{false};
    StopOnInterrupt m_interrupt;
    std::jthread m_watch;  // last: it starts once everything it uses is there
};

}  // namespace k5t::cli
