/*
 * Parses column values and holds the crosstab. Rows are looked up by name, and columns are either
 * ColumnValues or case columns that are turned into values on demand. Dense cells live in one
 * row-major array. Sparse cells live in per-row vectors of column and value; a sparse row may
 * instead be a view into a shared CellBlock installed by setRows, and it is copied into its own
 * vector the first time add writes to it. A row written out of column order is flagged, then
 * sorted and merged on its next read, which is why const readers modify the row storage. Rows and
 * columns are 1-based, and an index out of range throws out_of_range.
 */
#include "analysis/CrosstabMatrix.h"

#include "foundation/Blanks.h"
#include "foundation/Locale.h"
#include "foundation/WordList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <sys/mman.h>

namespace analysis {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<double> parseValueNumber(std::string_view text)
{
    std::string s(foundation::trimBlanks(text, foundation::kSpacesAndTabs));
    const std::string& separator = foundation::decimalSeparator();
    // Only a one-character separator is replaced. For example, with ',' the text "3,5" parses as
    // 3.5.
    if (separator.size() == 1 && separator[0] != '.') std::replace(s.begin(), s.end(), separator[0], '.');
    // Check the shape first: from_chars would also take "inf", "nan" and hex.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // The sign is skipped here and reapplied at the end, because from_chars does not take a
    // leading '+'. For example, "-2.5" parses as 2.5 and is returned as -2.5.
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    bool point = false;
    // A single point is accepted anywhere among the digits, so ".5" and "5." both pass. A second
    // point stops the scan and fails the end check, and a lone "." fails for lack of digits.
    for (; i < s.size() && (isDigit(s[i]) || (s[i] == '.' && !point)); ++i) {
        if (s[i] == '.') point = true;
        else ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        // An exponent marker must be followed by at least one digit, after an optional sign.
        if (j == s.size() || !isDigit(s[j])) return std::nullopt;
        while (j < s.size() && isDigit(s[j])) ++j;
        i = j;
    }
    if (i != s.size()) return std::nullopt;
    double value = 0;
    const char* begin = s.data() + mantissa;
    const auto [end, error] = std::from_chars(begin, s.data() + s.size(), value);
    // A magnitude too large for a double, such as 1e400, is refused, as is anything left unread.
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return mantissa > 0 && s[0] == '-' ? -value : value;
}

ColumnValue makeColumnValue(std::string_view text)
{
    ColumnValue value;
    value.text = foundation::trimBlanks(text, foundation::kSpacesAndTabs);
    // An empty value becomes the text -9, which then parses as the number -9.
    if (value.text.empty()) value.text = "-9";
    value.number = parseValueNumber(value.text);
    return value;
}

bool columnValueLess(const ColumnValue& a, const ColumnValue& b)
{
    if (a.number && b.number) return *a.number < *b.number;
    // A number sorts before any text. Texts are ordered by compareWords.
    if (a.number || b.number) return a.number.has_value();
    return foundation::compareWords(a.text, b.text) < 0;
}

bool sameColumnValue(const ColumnValue& a, const ColumnValue& b)
{
    // A number never equals a text. Numbers compare by value, so "2" and "2.0" are the same column
    // value.
    if (a.number || b.number) return a.number && b.number && *a.number == *b.number;
    return a.text == b.text;
}

CrosstabMatrix::CrosstabMatrix(std::vector<std::string> rowNames, std::vector<ColumnValue> columns, Storage storage)
    : rowNames_(std::move(rowNames)), columns_(std::move(columns)), storage_(storage)
{
    makeRows();
}

CrosstabMatrix::CrosstabMatrix(std::vector<std::string> rowNames, std::vector<CaseColumn> columns, Storage storage)
    : rowNames_(std::move(rowNames)), caseColumns_(std::move(columns)), storage_(storage)
{
    makeRows();
}

void CrosstabMatrix::makeRows()
{
    rowIndex_.reserve(rowNames_.size());
    // emplace leaves an existing entry, so a duplicated name keeps its first row.
    for (std::size_t r = 0; r < rowNames_.size(); ++r) rowIndex_.emplace(rowNames_[r], static_cast<int>(r) + 1);
    if (storage_ == Storage::Dense) {
        dense_.assign(rowNames_.size() * static_cast<std::size_t>(columnCount()), 0.0);
    } else {
        sparse_.resize(rowNames_.size());
        // Sparse rows start empty and are flagged as ordered.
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
    // An unknown name gives row 0.
    return it == rowIndex_.end() ? 0 : it->second;
}

void CrosstabMatrix::checkColumn(int col) const
{
    if (col < 1 || col > columnCount())
        throw std::out_of_range("Crosstab column " + std::to_string(col) + " is outside the table");
}

namespace {

ColumnValue caseColumnValue(const CaseColumn& c)
{
    return {std::to_string(static_cast<long long>(c.recordNumber)), c.recordNumber, 1, c.words};
}

} // namespace

ColumnValue CrosstabMatrix::column(int col) const
{
    checkColumn(col);
    // A case column's value is built from its record number on every call.
    if (!caseColumns_.empty()) return caseColumnValue(caseColumns_[static_cast<std::size_t>(col - 1)]);
    return columns_[static_cast<std::size_t>(col - 1)];
}

const std::vector<ColumnValue>& CrosstabMatrix::columns() const
{
    // The case columns' values are built into columns_ once and reused while the sizes match.
    if (!caseColumns_.empty() && columns_.size() != caseColumns_.size()) {
        columns_.clear();
        columns_.reserve(caseColumns_.size());
        for (const CaseColumn& c : caseColumns_) columns_.push_back(caseColumnValue(c));
    }
    return columns_;
}

std::string CrosstabMatrix::columnLabel(int col) const
{
    checkColumn(col);
    if (!caseColumns_.empty())
        return std::to_string(static_cast<long long>(caseColumns_[static_cast<std::size_t>(col - 1)].recordNumber));
    return columns_[static_cast<std::size_t>(col - 1)].text;
}

double CrosstabMatrix::columnCases(int col) const
{
    checkColumn(col);
    return caseColumns_.empty() ? columns_[static_cast<std::size_t>(col - 1)].cases : 1.0;
}

double CrosstabMatrix::columnWords(int col) const
{
    checkColumn(col);
    return caseColumns_.empty() ? columns_[static_cast<std::size_t>(col - 1)].words
                                : caseColumns_[static_cast<std::size_t>(col - 1)].words;
}

int CrosstabMatrix::columnOfText(std::string_view text) const
{
    // A linear search by label: the first match wins, and 0 means no match.
    for (int c = 1; c <= columnCount(); ++c)
        if (columnLabel(c) == text) return c;
    return 0;
}

std::vector<CrosstabMatrix::Cell>& CrosstabMatrix::ownRow(int row)
{
    const auto r = static_cast<std::size_t>(row - 1);
    // Before a write, a row still viewed in the block is copied into its own vector and unflagged,
    // so add never writes into the shared block.
    if (!inBlock_.empty() && inBlock_[r]) {
        const std::span<const Cell> cells = block_.row(row);
        sparse_[r].assign(cells.begin(), cells.end());
        inBlock_[r] = 0;
    }
    return sparse_[r];
}

std::span<const CrosstabMatrix::Cell> CrosstabMatrix::sparseRow(int row) const
{
    // A block row is returned as it is, since setRows has checked that its columns ascend.
    if (!inBlock_.empty() && inBlock_[static_cast<std::size_t>(row - 1)]) return block_.row(row);
    auto& cells = sparse_[row - 1];
    if (unordered_[row - 1]) {
        // A stable sort by column, then a merge of equal columns by summing. For example, cells
        // (3, 1), (1, 2), (3, 4) become (1, 2), (3, 5).
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
        std::vector<Cell> merged;
        merged.reserve(cells.size());
        for (const Cell& cell : cells) {
            if (!merged.empty() && merged.back().column == cell.column) merged.back().value += cell.value;
            else merged.push_back(cell);
        }
        cells = std::move(merged);
        unordered_[row - 1] = 0;
    }
    // The span refers to the row's own vector, so a later add to that row may invalidate it.
    return cells;
}

double CrosstabMatrix::get(int row, int col) const
{
    check(row, col);
    if (storage_ == Storage::Dense)
        return dense_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columnCount()) + (col - 1)];
    const auto& cells = sparseRow(row);
    const auto it =
        std::lower_bound(cells.begin(), cells.end(), col, [](const Cell& cell, int c) { return cell.column < c; });
    return it != cells.end() && it->column == col ? it->value : 0.0;
}

