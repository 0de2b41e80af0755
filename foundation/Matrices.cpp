/*
 * Implements two dense matrices stored as vectors of rows and addressed from 1. Every accessor
 * checks its indices and then converts them to 0-based. TDoubleMatrix remembers the arguments of
 * its last SortRows in the sort fields, and every writing path resets sortColumn_ to 0 so that a
 * repeated request sorts again. SaveToText formats each cell with fixedCell and writes the file in
 * one atomic step. TSingleMatrix has no sort state; it shifts cells in place with DeleteColumn and
 * DeleteRow.
 */
#include "foundation/Matrices.h"

#include "foundation/Locale.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void outOfRange(const char* what, int index)
{
    throw std::out_of_range(std::string(what) + " index out of range: " + std::to_string(index));
}

// A count of zero is accepted; only a negative count throws.
void checkSize(int rows, int cols)
{
    if (rows < 0) outOfRange("Row count", rows);
    if (cols < 0) outOfRange("Column count", cols);
}

// The order of the row sort: numbers ascending, NaN after every number.
bool lessNanLast(double a, double b)
{
    // A NaN is never less than anything, and any number is less than a NaN. Two NaNs therefore
    // compare as equal in the sort.
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
}

// x rounded to 10 significant digits, then written with `decimals` decimals
// from those digits (so no binary noise shows beyond them); more than 10
// integer digits: scientific notation with 10 significant digits.
std::string fixedCell(double x, int decimals)
{
    // Example: x = 9.999 with 2 decimals gives the digits "9999000000" and intDigits 1. keep is 3
    // and digits[3] is '9', so it rounds up. The carry turns "999" into "000" and then prepends
    // "1", which makes intDigits 2 and the result "10.00".
    char buf[64];
    std::string s;
    // Infinity, NaN and magnitudes of 1e10 and more keep 10 significant digits in E notation;
    // decimals has no effect on them.
    if (!std::isfinite(x) || std::fabs(x) >= 1e10) {
        std::snprintf(buf, sizeof buf, "%.9E", x);
        s = buf;
    } else {
        decimals = std::clamp(decimals, 0, 18);
        std::snprintf(buf, sizeof buf, "%.9e", std::fabs(x)); // d.ddddddddde+XX
        // In "d.ddddddddde+XX", buf[0] is the leading digit, buf+2 holds the nine digits after the
        // point, and buf+12 is the signed exponent.
        std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 9);
        int intDigits = std::atoi(buf + 12) + 1; // digits before the point
        // Keep the digits up to the last decimal, rounding half away from zero.
        const int keep = intDigits + decimals;
        if (keep < 10) {
            // keep < 0 means x lies below half of the last decimal place, so no digit is kept and
            // there is nothing to round up. Example: 0.0004 with 2 decimals gives "0.00".
            const bool up = keep >= 0 && digits[keep] >= '5';
            digits.resize(std::max(keep, 0));
            if (up) {
                int i = keep - 1;
                for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
                if (i >= 0) {
                    ++digits[i];
                } else {
                    // An all-nines carry grows the number by one integer digit. Example: 0.006
                    // with 2 decimals gives intDigits -2 and keep 0; this branch yields "1" with
                    // intDigits -1, and the zero padding then makes "0.01".
                    digits.insert(digits.begin(), '1');
                    ++intDigits;
                }
            }
        }
        digits.resize(std::max(intDigits + decimals, 0), '0');
        // A magnitude below 1 gets -intDigits zeros after the point, at most `decimals` of them,
        // and is cut back to `decimals` digits.
        if (intDigits <= 0) { // leading zeros after the point
            digits.insert(0, std::min(-intDigits, decimals), '0');
            digits.resize(decimals);
            intDigits = 0;
        }
        s = x < 0 ? "-" : "";
        s += intDigits > 0 ? digits.substr(0, intDigits) : "0";
        if (decimals > 0) s += "." + digits.substr(intDigits, decimals);
    }
    // Only the first '.' is replaced; this also applies to the mantissa in E notation.
    if (const auto dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, foundation::decimalSeparator());
    return s;
}

} // namespace

