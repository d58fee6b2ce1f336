// Start-up of `k5t` with a full database (9000 cards) against two bare Qt windows of the same size,
// offscreen, alternating runs in the same session: wall time to the first frame (as the program
// reports it through a pipe) and to the program's exit, and peak resident memory of each. The fair
// floor is the window that shows a line of text, as it loads the fonts every real window needs; the
// window without text is reported beside it.
//   k5t-bench-ui-startup [ROUNDS [OTHER_MAIN...]]
// Each OTHER_MAIN is the start-up program (bin/k5t-bench-startup-main) of another build, run with
// 9000 cards in the same rounds, so that two builds are compared in paired runs.
#include "FirstFrame.h"
#include "FullDatabase.h"
#include "SpawnedProgram.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Figures in MiB, as the kernel counts resident memory; the allowance is the cards held in memory
// (9001 records of 932 bytes, 8.4 MB) and 5 MB beside them.
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kDatabaseMb = 9001.0 * 932 / kMiB;
constexpr double kMemoryAllowanceMb = 5e6 / kMiB;

struct Run {
    double frameMs = 0;
    double exitMs = 0;
    long maxRssKb = 0;
};

std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The program writes the moment of its first frame into a pipe whose writing end it inherits.
Run runOnce(const QString& program, const QString& workDir)
{
    int frameFds[2] = {-1, -1};
    if (pipe(frameFds) != 0 || fcntl(frameFds[0], F_SETFD, FD_CLOEXEC) != 0) {
        std::fprintf(stderr, "cannot make a pipe\n");
        std::exit(1);
    }
    setenv(k5t::bench::kFirstFrameFdVariable, std::to_string(frameFds[1]).c_str(), 1);
    const std::int64_t startNs = monotonicNs();
    const pid_t pid = k5t::bench::spawnProgram(program, workDir);
    close(frameFds[1]);
    unsetenv(k5t::bench::kFirstFrameFdVariable);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const std::int64_t endNs = monotonicNs();
    std::int64_t frameNs = 0;
    const bool told = read(frameFds[0], &frameNs, sizeof frameNs) == sizeof frameNs;
    close(frameFds[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !told) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
    return Run{static_cast<double>(frameNs - startNs) / 1e6,
               static_cast<double>(endNs - startNs) / 1e6, usage.ru_maxrss};
}

template <class T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Series {
    const char* label = "";
    QString program;
    QString workDir;
    std::vector<double> frameMs;
    std::vector<double> exitMs;
    std::vector<long> rssKb;

    void run()
    {
        const Run once = runOnce(program, workDir);
        frameMs.push_back(once.frameMs);
        exitMs.push_back(once.exitMs);
        rssKb.push_back(once.maxRssKb);
    }
    [[nodiscard]] double medianMs() const { return median(frameMs); }
    [[nodiscard]] double medianExitMs() const { return median(exitMs); }
    [[nodiscard]] double medianMb() const { return static_cast<double>(median(rssKb)) / 1024.0; }
    void print() const
    {
        std::printf("  %-24s: %8.1f ms to the first frame, %8.1f ms to exit   peak RSS %7.1f MiB\n",
                    label, medianMs(), medianExitMs(), medianMb());
    }
};

// Each round runs every program once, so the difference within a round leaves out what the
// machine was doing then; its median says what one build costs against another better than the
// difference of the two medians.
double pairedMedianMs(const Series& other, const Series& base)
{
    std::vector<double> differences;
    for (std::size_t round = 0; round < other.frameMs.size(); ++round)
        differences.push_back(other.frameMs[round] - base.frameMs[round]);
    return median(differences);
}

}  // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Without a runtime folder of the user's, each program would warn of it on every start.
    QTemporaryDir runtimeDir;
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr)
        setenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit().constData(), 1);
    QTemporaryDir dir;
    if (!k5t::bench::writeFullDatabase(
            QDir(dir.path()).filePath(QStringLiteral("ProgInfo_20.K5T")))) {
        std::fprintf(stderr, "cannot write the database\n");
        return 1;
    }
    QTemporaryDir emptyDir;  // what the window costs by itself, without cards
    const QString bin = QStringLiteral(K5T_BIN_DIR);
    const QString mainProgram = bin + QStringLiteral("/k5t-bench-startup-main");
    const auto makeSeries = [](const char* label, QString program, QString workDir) {
        Series each;
        each.label = label;
        each.program = std::move(program);
        each.workDir = std::move(workDir);
        return each;
    };
    std::vector<Series> series{
        makeSeries("k5t, 9000 cards", mainProgram, dir.path()),
        makeSeries("k5t, no database", mainProgram, emptyDir.path()),
        makeSeries("window with a text line", bin + QStringLiteral("/k5t-bench-startup-text"),
                   dir.path()),
        makeSeries("window without text", bin + QStringLiteral("/k5t-bench-startup-bare"),
                   dir.path()),
    };
    for (int other = 2; other < argc; ++other)
        series.push_back(makeSeries(argv[other], QString::fromLocal8Bit(argv[other]), dir.path()));
    for (Series& each : series)  // warms the file cache for all
        (void)runOnce(each.program, each.workDir);
    // Each round starts with the next program, so that none always runs first, right after the
    // last one's exit, or always last.
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < series.size(); ++i)
            series[(i + static_cast<std::size_t>(round)) % series.size()].run();
    }
    const Series& full = series[0];
    const Series& textFloor = series[2];
    const Series& bareFloor = series[3];
    std::printf("start-up to first frame, offscreen, %d rounds (median)\n", rounds);
    for (const Series& each : series)
        each.print();
    std::printf(
        "  time    %.2fx the text window (%.1f ms against %.1f ms; target <= 1.5x), %.2fx the "
        "window without text (%.1f ms)\n",
        full.medianMs() / textFloor.medianMs(), full.medianMs(), textFloor.medianMs(),
        full.medianMs() / bareFloor.medianMs(), bareFloor.medianMs());
    for (std::size_t other = 4; other < series.size(); ++other)
        std::printf(
            "  other   %s: %.2fx the text window (%.1f ms), %+.1f ms (paired) and %+.1f MiB "
            "against this build\n",
            series[other].label, series[other].medianMs() / textFloor.medianMs(),
            series[other].medianMs(), pairedMedianMs(series[other], full),
            series[other].medianMb() - full.medianMb());
    std::printf("          to exit, with the windows taken down: %.2fx the text window\n",
                full.medianExitMs() / textFloor.medianExitMs());
    std::printf(
        "  memory  %.1f MiB over the text window (%.1f MiB against %.1f MiB; target <= %.1f MiB: "
        "8.4 MB of cards + 5 MB), %.1f MiB over the window without text\n",
        full.medianMb() - textFloor.medianMb(), full.medianMb(), textFloor.medianMb(),
        kDatabaseMb + kMemoryAllowanceMb, full.medianMb() - bareFloor.medianMb());
    return 0;
}
