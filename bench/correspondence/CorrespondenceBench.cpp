// Speed of the correspondence analysis at the size the crosstab page offers
// it for: 10,000 keywords by 20 groups (keyword coordinates by the
// transition formula), and the direct decomposition of the keywords' matrix
// at its limit.
#include "analysis/CorrespondenceAnalysis.h"
#include "analysis/CrosstabMatrix.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

analysis::CrosstabMatrix table(int keywords, int groups)
{
    std::mt19937 rng(7);
    std::vector<std::string> rows;
    for (int i = 1; i <= keywords; ++i) rows.push_back("KEYWORD" + std::to_string(i));
    std::vector<analysis::ColumnValue> columns;
    for (int j = 1; j <= groups; ++j) columns.push_back(analysis::makeColumnValue(std::to_string(j)));
    analysis::CrosstabMatrix t(rows, columns, analysis::CrosstabMatrix::Storage::Dense);
    for (int i = 1; i <= keywords; ++i) {
        for (int j = 1; j <= groups; ++j)
            if (rng() % 3 == 0) t.add(i, j, 1 + rng() % 40);
        t.add(i, 1 + static_cast<int>(rng() % static_cast<unsigned>(groups)), 1);
    }
    return t;
}

void analyse(benchmark::State& state)
{
    const int keywords = static_cast<int>(state.range(0));
    const int groups = static_cast<int>(state.range(1));
    const analysis::CrosstabMatrix t = table(keywords, groups);
    std::vector<std::string> labels;
    for (int j = 1; j <= groups; ++j) labels.push_back("Group " + std::to_string(j));
    for (auto _ : state) {
        const analysis::CorrespondenceResult result = analysis::RunCorrespondence(t, labels);
        if (result.status != analysis::CorrespondenceResult::Status::Done) state.SkipWithError("analysis refused");
        benchmark::DoNotOptimize(result.report.size());
    }
}
BENCHMARK(analyse)->Args({10'000, 20})->Args({200, 20})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
