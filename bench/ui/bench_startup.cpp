// Start-up of `k5t` with a full database (9000 cards) against a bare Qt window of the same size,
// offscreen, alternating runs in the same session: wall time to the first frame and peak resident
// memory of each.
#include "FullDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

struct Run {
    double ms = 0;
    long maxRssKb = 0;
};

Run runOnce(const QString& program, const QString& workDir)
{
    const QByteArray path = program.toLocal8Bit();
    const QByteArray dir = workDir.toLocal8Bit();
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", path.constData());
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", path.constData());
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

}  // namespace

int main(int argc, char* argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir dir;
    if (!k5t::bench::writeFullDatabase(QDir(dir.path()).filePath(QStringLiteral("ProgInfo_20.K5T")))) {
        std::fprintf(stderr, "cannot write the database\n");
        return 1;
    }
    const QString bin = QStringLiteral(K5T_BIN_DIR);
    const QString mainProgram = bin + QStringLiteral("/k5t-bench-startup-main");
    const QString bareProgram = bin + QStringLiteral("/k5t-bench-startup-bare");
    // What the window costs by itself, without cards: tells the database's share from the rest.
    QTemporaryDir emptyDir;
    runOnce(mainProgram, dir.path());  // warm the file cache for both
    runOnce(bareProgram, dir.path());
    std::vector<double> mainMs, bareMs, emptyMs;
    std::vector<long> mainRss, bareRss, emptyRss;
    for (int round = 0; round < rounds; ++round) {
        const Run k5t = runOnce(mainProgram, dir.path());
        const Run bare = runOnce(bareProgram, dir.path());
        const Run empty = runOnce(mainProgram, emptyDir.path());
        mainMs.push_back(k5t.ms);
        bareMs.push_back(bare.ms);
        emptyMs.push_back(empty.ms);
        mainRss.push_back(k5t.maxRssKb);
        bareRss.push_back(bare.maxRssKb);
        emptyRss.push_back(empty.maxRssKb);
    }
    const double timeRatio = median(mainMs) / median(bareMs);
    const double memoryRatio = static_cast<double>(median(mainRss)) / static_cast<double>(median(bareRss));
    std::printf("start-up to first frame, offscreen, %d rounds (median)\n", rounds);
    std::printf("  k5t, 9000 cards : %8.1f ms   peak RSS %7.1f MB\n", median(mainMs), median(mainRss) / 1024.0);
    std::printf("  k5t, no database: %8.1f ms   peak RSS %7.1f MB\n", median(emptyMs), median(emptyRss) / 1024.0);
    std::printf("  bare QMainWindow: %8.1f ms   peak RSS %7.1f MB\n", median(bareMs), median(bareRss) / 1024.0);
    std::printf("  time ratio   %.2fx (target <= 1.5x)\n", timeRatio);
    std::printf("  memory ratio %.2fx (target <= 1.3x)\n", memoryRatio);
    return 0;
}
