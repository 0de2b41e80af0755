// The count driven in the main window (shown, with its status line, meter and
// Stop button) against the same count without a window, on one generated
// table: count-run's count (default options) and the engine's count with the
// options the window gives it (with categorisation off the window's options
// make every word of at least one occurrence a keyword, which counts more).
// The window's figure should stay within 1.3 times the engine's.
#include "bench/common/QtBench.h"

#include "Corpus.h"
#include "CountRun.h"

#include "app/mainwindow/MainWindow.h"
#include "engine/RecordSource.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using app::MainWindow;

namespace {

namespace fs = std::filesystem;

const countbench::Corpus& corpus()
{
    static const countbench::Corpus c = [] {
        const countbench::WordModel model;
        return countbench::makeCorpus(model, platform::folders::tempFolder() / "windowcount", 20000, 1000, 1,
                                      fs::path(LEXITRAK_PROGRAM_DIR) / "Dict" / "Default.exc");
    }();
    return c;
}

// count-run's count: the text field alone, neither dictionary nor exclusion list.
void CountWithoutWindow(benchmark::State& state)
{
    const countbench::Corpus& c = corpus();
    countbench::CountSession session({c.table, {"TEXT"}, "", "", false, c.table.parent_path()});
    for (auto _ : state) benchmark::DoNotOptimize(session.run());
    state.counters["words"] = static_cast<double>(session.counter().state.WordsProcessed);
}
BENCHMARK(CountWithoutWindow)->Unit(benchmark::kMillisecond)->MinTime(2);

// The main window started on the table as the host starts it, shown.
struct Window {
    platform::ScopedScriptedPrompter prompter;
    engine::RunControl run;
    std::unique_ptr<engine::Settings> settings;
    std::unique_ptr<MainWindow> form;

    Window()
    {
        const countbench::Corpus& c = corpus();
        // A program folder and a host folder of the benchmark's own: no
        // options, dictionary or exclusion list of the user's.
        const fs::path program = platform::folders::tempFolder() / "windowcount-program";
        fs::create_directories(program / "win");
        setenv("LEXITRAK_WINDIR", (program / "win").c_str(), 1);
        settings = std::make_unique<engine::Settings>(program);
        form = std::make_unique<MainWindow>(session::CommandLine{{c.table.string(), "TEXT"}}, *settings, run);
        form->onHalt = [](int) {};
        form->FormActivate();
        form->show();
        QApplication::processEvents();
    }
};

// The window's counting run with the window's options, nothing shown: what
// the engine takes for the count the window asks for.
void CountWithTheWindowsOptions(benchmark::State& state)
{
    Window w;
    w.run.setView(nullptr);
    w.settings->collect();
    const engine::Options options = w.settings->options();
    for (auto _ : state) {
        engine::DbfRecordSource source(*w.form->table(), {"TEXT"}, {}, nullptr);
        engine::Options run = options;
        benchmark::DoNotOptimize(w.form->session().counter()->CountWords(run, source, {}));
    }
    state.counters["words"] = static_cast<double>(w.form->session().counter()->state.WordsProcessed);
}
BENCHMARK(CountWithTheWindowsOptions)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same count from the window, with its status line, meter and Stop button.
void CountInWindow(benchmark::State& state)
{
    Window w;
    for (auto _ : state) {
        w.run.markRecountNeeded();
        w.form->CountWords(w.form->FirstTextField());
    }
    state.counters["words"] = static_cast<double>(w.form->session().counter()->state.WordsProcessed);
}
BENCHMARK(CountInWindow)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) { return benchqt::runBenchmarks(argc, argv); }
