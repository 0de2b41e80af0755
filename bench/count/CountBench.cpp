// Throughput of the counting run on a generated table, in memory and on disk,
// with and without the dictionary and exclusion list, and on several threads.

#include "Corpus.h"
#include "CountRun.h"

#include "engine/KwicSearch.h"
#include "engine/RecordSource.h"
#include "platform/Cores.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <map>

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

// `threads` 1 counts on one core, 0 on every core.
void count(benchmark::State& state, bool dictionary, bool onDisk, int threads = 1)
{
    const countbench::Corpus& c = corpus();
    countbench::CountJob job{c.table,
                             {"TEXT"},
                             dictionary ? c.dictionary : "",
                             dictionary ? c.exclusion : "",
                             onDisk,
                             platform::folders::tempFolder() / "countbench",
                             threads};
    countbench::CountSession session(job);
    for (auto _ : state) benchmark::DoNotOptimize(session.run());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(c.textBytes));
    state.counters["words"] = static_cast<double>(session.counter().state.WordsProcessed);
}

void BM_CountDictionaryMemory(benchmark::State& s) { count(s, true, false); }
void BM_CountDictionaryDisk(benchmark::State& s) { count(s, true, true); }
void BM_CountAllWordsMemory(benchmark::State& s) { count(s, false, false); }
void BM_CountAllWordsDisk(benchmark::State& s) { count(s, false, true); }

void BM_CountDictionaryMemoryAllCores(benchmark::State& s) { count(s, true, false, 0); }
void BM_CountAllWordsMemoryAllCores(benchmark::State& s) { count(s, false, false, 0); }

BENCHMARK(BM_CountDictionaryMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountDictionaryMemoryAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountAllWordsMemoryAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountDictionaryDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountAllWordsMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountAllWordsDisk)->Unit(benchmark::kMillisecond);

// The same text (20,000 cases of about 1,000 characters) in English and with
// accented vowels in a cp1252 table, and in Cyrillic and Greek letters in a
// UTF-8 table: the letters differ, the words, their frequencies and the
// characters are the same. A UTF-8 table of non-Latin text should count
// within 1.5 times the time of the cp1252 one. "chars/s" compares them.
const countbench::Corpus& scriptCorpus(countbench::Script script)
{
    static std::map<countbench::Script, countbench::Corpus> made;
    auto it = made.find(script);
    if (it == made.end()) {
        const countbench::WordModel model;
        const auto folder = platform::folders::tempFolder() / ("countbench_script" + std::to_string(int(script)));
        it = made.emplace(script, countbench::makeCorpus(
                                      model, folder, 20000, 1000, 1,
                                      std::filesystem::path(LEXITRAK_PROGRAM_DIR) / "Dict" / "Default.exc", script))
                 .first;
    }
    return it->second;
}

void countScript(benchmark::State& state, countbench::Script script, bool dictionary)
{
    const countbench::Corpus& c = scriptCorpus(script);
    countbench::CountJob job{
        c.table, {"TEXT"}, dictionary ? c.dictionary : "", dictionary ? c.exclusion : "", false, c.table.parent_path(),
        1};
    countbench::CountSession session(job);
    for (auto _ : state) benchmark::DoNotOptimize(session.run());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(c.textBytes));
    state.counters["chars/s"] =
        benchmark::Counter(static_cast<double>(c.textCharacters) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["words"] = static_cast<double>(session.counter().state.WordsProcessed);
}

using countbench::Script;
void BM_CountScriptAllWords_English(benchmark::State& s) { countScript(s, Script::English, false); }
void BM_CountScriptAllWords_Accented(benchmark::State& s) { countScript(s, Script::Accented, false); }
void BM_CountScriptAllWords_CyrillicUtf8(benchmark::State& s) { countScript(s, Script::Cyrillic, false); }
void BM_CountScriptAllWords_GreekUtf8(benchmark::State& s) { countScript(s, Script::Greek, false); }
void BM_CountScriptDictionary_English(benchmark::State& s) { countScript(s, Script::English, true); }
void BM_CountScriptDictionary_Accented(benchmark::State& s) { countScript(s, Script::Accented, true); }
void BM_CountScriptDictionary_CyrillicUtf8(benchmark::State& s) { countScript(s, Script::Cyrillic, true); }
void BM_CountScriptDictionary_GreekUtf8(benchmark::State& s) { countScript(s, Script::Greek, true); }
BENCHMARK(BM_CountScriptAllWords_English)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountScriptAllWords_Accented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountScriptAllWords_CyrillicUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountScriptAllWords_GreekUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountScriptDictionary_English)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountScriptDictionary_Accented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountScriptDictionary_CyrillicUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountScriptDictionary_GreekUtf8)->Unit(benchmark::kMillisecond);
// The count of count-gen's table (100,000 cases of about 1,000 bytes, all
// words, in memory) on 1, 2, 4 and 8 counting threads and on as many as the
// counter chooses (0: the cores free of other processes' work), in
// alternated rounds: each iteration counts once with each, so that a change
// of the machine's load falls on all alike. Counters: seconds and CPU
// seconds of each per run, the speed-up of each over one thread, the load
// average and the free cores when the benchmark began. (The machine is
// shared: read the figures beside the load.)
const countbench::Corpus& bigCorpus();

