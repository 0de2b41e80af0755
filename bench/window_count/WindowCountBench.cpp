// The count driven in the main window (shown, with its status line, meter and
// Stop button) against the same count without a window, on one generated
// table. The window's figure should stay within 1.3 times the bare count's.
#include "bench/common/QtBench.h"

#include "Corpus.h"
#include "CountRun.h"

#include "app/MainForm.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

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

// The text field counted alone, neither dictionary nor exclusion list.
void CountWithoutWindow(benchmark::State& state)
{
    const countbench::Corpus& c = corpus();
    countbench::CountSession session({c.table, {"TEXT"}, "", "", false, c.table.parent_path()});
    for (auto _ : state) benchmark::DoNotOptimize(session.run());
    state.counters["words"] = static_cast<double>(session.counter().state.WordsProcessed);
}
BENCHMARK(CountWithoutWindow)->Unit(benchmark::kMillisecond)->MinTime(2);

void CountInWindow(benchmark::State& state)
{
    const countbench::Corpus& c = corpus();
    platform::ScopedScriptedPrompter prompter;
    // A program folder and a host folder of the benchmark's own: no options,
    // dictionary or exclusion list of the user's.
    const fs::path program = platform::folders::tempFolder() / "windowcount-program";
    fs::create_directories(program / "win");
    setenv("LEXITRAK_WINDIR", (program / "win").c_str(), 1);
    engine::Settings settings(program);
    engine::RunControl run;
    TForm1 form(app::CommandLine{{c.table.string(), "TEXT"}}, settings, run);
    form.onHalt = [](int) {};
    form.FormActivate();
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        run.markRecountNeeded();
        form.CountWords(form.FirstTextField());
    }
    state.counters["words"] = static_cast<double>(form.Counter->state.WordsProcessed);
    form.hide();
}
BENCHMARK(CountInWindow)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv)
{
    return benchqt::runBenchmarks(argc, argv);
}
