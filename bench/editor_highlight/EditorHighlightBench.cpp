// The text editor's highlighting: a 1 MB memo against a dictionary of 5,000
// entries (500 of them with wildcards, 200 phrases) in 50 categories, all of
// it highlighted (target: under 0.5 s); and typing one character, which must
// highlight only the block it changed.
#include "app/editor/KeywordHighlighter.h"
#include "bench/common/QtBench.h"
#include "engine/TextHighlight.h"
#include "foundation/WordList.h"

#include <benchmark/benchmark.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <random>
#include <string>
#include <vector>

namespace {

// Built once and shared: a random vocabulary, 50 categories, dictionary entries drawn from that
// vocabulary with each one given a random category, and about 1 MB of text from the same words, so
// entries occur in it.
struct Fixture {
    std::vector<std::string> vocabulary;
    TN_StringList entries{false, TDuplicates::dupAccept};
    TN_StringList keywords{false};
    QString memo;

    Fixture()
    {
        // A fixed seed makes every run build the same fixture.
        std::mt19937 rng(11);
        auto word = [&] {
            std::string w;
            // Words of 3 to 10 lowercase letters.
            const int n = 3 + static_cast<int>(rng() % 8);
            for (int i = 0; i < n; ++i) w += static_cast<char>('a' + rng() % 26);
            return w;
        };
        for (int i = 0; i < 20000; ++i) vocabulary.push_back(word());
        for (int k = 0; k < 50; ++k) {
            const int i = keywords.Add("CATEGORY" + std::to_string(k));
            keywords.SetField(i, 3, -2147483643);
            keywords.SetField(i, 4, 0x00FF0000);
        }
        auto upper = [](std::string s) {
            // Shifts each letter by the 'a' to 'A' offset, which is correct only for lowercase
            // letters a to z; every word it gets comes from the vocabulary.
            for (char& c : s) c = static_cast<char>(c - 'a' + 'A');
            return s;
        };
        auto add = [&](const std::string& entry) {
            const int i = entries.Add(entry);
            entries.SetItemText(i, "CATEGORY" + std::to_string(rng() % 50));
        };
        // 4,300 plain words, 500 wildcard prefixes and 200 phrases make the 5,000 entries.
        for (int i = 0; i < 4300; ++i) add(upper(vocabulary[rng() % vocabulary.size()]));
        for (int i = 0; i < 500; ++i) {
            // A prefix of 3 or 4 letters.
            std::string p = upper(vocabulary[rng() % vocabulary.size()].substr(0, 3 + rng() % 2));
            // Every fifth prefix ends in "?*" and the rest in "*", which gives 100 and 400 of the
            // 500.
            add(i % 5 == 0 ? p + "?" + "*" : p + "*");
        }
        for (int i = 0; i < 200; ++i)
            add(upper(vocabulary[rng() % vocabulary.size()]) + "_" + upper(vocabulary[rng() % vocabulary.size()]));

        // About 1 MB of text in paragraphs of about 500 characters.
        std::string text;
        std::string paragraph;
        while (text.size() < 1'000'000) {
            // Frequent words more often: the square of a uniform draw.
            const double u = std::uniform_real_distribution<double>(0, 1)(rng);
            // Squaring biases the draw towards the front of the vocabulary: u = 0.5 gives index
            // 0.25 * 19,999, about 4,999, so half the draws fall in the first quarter.
            paragraph += vocabulary[static_cast<std::size_t>(u * u * (vocabulary.size() - 1))];
            // About one word in twelve is followed by a comma.
            paragraph += rng() % 12 == 0 ? ", " : " ";
            if (paragraph.size() > 500) {
                text += paragraph + "\n";
                paragraph.clear();
            }
        }
        memo = QString::fromStdString(text);
    }
};

const Fixture& fixture()
{
    // Made on the first call, so the fixture's cost falls outside every timed loop.
    static const Fixture f;
    return f;
}

// The whole memo highlighted: the plan built and every block marked.
void highlightMemo(benchmark::State& state)
{
    const Fixture& f = fixture();
    QPlainTextEdit memo;
    memo.setPlainText(f.memo);
    auto* highlighter = new app::KeywordHighlighter(memo.document());
    for (auto _ : state) {
        // The plan is rebuilt inside the timed loop, so its build time is part of each pass.
        highlighter->plan().build(f.entries, f.keywords, {});
        // The counter is reset on each pass, so the blocks counter reports a single full pass.
        highlighter->resetCount();
        highlighter->rehighlight();
    }
    state.counters["blocks"] = static_cast<double>(highlighter->blocksHighlighted());
    state.counters["bytes"] = static_cast<double>(f.memo.size());
}
BENCHMARK(highlightMemo)->Unit(benchmark::kMillisecond)->Iterations(3);

// The marks alone (no document), block by block.
void planMemo(benchmark::State& state)
{
    const Fixture& f = fixture();
    const std::string text = f.memo.toStdString();
    engine::HighlightPlan plan;
    // Built once before the loop, so only the per-line highlighting is timed.
    plan.build(f.entries, f.keywords, {});
    std::vector<engine::HighlightMark> marks;
    std::size_t marked = 0;
    for (auto _ : state) {
        marked = 0;
        // Each line's returned state is passed into the next line, and it starts empty again on
        // each pass.
        engine::BlockState s;
        for (std::size_t from = 0; from < text.size();) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos) end = text.size();
            s = plan.highlight(std::string_view(text).substr(from, end - from), s, marks);
            marked += marks.size();
            from = end + 1;
        }
    }
    // Reports the mark count of the last pass.
    state.counters["marks"] = static_cast<double>(marked);
}
BENCHMARK(planMemo)->Unit(benchmark::kMillisecond)->Iterations(3);

// One typed character in the middle of the memo: the blocks highlighted for it.
void typeOneCharacter(benchmark::State& state)
{
    const Fixture& f = fixture();
    QPlainTextEdit memo;
    memo.setPlainText(f.memo);
    auto* highlighter = new app::KeywordHighlighter(memo.document());
    highlighter->plan().build(f.entries, f.keywords, {});
    highlighter->rehighlight();
    // The block halfway through the memo, with the cursor at the end of its first word.
    QTextCursor cursor(memo.document()->findBlockByNumber(memo.document()->blockCount() / 2));
    cursor.movePosition(QTextCursor::EndOfWord);
    // Reset after the full rehighlight, so the count covers only the typed characters.
    highlighter->resetCount();
    long long keys = 0;
    for (auto _ : state) {
        cursor.insertText("x");
        ++keys;
    }
    // Blocks highlighted divided by keys typed.
    state.counters["blocks_per_key"] =
        static_cast<double>(highlighter->blocksHighlighted()) / static_cast<double>(keys);
}
BENCHMARK(typeOneCharacter)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return benchqt::runBenchmarks(argc, argv); }