void CrosstabMatrix::add(int row, int col, double x)
{
    check(row, col);
    if (storage_ == Storage::Dense) {
        dense_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columnCount()) + (col - 1)] += x;
        return;
    }
    auto& cells = ownRow(row);
    // Repeated adds to the last column merge in place. An add below the last column only flags the
    // row, so each add stays cheap and sorting waits for the next read. For example, columns 2, 2,
    // 5 stay ordered, and a following 3 flags the row.
    if (!cells.empty() && cells.back().column == col) {
        cells.back().value += x;
        return;
    }
    if (!cells.empty() && cells.back().column > col) unordered_[row - 1] = 1;
    cells.push_back({col, x});
}

namespace {

// Cells in ascending columns, each once, within the table's columns.
void checkCells(std::span<const CrosstabMatrix::Cell> cells, int columnCount)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].column < 1 || cells[i].column > columnCount)
            throw std::out_of_range("Crosstab column " + std::to_string(cells[i].column) + " is outside the table");
        // Equal columns also fail, since each column may appear only once.
        if (i > 0 && cells[i - 1].column >= cells[i].column)
            throw std::invalid_argument("Crosstab row cells are not in ascending column order");
    }
}

// 2 MiB.
constexpr std::size_t LargePage = std::size_t(2) << 20;

} // namespace

