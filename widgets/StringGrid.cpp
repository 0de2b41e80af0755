/*
 * StringGridModel keeps a flat row-major vector of cols_ × rows_ strings, with grid row 0 served
 * as the horizontal header and grid rows 1 and up exposed to Qt as model rows 0 and up. Each
 * mutator translates between these indices and notifies views with a reset, removal or change,
 * unless a BeginUpdate batch is open; in that case the single reset closed by the outermost
 * EndUpdate covers everything. StringGrid is a read-only, row-selecting QTableView with fixed row
 * heights that shows either its own model or a supplied one.
 */
#include "widgets/StringGrid.h"

#include <QHeaderView>

#include <algorithm>

namespace widgets {

// rows_ and cols_ already start at 1, but cells_ is empty, so the size check in reshape still lets
// this call allocate the one cell.
StringGridModel::StringGridModel(QObject* parent) : QAbstractTableModel(parent) { reshape(1, 1); }

void StringGridModel::reshape(int cols, int rows)
{
    // Sizes below 1 are clamped, so the header row and at least one column always exist.
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    if (cols == cols_ && rows == rows_ && cells_.size() == std::size_t(cols) * rows) return;
    if (!updating_) beginResetModel();
    std::vector<QString> cells(std::size_t(cols) * rows);
    // With an unchanged width, the row-major layout makes the surviving rows one prefix. For
    // example, 3 columns shrinking from 5 rows to 2 keep the first 6 cells.
    if (cols == cols_) {
        const std::size_t keep = std::min(cells.size(), cells_.size());
        std::move(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(keep), cells.begin());
    } else {
        // A width change moves the overlapping rectangle cell by cell. For example, going from 4×3
        // to 2×5 moves columns 0–1 of rows 0–2.
        for (int r = 0; r < std::min(rows, rows_); ++r)
            for (int c = 0; c < std::min(cols, cols_); ++c)
                cells[std::size_t(r) * cols + c] = std::move(cells_[at(c, r)]);
    }
    cells_ = std::move(cells);
    cols_ = cols;
    rows_ = rows;
    // resize keeps existing column alignments; only added columns get the default.
    alignment_.resize(std::size_t(cols), Qt::AlignLeft | Qt::AlignVCenter);
    if (!updating_) endResetModel();
}

void StringGridModel::SetRowCount(int rows) { reshape(cols_, rows); }
void StringGridModel::SetColCount(int cols) { reshape(cols, rows_); }

QString StringGridModel::Cell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return {};
    return cells_[at(col, row)];
}

void StringGridModel::SetCell(int col, int row, const QString& text)
{
    if (col < 0 || row < 0) return;
    // Writing outside the grid grows it first. For example, cell (5,10) in a 3×4 grid reshapes it
    // to 6×11, with a model reset when not batching.
    if (col >= cols_ || row >= rows_) reshape(std::max(cols_, col + 1), std::max(rows_, row + 1));
    cells_[at(col, row)] = text;
    if (updating_) return;
    // Grid row r is model row r − 1, so row 0 changes the header instead of the data.
    if (row == 0) emit headerDataChanged(Qt::Horizontal, col, col);
    else emit dataChanged(index(row - 1, col), index(row - 1, col));
}

void StringGridModel::ClearCells()
{
    if (!updating_) beginResetModel();
    std::fill(cells_.begin(), cells_.end(), QString());
    if (!updating_) endResetModel();
}

void StringGridModel::RemoveRows(int first, int last)
{
    first = std::max(first, 1);
    // Row 0 can never be removed, and last is clamped to the final row. For example, RemoveRows(0,
    // 100) on a 5-row grid removes grid rows 1–4, which are model rows 0–3.
    last = std::min(last, rows_ - 1);
    if (first > last) return;
    if (!updating_) beginRemoveRows({}, first - 1, last - 1);
    // The rows are contiguous in row-major order. at(0, last + 1) is one past the last removed
    // cell, and it equals cells_.size() when last is the final row.
    cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(at(0, first)),
                 cells_.begin() + static_cast<std::ptrdiff_t>(at(0, last + 1)));
    rows_ -= last - first + 1;
    if (!updating_) endRemoveRows();
}

void StringGridModel::BeginUpdate()
{
    // Only the outermost BeginUpdate opens a reset; nested calls just count.
    if (updating_++ == 0) beginResetModel();
}

void StringGridModel::EndUpdate()
{
    // The > 0 check makes an unmatched EndUpdate harmless.
    if (updating_ > 0 && --updating_ == 0) endResetModel();
}

void StringGridModel::SetAlignment(int col, Qt::Alignment alignment)
{
    if (col < 0 || col >= cols_) return;
    alignment_[std::size_t(col)] = alignment;
    // The data rows are model rows 0 to rows_ − 2; without any data rows there is no range to
    // report.
    if (!updating_ && rows_ > 1) emit dataChanged(index(0, col), index(rows_ - 2, col), {Qt::TextAlignmentRole});
}

// The header row is not counted among the model's rows.
int StringGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_ - 1; }

int StringGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant StringGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    switch (role) {
    // The +1 skips the header row held in grid row 0.
    case Qt::DisplayRole: return Cell(index.column(), index.row() + 1);
    case Qt::TextAlignmentRole: return QVariant::fromValue(alignment_[std::size_t(index.column())]);
    default: return {};
    }
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return Cell(section, 0);
    // The vertical header numbers data rows from 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

StringGrid::StringGrid(QWidget* parent, QAbstractItemModel* model)
    : QTableView(parent), grid_(model ? nullptr : new StringGridModel(this))
{
    setModel(model ? model : grid_);
    // Fixed row heights: the view never measures rows, so long tables scroll at once.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The fixed height is the font height plus 4 pixels of padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(62);
    horizontalHeader()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void StringGrid::FitHeaders()
{
    const QFontMetrics metrics(horizontalHeader()->font());
    for (int c = 0; c < model()->columnCount(); ++c) {
        const QString text = model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The wanted width is the text width plus two average characters and 4 pixels. Columns are
        // only ever widened, never narrowed.
        const int wanted = metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth() + 4;
        if (columnWidth(c) < wanted) setColumnWidth(c, wanted);
    }
}

void StringGrid::SetItalic(bool italic)
{
    QFont f = font();
    // Skipping an unchanged style avoids a needless setFont and relayout.
    if (f.italic() == italic) return;
    f.setItalic(italic);
    setFont(f);
}

} // namespace widgets
