// The record filter on a table of 50,000 cases with a memo text of about 60
// words each: the conditional index that the table fills, and the keyword
// scan (a category of a word, a pattern and a phrase) for a keyword that is
// common (most records settle after a few words) and one that is rare (every
// text is read to its end).
#include "engine/KeywordFilter.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

namespace fs = std::filesystem;
constexpr int kRecords = 50000;

const fs::path& table()
{
    static const fs::path file = [] {
        const fs::path dir = platform::folders::tempFolder() / "bench_record_filter";
        fs::create_directories(dir);
        const fs::path f = dir / "CASES.DBF";
        platform::DbfTable::create(f, {{"TEXT", 'M', 10, 0}, {"GROUP", 'N', 2, 0}});
        platform::DbfTable t;
        t.open(f);
        static const char* words[] = {"the",   "service", "was",  "good", "and",   "staff", "kind",
                                      "food",  "wine",    "wait", "long", "slow",  "cold",  "company",
                                      "value", "we",      "came", "back", "again", "never"};
        std::mt19937 random(11);
        for (int r = 0; r < kRecords; ++r) {
            std::string s;
            for (int i = 0; i < 60; ++i) (s += i ? " " : "") += words[random() % 20];
            if (r % 50 == 0) s += " a rare gem";
            t.append();
            t.setText("TEXT", s);
            t.setNumber("GROUP", r % 5);
        }
        t.post();
        t.close();
        return f;
    }();
    return file;
}

void Filter(benchmark::State& state, engine::KeywordFilterChoice codes, bool caseFilter)
{
    platform::DbfTable t;
    t.open(table());
    TN_StringList entries{false, TDuplicates::dupAccept};
    for (const char* e : {"GOOD", "KIND*", "FINE_WINE"}) entries.AddObject(e, ItemTypeS{{1, 0, 0, 0}, "POSITIVE"});
    for (const char* e : {"RARE", "GEM*"}) entries.AddObject(e, ItemTypeS{{1, 0, 0, 0}, "RARE"});
    entries.SetSorted(true);
    TN_StringList excluded{true};
    excluded.Add("THE");
    engine::Options options;
    engine::RunControl control;
    const fs::path index = table().parent_path() / "CASES.IDX";
    for (auto _ : state) {
        engine::ApplyKeywordFilter(t, index, {caseFilter, "GROUP < 3", codes}, options, {"TEXT"}, {entries, excluded},
                                   control);
        benchmark::DoNotOptimize(t.keyCount());
    }
    state.counters["passed"] = static_cast<double>(t.keyCount());
}

void Conditional(benchmark::State& state) { Filter(state, {}, true); }
void CommonKeyword(benchmark::State& state) { Filter(state, {"POSITIVE", "", engine::CodeBoolean::Or, false}, true); }
void RareKeyword(benchmark::State& state) { Filter(state, {"RARE", "", engine::CodeBoolean::Or, false}, false); }

BENCHMARK(Conditional)->Unit(benchmark::kMillisecond);
BENCHMARK(CommonKeyword)->Unit(benchmark::kMillisecond);
BENCHMARK(RareKeyword)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
