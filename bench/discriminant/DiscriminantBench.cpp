// Speed of the discriminant analysis on 100,000 cases and 50 keywords: the
// analysis cases read from the count's per-case data, and the analysis itself
// (cross-products, functions, classification of every case, the report).
#include "analysis/DiscriminantAnalysis.h"

#include <benchmark/benchmark.h>

#include <numeric>
#include <random>

namespace {

constexpr int kKeywords = 50;

// Cases in three groups, each case with 15 keyword entries.
analysis::PerCaseItems perCaseData(int cases, int kKeywords = kKeywords)
{
    std::mt19937 rng(3);
    analysis::PerCaseItems items;
    for (int c = 1; c <= cases; ++c) {
        // Group 0 to 2, stored as the case's text "1" to "3".
        const int group = static_cast<int>(rng() % 3);
        items.add({true, "", c, {std::to_string(group + 1)}, 1, 200});
        for (int e = 0; e < 15; ++e) {
            // Groups lean towards different keywords.
            const int k = static_cast<int>((rng() % kKeywords + (e < 3 ? group * 7 : 0)) % kKeywords);
            // The entry's last value is drawn from 1 to 3.
            items.add({false, "K" + std::to_string(k), c, {}, 1, static_cast<double>(1 + rng() % 3)});
        }
    }
    return items;
}

std::vector<std::string> keywordNames(int kKeywords = kKeywords)
{
    std::vector<std::string> names;
    for (int k = 0; k < kKeywords; ++k) names.push_back("K" + std::to_string(k));
    return names;
}

void buildCases(benchmark::State& state)
{
    const analysis::PerCaseData data(perCaseData(static_cast<int>(state.range(0))), keywordNames(), 1, 1);
    // The per-case data is made before the loop, so only the building of the cases is timed.
    for (auto _ : state) benchmark::DoNotOptimize(analysis::BuildDiscriminantCases(data, 0).caseCount());
}
BENCHMARK(buildCases)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Cases x predictors.
void computeDF(benchmark::State& state)
{
    const int keywords = static_cast<int>(state.range(1));
    // The same count goes to the data and the names, so every keyword drawn has a name.
    const analysis::PerCaseData data(perCaseData(static_cast<int>(state.range(0)), keywords), keywordNames(keywords), 1,
                                     1);
    // Built once outside the loop, so only ComputeDF is timed.
    const analysis::DiscriminantCases cases = analysis::BuildDiscriminantCases(data, 0);
    std::vector<int> predictors(static_cast<std::size_t>(keywords));
    // The predictors are 0 to keywords - 1, which is every keyword.
    std::iota(predictors.begin(), predictors.end(), 0);
    analysis::DiscriminantOptions options;
    options.anova = options.rawCoefficients = options.standardizedCoefficients = options.correlations = true;
    for (auto _ : state) {
        const analysis::DiscriminantResult r = analysis::ComputeDF(cases, predictors, options);
        // A non-empty error marks the run as failed so that a result that is not one is not
        // reported as a time.
        if (!r.error.empty()) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.lines.size());
    }
}
// The second case has fewer cases but 199 predictors.
BENCHMARK(computeDF)->Args({100'000, kKeywords})->Args({20'000, 199})->Unit(benchmark::kMillisecond);

// With the listing of every case in the report.
void computeDFWithCaseListing(benchmark::State& state)
{
    const analysis::PerCaseData data(perCaseData(static_cast<int>(state.range(0))), keywordNames(), 1, 1);
    const analysis::DiscriminantCases cases = analysis::BuildDiscriminantCases(data, 0);
    std::vector<int> predictors(kKeywords);
    std::iota(predictors.begin(), predictors.end(), 0);
    analysis::DiscriminantOptions options;
    // Only the listing option is set here; the report's other options keep their defaults.
    options.classificationOfCases = true;
    for (auto _ : state) benchmark::DoNotOptimize(analysis::ComputeDF(cases, predictors, options).lines.size());
}
BENCHMARK(computeDFWithCaseListing)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
