// findNext over a full database (9000 cards) for a text no card holds: all four passes run to
// the end. The first search makes the searched texts; the figure is for the searches after it.
#include "FullDatabase.h"
#include "common/ScriptedMessageService.h"
#include "platform/Clock.h"
#include "ui/main/CardSearch.h"
#include "ui/main/TForm1.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct FullWindow {
    QTemporaryDir dir;
    k5t::CardDatabase database{QDir(dir.path()).filePath(QStringLiteral("ProgInfo_20.K5T"))};
    k5t::test::ScriptedMessageService messages;
    k5t::VirtualClock clock;
    std::unique_ptr<k5t::TForm1> window;

    FullWindow()
    {
        if (!k5t::bench::writeFullDatabase(database.databaseFileName))
            std::abort();
        window = std::make_unique<k5t::TForm1>(database, messages, clock);
    }
};

// Made on first use and dropped before the application object goes.
std::unique_ptr<FullWindow> g_fullWindow;

FullWindow& fullWindow()
{
    if (!g_fullWindow)
        g_fullWindow = std::make_unique<FullWindow>();
    return *g_fullWindow;
}

void BM_FindNextNoHit(benchmark::State& state)
{
    FullWindow& full = fullWindow();
    auto* search = full.window->findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
    search->blockSignals(true);
    search->setText(QStringLiteral("нигде нет"));
    search->blockSignals(false);
    full.window->findNext();  // makes the searched texts once
    for (auto _ : state)
        full.window->findNext();
    if (full.database.currentIndex != 0)
        state.SkipWithError("the search found something");
}
BENCHMARK(BM_FindNextNoHit)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_FirstSearchMakesTexts(benchmark::State& state)
{
    FullWindow& full = fullWindow();
    for (auto _ : state) {
        k5t::CardSearch fresh(full.database);
        benchmark::DoNotOptimize(fresh.findNext(QStringLiteral("нигде нет"), 1));
    }
}
BENCHMARK(BM_FirstSearchMakesTexts)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fullWindow.reset();
    return 0;
}
