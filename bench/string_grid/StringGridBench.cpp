// Result grid costs at 100,000 rows: filling the cells, and scrolling the view
// (each step paints one screen of rows).
#include "platform/StringGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <cstdlib>

namespace {

constexpr int kRows = 100000;

void fill(platform::StringGridModel& m)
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
        platform::StringGridModel m;
        fill(m);
        benchmark::DoNotOptimize(m.RowCount());
    }
}
BENCHMARK(FillGrid)->Unit(benchmark::kMillisecond);

void ScrollGrid(benchmark::State& state)
{
    platform::StringGrid grid;
    grid.resize(800, 600);
    fill(*grid.Grid());
    grid.show();
    QScrollBar* bar = grid.verticalScrollBar();
    QImage screen(grid.viewport()->size(), QImage::Format_ARGB32);
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step++ * 9973) % bar->maximum());
        grid.viewport()->render(&screen);
    }
}
BENCHMARK(ScrollGrid)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
