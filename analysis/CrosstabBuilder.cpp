/*
 * Builds a CrosstabMatrix from the per-case data. First, rowsOfKeywords maps every keyword of the
 * data to its row. Then each listed keyword's occurrences are walked, and consecutive occurrences
 * with the same case index are treated as one case. columnLayout gives the columns and, for a
 * variable, each case's column. The case table is filled in one CellBlock sized by a first pass,
 * the keyword-pair table from per-case lists, and the other tables by add(). CellPercentages
 * caches only the sums its display needs when it is constructed, then divides cells by them on
 * each call.
 */
#include "analysis/CrosstabBuilder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace analysis {

namespace {

// Tables above this many cells are held sparsely.
constexpr double DenseCellLimit = 4'194'304;

// The columns of a choice and the column (from 1; 0 for none) of every case.
// Text fields have no column per case.
struct ColumnLayout {
    std::vector<ColumnValue> columns;
    // Indexed by case. A case whose value did not become a column keeps 0.
    std::vector<int> caseColumn;
};

// For every keyword of the data, its row in `rows` (from 1; 0 for none).
std::vector<int> rowsOfKeywords(const PerCaseData& data, std::span<const std::string> rows)
{
    std::vector<int> rowOf(data.keywords().size(), 0);
    // Walks the rows from last to first, so when a name appears twice among the rows its first row
    // wins. A row whose name the data lacks is never referenced and stays empty.
    for (std::size_t r = rows.size(); r-- > 0;) {
        const int k = data.keywordIndex(rows[r]);
        if (k >= 0) rowOf[static_cast<std::size_t>(k)] = static_cast<int>(r) + 1;
    }
    return rowOf;
}

ColumnLayout variableLayout(const PerCaseData& data, std::span<const std::string> rows, int variable)
{
    const auto n = static_cast<std::size_t>(data.caseCount());
    std::vector<ColumnValue> caseValue(n);
    for (std::size_t c = 0; c < n; ++c)
        caseValue[c] = makeColumnValue(data.caseAt(static_cast<int>(c)).values.at(static_cast<std::size_t>(variable)));
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so cases with equal values keep their case order. columnValueLess puts
    // numbers, ascending, before texts.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return columnValueLess(caseValue[static_cast<std::size_t>(a)], caseValue[static_cast<std::size_t>(b)]);
    });

    ColumnLayout all;
    all.caseColumn.assign(n, 0);
    for (int c : order) {
        const ColumnValue& value = caseValue[static_cast<std::size_t>(c)];
        // After sorting, equal values are adjacent, so a new column starts only where the value
        // differs from the last column's. For example, values 2, 10, 2 give columns 2 (two cases)
        // and 10 (one case).
        if (all.columns.empty() || !sameColumnValue(all.columns.back(), value)) all.columns.push_back(value);
        all.columns.back().cases += 1;
        all.columns.back().words += data.caseAt(c).words;
        all.caseColumn[static_cast<std::size_t>(c)] = static_cast<int>(all.columns.size());
    }

    // Only values that a keyword occurrence has become columns.
    std::vector<char> used(all.columns.size() + 1, 0);
    // The used flags are indexed by 1-based column, and slot 0 is never set, because every case
    // has a column at this point.
    const std::vector<int> rowOf = rowsOfKeywords(data, rows);
    for (std::size_t k = 0; k < rowOf.size(); ++k)
        if (rowOf[k] > 0)
            for (const auto& o : data.occurrences(static_cast<int>(k)))
                used[static_cast<std::size_t>(all.caseColumn[static_cast<std::size_t>(o.caseIndex)])] = 1;
    ColumnLayout kept;
    // Maps each old column to its kept column. A dropped column maps to 0, so its cases end with
    // no column, and buildCrosstab skips their occurrences.
    std::vector<int> newColumn(all.columns.size() + 1, 0);
    for (std::size_t col = 1; col <= all.columns.size(); ++col) {
        if (used[col]) {
            kept.columns.push_back(std::move(all.columns[col - 1]));
            newColumn[col] = static_cast<int>(kept.columns.size());
        }
    }
    kept.caseColumn.resize(n);
    for (std::size_t c = 0; c < n; ++c) kept.caseColumn[c] = newColumn[static_cast<std::size_t>(all.caseColumn[c])];
    return kept;
}

