// Result grid costs at 100,000 rows: filling the cells, and scrolling the view
// (each step paints one screen of rows).
#include "bench/common/QtBench.h"
#include "widgets/StringGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <cstdlib>

namespace {

// Row 0 is never filled, so the data rows run from 1 to kRows and the model is given kRows + 1
// rows.
constexpr int kRows = 100000;

// Column 0 gets "WORD<r>", and columns 1 to 6 get r % 997 + c; for row 1000, column 2 holds 3 + 2
// = 5. BeginUpdate and EndUpdate bracket all 700,000 SetCell calls.
void fill(widgets::StringGridModel& m)
{
    m.BeginUpdate();
    m.SetColCount(7);
    m.SetRowCount(kRows + 1);
    for (int r = 1; r <= kRows; ++r) {
        m.SetCell(0, r, QStringLiteral("WORD%1").arg(r));
        for (int c = 1; c < 7; ++c) m.SetCell(c, r, QString::number(r % 997 + c));
    }
    m.EndUpdate();
}

void FillGrid(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh model on each iteration, so every pass times a first fill of empty cells rather
        // than an overwrite.
        widgets::StringGridModel m;
        fill(m);
        benchmark::DoNotOptimize(m.RowCount());
    }
}
BENCHMARK(FillGrid)->Unit(benchmark::kMillisecond);

void ScrollGrid(benchmark::State& state)
{
    // The grid and its contents are built once, before scrollAndPaint takes the state and runs the
    // timed loop.
    widgets::StringGrid grid;
    fill(*grid.Grid());
    benchqt::scrollAndPaint(grid, state);
}
BENCHMARK(ScrollGrid)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return benchqt::runBenchmarks(argc, argv); }
