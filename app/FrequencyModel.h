#pragma once
// The frequency table of the last count as the rows of the word grid: the
// cells are the engine's, read when the view draws them, so a table of any
// length is shown at once.

#include "engine/FrequencyTable.h"

#include <QAbstractTableModel>

namespace app {

class FrequencyModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `table` (kept by reference until the next call; nullptr: no rows).
    void setTable(const engine::FrequencyGrid* table);
    const engine::FrequencyGrid* table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const engine::FrequencyGrid* table_ = nullptr;
};

} // namespace app
