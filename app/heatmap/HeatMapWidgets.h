#pragma once
// The widgets of the heat-map dialog's map page: the grid of coloured cells
// with its turned column headers, the tree bands beside it (their leaves on
// the grid's rows and columns) and the legend. They draw what the dialog
// holds; they keep only the view state (scroll position, selection).

#include <QAbstractScrollArea>
#include <QWidget>

#include <functional>
#include <string>

class QMenu;
class QPainter;

namespace app {

class DendrogramLayout;
class HeatMapDialog;

// Draws the tree of `layout` beside the grid: leaf position p (from 1) centred
// at `first` + (p - firstLeaf + 0.5) x spacing along the grid; across the
// band of `extent` pixels the leaves at `extent` and the root towards 0
// (mirrored). `transposed`: the leaves run left to right (the tree above).
void PaintHeatTree(QPainter& painter, const DendrogramLayout& layout, double first, int firstLeaf, double spacing,
                   double extent, bool transposed);

class HeatGridView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit HeatGridView(HeatMapDialog& dialog, QWidget* parent = nullptr);

    // Font size of the headers (points) and the geometry that follows from it.
    int FontSize = 9;
    void UpdateGeometry();
    int RowHeight0() const { return r0_; } // the header row
    int RowHeight() const { return rh_; }
    int ColWidth0() const { return c0_; } // the keyword column
    int ColWidth() const { return cw_; }
    // First row and column (positions from 0) shown after the fixed ones.
    int TopRow() const;
    int LeftCol() const;
    int VisibleRows() const;
    int VisibleCols() const;
    // The rectangle of the cell at row position `row` and column position
    // `col` in viewport coordinates.
    QRect CellRect(int row, int col) const;

    // The selection: positions (row, column) of its corners.
    int selTop = -1, selLeft = -1, selBottom = -1, selRight = -1;
    void SetSelection(int top, int left, int bottom, int right);
    bool hasSelection() const { return selTop >= 0 && selLeft >= 0; }

    // A command of the menu that a right click on the selection opens ("Show hits").
    void addMenuCommand(const QString& text, std::function<void()> command);
    QFont HeaderFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Arrow keys move the current cell; with Shift they stretch the selection.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The cell position under a viewport point; -1 outside the cells.
    std::pair<int, int> cellAt(QPoint p) const;
    void updateScrollBars();

    HeatMapDialog& dialog_;
    QMenu* popupMenu_ = nullptr;
    int r0_ = 20, rh_ = 16, c0_ = 60, cw_ = 19;
    int anchorRow_ = -1, anchorCol_ = -1;
};

// A tree beside the grid: the keyword tree at its left (root at the left),
// or the group tree above it (root at the top).
class HeatTreeBand : public QWidget {
    Q_OBJECT

public:
    HeatTreeBand(HeatMapDialog& dialog, bool rows, QWidget* parent = nullptr);
    bool rows() const { return rows_; }
    // The grid whose rows or columns the tree's leaves stand on.
    void followGrid(const HeatGridView& grid) { grid_ = &grid; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HeatMapDialog& dialog_;
    const HeatGridView* grid_ = nullptr;
    bool rows_;
};

// The 11 swatches of the colour ramp and their labels, turned by 60 degrees.
class HeatLegendView : public QWidget {
    Q_OBJECT

public:
    explicit HeatLegendView(HeatMapDialog& dialog, QWidget* parent = nullptr);
    // Swatch k (0..10): 15 x 16 pixels.
    QRect SwatchRect(int k) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HeatMapDialog& dialog_;
};

} // namespace app
