// The job controller without a window: the states it passes through and the results it signals,
// as the window and anything else that shows jobs see them.
#include "HeldClock.h"
#include "JobsFixture.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "emulator/EmulatedD2xx.h"
#include "emulator/ProgrammingDevice.h"
#include "emulator/SampleDeviceImage.h"
#include "ui/main/JobController.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

// Members are built in the order they are declared, and that order matters: the devices need the
// clock, the database needs the directory, and the controller needs the database, the message sink
// and the clock.
struct ControllerBench {
    QTemporaryDir dir;
    RecordingMessageSink saveErrors;
    HeldClock clock;
    ProgrammingDevice device{clock};
    EmulatedD2xx cable{clock};
    CardDatabase database{dir.filePath(QStringLiteral("ProgInfo_20.K5T"))};
    JobController jobs{database, saveErrors, clock};
    std::vector<JobState> states;
    // One text for each result signal, in order of arrival. State changes are kept apart in
    // states, so the two lists do not show how they interleave.
    QStringList events;

    ControllerBench()
    {
        device.setStoredImage(sampleDeviceImage(2));
        cable.attach("FT123456", device);
        jobs.setCable(cable, [](const QStringList&) { return QString(); });
        *database.cardInSlot(4) = viewedCard(2);
        // The lambdas have no context object, so each runs directly when its signal is emitted and
        // records what is true at that very moment. That is what lets the stamp and the missing
        // file be seen from inside the success signal.
        QObject::connect(&jobs, &JobController::stateChanged,
                         [this](JobState state) { states.push_back(state); });
        QObject::connect(&jobs, &JobController::jobEnding, [this] { events << "ending"; });
        QObject::connect(&jobs, &JobController::programmingSucceeded, [this](int slot) {
            // The stamp is in the card already; the file is written after the user is told.
            events << QStringLiteral("programmed %1 stamped %2 saved %3")
                          .arg(slot)
                          .arg(database.card(4).programmedAt > 0)
                          .arg(QFile::exists(database.databaseFileName));
        });
        QObject::connect(&jobs, &JobController::programmingFailed,
                         [this](const QString&) { events << "programming failed"; });
        QObject::connect(&jobs, &JobController::readingSucceeded,
                         [this](const ReadBackRecord&, int generation, const QString& version) {
                             events << QStringLiteral("read %1 %2").arg(generation).arg(version);
                         });
        QObject::connect(&jobs, &JobController::readingFailed,
                         [this](const QString&) { events << "reading failed"; });
        // The signal carries the state that was interrupted, kept here as its number.
        QObject::connect(&jobs, &JobController::jobStopped, [this](JobState stopped) {
            events << QStringLiteral("stopped %1").arg(static_cast<int>(stopped));
        });
    }

    [[nodiscard]] bool waitForThreads()
    {
        // Runs the event loop while waiting, since a finished job needs this thread to take its
        // result; gives up after 20 seconds.
        return QTest::qWaitFor([this] { return jobs.threadCount() == 0; }, 20'000);
    }
};

}  // namespace

class JobControllerTest : public QObject {
    Q_OBJECT

private slots:
    void programmingStampsSignalsThenSaves()
    {
        ControllerBench b;
        b.jobs.startProgramming(4);
        // The start call returns with the state already changed, before any event has been
        // processed.
        QCOMPARE(b.jobs.state(), JobState::Programming);
        QVERIFY(b.waitForThreads());
        QCOMPARE(b.states, (std::vector{JobState::Programming, JobState::Idle}));
        // The bench never saves the database, so "saved 0" holds until the controller writes the
        // file after this signal.
        QCOMPARE(b.events, (QStringList{"ending", "programmed 4 stamped 1 saved 0"}));
        QVERIFY(QFile::exists(b.database.databaseFileName));
        QCOMPARE(b.jobs.cableSerial(), QStringLiteral("FT123456"));
    }

    void readingSignalsWhatWasRead()
    {
        ControllerBench b;
        b.jobs.startReading();
        QCOMPARE(b.jobs.state(), JobState::Reading);
        QVERIFY(b.waitForThreads());
        QCOMPARE(b.states, (std::vector{JobState::Reading, JobState::Idle}));
        QCOMPARE(b.events.size(), 2);
        QCOMPARE(b.events.at(0), QStringLiteral("ending"));
        // Generation 2 comes from the stored sample image; the version that follows is left
        // unchecked.
        QVERIFY(b.events.at(1).startsWith(QStringLiteral("read 2 ")));
    }

    void failuresAreSignalledWithoutAStamp()
    {
        ControllerBench b;
        // With no cable attached both jobs fail. The second starts only after the first thread has
        // ended.
        b.cable.detachAll();
        b.jobs.startProgramming(4);
        QVERIFY(b.waitForThreads());
        b.jobs.startReading();
        QVERIFY(b.waitForThreads());
        QCOMPARE(b.events,
                 (QStringList{"ending", "programming failed", "ending", "reading failed"}));
        // The stamp keeps the zero it started with, so a failed write cannot pass for a programmed
        // card.
        QCOMPARE(double{b.database.card(4).programmedAt}, 0.0);
        // Nothing was stamped, so nothing was saved either.
        QVERIFY(!QFile::exists(b.database.databaseFileName));
    }

    // A stop passes through Stopping, where the stop is announced, back to Idle at once; the
    // stopped job's later end changes no state.
    void stopIsAnnouncedWhileStopping()
    {
        ControllerBench b;
        // Whenever the job ends, its hand-back waits for this thread, which stops it first.
        b.jobs.startReading();
        // No events run between start and stop, so the job cannot have handed back a result yet.
        b.jobs.stop();
        QCOMPARE(b.jobs.state(), JobState::Idle);
        // Lets the stopped thread run to its end first, so anything it still signalled would show
        // in the lists below.
        QVERIFY(b.waitForThreads());
        QCOMPARE(b.states, (std::vector{JobState::Reading, JobState::Stopping, JobState::Idle}));
        // Neither "ending" nor a reading result appears: what a stopped job brings back is
        // dropped.
        QCOMPARE(b.events, (QStringList{QStringLiteral("stopped %1").arg(int(JobState::Reading))}));
    }
};

// Only viewedCard is taken from the fixture, so no widget is made and a core application with its
// event loop is enough.
QTEST_GUILESS_MAIN(JobControllerTest)
#include "tst_job_controller.moc"
