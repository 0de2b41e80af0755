#pragma once
// The frequency table of the last count as the rows of the word grid: the
// cells are the engine's, read when the view draws them, so a table of any
// length is shown at once.

#include "engine/FrequencyTable.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace app {

class FrequencyModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `table` (kept by reference until the next call; nullptr: no rows).
    void setTable(const engine::FrequencyGrid* table);
    const engine::FrequencyGrid* table() const { return table_; }
    // The word of a shown row ("" beyond the rows).
    std::string word(int row) const;
    // Takes shown rows out of the view (the table itself stays as counted).
    void removeRows(std::vector<int> rows);

    // The grid's own header sort: column 0 as text, the others as numbers
    // (a "%" suffix ignored). Column -1 puts the rows back in the table's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::size_t tableRow(int row) const; // the table row of a shown row

    const engine::FrequencyGrid* table_ = nullptr;
    std::vector<int> rows_; // table rows in the shown order
    int sortColumn_ = -1;
};

} // namespace app
