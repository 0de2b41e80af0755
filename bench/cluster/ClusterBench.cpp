// Speed of the clustering at the window's limit: the agglomeration of a full
// similarity matrix (beside the same in double precision: the differences of
// the merge values), and whole keyword and case runs with their files (wall
// time; the counters give the time of each stage, the files' size and the
// run's peak memory).
#include "analysis/ClusterEngine.h"
#include "engine/RunControl.h"
#include "foundation/WordList.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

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
    analysis::MergeSteps single;
    for (auto _ : state) {
        state.PauseTiming();
        TSingleMatrix s = source;
        state.ResumeTiming();
        single = analysis::Agglomerate(s, n);
        benchmark::DoNotOptimize(single.value.back());
    }
    // The same matrix merged in double precision: how far the single
    // precision merge values lie from it, and the first step where the order
    // of the merges parts (0: nowhere).
    std::vector<double> cells(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            if (i != j)
                cells[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) + (j - 1)] = source.Get(i, j);
    const analysis::MergeSteps exact = analysis::Agglomerate(cells, n);
    double absolute = 0, relative = 0;
    int parted = 0;
    for (std::size_t k = 0; k < exact.value.size() && k < single.value.size(); ++k) {
        const double gap = std::fabs(single.value[k] - exact.value[k]);
        absolute = std::max(absolute, gap);
        if (exact.value[k] != 0) relative = std::max(relative, gap / std::fabs(exact.value[k]));
        if (!parted && (single.left[k] != exact.left[k] || single.right[k] != exact.right[k]))
            parted = static_cast<int>(k) + 1;
    }
    state.counters["single_vs_double_abs"] = absolute;
    state.counters["single_vs_double_rel"] = relative;
    state.counters["order_parts_at_step"] = parted;
}
BENCHMARK(agglomerate)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// N cases of 30 keyword entries from K keywords, by case.
analysis::CaseWordsList caseData(int keywords, int cases)
{
    std::mt19937 rng(4);
    analysis::CaseWordsList data;
    for (int c = 1; c <= cases; ++c) {
        std::vector<analysis::CaseWordsList::Entry> entries;
        for (int e = 0; e < 30; ++e) entries.push_back({"K" + std::to_string(rng() % keywords), 1, 1.0 + rng() % 3});
        data.addCase(c, 300, entries);
    }
    return data;
}

// The process's peak resident memory in MB since the last reset.
double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Starts the peak over from the memory the process holds now (which includes
// what earlier benchmarks left with the allocator: run one benchmark alone,
// e.g. --benchmark_filter=caseRun/5000, for a run's own peak).
void resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void run(benchmark::State& state, bool byCases)
{
    const int items = static_cast<int>(state.range(0));
    const auto data = byCases ? caseData(500, items) : caseData(items, 20'000);
    TN_StringList keywords(true);
    data.forEachCase([&](const analysis::CaseWords& c) {
        for (const auto& e : c.entries) keywords.AddWordCount(e.word, static_cast<int>(c.record), e.weight);
        return true;
    });
    QTemporaryDir dir;
    analysis::ClusterOptions options;
    options.folders = {dir.path().toStdString(), dir.path().toStdString()};
    engine::RunControl control;
    // The stages by the status texts: reading and counting, the two matrix
    // files, the agglomeration and the tree files (a case run reads its cases
    // within the files' stage).
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<std::string, Clock::time_point>> marks;
    const analysis::ClusterFeedback feedback{control,
                                             [&](const std::string& text) { marks.emplace_back(text, Clock::now()); }};
    const auto between = [&](const std::string& from, const std::string& to) {
        Clock::time_point a{}, b{};
        for (const auto& [text, time] : marks) {
            if (text == from && a == Clock::time_point{}) a = time;
            if (text == to && a != Clock::time_point{}) b = time;
        }
        return a == Clock::time_point{} || b == Clock::time_point{}
                   ? 0.0
                   : std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        marks.clear();
        resetPeak();
        analysis::ClusterState s;
        const auto result = byCases ? analysis::ClusterCases(keywords, data, {}, options, s, feedback)
                                    : analysis::ClusterWords(keywords, data, options, s, feedback);
        if (result.outcome != analysis::ClusterOutcome::Done) state.SkipWithError("run failed");
        state.counters["peak_MB"] = peakMegabytes();
    }
    const std::string files = byCases ? "Computing similarity matrix" : "Storing matrix";
    state.counters["read_ms"] = byCases ? 0.0 : between("Computing similarity matrix", files);
    state.counters["files_ms"] = between(files, "Computing cluster analysis");
    state.counters["tree_ms"] = between("Computing cluster analysis", "");
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) bytes += entry.file_size();
    state.counters["files_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
void keywordRun(benchmark::State& state) { run(state, false); }
void caseRun(benchmark::State& state) { run(state, true); }
BENCHMARK(keywordRun)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(caseRun)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
