#pragma once
// The crosstab's table: keywords by columns (other keywords, cases, the values
// of a crosstab variable, or the text fields). The table keeps its own row
// names and column values, so that re-sorting the keyword list afterwards
// cannot mislabel its rows in a chart, a heat map or a correspondence
// analysis. Cells are held densely, or sparsely for the wide keyword-by-case
// table (a keyword occurs in few of many cases).
//
// Rows and columns are numbered from 1, like every matrix of the statistics
// code; an index outside the table raises std::out_of_range.

#include "foundation/Matrices.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace analysis {

// The number that a column value's text stands for: blanks around, an
// optional sign, digits with at most one decimal point (the locale's
// separator is read too), an optional exponent. Anything else is no number.
std::optional<double> parseValueNumber(std::string_view text);

// One table column: the value as it was met in the data, the number it
// stands for (columns of keywords and non-numeric values have none), and the
// counts of the counted cases having the value.
struct ColumnValue {
    std::string text;
    std::optional<double> number;
    double cases = 0; // counted cases having the value
    double words = 0; // words read in those cases (0: not kept)
};

// A column value for a value text of the data: trimmed, with its number. An
// empty value stands for -9, the code of a value not given.
ColumnValue makeColumnValue(std::string_view text);

// Column order: numbers ascending (as numbers, so -10 < -9 < 2 < 10 < 1E6),
// then the values that are not numbers, in the program's word order.
bool columnValueLess(const ColumnValue& a, const ColumnValue& b);
// Same column: equal numbers (3 and 3.0), or the same text when not numbers.
bool sameColumnValue(const ColumnValue& a, const ColumnValue& b);

// A column of one case: its record number (the column's number, shown as
// its label) and the words read in it; the case count is 1.
struct CaseColumn {
    double recordNumber = 0;
    double words = 0;
};

class CrosstabMatrix {
public:
    enum class Storage { Dense, Sparse };

    CrosstabMatrix() = default;
    // A table of zeros with these rows and columns.
    CrosstabMatrix(std::vector<std::string> rowNames, std::vector<ColumnValue> columns, Storage storage);
    // A table of zeros with a column per case: the columns are held as their
    // numbers and get their texts only when read as ColumnValues.
    CrosstabMatrix(std::vector<std::string> rowNames, std::vector<CaseColumn> columns, Storage storage);

    int rowCount() const { return static_cast<int>(rowNames_.size()); }
    int columnCount() const { return static_cast<int>(caseColumns_.empty() ? columns_.size() : caseColumns_.size()); }
    Storage storage() const { return storage_; }

    const std::string& rowName(int row) const;
    const std::vector<std::string>& rowNames() const { return rowNames_; }
    // The row of a keyword; 0 when the table has none.
    int rowOf(std::string_view name) const;
    ColumnValue column(int col) const;
    // Every column (the columns of cases are given their texts on the first call).
    const std::vector<ColumnValue>& columns() const;
    // A column's text as shown, its number, and its counts, read without
    // making the whole column.
    std::string columnLabel(int col) const;
    double columnCases(int col) const;
    double columnWords(int col) const;
    // The first column whose text is `text`; 0 when there is none.
    int columnOfText(std::string_view text) const;

    double get(int row, int col) const;
    void add(int row, int col, double x);

    struct Cell {
        int column;
        double value;
    };
    // Replaces a row's cells with `cells`, given in ascending column order,
    // each column once: the way a wide table is filled row by row without
    // regrowing its rows.
    void setRow(int row, std::vector<Cell> cells);

    // The cells of every row in one block, written in place: the way a wide
    // sparse table is filled without an allocation per row. The block is
    // taken in large pages where the system offers them.
    class CellBlock {
    public:
        explicit CellBlock(std::span<const std::size_t> rowSizes);
        int rowCount() const { return static_cast<int>(start_.size()) - 1; }
        // Row `row` (from 1), to be written in ascending column order.
        std::span<Cell> row(int row);
        std::span<const Cell> row(int row) const;

    private:
        friend class CrosstabMatrix;
        std::shared_ptr<Cell[]> cells_;
        std::vector<std::size_t> start_;
    };
    // Replaces every row's cells with the block's (checked as setRow checks).
    void setRows(CellBlock block);

    // The cells of a row that are not zero, in column order.
    std::vector<Cell> rowCells(int row) const;
    // Cells held (not zero) in the whole table.
    std::size_t storedCells() const;

    // Sum of a row's cells, each first rounded to an integer (halves to even)
    // when `roundCells`.
    double rowSum(int row, bool roundCells = false) const;
    // Every column's sum, and the sum of all cells.
    std::vector<double> columnSums() const;
    double total() const;

    // The same cells in a dense matrix, for the analyses that read one.
    TDoubleMatrix toDense() const;

private:
    void makeRows();
    void checkRow(int row) const;
    void check(int row, int col) const;
    void checkColumn(int col) const;
    std::span<const Cell> sparseRow(int row) const;
    std::vector<Cell>& ownRow(int row);

    std::vector<std::string> rowNames_;
    std::unordered_map<std::string, int> rowIndex_;
    mutable std::vector<ColumnValue> columns_; // for case columns: made on the first call of columns()
    std::vector<CaseColumn> caseColumns_;
    Storage storage_ = Storage::Dense;
    std::vector<double> dense_; // row-major, rows x columns
    // Sparse rows keep their cells in column order; a cell added out of order
    // marks its row, which is put in order at the next read.
    mutable std::vector<std::vector<Cell>> sparse_;
    mutable std::vector<char> unordered_;
    // Rows set by setRows are read from the block until a cell is added.
    CellBlock block_{std::span<const std::size_t>()};
    std::vector<char> inBlock_;
};

} // namespace analysis
