/*
 * Checks the line-lemmatising benchmark. LemmatiseLines takes text lines, a lemmatiser built from
 * a rule file, an injected clock and an optional stop callback. It returns the rewritten lines,
 * where each changed word sits, a word count, the elapsed seconds and one sorted row per distinct
 * word. The stop callback receives the lines done and the total, and can end the run early.
 * LemmaBenchRateText turns a count and seconds into the summary text.
 */
#include "engine/LemmaBench.h"
#include "common/ScopedDecisionLog.h"
#include "engine/Lemmatizer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::filesystem::path kData = std::filesystem::path(LEXITRAK_TEST_DATA) / "lemma";

TEST(LemmaBench, ChangedWordsMarkedAndCountedWithTheInjectedClock)
{
    ScopedDecisionLog prompts;
    const TLemmatizer lem((kData / "Small.lem").string());
    ASSERT_TRUE(lem.Usable);
    double now = 10.0;
    const auto clock = [&now] {
        const double t = now;
        // A result of 0.25 seconds shows the clock is read once at the start and once at the end.
        now += 0.25; // start 10.0, end 10.25
        return t;
    };
    // A chr(3) already in the text is copied as it is and marks nothing.
    const std::vector<std::string> lines = {"The cats went running, NEWS!", "cats\x03 Cats went"};
    const engine::LemmaBenchResult r = engine::LemmatiseLines(lines, lem, clock);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], "The cat go run, NEWS!");
    EXPECT_EQ(r.lines[1], "cat\x03 Cat go");
    // Five words come from the first line and three from the second; punctuation and chr(3) add
    // none.
    EXPECT_EQ(r.words, 8);
    EXPECT_DOUBLE_EQ(r.seconds, 0.25);
    // The lemmas are marked where they stand in the output.
    std::vector<std::string> marked;
    // Each changed entry gives a line index, a start offset and a length into the output lines.
    for (const auto& c : r.changed) marked.push_back(r.lines[c.line].substr(c.start, c.length));
    EXPECT_EQ(marked, (std::vector<std::string>{"cat", "go", "run", "cat", "Cat", "go"}));

    // One row per distinct word or word=lemma pair, in sorted order.
    struct Expect {
        const char* original;
        const char* substituted;
        int freq;
    };
    // Rows sort by bytes, so capitalised words come before lower-case ones; unchanged words have
    // an empty substitution.
    const std::vector<Expect> rows = {{"Cats", "Cat", 1}, {"NEWS", "", 1},       {"The", "", 1},
                                      {"cats", "cat", 2}, {"running", "run", 1}, {"went", "go", 2}};
    ASSERT_EQ(r.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(r.rows[i].original, rows[i].original);
        EXPECT_EQ(r.rows[i].substituted, rows[i].substituted);
        EXPECT_EQ(r.rows[i].freq, rows[i].freq) << rows[i].original;
        EXPECT_EQ(r.rows[i].length, std::string(rows[i].original).size());
    }
    // Row 4 is "running", and inverted holds its letters reversed.
    EXPECT_EQ(r.rows[4].inverted, "gninnur");
}

TEST(LemmaBench, RateOrCountAndSeconds)
{
    struct Case {
        long words;
        double seconds;
        const char* text;
    };
    // Above 1000 words with nonzero seconds the text is words / seconds * 60 with thousands
    // separators, e.g. 1201 / 0.024 * 60 = 3,002,500. Otherwise it is the count and the seconds to
    // two places.
    const std::vector<Case> cases = {
        {12, 0.5, "12 in 0.50"},
        {1000, 2.0, "1000 in 2.00"}, // the rate only above 1000 words
        {1001, 1.0, "60,060 words per minute"},
        {2500000, 3.0, "50,000,000 words per minute"},
        {5000, 0.0, "5000 in 0.00"}, // a run too fast to time: no division by zero
        {3, 0.0, "3 in 0.00"},
        {1201, 0.024, "3,002,500 words per minute"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::LemmaBenchRateText(c.words, c.seconds), c.text) << c.words;
}

TEST(LemmaBench, StopAfterALineKeepsWhatWasDone)
{
    ScopedDecisionLog prompts;
    const TLemmatizer lem((kData / "Small.lem").string());
    const auto r = engine::LemmatiseLines({"cats", "went", "cats"}, lem, {},
                                          [](std::size_t done, std::size_t) { return done == 2; });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"cat", "go"}));
    EXPECT_EQ(r.words, 2);
}

} // namespace
