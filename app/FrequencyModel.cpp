#include "app/FrequencyModel.h"

namespace app {

namespace {
constexpr int kColumns = 7;
}

void FrequencyModel::setTable(const engine::FrequencyGrid* table)
{
    beginResetModel();
    table_ = table;
    endResetModel();
}

int FrequencyModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !table_ ? 0 : static_cast<int>(table_->rows.size());
}

int FrequencyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant FrequencyModel::data(const QModelIndex& index, int role) const
{
    if (!table_ || !index.isValid()) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const std::vector<std::string>& row = table_->rows[static_cast<std::size_t>(index.row())];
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
