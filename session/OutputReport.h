#pragma once
// The report to the host, "LEXITRAK.OUT": a header with the analysis options,
// the word-count statistics and the sections the user picked in the output
// dialog (frequency table, dendrogram, crosstab, keyword-in-context list).
//
// Window-free: the sections are made from plain inputs (an options snapshot,
// the counts of the last run, the result grids as shown) and the whole report
// is written at once through a temporary file in the same folder, so the host
// never reads a partial report.
//
// Column rules that keep every number whole: a frequency or crosstab value
// wider than its 7 characters widens its column (on that page, for every row);
// a keyword-in-context case number wider than 6 widens its column; the
// statistics values are never cut.

#include "platform/SafeFile.h"
#include "session/Choices.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemModel;

namespace engine {
struct CountState;
struct Options;
} // namespace engine

namespace session {

// A result grid as shown: row 0 the header row, column 0 the labels. Rows may
// be shorter than the widest; missing cells read as "".
struct ReportGrid {
    std::vector<std::vector<std::string>> Rows;

    int RowCount() const { return static_cast<int>(Rows.size()); }
    int ColCount() const;
    const std::string& Cell(int col, int row) const;
};

// The cells of a table model: its horizontal header as row 0, then its rows.
ReportGrid GridFromModel(const QAbstractItemModel& model);

// The counts of the last counting run that the statistics block reports.
struct ReportCounts {
    long long WordsProcessed = 0;
    long long CaseCount = 0;
    long long ExcludedCount = 0;
    long long ChangedCount = 0;
    double IncludedTotal = 0;
    double NonExcludedTotal = 0;
    long long DistinctWordCount = 0;
    double ElapsedTime = 0; // seconds
};
ReportCounts ReportCountsOf(const engine::CountState& state);

// What the user ticked in the output dialog.
struct OutputChoices {
    bool SaveFrequencyMatrix = true;
    bool SaveCrossMatrix = true;
    bool SaveKwic = true;
    bool SaveLexitrak = true; // the statistics block
    bool OutputDendrogram = false;
};

// ---- the sections, as lines (no line ends) ---------------------------------------

// "KEYWORD FREQUENCY ANALYSIS: " with the joined text-field names, then the options.
std::vector<std::string> ReportHeader(const std::string& textFields, const engine::Options& options);

// " Word Count Statistics" and its five lines.
std::vector<std::string> WordCountStatistics(const ReportCounts& counts);

// A grid as a paged text table: 15 data columns a page, the label column
// repeated; a non-empty Subtitle is written under every page heading.
std::vector<std::string> GridToReport(const ReportGrid& grid, const std::string& Title,
                                      const std::string& Subtitle = {});

// The keyword-in-context grid as a fixed-width listing: case number, left
// context, keyword (case-folded as the analysis folds words), right context,
// then every further column (crosstab variables, text field) centred in its width.
std::vector<std::string> WriteKwicToOutput(const ReportGrid& grid, const std::string& Title, bool foldToUpper,
                                           const std::string& Subtitle = {});

// ---- the whole report -------------------------------------------------------------

struct OutputReport {
    std::string TextFields; // the command line's text-field names joined without separator
    const engine::Options* Options = nullptr;
    ReportCounts Counts;
    OutputChoices Choices;

    // The frequency table (WordGrid) and its title.
    std::optional<ReportGrid> Frequency;
    std::string FrequencyTitle;
    // The dendrogram's text, written under the heading " Dendrogram" (the
    // clustering provides it; empty gives the heading alone).
    std::vector<std::string> Dendrogram;
    // The crosstab (CrossGrid) as shown, with its statistic columns; none
    // when no crosstab was built.
    std::optional<ReportGrid> Crosstab;
    std::string CrosstabTitle;
    // The keyword-in-context list (KwicGrid); none when no list was made.
    std::optional<ReportGrid> Kwic;
    std::string KwicTitle;
    // Written in place of the list when a list was made but is left out
    // (it came from an earlier count): why it is missing.
    std::string KwicLeftOut;
};

// The report's lines: the header and statistics, then each chosen section
// after an empty line.
std::vector<std::string> OutputReportLines(const OutputReport& report);
// The file's bytes: the lines each ended by CR LF, in the Windows code page
// cp1252 (what the host reads) while it holds every character of them; else
// in UTF-8 after its byte-order mark, so that no character is lost.
std::string OutputReportBytes(const OutputReport& report);

// The parts of a report that hold characters cp1252 cannot hold, so that the
// output dialog can say, for the sections ticked, that the report will be
// written in UTF-8.
struct ReportBeyondCp1252 {
    bool header = false; // the text-field names or the options (file names)
    bool frequency = false;
    bool dendrogram = false;
    bool crosstab = false;
    bool kwic = false;        // the list
    bool kwicLeftOut = false; // the line written when the list is left out
    bool kwicMade = false;    // the report has a list
    // Whether the report with these sections ticked is written in UTF-8.
    bool NeedsUtf8(const OutputChoices& choices) const;
};
ReportBeyondCp1252 PartsBeyondCp1252(const OutputReport& report);
// Writes the report whole over `file` (temporary file, then renamed). On
// failure no report is left (an earlier one is removed too).
platform::files::WriteResult WriteOutputReport(const std::filesystem::path& file, const OutputReport& report);

// ---- titles and labels ------------------------------------------------------------

// " Frequency table of " + show + " words sorted by " + order.
std::string FrequencyTitle(const std::string& show, const std::string& order);
// Lexitrak + " by " + CrossWith + " sorted by " + SortTableList + " (" + DisplayStat + ")":
// the output dialog's label under "Current crosstabulation matrix:"; the
// section's title is the same after one blank.
std::string CrosstabLabel(const std::string& lexitrak, const std::string& crossWith, const std::string& order,
                          const std::string& display);
// "Key-Word-in-context for " + keyword + " sorted by " + order.
std::string KwicTitle(const std::string& keyword, const std::string& order);
// The line that stands for a list of `keyword` left out because it was made
// from an earlier count than the report's.
std::string KwicLeftOutLine(const std::string& keyword);

// The output dialog's label under "Current frequency matrix:": show +
// " keywords sorted by " (when Included is shown) or " words sorted by " + order.
std::string FrequencyChoiceLabel(const std::string& show, FrequencyShow shown, const std::string& order);

} // namespace session
