// What the safety net costs beside what it rides on: a journal entry per device job and the backup
// before a save of a full 9000-card database, each as a percentage of a programming job's wall
// time (a 387-byte image written into k5t-emulator over a pseudo-terminal, as k5t-bench-link
// measures it) and of the save itself. Target: journal and backup together under 5 % of a job.
#include "data/CardDatabase.h"
#include "data/Text1251.h"
#include "emulator/SampleDeviceImage.h"
#include "link/FTDI_Controller.h"
#include "platform/Clock.h"
#include "platform/SerialD2xx.h"
#include "records/DatabaseBackups.h"
#include "records/JobJournalEntries.h"
#include "records/JournalWriter.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"
#include "records/RevisionKeeper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <time.h>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace k5t;

namespace {

double g_jobMs = 0;   // median wall time of a programming job
double g_saveMs = 0;  // median wall time of saving the full database

class NullSink final : public MessageSink {
public:
    void showMessage(const QString&, const QString&) override {}
};

Card benchCard(int i)
{
    Card card{};
    card.deviceCode = std::uint32_t(100000 + i);
    setFieldText(card.cardNumber, QString::number(i));
    setFieldText(card.objectName, QStringLiteral("Объект номер %1").arg(i));
    setFieldText(card.apn1, QStringLiteral("internet"));
    card.changedAt = 45000.5 + i;
    card.firmwareVersion = 2;
    return card;
}

CardDatabase& fullDatabase(const QString& fileName)
{
    static CardDatabase database(fileName);
    database.databaseFileName = fileName;
    for (int i = 0; i < kSlotCount; ++i)
        *database.cardInSlot(i) = benchCard(i);
    return database;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double programmingJobMs()
{
    QProcess emulator;
    emulator.start(QStringLiteral(K5T_BIN_DIR "/k5t-emulator"), {QStringLiteral("--quiet")});
    if (!emulator.waitForStarted(5000) || !emulator.waitForReadyRead(5000))
        return 0;
    const QString port = QString::fromUtf8(emulator.readLine()).trimmed().mid(6);
    const QByteArray image = sampleDeviceImage(2);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(image.constData()),
                          std::size_t(image.size()));
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        SerialD2xx serial(port);
        RealClock clock;
        FTDI_Controller link(serial, clock);
        QElapsedTimer wall;
        wall.start();
        if (link.OpenCable(bytes) != OPEN_OK || link.Start() != EXCHANGE_OK)
            return 0;
        runs.push_back(double(wall.nsecsElapsed()) / 1e6);
    }
    emulator.terminate();
    emulator.waitForFinished(5000);
    return median(runs);
}

double saveMs(CardDatabase& database)
{
    NullSink sink;
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer wall;
        wall.start();
        (void)database.save(sink);
        runs.push_back(double(wall.nsecsElapsed()) / 1e6);
    }
    return median(runs);
}

void setRatios(benchmark::State& state, double totalMs, bool ofSave)
{
    const double perIterationMs = totalMs / double(state.iterations());
    state.counters["ms"] = perIterationMs;
    state.counters["%_of_job"] = g_jobMs > 0 ? 100.0 * perIterationMs / g_jobMs : 0;
    if (ofSave)
        state.counters["%_of_save"] = g_saveMs > 0 ? 100.0 * perIterationMs / g_saveMs : 0;
}

JournalEntry sampleEntry()
{
    const QByteArray image = sampleDeviceImage(2);
    const Card card = benchCard(17);
    return programmingEntry(
        {JournalOutcome::Ok, {}, QStringLiteral("/dev/pts/3"), QDateTime::currentDateTime()}, card,
        18,
        std::span(reinterpret_cast<const std::uint8_t*>(image.constData()),
                  std::size_t(image.size())));
}

// One entry as k5t-cli adds it: its own transaction, on the disk before add() returns.
void BM_JournalEntry(benchmark::State& state)
{
    QTemporaryDir dir;
    RecordsDatabase records(dir.filePath(QStringLiteral("bench.journal.sqlite")));
    ProgrammingJournal journal(records);
    double totalMs = 0;
    for (auto _ : state) {
        JournalEntry entry = sampleEntry();
        QElapsedTimer wall;
        wall.start();
        benchmark::DoNotOptimize(journal.add(entry));
        totalMs += double(wall.nsecsElapsed()) / 1e6;
    }
    setRatios(state, totalMs, false);
}

