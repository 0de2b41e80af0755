/*
 * Builds the text output report, first as lines and then as bytes. It holds a header of the
 * options, optional word-count statistics, grid sections (frequency, crosstab, keyword-in-context)
 * and dendrogram lines. Grids arrive as ReportGrid, a plain table whose row 0 is the header and
 * column 0 the row labels; GridFromModel fills one from a model's display texts. OutputReportLines
 * picks and joins the sections by the user's OutputChoices, OutputReportBytes encodes them, and
 * WriteOutputReport writes them to a file. PartsBeyondCp1252 and NeedsUtf8 tell, before writing,
 * whether the chosen sections force UTF-8 instead of Windows-1252.
 */
#include "session/OutputReport.h"

#include "engine/CountWords.h"
#include "engine/Options.h"
#include "engine/TextUtils.h"
#include "engine/Tokenizer.h"
#include "foundation/NumberFormat.h"
#include "foundation/Utf8.h"
#include "platform/TextCodec.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace session {

namespace {

// GridToReport puts at most this many data columns on a page; column 0, the labels, repeats on
// every page.
constexpr int kColumnsPerPage = 15;
// Width of the label column in GridToReport; its header is cut to one less, which leaves a blank
// before the first column.
constexpr int kLabelWidth = 15;
// Narrowest data column; a longer trimmed value sets the width to its length plus one.
constexpr int kValueWidth = 7; // a data cell, followed by kValueGap blanks
constexpr int kValueGap = 3;
// Narrowest case-number column in the KWIC listing; a longer trimmed case number widens it.
constexpr int kCaseWidth = 6; // keyword-in-context case number
// Characters of context shown on each side of the keyword.
constexpr int kContextWidth = 35;

// Counts UTF-8 characters by stepping over each sequence, so columns align by character rather
// than byte; "é" (two bytes) counts as one.
int characters(std::string_view s)
{
    int count = 0;
    for (std::size_t i = 0; i < s.size(); i += foundation::utf8SequenceLength(s, i)) ++count;
    return count;
}

// The last `n` characters of s.
std::string lastCharacters(std::string_view s, int n)
{
    // When `n` is at least the length, skip is zero or less and the whole string comes back; for
    // "abcdef" and 4, two characters are skipped, giving "cdef".
    int skip = characters(s) - n;
    std::size_t i = 0;
    for (; skip > 0; --skip) i += foundation::utf8SequenceLength(s, i);
    return std::string(s.substr(i));
}

// The first `n` characters of s.
std::string firstCharacters(std::string_view s, int n)
{
    std::size_t i = 0;
    // Stops at the end of the string too, so a short string comes back whole.
    for (; n > 0 && i < s.size(); --n) i += foundation::utf8SequenceLength(s, i);
    return std::string(s.substr(0, i));
}

// Rounds by the current floating-point mode, which by default sends halves to the even neighbour:
// 2.5 gives 2, 3.5 gives 4.
long long roundEven(double x) { return static_cast<long long>(std::nearbyint(x)); }

// A count left-justified in `width`; a longer one is written whole.
std::string leftCount(long long value, int width)
{
    // Example: 12345 in width 10 is padded to ten characters; an eleven-digit count is kept whole
    // rather than cut.
    const std::string text = std::to_string(value);
    return characters(text) >= width ? text : LeftJustify(text, width);
}

// A value with one decimal, without the blanks around it.
std::string oneDecimal(double value) { return engine::TrimBlanks(FormatNumber(value, 10, 1, false)); }

// A ratio; 0 over nothing.
double ratio(double numerator, double denominator) { return denominator != 0 ? numerator / denominator : 0; }

} // namespace

// ---- grids ---------------------------------------------------------------------------

int ReportGrid::ColCount() const
{
    // Rows may differ in length, so the widest one decides; an empty grid has 0 columns.
    std::size_t cols = 0;
    for (const auto& row : Rows) cols = std::max(cols, row.size());
    return static_cast<int>(cols);
}

