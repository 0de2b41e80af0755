// Speed of the concept maps at the window's limit of 5,000 items: a whole 2D
// and 3D map with the window's defaults (random start, tolerance 10^-6, at most
// 500 iterations), which must finish within 30 s on one core, and the RSQ climb.
#include "analysis/MultidimensionalScaling.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// Dissimilarities between 0 and 1 as a clustering leaves them: distances of
// points in a few dimensions, with noise, scaled to the largest.
analysis::Dissimilarities dissimilarities(int n)
{
    std::mt19937 rng(17);
    std::normal_distribution<double> g;
    std::vector<double> p(static_cast<std::size_t>(n) * 4);
    for (double& v : p)
        v = g(rng);
    analysis::Dissimilarities d(n);
    double biggest = 0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) {
                const double t = p[static_cast<std::size_t>(i) * 4 + k] - p[static_cast<std::size_t>(j) * 4 + k];
                s += t * t;
            }
            const double v = std::sqrt(s) * (1 + 0.2 * g(rng));
            d.set(i, j, std::abs(v));
            biggest = std::max(biggest, std::abs(v));
        }
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j)
            d.set(i, j, d.get(i, j) / biggest);
    return d;
}

void map(benchmark::State& state, int dims, bool classic = false)
{
    const int n = static_cast<int>(state.range(0));
    const analysis::Dissimilarities delta = dissimilarities(n);
    analysis::MapOptions options;
    options.dims = dims;
    options.seed = 4711;
    options.classic = classic;
    analysis::MapRandom random;
    for (auto _ : state) {
        analysis::Configuration config;
        const analysis::MapResult result = analysis::ComputeMap(delta, options, random, config);
        benchmark::DoNotOptimize(result.stress);
        state.counters["stress"] = result.stress;
        state.counters["iterations"] = result.iterations;
    }
}
void map2D(benchmark::State& state) { map(state, 2); }
void map3D(benchmark::State& state) { map(state, 3); }
BENCHMARK(map2D)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
// The classical start adds power iterations on a full n x n matrix (up to 1000
// per pair: close leading eigenvalues converge slowly), so it is shown at 1,000.
void map2DClassical(benchmark::State& state) { map(state, 2, true); }
BENCHMARK(map2DClassical)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(map3D)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One RSQ pass (the coarsest step) from a random configuration.
void rsqPass(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const analysis::Dissimilarities delta = dissimilarities(n);
    for (auto _ : state) {
        state.PauseTiming();
        analysis::Configuration x(n, 2);
        analysis::MapRandom random(5);
        analysis::RandomStart(x, random);
        state.ResumeTiming();
        analysis::RsqClimb climb(delta, x);
        std::int32_t moves = 0;
        climb.pass(5.0 / 3, 0.0001, moves, {});
        state.counters["R"] = climb.r();
    }
}
BENCHMARK(rsqPass)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
