// What the window adds to a programming or reading job: the same 387-byte write and read-back
// against an emulated device in virtual time (the device answers at once), run bare on the calling
// thread, and run from the window's button on a job thread with its blocking hand-back, the
// success message, the database write (programming) or the read-back view (reading), and the
// thread taken down.
#include "common/MainWindowAccess.h"
#include "common/ScriptedMessageService.h"
#include "data/DayDate.h"
#include "data/Text1251.h"
#include "emulator/EmulatedD2xx.h"
#include "emulator/ProgrammingDevice.h"
#include "emulator/SampleDeviceImage.h"
#include "link/ProgrammingJob.h"
#include "link/ReadingJob.h"
#include "platform/Clock.h"
#include "platform/SerializedD2xx.h"
#include "ui/common/DialogRunner.h"
#include "ui/main/TForm1.h"
#include "ui/main/TForm2.h"
#include "ui/main/TftdiDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The read-back view is closed as soon as it is shown.
class ClosingDialogRunner final : public k5t::DialogRunner {
public:
    int run(QDialog&) override { return QDialog::Accepted; }
};

k5t::Card benchCard()
{
    k5t::Card card{};
    card.deviceCode = 4242;
    k5t::setFieldText(card.cardNumber, QStringLiteral("К-4242"));
    card.changedAt = k5t::daysFromDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    card.firmwareVersion = 2;
    return card;
}

struct JobWindow {
    QTemporaryDir dir;
    k5t::VirtualClock clock;
    k5t::ProgrammingDevice device{clock};
    k5t::EmulatedD2xx driver{clock};
    k5t::SerializedD2xx cable{driver};
    k5t::test::ScriptedMessageService messages;
    ClosingDialogRunner dialogs;
    k5t::CardDatabase database{QDir(dir.path()).filePath(QStringLiteral("ProgInfo_20.K5T"))};
    std::unique_ptr<k5t::TForm1> window;
    std::unique_ptr<k5t::TftdiDialog> ftdiDialog;
    std::unique_ptr<k5t::TForm2> form2;

    JobWindow()
    {
        device.setStoredImage(k5t::sampleDeviceImage(2));
        driver.attach("FT123456", device);
        window = std::make_unique<k5t::TForm1>(database, messages, clock);
        *database.cardInSlot(0) = benchCard();
        ftdiDialog = std::make_unique<k5t::TftdiDialog>(window.get());
        form2 = std::make_unique<k5t::TForm2>(window.get());
        k5t::TForm1TestAccess::setJobWindows(*window, cable, *ftdiDialog, *form2, dialogs);
    }

    void runFromButton(const char* button)
    {
        window->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        while (k5t::TForm1TestAccess::jobThreadCount(*window) != 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
};

void BM_ProgrammingJobBare(benchmark::State& state)
{
    JobWindow bench;
    for (auto _ : state) {
        k5t::ProgrammingJob job(bench.driver, bench.clock, benchCard(), QString());
        if (!job.run().jobSucceeded)
            state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_ProgrammingJobBare)->Unit(benchmark::kMicrosecond);

void BM_ProgrammingFromTheWindow(benchmark::State& state)
{
    JobWindow bench;
    for (auto _ : state)
        bench.runFromButton("ProgBtn");
    if (bench.device.completedWrites() != static_cast<int>(state.iterations()))
        state.SkipWithError("a write failed");
}
BENCHMARK(BM_ProgrammingFromTheWindow)->Unit(benchmark::kMicrosecond);

void BM_ReadingJobBare(benchmark::State& state)
{
    JobWindow bench;
    for (auto _ : state) {
        k5t::ReadingJob job(bench.driver, bench.clock, QString());
        if (!job.run().jobSucceeded)
            state.SkipWithError("the read failed");
    }
}
BENCHMARK(BM_ReadingJobBare)->Unit(benchmark::kMicrosecond);

void BM_ReadingFromTheWindow(benchmark::State& state)
{
    JobWindow bench;
    for (auto _ : state)
        bench.runFromButton("SpeedButton1");
    if (!bench.messages.shown.isEmpty())
        state.SkipWithError("a read failed");
}
BENCHMARK(BM_ReadingFromTheWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
