/*
 * Checks how FillFrequencyGrid turns a word list and a keyword list into rows of text cells,
 * totals and a status line. The fixture refills both lists and calls it with a show choice: 0 for
 * all words, 1 for the words also in the keyword list, 2 for the rest. The tests also cover the
 * cell formats, elapsedText, the SortWordList orders and captions, and that a grid keeps its cells
 * after the lists change. They check that a fill on several threads matches one thread and that
 * cells match printf with the same formats.
 */
#include "engine/FrequencyTable.h"
#include "foundation/WordList.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace engine;

namespace {

// A word list with columns 1 and 2 (and 5 for keywords).
void fill(TN_StringList& list, const std::vector<std::tuple<const char*, double, double>>& rows)
{
    // Clearing first lets one list be refilled between cases; each row's first value becomes the
    // frequency and its second the case count.
    list.Clear();
    for (const auto& [word, f, c] : rows) {
        ItemValues v;
        v.Field[0] = f;
        v.Field[1] = c;
        list.AddObject(word, v);
    }
}

std::vector<std::string> words(const TN_StringList& list) { return list.Lines(); }

// Copies every row so that whole grids can be compared, including after the source lists have
// changed.
std::vector<std::vector<std::string>> cellsOf(const FrequencyGrid& grid)
{
    std::vector<std::vector<std::string>> cells;
    for (std::size_t r = 0; r < grid.size(); ++r) cells.push_back(grid.row(r));
    return cells;
}

struct FrequencyTable : ::testing::Test {
    TN_StringList wordList{true};
    TN_StringList keywords{true};

    // Keeps both the grid and its totals on the fixture so that a test can check the totals of the
    // last fill.
    FrequencyGrid grid(int show, double wordsProcessed, double cases, double seconds = 0)
    {
        FrequencyTotals totals;
        last = FillFrequencyGrid({wordList, keywords, show, wordsProcessed, cases, seconds, {}}, totals);
        this->totals = totals;
        return last;
    }
    FrequencyGrid last;
    FrequencyTotals totals;
};

} // namespace

TEST_F(FrequencyTable, RowsHoldFrequenciesAndPercentages)
{
    // 3 words in 2 of 4 cases, of 10 words read (2 excluded).
    fill(wordList, {{"CAT", 3, 2}, {"DOG", 5, 1}});
    fill(keywords, {{"CAT", 3, 2}});
    const FrequencyGrid all = grid(0, 10, 4);
    ASSERT_EQ(all.size(), 2u);
    // The cells are word, frequency, % shown, % of non-excluded words, % of words read, cases and
    // % cases. 3 of the 8 shown gives 37.5%, 3 of the 8 non-excluded gives 37.5%, 3 of 10 read
    // gives 30.0% and 2 of 4 cases gives 50.0%.
    const std::vector<std::string> cat = {"CAT", "  3", "37.5%", "37.5%", "30.0%", "2", "50.0%"};
    EXPECT_EQ(all.row(0), cat);
    // 8 is the sum of the word list's frequencies, 3 + 5, and 3 is CAT's frequency, the only
    // keyword.
    EXPECT_EQ(totals.NonExcludedTotal, 8);
    EXPECT_EQ(totals.IncludedTotal, 3);
    EXPECT_EQ(totals.DistinctWordCount, 1);

    const FrequencyGrid included = grid(1, 10, 4);
    ASSERT_EQ(included.size(), 1u);
    // With only CAT shown, its 3 is the whole shown total, so this column reads 100.0% while the
    // next still divides by 8.
    EXPECT_EQ(included.cell(0, 2), "100.0%"); // % SHOWED against the included total
    EXPECT_EQ(included.cell(0, 3), "37.5%");
    const FrequencyGrid leftover = grid(2, 10, 4);
    ASSERT_EQ(leftover.size(), 1u);
    EXPECT_EQ(leftover.cell(0, 0), "DOG");
    EXPECT_EQ(leftover.cell(0, 2), "100.0%");
    // Unique is the word list's 2 entries over the 10 words read; only the prefix is compared
    // because the time text follows.
    EXPECT_EQ(leftover.status.rfind("Shown: 1  Unique: 2/10  Time: ", 0), 0u);

    FrequencyTotals t;
    // The fields run word list, keywords, show, words read, cases, seconds and formats. Three
    // percent decimals turn 2 of 4 cases into 50.000%.
    FrequencyInput in{wordList, keywords, 0, 10, 4, 0, FrequencyFormats::withPercentDecimals(3)};
    EXPECT_EQ(FillFrequencyGrid(in, t).cell(0, 6), "50.000%");
    EXPECT_STREQ(kFrequencyHeaders[1], "FREQUENCY");
    EXPECT_STREQ(kFrequencyHeaders[6], "% CASES");
}

