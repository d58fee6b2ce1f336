// Programming a 387-byte image into k5t-emulator over a pseudo-terminal and reading it back,
// through the serial backend, as k5t-cli does. Prints wall time beside the protocol's own floor
// (the sleeps it mandates plus the wire time of its bytes at 19200 baud, 10 bits a byte) and the
// CPU time this process spent during the write.

#include "MeteredLink.h"
#include "emulator/SampleDeviceImage.h"
#include "link/FTDI_Controller.h"
#include "link/FTDI_ReadCtrl.h"
#include "platform/SerialD2xx.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace k5t;

namespace {

constexpr int kRuns = 5;
constexpr double kWireMsPerByte = 10.0 * 1000.0 / 19200.0;

struct Figures {
    double wallMs = 0;
    double cpuMs = 0;
    double sleptMs = 0;
    double wireMs = 0;
    bool ok = false;

    [[nodiscard]] double floorMs() const { return sleptMs + wireMs; }
};

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <typename Link>
Figures measure(const QString& port, std::span<const std::uint8_t> image)
{
    SerialD2xx serial(port);
    bench::MeteredD2xx driver(serial);
    bench::MeteredClock clock;
    Link link(driver, clock);
    Figures figures;
    if (link.OpenCable(image) != OPEN_OK)
        return figures;
    QElapsedTimer wall;
    const double cpuBefore = processCpuMs();
    wall.start();
    figures.ok = link.Start() == EXCHANGE_OK;
    figures.wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    figures.cpuMs = processCpuMs() - cpuBefore;
    figures.sleptMs = static_cast<double>(clock.sleptMs());
    figures.wireMs = static_cast<double>(driver.bytesOnTheLine()) * kWireMsPerByte;
    return figures;
}

Figures median(std::vector<Figures> runs)
{
    std::sort(runs.begin(), runs.end(),
              [](const Figures& a, const Figures& b) { return a.wallMs < b.wallMs; });
    return runs[runs.size() / 2];
}

void print(const char* what, const std::vector<Figures>& runs)
{
    const Figures m = median(runs);
    std::printf(
        "%-6s median of %d: wall %7.1f ms | floor %7.1f ms (sleeps %6.1f + wire %6.1f) "
        "| wall/floor %.3f | wall/sleeps %.3f | CPU %5.1f ms = %.2f %% of wall\n",
        what, static_cast<int>(runs.size()), m.wallMs, m.floorMs(), m.sleptMs, m.wireMs,
        m.wallMs / m.floorMs(), m.wallMs / m.sleptMs, m.cpuMs, 100.0 * m.cpuMs / m.wallMs);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QProcess emulator;
    emulator.start(QStringLiteral(K5T_BIN_DIR "/k5t-emulator"), {QStringLiteral("--quiet")});
    if (!emulator.waitForStarted(5000) || !emulator.waitForReadyRead(5000)) {
        std::fprintf(stderr, "k5t-emulator did not start\n");
        return 1;
    }
    const QString port = QString::fromUtf8(emulator.readLine()).trimmed().mid(6);
    const QByteArray image = sampleDeviceImage(2);
    const std::span imageBytes(reinterpret_cast<const std::uint8_t*>(image.constData()),
                               static_cast<std::size_t>(image.size()));

    std::vector<Figures> writes;
    std::vector<Figures> reads;
    for (int run = 0; run < kRuns; ++run) {
        writes.push_back(measure<FTDI_Controller>(port, imageBytes));
        reads.push_back(measure<FTDI_ReadCtrl>(port, {}));
        if (!writes.back().ok || !reads.back().ok) {
            std::fprintf(stderr, "run %d failed\n", run);
            return 1;
        }
    }
    std::printf(
        "387-byte image, k5t-emulator on %s (a pseudo-terminal carries no baud rate: "
        "the wire time is in the floor but is not spent)\n",
        port.toUtf8().constData());
    print("write", writes);
    print("read", reads);
    emulator.terminate();
    emulator.waitForFinished(5000);
    return 0;
}
