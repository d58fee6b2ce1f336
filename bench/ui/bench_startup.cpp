// Start-up of `k5t` with a full database (9000 cards) against two bare Qt windows of the same size,
// offscreen, alternating runs in the same session: wall time to the first frame and peak resident
// memory of each. The fair floor is the window that shows a line of text, as it loads the fonts
// every real window needs; the window without text is reported beside it.
#include "FullDatabase.h"
#include "SpawnedProgram.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>

namespace {

// Figures in MiB, as the kernel counts resident memory; the allowance is the cards held in memory
// (9001 records of 932 bytes, 8.4 MB) and 5 MB beside them.
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kDatabaseMb = 9001.0 * 932 / kMiB;
constexpr double kMemoryAllowanceMb = 5e6 / kMiB;

struct Run {
    double ms = 0;
    long maxRssKb = 0;
};

Run runOnce(const QString& program, const QString& workDir)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = k5t::bench::spawnProgram(program, workDir);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
    return Run{std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

template <class T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Series {
    const char* label;
    QString program;
    QString workDir;
    std::vector<double> ms;
    std::vector<long> rssKb;

    void run()
    {
        const Run once = runOnce(program, workDir);
        ms.push_back(once.ms);
        rssKb.push_back(once.maxRssKb);
    }
    [[nodiscard]] double medianMs() const { return median(ms); }
    [[nodiscard]] double medianMb() const { return static_cast<double>(median(rssKb)) / 1024.0; }
    void print() const
    {
        std::printf("  %-24s: %8.1f ms   peak RSS %7.1f MiB\n", label, medianMs(), medianMb());
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir dir;
    if (!k5t::bench::writeFullDatabase(
            QDir(dir.path()).filePath(QStringLiteral("ProgInfo_20.K5T")))) {
        std::fprintf(stderr, "cannot write the database\n");
        return 1;
    }
    QTemporaryDir emptyDir;  // what the window costs by itself, without cards
    const QString bin = QStringLiteral(K5T_BIN_DIR);
    const QString mainProgram = bin + QStringLiteral("/k5t-bench-startup-main");
    std::vector<Series> series{
        {"k5t, 9000 cards", mainProgram, dir.path(), {}, {}},
        {"k5t, no database", mainProgram, emptyDir.path(), {}, {}},
        {"window with a text line",
         bin + QStringLiteral("/k5t-bench-startup-text"),
         dir.path(),
         {},
         {}},
        {"window without text",
         bin + QStringLiteral("/k5t-bench-startup-bare"),
         dir.path(),
         {},
         {}},
    };
    for (Series& each : series)  // warms the file cache for all
        (void)runOnce(each.program, each.workDir);
    for (int round = 0; round < rounds; ++round) {
        for (Series& each : series)
            each.run();
    }
    const Series& full = series[0];
    const Series& textFloor = series[2];
    const Series& bareFloor = series[3];
    std::printf("start-up to first frame, offscreen, %d rounds (median)\n", rounds);
    for (const Series& each : series)
        each.print();
    std::printf("  time    %.2fx the text window (target <= 1.5x), %.2fx the window without text\n",
                full.medianMs() / textFloor.medianMs(), full.medianMs() / bareFloor.medianMs());
    std::printf(
        "  memory  %.1f MiB over the text window (target <= %.1f MiB: 8.4 MB of cards + 5 MB), "
        "%.1f MiB over the window without text\n",
        full.medianMb() - textFloor.medianMb(), kDatabaseMb + kMemoryAllowanceMb,
        full.medianMb() - bareFloor.medianMb());
    return 0;
}
