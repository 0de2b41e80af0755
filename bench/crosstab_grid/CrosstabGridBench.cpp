// The Crosstab page's grid over 1,000 keywords by 100,000 cases: showing the
// table (column widths fitted to the headers) and drawing one screen of it.
#include "bench/common/QtBench.h"
#include "app/pages/CrosstabModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <chrono>
#include <random>

namespace {

app::CrosstabContent keywordsByCases(int keywords, int cases)
{
    std::vector<std::string> rows;
    for (int k = 0; k < keywords; ++k) rows.push_back("K" + std::to_string(k));
    std::vector<analysis::ColumnValue> columns;
    for (int c = 1; c <= cases; ++c) columns.push_back({std::to_string(c), static_cast<double>(c), 1, 200});
    app::CrosstabContent content;
    content.table = analysis::CrosstabMatrix(rows, columns, analysis::CrosstabMatrix::Storage::Sparse);
    std::mt19937 rng(3);
    for (int c = 1; c <= cases; ++c)
        for (int e = 0; e < 20; ++e) content.table.add(static_cast<int>(rng() % keywords) + 1, c, 1);
    for (const auto& column : columns) content.headers.push_back(QString::fromStdString(column.text));
    return content;
}

void showTable(benchmark::State& state)
{
    const app::CrosstabContent content = keywordsByCases(1000, static_cast<int>(state.range(0)));
    QTableView view;
    view.resize(1000, 700);
    app::CrosstabModel model;
    view.setModel(&model);
    view.horizontalHeader()->setDefaultSectionSize(50);
    view.show();
    for (auto _ : state) {
        app::CrosstabContent copy;
        copy.table = content.table;
        copy.headers = content.headers;
        model.setContent(std::move(copy));
        app::FitCrosstabColumns(*view.horizontalHeader(), model);
        view.viewport()->repaint();
    }
}
BENCHMARK(showTable)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return benchqt::runBenchmarks(argc, argv); }
