/*
 * Builds the keyword frequency grid and reorders the word list. FillFrequencyGrid reads each
 * word's frequency, cases and text on several threads, then adds the totals up on one thread in
 * list order. It picks the total that "% SHOWED" is taken of from the Show index, and copies the
 * selected words into one string that the rows address by offset and length. cell() formats a
 * row's numbers only when asked, through format(). The sort functions reorder the word list itself
 * through TN_StringList's field and sort calls.
 */
#include "engine/FrequencyTable.h"

#include "foundation/WordList.h"
#include "platform/Cores.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace engine {

// Indexed like cell()'s columns; column 0 holds the words and has an empty header.
const char* const kFrequencyHeaders[7] = {"", "FREQUENCY", "% SHOWED", "% PROCESSED", "% TOTAL", "NB CASES", "% CASES"};

FrequencyFormats FrequencyFormats::withPercentDecimals(int pctDecimals)
{
    FrequencyFormats f;
    // Out-of-range counts are clamped: 5 gives "%3.3f%%" and 0 gives "%3.1f%%"; "%%" prints a
    // literal percent sign.
    f.PercentFormat = "%3." + std::to_string(std::clamp(pctDecimals, 1, 3)) + "f%%";
    return f;
}

FrequencyFormats FrequencyFormats::withDecimals(int pctDecimals, int freqDecimals)
{
    FrequencyFormats f = withPercentDecimals(pctDecimals);
    // Starts from the percent format, so both are set; freqDecimals 2 gives "%3.2f" and -1 gives
    // "%3.0f".
    f.FreqFormat = "%3." + std::to_string(std::clamp(freqDecimals, 0, 3)) + "f";
    return f;
}

namespace {

// The formats are the program's own (FrequencyFormats), never user text.
// The usual "%3.Nf" and "%3.Nf%%" are laid out without the printf machinery
// (the same exact decimal rounding); others go through snprintf.
std::string format(const std::string& fmt, double value)
{
    const std::size_t size = fmt.size();
    // The fast path takes only a 5-character "%3.Nf" or a 7-character "%3.Nf%%" with a single
    // digit N, and a finite value below 1e15, so the fixed digits fit in the buffer.
    if ((size == 5 || size == 7) && fmt.compare(0, 3, "%3.") == 0 && fmt[3] >= '0' && fmt[3] <= '9' && fmt[4] == 'f' &&
        (size == 5 || fmt.compare(5, 2, "%%") == 0) && std::isfinite(value) && std::fabs(value) < 1e15) {
        char digits[400];
        // With a precision, fixed to_chars rounds exactly, as printf does.
        const auto r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, fmt[3] - '0');
        if (r.ec == std::errc()) {
            const auto length = static_cast<std::size_t>(r.ptr - digits);
            // Left padding to width 3 matches printf's minimum width: 5 under "%3.0f" gives "5",
            // padded to "  5"; 12.345 under "%3.1f%%" gives "12.3", then "12.3%".
            std::string out(length < 3 ? 3 - length : 0, ' ');
            out.append(digits, length);
            if (size == 7) out += '%';
            return out;
        }
    }
    char buf[64];
    // snprintf returns the length it would have written, so the result is cut to the 63 characters
    // the buffer holds; a negative return gives "".
    const int n = std::snprintf(buf, sizeof buf, fmt.c_str(), value);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

// A zero total gives 0% instead of dividing by zero.
double percent(double part, double whole) { return whole != 0 ? part / whole * 100.0 : 0.0; }

} // namespace

std::string_view FrequencyGrid::word(std::size_t row) const
{
    // at() throws std::out_of_range past the last row; the blank row has offset 0 and length 0, so
    // it gives an empty view.
    const Row& r = rows_.at(row);
    return std::string_view(words_).substr(r.wordAt, r.wordLength);
}

