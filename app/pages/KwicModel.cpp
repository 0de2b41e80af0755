/*
 * Serves the engine's keyword-in-context list to a Qt table view without copying it: the row
 * count, column count, cell text and headers are read from the list on each call. Before any list
 * is set, the column count and the headers come from the stored header strings instead. setList
 * and setHeaders reset the whole model, and rowsReordered tells the views that the same rows now
 * stand in another order.
 */
#include "app/pages/KwicModel.h"

namespace app {

void KwicModel::setList(const engine::KwicList* list)
{
    beginResetModel();
    list_ = list;
    endResetModel();
}

void KwicModel::setHeaders(std::vector<std::string> headers)
{
    beginResetModel();
    headers_ = std::move(headers);
    endResetModel();
}

// Called after the list has already been re-sorted in place. The row count is unchanged, so views
// must redraw every cell at its new place.
void KwicModel::rowsReordered()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int KwicModel::rowCount(const QModelIndex& parent) const { return parent.isValid() || !list_ ? 0 : list_->RowCount(); }

int KwicModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return list_ ? list_->ColumnCount() : static_cast<int>(headers_.size());
}

QVariant KwicModel::data(const QModelIndex& index, int role) const
{
    if (!list_ || !index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // Only the two context columns, 1 and 3, give a tooltip. A context cut short in its cell
        // can then still be read in full.
        if (role == Qt::ToolTipRole && index.column() != 1 && index.column() != 3) return {};
        return QString::fromStdString(list_->Cell(index.column(), index.row()));
    }
    if (role == Qt::TextAlignmentRole) {
        // The left context is right-aligned so its words next to the keyword stay in sight, and
        // the right context is left-aligned for the same reason.
        const Qt::Alignment h = index.column() == 1   ? Qt::AlignRight
                                : index.column() == 3 ? Qt::AlignLeft
                                                      : Qt::AlignHCenter;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    return {};
}

QVariant KwicModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (list_) return QString::fromStdString(list_->Header(section));
    return section >= 0 && section < static_cast<int>(headers_.size())
               ? QString::fromStdString(headers_[static_cast<std::size_t>(section)])
               : QString();
}

} // namespace app
