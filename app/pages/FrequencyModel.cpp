/*
 * Presents an engine frequency table through a list of its row indices, rows_. Sorting and
 * removing rows only reorder or shorten that list, and the table is never changed. setTable must
 * come first: until a table is set, the model has no rows. sortColumn_ is -1 while the rows are in
 * table order.
 */
#include "app/pages/FrequencyModel.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>

namespace app {

namespace {
constexpr int kColumns = 7;
}

// Every row is shown again in table order, so a 3-row table gives {0,1,2}, and the column sort is
// cleared.
void FrequencyModel::setTable(const engine::FrequencyGrid* table)
{
    beginResetModel();
    table_ = table;
    rows_.resize(table ? table->size() : 0);
    std::iota(rows_.begin(), rows_.end(), 0);
    sortColumn_ = -1;
    endResetModel();
}

// The row index is not checked here, so callers keep it within rowCount.
std::size_t FrequencyModel::tableRow(int row) const
{
    return static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)]);
}

std::string FrequencyModel::word(int row) const
{
    if (!table_ || row < 0 || row >= rowCount()) return {};
    return std::string(table_->word(tableRow(row)));
}

void FrequencyModel::removeRows(std::vector<int> rows)
{
    // Sorting in descending order and dropping duplicates lets each erase leave the later
    // positions valid. For example, {1,3,1} erases 3 and then 1. Positions out of range are
    // ignored.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    beginResetModel();
    for (const int r : rows)
        if (r >= 0 && r < static_cast<int>(rows_.size())) rows_.erase(rows_.begin() + r);
    endResetModel();
}

void FrequencyModel::sort(int column, Qt::SortOrder order)
{
    if (!table_) return;
    beginResetModel();
    sortColumn_ = column;
    // A negative column restores table order, because sorting the indices in ascending order is
    // that order.
    if (column < 0) {
        std::sort(rows_.begin(), rows_.end());
    } else {
        const bool ascending = order == Qt::AscendingOrder;
        if (column == 0) {
            const auto word = [this](int r) { return table_->word(static_cast<std::size_t>(r)); };
            // The sort is stable, so rows with equal words keep their earlier relative order.
            std::stable_sort(rows_.begin(), rows_.end(),
                             [&](int a, int b) { return ascending ? word(a) < word(b) : word(b) < word(a); });
        } else {
            // By the numbers as shown (the cells' rounding decides ties).
            std::vector<double> key(table_->size(), 0);
            // The key vector is indexed by table row, so rows already removed are never read.
            // strtod gives 0 for a cell with no leading number.
            for (const int r : rows_)
                key[static_cast<std::size_t>(r)] =
                    std::strtod(table_->cell(static_cast<std::size_t>(r), column).c_str(), nullptr);
            std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
                const double x = key[static_cast<std::size_t>(a)], y = key[static_cast<std::size_t>(b)];
                return ascending ? x < y : y < x;
            });
        }
    }
    endResetModel();
}

int FrequencyModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !table_ ? 0 : static_cast<int>(rows_.size());
}

int FrequencyModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant FrequencyModel::data(const QModelIndex& index, int role) const
{
    if (!table_ || !index.isValid()) return {};
    // Alignment is returned for any valid index, before the row range check.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                       : Qt::AlignHCenter | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    if (index.row() >= rowCount() || index.column() >= kColumns) return {};
    return QString::fromStdString(table_->cell(tableRow(index.row()), index.column()));
}

QVariant FrequencyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return QString::fromLatin1(engine::kFrequencyHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace app
