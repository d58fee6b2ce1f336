#pragma once

#include "platform/Clock.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <semaphore>
#include <set>
#include <thread>

namespace k5t::test {

// Virtual time in which a job thread can be held mid-sequence: a thread that asks to be held
// waits at its next sleep, outside every driver call, until the test lets it go. Threads are let
// go in the order they were held.
class HeldClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override { return m_time.now(); }
    [[nodiscard]] std::int64_t tickMs() const override { return m_time.tickMs(); }

    void sleepMs(int ms) override
    {
        std::shared_ptr<std::binary_semaphore> gate;
        {
            const std::lock_guard guard(m_mutex);
            if (m_toHold.erase(std::this_thread::get_id()) != 0) {
                gate = std::make_shared<std::binary_semaphore>(0);
                m_held.push_back(gate);
            }
        }
        if (gate) {
            m_reached.release();
            gate->acquire();
        }
        m_time.sleepMs(ms);
    }

    // Called on a job thread.
    void holdThisThread()
    {
        const std::lock_guard guard(m_mutex);
        m_toHold.insert(std::this_thread::get_id());
    }

    // True once another thread is being held; gives up after a long while so a fault fails the
    // test instead of hanging it.
    [[nodiscard]] bool waitForHeldThread()
    {
        return m_reached.try_acquire_for(std::chrono::seconds(20));
    }

    void releaseOldest()
    {
        std::shared_ptr<std::binary_semaphore> gate;
        {
            const std::lock_guard guard(m_mutex);
            if (m_held.empty())
                return;
            gate = m_held.front();
            m_held.pop_front();
        }
        gate->release();
    }

    void releaseAll()
    {
        const std::lock_guard guard(m_mutex);
        m_toHold.clear();
        for (const auto& gate : m_held)
            gate->release();
        m_held.clear();
    }

private:
    VirtualClock m_time;
    std::mutex m_mutex;
    std::set<std::thread::id> m_toHold;
    std::deque<std::shared_ptr<std::binary_semaphore>> m_held;
    // Standard rather than Qt's: ThreadSanitizer sees its hand-over, not that of an uninstrumented
    // Qt.
    std::counting_semaphore<> m_reached{0};
};

}  // namespace k5t::test
