// The commissioning flow's own cost over the device's protocol time, printed rather than asserted.
// On emulated devices in real time, the same card each run:
//  1. the device work: the read, the write and the read-back run bare, one job after another on a
//     thread, against the flow's device steps from «Начать» to the jumper prompt;
//  2. the walk test: the driver ticked bare in a loop until every output is switched and every
//     output is off again, against the flow's walk test from «Продолжить» to its end, which also
//     keeps the check in the records as it goes and draws nothing.
// Run as k5t-bench-commissioning [RUNS]; the medians are printed with each run's figures.
#include "commissioning/CommissioningFlow.h"
#include "commissioning/JournalCheckRecords.h"
#include "commissioning/WalkTestRun.h"
#include "control/FTDI_OstvanCtrl.h"
#include "data/CardDatabase.h"
#include "data/Text1251.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"
#include "emulator/ProgrammingDevice.h"
#include "emulator/SampleDeviceImage.h"
#include "link/ProgrammingJob.h"
#include "link/ReadingJob.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace k5t;

namespace {

constexpr int kBenchSlot = 0;

class SilentSink final : public MessageSink {
public:
    void showMessage(const QString&, const QString&) override {}
};

// A card that uses no loop, binds no key and one SIM: the walk test is the outputs alone, which
// the flow drives by itself when run unattended (nobody answers for an output held on).
Card benchCard()
{
    Card card{};
    card.deviceCode = 4711;
    card.firmwareVersion = 2;
    card.changedAt = 46000;
    setFieldText(card.cardNumber, QStringLiteral("77"));
    setFieldText(card.apn1, QStringLiteral("internet"));
    setFieldText(card.simPin1, QStringLiteral("1234"));
    // What the editor's checks ask of a card with one SIM.
    setFieldText(card.serverAddress1, QStringLiteral("10.0.0.1"));
    setFieldText(card.serverPort1, QStringLiteral("5001"));
    return card;
}

struct Devices {
    RealClock clock;
    ProgrammingDevice programming{clock};
    EmulatedD2xx jobCable{clock};
    ControlDevice control{clock};
    EmulatedD2xx controlCable{clock};

    Devices()
    {
        programming.setStoredImage(sampleDeviceImage(2));
        jobCable.attach("K5TBENCH", programming, "K5T cable");
        controlCable.attach("K5TCTRL1", control, "K5T control cable");
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Read, write, read-back, bare, on one thread that is not the caller's.
double bareDeviceWorkMs(Devices& devices, const Card& card)
{
    QElapsedTimer timer;
    timer.start();
    std::thread work([&] {
        {
            ReadingJob read(devices.jobCable, devices.clock, QStringLiteral("K5TBENCH"));
            (void)read.run();
        }
        {
            ProgrammingJob write(devices.jobCable, devices.clock, card, QStringLiteral("K5TBENCH"));
            (void)write.run();
        }
        ReadingJob check(devices.jobCable, devices.clock, QStringLiteral("K5TBENCH"));
        (void)check.run();
    });
    work.join();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The walk test's own loop, as bare as it goes: a tick every millisecond until the end.
double bareWalkMs(Devices& devices, const Card& card)
{
    FTDI_OstvanCtrl link(devices.controlCable, devices.clock);
    QElapsedTimer timer;
    timer.start();
    WalkTestRun run(link, card, 1, devices.clock.now().toMSecsSinceEpoch(), 0,
                    WalkTestDriver::Attendance::Unattended);
    link.StartLink();
    while (run.tick(devices.clock, devices.clock.now().toMSecsSinceEpoch())
           != WalkTestRun::Phase::Ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    link.StopLink();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct FlowTimes {
    double deviceWorkMs = 0;
    double walkMs = 0;
    bool passed = false;
};

// The flow as the window drives it, without the window: the same card, the records in a file.
FlowTimes flowTimes(Devices& devices, const Card& card, const QString& folder)
{
    CardDatabase database(folder + QStringLiteral("/cards.dat"));
    database.store(kBenchSlot, card);
    database.currentIndex = kBenchSlot;
    SilentSink sink;
    JournalCheckRecords records(folder + QStringLiteral("/journal.sqlite"), sink);
    CommissioningEditor editor;
    editor.currentSlot = [] { return kBenchSlot; };
    editor.hasUnsavedEdits = [] { return false; };
    editor.cableSerial = [] { return QStringLiteral("K5TBENCH"); };
    CommissioningFlow flow(database, {devices.jobCable, devices.controlCable}, editor, records,
                           sink, devices.clock);
    flow.setUnattended(true);
    FlowTimes times;
    QElapsedTimer timer;
    QEventLoop loop;
    QObject::connect(&flow, &CommissioningFlow::changed, &loop, [&] {
        const bool deviceDone = flow.question() == FlowQuestion::Jumper;
        const bool walkDone = flow.progress().status(CommissioningStep::Finish).isFinished();
        const bool failed = flow.progress().anyFailed();
        if ((deviceDone && times.deviceWorkMs == 0) || walkDone || failed)
            loop.quit();
    });
    timer.start();
    flow.start();
    loop.exec();
    times.deviceWorkMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    flow.jumperRemoved();
    loop.exec();
    times.walkMs = double(timer.nsecsElapsed()) / 1e6;
    times.passed = flow.progress().allPassed();
    return times;
}

void printFigure(const char* what, double bareMs, double flowMs)
{
    std::printf("%-44s bare %8.1f ms  flow %8.1f ms  overhead %+6.2f %%\n", what, bareMs, flowMs,
                100.0 * (flowMs - bareMs) / bareMs);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const Card card = benchCard();
    std::vector<double> bareDevice, flowDevice, bareWalk, flowWalk, bareAll, flowAll;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir folder;
        Devices devices;
        const double device = bareDeviceWorkMs(devices, card);
        const double walk = bareWalkMs(devices, card);
        const FlowTimes flow = flowTimes(devices, card, folder.path());
        if (!flow.passed) {
            std::fprintf(stderr, "run %d: the flow did not pass\n", run + 1);
            return 1;
        }
        std::printf("run %d\n", run + 1);
        printFigure("  read, write, read-back", device, flow.deviceWorkMs);
        printFigure("  walk test to every output off", walk, flow.walkMs);
        bareDevice.push_back(device);
        flowDevice.push_back(flow.deviceWorkMs);
        bareWalk.push_back(walk);
        flowWalk.push_back(flow.walkMs);
        bareAll.push_back(device + walk);
        flowAll.push_back(flow.deviceWorkMs + flow.walkMs);
    }
    std::printf("medians of %d runs\n", runs);
    printFigure("  read, write, read-back", median(bareDevice), median(flowDevice));
    printFigure("  walk test to every output off", median(bareWalk), median(flowWalk));
    printFigure("  whole flow (target: overhead <= 10 %)", median(bareAll), median(flowAll));
    return 0;
}
