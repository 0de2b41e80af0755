// Speed of the crosstab statistics on many cases: the ordinal pair count per
// keyword, and the keyword-by-case table with an ordinal pass over it.
#include "analysis/Association.h"
#include "analysis/CrosstabBuilder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <random>

namespace {

void countPairs(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::mt19937 rng(1);
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(rng() % 50);
        y[i] = rng() % 4 == 0 ? static_cast<double>(rng() % 5) : 0.0; // mostly absent
    }
    for (auto _ : state) benchmark::DoNotOptimize(analysis::CountOrdinalPairs(x, y).counters.ConcordantPairs);
}
BENCHMARK(countPairs)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// K keywords over N cases, each case holding 20 keyword entries.
analysis::PerCaseItems perCaseData(int keywords, int cases)
{
    std::mt19937 rng(2);
    analysis::PerCaseItems items;
    for (int c = 1; c <= cases; ++c) {
        items.add({true, "", c, {std::to_string(rng() % 30)}, 1, 200});
        for (int e = 0; e < 20; ++e) items.add({false, "K" + std::to_string(rng() % keywords), c, {}, 1, 1});
    }
    return items;
}

std::vector<std::string> keywordNames(int keywords)
{
    std::vector<std::string> names;
    for (int k = 0; k < keywords; ++k) names.push_back("K" + std::to_string(k));
    return names;
}

void caseTable(benchmark::State& state)
{
    const int cases = static_cast<int>(state.range(0));
    const auto names = keywordNames(1000);
    const analysis::PerCaseData data(perCaseData(1000, cases), names, 1, 1);
    for (auto _ : state) {
        const auto table = analysis::buildCrosstab(data, names, {analysis::CrossKind::CaseNumbers, 0, false, {}});
        benchmark::DoNotOptimize(table.storedCells());
    }
}
BENCHMARK(caseTable)->Arg(30'000)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond);

// The same table as a first build: the heap's free pages go back to the system
// before every build, so the table is made in fresh pages each time, as when
// the page builds it once after a count.
void caseTableFirstBuild(benchmark::State& state)
{
    const int cases = static_cast<int>(state.range(0));
    const auto names = keywordNames(1000);
    const analysis::PerCaseData data(perCaseData(1000, cases), names, 1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        auto table = analysis::buildCrosstab(data, names, {analysis::CrossKind::CaseNumbers, 0, false, {}});
        benchmark::DoNotOptimize(&table);
        state.PauseTiming();
        state.counters["cells"] = static_cast<double>(table.storedCells());
        table = {};
        state.ResumeTiming();
    }
}
BENCHMARK(caseTableFirstBuild)->Arg(300'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void tauBPass(benchmark::State& state)
{
    const int cases = static_cast<int>(state.range(0));
    const auto names = keywordNames(100);
    const analysis::PerCaseData data(perCaseData(100, cases), names, 1, 1);
    const auto table = analysis::buildCrosstab(data, names, {analysis::CrossKind::Variable, 0, false, {}});
    for (auto _ : state)
        benchmark::DoNotOptimize(
            analysis::ComputeAssociation(table, data, {analysis::StatTauB, 0, false, true}).complete());
}
BENCHMARK(tauBPass)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