// The grid keeps what it showed when the lists change or go after it was
// filled (the window shows it until the next fill).
TEST_F(FrequencyTable, RowsStayAsFilledWhenTheListsChange)
{
    // A word longer than a short string buffer checks that the grid holds its own text. The long
    // word sorts before CAT, so it is row 0.
    fill(wordList, {{"CAT", 3, 2}, {"A-LONGER-WORD-THAN-SIXTEEN-BYTES", 5, 1}});
    const FrequencyGrid before = grid(0, 10, 4);
    const std::vector<std::vector<std::string>> shown = cellsOf(before);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0][0], "A-LONGER-WORD-THAN-SIXTEEN-BYTES");
    EXPECT_EQ(before.word(1), "CAT");
    // A column past the seventh returns an empty cell rather than throwing, unlike a row past the
    // end.
    EXPECT_EQ(before.cell(1, 7), "");
    fill(wordList, {{"DOG", 1, 1}});
    wordList.Clear();
    EXPECT_EQ(cellsOf(before), shown);
    EXPECT_THROW(before.cell(2, 0), std::out_of_range);
}

TEST_F(FrequencyTable, FrequencyDecimalsShowWeightedFrequencies)
{
    // Weighted entries give fractional frequencies: 3804.5 of 10000 words.
    fill(wordList, {{"HALF", 3804.5, 3}});
    const struct {
        int decimals;
        const char* frequency;
    } cases[] = {{0, "3804"}, {1, "3804.5"}, {2, "3804.50"}, {3, "3804.500"}, {7, "3804.500"}};
    for (const auto& c : cases) {
        FrequencyTotals t;
        const FrequencyInput in{wordList, keywords, 0, 10000, 4, 0, FrequencyFormats::withDecimals(1, c.decimals)};
        const std::vector<std::string> row = FillFrequencyGrid(in, t).row(0);
        EXPECT_EQ(row[1], c.frequency) << c.decimals;
        // The percentage follows its own format whatever the frequency decimals: 3804.5 of 10000
        // is 38.045, shown with one decimal as 38.0%.
        EXPECT_EQ(row[4], "38.0%") << c.decimals; // the percentage of the same 3804.5
    }
    // withDecimals takes the percent decimals first and the frequency decimals second.
    EXPECT_EQ(FrequencyFormats::withDecimals(2, 1).FreqFormat, "%3.1f");
    EXPECT_EQ(FrequencyFormats::withDecimals(2, 1).PercentFormat, "%3.2f%%");
}

TEST_F(FrequencyTable, WithoutKeywordsEveryWordIsIncluded)
{
    fill(wordList, {{"A", 1, 1}, {"B", 2, 1}});
    // With an empty keyword list, show 1 includes both words.
    EXPECT_EQ(grid(1, 3, 1).size(), 2u);
    const FrequencyGrid leftover = grid(2, 3, 1);
    ASSERT_EQ(leftover.size(), 1u);
    // An empty selection still yields one row of seven empty cells with word index -1. rowCount
    // counts the header, so it is 2.
    EXPECT_EQ(leftover.row(0), std::vector<std::string>(7));
    EXPECT_EQ(leftover.wordIndex[0], -1);
    EXPECT_EQ(leftover.rowCount(), 2);
}

