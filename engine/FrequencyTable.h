#pragma once
// The keyword frequency table: the rows of the frequency grid made from the
// word list of the last count (one row per word or category: its frequency,
// three percentages, the number of cases and the percentage of cases), the
// status line under it, and the five orders of the word list.
//
// The table is plain data; the main window shows it in its grid.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TN_StringList;

namespace engine {

// Column headers of the grid; the first column holds the words.
extern const char* const kFrequencyHeaders[7];

// printf formats of the grid's numbers.
struct FrequencyFormats {
    std::string FreqFormat = "%3.0f";
    std::string PercentFormat = "%3.1f%%";
    // The formats for a number of decimals of percentages (1..3; the
    // "Percent decimal places" option). Frequencies keep no decimals.
    static FrequencyFormats withPercentDecimals(int pctDecimals);
    // ... and of frequencies (0..3; "Frequency decimal places"), which hold
    // fractions when dictionary entries carry weights.
    static FrequencyFormats withDecimals(int pctDecimals, int freqDecimals);
};

// Totals recomputed from the word list at every fill.
struct FrequencyTotals {
    double NonExcludedTotal = 0; // column 1 over all words
    double IncludedTotal = 0;    // column 1 over the included words
    int DistinctWordCount = 0;   // included words
};

// What the rows are taken from.
struct FrequencyInput {
    const TN_StringList& WordList;
    const TN_StringList& KeywordList; // the included words; all words when empty
    int Show = 1;                     // 0 "All", 1 "Included", 2 "Leftover"
    double WordsProcessed = 0;
    double CaseCount = 0;
    double elapsedSeconds = 0;
    FrequencyFormats formats;
    int threads = 1; // the lists are read on this many threads
};

// The rows shown, taken from the lists when the grid is filled: each row's
// word, frequency and number of cases, with the totals its percentages are
// of. The cells are laid out when they are asked for (a view asks for the
// rows it draws), so a table of any length is filled at once and holds a few
// bytes a row; the lists may change afterwards without changing it.
class FrequencyGrid {
public:
    std::vector<int> wordIndex; // WordList index of each row; -1 for the empty row
    std::string status;         // "Shown: ...  Unique: ...  Time: ..."
    double elapsedSeconds = 0;

    // Rows of the grid without its header row.
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    // Rows of the grid with its fixed header row.
    int rowCount() const { return static_cast<int>(rows_.size()) + 1; }
    // The word of a row ("" in the empty row).
    std::string_view word(std::size_t row) const;
    // Cell `column` (0: the word, 1-6: the numbers) of a row, as the grid
    // shows it; "" beyond the columns.
    std::string cell(std::size_t row, int column) const;
    // The seven cells of a row.
    std::vector<std::string> row(std::size_t row) const;

private:
    friend FrequencyGrid FillFrequencyGrid(const FrequencyInput& input, FrequencyTotals& totals);
    struct Row {
        std::uint32_t wordAt = 0;
        std::uint32_t wordLength = 0;
        double frequency = 0;
        double cases = 0;
        bool blank = false; // the empty row shown when nothing is left to show
    };
    std::vector<Row> rows_;
    std::string words_; // the rows' words one after another
    FrequencyFormats formats_;
    double base_ = 0;        // the total of the rows shown (% SHOWED)
    double nonExcluded_ = 0; // % PROCESSED
    double processed_ = 0;   // % TOTAL
    double caseCount_ = 0;   // % CASES
};

FrequencyGrid FillFrequencyGrid(const FrequencyInput& input, FrequencyTotals& totals);

// Elapsed seconds as the status line shows them: "12s", "60s", "1m15s".
std::string elapsedText(double seconds);

// ---- orders of the word list (SortWordList) ------------------------------------
// 0 "Word": the word order, and the list is sorted again.
void SortRowsAlphabetically(TN_StringList& WordList);
// 1 "Frequency", 2 "Case occurrence": by column 1 or 2, equal values in word order.
void SortRowsByColumn(TN_StringList& WordList, int column, bool ascending);
// 3 "Dictionary Order": by the keyword's place in the dictionary (column 5 of
// KeywordList, copied into column 5 of the word); other words last, in word order.
void SortRowsDictionaryOrder(TN_StringList& WordList, const TN_StringList& KeywordList);
// 4 "Word ending": by the words' characters read from their end.
void SortRowsByEnding(TN_StringList& WordList);
// The order of a SortWordList index (0..4; another index changes nothing).
void SortWordList(TN_StringList& WordList, const TN_StringList& KeywordList, int order);

// Items 0 and 4 of SortWordList for a Show index: "Keyword" and "Keyword
// ending" while only included words are shown, else "Word" and "Word ending".
std::pair<std::string, std::string> UpdateSortCaptions(int show);

} // namespace engine
