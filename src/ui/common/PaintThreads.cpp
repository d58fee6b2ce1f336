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
    // one thread and start fewer.
    auto allStarted = std::make_shared<std::latch>(threads);
    for (int i = 0; i < threads; ++i)
        pool.start([allStarted] { allStarted->arrive_and_wait(); });
}

}  // namespace k5t