// The status counts the words shown: the blank row of an empty selection is none.
TEST_F(FrequencyTable, StatusCountsTheWordsShownNotTheBlankRow)
{
    const struct {
        std::vector<std::tuple<const char*, double, double>> words;
        int show;
        int gridRows; // with the header row
        const char* status;
    } cases[] = {
        {{}, 0, 1, "Shown: 0  Unique: 0/0  Time: 0s"},
        {{}, 1, 2, "Shown: 0  Unique: 0/0  Time: 0s"},
        {{}, 2, 2, "Shown: 0  Unique: 0/0  Time: 0s"},
        {{{"A", 1, 1}, {"B", 2, 1}}, 2, 2, "Shown: 0  Unique: 2/3  Time: 0s"},
        {{{"A", 1, 1}, {"B", 2, 1}}, 1, 3, "Shown: 2  Unique: 2/3  Time: 0s"},
    };
    for (const auto& c : cases) {
        fill(wordList, c.words);
        // Words read is 0 for the empty lists so that Unique reads 0/0.
        const FrequencyGrid shown = grid(c.show, c.words.empty() ? 0 : 3, 1);
        // Show 0 on an empty list has only the header row, while shows 1 and 2 add the blank row.
        EXPECT_EQ(shown.rowCount(), c.gridRows) << c.status;
        EXPECT_EQ(shown.status, c.status) << c.show;
    }
}

TEST_F(FrequencyTable, StatusLineShowsTheTime)
{
    fill(wordList, {{"A", 1, 1}});
    EXPECT_EQ(grid(0, 7, 1, 75).status, "Shown: 1  Unique: 1/7  Time: 1m15s");
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{12, "12s"}, {60, "60s"}, {60.4, "60s"}, {61, "1m1s"}, {0, "0s"}, {3600, "60m0s"}};
    for (const auto& c : cases) EXPECT_EQ(elapsedText(c.seconds), c.text) << c.seconds;
}

TEST_F(FrequencyTable, OrdersOfTheWordList)
{
    // The frequencies and cases differ so that each order is visible. Field 5 of a keyword gives
    // its dictionary position: ZEBRA 0, RUNNING 1.
    fill(wordList, {{"RUNNING", 1, 1}, {"SINGING", 3, 2}, {"ZEBRA", 3, 1}, {"APPLE", 2, 3}});
    fill(keywords, {{"ZEBRA", 0, 0}, {"RUNNING", 0, 0}});
    keywords.SetField(keywords.IndexOf("ZEBRA"), 5, 0);
    keywords.SetField(keywords.IndexOf("RUNNING"), 5, 1);

    SortWordList(wordList, keywords, 1);
    // Order 1 puts higher frequencies first; SINGING and ZEBRA tie at 3.
    EXPECT_EQ(words(wordList), (std::vector<std::string>{"SINGING", "ZEBRA", "APPLE", "RUNNING"}));
    EXPECT_FALSE(wordList.Sorted());
    SortWordList(wordList, keywords, 2);
    // Order 2 puts more cases first; RUNNING and ZEBRA tie at 1.
    EXPECT_EQ(words(wordList), (std::vector<std::string>{"APPLE", "SINGING", "RUNNING", "ZEBRA"}));
    SortWordList(wordList, keywords, 3); // keywords in dictionary order, then the rest in word order
    EXPECT_EQ(words(wordList), (std::vector<std::string>{"ZEBRA", "RUNNING", "APPLE", "SINGING"}));
    // Order 4 compares the reversed words: ARBEZ, ELPPA, GNIGNIS, GNINNUR.
    SortWordList(wordList, keywords, 4); // GNIGNIS before GNINNUR
    EXPECT_EQ(words(wordList), (std::vector<std::string>{"ZEBRA", "APPLE", "SINGING", "RUNNING"}));
    // GetField column 1 is the first stored value, the frequency.
    EXPECT_EQ(wordList.GetField(wordList.IndexOf("SINGING"), 1), 3); // records travel with their words
    SortWordList(wordList, keywords, 0);
    EXPECT_EQ(words(wordList), (std::vector<std::string>{"APPLE", "RUNNING", "SINGING", "ZEBRA"}));
    EXPECT_TRUE(wordList.Sorted());

    // Endings are compared by characters: "É" ends CAFÉ, not one of its bytes.
    fill(wordList, {{"CAFÉ", 1, 1}, {"CAFA", 1, 1}, {"CAFZ", 1, 1}});
    SortRowsByEnding(wordList);
    EXPECT_EQ(words(wordList), (std::vector<std::string>{"CAFA", "CAFÉ", "CAFZ"}));

    EXPECT_EQ(UpdateSortCaptions(1), std::make_pair(std::string("Keyword"), std::string("Keyword ending")));
    EXPECT_EQ(UpdateSortCaptions(0), std::make_pair(std::string("Word"), std::string("Word ending")));
}

