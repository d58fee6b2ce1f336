/*
 * Shuts a connection down when its deadline passes, which releases a thread blocked on that
 * socket. Each ServerAnswerWatch registers a duplicate descriptor with one shared Watcher, whose
 * thread sleeps until the nearest deadline, and withdraws it on destruction. The table of watches
 * is touched only under the mutex.
 */
#include "ServerAnswerWatch.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace k5t {

namespace {

using SteadyClock = std::chrono::steady_clock;

// One thread for every watch of the process, started with the first and joined at exit.
class Watcher {
public:
    static Watcher& instance()
    {
        static Watcher watcher;
        return watcher;
    }

    int add(int socket, SteadyClock::time_point deadline)
    {
        const std::lock_guard lock(m_mutex);
        // Ids start at 1, leaving 0 to mean that nothing was registered.
        const int id = ++m_lastId;
        m_watches.emplace(id, Watch{socket, deadline});
        ++m_changes;
        m_wake.notify_one();
        return id;
    }

    void remove(int id)
    {
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_watches.find(id); it != m_watches.end()) {
            ::close(it->second.socket);
            m_watches.erase(it);
        }
    }

private:
    struct Watch {
        int socket;  // the watch's own duplicate
        SteadyClock::time_point deadline;
        bool cut = false;
    };

    Watcher() : m_thread([this](std::stop_token stop) { watch(stop); }) {}
    ~Watcher()
    {
        m_thread.request_stop();
        m_wake.notify_one();
    }

    void watch(const std::stop_token& stop)
    {
        std::unique_lock lock(m_mutex);
        while (!stop.stop_requested()) {
            // An upper bound for the sleep when no deadline is nearer.
            SteadyClock::time_point next = SteadyClock::now() + std::chrono::hours(1);
            for (auto& entry : m_watches) {
                Watch& watch = entry.second;
                if (watch.cut)
                    continue;
                // shutdown() acts on the connection itself, so the caller's descriptor is cut as
                // well; closing the duplicate would not do that.
                if (watch.deadline <= SteadyClock::now()) {
                    ::shutdown(watch.socket, SHUT_RDWR);
                    // The entry stays until remove() closes its descriptor. Without the flag its
                    // past deadline would keep the loop spinning.
                    watch.cut = true;
                    continue;
                }
                next = std::min(next, watch.deadline);
            }
            const unsigned seen = m_changes;
            // Adding a watch changes the counter, so a nearer deadline is picked up at once; a
            // removal needs no wake-up.
            m_wake.wait_until(lock, stop, next, [&] { return m_changes != seen; });
        }
    }

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::map<int, Watch> m_watches;
    int m_lastId = 0;
    unsigned m_changes = 0;
    std::jthread m_thread;  // last: it starts once the rest is made
};

}  // namespace

ServerAnswerWatch::ServerAnswerWatch(int socket, Deadline deadline)
{
    if (socket < 0)
        return;
    // With its own duplicate the watch cannot hit an unrelated socket that reuses the number after
    // the caller closes his. If duplication fails, nothing is watched.
    if (const int own = ::fcntl(socket, F_DUPFD_CLOEXEC, 0); own >= 0)
        m_id = Watcher::instance().add(own, deadline);
}

ServerAnswerWatch::~ServerAnswerWatch()
{
    if (m_id != 0)
        Watcher::instance().remove(m_id);
}

}  // namespace k5t
