#pragma once
// A bar and line chart over labelled categories: each series holds one value
// per category (the point's y; its label names the category), drawn as bars
// or, when the series' line is visible, as a line with markers. A left value
// axis with ticks, grid and title, a bottom category axis, a legend, and a
// flat or pseudo-3D view: in 3D the plot is a box seen at a rotation and an
// elevation (degrees, as View3D), bars are boxes and lines are ribbons, and
// the series stand side by side or one behind another.
//
// Everything the chart shows is in BarChartContent, so a chart can be read
// from a file into a content first and put on the chart only when the whole
// file was good (ChartFile.h).

#include "platform/ChartPoints3D.h"
#include "platform/ChartStyle.h"

#include <optional>

namespace platform::chart {

enum class LegendAlignment { Right, Top, Left, Bottom };
// How the bar series stand in 3D: side by side in one row, or each in its own
// row, one behind another.
enum class MultiBar { Side, None };

struct Axis {
    bool automatic = true; // the range follows the data
    double minimum = 0;
    double maximum = 1;
    double increment = 0; // between labels; 0: chosen by the chart
    bool visible = true;
    bool grid = true;
    Qt::PenStyle gridStyle = Qt::DotLine;
    bool minorTicks = true;
    Title title; // shown when it has text (the right axis carries no series: its title is kept, not drawn)
    QString labelFormat = QStringLiteral("#,##0.###");
    int startPosition = 0; // percent of the axis length left free at its start
    int endPosition = 100; // percent of the axis length where it ends
    int labelsSeparation = 10; // least pixels between labels
};

struct Legend {
    bool visible = true;
    LegendAlignment alignment = LegendAlignment::Right;
    // Left or right legend: percent of the plot's height from its top; top or
    // bottom legend: percent of the width from the left (0 centres it).
    int topPos = 10;
    ChartFont font;
};

// Applies to every bar series.
struct BarStyle {
    int widthPercent = 70; // of the room of a category
    bool dark3D = true;    // darker sides of the 3D bars
    MultiBar multiBar = MultiBar::Side;
};

struct BarChartContent {
    BarChartContent(); // a new chart: no series, flat, the 3D view ready
    QColor panelColor = Qt::white;
    Title title;
    Axis leftAxis;
    Axis bottomAxis;
    Axis rightAxis;
    Legend legend;
    BarStyle bars;
    bool view3D = false;
    View3D view;             // rotation, elevation, perspective, zoom, orthogonal
    int chart3DPercent = 50; // depth of the 3D box in percent of its smaller side
    QColor backWall = Qt::white;
    // A series' `depth` is the thickness of its bars or ribbon in percent of
    // its row in 3D (1..100); `lineVisible` makes it a line series.
    std::vector<Series> series;
};

// The nice range of a value axis: an increment of 1, 2 or 5 times a power of
// ten giving about `ticks` steps.
double niceIncrement(double span, int ticks);
// A value as an axis label: the format's digits ("#,##0.###": groups of
// thousands and up to three decimals) and any text after them.
QString formatAxisValue(double value, const QString& format);

class ChartBars : public ChartView {
public:
    explicit ChartBars(QWidget* parent = nullptr);

    Axis leftAxis;
    Axis bottomAxis;
    Axis rightAxis;
    Legend legend;
    BarStyle bars;
    bool view3D = false;
    View3D view;
    int chart3DPercent = 50;

    BarChartContent content() const;
    void setContent(const BarChartContent& content);

    // The number of categories (the longest series).
    int categoryCount() const;
    // The ranges drawn: the axis's own when not automatic, otherwise the data's.
    std::pair<double, double> bottomRange() const;
    std::pair<double, double> leftRange() const;

    // The plot box on a picture of `size` (the widget's when empty), and where
    // a value is drawn (its front face in 3D).
    QPointF toPixels(double x, double y, QSize size = {}) const;

protected:
    void paintPlot(QPainter& painter, const QRectF& plot, const QRect& target) const override;

private:
    struct Frame;
    Frame frame(const QRectF& plot, const QPaintDevice* device) const;
    std::vector<double> valueTicks(const Frame& f) const;
    void paintWalls(QPainter& painter, const Frame& f, const std::vector<double>& ticks) const;
    void paintAxes(QPainter& painter, const Frame& f, const std::vector<double>& ticks) const;
    std::vector<Placed> paintSeries(QPainter& painter, const Frame& f, const QRectF& plot,
                                    const std::vector<const Series*>& shown) const;
    static void paintMarks(QPainter& painter, const std::vector<Placed>& marks);
    void paintLegend(QPainter& painter, const Frame& f, const std::vector<const Series*>& shown) const;
};

} // namespace platform::chart
