// The list keeps each occurrence as its positions in the field's text and
// cuts the contexts when a row is read: the rows must read exactly as the
// contexts cut at search time did, for every context setting, and the sort
// (key prefixes made on several threads, ties settled by whole keys) must
// give the order of a plain stable sort by whole keys.
#include "engine/KwicContext.h"
#include "engine/KwicList.h"
#include "engine/Tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using namespace engine;

namespace {

// ---- the contexts as the search used to cut them, plainly -------------------

std::string plainMarks(std::string_view s, bool marks)
{
    // Each line break becomes one separator. A CR LF pair counts as a single break, while a lone
    // CR or a lone LF counts on its own, so "a\r\rb" gets two separators. Tabs become blanks, and
    // every other byte passes through unchanged, so characters of several bytes stay whole.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            // Skipping the LF after a CR takes CR LF as one break; without the skip it would give
            // two separators.
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            // With marks on, a break becomes a blank, the paragraph mark and a blank; with marks
            // off it becomes one blank.
            out += marks ? " \xC2\xB6 " : " ";
        } else {
            out += s[i] == '\t' ? ' ' : s[i];
        }
    }
    return out;
}

// True for the bytes of the form 10xxxxxx, which in UTF-8 never start a character; the cutters
// below step over them so that a cut never splits a character.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string_view plainLast(std::string_view s, std::size_t n)
{
    // Walks back n characters rather than n bytes. Each step moves one byte back, then back over
    // continuation bytes to the lead byte. For example, "a\xC3\xA9" with n = 1 goes from 3 to 2,
    // then to 1, and returns the two-byte character. If n exceeds the count, i stops at 0 and the
    // whole string is returned.
    std::size_t i = s.size();
    for (std::size_t k = 0; k < n && i > 0; ++k) {
        --i;
        while (i > 0 && continuation(s[i])) --i;
    }
    return s.substr(i);
}

std::string_view plainFirst(std::string_view s, std::size_t n)
{
    // Moves forward n characters, each step passing a lead byte and its continuation bytes, so the
    // prefix ends on a character boundary; a shorter string is returned whole.
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) {
        ++i;
        while (i < s.size() && continuation(s[i])) ++i;
    }
    return s.substr(0, i);
}

KwicContexts plainContexts(std::string_view text, std::size_t start, std::size_t end, bool memo,
                           const KwicContextSettings& settings, const Tokenizer& tokenizer)
{
    // Both sides are first bounded to four times the longest context in characters, so the cutters
    // below work on a small window even in a very long field.
    const std::string_view left(TrimContext(plainLast(text.substr(0, start), 4 * KwicContextMax)));
    const std::string_view right = plainFirst(text.substr(end), 4 * KwicContextMax);
    const bool marks = settings.paragraphMarks;
    KwicContexts c;
    switch (settings.delimiter) {
    case KwicDelimiter::Paragraph:
        // Paragraphs are cut only in memo fields, at the raw CR and LF before any marks are
        // applied. A field that is not a memo falls through and keeps the whole windows, as with
        // no delimiter.
        if (memo) {
            c.before = ContextBefore(left, "\r\n", "");
            c.after = ContextAfter(right, "\r\n", "");
            break;
        }
        [[fallthrough]];
    case KwicDelimiter::None:
        c.before = left;
        c.after = TrimContext(right);
        break;
    case KwicDelimiter::Sentences:
        // The left side is marked before it is cut while the right side is cut raw. The rows must
        // follow this order, since a period before a line break bounds a sentence differently once
        // marks stand in the text.
        c.before = ContextBefore(plainMarks(left, marks), ".?!", " ");
        c.after = ContextAfter(right, ".?!", " ");
        break;
    case KwicDelimiter::UserDefined:
        c.before = ContextBefore(plainMarks(left, marks), "/", "");
        c.after = ContextAfter(right, "/", "");
        break;
    case KwicDelimiter::WordWindow:
        // A word window takes windowWords words on each side with the caller's tokenizer;
        // withinSentence then cuts those windows back at a sentence end.
        c.before = LeftContextWords(plainMarks(left, marks), settings.windowWords, tokenizer);
        c.after = RightContextWords(right, settings.windowWords, tokenizer);
        if (settings.withinSentence) {
            c.before = ContextBefore(c.before, ".?!", " ");
            c.after = ContextAfter(c.after, ".?!", " ");
        }
        break;
    }
    // Every branch ends here. Marks are applied, which changes nothing in text already marked
    // since no breaks or tabs are left, and each side is cut to KwicContextMax characters: the
    // left keeps its last characters, the right its first.
    c.before = std::string(plainLast(plainMarks(c.before, marks), KwicContextMax));
    c.after = std::string(plainFirst(plainMarks(c.after, marks), KwicContextMax));
    return c;
}

