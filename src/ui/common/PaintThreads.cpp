#include "PaintThreads.h"

#include <QThreadPool>

#include <latch>
#include <memory>

namespace k5t {

void startPaintThreads(std::vector<std::function<void()>> work)
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    // Each task holds its thread until all have one, so that the pool cannot hand two of them to
    // one thread and start fewer.
    auto allStarted = std::make_shared<std::latch>(threads);
    auto jobs = std::make_shared<std::vector<std::function<void()>>>(std::move(work));
    const auto runJob = [jobs](std::size_t job) {
        if (job < jobs->size() && (*jobs)[job])
            (*jobs)[job]();
    };
    pool.start([&pool, threads, allStarted, jobs, runJob] {
        for (int thread = 1; thread < threads; ++thread) {
            pool.start([allStarted, runJob, thread] {
                allStarted->arrive_and_wait();
                runJob(std::size_t(thread));
            });
        }
        allStarted->arrive_and_wait();
        runJob(0);
        for (auto job = std::size_t(threads); job < jobs->size(); ++job)
            runJob(job);
    });
}

}  // namespace k5t
