#pragma once
// The result grids: a table of texts with one fixed header row (row 0) and a
// fixed first column, addressed as Cells(column, row) like the grids the
// program's result pages were designed on. StringGridModel holds the cells
// for a QTableView: grid row 0 becomes the horizontal header, grid rows 1..
// the view's rows. StringGrid is the view set up for long tables: fixed row
// heights and no measuring of rows, so 100,000 rows scroll at once.

#include <QAbstractTableModel>
#include <QTableView>

#include <string>
#include <string_view>
#include <vector>

namespace widgets {

class StringGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit StringGridModel(QObject* parent = nullptr);

    // Grid size, the header row included (RowCount 1 is a grid without data rows).
    int RowCount() const { return rows_; }
    int ColCount() const { return cols_; }
    void SetRowCount(int rows);
    void SetColCount(int cols);
    // Empty cells beyond the grid read as "".
    QString Cell(int col, int row) const;
    std::string CellText(int col, int row) const { return Cell(col, row).toStdString(); }
    // Writes a cell (row 0: a header); the grid grows to hold it.
    void SetCell(int col, int row, const QString& text);
    void SetCell(int col, int row, std::string_view text)
    {
        SetCell(col, row, QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    // Removes every cell and header; the size stays.
    void ClearCells();
    // Removes data rows first..last (grid rows, 1-based).
    void RemoveRows(int first, int last);

    // Many cells at once: views are told once, when the batch ends.
    void BeginUpdate();
    void EndUpdate();

    // Alignment of a column's data cells (left and vertically centred by default).
    void SetAlignment(int col, Qt::Alignment alignment);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::size_t at(int col, int row) const { return static_cast<std::size_t>(row) * cols_ + col; }
    void reshape(int cols, int rows);

    int rows_ = 1;
    int cols_ = 1;
    std::vector<QString> cells_; // row-major, rows_ x cols_
    std::vector<Qt::Alignment> alignment_;
    int updating_ = 0;
};

class StringGrid : public QTableView {
    Q_OBJECT

public:
    // Shows its own cells, or `model` when one is given.
    explicit StringGrid(QWidget* parent = nullptr, QAbstractItemModel* model = nullptr);
    // The grid's own cells; nullptr when it shows another model.
    StringGridModel* Grid() const { return grid_; }
    // Column width in pixels (column 0 is the fixed column).
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }
    int ColWidth(int col) const { return columnWidth(col); }
    // Widens every column that is narrower than its header text.
    void FitHeaders();
    // Italic text marks results that no longer match the options.
    void SetItalic(bool italic);

private:
    StringGridModel* grid_;
};

} // namespace widgets
