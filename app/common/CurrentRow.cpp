/*
 * Keeps a view's current row across resets of its model. The row current just before a reset is
 * stored in a shared int, and once the reset is done the row is made current again, clamped to the
 * new row count.
 */
#include "app/common/CurrentRow.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace app {

void keepCurrentRow(QAbstractItemView& view)
{
    QAbstractItemModel* model = view.model();
    if (!model) return;
    // The int is shared by both handlers; -1 means no row was current.
    auto row = std::make_shared<int>(-1);
    QPointer<QAbstractItemView> guarded(&view);
    // The view is the context of both connections, so they end when the view is destroyed.
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, &view, [guarded, row] {
        const QModelIndex current = guarded->currentIndex();
        *row = current.isValid() ? current.row() : -1;
    });
    QObject::connect(model, &QAbstractItemModel::modelReset, &view, [guarded, model, row] {
        const int rows = model->rowCount();
        // An empty model, or a view that has been given another model since, is left alone.
        if (rows == 0 || guarded->model() != model) return;
        // A stored row of 7 in a 5-row table becomes row 4, and -1 becomes row 0.
        const QModelIndex at = model->index(std::clamp(*row, 0, rows - 1), 0);
        QItemSelectionModel::SelectionFlags how = QItemSelectionModel::NoUpdate;
        if (guarded->selectionBehavior() == QAbstractItemView::SelectRows)
            how = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        guarded->selectionModel()->setCurrentIndex(at, how);
    });
}

} // namespace app