const std::string& ReportGrid::Cell(int col, int row) const
{
    // A reference is returned, so cells outside the table refer to this one static empty string
    // instead of a temporary.
    static const std::string empty;
    if (row < 0 || row >= RowCount()) return empty;
    const auto& cells = Rows[static_cast<std::size_t>(row)];
    return col >= 0 && col < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(col)] : empty;
}

ReportGrid GridFromModel(const QAbstractItemModel& model)
{
    // Row 0 takes the horizontal header texts and model row r becomes grid row r + 1, so a model
    // with no rows still yields a header row.
    const int cols = model.columnCount();
    const int rows = model.rowCount();
    ReportGrid grid;
    grid.Rows.resize(static_cast<std::size_t>(rows) + 1);
    auto& header = grid.Rows.front();
    for (int c = 0; c < cols; ++c)
        header.push_back(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    for (int r = 0; r < rows; ++r) {
        auto& cells = grid.Rows[static_cast<std::size_t>(r) + 1];
        cells.reserve(static_cast<std::size_t>(cols));
        for (int c = 0; c < cols; ++c)
            cells.push_back(model.index(r, c).data(Qt::DisplayRole).toString().toStdString());
    }
    return grid;
}

ReportCounts ReportCountsOf(const engine::CountState& state)
{
    ReportCounts c;
    c.WordsProcessed = state.WordsProcessed;
    c.CaseCount = state.CaseCount;
    c.ExcludedCount = state.ExcludedCount;
    c.ChangedCount = state.ChangedCount;
    c.IncludedTotal = state.IncludedTotal;
    c.NonExcludedTotal = state.NonExcludedTotal;
    c.DistinctWordCount = state.DistinctWordCount;
    c.ElapsedTime = state.elapsedSeconds();
    return c;
}

// ---- sections ------------------------------------------------------------------------

std::vector<std::string> ReportHeader(const std::string& textFields, const engine::Options& o)
{
    // The options block names the categorization and exclusion lists, or "None" when inactive,
    // then adds one line per switch that is on; the header ends with a blank line.
    std::vector<std::string> lines{"KEYWORD FREQUENCY ANALYSIS: " + textFields, "", " Options", ""};
    lines.push_back("   Categorization list: " + (o.SubstitutionActive ? o.ChangeL : std::string("None")));
    lines.push_back("    Exclusion list: " + (o.ExclusionActive ? o.ExclusionL : std::string("None")));
    if (o.InBraces) lines.emplace_back("    Words within braces have been excluded");
    if (o.IgnoreBracket) lines.emplace_back("    Words within bracket have been excluded");
    if (o.InBracket) lines.emplace_back("    Only words within square brackets have been included");
    if (o.ProcessNumeric) lines.emplace_back("    Process numeric characters");
    if (!o.ValidChar2.empty()) lines.push_back("    Valid characters: " + o.ValidChar2);
    // SkipSize 17, for example, reads "1/17".
    if (o.SampleOnly) lines.push_back("    Random sample of cases: 1/" + std::to_string(o.SkipSize));
    lines.emplace_back();
    return lines;
}

std::vector<std::string> WordCountStatistics(const ReportCounts& c)
{
    // Each line pairs a count on the left, left-justified in ten characters, with a rate on the
    // right; a ratio over zero cases reads 0. Example: 1000 words in 0.4 seconds gives 2500 words
    // per second.
    const double seconds = c.ElapsedTime;
    // A run too short to time reads 0 words per second.
    const long long perSecond = seconds > 0 ? roundEven(static_cast<double>(c.WordsProcessed) / seconds) : 0;
    const auto cases = static_cast<double>(c.CaseCount);
    return {
        " Word Count Statistics",
        "",
        "          Total words processed: " + leftCount(c.WordsProcessed, 10) +
            "           Number of cases: " + std::to_string(c.CaseCount),
        "           Total words excluded: " + leftCount(c.ExcludedCount, 10) +
            "            Words per case: " + oneDecimal(ratio(static_cast<double>(c.WordsProcessed), cases)),
        "            Total words changed: " + leftCount(c.ChangedCount, 10) +
            " Included words per record: " + oneDecimal(ratio(c.NonExcludedTotal, cases)),
        "           Total words included: " + leftCount(roundEven(c.IncludedTotal), 10) +
            "           Processing time: " + oneDecimal(seconds),
        "      Number of different words: " + leftCount(c.DistinctWordCount, 10) +
            "          Words per second: " + std::to_string(perSecond),
    };
}

std::vector<std::string> GridToReport(const ReportGrid& grid, const std::string& Title, const std::string& Subtitle)
{
    // Only the columns after the labels are paged. Example: 32 data columns give 3 pages, of
    // columns 1–15, 16–30 and 31–32; a grid of labels only, or an empty one, still gives one page.
    const int dataColumns = std::max(grid.ColCount() - 1, 0);
    const int pages = std::max(1, (dataColumns + kColumnsPerPage - 1) / kColumnsPerPage);
    std::vector<std::string> lines;
    for (int page = 1; page <= pages; ++page) {
        // The title opens only the first page, and page headings appear only when there is more
        // than one page; the subtitle repeats on every page.
        if (page == 1) {
            lines.push_back(Title);
            lines.emplace_back();
        }
        if (pages > 1) {
            if (page > 1) lines.emplace_back();
            lines.push_back("    Page " + std::to_string(page) + " of " + std::to_string(pages));
            lines.emplace_back();
        }
        if (!Subtitle.empty()) {
            lines.push_back(" " + Subtitle);
            lines.emplace_back();
        }
        // first and last are grid column numbers, counted past the label column; on the final page
        // last is capped by the number of data columns.
        const int first = (page - 1) * kColumnsPerPage + 1;
        const int last = std::min(page * kColumnsPerPage, dataColumns);
        // A value as wide as the column widens it for every row of the page,
        // so that a blank always stands before it (after the row's label).
        std::vector<int> widths;
        for (int c = first; c <= last; ++c) {
            // Widths come from the data rows only, not row 0: at least kValueWidth, otherwise the
            // longest trimmed value plus one, so a 9-character value makes the column 10 wide.
            int width = kValueWidth;
            for (int r = 1; r < grid.RowCount(); ++r)
                width = std::max(width, characters(engine::TrimBlanks(grid.Cell(c, r))) + 1);
            widths.push_back(width);
        }
        for (int r = 0; r < grid.RowCount(); ++r) {
            // A header keeps its first characters and a blank after them; the
            // labels' header a blank before the first column's header.
            std::string line =
                r == 0 ? RightJustify(firstCharacters(grid.Cell(0, r), kLabelWidth - 1), kLabelWidth - 1) + " "
                       : RightJustify(grid.Cell(0, r), kLabelWidth);
            for (int c = first; c <= last; ++c) {
                const int width = widths[static_cast<std::size_t>(c - first)];
                const std::string cell = engine::TrimBlanks(grid.Cell(c, r));
                // A header is cut to width + 2 characters and centred in width + 3, the span of
                // its value and gap; a data cell is right-justified in width and followed by the
                // gap.
                if (r == 0) line += CenterText(firstCharacters(cell, width + kValueGap - 1), width + kValueGap);
                else line += RightJustify(cell, width) + std::string(kValueGap, ' ');
            }
            lines.push_back(std::move(line));
            // A blank line separates the header row from the data rows.
            if (r == 0) lines.emplace_back();
        }
    }
    return lines;
}

std::vector<std::string> WriteKwicToOutput(const ReportGrid& grid, const std::string& Title, bool foldToUpper,
                                           const std::string& Subtitle)
{
    // Columns are case number, left context, keyword and right context, with any further columns
    // after them; at least four are read, and missing cells are empty.
    const int cols = std::max(grid.ColCount(), 4);
    // Every column as wide as its longest cell (the keyword as written, folded).
    std::vector<int> widths(static_cast<std::size_t>(cols), 0);
    // The keyword column and the columns from 4 on are laid out by these widths, measured over all
    // rows, header included; the keyword is measured after folding, as it is printed.
    int caseWidth = kCaseWidth;
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < cols; ++c) {
            const std::string& cell = grid.Cell(c, r);
            const int n = characters(c == 2 ? engine::FoldCase(cell, foldToUpper) : cell);
            widths[static_cast<std::size_t>(c)] = std::max(widths[static_cast<std::size_t>(c)], n);
            // The case column widens to the longest trimmed case number and never drops below
            // kCaseWidth.
            if (c == 0) caseWidth = std::max(caseWidth, characters(engine::TrimBlanks(cell)));
        }

    std::vector<std::string> lines{Title, ""};
    if (!Subtitle.empty()) {
        lines.push_back(" " + Subtitle);
        lines.emplace_back();
    }
    for (int r = 0; r < grid.RowCount(); ++r) {
        const std::string& caseNo = grid.Cell(0, r);
        // A case number that fits untrimmed is centred as it stands; a longer one is trimmed
        // first, and it then fits because caseWidth covers every trimmed case number.
        std::string line =
            " " + CenterText(characters(caseNo) <= caseWidth ? caseNo : engine::TrimBlanks(caseNo), caseWidth);
        // Only the last 35 characters of the left context, those nearest the keyword, are kept,
        // right-justified so the text ends against the keyword column.
        line += RightJustify(lastCharacters(grid.Cell(1, r), kContextWidth), kContextWidth);
        // The keyword is centred in its widest length plus two, which puts a blank on each side of
        // the longest one.
        line += CenterText(engine::FoldCase(grid.Cell(2, r), foldToUpper), widths[2] + 2);
        line += LeftJustify(grid.Cell(3, r), kContextWidth);
        // Each further column gets a leading blank and its trimmed text centred in its widest
        // length.
        for (int c = 4; c < cols; ++c)
            line += " " + CenterText(engine::TrimBlanks(grid.Cell(c, r)), widths[static_cast<std::size_t>(c)]);
        lines.push_back(std::move(line));
        if (r == 0) lines.emplace_back();
    }
    return lines;
}

