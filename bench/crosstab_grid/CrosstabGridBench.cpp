// The Crosstab page's grid over 1,000 keywords by 100,000 cases: showing the
// table (column widths fitted to the headers) and drawing one screen of it;
// and the page's first build of the table of 300,000 cases, from the per-case
// data to the grid shown.
#include "analysis/CrosstabBuilder.h"
#include "app/pages/CrosstabModel.h"
#include "bench/common/QtBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <malloc.h>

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

// K keywords over N cases, each case holding 20 keyword entries.
analysis::PerCaseItems perCaseItems(int keywords, int cases)
{
    std::mt19937 rng(2);
    analysis::PerCaseItems items;
    for (int c = 1; c <= cases; ++c) {
        items.add({true, "", c, {std::to_string(rng() % 30)}, 1, 200});
        for (int e = 0; e < 20; ++e) items.add({false, "K" + std::to_string(rng() % keywords), c, {}, 1, 1});
    }
    return items;
}

// What the page does on the first build by case number: the table made in
// fresh pages (the heap's free pages go back to the system first), handed to
// the grid's model with no header texts (the record numbers are labelled
// when drawn), the columns fitted and one screen drawn.
void caseTableShownFirstBuild(benchmark::State& state)
{
    const int cases = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int k = 0; k < 1000; ++k) names.push_back("K" + std::to_string(k));
    const analysis::PerCaseData data(perCaseItems(1000, cases), names, 1, 1);
    QTableView view;
    view.resize(1000, 700);
    app::CrosstabModel model;
    view.setModel(&model);
    view.horizontalHeader()->setDefaultSectionSize(app::CrosstabMinimumColumnWidth);
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        model.setContent({});
        malloc_trim(0);
        state.ResumeTiming();
        app::CrosstabContent content;
        content.table = analysis::buildCrosstab(data, names, {analysis::CrossKind::CaseNumbers, 0, false, {}});
        content.caseCount = data.caseCount();
        model.setContent(std::move(content));
        app::FitCrosstabColumns(*view.horizontalHeader(), model);
        view.viewport()->repaint();
    }
}
BENCHMARK(caseTableShownFirstBuild)->Arg(300'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) { return benchqt::runBenchmarks(argc, argv); }
