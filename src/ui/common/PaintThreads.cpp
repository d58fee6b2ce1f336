#include "PaintThreads.h"

#include <QThreadPool>

#include <latch>
#include <memory>

namespace k5t {

void startPaintThreads()
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    // Each task holds its thread until all have one, so that the pool cannot hand two of them to
    // one thread and start fewer. The first thread starts the others: the caller, busy with the
    // windows, pays for one.
    auto allStarted = std::make_shared<std::latch>(threads);
    pool.start([&pool, threads, allStarted] {
        for (int i = 1; i < threads; ++i)
            pool.start([allStarted] { allStarted->arrive_and_wait(); });
        allStarted->arrive_and_wait();
    });
}

}  // namespace k5t
