/*
 * Draws the heat map's grid, its two tree bands and its legend from the data HeatMapDialog holds.
 * HeatGridView works out the header row height, keyword column width and cell size from the header
 * font in UpdateGeometry. It treats scroll-bar values as row and column positions rather than
 * pixels, and CellRect turns those into viewport rectangles for painting, hit testing and the tree
 * bands. Every scroll or resize asks the dialog to redraw both tree bands so their leaves stay on
 * the grid's rows and columns. The selection is held as display positions plus an anchor corner,
 * which mouse drags and Shift+arrow keys stretch from.
 */
#include "app/heatmap/HeatMapWidgets.h"

#include "app/heatmap/HeatMapDialog.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Converts a std::string, read as UTF-8, to a QString.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Where `w`'s top-left corner lies in `other`'s coordinates.
QPoint offsetIn(const QWidget* w, const QWidget* other)
{
    // Both corners are mapped into their own top-level window, so the difference is `w`'s offset
    // from `other` only when both widgets share a window.
    return w->mapTo(w->window(), QPoint(0, 0)) - other->mapTo(other->window(), QPoint(0, 0));
}

} // namespace

// ---------------------------------------------------------------- the grid

HeatGridView::HeatGridView(HeatMapDialog& dialog, QWidget* parent) : QAbstractScrollArea(parent), dialog_(dialog)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With tracking off, mouseMoveEvent arrives only while a button is held, which is all the drag
    // selection needs.
    viewport()->setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
}

QFont HeatGridView::HeaderFont() const
{
    QFont font(QStringLiteral("Arial"));
    // Clamped to at least 1 point, so a zero or negative FontSize still gives a usable font.
    font.setPointSize(std::max(1, FontSize));
    return font;
}

void HeatGridView::UpdateGeometry()
{
    const QFontMetrics metrics(HeaderFont());
    // The row height is 1.1 line heights, at least 4 px; for example, 15 px lines give 16.5, which
    // nearbyint rounds to 16 under the default round-to-even mode.
    rh_ = std::max(4, static_cast<int>(std::nearbyint(metrics.height() * 1.1)));
    int widest = 0;
    for (const std::string& h : dialog_.source().headers)
        widest = std::max(widest, metrics.horizontalAdvance(q(h + "  ")));
    // The header row must fit the widest header, plus two spaces and 4 px, once it is turned
    // upright, and is never lower than one row.
    r0_ = std::max(rh_, widest + 4);
    // Cells are 1.2 row heights wide; for example, rh_ 16 gives 19.2, which rounds to 19.
    cw_ = std::max(4, static_cast<int>(std::nearbyint(rh_ * 1.2)));
    int keyword = 0;
    for (const std::string& name : dialog_.source().table.rowNames())
        keyword = std::max(keyword, metrics.horizontalAdvance(q(name)));
    // The keyword column is the widest row name plus 12 px of padding, so a table with no rows
    // still gets 12 px.
    c0_ = keyword + 12;
    // The scroll ranges depend on the sizes just computed, so they are reset before the repaint.
    updateScrollBars();
    viewport()->update();
}

int HeatGridView::TopRow() const { return verticalScrollBar()->value(); }
int HeatGridView::LeftCol() const { return horizontalScrollBar()->value(); }
// Counts only whole rows below the header row, never fewer than 1; for example, a 400 px viewport
// with r0_ 80 and rh_ 16 shows 20 rows.
int HeatGridView::VisibleRows() const { return std::max(1, (viewport()->height() - r0_) / std::max(1, rh_)); }
int HeatGridView::VisibleCols() const { return std::max(1, (viewport()->width() - c0_) / std::max(1, cw_)); }

QRect HeatGridView::CellRect(int row, int col) const
{
    // A negative row or column means the fixed area: x or y becomes 0 and the size becomes c0_ or
    // r0_. Other positions are offset by the scroll position, so cells scrolled out of view get
    // rectangles outside the viewport.
    const int x = col < 0 ? 0 : c0_ + (col - LeftCol()) * cw_;
    const int y = row < 0 ? 0 : r0_ + (row - TopRow()) * rh_;
    return QRect(x, y, col < 0 ? c0_ : cw_, row < 0 ? r0_ : rh_);
}

void HeatGridView::updateScrollBars()
{
    const int rows = static_cast<int>(dialog_.rowOrder().size());
    const int cols = static_cast<int>(dialog_.columnOrder().size());
    // The range ends where the last page is full; for example, 100 rows with 20 visible give
    // values 0..80.
    verticalScrollBar()->setRange(0, std::max(0, rows - VisibleRows()));
    verticalScrollBar()->setPageStep(VisibleRows());
    horizontalScrollBar()->setRange(0, std::max(0, cols - VisibleCols()));
    horizontalScrollBar()->setPageStep(VisibleCols());
}

