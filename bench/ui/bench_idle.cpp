// `k5t` left alone with its main window and a full database (9000 cards): the processor time it
// takes and how often its threads wake, over 20 s once it has started. Offscreen unless
// QT_QPA_PLATFORM says otherwise (under xvfb-run, QT_QPA_PLATFORM=xcb measures a real display).
#include "FullDatabase.h"
#include "SpawnedProgram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <sys/wait.h>

namespace {

// Summed over every thread of the process: a wake-up is a thread put back on a processor after it
// slept (voluntary switch) or after the scheduler took it off (involuntary).
struct ProcessCounters {
    double cpuSeconds = 0;
    long long contextSwitches = 0;
};

long long statusValue(const QByteArray& status, const QByteArray& name)
{
    const qsizetype at = status.indexOf(name + ':');
    if (at < 0)
        return 0;
    const qsizetype end = status.indexOf('\n', at);
    return status.mid(at + name.size() + 1, end - at - name.size() - 1).trimmed().toLongLong();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ProcessCounters countersOf(pid_t pid)
{
    ProcessCounters counters;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = tasks.filePath(task);
        // schedstat: nanoseconds on a processor first; finer than the 10 ms ticks of stat.
        const QByteArray schedstat = readAll(dir + QStringLiteral("/schedstat"));
        counters.cpuSeconds += schedstat.split(' ').value(0).toDouble() / 1e9;
        const QByteArray status = readAll(dir + QStringLiteral("/status"));
        counters.contextSwitches += statusValue(status, "voluntary_ctxt_switches")
                                    + statusValue(status, "nonvoluntary_ctxt_switches");
    }
    return counters;
}

}  // namespace

int main(int argc, char* argv[])
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir dir;
    if (!k5t::bench::writeFullDatabase(
            QDir(dir.path()).filePath(QStringLiteral("ProgInfo_20.K5T")))) {
        std::fprintf(stderr, "cannot write the database\n");
        return 1;
    }
    const pid_t pid = k5t::bench::spawnProgram(QStringLiteral(K5T_BIN_DIR "/k5t"), dir.path());
    std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up done, first frame shown
    const ProcessCounters before = countersOf(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const ProcessCounters after = countersOf(pid);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);

    const double cpuPercent = 100.0 * (after.cpuSeconds - before.cpuSeconds) / elapsed;
    const double wakeUps =
        static_cast<double>(after.contextSwitches - before.contextSwitches) / elapsed;
    std::printf("idle, main window alone, 9000 cards, %s, %.0f s\n", getenv("QT_QPA_PLATFORM"),
                elapsed);
    std::printf("  processor  %6.3f %% of a core (target <= 0.1 %%)\n", cpuPercent);
    std::printf("  wake-ups   %6.1f per second (target <= 5)\n", wakeUps);
    return 0;
}