void BM_CountCasesOnThreads(benchmark::State& state)
{
    const countbench::Corpus& c = bigCorpus();
    const int threadCounts[] = {1, 2, 4, 8, 0};
    constexpr std::size_t kRuns = std::size(threadCounts);
    std::vector<std::unique_ptr<countbench::CountSession>> sessions;
    for (const int threads : threadCounts)
        sessions.push_back(std::make_unique<countbench::CountSession>(
            countbench::CountJob{c.table,
                                 {"TEXT"},
                                 "",
                                 "",
                                 false,
                                 platform::folders::tempFolder() / ("threadbench" + std::to_string(threads)),
                                 threads}));
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load"] = load[0];
    state.counters["free_cores"] = platform::idleCores();
    const auto cpuNow = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    double seconds[kRuns] = {};
    double cpu[kRuns] = {};
    for (auto _ : state) {
        for (std::size_t k = 0; k < kRuns; ++k) {
            const double cpu0 = cpuNow();
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(sessions[k]->run());
            seconds[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            cpu[k] += cpuNow() - cpu0;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    for (std::size_t k = 0; k < kRuns; ++k) {
        const std::string name = threadCounts[k] ? std::to_string(threadCounts[k]) : std::string("auto");
        state.counters["s_" + name] = seconds[k] / n;
        state.counters["cpu_" + name] = cpu[k] / n;
        state.counters["x_" + name] = seconds[0] / seconds[k];
    }
}
BENCHMARK(BM_CountCasesOnThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The keyword-in-context list of the most frequent word over count-gen's
// table (100,000 cases of about 1,000 bytes): the search, then the sort by the
// item given (2 keyword & after, 1 keyword & before, 0 case number); rows/s
// and the heap in use once the list stands.
const countbench::Corpus& bigCorpus()
{
    static const countbench::Corpus c = [] {
        const countbench::WordModel model;
        return countbench::makeCorpus(model, platform::folders::tempFolder() / "kwicbench", 100000, 1000, 20240611,
                                      std::filesystem::path(LEXITRAK_PROGRAM_DIR) / "Dict" / "Default.exc");
    }();
    return c;
}

void BM_KwicFrequentWord(benchmark::State& state)
{
    const countbench::Corpus& c = bigCorpus();
    countbench::CountJob job{c.table, {"TEXT"}, "", "", false, platform::folders::tempFolder() / "kwicbench"};
    countbench::CountSession session(job);
    session.run();
    engine::Options options = session.options();
    platform::DbfTable table;
    table.open(c.table, platform::DbfOpenMode::ReadOnly);
    const std::size_t heapBefore = mallinfo2().uordblks;
    engine::RunControl control;
    double searchSeconds = 0;
    double sortSeconds = 0;
    std::size_t heap = 0;
    int rows = 0;
    for (auto _ : state) {
        engine::KwicSearch search(control);
        engine::DbfRecordSource source(table, {"TEXT"}, {});
        engine::KwicRequest request;
        request.List = engine::KwicChoice::UserDefined;
        request.Word = "the";
        request.ShowProgress = false;
        request.TextFields = {"TEXT"};
        options.KWICSort = 0; // the search's own sort: by case number
        const auto t0 = std::chrono::steady_clock::now();
        search.BuildKwicList(options, source, session.counter(), request);
        const auto t1 = std::chrono::steady_clock::now();
        search.List().Sort(static_cast<int>(state.range(0)));
        const auto t2 = std::chrono::steady_clock::now();
        heap = mallinfo2().uordblks - heapBefore;
        rows = search.List().RowCount();
        searchSeconds += std::chrono::duration<double>(t1 - t0).count();
        sortSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["rows"] = rows;
    state.counters["search_s"] = searchSeconds / n;
    state.counters["sort_s"] = sortSeconds / n;
    state.counters["rows_per_s"] = rows / (searchSeconds / n);
    state.counters["list_MB"] = static_cast<double>(heap) / 1e6;
}
BENCHMARK(BM_KwicFrequentWord)->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
