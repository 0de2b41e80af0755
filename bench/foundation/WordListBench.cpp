// Speed of the word list in the counting run: AddWordCount over a text whose
// words follow a Zipf-like distribution, on a sorted and on an unsorted list;
// and the lists a run makes at its end: its distinct words added with their
// records, given their collation keys (on one thread, and on up to eight),
// sorted, and each looked up once (as the frequency table does).
#include "foundation/WordList.h"

#include <benchmark/benchmark.h>

#include <random>
#include <set>

namespace {

std::vector<std::string> makeTokens(int vocabulary, int tokens)
{
    std::mt19937 rng(1);
    std::vector<std::string> words;
    for (int i = 0; i < vocabulary; ++i) {
        std::string w;
        for (int n = 3 + rng() % 8; n > 0; --n) w += static_cast<char>('a' + rng() % 26);
        words.push_back(w);
    }
    std::vector<double> weights;
    for (int i = 1; i <= vocabulary; ++i) weights.push_back(1.0 / i);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::vector<std::string> out;
    for (int i = 0; i < tokens; ++i) out.push_back(words[pick(rng)]);
    return out;
}

void countWords(benchmark::State& state)
{
    const auto tokens = makeTokens(static_cast<int>(state.range(0)), 1'000'000);
    for (auto _ : state) {
        TN_StringList list(state.range(1) != 0);
        int caseNo = 0;
        for (std::size_t i = 0; i < tokens.size(); ++i) list.AddWordCount(tokens[i], caseNo += (i % 200 == 0), 1.0);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tokens.size()));
}

void makeList(benchmark::State& state)
{
    std::mt19937 rng(2);
    std::vector<std::string> distinct;
    std::set<std::string> seen;
    while (static_cast<std::int64_t>(distinct.size()) < state.range(0)) {
        std::string w;
        for (int n = 3 + rng() % 9; n > 0; --n) w += static_cast<char>('A' + rng() % 26);
        if (seen.insert(w).second) distinct.push_back(w);
    }
    for (auto _ : state) {
        std::vector<std::pair<std::string_view, ItemRecord>> items;
        items.reserve(distinct.size());
        for (const std::string& w : distinct) items.emplace_back(w, ItemValues{});
        TN_StringList list(false);
        list.AddObjects(std::move(items));
        list.MakeKeys(static_cast<int>(state.range(1)));
        list.SetSorted(true);
        int found = 0;
        for (const std::string& w : distinct) found += list.IndexOf(w) >= 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(makeList)->Args({80000, 1})->Args({80000, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(countWords)->Args({20000, 1})->Args({20000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
