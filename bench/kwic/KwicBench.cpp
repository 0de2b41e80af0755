// The keyword-in-context list at 100,000 rows: re-sorting it by each kind of
// key (case number, the words before, the text after, a numeric variable),
// and scrolling the grid that shows it (each step paints one screen of rows).
#include "app/pages/KwicModel.h"
#include "bench/common/QtBench.h"
#include "engine/KwicList.h"
#include "widgets/StringGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <cstdlib>
#include <random>

namespace {

constexpr int kRows = 100000;

const engine::KwicList& list()
{
    static const engine::KwicList l = [] {
        engine::KwicList out({"AGE"}, {"ANSWER"});
        std::mt19937 random(7);
        static const char* words[] = {"the",   "service", "was",  "good", "and",   "staff", "kind",
                                      "food",  "wine",    "wait", "long", "slow",  "cold",  "company",
                                      "value", "we",      "came", "back", "again", "never"};
        const auto text = [&](int n) {
            std::string s;
            for (int i = 0; i < n; ++i) (s += i ? " " : "") += words[random() % 20];
            return s;
        };
        for (int r = 0; r < kRows; ++r)
            out.Add({r / 3 + 1,
                     text(12),
                     random() % 2 ? "good" : "Good",
                     text(12),
                     {std::to_string(static_cast<int>(random() % 90) - 10)},
                     0});
        return out;
    }();
    return l;
}

void SortRows(benchmark::State& state)
{
    engine::KwicList l = list();
    for (auto _ : state) benchmark::DoNotOptimize(l.Sort(static_cast<int>(state.range(0))));
}
// 0 case number, 1 keyword & before, 2 keyword & after, 4 AGE & keyword
BENCHMARK(SortRows)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void ScrollList(benchmark::State& state)
{
    app::KwicModel model;
    model.setList(&list());
    widgets::StringGrid grid(nullptr, &model);
    benchqt::scrollAndPaint(grid, state);
}
BENCHMARK(ScrollList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return benchqt::runBenchmarks(argc, argv); }
