#pragma once
// What a chart shows, without the painting: series of labelled points with
// their markers and labels, walls, title, margins, the 3D view, the axes and
// the legend of a bar chart, and the whole content of a bar chart. The chart
// widgets paint it; the chart file reads and writes it.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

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
    int width = 5; // pixels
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
    QColor color;    // invalid: the series' colour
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

// The view of a 3D chart.
struct View3D {
    int rotation = 336;      // degrees about the vertical axis
    int elevation = 343;     // degrees about the horizontal axis
    int perspective = 7;     // 0 (none) .. 100 (strong)
    bool orthogonal = false; // true: no rotation, elevation or perspective
    int zoom = 73;           // percent of the plot area the box takes
    int horizOffset = 0;     // pixels
    int vertOffset = 9;      // pixels
    int depth = 100;         // depth of the box in percent of its smaller side (a deep box is drawn smaller)
};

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
    int startPosition = 0;     // percent of the axis length left free at its start
    int endPosition = 100;     // percent of the axis length where it ends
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

} // namespace platform::chart
