// Opening the heat map of a 500 x 50 crosstab: the percent grid and both
// clusterings alone (also at 2,000 x 100 and 4,000 x 200), and the whole
// dialog built, shown and painted (the target is under 2 s). Then the cosine
// similarities of the rows alone at 500 x 50, 2,000 x 100 and 4,000 x 200,
// beside a plain pair-by-pair loop over the same vectors (each pair's dot
// product and both norms, as a pairwise-distance routine computes them);
// before timing, each size checks that the two agree to 1e-8.
#include "analysis/HeatMap.h"
#include "app/heatmap/HeatMapDialog.h"
#include "bench/common/QtBench.h"

#include <QApplication>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

analysis::CrosstabMatrix crosstab(int keywords, int groups)
{
    std::mt19937 rng(7);
    std::poisson_distribution<int> count(2.0);
    std::vector<std::string> rows;
    for (int i = 0; i < keywords; ++i) rows.push_back("KEYWORD" + std::to_string(i));
    std::vector<analysis::ColumnValue> columns;
    for (int c = 1; c <= groups; ++c) columns.push_back({std::to_string(c), c, 40.0 + c, 4000.0 + c});
    analysis::CrosstabMatrix table(rows, columns, analysis::CrosstabMatrix::Storage::Dense);
    for (int r = 1; r <= keywords; ++r)
        for (int c = 1; c <= groups; ++c) table.add(r, c, count(rng));
    return table;
}

// With LEXITRAK_HEATMAP_GRIDS set to a folder, each size's percent grid is
// written there as "grid-<keywords>x<groups>.csv" (for timing another
// clustering program on the same data).
void writeGrid(const analysis::HeatPercentGrid& grid)
{
    const char* folder = std::getenv("LEXITRAK_HEATMAP_GRIDS");
    if (!folder) return;
    std::ofstream out(std::string(folder) + "/grid-" + std::to_string(grid.rows) + "x" + std::to_string(grid.columns) +
                      ".csv");
    out.precision(17);
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c) out << grid.at(r, c) << (c + 1 < grid.columns ? ',' : '\n');
}

// Both clusterings of the heat map from the crosstab (rows and columns),
// beside the same clusterings by another program (see above).
void clusterData(benchmark::State& state)
{
    const analysis::CrosstabMatrix table = crosstab(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    writeGrid(analysis::BuildPercentGrid(table, true));
    for (auto _ : state) {
        const analysis::HeatPercentGrid grid = analysis::BuildPercentGrid(table, true);
        const auto rows = analysis::ClusterHeatItems(table.rowNames(), analysis::HeatRowVectors(grid));
        std::vector<std::string> names;
        for (int c = 1; c <= table.columnCount(); ++c) names.push_back(table.column(c).text);
        const auto columns = analysis::ClusterHeatItems(names, analysis::HeatColumnVectors(grid));
        benchmark::DoNotOptimize(rows.leafOrder.data());
        benchmark::DoNotOptimize(columns.leafOrder.data());
    }
}
BENCHMARK(clusterData)->Args({500, 50})->Args({2'000, 100})->Args({4'000, 200})->Unit(benchmark::kMillisecond);

// The plain loop: the upper triangle pair by pair, in double.
std::vector<double> plainCosines(const std::vector<std::vector<double>>& items)
{
    const std::size_t n = items.size();
    std::vector<double> s(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        s[i * n + i] = 1;
        for (std::size_t j = i + 1; j < n; ++j) {
            double dot = 0, a = 0, b = 0;
            for (std::size_t k = 0; k < items[i].size(); ++k) {
                dot += items[i][k] * items[j][k];
                a += items[i][k] * items[i][k];
                b += items[j][k] * items[j][k];
            }
            s[i * n + j] = s[j * n + i] = a > 0 && b > 0 ? dot / std::sqrt(a * b) : 0;
        }
    }
    return s;
}

std::vector<std::vector<double>> rowVectors(int keywords, int groups)
{
    return analysis::HeatRowVectors(analysis::BuildPercentGrid(crosstab(keywords, groups), true));
}

void similarities(benchmark::State& state)
{
    const auto items = rowVectors(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<double> got = analysis::CosineSimilarityValues(items);
    const std::vector<double> plain = plainCosines(items);
    double gap = 0;
    for (std::size_t k = 0; k < got.size(); ++k) gap = std::max(gap, std::fabs(got[k] - plain[k]));
    if (!(gap <= 1e-8)) state.SkipWithError(("differs from the plain loop by " + std::to_string(gap)).c_str());
    state.counters["difference"] = gap;
    for (auto _ : state) {
        const analysis::CosineSimilarities s =
            analysis::CosineSimilarityMatrix(items, {}, static_cast<int>(state.range(2)));
        benchmark::DoNotOptimize(s.defined.data());
    }
}

void plainLoop(benchmark::State& state)
{
    const auto items = rowVectors(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(plainCosines(items).data());
}

// Keywords, groups, and threads (0: one per core).
void similaritySizes(benchmark::internal::Benchmark* b)
{
    for (const int threads : {0, 1})
        b->Args({500, 50, threads})->Args({2'000, 100, threads})->Args({4'000, 200, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(similarities)->Apply(similaritySizes);
BENCHMARK(plainLoop)->Args({500, 50})->Args({2'000, 100})->Args({4'000, 200})->Unit(benchmark::kMillisecond);

void openDialog(benchmark::State& state)
{
    const analysis::CrosstabMatrix table = crosstab(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        app::HeatMapSource source;
        source.table = table;
        for (int c = 1; c <= table.columnCount(); ++c) source.headers.push_back("Group " + std::to_string(c));
        source.caseOccurrence = true;
        app::HeatMapDialog dialog(std::move(source));
        dialog.Build();
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.grab().toImage().constBits());
    }
}
BENCHMARK(openDialog)->Args({500, 50})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return benchqt::runBenchmarks(argc, argv); }