// A column per counted case, numbered by its record number.
std::vector<CaseColumn> caseColumns(const PerCaseData& data)
{
    std::vector<CaseColumn> columns(static_cast<std::size_t>(data.caseCount()));
    for (int c = 0; c < data.caseCount(); ++c) {
        const auto& one = data.caseAt(c);
        columns[static_cast<std::size_t>(c)] = {static_cast<double>(one.recordNumber), one.words};
    }
    return columns;
}

// The keyword-by-case table: every row is one keyword's occurrences as they
// are (in case order), merged per case, written in one block of cells.
CrosstabMatrix caseTable(const PerCaseData& data, std::span<const std::string> rows, const std::vector<int>& rowOf,
                         bool caseOccurrence, CrosstabMatrix::Storage storage)
{
    CrosstabMatrix table(std::vector<std::string>(rows.begin(), rows.end()), caseColumns(data), storage);
    // The first pass counts each row's distinct cases as changes of case index, so the block is
    // sized exactly. For example, cases 0, 0, 3 give two cells.
    std::vector<std::size_t> rowSizes(rows.size(), 0);
    for (std::size_t k = 0; k < rowOf.size(); ++k) {
        if (rowOf[k] == 0) continue;
        std::size_t cases = 0;
        int lastCase = -1;
        for (const auto& o : data.occurrences(static_cast<int>(k))) {
            cases += o.caseIndex != lastCase;
            lastCase = o.caseIndex;
        }
        rowSizes[static_cast<std::size_t>(rowOf[k] - 1)] = cases;
    }
    CrosstabMatrix::CellBlock block(rowSizes);
    for (std::size_t k = 0; k < rowOf.size(); ++k) {
        if (rowOf[k] == 0) continue;
        const std::span<CrosstabMatrix::Cell> cells = block.row(rowOf[k]);
        std::size_t at = 0;
        int lastCase = -1;
        for (const auto& o : data.occurrences(static_cast<int>(k))) {
            // With case occurrence, a case counts 1 once. With frequency, the occurrences of one
            // case are summed into its cell. The columns are case index + 1, so occurrences must
            // come in case order: setRows refuses cells whose columns do not ascend.
            const double x = caseOccurrence ? 1.0 : o.frequency;
            if (o.caseIndex != lastCase) cells[at++] = {o.caseIndex + 1, x};
            else if (!caseOccurrence) cells[at - 1].value += x;
            lastCase = o.caseIndex;
        }
    }
    table.setRows(std::move(block));
    return table;
}

ColumnLayout columnLayout(const PerCaseData& data, std::span<const std::string> rows, const CrossOptions& options)
{
    ColumnLayout layout;
    switch (options.kind) {
    case CrossKind::OtherKeywords:
        // One column per row, with no number and with 0 cases and 0 words.
        for (const std::string& row : rows) layout.columns.push_back({row, std::nullopt, 0, 0});
        break;
    case CrossKind::CaseNumbers:
        for (const CaseColumn& c : caseColumns(data))
            layout.columns.push_back(
                {std::to_string(static_cast<long long>(c.recordNumber)), c.recordNumber, 1, c.words});
        break;
    case CrossKind::Variable: layout = variableLayout(data, rows, options.variable); break;
    case CrossKind::TextFields:
        for (int t = 1; t <= data.textFieldCount(); ++t)
            layout.columns.push_back(
                {std::to_string(t), static_cast<double>(t), static_cast<double>(data.caseCount()), 0});
        break;
    }
    return layout;
}

// Collects each case's keywords with their frequencies summed over the case, then adds every
// ordered pair, the diagonal included, so the table comes out symmetric. For example, a case
// holding a twice and b three times adds 4 to (a, a), 6 to both (a, b) and (b, a), and 9 to (b,
// b).
void addKeywordPairs(const PerCaseData& data, const std::vector<int>& rowOf, bool caseOccurrence, CrosstabMatrix& table)
{
    struct InCase {
        int row;
        double frequency;
    };
    std::vector<std::vector<InCase>> byCase(static_cast<std::size_t>(data.caseCount()));
    for (std::size_t k = 0; k < rowOf.size(); ++k) {
        if (rowOf[k] == 0) continue;
        int lastCase = -1;
        for (const auto& o : data.occurrences(static_cast<int>(k))) {
            auto& list = byCase[static_cast<std::size_t>(o.caseIndex)];
            if (o.caseIndex == lastCase) list.back().frequency += o.frequency;
            else list.push_back({rowOf[k], o.frequency});
            lastCase = o.caseIndex;
        }
    }
    for (const auto& list : byCase)
        for (const InCase& a : list)
            for (const InCase& b : list) table.add(a.row, b.row, caseOccurrence ? 1.0 : a.frequency * b.frequency);
}

} // namespace

