// Programming a 387-byte image into k5t-emulator over a pseudo-terminal and reading it back,
// through the serial backend, as k5t-cli does. Prints wall time beside the protocol's own floor
// (the sleeps it mandates plus the wire time of its bytes at 19200 baud, 10 bits a byte) and the
// CPU time this process spent during the write.
//
// Two cables: a plain pseudo-terminal ("pty"), and one that behaves like an FTDI chip ("chip"): the
// port has a latency_timer of 100 ms, the emulator hands its answers over in packets at that
// timer's ticks and cuts every fifth answer in two, a period apart. The chip's own latency, the
// period each cut answer waits for its second packet, is added to the floor there; every answer
// must still be read whole. `k5t-bench-link [pty|chip]` runs one of them; both by default.

#include "MeteredLink.h"
#include "emulator/SampleDeviceImage.h"
#include "link/FTDI_Controller.h"
#include "link/FTDI_ReadCtrl.h"
#include "platform/SerialD2xx.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

using namespace k5t;

namespace {

constexpr int kRuns = 5;
constexpr double kWireMsPerByte = 10.0 * 1000.0 / 19200.0;
constexpr int kChipLatencyMs = 100;
constexpr int kChipSplitEvery = 5;

struct Figures {
    double wallMs = 0;
    double cpuMs = 0;
    double sleptMs = 0;
    double wireMs = 0;
    double chipMs = 0;  // what the chip's packets cost that no sleep of the protocol covers
    int answers = 0;
    int wholeAnswers = 0;
    bool ok = false;
    int result = -1;  // the exchange's result code

    [[nodiscard]] double floorMs() const { return sleptMs + wireMs + chipMs; }
};

// The emulator and the port it serves, with what the chip in between has done so far.
class EmulatedPort {
public:
    explicit EmulatedPort(bool chip) : m_chip(chip) {}
    ~EmulatedPort()
    {
        m_emulator.terminate();
        m_emulator.waitForFinished(5000);
    }

    [[nodiscard]] bool start()
    {
        QStringList arguments;
        if (m_chip)
            arguments << QStringLiteral("--latency-timer") << QString::number(kChipLatencyMs)
                      << QStringLiteral("--split-every") << QString::number(kChipSplitEvery);
        else
            arguments << QStringLiteral("--quiet");
        m_emulator.start(QStringLiteral(K5T_BIN_DIR "/k5t-emulator"), arguments);
        if (!m_emulator.waitForStarted(5000) || !m_emulator.waitForReadyRead(5000))
            return false;
        m_port = QString::fromUtf8(m_emulator.readLine()).trimmed().mid(6);
        return !m_port.isEmpty() && (!m_chip || makeLatencyTimer());
    }
    [[nodiscard]] const QString& port() const { return m_port; }
    [[nodiscard]] QString sysfsRoot() const
    {
        return m_chip ? m_sysfs.path() : QStringLiteral("/nonexistent");
    }
    [[nodiscard]] bool isChip() const { return m_chip; }

    // The emulator logs the count of answers cut so far; the last count it has logged.
    int splitAnswersSoFar()
    {
        static const QRegularExpression count(QStringLiteral("разрезан.*всего (\\d+)"));
        while (m_emulator.waitForReadyRead(100)) {
            while (m_emulator.canReadLine()) {
                const QRegularExpressionMatch match =
                    count.match(QString::fromUtf8(m_emulator.readLine()));
                if (match.hasMatch())
                    m_splitSoFar = match.captured(1).toInt();
            }
        }
        return m_splitSoFar;
    }

private:
    // The kernel's usb-serial driver keeps the attribute under the tty's name; it starts at 16 ms
    // and the link sets it to 100.
    bool makeLatencyTimer()
    {
        const QString name = QFileInfo(m_port).canonicalFilePath().section(QLatin1Char('/'), -1);
        const QString directory =
            m_sysfs.path() + QStringLiteral("/bus/usb-serial/devices/") + name;
        QFile attribute(directory + QStringLiteral("/latency_timer"));
        return QDir().mkpath(directory) && attribute.open(QIODevice::WriteOnly)
               && attribute.write("16\n") == 3;
    }

