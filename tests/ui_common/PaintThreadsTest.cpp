// The painter's threads, started before the first frame, are the pool's own: every task that
// started them ends, so that nothing holds the program at exit, whatever the pool's size.
#include "ui/common/PaintThreads.h"

#include <QTest>
#include <QThreadPool>

using namespace k5t;

class PaintThreadsTest : public QObject {
    Q_OBJECT
private slots:
    void everyStartingTaskEnds_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("more than the cores") << QThread::idealThreadCount() + 3;
    }
    void everyStartingTaskEnds()
    {
        QFETCH(int, threads);
        QThreadPool& pool = *QThreadPool::globalInstance();
        const int before = pool.maxThreadCount();
        pool.setMaxThreadCount(threads);
        startPaintThreads();
        const bool done = pool.waitForDone(10000);
        pool.setMaxThreadCount(before);
        QVERIFY(done);
    }
};

QTEST_GUILESS_MAIN(PaintThreadsTest)
#include "PaintThreadsTest.moc"
