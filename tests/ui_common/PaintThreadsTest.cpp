// The painter's threads, started before the first frame, are the pool's own: every task that
// started them ends, so that nothing holds the program at exit, and every job handed to them runs
// once, whatever the pool's size and however many jobs there are.
#include "ui/common/PaintThreads.h"

#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

using namespace k5t;

class PaintThreadsTest : public QObject {
    Q_OBJECT
private slots:
    void everyTaskEndsAndEveryJobRunsOnce_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("jobs");
        QTest::newRow("one thread, no job") << 1 << 0;
        QTest::newRow("one thread, three jobs") << 1 << 3;
        QTest::newRow("two threads, two jobs") << 2 << 2;
        QTest::newRow("two threads, five jobs") << 2 << 5;
        QTest::newRow("more threads than cores, one job") << QThread::idealThreadCount() + 3 << 1;
    }
    void everyTaskEndsAndEveryJobRunsOnce()
    {
        QFETCH(int, threads);
        QFETCH(int, jobs);
        auto runs = std::make_shared<std::vector<std::atomic<int>>>(std::size_t(jobs));
        std::vector<std::function<void()>> work;
        for (int job = 0; job < jobs; ++job)
            work.emplace_back([runs, job] { ++(*runs)[std::size_t(job)]; });
        QThreadPool& pool = *QThreadPool::globalInstance();
        const int before = pool.maxThreadCount();
        pool.setMaxThreadCount(threads);
        startPaintThreads(std::move(work));
        const bool done = pool.waitForDone(10000);
        pool.setMaxThreadCount(before);
        QVERIFY(done);
        for (int job = 0; job < jobs; ++job)
            QCOMPARE((*runs)[std::size_t(job)].load(), 1);
    }
};

QTEST_GUILESS_MAIN(PaintThreadsTest)
#include "PaintThreadsTest.moc"
