#pragma once
// The keyword-in-context list as the rows of the KWIC page's grid: the rows
// are the engine's list in its shown order, turned into text only when the
// view draws them, so 100,000 rows show and re-sort at once.

#include "engine/KwicList.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace app {

class KwicModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `list` (kept by reference until the next call; nullptr: no rows).
    void setList(const engine::KwicList* list);
    const engine::KwicList* list() const { return list_; }
    // The headers shown before a list exists.
    void setHeaders(std::vector<std::string> headers);
    // The list's rows were put in another order.
    void rowsReordered();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const engine::KwicList* list_ = nullptr;
    std::vector<std::string> headers_{"RECNO", "", "KEYWORD", ""};
};

} // namespace app
