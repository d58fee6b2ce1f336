// Figures for the control link, printed rather than asserted:
//  1. CPU time of the running control link over a stretch of wall time, against an emulated
//     device that answers state requests, with the window's once-a-second state request;
//  2. the same for the exchange loop that yields instead of waiting (a replica kept here only to
//     put a number beside the first);
//  3. the time from a state answer's arrival at the cable to the control window's update;
//  4. CPU time of the whole program, `k5t-cli control`, against `k5t-emulator` over a
//     pseudo-terminal through the serial backend, when both programs have been built;
//  5. CPU time of the shown control window with and without the commissioning pane (the live
//     loop chart, recording the check), while loop 1 changes every second so the chart redraws.
#include "commissioning/CheckRecords.h"
#include "control/AnswerReception.h"
#include "control/FTDI_OstvanCtrl.h"
#include "data/CardDatabase.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"
#include "ui/commissioning/Commissioning.h"
#include "ui/common/DialogRunner.h"
#include "ui/common/MessageService.h"
#include "ui/control/TForm4.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTableWidget>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

using namespace k5t;

namespace {

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void report(const char* what, double cpuSeconds, double wallSeconds)
{
    std::printf("%-58s cpu %.3f s over %.1f s wall = %.2f %% of one core\n", what, cpuSeconds,
                wallSeconds, 100.0 * cpuSeconds / wallSeconds);
}

// The window's side without a window: a result every 10 ms, the state once a second.
void runWindowTimers(ControlLink& link, int seconds)
{
    QEventLoop loop;
    QTimer results;
    QTimer state;
    t_ftdi_data element;
    QString text;
    QObject::connect(&results, &QTimer::timeout, [&] { (void)link.TakeResult(&element, &text); });
    QObject::connect(&state, &QTimer::timeout, [&] {
        if (link.PendingCount() == 0)
            link.RequestState();
    });
    results.start(10);
    state.start(1000);
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

void measureWorker(int seconds)
{
    RealClock clock;
    ControlDevice device(clock);
    EmulatedD2xx cable(clock);
    cable.attach("FTCTRL01", device);
    FTDI_OstvanCtrl worker(cable, clock);
    worker.StartLink();
    QElapsedTimer wall;
    wall.start();
    const double before = processCpuSeconds();
    runWindowTimers(worker, seconds);
    const double cpu = processCpuSeconds() - before;
    report("control link open, state once a second (bounded wait)", cpu, wall.elapsed() / 1000.0);
    worker.StopLink();
    std::printf("  state requests answered by the device: %d\n", device.requestCount(1));
}

// The exchange loop with nothing to send, as it would run with a bare yield between passes.
void measureBareYield(int seconds)
{
    RealClock clock;
    ControlDevice device(clock);
    EmulatedD2xx cable(clock);
    cable.attach("FTCTRL01", device);
    FtHandle handle = FtHandle::None;
    (void)cable.FT_OpenEx("FTCTRL01", FtOpenBySerialNumber, handle);
    (void)cable.FT_SetTimeouts(handle, 50, 4);
    std::atomic<bool> running{true};
    std::thread loop([&] {
        std::vector<std::uint8_t> buffer(4096);
        while (running.load()) {
            std::this_thread::yield();
            (void)clock.tickMs();
            (void)receiveAnswer(cable, handle, running, buffer);
        }
    });
    const double before = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    running.store(false);
    loop.join();
    report("same, exchange loop yielding only (for the record)", processCpuSeconds() - before,
           wall.elapsed() / 1000.0);
}

void measureAnswerToWindow(int rounds)
{
    RealClock clock;
    ControlDevice device(clock);
    device.setAnswerDelayMs(0);
    EmulatedD2xx cable(clock);
    cable.attach("FTCTRL01", device);
    TForm4 form(cable, clock);
    auto* grid = form.findChild<QTableWidget*>(QStringLiteral("cordsGrid"));
    std::int64_t updatedAtMs = -1;
    QObject::connect(grid, &QTableWidget::itemChanged, [&](QTableWidgetItem* item) {
        if (item->row() == 1 && updatedAtMs < 0)
            updatedAtMs = clock.tickMs();
    });
    form.show();

    constexpr std::int64_t kStateAnswerWireMs = 5;  // 9 bytes at 19200 baud, rounded up
    std::vector<std::int64_t> delays;
    for (int round = 0; round < rounds; ++round) {
        device.setLoopOhms(1, static_cast<std::uint16_t>(1000 + round));
        updatedAtMs = -1;
        const std::size_t asked = device.requestLog().size();
        form.Timer2Timer();
        QElapsedTimer waited;
        waited.start();
        while (updatedAtMs < 0 && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const std::vector<ControlRequest> log = device.requestLog();
        if (updatedAtMs < 0 || log.size() <= asked)
            continue;
        delays.push_back(updatedAtMs - (log.back().atMs + kStateAnswerWireMs));
    }
    form.close();
    if (delays.empty()) {
        std::printf("state answer to window update: no update seen\n");
        return;
    }
    std::sort(delays.begin(), delays.end());
    std::printf(
        "state answer arrival to window update over %zu answers: median %lld ms, "
        "max %lld ms, min %lld ms\n",
        delays.size(), static_cast<long long>(delays[delays.size() / 2]),
        static_cast<long long>(delays.back()), static_cast<long long>(delays.front()));
}

// The program's own CPU time, read from the kernel's account of the finished child.
void measureCliOverPty(int seconds)
{
    const QString bin = QStringLiteral(K5T_BIN_DIR);
    const QString emulatorPath = bin + QStringLiteral("/k5t-emulator");
    const QByteArray cliPath = (bin + QStringLiteral("/k5t-cli")).toLocal8Bit();
    if (!QFileInfo::exists(emulatorPath) || !QFileInfo::exists(QString::fromLocal8Bit(cliPath))) {
        std::printf("k5t-cli control over a pseudo-terminal: programs not built, skipped\n");
        return;
    }
    QProcess emulator;
    emulator.start(emulatorPath, {QStringLiteral("--quiet")});
    if (!emulator.waitForReadyRead(5000)) {
        std::printf("k5t-emulator did not start\n");
        return;
    }
    const QByteArray port = emulator.readLine().trimmed().mid(6);
    const QByteArray secondsText = QByteArray::number(seconds);
    const char* argv[] = {
        cliPath.constData(),     "control", "--port", port.constData(), "--seconds",
        secondsText.constData(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawn(&child, cliPath.constData(), &actions, nullptr, const_cast<char**>(argv),
                    environ)
        != 0) {
        std::printf("k5t-cli did not start\n");
        return;
    }
    posix_spawn_file_actions_destroy(&actions);
    QElapsedTimer wall;
    wall.start();
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                       + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    report("k5t-cli control vs k5t-emulator over a pty (whole program)", cpu,
           wall.elapsed() / 1000.0);
    emulator.terminate();
    emulator.waitForFinished(3000);
}

// The whole control window as the program shows it, the worker on its own thread, for `seconds`.
void measureShownWindow(int seconds, bool withChart)
{
    RealClock clock;
    ControlDevice device(clock);
    EmulatedD2xx cable(clock);
    cable.attach("FTCTRL01", device);
    TForm4 form(cable, clock);
    CardDatabase database(QStringLiteral("/nonexistent/bench.K5T"));
    database.cardInSlot(0)->changedAt = 46000;
    database.currentIndex = 0;
    ModalDialogRunner dialogs;
    QtMessageService messages;
    Commissioning commissioning;
    if (withChart) {
        commissioning = attachCommissioning(
            form, database, std::make_unique<CheckRecordsInMemory>(), dialogs, messages, clock);
    }
    form.resize(1100, 520);
    form.show();
    QTimer loopChange;
    int step = 0;
    QObject::connect(&loopChange, &QTimer::timeout, [&] {
        device.setLoopOhms(1, static_cast<std::uint16_t>(step++ % 2 ? 4700 : 3900));
    });
    loopChange.start(1000);
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    QElapsedTimer wall;
    wall.start();
    const double before = processCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = processCpuSeconds() - before;
    report(withChart ? "control window shown, with the loop chart and recording"
                     : "control window shown, without the loop chart",
           cpu, wall.elapsed() / 1000.0);
    form.close();
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // "window" measures the shown window alone, e.g. under a profiler.
    if (argc > 2 && std::strcmp(argv[2], "window") == 0) {
        measureShownWindow(seconds, false);
        measureShownWindow(seconds, true);
        return 0;
    }
    measureWorker(seconds);
    measureBareYield(seconds);
    measureAnswerToWindow(30);
    measureCliOverPty(seconds);
    measureShownWindow(seconds, false);
    measureShownWindow(seconds, true);
    return 0;
}
