// Outline model costs at dictionary size: about 50,000 nodes.
#include "foundation/OutlineModel.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// 1,000 categories of 5 sub-categories of 9 entries: 51,000 lines.
std::string dictionary()
{
    std::string file;
    for (int c = 0; c < 1000; ++c) {
        file += "CATEGORY " + std::to_string(c) + "\r\n";
        for (int s = 0; s < 5; ++s) {
            file += "\tSUB " + std::to_string(s) + "\r\n";
            for (int e = 0; e < 9; ++e) file += "\t\tWORD" + std::to_string(c * 100 + s * 10 + e) + " (1)\r\n";
        }
    }
    return file;
}

void LoadDictionary(benchmark::State& state)
{
    const std::string file = dictionary();
    for (auto _ : state) {
        foundation::OutlineModel outline;
        outline.LoadFromBytes(file);
        benchmark::DoNotOptimize(outline.ItemCount());
    }
}
BENCHMARK(LoadDictionary)->Unit(benchmark::kMillisecond);

void SaveDictionary(benchmark::State& state)
{
    foundation::OutlineModel outline;
    outline.LoadFromBytes(dictionary());
    for (auto _ : state) benchmark::DoNotOptimize(outline.SaveToBytes());
}
BENCHMARK(SaveDictionary)->Unit(benchmark::kMillisecond);

// Adds an entry under a random category, then reads a random item: the
// pattern of a dictionary being edited while it is shown.
void EditAndLookUp(benchmark::State& state)
{
    foundation::OutlineModel outline;
    outline.LoadFromBytes(dictionary());
    outline.FullExpand();
    std::mt19937 random(1);
    for (auto _ : state) {
        const int count = outline.ItemCount();
        outline.AddChild(1 + static_cast<int>(random() % static_cast<unsigned>(count)), "NEW (1)");
        benchmark::DoNotOptimize(outline.Items(1 + static_cast<int>(random() % static_cast<unsigned>(count))));
        benchmark::DoNotOptimize(
            outline.NodeAtRow(static_cast<int>(random() % static_cast<unsigned>(outline.VisibleCount()))));
    }
}
BENCHMARK(EditAndLookUp)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