// ---- the report ----------------------------------------------------------------------

std::vector<std::string> OutputReportLines(const OutputReport& report)
{
    // Without options the report shows the defaults, which are built once.
    static const engine::Options defaults;
    const engine::Options& options = report.Options ? *report.Options : defaults;
    std::vector<std::string> lines = ReportHeader(report.TextFields, options);
    // Statistics follow the header directly; append puts each later section after a blank line.
    if (report.Choices.SaveLexitrak) {
        const auto statistics = WordCountStatistics(report.Counts);
        lines.insert(lines.end(), statistics.begin(), statistics.end());
    }
    const auto append = [&lines](std::vector<std::string> section) {
        lines.emplace_back();
        lines.insert(lines.end(), std::make_move_iterator(section.begin()), std::make_move_iterator(section.end()));
    };
    if (report.Choices.SaveFrequencyMatrix && report.Frequency)
        append(GridToReport(*report.Frequency, report.FrequencyTitle));
    if (report.Choices.OutputDendrogram) {
        std::vector<std::string> section{" Dendrogram"};
        section.insert(section.end(), report.Dendrogram.begin(), report.Dendrogram.end());
        append(std::move(section));
    }
    if (report.Choices.SaveCrossMatrix && report.Crosstab) append(GridToReport(*report.Crosstab, report.CrosstabTitle));
    // When the KWIC section is not written, because it is not chosen or no list exists, a
    // non-empty left-out line stands in its place.
    if (report.Choices.SaveKwic && report.Kwic)
        append(WriteKwicToOutput(*report.Kwic, report.KwicTitle, options.FoldToUpper));
    else if (!report.KwicLeftOut.empty()) append({report.KwicLeftOut});
    return lines;
}