void CrosstabMatrix::setRow(int row, std::vector<Cell> cells)
{
    checkRow(row);
    checkCells(cells, columnCount());
    const auto r = static_cast<std::size_t>(row - 1);
    if (storage_ == Storage::Dense) {
        const auto n = static_cast<std::size_t>(columnCount());
        double* out = dense_.data() + r * n;
        // The dense row is zeroed first, so columns absent from the cells become 0.
        std::fill(out, out + n, 0.0);
        for (const Cell& cell : cells) out[cell.column - 1] = cell.value;
        return;
    }
    // The row leaves the block and takes the given cells as its own, already checked to be in
    // order.
    if (!inBlock_.empty()) inBlock_[r] = 0;
    sparse_[r] = std::move(cells);
    unordered_[r] = 0;
}

CrosstabMatrix::CellBlock::CellBlock(std::span<const std::size_t> rowSizes)
{
    start_.reserve(rowSizes.size() + 1);
    start_.push_back(0);
    // start_ holds prefix sums, so row r spans start_[r - 1] up to start_[r]. For example, sizes
    // 2, 0, 3 give 0, 2, 2, 5.
    for (const std::size_t n : rowSizes) start_.push_back(start_.back() + n);
    const std::size_t bytes = start_.back() * sizeof(Cell);
    // An empty block keeps no memory, and each of its rows is an empty span.
    if (bytes == 0) return;
    // A large block in large pages, touched in one call: a fresh block of a
    // few hundred MB costs a page fault per 2 MB rather than per 4 KB.
    const std::size_t rounded = (bytes + LargePage - 1) / LargePage * LargePage;
    // aligned_alloc needs a size that is a multiple of the alignment, hence the rounding. Smaller
    // blocks use plain malloc, and both are released with free.
    void* memory = bytes >= LargePage ? std::aligned_alloc(LargePage, rounded) : std::malloc(bytes);
    if (!memory) throw std::bad_alloc();
    if (bytes >= LargePage) {
        // Both calls are advice only, and the block is used whatever they return.
        madvise(memory, rounded, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
        madvise(memory, rounded, MADV_POPULATE_WRITE);
#endif
    }
    // The deleter calls free to match the allocation. Copies of the block share the same cells.
    cells_ = std::shared_ptr<Cell[]>(static_cast<Cell*>(memory), [](Cell* p) { std::free(p); });
}

std::span<CrosstabMatrix::Cell> CrosstabMatrix::CellBlock::row(int row)
{
    const auto r = static_cast<std::size_t>(row - 1);
    // at() throws out_of_range for a row outside the block.
    return {cells_.get() + start_.at(r), start_.at(r + 1) - start_[r]};
}

std::span<const CrosstabMatrix::Cell> CrosstabMatrix::CellBlock::row(int row) const
{
    const auto r = static_cast<std::size_t>(row - 1);
    return {cells_.get() + start_.at(r), start_.at(r + 1) - start_[r]};
}

void CrosstabMatrix::setRows(CellBlock block)
{
    if (block.rowCount() != rowCount())
        throw std::invalid_argument("Crosstab cell block has " + std::to_string(block.rowCount()) +
                                    " rows, the table " + std::to_string(rowCount()));
    // Every row is checked before anything changes, so a refused block leaves the table as it was.
    for (int r = 1; r <= rowCount(); ++r) checkCells(block.row(r), columnCount());
    if (storage_ == Storage::Dense) {
        // A dense table copies each row out of the block, so the block is not kept.
        for (int r = 1; r <= rowCount(); ++r) {
            const auto cells = block.row(r);
            setRow(r, std::vector<Cell>(cells.begin(), cells.end()));
        }
        return;
    }
    // Swapping with an empty vector releases each row's memory, since every row now reads from the
    // block.
    for (auto& row : sparse_) std::vector<Cell>().swap(row);
    std::fill(unordered_.begin(), unordered_.end(), 0);
    inBlock_.assign(rowNames_.size(), 1);
    block_ = std::move(block);
}

std::vector<CrosstabMatrix::Cell> CrosstabMatrix::rowCells(int row) const
{
    checkRow(row);
    std::vector<Cell> result;
    if (storage_ == Storage::Dense) {
        const double* cells =
            dense_.data() + static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columnCount());
        for (int c = 0; c < columnCount(); ++c)
            if (cells[c] != 0) result.push_back({c + 1, cells[c]});
        return result;
    }
    for (const Cell& cell : sparseRow(row))
        if (cell.value != 0) result.push_back(cell);
    return result;
}

