// Speed of the export of keyword counts per case: 100,000 cases x 500
// keywords written as a new table, and added as variables to a data table of
// 100,000 records (the goal: each under 10 s). Each case holds 40 keyword
// entries and one crosstab variable.
#include "engine/CaseData.h"
#include "engine/WordTable.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "session/DataExport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;

constexpr int kCases = 100'000;
constexpr int kKeywords = 500;

// Built once: 500 keywords are interned, then a run of 100,000 cases with 40 entries each is
// stored between beginRun and endRun; both export benchmarks read this store.
struct Count {
    engine::WordTable words;
    engine::MemoryCaseStore store;
    std::vector<std::string> keywords;

    Count()
    {
        for (int k = 0; k < kKeywords; ++k) {
            keywords.push_back("KEYWORD" + std::to_string(k));
            words.intern(keywords.back());
        }
        // The run is opened before any addCase and closed by endRun after the last case, with one
        // crosstab field GROUP.
        store.beginRun(words, 1, {{"GROUP", 'N', 2, 0}}, "cp1252");
        std::mt19937 rng(3);
        std::vector<engine::CaseEntry> entries;
        for (int c = 1; c <= kCases; ++c) {
            entries.clear();
            for (int e = 0; e < 40; ++e)
                entries.push_back({static_cast<double>(1 + rng() % 3), static_cast<std::uint32_t>(rng() % kKeywords),
                                   static_cast<std::uint32_t>(1 + e % 4), 0});
            // The second value is drawn from 200 to 499, and the crosstab text is "0" to "29",
            // which fits the 2-digit GROUP field.
            store.addCase(c, 200 + static_cast<int>(rng() % 300), {std::to_string(rng() % 30)}, entries);
        }
        store.endRun();
    }
};

const Count& count()
{
    static const Count c;
    return c;
}

fs::path folder()
{
    const fs::path dir = platform::folders::tempFolder() / "bench_export";
    // create_directories does not fail when the folder already exists, so each call can make it.
    fs::create_directories(dir);
    return dir;
}

void newTable(benchmark::State& state)
{
    const Count& c = count();
    session::KeywordExport what;
    what.keywords = c.keywords;
    what.kind = static_cast<session::ExportData>(state.range(0));
    what.crosstab = {{"GROUP", 'N', 2, 0}};
    const fs::path file = folder() / "COUNTS.DBF";
    // The same file is written again on each iteration; Iterations(1) with Repetitions(2) gives
    // two separate single writes.
    for (auto _ : state) session::WriteKeywordTable(file, what, c.store, {});
    // The size in millions of bytes, read after the loop and before the file is removed.
    state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
    fs::remove(file);
}
BENCHMARK(newTable)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

// A fresh table of 100,000 records each repetition (not timed: made before the loop).
void appendToTable(benchmark::State& state)
{
    const Count& c = count();
    const fs::path host = folder() / "HOST.DBF";
    // The host is made outside the loop but inside the function, so each repetition starts from a
    // new 100,000-record table.
    platform::DbfTable::create(host, {{"ID", 'N', 8, 0}, {"GROUP", 'N', 2, 0}, {"NAME", 'C', 40, 0}},
                               platform::DbfFormat::FoxPro);
    {
        platform::DbfTable t;
        t.open(host);
        for (int r = 1; r <= kCases; ++r) {
            t.append();
            t.setNumber(0, r);
            t.setNumber(1, r % 30);
            t.setText(2, "record " + std::to_string(r));
        }
        // Closed before the timed loop, so the append works on the finished file.
        t.close();
    }
    session::KeywordExport what;
    what.keywords = c.keywords;
    const std::vector<platform::DbfFieldDef> fields = {{"ID", 'N', 8, 0}, {"GROUP", 'N', 2, 0}, {"NAME", 'C', 40, 0}};
    for (auto _ : state) {
        // Planning is inside the timed loop, so its cost counts towards the append.
        const session::AppendPlan plan = session::PlanAppend(what, fields, {});
        session::AppendKeywordFields(host, plan, what.kind, c.store, what.keywords);
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(host)) / 1e6;
    fs::remove(host);
    // The .STR file of the same name is removed with the host.
    fs::remove(fs::path(host).replace_extension(".STR"));
}
BENCHMARK(appendToTable)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

} // namespace

BENCHMARK_MAIN();