void HeatGridView::SetSelection(int top, int left, int bottom, int right)
{
    // The corners are put in order, so the selection fields always satisfy top <= bottom and left
    // <= right, whichever way the drag went.
    selTop = std::min(top, bottom);
    selBottom = std::max(top, bottom);
    selLeft = std::min(left, right);
    selRight = std::max(left, right);
    viewport()->update();
}

std::pair<int, int> HeatGridView::cellAt(QPoint p) const
{
    // Points in the header row or the keyword column are not cells.
    if (p.x() < c0_ || p.y() < r0_) return {-1, -1};
    const int row = TopRow() + (p.y() - r0_) / std::max(1, rh_);
    const int col = LeftCol() + (p.x() - c0_) / std::max(1, cw_);
    // Empty space past the last row or column also counts as outside.
    if (row >= static_cast<int>(dialog_.rowOrder().size()) || col >= static_cast<int>(dialog_.columnOrder().size()))
        return {-1, -1};
    return {row, col};
}

void HeatGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    // Any std::exception from the dialog's data ends the paint, leaving the white background, and
    // is reported with the current scale limits.
    try {
        const std::vector<int>& rowOrder = dialog_.rowOrder();
        const std::vector<int>& colOrder = dialog_.columnOrder();
        const analysis::HeatPercentGrid& grid = dialog_.percents();
        const analysis::HeatLegend& legend = dialog_.legend();
        const HeatMapSource& source = dialog_.source();
        const int scheme = dialog_.colorScheme();
        const int rows = static_cast<int>(rowOrder.size());
        const int cols = static_cast<int>(colOrder.size());
        // One extra row and column are included so that partly visible ones at the edge are drawn
        // too, capped at the real counts.
        const int lastRow = std::min(rows, TopRow() + VisibleRows() + 1);
        const int lastCol = std::min(cols, LeftCol() + VisibleCols() + 1);
        const QFont font = HeaderFont();
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const QColor fixed(0xF0, 0xF0, 0xF0);
        const QPen line(QColor(0xA0, 0xA0, 0xA0));

        // The fixed column: the keywords, left-aligned and centred vertically.
        painter.fillRect(QRect(0, 0, c0_, viewport()->height()), fixed);
        painter.fillRect(QRect(0, 0, viewport()->width(), r0_), fixed);
        for (int r = TopRow(); r < lastRow; ++r) {
            const QRect box = CellRect(r, -1);
            painter.setPen(line);
            painter.drawLine(box.bottomLeft(), box.bottomRight());
            painter.setPen(Qt::black);
            // rowOrder maps a display position to a row index from 0, and rowName is called with
            // that index + 1.
            painter.drawText(box.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             q(source.table.rowName(rowOrder[static_cast<std::size_t>(r)] + 1)));
        }
        // The header row: turned texts; at the top when the columns are clustered.
        const bool colsClustered = dialog_.clustersColumns();
        for (int c = LeftCol(); c < lastCol; ++c) {
            const QRect box = CellRect(-1, c);
            painter.setPen(line);
            painter.drawLine(box.topRight(), box.bottomRight());
            const int col = colOrder[static_cast<std::size_t>(c)];
            // A column index past the end of the headers gets an empty label.
            const QString text = col < static_cast<int>(source.headers.size())
                                     ? q(source.headers[static_cast<std::size_t>(col)])
                                     : QString();
            const int width = metrics.horizontalAdvance(text);
            painter.save();
            painter.setClipRect(box);
            // After the -90 degree turn the text runs upwards. When the columns are clustered, its
            // baseline starts width + 4 below the top, so the text ends 4 px from the top;
            // otherwise it starts 5 px above the header's bottom edge. The clip keeps long labels
            // inside their own column.
            painter.translate(box.left() + (box.width() + metrics.ascent()) / 2 - 2,
                              colsClustered ? width + 4 : r0_ - 5);
            painter.rotate(-90);
            painter.setPen(Qt::black);
            painter.drawText(0, 0, text);
            painter.restore();
        }
        // The cells, in the colour of their value (the number is not shown).
        painter.setClipRect(QRect(c0_, r0_, viewport()->width() - c0_, viewport()->height() - r0_));
        for (int r = TopRow(); r < lastRow; ++r) {
            const int row = rowOrder[static_cast<std::size_t>(r)];
            for (int c = LeftCol(); c < lastCol; ++c) {
                const int col = colOrder[static_cast<std::size_t>(c)];
                const QRect box = CellRect(r, c);
                // The grid is indexed by source row and column indices, not by display positions.
                painter.fillRect(box, analysis::HeatColor(scheme, analysis::HeatPosition(grid.at(row, col), legend)));
                // isDefined is checked per column, so every cell of an undefined column is marked
                // "n/a".
                if (!grid.isDefined(col)) {
                    painter.setPen(Qt::gray);
                    painter.drawText(box, Qt::AlignCenter, QStringLiteral("n/a"));
                }
            }
        }
        // Red borders between clusters.
        painter.setPen(QPen(Qt::red, 1));
        // These are the right and bottom edges of the last drawn column and row, so the red lines
        // span only the painted cells.
        const int right = CellRect(0, lastCol).left() - 1;
        const int bottom = CellRect(lastRow, 0).top() - 1;
        // Position 0 is skipped because no border can come before the first leaf.
        if (dialog_.clustersRows())
            for (int r = std::max(1, TopRow()); r < lastRow; ++r)
                if (analysis::ClusterBorderBefore(rowOrder, dialog_.rowClusters(), r)) {
                    const int y = CellRect(r, 0).top();
                    painter.drawLine(c0_, y, right, y);
                }
        if (colsClustered)
            for (int c = std::max(1, LeftCol()); c < lastCol; ++c)
                if (analysis::ClusterBorderBefore(colOrder, dialog_.columnClusters(), c)) {
                    const int x = CellRect(0, c).left();
                    painter.drawLine(x, r0_, x, bottom);
                }
        // The selection.
        if (hasSelection()) {
            // The frame joins the two corner cells and is inset 1 px to suit the 2 px pen; corners
            // scrolled out of view are cut off by the cell clip.
            const QRect a = CellRect(selTop, selLeft);
            const QRect b = CellRect(selBottom, selRight);
            painter.setPen(QPen(QColor(0, 120, 215), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(a.united(b).adjusted(1, 1, -1, -1));
        }
    } catch (const std::exception&) {
        // The report text is the scale's top and bottom values, separated by a space.
        dialog_.reportDrawingFailure(std::to_string(dialog_.scaleTop()) + " " + std::to_string(dialog_.scaleBottom()));
    }
}

void HeatGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A resize changes VisibleRows and VisibleCols, so the scroll ranges and both trees must
    // follow.
    updateScrollBars();
    dialog_.DrawLeftTree();
    dialog_.DrawTopTree();
}

