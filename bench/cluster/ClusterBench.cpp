// Speed of the clustering at the window's limit: the agglomeration of a full
// similarity matrix, and whole keyword and case runs with their files.
#include "analysis/ClusterEngine.h"
#include "engine/RunControl.h"
#include "foundation/WordList.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <random>

namespace {

void agglomerate(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> value(0, 1);
    TSingleMatrix source(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            const float v = value(rng);
            source.Put(i, j, v);
            source.Put(j, i, v);
        }
    for (auto _ : state) {
        state.PauseTiming();
        TSingleMatrix s = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(analysis::Agglomerate(s, n).value.back());
    }
}
BENCHMARK(agglomerate)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// N cases of 30 keyword entries from K keywords, by case.
analysis::CaseWordsList caseData(int keywords, int cases)
{
    std::mt19937 rng(4);
    analysis::CaseWordsList data;
    for (int c = 1; c <= cases; ++c) {
        std::vector<analysis::CaseWordsList::Entry> entries;
        for (int e = 0; e < 30; ++e)
            entries.push_back({"K" + std::to_string(rng() % keywords), 1, 1.0 + rng() % 3});
        data.addCase(c, 300, entries);
    }
    return data;
}

void run(benchmark::State& state, bool byCases)
{
    const int items = static_cast<int>(state.range(0));
    const auto data = byCases ? caseData(500, items) : caseData(items, 20'000);
    TN_StringList keywords(true);
    data.forEachCase([&](const analysis::CaseWords& c) {
        for (const auto& e : c.entries)
            keywords.AddWordCount(e.word, static_cast<int>(c.record), e.weight);
        return true;
    });
    QTemporaryDir dir;
    analysis::ClusterOptions options;
    options.folders = {dir.path().toStdString(), dir.path().toStdString()};
    engine::RunControl control;
    const analysis::ClusterFeedback feedback{control, {}};
    for (auto _ : state) {
        analysis::ClusterState s;
        const auto result = byCases ? analysis::ClusterCases(keywords, data, {}, options, s, feedback)
                                    : analysis::ClusterWords(keywords, data, options, s, feedback);
        if (result.outcome != analysis::ClusterOutcome::Done)
            state.SkipWithError("run failed");
    }
}
void keywordRun(benchmark::State& state) { run(state, false); }
void caseRun(benchmark::State& state) { run(state, true); }
BENCHMARK(keywordRun)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(caseRun)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
