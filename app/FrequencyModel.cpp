/*
 * Presents an engine::FrequencyGrid as a seven-column table model without copying its cells. rows_
 * holds the indexes of the grid rows in their shown order: setTable fills it with 0, 1, 2, and so
 * on; sort reorders it; removeRows drops entries from it. rowAt maps a view row through rows_ to
 * the grid. Every change happens between beginResetModel and endResetModel, so views reload the
 * whole table.
 */
#include "app/FrequencyModel.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <numeric>

namespace app {

namespace {
constexpr int kColumns = 7;
}

void FrequencyModel::setTable(const engine::FrequencyGrid* table)
{
    beginResetModel();
    table_ = table;
    // A null table gives no rows.
    rows_.resize(table ? table->rows.size() : 0);
    std::iota(rows_.begin(), rows_.end(), 0);
    sortColumn_ = -1;
    endResetModel();
}

const std::vector<std::string>& FrequencyModel::rowAt(int row) const
{
    // There is no bounds check here; callers check the row first.
    return table_->rows[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)])];
}

std::string FrequencyModel::word(int row) const
{
    if (!table_ || row < 0 || row >= rowCount()) return {};
    const std::vector<std::string>& r = rowAt(row);
    return r.empty() ? std::string() : r[0];
}

void FrequencyModel::removeRows(std::vector<int> rows)
{
    // Descending order means erasing one entry does not shift those still to be erased. Duplicates
    // are dropped and out-of-range rows skipped, so {1,3,3,9} on 5 rows erases row 3, then row 1.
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
    if (column < 0) {
        // A negative column sorts the indexes themselves, which restores the grid's own order.
        std::sort(rows_.begin(), rows_.end());
    } else {
        const auto cell = [this, column](int r) -> const std::string& {
            // Rows too short for the column read as an empty cell.
            static const std::string none;
            const std::vector<std::string>& row = table_->rows[static_cast<std::size_t>(r)];
            return column < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(column)] : none;
        };
        const bool ascending = order == Qt::AscendingOrder;
        if (column == 0) {
            std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
                return ascending ? cell(a) < cell(b) : cell(b) < cell(a);
            });
        } else {
            std::vector<double> key(table_->rows.size(), 0);
            // Other columns compare as numbers, and a cell strtod cannot read counts as 0. Keys
            // are parsed once per row and indexed by grid row.
            for (const int r : rows_) key[static_cast<std::size_t>(r)] = std::strtod(cell(r).c_str(), nullptr);
            // stable_sort keeps rows with equal keys in their current relative order.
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
    // The table is flat, so child indexes have no rows.
    return parent.isValid() || !table_ ? 0 : static_cast<int>(rows_.size());
}

int FrequencyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant FrequencyModel::data(const QModelIndex& index, int role) const
{
    if (!table_ || !index.isValid()) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignHCenter | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const std::vector<std::string>& row = rowAt(index.row());
    if (index.column() >= static_cast<int>(row.size())) return {};
    return QString::fromStdString(row[static_cast<std::size_t>(index.column())]);
}

QVariant FrequencyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return QString::fromLatin1(engine::kFrequencyHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace app
