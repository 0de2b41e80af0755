// The counting run's walk: 100,000 records with a memo text each, read in
// index order under a condition, and the building of that index.
#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace fs = std::filesystem;
using platform::DbfTable;

namespace {

constexpr int kRecords = 100000;

// Built on first call by the static's initializer, so every benchmark in the run reads the same
// table and the 100,000 appends are never timed.
const fs::path& sampleTable()
{
    static const fs::path file = [] {
        const fs::path f = platform::folders::tempFolder() / "BENCH.DBF";
        DbfTable::create(f, {{"GROUP", 'N', 2, 0}, {"TEXT", 'M', 10, 0}});
        DbfTable t;
        t.open(f);
        const std::string words = "the quick brown fox jumps over the lazy dog and runs away ";
        for (int i = 0; i < kRecords; ++i) {
            t.append();
            // GROUP cycles through 0 to 9, so the condition GROUP < 5 used below keeps half the
            // records; record 7 gets GROUP 7 and is left out.
            t.setNumber(0, i % 10);
            // Memo lengths vary: the phrase twice over, its first i % 50 characters, then the
            // number; for i = 53 that is the phrase, its first 3 characters and "53".
            t.setText(1, words + words.substr(0, static_cast<std::size_t>(i % 50)) + std::to_string(i));
            t.post();
        }
        return f;
    }();
    return file;
}

void BM_ReadMemosInIndexOrder(benchmark::State& state)
{
    DbfTable t;
    t.open(sampleTable(), platform::DbfOpenMode::ReadOnly);
    // first() and next() then walk this index, whose key RECNO() gives record-number order.
    t.createIndex(platform::folders::tempFolder() / "BENCH.IDX", {"MAIN", "RECNO()", "!DELETED()", false});
    for (auto _ : state) {
        std::size_t bytes = 0;
        // Summing the memo lengths makes every memo be read, and DoNotOptimize keeps the sum from
        // being dropped.
        for (t.first(); !t.eof(); t.next()) bytes += t.text(1).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadMemosInIndexOrder)->Unit(benchmark::kMillisecond);

void BM_BuildConditionalIndex(benchmark::State& state)
{
    DbfTable t;
    t.open(sampleTable(), platform::DbfOpenMode::ReadOnly);
    // The same file is rebuilt on each iteration, so each timed step is one full build over all
    // records.
    for (auto _ : state)
        t.createIndex(platform::folders::tempFolder() / "BENCH2.IDX",
                      {"SOME", "RECNO()", "GROUP < 5 .AND. !DELETED()", false});
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BuildConditionalIndex)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