std::string FrequencyGrid::cell(std::size_t row, int column) const
{
    const Row& r = rows_.at(row);
    // The blank row is empty in every column.
    if (r.blank) return {};
    const FrequencyFormats& fm = formats_;
    switch (column) {
    case 0: return std::string(word(row));
    case 1: return format(fm.FreqFormat, r.frequency);
    // Column 2 is taken of the Show-dependent base, column 3 of all words' total, and column 4 of
    // the words processed.
    case 2: return format(fm.PercentFormat, percent(r.frequency, base_));
    case 3: return format(fm.PercentFormat, percent(r.frequency, nonExcluded_));
    case 4: return format(fm.PercentFormat, percent(r.frequency, processed_));
    // Cases are shown as the nearest whole number, with no format.
    case 5: return std::to_string(static_cast<long long>(std::nearbyint(r.cases)));
    case 6: return format(fm.PercentFormat, percent(r.cases, caseCount_));
    default: return {};
    }
}

std::vector<std::string> FrequencyGrid::row(std::size_t row) const
{
    std::vector<std::string> cells;
    cells.reserve(7);
    for (int column = 0; column < 7; ++column) cells.push_back(cell(row, column));
    return cells;
}

std::string elapsedText(double seconds)
{
    const auto e = static_cast<long long>(std::nearbyint(std::max(0.0, seconds)));
    // Only more than 60 seconds switches to minutes: 60 stays "60s" and 75 gives "1m15s"; negative
    // input counts as 0.
    if (e > 60) return std::to_string(e / 60) + "m" + std::to_string(e % 60) + "s";
    return std::to_string(e) + "s";
}

FrequencyGrid FillFrequencyGrid(const FrequencyInput& in, FrequencyTotals& totals)
{
    const int n = in.WordList.Count();
    // Whether a word is a keyword: looked up in the keyword list's own index
    // (a copy of its words would take megabytes on a large count). An empty
    // keyword list takes every word.
    const std::vector<int> keywordIndex = in.KeywordList.Empty() ? std::vector<int>(static_cast<std::size_t>(n), 0)
                                                                 : in.WordList.IndexesIn(in.KeywordList, in.threads);
    // The frequencies and cases are gathered side by side (each is a read
    // from the list's records), then the frequencies added up in list order.
    const int threads = std::clamp(in.threads, 1, 64);
    std::vector<double> frequency(static_cast<std::size_t>(n));
    std::vector<double> cases(static_cast<std::size_t>(n));
    std::vector<std::string_view> words(static_cast<std::size_t>(n));
    // Each range writes only the indexes from..to-1 of the three vectors.
    platform::onRanges(frequency.size(), threads, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const int index = static_cast<int>(i);
            in.WordList.ReadAhead(index);
            frequency[i] = in.WordList.GetField(index, 1);
            cases[i] = in.WordList.GetField(index, 2);
            // These are views into the word list; the rows below copy the words into words_, so
            // the grid keeps them after the list changes.
            words[i] = in.WordList[index];
        }
    });
    std::vector<bool> isIncluded(static_cast<std::size_t>(n));
    // Reset at every fill. The sums are made on one thread in list order, so the totals do not
    // depend on the thread count.
    totals = {};
    for (int i = 0; i < n; ++i) {
        const double f = frequency[static_cast<std::size_t>(i)];
        totals.NonExcludedTotal += f;
        // An index of 0 or more means the word is in the keyword list; an empty keyword list gives
        // 0 for every word.
        if (keywordIndex[static_cast<std::size_t>(i)] >= 0) {
            isIncluded[static_cast<std::size_t>(i)] = true;
            totals.IncludedTotal += f;
            ++totals.DistinctWordCount;
        }
    }

    FrequencyGrid grid;
    double base = totals.NonExcludedTotal;
    // Show 1 takes the included total; Show 2 takes the leftover. For example, a total of 100 with
    // 70 included gives a base of 30.
    if (in.Show == 1) base = totals.IncludedTotal;
    else if (in.Show == 2) base = totals.NonExcludedTotal - totals.IncludedTotal;
    grid.formats_ = in.formats;
    grid.base_ = base;
    grid.nonExcluded_ = totals.NonExcludedTotal;
    grid.processed_ = in.WordsProcessed;
    grid.caseCount_ = in.CaseCount;
    // Only Show 1 or 2 with a zero base gets the single blank row, with wordIndex -1; Show 0 with
    // nothing in it just has no rows.
    const bool emptyRow = (in.Show == 1 || in.Show == 2) && base == 0;
    if (emptyRow) {
        FrequencyGrid::Row blank;
        blank.blank = true;
        grid.rows_.push_back(blank);
        grid.wordIndex.push_back(-1);
    } else {
        const std::size_t shown = static_cast<std::size_t>(in.Show == 0   ? n
                                                           : in.Show == 1 ? totals.DistinctWordCount
                                                                          : n - totals.DistinctWordCount);
        // Only a reservation; the test below decides which rows are kept.
        grid.rows_.reserve(shown);
        grid.wordIndex.reserve(shown);
        for (int i = 0; i < n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if ((in.Show == 1 && !isIncluded[k]) || (in.Show == 2 && isIncluded[k])) continue;
            FrequencyGrid::Row r;
            // The offset is taken before the append, so it points at this word's first byte in
            // words_.
            r.wordAt = static_cast<std::uint32_t>(grid.words_.size());
            r.wordLength = static_cast<std::uint32_t>(words[k].size());
            r.frequency = frequency[k];
            r.cases = cases[k];
            grid.words_.append(words[k]);
            grid.rows_.push_back(r);
            // Maps each row back to its place in WordList.
            grid.wordIndex.push_back(i);
        }
    }
    grid.elapsedSeconds = in.elapsedSeconds;
    // The blank row that stands in for an empty selection is not a row shown.
    const std::size_t shownRows = emptyRow ? 0 : grid.size();
    // "Unique" counts every word in the list, whatever Show selects.
    grid.status = "Shown: " + std::to_string(shownRows) + "  Unique: " + std::to_string(n) + "/" +
                  std::to_string(static_cast<long long>(in.WordsProcessed)) +
                  "  Time: " + elapsedText(in.elapsedSeconds);
    return grid;
}

