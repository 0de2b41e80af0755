// Laying out the labels of a map: a few hundred words spread over the plot,
// and thousands crowded round its centre (most of them end up hidden).
#include "platform/LabelPlacement.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using platform::chart::LabelRequest;

std::vector<LabelRequest> points(int n, double spread)
{
    std::vector<LabelRequest> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double angle = i * 2.39996;
        const double radius = spread * std::sqrt((i + 0.5) / n);
        LabelRequest r;
        r.anchor = QPointF(500 + radius * std::cos(angle), 350 + radius * std::sin(angle));
        r.marker = QSizeF(5, 5);
        r.label = QSizeF(30 + (i % 7) * 9, 14);
        r.mass = 1.0 / (1 + i);
        out.push_back(r);
    }
    return out;
}

// Arguments: the number of labels, the radius (pixels) of the disc their
// points fill: 330 spreads them over the plot, 40 crowds them in its centre.
void BM_PlaceLabels(benchmark::State& state)
{
    const auto requests = points(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)));
    const QRectF plot(0, 0, 1000, 700);
    for (auto _ : state) benchmark::DoNotOptimize(platform::chart::PlaceLabels(requests, plot));
}
BENCHMARK(BM_PlaceLabels)
    ->Args({100, 330})
    ->Args({400, 330})
    ->Args({300, 40})
    ->Args({3000, 40})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