std::size_t CrosstabMatrix::storedCells() const
{
    if (storage_ == Storage::Dense)
        return static_cast<std::size_t>(std::count_if(dense_.begin(), dense_.end(), [](double x) { return x != 0; }));
    std::size_t count = 0;
    for (int r = 1; r <= rowCount(); ++r)
        for (const Cell& cell : sparseRow(r)) count += cell.value != 0;
    return count;
}

double CrosstabMatrix::rowSum(int row, bool roundCells) const
{
    double sum = 0;
    // With roundCells, each cell is rounded before summing: two cells of 0.4 sum to 0 rather than
    // 0.8.
    for (const Cell& cell : rowCells(row)) sum += roundCells ? std::nearbyint(cell.value) : cell.value;
    return sum;
}

std::vector<double> CrosstabMatrix::columnSums() const
{
    std::vector<double> sums(static_cast<std::size_t>(columnCount()), 0.0);
    for (int r = 1; r <= rowCount(); ++r)
        for (const Cell& cell : rowCells(r)) sums[cell.column - 1] += cell.value;
    return sums;
}

double CrosstabMatrix::total() const
{
    double sum = 0;
    // The total is the sum of the column sums.
    for (double s : columnSums()) sum += s;
    return sum;
}

TDoubleMatrix CrosstabMatrix::toDense() const
{
    TDoubleMatrix matrix(rowCount(), columnCount());
    for (int r = 1; r <= rowCount(); ++r)
        for (const Cell& cell : rowCells(r)) matrix.Put(r, cell.column, cell.value);
    return matrix;
}

} // namespace analysis
