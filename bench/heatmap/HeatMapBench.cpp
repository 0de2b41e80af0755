// Opening the heat map of a 500 x 50 crosstab: the percent grid and both
// clusterings alone, and the whole dialog built, shown and painted (the
// target is under 2 s).
#include "analysis/HeatMap.h"
#include "app/HeatMapDialog.h"
#include "bench/common/QtBench.h"

#include <QApplication>

#include <random>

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

void clusterData(benchmark::State& state)
{
    const analysis::CrosstabMatrix table = crosstab(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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
BENCHMARK(clusterData)->Args({500, 50})->Unit(benchmark::kMillisecond)->Iterations(3);

void openDialog(benchmark::State& state)
{
    const analysis::CrosstabMatrix table = crosstab(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        HeatMapSource source;
        source.table = table;
        for (int c = 1; c <= table.columnCount(); ++c) source.headers.push_back("Group " + std::to_string(c));
        source.caseOccurrence = true;
        THeatMapDlg dialog(std::move(source));
        dialog.Build();
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.grab().toImage().constBits());
    }
}
BENCHMARK(openDialog)->Args({500, 50})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return benchqt::runBenchmarks(argc, argv); }
