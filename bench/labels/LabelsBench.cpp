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

void BM_SpreadLabels(benchmark::State& state)
{
    const auto requests = points(static_cast<int>(state.range(0)), 330);
    const QRectF plot(0, 0, 1000, 700);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::chart::PlaceLabels(requests, plot));
}
BENCHMARK(BM_SpreadLabels)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_CrowdedLabels(benchmark::State& state)
{
    const auto requests = points(static_cast<int>(state.range(0)), 40);
    const QRectF plot(0, 0, 1000, 700);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::chart::PlaceLabels(requests, plot));
}
BENCHMARK(BM_CrowdedLabels)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
