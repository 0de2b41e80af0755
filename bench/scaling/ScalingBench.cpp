// Speed of the concept maps at the window's limit of 5,000 items: a whole 2D
// and 3D map with the window's defaults (random start, tolerance 10^-6, at most
// 500 iterations), which must finish within 30 s on one core, also with the
// classical start, and the RSQ climb.
#include "analysis/MultidimensionalScaling.h"
#include "analysis/SubspaceIteration.h"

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
    for (double& v : p) v = g(rng);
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
        for (int j = 0; j < i; ++j) d.set(i, j, d.get(i, j) / biggest);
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
BENCHMARK(map3D)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
// The same with the classical start (the options file's default): a block
// iteration on the full n x n double-centred matrix, then SMACOF.
void map2DClassical(benchmark::State& state) { map(state, 2, true); }
void map3DClassical(benchmark::State& state) { map(state, 3, true); }
BENCHMARK(map2DClassical)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(map3DClassical)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The classical start alone: building the double-centred matrix and its two or
// three leading eigenpairs.
void classicalStart(benchmark::State& state, int dims)
{
    const int n = static_cast<int>(state.range(0));
    const analysis::Dissimilarities delta = dissimilarities(n);
    for (auto _ : state) {
        analysis::Configuration x(n, dims);
        analysis::MapRandom random(5);
        benchmark::DoNotOptimize(analysis::ClassicalStart(delta, x, dims == 2 ? 1000 : 500, 1e-8, random));
    }
}
void classicalStart2D(benchmark::State& state) { classicalStart(state, 2); }
void classicalStart3D(benchmark::State& state) { classicalStart(state, 3); }
BENCHMARK(classicalStart2D)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(classicalStart3D)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The eigen step alone on the double-centred matrix, with its iterations.
void leadingPairs(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    const analysis::Dissimilarities delta = dissimilarities(n);
    const auto N = static_cast<std::size_t>(n);
    std::vector<double> b(N * N);
    std::vector<double> row(N, 0.0);
    double total = 0;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) {
            const double t = delta.get(static_cast<int>(i), static_cast<int>(j));
            b[i * N + j] = -0.5 * t * t;
            row[i] += b[i * N + j];
            total += b[i * N + j];
        }
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            b[i * N + j] += -row[i] / n - row[j] / n + total / (static_cast<double>(n) * n);
    for (auto _ : state) {
        const analysis::SubspaceResult r = analysis::LeadingSymmetricEigenpairs(b, n, k, 1e-8, 1000);
        state.counters["iterations"] = r.iterations;
        state.counters["converged"] = r.converged;
    }
}
BENCHMARK(leadingPairs)->Args({5000, 2})->Args({5000, 3})->Unit(benchmark::kMillisecond)->Iterations(1);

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
