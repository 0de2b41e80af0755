#pragma once
// Builds the crosstab table from the per-case data: keywords by other
// keywords, by cases, by the values of one crosstab variable, or by the text
// fields; and the cell percentages of the table's display choices.

#include "analysis/CrosstabMatrix.h"
#include "analysis/PerCaseData.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace analysis {

// What the columns are (the "With:" choice).
enum class CrossKind {
    OtherKeywords, // "<other keywords>"
    CaseNumbers,   // "<cases number>"
    Variable,      // one crosstab variable
    TextFields,    // "<variables>": the text fields
};

struct CrossOptions {
    CrossKind kind = CrossKind::OtherKeywords;
    int variable = 0; // 0-based crosstab variable, for CrossKind::Variable
    // "Case occurrence": a cell counts cases (once per keyword, case and
    // column); otherwise "Keyword frequency": a cell sums frequencies.
    bool caseOccurrence = false;
    // How cells are held; by default sparse for the cases and for large
    // tables, dense otherwise.
    std::optional<CrosstabMatrix::Storage> storage;
};

// The table's columns for a choice, in column order:
// - other keywords: `rows`, as they are;
// - cases: every counted case's record number, ascending, with its words;
// - a variable: its distinct values over the counted cases, in column order,
//   with the cases and words having each, keeping only values that some
//   occurrence of a keyword among `rows` has;
// - text fields: "1" to the number of text fields, each with every case.
std::vector<ColumnValue> crosstabColumns(const PerCaseData& data, std::span<const std::string> rows,
                                         const CrossOptions& options);

// The table with `rows` (the keyword list in its order at build time; a
// keyword without per-case data keeps a row of zeros). Cells:
// - other keywords: over every case holding both keywords a and b (a = b
//   included), cell (a, b) adds frequency(a) x frequency(b), or 1 with case
//   occurrence, the frequencies summed over the case's text fields;
// - every other choice: the keyword's frequency in the column's cases, or the
//   number of those cases having it (for text fields, of cases having it in
//   that field).
CrosstabMatrix buildCrosstab(const PerCaseData& data, std::span<const std::string> rows, const CrossOptions& options);

// The "Display:" choices.
enum class CellDisplay {
    Count,
    RowPercent,      // of the row's sum
    ColumnPercent,   // of the column's sum
    TotalPercent,    // of the table's sum
    WordPercent,     // "Percent of total words": of the column's words
    CasePercent,     // "Percent of cases": of all counted cases
    CategoryPercent, // of the cases having the column's value
};

// The percentages of one display choice over a table (which must outlive it).
class CellPercentages {
public:
    CellPercentages(const CrosstabMatrix& table, CellDisplay display, double caseCount);
    // 100 x cell / base. None for a cell that rounds to 0 (it shows empty)
    // and when the base is 0 (the cell shows its count).
    std::optional<double> percent(int row, int col) const;

private:
    const CrosstabMatrix& table_;
    CellDisplay display_;
    double caseCount_;
    std::vector<double> rowSums_;
    std::vector<double> columnSums_;
    double total_ = 0;
};

} // namespace analysis