// Rows laid out on several threads, more threads than rows among them, are
// the rows of one thread in the same order, for each choice of what is shown.
TEST_F(FrequencyTable, RowsOnSeveralThreadsAreTheRowsOfOne)
{
    std::vector<std::tuple<const char*, double, double>> rows;
    std::vector<std::string> names;
    // Multiplying by 7919 modulo 1000 gives 57 distinct names out of list order. Every name exists
    // before the next loop takes c_str pointers into the vector, so no pointer is left dangling by
    // reallocation.
    for (int i = 0; i < 57; ++i) names.push_back("W" + std::to_string(i * 7919 % 1000));
    // Weights whose sum depends on the order they are added in.
    for (int i = 0; i < 57; ++i) rows.emplace_back(names[std::size_t(i)].c_str(), i * 0.1 + 1.0 / (i + 3), i % 5 + 1);
    fill(wordList, rows);
    // The first 20 rows are keywords, leaving 37 others.
    fill(keywords, {rows.begin(), rows.begin() + 20});
    double inListOrder = 0;
    // The reference total adds the frequencies in list order, which the one-thread fill must
    // reproduce exactly.
    for (int i = 0; i < wordList.Count(); ++i) inListOrder += wordList.GetField(i, 1);
    for (const int show : {0, 1, 2}) {
        FrequencyTotals one;
        // The last field is the thread count; 64 is more threads than the 57 rows.
        const FrequencyGrid expected = FillFrequencyGrid({wordList, keywords, show, 900, 60, 0, {}, 1}, one);
        ASSERT_EQ(expected.size(), show == 0 ? 57u : show == 1 ? 20u : 37u);
        EXPECT_EQ(one.NonExcludedTotal, inListOrder);
        for (const int threads : {2, 5, 64}) {
            FrequencyTotals t;
            const FrequencyGrid got = FillFrequencyGrid({wordList, keywords, show, 900, 60, 0, {}, threads}, t);
            EXPECT_EQ(cellsOf(got), cellsOf(expected)) << show << " " << threads;
            EXPECT_EQ(got.wordIndex, expected.wordIndex);
            EXPECT_EQ(t.IncludedTotal, one.IncludedTotal);
            EXPECT_EQ(t.NonExcludedTotal, one.NonExcludedTotal);
        }
    }
}

// The cells against printf with the same formats, over every number of
// decimals: halfway cases in binary (0.125, 2.5), values just below and
// above them, tiny and negative values, negative zero, a value too wide for
// three places, and large ones.
TEST(FrequencyCells, NumbersAreLaidOutAsPrintfLaysThemOut)
{
    const double values[] = {0,      -0.0,   0.125,  0.375,    2.5,        3.5,        1.005,   0.0005,
                             0.9995, 99.995, -1.25,  1e-9,     123456.789, 1e14 + 0.5, 7.0 / 3, 100,
                             12.345, 0.05,   1234.5, 999.9995, -0.0004,    5e-324,     2.675,   1e15 + 1};
    for (int pct = 1; pct <= 3; ++pct)
        for (int freq = 0; freq <= 3; ++freq) {
            const FrequencyFormats formats = FrequencyFormats::withDecimals(pct, freq);
            for (const double v : values) {
                TN_StringList list(true);
                ItemValues item;
                item.Field[0] = v; // frequency
                item.Field[1] = 4; // cases
                list.AddObject("W", item);
                TN_StringList none(true);
                const FrequencyInput in{list, none, 0, 100, 400, 0, formats};
                FrequencyTotals totals;
                const std::vector<std::string> row = FillFrequencyGrid(in, totals).row(0);
                char expected[64];
                std::snprintf(expected, sizeof expected, formats.FreqFormat.c_str(), v);
                EXPECT_EQ(row[1], expected) << v << " " << formats.FreqFormat;
                std::snprintf(expected, sizeof expected, formats.PercentFormat.c_str(), v / 100 * 100.0);
                EXPECT_EQ(row[4], expected) << v << " " << formats.PercentFormat; // % TOTAL of 100 words
            }
        }
}