namespace {

// charactersNotIn lists the characters that have no Windows-1252 form; an empty list means the
// whole text can be converted.
bool holdsAllInCp1252(std::string_view text) { return platform::text::charactersNotIn(text, "cp1252").empty(); }

bool linesBeyondCp1252(const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return !holdsAllInCp1252(l); });
}

} // namespace

std::string OutputReportBytes(const OutputReport& report)
{
    // Lines are joined with CR LF. Text that fits Windows-1252 is written in it; otherwise the
    // UTF-8 text is kept and prefixed with the UTF-8 byte-order mark, EF BB BF.
    std::string text = platform::text::joinLinesCrLf(OutputReportLines(report));
    if (holdsAllInCp1252(text)) return platform::text::utf8ToCp1252(text);
    return "\xEF\xBB\xBF" + text;
}

bool ReportBeyondCp1252::NeedsUtf8(const OutputChoices& choices) const
{
    // A part counts only when OutputReportLines would write it under these choices; in the KWIC
    // place that is the list when chosen and made, otherwise the left-out line.
    return header || (choices.SaveFrequencyMatrix && frequency) || (choices.OutputDendrogram && dendrogram) ||
           (choices.SaveCrossMatrix && crosstab) || ((choices.SaveKwic && kwicMade) ? kwic : kwicLeftOut);
}