void HeatGridView::scrollContentsBy(int, int)
{
    // Content is not pixel-scrolled: CellRect reads the scroll values, so a full repaint is
    // enough. The trees are redrawn because their leaves follow TopRow and LeftCol.
    viewport()->update();
    dialog_.DrawLeftTree();
    dialog_.DrawTopTree();
}

void HeatGridView::mousePressEvent(QMouseEvent* event)
{
    const auto [row, col] = cellAt(event->position().toPoint());
    if (row < 0) return;
    // The left button always moves the selection. Other buttons do so only when nothing is
    // selected, so a right click keeps the current selection for the context menu. Shift+click
    // stretches from the selTop/selLeft corner, yet the clicked cell becomes the anchor for later
    // drags.
    if (event->button() == Qt::LeftButton || !hasSelection()) {
        anchorRow_ = row;
        anchorCol_ = col;
        if ((event->modifiers() & Qt::ShiftModifier) && hasSelection()) SetSelection(selTop, selLeft, row, col);
        else SetSelection(row, col, row, col);
    }
}

void HeatGridView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag counts only while the left button is held and after a press has set an anchor.
    if (!(event->buttons() & Qt::LeftButton) || anchorRow_ < 0) return;
    const auto [row, col] = cellAt(event->position().toPoint());
    if (row < 0) return;
    SetSelection(anchorRow_, anchorCol_, row, col);
}

void HeatGridView::addMenuCommand(const QString& text, std::function<void()> command)
{
    // The menu is created on the first command and is parented to the view.
    if (!popupMenu_) popupMenu_ = new QMenu(this);
    popupMenu_->addAction(text, this, std::move(command));
}

void HeatGridView::contextMenuEvent(QContextMenuEvent* event)
{
    const auto [row, col] = cellAt(event->pos());
    // A right click on a cell outside the selection selects that cell first. A click on the fixed
    // areas keeps the selection. The menu opens only if it has commands and something is selected.
    if (row >= 0 && !(row >= selTop && row <= selBottom && col >= selLeft && col <= selRight))
        SetSelection(row, col, row, col);
    if (popupMenu_ && hasSelection()) popupMenu_->exec(event->globalPos());
}

