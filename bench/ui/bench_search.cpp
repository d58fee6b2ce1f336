// findNext over a full database (9000 cards) for a text no card holds: all four passes run to
// the end. BM_FindNextNoHit is a search after the first; BM_FirstSearchMakesTexts makes every
// text at once, as a search would if nothing had made them before; BM_FirstLetterTyped is the
// first search of a session as the user meets it: a fresh window is shown, its texts are made in
// steps after the first frame (the counter says how long after), then the first letter is typed.
#include "FirstFrame.h"
#include "FullDatabase.h"
#include "common/MainWindowAccess.h"
#include "common/ScriptedMessageService.h"
#include "platform/Clock.h"
#include "ui/main/CardSearch.h"
#include "ui/main/TForm1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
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
BENCHMARK(BM_FindNextNoHit)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

void BM_FirstSearchMakesTexts(benchmark::State& state)
{
    FullWindow& full = fullWindow();
    for (auto _ : state) {
        k5t::CardSearch fresh(full.database);
        benchmark::DoNotOptimize(fresh.findNext(QStringLiteral("нигде нет"), 1));
    }
}
BENCHMARK(BM_FirstSearchMakesTexts)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstLetterTyped(benchmark::State& state)
{
    FullWindow& full = fullWindow();
    double readyMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        k5t::TForm1 window(full.database, full.messages, full.clock);
        window.show();
        k5t::bench::waitForFirstFrame(window);
        QElapsedTimer sinceFirstFrame;
        sinceFirstFrame.start();
        while (!k5t::TForm1TestAccess::searchIsPrepared(window))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        readyMs += static_cast<double>(sinceFirstFrame.elapsed());
        auto* search = window.findChild<QLineEdit*>(QStringLiteral("SearchEdit"));
        search->setFocus();
        search->selectAll();  // as a click into the box does: the letter replaces "(Поиск)"
        state.ResumeTiming();
        // A letter no card holds, so every pass runs; sent as the keyboard sends it, since the
        // test library's key names stop at ASCII.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ъ"));
        QCoreApplication::sendEvent(search, &press);
        state.PauseTiming();
        if (full.database.currentIndex != 0)
            state.SkipWithError("the search found something");
        window.hide();
        state.ResumeTiming();
    }
    state.counters["texts_ready_after_first_frame_ms"] =
        readyMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirstLetterTyped)->Unit(benchmark::kMillisecond)->Iterations(5);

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