// ---- random material ----------------------------------------------------------

// Text of words, sentence ends, abbreviations, line breaks of every kind,
// tabs, slashes, brackets and accented letters; some long enough to be cut
// at the longest context.
std::string randomText(std::mt19937& rng, std::size_t words)
{
    static const char* pieces[] = {"good", "service", "Caf\xC3\xA9", "na\xC3\xAFve", "J.",   "approx. two", "wait",
                                   ". ",   "? ",      "!",           "\r\n",         "\r",   "\n",          "\t",
                                   " / ",  "(aside)", "{note}",      "[x]",          "food", "-dash",       "it's"};
    std::string s;
    for (std::size_t i = 0; i < words; ++i) {
        // Pieces are drawn from the seeded generator, so a seed gives the same text in every run;
        // a blank follows each piece.
        s += pieces[rng() % std::size(pieces)];
        s += ' ';
    }
    return s;
}

// Every run of ASCII letters: [start, end).
std::vector<std::pair<std::size_t, std::size_t>> letterRuns(const std::string& text)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < text.size();) {
        // Only bytes that isalpha accepts count, so under the default C locale the bytes of an
        // accented letter split a run: "Caf\xC3\xA9" gives the run "Caf".
        if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
        runs.emplace_back(i, j);
        // Jumping to the run's end keeps runs apart and visits each byte once.
        i = j;
    }
    return runs;
}

} // namespace

TEST(KwicRows, ContextsCutOnReadingMatchThePlainCutForEverySetting)
{
    std::mt19937 rng(11);
    std::vector<std::string> texts;
    // Every third text has 600 pieces, so its contexts reach the cuts; the rest have 40.
    for (int t = 0; t < 12; ++t) texts.push_back(randomText(rng, t % 3 == 0 ? 600 : 40));
    int compared = 0;
    for (const bool memo : {false, true}) {
        // Delimiters 0 to 4 are cast to KwicDelimiter; with the other loops this gives 2 * 5 * 2 *
        // 2 * 2 = 80 settings.
        for (int delimiter = 0; delimiter <= 4; ++delimiter) {
            for (const bool marks : {false, true}) {
                for (const int window : {1, 5}) {
                    for (const bool withinSentence : {false, true}) {
                        const KwicContextSettings settings{static_cast<KwicDelimiter>(delimiter), marks, window,
                                                           withinSentence};
                        // The tokenizer options depend on the delimiter (3 and 4 turn on the
                        // fourth and fifth flags). The same options go to the list and to the
                        // plain cutter's tokenizer, so both cut word windows alike.
                        const TokenizerOptions words{false, "_-'", false, delimiter == 3, delimiter == 4, true};
                        const Tokenizer tokenizer(words);
                        KwicList list({"AGE"}, {"A", "B"}, words);
                        list.SetContext(settings);
                        std::vector<KwicContexts> expected;
                        for (std::size_t t = 0; t < texts.size(); ++t) {
                            list.BeginText(texts[t], memo);
                            const auto runs = letterRuns(texts[t]);
                            // A random step of 1 to 7 runs makes occurrences sparse but sometimes
                            // adjacent.
                            for (std::size_t r = 0; r < runs.size(); r += 1 + rng() % 7) {
                                // Some occurrences are phrases of two words.
                                const std::size_t last = std::min(runs.size() - 1, r + (rng() % 4 == 0));
                                // Record t + 1, field index alternating 0 and 1, value t / 4; rows
                                // are compared in the order of adding, because the list is not
                                // sorted.
                                list.AddOccurrence(static_cast<std::int64_t>(t + 1), static_cast<int>(t % 2),
                                                   runs[r].first, runs[last].second, "K", {std::to_string(t / 4)});
                                expected.push_back(plainContexts(texts[t], runs[r].first, runs[last].second, memo,
                                                                 settings, tokenizer));
                            }
                        }
                        ASSERT_EQ(list.RowCount(), static_cast<int>(expected.size()));
                        for (int i = 0; i < list.RowCount(); ++i) {
                            SCOPED_TRACE(testing::Message()
                                         << "delimiter " << delimiter << " marks " << marks << " memo " << memo
                                         << " window " << window << " sentence " << withinSentence << " row " << i);
                            const KwicRow row = list.Row(i);
                            ASSERT_EQ(row.Before, expected[static_cast<std::size_t>(i)].before);
                            ASSERT_EQ(row.After, expected[static_cast<std::size_t>(i)].after);
                            // Columns 1 and 3 of the grid must read exactly as the row's contexts.
                            ASSERT_EQ(list.Cell(1, i), row.Before);
                            ASSERT_EQ(list.Cell(3, i), row.After);
                            ++compared;
                        }
                    }
                }
            }
        }
    }
    // A floor on the rows compared, so a change that stops adding occurrences cannot pass
    // unnoticed.
    EXPECT_GT(compared, 3000);
}