// ---- TDoubleMatrix -----------------------------------------------------------

void TDoubleMatrix::Init(int rows, int cols)
{
    checkSize(rows, cols);
    // Each row is a separate vector, so sorting can swap whole rows. cols_ is kept on its own so
    // that a matrix with no rows still knows its width.
    rowList_.assign(rows, std::vector<double>(cols, 0.0));
    cols_ = cols;
    sortColumn_ = 0;
}

void TDoubleMatrix::Done()
{
    rowList_.clear();
    rowList_.shrink_to_fit();
    sortColumn_ = 0;
}

const std::vector<double>& TDoubleMatrix::checkedRow(int row) const
{
    // Row numbers run from 1 to RowCount. Several callers use this only as a check and discard the
    // returned row.
    if (row < 1 || row > RowCount()) outOfRange("Row", row);
    return rowList_[row - 1];
}

double& TDoubleMatrix::cell(int row, int col)
{
    checkedRow(row);
    if (col < 1 || col > cols_) outOfRange("Column", col);
    // cell is the path shared by IncCell, AddCell and Put, so every cell write forgets the
    // remembered sort.
    sortColumn_ = 0;
    return rowList_[row - 1][col - 1];
}

double TDoubleMatrix::Get(int row, int col) const
{
    const auto& r = checkedRow(row);
    if (col < 1 || col > cols_) outOfRange("Column", col);
    return r[col - 1];
}

void TDoubleMatrix::GetPair(int row, double& a, double& b) const
{
    a = Get(row, 1);
    b = Get(row, 2);
}

std::span<double> TDoubleMatrix::RowCells(int row)
{
    checkedRow(row);
    // A writable span can change the sort key, so the sort is forgotten even if nothing is
    // written.
    sortColumn_ = 0;
    return rowList_[row - 1];
}

std::span<const double> TDoubleMatrix::Row(int row) const { return checkedRow(row); }

void TDoubleMatrix::Fill(double x)
{
    for (auto& r : rowList_) std::fill(r.begin(), r.end(), x);
    sortColumn_ = 0;
}

void TDoubleMatrix::AppendRows(int count, double x)
{
    checkSize(count, cols_);
    // A negative count throws through checkSize; each new row holds cols_ copies of x.
    rowList_.insert(rowList_.end(), count, std::vector<double>(cols_, x));
    sortColumn_ = 0;
}

void TDoubleMatrix::quickSort(int lo, int hi, int col)
{
    // Hoare partition around the value of the middle row; rows are swapped by
    // reference. The smaller part recurses, the larger one loops.
    while (lo < hi) {
        // The pivot value is copied because the row holding it may be swapped away during
        // partitioning.
        const double p = rowList_[(lo + hi) / 2][col];
        int i = lo;
        int j = hi;
        do {
            while (lessNanLast(rowList_[i][col], p)) ++i;
            while (lessNanLast(p, rowList_[j][col])) --j;
            if (j >= i) {
                std::swap(rowList_[i], rowList_[j]);
                ++i;
                --j;
            }
        } while (j >= i);
        // Recursing only into the smaller part keeps the stack depth at about log2 of the range
        // length.
        if (j - lo < hi - i) {
            if (lo < j) quickSort(lo, j, col);
            lo = i;
        } else {
            if (i < hi) quickSort(i, hi, col);
            hi = j;
        }
    }
}

void TDoubleMatrix::SortRows(int fromRow, int toRow, int column, bool ascending)
{
    // A request identical to the remembered one returns at once without any check.
    if (sortColumn_ != 0 && fromRow == sortFrom_ && toRow == sortTo_ && column == sortColumn_ &&
        ascending == sortAscending_)
        return;
    // A range of one row or an empty range is neither checked nor sorted, yet it is still
    // remembered once the column passes its check.
    if (toRow > fromRow) {
        checkedRow(fromRow);
        checkedRow(toRow);
    }
    if (column < 1 || column > cols_) outOfRange("Column", column);
    sortColumn_ = column;
    sortFrom_ = fromRow;
    sortTo_ = toRow;
    sortAscending_ = ascending;
    if (toRow <= fromRow) return;
    quickSort(fromRow - 1, toRow - 1, column - 1);
    // Descending order reverses the ascending result, so NaN rows come first and rows with equal
    // keys appear in reverse order.
    if (!ascending) std::reverse(rowList_.begin() + (fromRow - 1), rowList_.begin() + toRow);
}

bool TDoubleMatrix::SaveToText(const std::filesystem::path& file, int decimals) const
{
    std::string text;
    for (const auto& r : rowList_) {
        // Every cell, the first included, is preceded by a TAB, so each line starts with a TAB.
        for (double x : r) text += '\t' + fixedCell(x, decimals);
        text += "\r\n";
    }
    return platform::files::writeFileAtomic(file, text).ok;
}

std::unique_ptr<TDoubleMatrix> NewDoubleMatrix(int rows, int cols, double value)
{
    auto m = std::make_unique<TDoubleMatrix>(rows, cols);
    // The constructor has already zeroed the cells; Fill then sets every cell to the requested
    // value.
    m->Fill(value);
    return m;
}

std::unique_ptr<TDoubleMatrix> CopyDoubleMatrix(const TDoubleMatrix& source)
{
    auto m = NewDoubleMatrix(source.RowCount(), source.Cols(), 0.0);
    for (int r = 1; r <= source.RowCount(); ++r)
        std::copy_n(source.Row(r).begin(), source.Cols(), m->RowCells(r).begin());
    m->ForgetSort();
    return m;
}

// ---- TSingleMatrix -----------------------------------------------------------

void TSingleMatrix::Init(int rows, int cols)
{
    checkSize(rows, cols);
    rowList_.assign(rows, std::vector<float>(cols, 0.0f));
    cols_ = cols;
}

void TSingleMatrix::Done()
{
    rowList_.clear();
    rowList_.shrink_to_fit();
}

void TSingleMatrix::check(int row, int col) const
{
    if (row < 1 || row > RowCount()) outOfRange("Row", row);
    if (col < 1 || col > cols_) outOfRange("Column", col);
}

float& TSingleMatrix::cell(int row, int col)
{
    check(row, col);
    return rowList_[row - 1][col - 1];
}

float TSingleMatrix::Get(int row, int col) const
{
    check(row, col);
    return rowList_[row - 1][col - 1];
}

std::span<float> TSingleMatrix::RowCells(int row)
{
    if (row < 1 || row > RowCount()) outOfRange("Row", row);
    return rowList_[row - 1];
}

void TSingleMatrix::CopyCell(int destRow, int destCol, int srcRow, int srcCol)
{
    // Both cells go through check, so an out-of-range source or destination throws before anything
    // is written.
    cell(destRow, destCol) = cell(srcRow, srcCol);
}

void TSingleMatrix::DeleteColumn(int col, int rowCount, int lastCol)
{
    if (rowCount > RowCount()) outOfRange("Row", rowCount);
    // This check applies only when the range is non-empty. Example: col 2 and lastCol 4 in a
    // 5-column matrix: cells 2..4 take the values of 3..5, and column 5 keeps its old value, so it
    // appears twice.
    if (lastCol >= col && (col < 1 || lastCol + 1 > cols_)) outOfRange("Column", lastCol + 1);
    for (int r = 0; r < rowCount; ++r)
        for (int c = col; c <= lastCol; ++c) rowList_[r][c - 1] = rowList_[r][c];
}

void TSingleMatrix::DeleteRow(int row, int colCount, int lastRow)
{
    if (colCount > cols_) outOfRange("Column", colCount);
    // rowList_[r] is row r + 1 in 1-based terms, so each row from row to lastRow copies from the
    // row below it; row lastRow + 1 keeps its cells.
    if (lastRow >= row && (row < 1 || lastRow + 1 > RowCount())) outOfRange("Row", lastRow + 1);
    for (int r = row; r <= lastRow; ++r)
        std::copy_n(rowList_[r].begin(), std::max(colCount, 0), rowList_[r - 1].begin());
}