// The same through the window's writer thread, waited for: the window itself waits only for add().
void BM_JournalWriterEntry(benchmark::State& state)
{
    QTemporaryDir dir;
    JournalWriter writer(dir.filePath(QStringLiteral("bench.journal.sqlite")), {});
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        writer.add(sampleEntry());
        benchmark::DoNotOptimize(writer.waitUntilWritten(10000));
        totalMs += double(wall.nsecsElapsed()) / 1e6;
    }
    setRatios(state, totalMs, false);
}

// A backup made before a save of the full database (the newest backup differs), with a folder
// already at the 50 backups the rule keeps, so pruning is paid too.
void BM_BackupMade(benchmark::State& state)
{
    QTemporaryDir dir;
    CardDatabase& database = fullDatabase(dir.filePath(QStringLiteral("ProgInfo_20.K5T")));
    VirtualClock clock;
    DatabaseBackups backups(database.databaseFileName, clock);
    NullSink sink;
    double totalMs = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        database.cardInSlot(0)->deviceCode = std::uint32_t(++round);
        (void)database.save(sink);
        clock.advanceMs(60'000);
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        benchmark::DoNotOptimize(backups.backUp());
        totalMs += double(wall.nsecsElapsed()) / 1e6;
    }
    setRatios(state, totalMs, true);
}

// The backup a run skips because the newest one already holds the same bytes.
void BM_BackupSkipped(benchmark::State& state)
{
    QTemporaryDir dir;
    CardDatabase& database = fullDatabase(dir.filePath(QStringLiteral("ProgInfo_20.K5T")));
    VirtualClock clock;
    DatabaseBackups backups(database.databaseFileName, clock);
    NullSink sink;
    (void)database.save(sink);
    (void)backups.backUp();
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        benchmark::DoNotOptimize(backups.backUp());
        totalMs += double(wall.nsecsElapsed()) / 1e6;
    }
    setRatios(state, totalMs, true);
}

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times what the observer it wraps adds to a save, and only that: wall time, and the CPU time of
// the saving thread, which a machine busy with other work does not inflate.
class TimedObserver final : public DatabaseWriteObserver {
public:
    explicit TimedObserver(DatabaseWriteObserver& inner) : m_inner(inner) {}
    void beforeWrite() override
    {
        timed([this] { m_inner.beforeWrite(); });
    }
    void afterWrite(bool written) override
    {
        timed([&] { m_inner.afterWrite(written); });
    }
    double takeMs() { return std::exchange(m_ms, 0.0); }
    double takeCpuMs() { return std::exchange(m_cpuMs, 0.0); }

private:
    template <typename Work>
    void timed(Work work)
    {
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = threadCpuMs();
        work();
        m_cpuMs += threadCpuMs() - cpuStart;
        m_ms += double(wall.nsecsElapsed()) / 1e6;
    }
    DatabaseWriteObserver& m_inner;
    double m_ms = 0;
    double m_cpuMs = 0;
};

// What keeping the revision of the card a save writes adds to that save of the full database: the
// card's version on disk read, and the new version put into the records file in a transaction of
// its own. Target: at most 1 ms.
void BM_RevisionKept(benchmark::State& state)
{
    QTemporaryDir dir;
    CardDatabase& database = fullDatabase(dir.filePath(QStringLiteral("ProgInfo_20.K5T")));
    VirtualClock clock;
    RevisionKeeper keeper(database, clock, {});
    TimedObserver timed(keeper);
    database.setWriteObserver(&timed);
    NullSink sink;
    (void)database.save(sink);
    (void)timed.takeMs();
    (void)timed.takeCpuMs();
    double totalMs = 0;
    double cpuMs = 0;
    int round = 0;
    for (auto _ : state) {
        Card card = database.card(0);
        card.deviceCode = std::uint32_t(++round);
        database.store(0, card);
        (void)database.save(sink);
        totalMs += timed.takeMs();
        cpuMs += timed.takeCpuMs();
    }
    database.setWriteObserver(nullptr);
    setRatios(state, totalMs, true);
    state.counters["cpu_ms"] = cpuMs / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_RevisionKept)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_JournalEntry)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JournalWriterEntry)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackupMade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_BackupSkipped)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    g_jobMs = programmingJobMs();
    QTemporaryDir dir;
    g_saveMs = saveMs(fullDatabase(dir.filePath(QStringLiteral("ProgInfo_20.K5T"))));
    std::printf(
        "programming job (387-byte image into k5t-emulator): %.1f ms; save of the full "
        "database: %.1f ms\n",
        g_jobMs, g_saveMs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