    bool m_chip;
    QProcess m_emulator;
    QTemporaryDir m_sysfs;
    QString m_port;
    int m_splitSoFar = 0;
};

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <typename Link>
Figures measure(EmulatedPort& port, std::span<const std::uint8_t> image)
{
    SerialD2xx serial(port.port(), port.sysfsRoot());
    bench::MeteredD2xx driver(serial);
    bench::MeteredClock clock;
    Link link(driver, clock);
    Figures figures;
    if (link.OpenCable(image) != OPEN_OK)
        return figures;
    const int splitBefore = port.splitAnswersSoFar();
    QElapsedTimer wall;
    const double cpuBefore = processCpuMs();
    wall.start();
    figures.result = link.Start();
    figures.ok = figures.result == EXCHANGE_OK;
    figures.wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    figures.cpuMs = processCpuMs() - cpuBefore;
    figures.sleptMs = static_cast<double>(clock.sleptMs());
    figures.wireMs = static_cast<double>(driver.bytesOnTheLine()) * kWireMsPerByte;
    if (port.isChip())
        figures.chipMs = (port.splitAnswersSoFar() - splitBefore) * kChipLatencyMs;
    figures.answers = driver.answersRead();
    figures.wholeAnswers = driver.wholeAnswersRead();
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
    int answers = 0;
    int whole = 0;
    for (const Figures& run : runs) {
        answers += run.answers;
        whole += run.wholeAnswers;
    }
    // The wire time is not spent on a pseudo-terminal: the last ratio leaves it out.
    std::printf(
        "%-6s median of %d: wall %7.1f ms | floor %7.1f ms (sleeps %6.1f + wire %6.1f + "
        "chip %5.1f) | wall/floor %.3f | wall/(sleeps+chip) %.3f | CPU %5.1f ms = %.2f %% "
        "of wall | answers read whole: %d of %d\n",
        what, static_cast<int>(runs.size()), m.wallMs, m.floorMs(), m.sleptMs, m.wireMs, m.chipMs,
        m.wallMs / m.floorMs(), m.wallMs / (m.sleptMs + m.chipMs), m.cpuMs,
        100.0 * m.cpuMs / m.wallMs, whole, answers);
}

bool run(bool chip, std::span<const std::uint8_t> image)
{
    EmulatedPort port(chip);
    if (!port.start()) {
        std::fprintf(stderr, "k5t-emulator did not start\n");
        return false;
    }
    std::vector<Figures> writes;
    std::vector<Figures> reads;
    for (int attempt = 0; attempt < kRuns; ++attempt) {
        writes.push_back(measure<FTDI_Controller>(port, image));
        reads.push_back(measure<FTDI_ReadCtrl>(port, {}));
        if (!writes.back().ok || !reads.back().ok) {
            std::fprintf(stderr,
                         "run %d failed: write %d, read %d (answers read whole: %d of %d)\n",
                         attempt, writes.back().result, reads.back().result,
                         writes.back().wholeAnswers + reads.back().wholeAnswers,
                         writes.back().answers + reads.back().answers);
            return false;
        }
    }
    if (chip)
        std::printf(
            "387-byte image, k5t-emulator on %s behind a chip-like cable: latency_timer "
            "%d ms, answers in packets at its ticks, every %dth cut in two (the chip "
            "figure: %d ms for each cut answer)\n",
            port.port().toUtf8().constData(), kChipLatencyMs, kChipSplitEvery, kChipLatencyMs);
    else
        std::printf(
            "387-byte image, k5t-emulator on %s (a pseudo-terminal carries no baud rate: "
            "the wire time is in the floor but is not spent)\n",
            port.port().toUtf8().constData());
    print("write", writes);
    print("read", reads);
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QByteArray image = sampleDeviceImage(2);
    const std::span imageBytes(reinterpret_cast<const std::uint8_t*>(image.constData()),
                               static_cast<std::size_t>(image.size()));
    if (only != QLatin1String("chip") && !run(false, imageBytes))
        return 1;
    if (only != QLatin1String("pty") && !run(true, imageBytes))
        return 1;
    return 0;
}