ReportBeyondCp1252 PartsBeyondCp1252(const OutputReport& report)
{
    static const engine::Options defaults;
    ReportBeyondCp1252 parts;
    parts.header = linesBeyondCp1252(ReportHeader(report.TextFields, report.Options ? *report.Options : defaults));
    // The sections as they would be written (cut to their columns, the keywords folded).
    if (report.Frequency) parts.frequency = linesBeyondCp1252(GridToReport(*report.Frequency, report.FrequencyTitle));
    parts.dendrogram = linesBeyondCp1252(report.Dendrogram);
    if (report.Crosstab) parts.crosstab = linesBeyondCp1252(GridToReport(*report.Crosstab, report.CrosstabTitle));
    if (report.Kwic)
        parts.kwic = linesBeyondCp1252(WriteKwicToOutput(*report.Kwic, report.KwicTitle,
                                                         (report.Options ? *report.Options : defaults).FoldToUpper));
    parts.kwicLeftOut = !holdsAllInCp1252(report.KwicLeftOut);
    // kwicMade lets NeedsUtf8 tell a chosen but absent list from one that is written.
    parts.kwicMade = report.Kwic.has_value();
    return parts;
}

platform::files::WriteResult WriteOutputReport(const std::filesystem::path& file, const OutputReport& report)
{
    platform::files::WriteResult result;
    // Exceptions from building the bytes or from writing become a failed result carrying their
    // message, so the caller handles a single kind of failure.
    try {
        result = platform::files::writeFileAtomic(file, OutputReportBytes(report));
    } catch (const std::exception& e) {
        result = {false, e.what()};
    }
    if (!result.ok) {
        // After a failure any regular file at `file` is removed; errors while checking or removing
        // are absorbed by ec.
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
    }
    return result;
}

// ---- titles --------------------------------------------------------------------------

std::string FrequencyTitle(const std::string& show, const std::string& order)
{
    // Example: ("all", "frequency") gives " Frequency table of all words sorted by frequency".
    return " Frequency table of " + show + " words sorted by " + order;
}

std::string CrosstabLabel(const std::string& lexitrak, const std::string& crossWith, const std::string& order,
                          const std::string& display)
{
    // Example: ("Words", "Region", "frequency", "percent") gives "Words by Region sorted by
    // frequency (percent)".
    return lexitrak + " by " + crossWith + " sorted by " + order + " (" + display + ")";
}

std::string KwicTitle(const std::string& keyword, const std::string& order)
{
    return "Key-Word-in-context for " + keyword + " sorted by " + order;
}

std::string KwicLeftOutLine(const std::string& keyword)
{
    return "Key-Word-in-context for " + keyword +
           " left out: the list was made before the last count (search again to report it)";
}

std::string FrequencyChoiceLabel(const std::string& show, FrequencyShow shown, const std::string& order)
{
    // Included selects "keywords" and any other value "words": ("All", Included, "frequency")
    // gives "All keywords sorted by frequency".
    return show + (shown == FrequencyShow::Included ? " keywords sorted by " : " words sorted by ") + order;
}

} // namespace session