TEST(KwicRows, RowsAsGivenAndRowsCutReadBackWithTheirFieldsAndValues)
{
    KwicList list({"AGE", "CITY"}, {"A", "B"});
    // A row given with its contexts: record 7, values 31 and Oslo, text field index 1.
    list.Add({7, "before it", "Good", "after it", {"31", "Oslo"}, 1});
    list.BeginText("the good food", false);
    list.AddOccurrence(9, 0, 4, 8, "good", {"40", "Rome"});
    list.AddOccurrence(9, 0, 9, 13, "food", {"40", "Rome"});
    ASSERT_EQ(list.RowCount(), 3);
    // Columns are 0 record, 1 before, 2 keyword, 3 after, then one per value (4 AGE, 5 CITY), then
    // the text field named by the row's index.
    EXPECT_EQ(list.Cell(0, 0), "7");
    EXPECT_EQ(list.Cell(1, 0), "before it");
    EXPECT_EQ(list.Cell(3, 0), "after it");
    EXPECT_EQ(list.Cell(5, 0), "Oslo");
    EXPECT_EQ(list.Cell(6, 0), "B");
    // Row 2 ("food", bytes 9 to 13) reads the text before it as its left context.
    EXPECT_EQ(list.Cell(1, 2), "the good");
    EXPECT_EQ(list.Cell(2, 2), "food");
    EXPECT_EQ(list.Cell(4, 2), "40");
    EXPECT_EQ(list.Cell(6, 1), "A");
    EXPECT_EQ(list.RecNo(1), 9);
    EXPECT_EQ(list.Occurrence(0), std::nullopt); // contexts given: no place in a text
    // An occurrence's place is its start byte and length: "food" starts at 9 and is 4 bytes long.
    EXPECT_EQ(list.Occurrence(2), (TextRange{9, 4}));
    // A row past the end gives nullopt.
    EXPECT_EQ(list.Occurrence(3), std::nullopt);
    const auto rows = list.FoundRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].After, "food");
    EXPECT_EQ(rows[1].Values, (std::vector<std::string>{"40", "Rome"}));
    list.Clear();
    EXPECT_EQ(list.RowCount(), 0);
    // After Clear, a cell of a row that is gone reads as an empty string.
    EXPECT_EQ(list.Cell(1, 0), "");
}