std::vector<ColumnValue> crosstabColumns(const PerCaseData& data, std::span<const std::string> rows,
                                         const CrossOptions& options)
{
    return columnLayout(data, rows, options).columns;
}

CrosstabMatrix buildCrosstab(const PerCaseData& data, std::span<const std::string> rows, const CrossOptions& options)
{
    const std::vector<int> rowOf = rowsOfKeywords(data, rows);
    // The case table ignores the cell limit: it is sparse unless a storage is requested.
    if (options.kind == CrossKind::CaseNumbers)
        return caseTable(data, rows, rowOf, options.caseOccurrence,
                         options.storage.value_or(CrosstabMatrix::Storage::Sparse));
    ColumnLayout layout = columnLayout(data, rows, options);
    CrosstabMatrix::Storage storage = CrosstabMatrix::Storage::Dense;
    if (options.storage) storage = *options.storage;
    else if (static_cast<double>(rows.size()) * static_cast<double>(layout.columns.size()) > DenseCellLimit)
        storage = CrosstabMatrix::Storage::Sparse;
    CrosstabMatrix table(std::vector<std::string>(rows.begin(), rows.end()), std::move(layout.columns), storage);

    if (options.kind == CrossKind::OtherKeywords) {
        addKeywordPairs(data, rowOf, options.caseOccurrence, table);
        return table;
    }
    for (std::size_t k = 0; k < rowOf.size(); ++k) {
        const int row = rowOf[k];
        if (row == 0) continue;
        int lastCase = -1;
        for (const auto& o : data.occurrences(static_cast<int>(k))) {
            const bool byField = options.kind == CrossKind::TextFields;
            const int col = byField ? o.textField : layout.caseColumn[static_cast<std::size_t>(o.caseIndex)];
            // Skips a text field outside the table's columns and a case whose value was dropped
            // (column 0). lastCase is not updated for a skipped occurrence.
            if (col < 1 || col > table.columnCount()) continue;
            // Occurrences are unique per case and text field, so with text
            // fields every one is a case of its own column.
            if (!options.caseOccurrence) table.add(row, col, o.frequency);
            else if (byField || o.caseIndex != lastCase) table.add(row, col, 1.0);
            lastCase = o.caseIndex;
        }
    }
    return table;
}

CellPercentages::CellPercentages(const CrosstabMatrix& table, CellDisplay display, double caseCount)
    : table_(table), display_(display), caseCount_(caseCount)
{
    // Only the display's own base is precomputed. The word, case and category bases are read on
    // every call.
    switch (display) {
    case CellDisplay::RowPercent:
        for (int r = 1; r <= table.rowCount(); ++r) rowSums_.push_back(table.rowSum(r));
        break;
    case CellDisplay::ColumnPercent: columnSums_ = table.columnSums(); break;
    case CellDisplay::TotalPercent: total_ = table.total(); break;
    default: break;
    }
}

std::optional<double> CellPercentages::percent(int row, int col) const
{
    const double cell = table_.get(row, col);
    if (std::nearbyint(cell) == 0) return std::nullopt;
    double base = 0;
    switch (display_) {
    case CellDisplay::Count: return std::nullopt;
    case CellDisplay::RowPercent: base = rowSums_[static_cast<std::size_t>(row - 1)]; break;
    case CellDisplay::ColumnPercent: base = columnSums_[static_cast<std::size_t>(col - 1)]; break;
    case CellDisplay::TotalPercent: base = total_; break;
    case CellDisplay::WordPercent: base = table_.columnWords(col); break;
    case CellDisplay::CasePercent: base = caseCount_; break;
    case CellDisplay::CategoryPercent: base = table_.columnCases(col); break;
    }
    if (base == 0) return std::nullopt;
    // For example, a cell of 3 with a row sum of 12 gives 25.
    return 100.0 * cell / base;
}

} // namespace analysis