// ---- orders ------------------------------------------------------------------------

void SortRowsAlphabetically(TN_StringList& WordList) { WordList.SetSorted(true); }

void SortRowsByColumn(TN_StringList& WordList, int column, bool ascending) { WordList.SortByField(column, ascending); }

void SortRowsDictionaryOrder(TN_StringList& WordList, const TN_StringList& KeywordList)
{
    std::unordered_map<std::string, double> order;
    order.reserve(static_cast<std::size_t>(KeywordList.Count()));
    // emplace keeps the first place when a keyword appears twice.
    for (int k = 0; k < KeywordList.Count(); ++k) order.emplace(KeywordList[k], KeywordList.GetField(k, 5));
    // Words missing from the keyword list get the keyword count as their place.
    const double last = KeywordList.Count();
    for (int i = 0; i < WordList.Count(); ++i) {
        const auto it = order.find(WordList[i]);
        WordList.SetField(i, 5, it != order.end() ? it->second : last);
    }
    // Ascending, so the lowest dictionary place comes first.
    WordList.SortByField(5, true);
}

void SortRowsByEnding(TN_StringList& WordList)
{
    // Characters, not bytes, are reversed, so that a word's last letter leads
    // even when it takes several bytes.
    WordList.SetSorted(false);
    for (int i = 0; i < WordList.Count(); ++i) WordList.SetString(i, foundation::reverseCharacters(WordList[i]));
    WordList.Sort();
    // Restores each word; the list keeps the order its reversed form had.
    for (int i = 0; i < WordList.Count(); ++i) WordList.SetString(i, foundation::reverseCharacters(WordList[i]));
}

void SortWordList(TN_StringList& WordList, const TN_StringList& KeywordList, int order)
{
    switch (order) {
    case 0: SortRowsAlphabetically(WordList); break;
    // Frequency and cases are sorted descending, largest first.
    case 1: SortRowsByColumn(WordList, 1, false); break;
    case 2: SortRowsByColumn(WordList, 2, false); break;
    case 3: SortRowsDictionaryOrder(WordList, KeywordList); break;
    case 4: SortRowsByEnding(WordList); break;
    default: break;
    }
}

std::pair<std::string, std::string> UpdateSortCaptions(int show)
{
    // Only Show 1 gets the keyword captions; 0, 2 and any other index get "Word".
    if (show == 1) return {"Keyword", "Keyword ending"};
    return {"Word", "Word ending"};
}

} // namespace engine
