#pragma once
// The chart layer's common parts: series of labelled points, their markers
// and labels, walls, title and panel, and the base widget that every chart
// derives from. A chart paints itself with QPainter into any paint device, so
// it renders offscreen into a QImage (saving, copying, tests) as well as on
// screen and on a printer.
//
// Coordinates handed to a chart are data values; a chart works out its own
// scale. Labels are placed so that none covers another label or a point's
// marker (see LabelPlacement.h); those without room are hidden, the lightest
// points' first, and the chart tells how many.

#include "platform/LabelPlacement.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

namespace platform::chart {

// Marker shapes, in the order the chart options list them (stored as 0..7).
enum class PointStyle { Rectangle, Circle, Triangle, DownTriangle, Cross, DiagonalCross, Diamond, SmallDot, Star };
constexpr int PointStyleCount = 8; // the options' choices; Star (a cross over a diagonal cross) is for line charts

// A font with its colour (a QFont has none).
struct ChartFont {
    QFont font;
    QColor color = Qt::black;
};

// How the points of a series are drawn.
struct Pointer {
    bool visible = true;
    PointStyle style = PointStyle::Rectangle;
    int width = 5;  // pixels
    int height = 5;
    bool dark3D = false; // a darker shade on the lower right (3D look)
};

// The text label ("mark") beside each point.
struct Marks {
    bool visible = true;
    bool transparent = false; // no background box
    bool frame = false;       // a thin border round the box
    bool clip = true;         // labels are cut at the plot area
    QColor background = QColor(255, 255, 170);
    ChartFont font;
    int arrowLength = 8; // gap in pixels between the point and its label
};

struct Point {
    double x = 0;
    double y = 0;
    double z = 0;
    QString label;
    QColor color; // invalid: the series' colour
    double mass = 1; // weight of the point: labels of the lightest are hidden first
};

struct Series {
    QString title;
    bool visible = true;
    QColor color = Qt::red;
    Pointer pointer;
    Marks marks;
    bool clipPoints = true;   // points are cut at the plot area
    bool lineVisible = false; // join the points in their order
    QColor lineColor = Qt::red;
    int depth = 3; // 3D charts: depth of a marker in pixels
    std::vector<Point> points;

    void clear() { points.clear(); }
    void add(double x, double y, const QString& label = {}, const QColor& color = {}, double mass = 1)
    {
        points.push_back({x, y, 0, label, color, mass});
    }
    void add3D(double x, double y, double z, const QString& label = {}, const QColor& color = {}, double mass = 1)
    {
        points.push_back({x, y, z, label, color, mass});
    }
    QColor colorOf(const Point& p) const { return p.color.isValid() ? p.color : color; }
};

// Walls of a 3D chart (back, left and bottom) or the plot area of a 2D chart
// (the back wall only).
struct Walls {
    bool visible = true;
    QColor back = Qt::white;
    QColor side = QColor(0xF0, 0xF0, 0xF0); // left and bottom walls
    bool backBorder = true;
    bool transparent = false; // brush clear: only the outlines are drawn
    int thickness = 10;       // pixels (3D)
    bool dark3D = true;       // the wall edges in a darker shade
};

struct Title {
    bool visible = false;
    QStringList lines;
    ChartFont font;
};

// Margins of the plot area, in percent of the chart's size.
struct Margins {
    double left = 3;
    double top = 4;
    double right = 3;
    double bottom = 4;
};

// Draws one marker centred on `at`.
void drawMarker(QPainter& painter, QPointF at, const Pointer& pointer, const QColor& color);

// A simpler placement, for charts whose labels may overlap: for each anchor (the point) and label size, a rectangle
// above the point at `gap` pixels, or, when that overlaps a label already
// placed, below, right or left of it; when every place is taken, above. Up to
// `carefulLimit` labels are placed with the overlap test (a grid of buckets
// keeps it near linear); beyond it every label goes above its point.
std::vector<QRectF> placeLabels(const std::vector<QPointF>& anchors, const std::vector<QSizeF>& sizes, double gap,
                                std::size_t carefulLimit = 3000);
// The same with a gap for each label.
std::vector<QRectF> placeLabels(const std::vector<QPointF>& anchors, const std::vector<QSizeF>& sizes,
                                const std::vector<double>& gaps, std::size_t carefulLimit = 3000);

// Draws a label box (background, frame, text) in `box`.
void drawLabel(QPainter& painter, const QRectF& box, const QString& text, const Marks& marks);

// The base of every chart: panel colour and border, margins, title, walls,
// series; painting into any device and rendering to an image.
class ChartView : public QWidget {
public:
    explicit ChartView(QWidget* parent = nullptr);

    // ---- look (change, then call update()) ---------------------------------
    QColor panelColor = Qt::white; // the chart's colour
    bool panelBorder = false;
    Margins margins;
    Title title;
    Walls walls;
    std::vector<Series> seriesList;
    // The series whose points and labels the chart options edit.
    int mainSeries = 0;

    Series& series(int index) { return seriesList.at(static_cast<std::size_t>(index)); }
    Series& addSeries(const QString& title = {});

    // ---- output ---------------------------------------------------------------
    // Paints the whole chart into `target` of the painter's device.
    void paintChart(QPainter& painter, const QRect& target) const;
    // The chart as a picture of `size` (the widget's size when empty).
    QImage toImage(QSize size = {}) const;
    // The chart as SVG (the vector form of a copy or a saved metafile).
    QByteArray toSvg(QSize size = {}) const;
    // Puts the picture on the clipboard; `asVector` adds the SVG form.
    void copyToClipboard(bool asVector = false) const;

    // Called after the view was changed by the mouse or the animation.
    std::function<void()> onViewChanged;

    // "3 labels hidden" in the plot's lower left corner when labels had no room.
    bool showHiddenCount = true;
    // The labels as last painted (screen, picture or printer): where each
    // went, the leader lines and the boxes kept free round the points, for
    // the points drawn or labelled, series by series (a 3D chart's far
    // points first).
    const LabelLayout& labelLayout() const { return labelLayout_; }

protected:
    // The plot area inside `target` after the margins and the title.
    QRectF plotArea(const QRect& target) const;
    // Draws what lies inside the plot area (walls, series, labels).
    virtual void paintPlot(QPainter& painter, const QRectF& plot, const QRect& target) const = 0;
    void paintEvent(QPaintEvent* event) override;
    // Labels of projected points, placed and drawn (clipped by the series).
    struct Placed {
        QPointF at;
        const Series* series;
        const Point* point;
    };
    void paintLabels(QPainter& painter, const std::vector<Placed>& points, const QRectF& plot) const;
    // The rectangle being dragged to zoom (drawn on screen only); null when none.
    QRect rubberBand_;

private:
    mutable LabelLayout labelLayout_;
};

} // namespace platform::chart
