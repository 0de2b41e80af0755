#pragma once
// Saving a result grid as a file: plain text in aligned columns, tab-separated
// text, comma-separated text (RFC 4180), an HTML table, or a spreadsheet
// (.xlsx). The writers take a plain table of texts (row 0 is the header row)
// and know nothing of windows, so every grid of the program (frequencies,
// crosstab, KWIC, phrases, statistics, heat-map lists, co-occurrences) is
// saved the same way. Files are written under a temporary name and renamed.

#include <filesystem>
#include <string>
#include <vector>

class QAbstractItemModel;

namespace session {

// A table of texts: RowCount() rows (row 0 the header row) of ColCount() cells.
class GridSource {
public:
    virtual ~GridSource() = default;
    virtual int RowCount() const = 0;
    virtual int ColCount() const = 0;
    // UTF-8 text of a cell; "" outside the table.
    virtual std::string Cell(int col, int row) const = 0;
};

// Rows held as vectors of texts; short rows read as empty cells.
class StringTable final : public GridSource {
public:
    StringTable() = default;
    explicit StringTable(std::vector<std::vector<std::string>> rows);
    void AddRow(std::vector<std::string> row);
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    int ColCount() const override { return cols_; }
    std::string Cell(int col, int row) const override;

private:
    std::vector<std::vector<std::string>> rows_;
    int cols_ = 0;
};

// A grid model as a table: its horizontal header as row 0, its rows after it
// (display texts).
class ModelTable final : public GridSource {
public:
    explicit ModelTable(const QAbstractItemModel& model) : model_(model) {}
    int RowCount() const override;
    int ColCount() const override;
    std::string Cell(int col, int row) const override;

private:
    const QAbstractItemModel& model_;
};

// The file kinds, numbered as the entries of the save dialog's filter.
enum class GridFileFormat { Text = 1, Tab = 2, Csv = 3, Html = 4, Xlsx = 5 };

// The save dialog's filter, in the prompter's form; entry n is format n.
std::string GridSaveFilter();

// The format and the final name of a chosen file: a known extension (".txt",
// ".tab", ".csv", ".htm", ".html", ".xlsx", any case) selects its format and
// is kept; ".xls" selects the spreadsheet and becomes ".xlsx" (the file is not
// an old-style sheet); any other extension, or none, takes the format of the
// filter entry chosen in the dialog (1 to 5; any other number the first) and
// is replaced by that format's extension.
struct GridFileChoice {
    GridFileFormat Format = GridFileFormat::Text;
    std::filesystem::path Path;
};
GridFileChoice ChooseGridFile(const std::filesystem::path& chosen, int filterIndex);

// Cells are written without the blanks around them (the grids pad numbers).
// The whole file as bytes, for the text formats (UTF-8, CR LF line ends).
// Plain text: every column as wide as its widest cell, numbers right-aligned,
// two blanks between columns, no blanks at line ends. Tab and comma: one line
// per row; a tab-separated cell has its tabs and line breaks turned into
// blanks; a comma-separated cell is quoted when it holds a comma, a quote, a
// line break or blanks at its ends, its quotes doubled. HTML: a page with the
// title and one table, every text escaped, line breaks as <br>.
std::string GridText(const GridSource& grid, GridFileFormat format, const std::string& title = {});

// Writes the grid as `format` to `file` (temporary name, then renamed).
// Spreadsheet cells that are plain decimal numbers are stored as numbers
// shown with the decimals the grid shows ("9.0" stays "9.0"), percents
// ("12.5%") as numbers shown as percents, the header row in bold. Throws
// std::runtime_error with a short sentence on failure; nothing is left at
// `file` then (an earlier file stays as it was).
void WriteGridFile(const GridSource& grid, const std::filesystem::path& file, GridFileFormat format,
                   const std::string& title = {});

// True when `text` is a plain decimal number that a spreadsheet may store as
// a number without changing how it reads ("12", "-3.5", "0.25"; not "007",
// "+3", "1,5", " 3", "1e5", "inf", or more than 15 significant digits).
bool IsPlainNumber(const std::string& text);

} // namespace session
