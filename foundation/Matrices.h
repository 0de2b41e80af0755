#pragma once
// Dense matrices of the statistics and clustering code: TDoubleMatrix (64-bit
// cells: crosstab counts, case data, similarities) and TSingleMatrix (32-bit
// cells: the shrinking distance tables of the clustering). Rows and columns
// are numbered from 1; every cell access is checked and an index outside the
// matrix raises std::out_of_range.

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

// Exact comparisons of 64-bit reals (no tolerance; NaN compares false).
inline bool DoubleLess(double a, double b) { return a < b; }
inline bool DoubleGreater(double a, double b) { return a > b; }
inline bool DoubleEqual(double a, double b) { return a == b; }
inline bool DoubleNotEqual(double a, double b) { return a != b; }

class TDoubleMatrix {
public:
    TDoubleMatrix() = default;
    // Init: Rows rows of Cols zeros.
    TDoubleMatrix(int rows, int cols) { Init(rows, cols); }

    void Init(int rows, int cols);
    // Frees every row; the matrix has no rows until the next Init.
    void Done();

    int RowCount() const { return static_cast<int>(rowList_.size()); }
    int Cols() const { return cols_; }

    double Get(int row, int col) const;
    void GetPair(int row, double& a, double& b) const;
    // The cells of a row (Cols values, contiguous). The writable form forgets
    // the remembered sort, as every write does.
    std::span<double> RowCells(int row);
    std::span<const double> Row(int row) const;
    void IncCell(int row, int col) { cell(row, col) += 1; }
    void AddCell(int row, int col, double x) { cell(row, col) += x; }
    void Put(int row, int col, double x) { cell(row, col) = x; }
    void Fill(double x);
    void AppendRows(int count, double x);

    // Reorders whole rows FromRow..ToRow by their value in Column (a quicksort
    // that moves rows, not cells; descending reverses the sorted range). NaN
    // counts as greater than every number. The arguments are remembered: the
    // same request again does nothing until a cell is written, rows are
    // appended or ForgetSort is called.
    void SortRows(int fromRow, int toRow, int column, bool ascending);
    void ForgetSort() { sortColumn_ = 0; }
    int SortColumn() const { return sortColumn_; }

    // One line per row, each cell a TAB and the value rounded to 10
    // significant digits, then written with `decimals` decimals (more than 10
    // integer digits: scientific notation), with the decimal separator of the
    // locale; lines end with CR LF. False when the file cannot be written.
    bool SaveToText(const std::filesystem::path& file, int decimals) const;

private:
    double& cell(int row, int col);
    const std::vector<double>& checkedRow(int row) const;
    void quickSort(int lo, int hi, int col);

    std::vector<std::vector<double>> rowList_;
    int cols_ = 0;
    int sortColumn_ = 0;
    int sortFrom_ = 0;
    int sortTo_ = 0;
    bool sortAscending_ = false;
};

// A new Rows x Cols matrix with every cell Value.
std::unique_ptr<TDoubleMatrix> NewDoubleMatrix(int rows, int cols, double value);
// A new matrix of the same size holding the same cells (no remembered sort).
std::unique_ptr<TDoubleMatrix> CopyDoubleMatrix(const TDoubleMatrix& source);

class TSingleMatrix {
public:
    TSingleMatrix() = default;
    TSingleMatrix(int rows, int cols) { Init(rows, cols); }

    void Init(int rows, int cols);
    void Done();

    int RowCount() const { return static_cast<int>(rowList_.size()); }
    int Cols() const { return cols_; }

    float Get(int row, int col) const;
    std::span<float> RowCells(int row);
    void IncCell(int row, int col) { cell(row, col) += 1; }
    void AddCell(int row, int col, float x) { cell(row, col) += x; }
    void Put(int row, int col, float x) { cell(row, col) = x; }

    // cell (DestRow, DestCol) := cell (SrcRow, SrcCol)
    void CopyCell(int destRow, int destCol, int srcRow, int srcCol);
    // In rows 1..RowCount, cells Col..LastCol take the value to their right
    // (column LastCol + 1 must exist); the matrix keeps its size.
    void DeleteColumn(int col, int rowCount, int lastCol);
    // Rows Row..LastRow take the first ColCount cells of the row below (row
    // LastRow + 1 must exist); the matrix keeps its size.
    void DeleteRow(int row, int colCount, int lastRow);

private:
    void check(int row, int col) const;
    float& cell(int row, int col);

    std::vector<std::vector<float>> rowList_;
    int cols_ = 0;
};