// Many rows (the sort then runs on several threads) with many equal and
// long-equal contexts, so that the key prefixes tie and whole keys decide.
TEST(KwicRows, SortGivesTheOrderOfWholeKeysForEveryItem)
{
    std::mt19937 rng(5);
    KwicList list({"AGE", "CITY"}, {"A", "B"});
    std::vector<std::string> texts;
    for (int t = 0; t < 40; ++t) texts.push_back(randomText(rng, 30));
    static const char* cities[] = {"Oslo", "rome", "Rome", "\xC3\x85re", ""};
    int row = 0;
    // Record numbers are row / 3, so three texts share a record; fields alternate between 0 and 1.
    while (list.RowCount() < 10'000) {
        const std::string& text = texts[rng() % texts.size()];
        list.BeginText(text, true);
        const auto runs = letterRuns(text);
        const std::vector<std::string> values = {std::to_string(static_cast<int>(rng() % 7) - 2),
                                                 cities[rng() % std::size(cities)]};
        for (std::size_t r = 0; r < runs.size(); r += 1 + rng() % 5)
            list.AddOccurrence(1 + row / 3, row % 2, runs[r].first, runs[r].second, r % 2 ? "good" : "Good", values);
        // Every 50th text also adds a row given with contexts, so both kinds of row meet in each
        // sort.
        if (++row % 50 == 0) list.Add({row, "given before", "GOOD", "given after", values, 0});
    }
    // For each item, the expected order is a stable sort of row indices by the whole keys the list
    // makes, so equal keys keep the order of adding.
    for (int item = 0; item < KwicSortItemCount(list); ++item) {
        const std::vector<std::string> keys = KwicSortKeys(list, item, nullptr);
        std::vector<int> expected(keys.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&keys](int a, int b) {
            return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
        });
        // Sort must accept every item below KwicSortItemCount.
        ASSERT_TRUE(list.Sort(item));
        EXPECT_EQ(list.Order(), expected) << "item " << item;
    }
}

// A long field keeps only what the contexts of its occurrences can reach:
// rows near its ends and in its middle read as from the whole text, with
// characters of one to four bytes everywhere, and each row still knows where
// its occurrence stands in the whole text.
TEST(KwicRows, LongFieldsKeepWhatTheContextsReach)
{
    std::mt19937 rng(3);
    // The pieces hold characters of one, two, three and four bytes, plus a sentence end, a CR LF
    // break and a slash, so every delimiter finds boundaries.
    static const char* pieces[] = {"word", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", ". ", "\r\n", "/"};
    std::string text;
    // At 120000 bytes the text reaches far beyond any context.
    while (text.size() < 120'000) {
        text += pieces[rng() % std::size(pieces)];
        text += ' ';
    }
    const auto runs = letterRuns(text);
    // The first two runs, two near the middle and the last two: contexts are cut near both ends
    // and inside.
    std::vector<std::size_t> picked = {0, 1, runs.size() / 2, runs.size() / 2 + 3, runs.size() - 2, runs.size() - 1};
    for (int delimiter = 0; delimiter <= 4; ++delimiter) {
        // Marks are on for even delimiters, with a five-word window and no sentence bound.
        const KwicContextSettings settings{static_cast<KwicDelimiter>(delimiter), delimiter % 2 == 0, 5, false};
        const Tokenizer tokenizer;
        for (const bool split : {false, true}) {
            // With `split`, the occurrences are far apart in two fields' worth
            // of text; else all in one.
            KwicList list({}, {"A"});
            list.SetContext(settings);
            std::vector<KwicContexts> expected;
            std::vector<TextRange> places;
            list.BeginText(text, true);
            for (std::size_t k = 0; k < picked.size(); ++k) {
                // With split, the fourth pick starts a new field holding the same text.
                if (split && k == 3) list.BeginText(text, true);
                const auto [start, end] = runs[picked[k]];
                list.AddOccurrence(1, 0, start, end, "W", {});
                expected.push_back(plainContexts(text, start, end, true, settings, tokenizer));
                // The place expected is the start byte and length in the whole text.
                places.push_back({start, end - start});
            }
            // A short field that is not a memo follows, so rows are also read across fields of
            // different sizes.
            list.BeginText("a following field", false);
            list.AddOccurrence(2, 0, 2, 11, "W", {});
            expected.push_back(plainContexts("a following field", 2, 11, false, settings, tokenizer));
            places.push_back({2, 9});
            // The expected values follow the order of adding, so the test relies on sorting by
            // item 0 keeping record 1's rows in that order and record 2's row last.
            ASSERT_TRUE(list.Sort(0));
            for (int i = 0; i < list.RowCount(); ++i) {
                EXPECT_EQ(list.Occurrence(i), places[static_cast<std::size_t>(i)]) << delimiter << " " << i;
                const KwicRow row = list.FoundRow(i);
                EXPECT_EQ(row.Before, expected[static_cast<std::size_t>(i)].before) << delimiter << " " << i;
                EXPECT_EQ(row.After, expected[static_cast<std::size_t>(i)].after) << delimiter << " " << i;
            }
        }
    }
}
