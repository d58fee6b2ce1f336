// The one way a worker thread hands a call to the user-interface thread and waits for it.
#include "platform/ThreadHandOff.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace k5t;

namespace {

// A worker that hands one call over, as the job and key reader threads do.
struct Worker {
    QObject context;  // lives on the user-interface thread
    UiThreadCall handOff{context};
    int written = 0;     // by the call, read by the worker after its wait
    int seenByCall = 0;  // written by the worker before handing over
    int seenAfter = -1;
    bool callOnUiThread = false;
    bool callRan = false;
    std::atomic<int> result{-1};  // -1 until runAndWait returned
    std::unique_ptr<QThread> thread;

    void start()
    {
        QThread* ui = QThread::currentThread();
        thread.reset(QThread::create([this, ui] {
            seenByCall = 42;
            const bool ran = handOff.runAndWait([this, ui] {
                callOnUiThread = QThread::currentThread() == ui;
                callRan = true;
                written = seenByCall + 1;
            });
            seenAfter = written;
            result = ran ? 1 : 0;
        }));
        thread->start();
    }
    void join() { QVERIFY(thread->wait(10'000)); }
};

}  // namespace

class ThreadHandOffTest : public QObject {
    Q_OBJECT

private slots:
    void callRunsOnTheUiThreadAndTheWorkerSeesWhatItDid()
    {
        Worker w;
        w.start();
        QTRY_COMPARE_WITH_TIMEOUT(w.result.load(), 1, 10'000);
        w.join();
        QVERIFY(w.callOnUiThread);
        QCOMPARE(w.written, 43);
        QCOMPARE(w.seenAfter, 43);
        QVERIFY(w.handOff.ran());
    }

    // The user-interface thread, not processing events, abandons a worker that waits for it: the
    // worker goes on at once and the posted call never runs.
    void abandoningEndsTheWaitAndTheCallNeverRuns_data()
    {
        QTest::addColumn<bool>("beforeTheWorkerStarts");
        QTest::newRow("while the worker waits") << false;
        QTest::newRow("before it hands over") << true;
    }

    void abandoningEndsTheWaitAndTheCallNeverRuns()
    {
        QFETCH(bool, beforeTheWorkerStarts);
        Worker w;
        if (beforeTheWorkerStarts)
            w.handOff.abandon();
        w.start();
        if (!beforeTheWorkerStarts) {
            QThread::msleep(50);  // the worker is waiting by now; nothing here runs its call
            w.handOff.abandon();
        }
        w.join();
        QCOMPARE(w.result.load(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!w.callRan);
        QVERIFY(!w.handOff.ran());
    }
};

QTEST_GUILESS_MAIN(ThreadHandOffTest)
#include "tst_thread_hand_off.moc"