void HeatGridView::keyPressEvent(QKeyEvent* event)
{
    int dr = 0, dc = 0;
    switch (event->key()) {
    case Qt::Key_Up: dr = -1; break;
    case Qt::Key_Down: dr = 1; break;
    case Qt::Key_Left: dc = -1; break;
    case Qt::Key_Right: dc = 1; break;
    // Page, Home and other keys are left to the scroll area.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    const int rows = static_cast<int>(dialog_.rowOrder().size());
    const int cols = static_cast<int>(dialog_.columnOrder().size());
    if (rows == 0 || cols == 0) return;
    // The first arrow press selects cell (0,0) without moving.
    if (!hasSelection()) {
        anchorRow_ = anchorCol_ = 0;
        SetSelection(0, 0, 0, 0);
        return;
    }
    // The moving corner is the one away from the anchor.
    int row = selTop == anchorRow_ ? selBottom : selTop;
    int col = selLeft == anchorCol_ ? selRight : selLeft;
    row = std::clamp(row + dr, 0, rows - 1);
    col = std::clamp(col + dc, 0, cols - 1);
    // Without Shift the anchor follows the moving corner, so the selection shrinks to one cell.
    if (!(event->modifiers() & Qt::ShiftModifier)) {
        anchorRow_ = row;
        anchorCol_ = col;
    }
    // If no anchor was ever recorded, the moving corner serves as its own anchor.
    SetSelection(anchorRow_ < 0 ? row : anchorRow_, anchorCol_ < 0 ? col : anchorCol_, row, col);
    // Keep the moving corner in sight.
    if (row < TopRow()) verticalScrollBar()->setValue(row);
    else if (row >= TopRow() + VisibleRows()) verticalScrollBar()->setValue(row - VisibleRows() + 1);
    if (col < LeftCol()) horizontalScrollBar()->setValue(col);
    else if (col >= LeftCol() + VisibleCols()) horizontalScrollBar()->setValue(col - VisibleCols() + 1);
}

// ---------------------------------------------------------------- the tree bands

HeatTreeBand::HeatTreeBand(HeatMapDialog& dialog, bool rows, QWidget* parent)
    : QWidget(parent), dialog_(dialog), rows_(rows)
{
    setAutoFillBackground(false);
    // The row band is at least 20 px wide and the column band at least 20 px tall.
    setMinimumSize(rows ? 20 : 10, rows ? 10 : 20);
}

void HeatTreeBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Until followGrid is called, the band shows only white.
    if (!grid_) return;
    const HeatGridView& grid = *grid_;
    // This offset turns grid viewport coordinates into band coordinates, so the leaves line up
    // with the grid's rows or columns.
    const QPoint o = offsetIn(grid.viewport(), this);
    if (rows_) {
        if (!dialog_.clustersRows()) return;
        // The leaves start below the header row. The clip keeps branches scrolled above it out of
        // that area. TopRow() + 1 is passed because PaintHeatTree counts leaves from 1.
        const int top = o.y() + grid.RowHeight0();
        painter.setClipRect(QRect(0, top, width(), height() - top));
        PaintHeatTree(painter, dialog_.rowLayout(), top, grid.TopRow() + 1, grid.RowHeight(), width(), false);
    } else {
        if (!dialog_.clustersColumns()) return;
        const int left = o.x() + grid.ColWidth0();
        painter.setClipRect(QRect(left, 0, width() - left, height()));
        // Like the row band, but the band's height is the extent and transposed puts the leaves
        // left to right.
        PaintHeatTree(painter, dialog_.columnLayout(), left, grid.LeftCol() + 1, grid.ColWidth(), height(), true);
    }
}

// ---------------------------------------------------------------- the legend

HeatLegendView::HeatLegendView(HeatMapDialog& dialog, QWidget* parent) : QWidget(parent), dialog_(dialog)
{
    // The band is at least as tall as the 90 px of sizeHint, which leaves room for the slanted
    // labels.
    setMinimumHeight(sizeHint().height());
}

// 11 swatches 17 px apart, plus 40 px for the last label's slant: 227 x 90.
QSize HeatLegendView::sizeHint() const { return QSize(11 * 17 + 40, 90); }

// Swatches are 2 px apart; for example, k = 10 starts at x = 174.
QRect HeatLegendView::SwatchRect(int k) const { return QRect(4 + k * 17, 4, 15, 16); }

void HeatLegendView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const analysis::HeatLegend& legend = dialog_.legend();
    const int scheme = dialog_.colorScheme();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(7);
    painter.setFont(font);
    for (int k = 0; k < 11; ++k) {
        const QRect box = SwatchRect(k);
        // legend.positions and legend.labels are read at indices 0..10, so each must hold at least
        // 11 entries.
        painter.fillRect(box, analysis::HeatColor(scheme, legend.positions[static_cast<std::size_t>(k)]));
        painter.setPen(Qt::gray);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.save();
        // Each label starts just below its swatch and, turned 60 degrees, runs down and to the
        // right.
        painter.translate(box.left() + 4, box.bottom() + 6);
        painter.rotate(60);
        painter.setPen(Qt::black);
        painter.drawText(0, 0, q(legend.labels[static_cast<std::size_t>(k)]));
        painter.restore();
    }
}

} // namespace app
