#include "PaintThreads.h"

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace k5t {

namespace {

// Long enough for any thread to start on a busy machine; a thread that cannot start at all keeps
// no other waiting longer.
constexpr std::chrono::seconds kLongestStart{2};

// Each task holds its thread until all have one, so that the pool cannot hand two of them to one
// thread and start fewer.
class Gathering {
public:
    explicit Gathering(int threads) : m_expected(threads) {}

    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_arrived;
        m_allArrived.notify_all();
        m_allArrived.wait_for(lock, kLongestStart, [this] { return m_arrived >= m_expected; });
    }

private:
    const int m_expected;
    std::mutex m_lock;
    std::condition_variable m_allArrived;
    int m_arrived = 0;
};

}  // namespace

void startPaintThreads(std::vector<std::function<void()>> work)
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    auto gathering = std::make_shared<Gathering>(threads);
    pool.start([&pool, threads, gathering, work = std::move(work)] {
        for (int thread = 1; thread < threads; ++thread)
            pool.start([gathering] { gathering->arriveAndWait(); });
        gathering->arriveAndWait();
        // On this thread, which is known to run: a job given to a thread that could not start
        // would leave whoever waits for it waiting for ever.
        for (const std::function<void()>& job : work) {
            if (job)
                job();
        }
    });
}

}  // namespace k5t
