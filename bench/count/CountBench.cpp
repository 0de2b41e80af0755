// Throughput of the counting run on a generated table, in memory and on disk,
// with and without the dictionary and exclusion list.

#include "Corpus.h"
#include "CountRun.h"

#include "platform/Folders.h"

#include <benchmark/benchmark.h>

namespace {

const countbench::Corpus& corpus()
{
    static const countbench::Corpus c = [] {
        const countbench::WordModel model;
        return countbench::makeCorpus(model, platform::folders::tempFolder() / "countbench", 20000, 1000, 1,
                                      std::filesystem::path(LEXITRAK_PROGRAM_DIR) / "Dict" / "Default.exc");
    }();
    return c;
}

void count(benchmark::State& state, bool dictionary, bool onDisk)
{
    const countbench::Corpus& c = corpus();
    countbench::CountJob job{c.table, {"TEXT"}, dictionary ? c.dictionary : "", dictionary ? c.exclusion : "", onDisk,
                             platform::folders::tempFolder() / "countbench"};
    countbench::CountSession session(job);
    for (auto _ : state) benchmark::DoNotOptimize(session.run());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(c.textBytes));
    state.counters["words"] = static_cast<double>(session.counter().state.WordsProcessed);
}

void BM_CountDictionaryMemory(benchmark::State& s) { count(s, true, false); }
void BM_CountDictionaryDisk(benchmark::State& s) { count(s, true, true); }
void BM_CountAllWordsMemory(benchmark::State& s) { count(s, false, false); }
void BM_CountAllWordsDisk(benchmark::State& s) { count(s, false, true); }

BENCHMARK(BM_CountDictionaryMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountDictionaryDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountAllWordsMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountAllWordsDisk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
