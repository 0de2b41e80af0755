#pragma once
// Shared pieces of the benchmarks that measure widgets: the entry point (an
// offscreen application object) and scrolling a grid while painting it.

#include "widgets/StringGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <cstdlib>

namespace benchqt {

// Scrolls the shown grid to scattered places, painting the viewport each time.
inline void scrollAndPaint(widgets::StringGrid& grid, benchmark::State& state)
{
    grid.resize(800, 600);
    grid.show();
    QScrollBar* bar = grid.verticalScrollBar();
    QImage screen(grid.viewport()->size(), QImage::Format_ARGB32);
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step++ * 9973) % bar->maximum());
        grid.viewport()->render(&screen);
    }
}

inline int runBenchmarks(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchqt
