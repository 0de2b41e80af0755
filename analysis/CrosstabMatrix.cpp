#include "analysis/CrosstabMatrix.h"

#include "foundation/Blanks.h"
#include "foundation/Locale.h"
#include "foundation/WordList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace analysis {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<double> parseValueNumber(std::string_view text)
{
    std::string s(foundation::trimBlanks(text, foundation::kSpacesAndTabs));
    const std::string& separator = foundation::decimalSeparator();
    if (separator.size() == 1 && separator[0] != '.')
        std::replace(s.begin(), s.end(), separator[0], '.');
    // Check the shape first: from_chars would also take "inf", "nan" and hex.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < s.size() && (isDigit(s[i]) || (s[i] == '.' && !point)); ++i) {
        if (s[i] == '.')
            point = true;
        else
            ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j == s.size() || !isDigit(s[j]))
            return std::nullopt;
        while (j < s.size() && isDigit(s[j]))
            ++j;
        i = j;
    }
    if (i != s.size())
        return std::nullopt;
    double value = 0;
    const char* begin = s.data() + mantissa;
    const auto [end, error] = std::from_chars(begin, s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return mantissa > 0 && s[0] == '-' ? -value : value;
}

ColumnValue makeColumnValue(std::string_view text)
{
    ColumnValue value;
    value.text = foundation::trimBlanks(text, foundation::kSpacesAndTabs);
    if (value.text.empty())
        value.text = "-9";
    value.number = parseValueNumber(value.text);
    return value;
}

bool columnValueLess(const ColumnValue& a, const ColumnValue& b)
{
    if (a.number && b.number)
        return *a.number < *b.number;
    if (a.number || b.number)
        return a.number.has_value();
    return foundation::compareWords(a.text, b.text) < 0;
}

bool sameColumnValue(const ColumnValue& a, const ColumnValue& b)
{
    if (a.number || b.number)
        return a.number && b.number && *a.number == *b.number;
    return a.text == b.text;
}

CrosstabMatrix::CrosstabMatrix(std::vector<std::string> rowNames, std::vector<ColumnValue> columns, Storage storage)
    : rowNames_(std::move(rowNames)), columns_(std::move(columns)), storage_(storage)
{
    rowIndex_.reserve(rowNames_.size());
    for (std::size_t r = 0; r < rowNames_.size(); ++r)
        rowIndex_.emplace(rowNames_[r], static_cast<int>(r) + 1);
    if (storage_ == Storage::Dense) {
        dense_.assign(rowNames_.size() * columns_.size(), 0.0);
    } else {
        sparse_.resize(rowNames_.size());
        unordered_.assign(rowNames_.size(), 0);
    }
}

void CrosstabMatrix::checkRow(int row) const
{
    if (row < 1 || row > rowCount())
        throw std::out_of_range("Crosstab row " + std::to_string(row) + " is outside the table");
}

void CrosstabMatrix::check(int row, int col) const
{
    checkRow(row);
    if (col < 1 || col > columnCount())
        throw std::out_of_range("Crosstab column " + std::to_string(col) + " is outside the table");
}

const std::string& CrosstabMatrix::rowName(int row) const
{
    checkRow(row);
    return rowNames_[row - 1];
}

int CrosstabMatrix::rowOf(std::string_view name) const
{
    const auto it = rowIndex_.find(std::string(name));
    return it == rowIndex_.end() ? 0 : it->second;
}

const ColumnValue& CrosstabMatrix::column(int col) const
{
    if (col < 1 || col > columnCount())
        throw std::out_of_range("Crosstab column " + std::to_string(col) + " is outside the table");
    return columns_[col - 1];
}

int CrosstabMatrix::columnOfText(std::string_view text) const
{
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].text == text)
            return static_cast<int>(c) + 1;
    return 0;
}

const std::vector<CrosstabMatrix::Cell>& CrosstabMatrix::sparseRow(int row) const
{
    auto& cells = sparse_[row - 1];
    if (unordered_[row - 1]) {
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
        std::vector<Cell> merged;
        merged.reserve(cells.size());
        for (const Cell& cell : cells) {
            if (!merged.empty() && merged.back().column == cell.column)
                merged.back().value += cell.value;
            else
                merged.push_back(cell);
        }
        cells = std::move(merged);
        unordered_[row - 1] = 0;
    }
    return cells;
}

double CrosstabMatrix::get(int row, int col) const
{
    check(row, col);
    if (storage_ == Storage::Dense)
        return dense_[static_cast<std::size_t>(row - 1) * columns_.size() + (col - 1)];
    const auto& cells = sparseRow(row);
    const auto it = std::lower_bound(cells.begin(), cells.end(), col,
                                     [](const Cell& cell, int c) { return cell.column < c; });
    return it != cells.end() && it->column == col ? it->value : 0.0;
}

void CrosstabMatrix::add(int row, int col, double x)
{
    check(row, col);
    if (storage_ == Storage::Dense) {
        dense_[static_cast<std::size_t>(row - 1) * columns_.size() + (col - 1)] += x;
        return;
    }
    auto& cells = sparse_[row - 1];
    if (!cells.empty() && cells.back().column == col) {
        cells.back().value += x;
        return;
    }
    if (!cells.empty() && cells.back().column > col)
        unordered_[row - 1] = 1;
    cells.push_back({col, x});
}

void CrosstabMatrix::setRow(int row, std::vector<Cell> cells)
{
    checkRow(row);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].column < 1 || cells[i].column > columnCount())
            throw std::out_of_range("Crosstab column " + std::to_string(cells[i].column) + " is outside the table");
        if (i > 0 && cells[i - 1].column >= cells[i].column)
            throw std::invalid_argument("Crosstab row cells are not in ascending column order");
    }
    const auto r = static_cast<std::size_t>(row - 1);
    if (storage_ == Storage::Dense) {
        double* out = dense_.data() + r * columns_.size();
        std::fill(out, out + columns_.size(), 0.0);
        for (const Cell& cell : cells)
            out[cell.column - 1] = cell.value;
        return;
    }
    sparse_[r] = std::move(cells);
    unordered_[r] = 0;
}

std::vector<CrosstabMatrix::Cell> CrosstabMatrix::rowCells(int row) const
{
    checkRow(row);
    std::vector<Cell> result;
    if (storage_ == Storage::Dense) {
        const double* cells = dense_.data() + static_cast<std::size_t>(row - 1) * columns_.size();
        for (int c = 0; c < columnCount(); ++c)
            if (cells[c] != 0)
                result.push_back({c + 1, cells[c]});
        return result;
    }
    for (const Cell& cell : sparseRow(row))
        if (cell.value != 0)
            result.push_back(cell);
    return result;
}

std::size_t CrosstabMatrix::storedCells() const
{
    if (storage_ == Storage::Dense)
        return static_cast<std::size_t>(std::count_if(dense_.begin(), dense_.end(), [](double x) { return x != 0; }));
    std::size_t count = 0;
    for (int r = 1; r <= rowCount(); ++r)
        for (const Cell& cell : sparseRow(r))
            count += cell.value != 0;
    return count;
}

double CrosstabMatrix::rowSum(int row, bool roundCells) const
{
    double sum = 0;
    for (const Cell& cell : rowCells(row))
        sum += roundCells ? std::nearbyint(cell.value) : cell.value;
    return sum;
}

std::vector<double> CrosstabMatrix::columnSums() const
{
    std::vector<double> sums(columns_.size(), 0.0);
    for (int r = 1; r <= rowCount(); ++r)
        for (const Cell& cell : rowCells(r))
            sums[cell.column - 1] += cell.value;
    return sums;
}

double CrosstabMatrix::total() const
{
    double sum = 0;
    for (double s : columnSums())
        sum += s;
    return sum;
}

TDoubleMatrix CrosstabMatrix::toDense() const
{
    TDoubleMatrix matrix(rowCount(), columnCount());
    for (int r = 1; r <= rowCount(); ++r)
        for (const Cell& cell : rowCells(r))
            matrix.Put(r, cell.column, cell.value);
    return matrix;
}

} // namespace analysis
