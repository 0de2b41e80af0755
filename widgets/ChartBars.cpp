/*
 * Lays out and paints a bar and line chart, flat or 3D, in the plot area ChartView provides. frame
 * computes one layout from the widget's properties: the legend box, the axis titles, the label
 * margins, the data ranges and the value increment. For 3D it also computes the turn, perspective,
 * scale and centre that map box points to the screen. paintPlot builds that Frame once and passes
 * it to walls, axes, series, marks and legend in that order, so each part draws over the ones
 * before it. toPixels, share and leastHeight build the same Frame without a paint device to answer
 * layout questions.
 */
#include "widgets/ChartBars.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

using namespace platform::chart;

namespace widgets::chart {

namespace {

constexpr double Pad = 6;          // pixels between the parts of the layout
constexpr int MaxTicks = 1000;     // more labels than this: the chart picks the increment
constexpr double SymbolWidth = 22; // legend: the series' colour or line

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Drops empty lines at the start and end but keeps inner ones, e.g. ["", "A", "", "B", ""] gives
// ["A", "", "B"].
QStringList titleLines(const Title& t)
{
    QStringList lines;
    for (const QString& l : t.lines)
        if (!l.isEmpty() || !lines.isEmpty()) lines << l;
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// Zero when the title has no non-empty line, so frame reserves no room for it.
double titleHeight(const Title& t, const QPaintDevice* device)
{
    const QStringList lines = titleLines(t);
    if (lines.isEmpty()) return 0;
    return QFontMetricsF(t.font.font, device).lineSpacing() * lines.size();
}

bool isLine(const Series& s) { return s.lineVisible; }

} // namespace

// Returns the smallest of 1, 2, 5 or 10 times a power of ten that is at least span/ticks. For
// example, span 37 over 8 ticks gives raw 4.625, power 1 and step 5. A span that is zero,
// negative, NaN or infinite gives 1, and ticks below 1 count as 1.
double niceIncrement(double span, int ticks)
{
    if (!(span > 0) || !std::isfinite(span)) return 1;
    const double raw = span / std::max(1, ticks);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * power >= raw) return step * power;
    return 10 * power;
}

QString formatAxisValue(double value, const QString& format)
{
    // The digits part: '#', '0', ',' and '.'; the rest is text put after the number.
    int end = 0;
    while (end < format.size() && QStringLiteral("#0,.").contains(format[end])) ++end;
    // For example, "#,##0.0#" on 1234.5 has 2 decimals with groups, which gives "1,234.50". One
    // decimal is required, so the trailing zero goes and the result is "1,234.5". A format "0%"
    // keeps "%" as the suffix.
    const QString digits = format.left(end);
    const QString suffix = format.mid(end);
    const qsizetype point = digits.indexOf('.');
    const int decimals = point < 0 ? 0 : static_cast<int>(digits.size() - point - 1);
    const bool groups = digits.contains(',');
    QLocale locale = QLocale::c();
    if (!groups) locale.setNumberOptions(QLocale::OmitGroupSeparator);
    else locale.setNumberOptions({});
    QString text = locale.toString(value, 'f', decimals);
    if (decimals > 0) {
        // '#' decimals are dropped when zero, '0' decimals kept.
        const int required = static_cast<int>(digits.mid(point + 1).count('0'));
        const qsizetype dot = text.indexOf('.');
        qsizetype keep = text.size();
        while (keep > dot + 1 + required && text[keep - 1] == '0') --keep;
        // When every decimal was dropped, the point goes too: "#.##" on 3 gives "3.00", then "3.",
        // then "3".
        if (keep == dot + 1) --keep;
        text.truncate(keep);
    }
    // A small negative value rounded to the decimals can come out as "-0", which is shown as "0".
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text + suffix;
}

// ---- layout and projection ---------------------------------------------------------

struct ChartBars::Frame {
    QRectF inner;       // the plot box (2D) or the room of the 3D box
    QRectF leftTitle;   // room of the left axis title
    QRectF bottomTitle; // room of the bottom axis title
    QRectF legend;
    int legendColumns = 1;
    double legendLine = 0;
    // The bottom (category) and left (value) ranges, from bottomRange and leftRange.
    double xLo = 0, xHi = 1, yLo = 0, yHi = 1;
    double increment = 1;
    bool is3D = false;
    // 3D: box of W x H x D pixels turned and scaled into the room.
    double W = 1, H = 1, D = 1;
    // Cosine and sine of the turn about the vertical axis (R) and of the tilt (E), set by frame
    // from the view.
    double cosR = 1, sinR = 0, cosE = 1, sinE = 0;
    double distance = 0; // 0: no perspective
    // The orthogonal view does not turn the box: depth shifts a point right and up by half its
    // value.
    bool orthogonal = false;
    // scale and centre place the projected box in the room. The flat case does not use them.
    double scale = 1;
    QPointF centre;
    // The number of depth rows the series share in 3D. Each row gets 1/rows of the box depth.
    int rows = 1;

    // Box coordinates of a data point; z from 0 (front) to 1 (back).
    std::array<double, 3> box(double x, double y, double z) const
    {
        // A range with no width maps every value to the middle. For example, x 2 on the range
        // -0.5..4.5 gives 2.5/5, which is 0.5 W.
        const double xs = xHi > xLo ? (x - xLo) / (xHi - xLo) : 0.5;
        const double ys = yHi > yLo ? (y - yLo) / (yHi - yLo) : 0.5;
        return {xs * W, ys * H, z * D};
    }
    // Screen point and depth (larger is farther) of a box point.
    std::pair<QPointF, double> screen(const std::array<double, 3>& b) const
    {
        // In the flat case, x runs from the plot box's left edge and y up from its bottom, and the
        // depth is passed through.
        if (!is3D) return {QPointF(inner.left() + b[0], inner.bottom() - b[1]), b[2]};
        // In 3D, coordinates are taken about the box centre, turned by R about the vertical axis,
        // then tilted by E. With perspective, the result is scaled by distance/(distance+depth),
        // so farther points move toward the centre.
        const double u = b[0] - W / 2, v = b[1] - H / 2, w = b[2] - D / 2;
        if (orthogonal) return {centre + QPointF((u + w * 0.5) * scale, -(v + w * 0.5) * scale), w};
        const double u1 = u * cosR + w * sinR;
        const double w1 = -u * sinR + w * cosR;
        const double v2 = v * cosE + w1 * sinE;
        const double w2 = -v * sinE + w1 * cosE;
        const double f = distance > 0 ? distance / (distance + w2) : 1.0;
        return {centre + QPointF(u1 * f * scale, -v2 * f * scale), w2};
    }
    std::pair<QPointF, double> at(double x, double y, double z) const { return screen(box(x, y, z)); }
};

// Starts from a default-built content, which sets every property and schedules a repaint.
ChartBars::ChartBars(QWidget* parent) : ChartView(parent) { setContent(BarChartContent{}); }

// Gathers the chart's properties into one value. setContent takes the same fields back and calls
// update.
BarChartContent ChartBars::content() const
{
    BarChartContent c;
    c.panelColor = panelColor;
    c.title = title;
    c.leftAxis = leftAxis;
    c.bottomAxis = bottomAxis;
    c.rightAxis = rightAxis;
    c.legend = legend;
    c.bars = bars;
    c.view3D = view3D;
    c.view = view;
    c.chart3DPercent = chart3DPercent;
    c.backWall = walls.back;
    c.series = seriesList;
    return c;
}

void ChartBars::setContent(const BarChartContent& c)
{
    panelColor = c.panelColor;
    title = c.title;
    leftAxis = c.leftAxis;
    bottomAxis = c.bottomAxis;
    rightAxis = c.rightAxis;
    legend = c.legend;
    bars = c.bars;
    view3D = c.view3D;
    view = c.view;
    chart3DPercent = c.chart3DPercent;
    walls.back = c.backWall;
    seriesList = c.series;
    update();
}

// The longest visible series sets the number of categories. Hidden series do not count, so the
// result is 0 when none is visible.
int ChartBars::categoryCount() const
{
    std::size_t n = 0;
    for (const Series& s : seriesList)
        if (s.visible) n = std::max(n, s.points.size());
    return static_cast<int>(n);
}

// A manual range is used only when its maximum exceeds its minimum. Otherwise, with bars or a
// single category, category i spans i-0.5..i+0.5, so 4 categories give -0.5..3.5. Lines alone run
// from the first point to the last, 0..3.
std::pair<double, double> ChartBars::bottomRange() const
{
    if (!bottomAxis.automatic && bottomAxis.maximum > bottomAxis.minimum)
        return {bottomAxis.minimum, bottomAxis.maximum};
    const int n = categoryCount();
    const bool anyBars =
        std::any_of(seriesList.begin(), seriesList.end(), [](const Series& s) { return s.visible && !isLine(s); });
    if (n == 0) return {0, 1};
    if (anyBars || n == 1) return {-0.5, n - 0.5};
    return {0, n - 1.0};
}

// The automatic range always includes 0 and is widened to whole increments. For example, values
// 3..47 give step niceIncrement(47, 8) = 10 (raw 5.875), so the range is 0..50. Non-finite values
// are skipped, and an all-zero range becomes 0..1.
std::pair<double, double> ChartBars::leftRange() const
{
    if (!leftAxis.automatic && leftAxis.maximum > leftAxis.minimum) return {leftAxis.minimum, leftAxis.maximum};
    double lo = 0, hi = 0;
    for (const Series& s : seriesList)
        if (s.visible)
            for (const Point& p : s.points)
                if (std::isfinite(p.y)) {
                    lo = std::min(lo, p.y);
                    hi = std::max(hi, p.y);
                }
    if (hi <= lo) hi = lo + 1;
    const double step = niceIncrement(hi - lo, 8);
    return {std::floor(lo / step) * step, std::ceil(hi / step) * step};
}

// Space is taken from the plot area in this order: legend, axis titles, value labels, then the
// plot box. Each part is sized from the room its predecessors left.
ChartBars::Frame ChartBars::frame(const QRectF& plot, const QPaintDevice* device) const
{
    Frame f;
    QRectF room = plot;
    std::tie(f.xLo, f.xHi) = bottomRange();
    std::tie(f.yLo, f.yHi) = leftRange();

    // Legend.
    std::vector<const Series*> shown;
    for (const Series& s : seriesList)
        if (s.visible) shown.push_back(&s);
    if (legend.visible && !shown.empty()) {
        const QFontMetricsF metrics(legend.font.font, device);
        f.legendLine = metrics.lineSpacing() + 2;
        double widest = 0;
        for (const Series* s : shown) widest = std::max(widest, metrics.horizontalAdvance(s->title));
        // An entry is the symbol, a gap of 4, the widest title and 8 spare pixels.
        const double entry = SymbolWidth + 4 + widest + 8;
        const double n = static_cast<double>(shown.size());
        if (legend.alignment == LegendAlignment::Left || legend.alignment == LegendAlignment::Right) {
            // A side legend is at most half the room wide. topPos (clamped to 0..100) places its
            // top as a percent of the room's height, raised when the box would reach past the
            // bottom.
            const double w = std::min(entry + 6, room.width() / 2);
            const double h = std::min(n * f.legendLine + 6, room.height());
            double y = room.top() + room.height() * std::clamp(legend.topPos, 0, 100) / 100.0;
            y = std::min(y, room.bottom() - h);
            const double x = legend.alignment == LegendAlignment::Right ? room.right() - w : room.left();
            f.legend = QRectF(x, std::max(room.top(), y), w, h);
            if (legend.alignment == LegendAlignment::Right) room.setRight(room.right() - w - Pad);
            else room.setLeft(room.left() + w + Pad);
        } else {
            // A top or bottom legend puts as many entries in a row as the width allows, at least
            // one and at most the series count. For example, 5 series with entries 100 wide in a
            // room 250 wide give 2 columns and 3 rows.
            const int columns = std::max(1, std::min(static_cast<int>(n), static_cast<int>(room.width() / entry)));
            const int rows = (static_cast<int>(n) + columns - 1) / columns;
            f.legendColumns = columns;
            const double w = std::min(room.width(), columns * entry + 6);
            const double h = std::min(rows * f.legendLine + 6, room.height() / 2);
            // A topPos above 0 places the legend that percent from the left; otherwise it is
            // centred. Either way it is kept inside the room.
            double x = legend.topPos > 0 ? room.left() + room.width() * std::clamp(legend.topPos, 0, 100) / 100.0
                                         : room.center().x() - w / 2;
            x = std::max(room.left(), std::min(x, room.right() - w));
            const double y = legend.alignment == LegendAlignment::Top ? room.top() : room.bottom() - h;
            f.legend = QRectF(x, y, w, h);
            if (legend.alignment == LegendAlignment::Top) room.setTop(room.top() + h + Pad);
            else room.setBottom(room.bottom() - h - Pad);
        }
    }

    // Axis titles and labels.
    const QFontMetricsF labels(font(), device);
    if (const double h = leftAxis.visible ? titleHeight(leftAxis.title, device) : 0; h > 0) {
        f.leftTitle = QRectF(room.left(), room.top(), h, room.height());
        room.setLeft(room.left() + h + Pad);
    }
    if (const double h = bottomAxis.visible ? titleHeight(bottomAxis.title, device) : 0; h > 0) {
        f.bottomTitle = QRectF(room.left(), room.bottom() - h, room.width(), h);
        room.setBottom(room.bottom() - h - 2);
    }
    const double span = f.yHi - f.yLo;
    double inc = leftAxis.increment;
    // The left axis's own increment is used unless it is not positive or would give more than
    // MaxTicks labels. In that case one is chosen for about one label per 40 pixels of height,
    // with at least 2 labels.
    if (!(inc > 0) || span / inc > MaxTicks)
        inc = niceIncrement(span, std::max(2, static_cast<int>(room.height() / 40)));
    f.increment = inc;
    double widest = 0;
    // The label margin is measured on the two ends and on one step above the bottom.
    if (leftAxis.visible)
        for (double v : {f.yLo, f.yHi, f.yLo + inc})
            widest = std::max(widest, labels.horizontalAdvance(formatAxisValue(v, leftAxis.labelFormat)));
    room.setLeft(room.left() + widest + Pad);
    // Half a label height at the top leaves room for a top label centred on the box's upper edge.
    room.setTop(room.top() + labels.height() / 2);
    room.setRight(room.right() - Pad);
    if (bottomAxis.visible) room.setBottom(room.bottom() - labels.lineSpacing() - 4);
    // The plot box is kept at least 10 by 10 pixels even in a tiny widget.
    if (room.width() < 10) room.setWidth(10);
    if (room.height() < 10) room.setHeight(10);
    f.inner = room;

    // Rows of the series in 3D.
    const bool anyBars = std::any_of(shown.begin(), shown.end(), [](const Series* s) { return !isLine(*s); });
    const int lines =
        static_cast<int>(std::count_if(shown.begin(), shown.end(), [](const Series* s) { return isLine(*s); }));
    // Without grouping, each series has its own depth row. With grouping, all bars share one row
    // and each line gets its own, so 2 bar series and 2 line series give 3 rows.
    f.rows = bars.multiBar == MultiBar::None ? static_cast<int>(shown.size()) : (anyBars ? 1 : 0) + lines;
    // At least one row, so the depth divisions in paintSeries never divide by zero.
    f.rows = std::max(1, f.rows);

    f.is3D = view3D;
    if (!f.is3D) {
        f.W = room.width();
        f.H = room.height();
        f.D = 0;
        return f;
    }
    f.W = room.width();
    f.H = room.height();
    // The depth is chart3DPercent (1..100) of the room's smaller side, so 30% of a 400x300 room is
    // 90.
    f.D = std::clamp(chart3DPercent, 1, 100) / 100.0 * std::min(f.W, f.H);
    f.orthogonal = view.orthogonal;
    f.cosR = std::cos(radians(360 - view.rotation));
    f.sinR = std::sin(radians(360 - view.rotation));
    f.cosE = std::cos(radians(360 - view.elevation));
    f.sinE = std::sin(radians(360 - view.elevation));
    // The perspective distance is at least twice the half extent and grows as the perspective
    // value shrinks. For example, extent 200 and perspective 15 give max(400, 4000) = 4000.
    if (!view.orthogonal && view.perspective > 0) {
        const double extent = std::max({f.W, f.H, f.D}) / 2;
        f.distance = std::max(extent * 2.0, extent * 300.0 / view.perspective);
    }
    // Fit the turned box into the room, then zoom.
    f.scale = 1;
    f.centre = QPointF(0, 0);
    // The eight corners are projected with scale 1 and centre 0 to measure the turned box. fit
    // puts that extent in the room, zoom (1..400 percent) multiplies it, and the centre moves the
    // extent's middle to the room's centre plus the view offsets.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (double u : {0.0, f.W})
        for (double v : {0.0, f.H})
            for (double w : {0.0, f.D}) {
                const QPointF p = f.screen({u, v, w}).first;
                x0 = std::min(x0, p.x());
                x1 = std::max(x1, p.x());
                y0 = std::min(y0, p.y());
                y1 = std::max(y1, p.y());
            }
    const double fit = std::min(room.width() / std::max(1.0, x1 - x0), room.height() / std::max(1.0, y1 - y0));
    f.scale = fit * std::clamp(view.zoom, 1, 400) / 100.0;
    const QPointF mid((x0 + x1) / 2, (y0 + y1) / 2);
    f.centre = room.center() - mid * f.scale + QPointF(view.horizOffset, view.vertOffset);
    return f;
}

// Builds a fresh Frame for the widget, or for `size` when one is given, with no paint device.
// Returns the screen point of a data value on the front plane.
QPointF ChartBars::toPixels(double x, double y, QSize size) const
{
    const QRect target = size.isEmpty() ? rect() : QRect(QPoint(0, 0), size);
    const Frame f = frame(plotArea(target), nullptr);
    return f.at(x, y, 0).first;
}

// Counts the visible series and how many of them the legend has room for. A hidden legend counts
// them all, so leastHeight does not grow for it.
ChartBars::Share ChartBars::share(QSize size) const
{
    const QRect target = size.isEmpty() ? rect() : QRect(QPoint(0, 0), size);
    const Frame f = frame(plotArea(target), nullptr);
    Share s;
    for (const Series& series : seriesList) s.series += series.visible ? 1 : 0;
    if (f.legendLine > 0) {
        // A row is drawn when it ends above the box's lower edge (paintLegend).
        const bool vertical = legend.alignment == LegendAlignment::Left || legend.alignment == LegendAlignment::Right;
        // Uses the same row test as paintLegend: a box 50 high with 16-pixel lines fits (50-2)/16
        // = 3 rows.
        const int rows = std::max(0, static_cast<int>(std::floor((f.legend.height() - 2) / f.legendLine)));
        s.inLegend = std::min(s.series, rows * (vertical ? 1 : f.legendColumns));
    } else if (!legend.visible) {
        s.inLegend = s.series;
    }
    s.plotHeight = f.inner.height();
    return s;
}

// Tries heights from plotHeight upward in steps of 4 until every visible series fits in the legend
// and the plot box is at least plotHeight high. When no height below 4000 fits, the first height
// not below 4000 is returned without a check.
int ChartBars::leastHeight(int width, int plotHeight) const
{
    constexpr int Step = 4, Largest = 4000;
    int height = plotHeight;
    for (; height < Largest; height += Step) {
        const Share s = share(QSize(width, height));
        if (s.inLegend >= s.series && s.plotHeight >= plotHeight) break;
    }
    return height;
}

// ---- painting ----------------------------------------------------------------------

namespace {

// Polygons drawn in order with their colours, and one depth that orders this solid against the
// others.
struct Solid {
    std::vector<QPolygonF> faces; // far faces first
    std::vector<QColor> colors;
    double depth = 0;
};

// A 3D bar from box corner b0 to b1: its six faces far to near, the sides and
// top darker when `dark`. `screen` gives a box point's screen point and depth.
template <class Screen>
Solid barSolid(const Screen& screen, const std::array<double, 3>& b0, const std::array<double, 3>& b1,
               const QColor& color, bool dark)
{
    Solid solid;
    struct Face {
        std::array<std::array<double, 3>, 4> c;
        QColor color;
    };
    // The side faces are darkened by 140 and the top and bottom by 115 when `dark` is set.
    const QColor sideColor = dark ? color.darker(140) : color;
    const QColor topColor = dark ? color.darker(115) : color;
    // The faces are front (z0), back (z1), top (y1), bottom (y0), left (x0) and right (x1). Front
    // and back keep the bar's own colour.
    const Face faces[] = {
        {{{{b0[0], b0[1], b0[2]}, {b1[0], b0[1], b0[2]}, {b1[0], b1[1], b0[2]}, {b0[0], b1[1], b0[2]}}}, color},
        {{{{b0[0], b0[1], b1[2]}, {b1[0], b0[1], b1[2]}, {b1[0], b1[1], b1[2]}, {b0[0], b1[1], b1[2]}}}, color},
        {{{{b0[0], b1[1], b0[2]}, {b1[0], b1[1], b0[2]}, {b1[0], b1[1], b1[2]}, {b0[0], b1[1], b1[2]}}}, topColor},
        {{{{b0[0], b0[1], b0[2]}, {b1[0], b0[1], b0[2]}, {b1[0], b0[1], b1[2]}, {b0[0], b0[1], b1[2]}}}, topColor},
        {{{{b0[0], b0[1], b0[2]}, {b0[0], b1[1], b0[2]}, {b0[0], b1[1], b1[2]}, {b0[0], b0[1], b1[2]}}}, sideColor},
        {{{{b1[0], b0[1], b0[2]}, {b1[0], b1[1], b0[2]}, {b1[0], b1[1], b1[2]}, {b1[0], b0[1], b1[2]}}}, sideColor},
    };
    // Faces are ordered by the mean depth of their four corners, farthest first, so nearer faces
    // paint over farther ones. The solid's depth is the mean over all six faces.
    std::vector<std::pair<double, std::size_t>> order;
    double sum = 0;
    for (std::size_t q = 0; q < 6; ++q) {
        double d = 0;
        for (const auto& c : faces[q].c) d += screen(c).second;
        order.emplace_back(d / 4, q);
        sum += d / 4;
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [d, q] : order) {
        QPolygonF poly;
        for (const auto& c : faces[q].c) poly << screen(c).first;
        solid.faces.push_back(poly);
        solid.colors.push_back(faces[q].color);
    }
    solid.depth = sum / 6;
    return solid;
}

} // namespace

void ChartBars::paintPlot(QPainter& painter, const QRectF& plot, const QRect&) const
{
    // The Frame is built with the painter's device, so the text sizes match what is drawn. Marks
    // follow the series so they lie on top.
    const Frame f = frame(plot, painter.device());
    painter.save();
    painter.setFont(font());
    const std::vector<double> ticks = valueTicks(f);
    paintWalls(painter, f, ticks);
    paintAxes(painter, f, ticks);
    std::vector<const Series*> shown;
    for (const Series& s : seriesList)
        if (s.visible) shown.push_back(&s);
    paintMarks(painter, paintSeries(painter, f, plot, shown));
    if (!f.legend.isNull()) paintLegend(painter, f, shown);
    painter.restore();
}

// The values of the left axis's labels and grid lines.
std::vector<double> ChartBars::valueTicks(const Frame& f) const
{
    const double yInc = f.increment;
    std::vector<double> ticks;
    if (leftAxis.visible || leftAxis.grid) {
        // Ticks start at the first multiple of the increment not below yLo and stop at yHi, with a
        // tolerance of 1e-9 increments for rounding. For example, 0..50 by 10 gives 0, 10, ... 50.
        // The result is empty when the axis has neither labels nor a grid.
        for (double t = std::ceil(f.yLo / yInc - 1e-9) * yInc; t <= f.yHi + yInc * 1e-9; t += yInc) {
            // A value within rounding of zero is set to exactly 0.
            ticks.push_back(std::abs(t) < yInc * 1e-9 ? 0.0 : t);
            // At most MaxTicks + 1 values are kept.
            if (ticks.size() > MaxTicks) break;
        }
    }
    return ticks;
}

// The walls (the plot box when flat) and the grid lines at `ticks` and at the categories.
void ChartBars::paintWalls(QPainter& painter, const Frame& f, const std::vector<double>& ticks) const
{
    const auto P = [&](double u, double v, double w) { return f.screen({u, v, w}).first; };
    if (!f.is3D) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(walls.back);
        painter.drawRect(f.inner);
    } else {
        const QColor side = walls.side;
        // The 3D walls are the back wall at full depth, the left side and the floor. The back wall
        // takes walls.back and the other two take walls.side.
        const std::array<std::array<std::array<double, 3>, 4>, 3> faces = {{
            {{{0, 0, f.D}, {f.W, 0, f.D}, {f.W, f.H, f.D}, {0, f.H, f.D}}},
            {{{0, 0, 0}, {0, 0, f.D}, {0, f.H, f.D}, {0, f.H, 0}}},
            {{{0, 0, 0}, {f.W, 0, 0}, {f.W, 0, f.D}, {0, 0, f.D}}},
        }};
        for (std::size_t k = 0; k < faces.size(); ++k) {
            QPolygonF poly;
            for (const auto& c : faces[k]) poly << P(c[0], c[1], c[2]);
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(k == 0 ? walls.back : side);
            painter.drawPolygon(poly);
        }
    }
    if (leftAxis.grid) {
        painter.setPen(QPen(QColor(128, 128, 128), 1, leftAxis.gridStyle));
        for (double t : ticks) {
            // Only the tick's height in the box is needed. In 3D the line runs along the left
            // wall, then across the back wall.
            const double v = f.box(f.xLo, t, 0)[1];
            if (f.is3D) {
                painter.drawLine(P(0, v, 0), P(0, v, f.D));
                painter.drawLine(P(0, v, f.D), P(f.W, v, f.D));
            } else {
                painter.drawLine(P(0, v, 0), P(f.W, v, 0));
            }
        }
    }
    const int n = categoryCount();
    if (bottomAxis.grid) {
        painter.setPen(QPen(QColor(128, 128, 128), 1, bottomAxis.gridStyle));
        for (int i = 0; i < n; ++i) {
            // Category lines go through the category centres, on the back wall in 3D. Lines
            // outside the box, as with a narrower manual bottom range, are skipped.
            const double u = f.box(i, f.yLo, 0)[0];
            if (u < 0 || u > f.W) continue;
            painter.drawLine(P(u, 0, f.is3D ? f.D : 0), P(u, f.H, f.is3D ? f.D : 0));
        }
    }
}

// The axis labels (the values at `ticks`; the category labels that do not overlap) and the axis titles.
void ChartBars::paintAxes(QPainter& painter, const Frame& f, const std::vector<double>& ticks) const
{
    const QFontMetricsF labels(font(), painter.device());
    const int n = categoryCount();
    painter.setPen(Qt::black);
    if (leftAxis.visible)
        for (double t : ticks) {
            // Each value label is right-aligned 4 pixels left of the box edge and centred on its
            // tick.
            const QPointF at = f.at(f.xLo, t, 0).first;
            const QString text = formatAxisValue(t, leftAxis.labelFormat);
            const double w = labels.horizontalAdvance(text);
            painter.drawText(QRectF(at.x() - w - 4, at.y() - labels.height() / 2, w, labels.height()),
                             Qt::AlignRight | Qt::AlignVCenter, text);
        }
    if (bottomAxis.visible) {
        double lastRight = -std::numeric_limits<double>::infinity();
        for (int i = 0; i < n; ++i) {
            QString text;
            // A category's label comes from the first visible series that has a point there.
            for (const Series& s : seriesList)
                if (s.visible && i < static_cast<int>(s.points.size())) {
                    text = s.points[static_cast<std::size_t>(i)].label;
                    break;
                }
            // Empty labels and categories outside the bottom range are skipped.
            if (text.isEmpty() || i < f.xLo - 1e-9 || i > f.xHi + 1e-9) continue;
            const QPointF at = f.at(i, f.yLo, 0).first;
            const double w = labels.horizontalAdvance(text);
            const QRectF box(at.x() - w / 2, at.y() + 3, w, labels.height());
            // A label that would start within 4 pixels of the last one drawn is skipped, so
            // crowded categories show only some labels.
            if (box.left() < lastRight + 4) continue;
            painter.drawText(box, Qt::AlignCenter, text);
            lastRight = box.right();
        }
    }
    // Axis titles.
    if (!f.leftTitle.isNull()) {
        painter.save();
        painter.setFont(leftAxis.title.font.font);
        painter.setPen(leftAxis.title.font.color);
        // The left title reads bottom to top. The painter moves to the box centre and turns a
        // quarter, so the rectangle's width and height swap.
        painter.translate(f.leftTitle.center());
        painter.rotate(-90);
        const QRectF r(-f.leftTitle.height() / 2, -f.leftTitle.width() / 2, f.leftTitle.height(), f.leftTitle.width());
        painter.drawText(r, Qt::AlignCenter, titleLines(leftAxis.title).join('\n'));
        painter.restore();
    }
    if (!f.bottomTitle.isNull()) {
        painter.save();
        painter.setFont(bottomAxis.title.font.font);
        painter.setPen(bottomAxis.title.font.color);
        painter.drawText(f.bottomTitle, Qt::AlignCenter, titleLines(bottomAxis.title).join('\n'));
        painter.restore();
    }
}

// The series `shown`, in order: flat bars and lines drawn as they come, 3D
// solids far to near, then the lines' markers. Returns where the values' marks go.
std::vector<ChartView::Placed> ChartBars::paintSeries(QPainter& painter, const Frame& f, const QRectF& plot,
                                                      const std::vector<const Series*>& shown) const
{
    const int barCount =
        static_cast<int>(std::count_if(shown.begin(), shown.end(), [](const Series* s) { return !isLine(*s); }));
    const bool anyBars = barCount > 0;
    // The bars of a category fill widthPercent (1..100) of its unit. Side by side, each bar gets
    // an equal share: 80% with 2 bar series gives 0.4 each, at i-0.4 and i.
    const double group = std::clamp(bars.widthPercent, 1, 100) / 100.0;
    // Bars rise from 0, or from the nearer end of the range when 0 lies outside it, so 10..50
    // gives 10.
    const double base = std::clamp(0.0, f.yLo, f.yHi);
    std::vector<Solid> solids;
    std::vector<Placed> marks;
    std::vector<std::pair<QPointF, const Series*>> markers;
    painter.save();
    // Flat drawing is clipped to the plot box plus one pixel, and 3D drawing to the whole plot
    // area.
    painter.setClipRect(f.is3D ? plot : f.inner.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    int barIndex = 0, lineIndex = 0;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const Series& s = *shown[k];
        // The series' depth row matches frame's row count: its own index without grouping; with
        // grouping, row 0 for bars and the following rows for lines.
        const int slot = bars.multiBar == MultiBar::None ? static_cast<int>(k)
                         : isLine(s)                     ? (anyBars ? 1 : 0) + lineIndex
                                                         : 0;
        // A series is s.depth percent of its row thick, centred in the row. For example, 2 rows at
        // depth 50 give z 0.125..0.375 for row 0.
        const double thick = std::clamp(s.depth, 1, 100) / 100.0 / f.rows;
        const double zMid = (slot + 0.5) / f.rows;
        const double z0 = zMid - thick / 2, z1 = zMid + thick / 2;
        if (!isLine(s)) {
            const bool side = bars.multiBar == MultiBar::Side;
            const double width = side ? group / barCount : group;
            for (std::size_t i = 0; i < s.points.size(); ++i) {
                const Point& pt = s.points[i];
                // A non-finite value leaves no bar.
                if (!std::isfinite(pt.y)) continue;
                const double x0 = static_cast<double>(i) - group / 2 + (side ? barIndex * width : 0);
                const double x1 = x0 + width;
                // Values are clamped to the axis range, so a bar above the top is cut at the box
                // edge.
                const double top = std::clamp(pt.y, f.yLo, f.yHi);
                const QColor color = s.colorOf(pt);
                if (!f.is3D) {
                    const QRectF r(f.at(x0, top, 0).first, f.at(x1, base, 0).first);
                    painter.setPen(QPen(Qt::black, 1));
                    painter.setBrush(color);
                    painter.drawRect(r.normalized());
                } else {
                    solids.push_back(barSolid([&f](const std::array<double, 3>& c) { return f.screen(c); },
                                              f.box(x0, base, z0), f.box(x1, top, z1), color, bars.dark3D));
                }
                // The mark sits at the bar's top centre on its front face.
                marks.push_back(
                    {f.at(static_cast<double>(i) - group / 2 + (side ? (barIndex + 0.5) * width : group / 2), top, z0)
                         .first,
                     &s, &pt});
            }
            ++barIndex;
        } else {
            QPolygonF line;
            for (std::size_t i = 0; i < s.points.size(); ++i) {
                const Point& pt = s.points[i];
                if (!std::isfinite(pt.y)) continue;
                const double y = std::clamp(pt.y, f.yLo, f.yHi);
                const QPointF at = f.at(static_cast<double>(i), y, z0).first;
                line << at;
                markers.emplace_back(at, &s);
                marks.push_back({at, &s, &pt});
                // In 3D each pair of neighbouring finite points becomes a ribbon from front to
                // back, ordered among the bars by the mean depth of two opposite corners. The flat
                // polyline joins the finite points on either side of a gap.
                if (f.is3D && i + 1 < s.points.size() && std::isfinite(s.points[i + 1].y)) {
                    const double y2 = std::clamp(s.points[i + 1].y, f.yLo, f.yHi);
                    Solid ribbon;
                    const auto a0 = f.box(static_cast<double>(i), y, z0), a1 = f.box(static_cast<double>(i), y, z1);
                    const auto c0 = f.box(static_cast<double>(i + 1), y2, z0),
                               c1 = f.box(static_cast<double>(i + 1), y2, z1);
                    ribbon.faces.push_back(QPolygonF() << f.screen(a0).first << f.screen(c0).first << f.screen(c1).first
                                                       << f.screen(a1).first);
                    ribbon.colors.push_back(s.color);
                    ribbon.depth = (f.screen(a0).second + f.screen(c1).second) / 2;
                    solids.push_back(std::move(ribbon));
                }
            }
            if (!f.is3D) {
                painter.setPen(QPen(s.color, 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawPolyline(line);
            }
            ++lineIndex;
        }
    }
    // Solids are drawn farthest first, and equal depths keep their drawing order.
    std::stable_sort(solids.begin(), solids.end(), [](const Solid& a, const Solid& b) { return a.depth > b.depth; });
    for (const Solid& solid : solids)
        for (std::size_t q = 0; q < solid.faces.size(); ++q) {
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(solid.colors[q]);
            painter.drawPolygon(solid.faces[q]);
        }
    // Markers are drawn after every solid, so no bar covers them.
    for (const auto& [at, s] : markers) drawMarker(painter, at, s->pointer, s->color);
    painter.restore();
    return marks;
}

// The values above the bars and points of the series whose marks are on.
void ChartBars::paintMarks(QPainter& painter, const std::vector<Placed>& marks)
{
    for (const Placed& m : marks) {
        if (!m.series->marks.visible) continue;
        const Marks& mk = m.series->marks;
        // The value is written with groups and up to three decimals, e.g. 1234.5 as "1,234.5".
        const QString text = formatAxisValue(m.point->y, QStringLiteral("#,##0.###"));
        const QFontMetricsF metrics(mk.font.font, painter.device());
        const QSizeF size(metrics.horizontalAdvance(text) + 4, metrics.height() + 2);
        // The label box is centred above the point, arrowLength higher, with a line from the point
        // to its lower edge.
        const QRectF box(m.at.x() - size.width() / 2, m.at.y() - mk.arrowLength - size.height(), size.width(),
                         size.height());
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(m.at, QPointF(m.at.x(), box.bottom()));
        drawLabel(painter, box, text, mk);
    }
}

// The legend box, an entry per shown series.
void ChartBars::paintLegend(QPainter& painter, const Frame& f, const std::vector<const Series*>& shown) const
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(f.legend);
    painter.setFont(legend.font.font);
    const bool vertical = legend.alignment == LegendAlignment::Left || legend.alignment == LegendAlignment::Right;
    // In a horizontal legend, each column gets an equal share of the inner width.
    const double entryWidth = vertical ? f.legend.width() - 6 : (f.legend.width() - 6) / f.legendColumns;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const int col = vertical ? 0 : static_cast<int>(k) % f.legendColumns;
        const int row = vertical ? static_cast<int>(k) : static_cast<int>(k) / f.legendColumns;
        const QPointF topLeft(f.legend.left() + 3 + col * entryWidth, f.legend.top() + 3 + row * f.legendLine);
        // An entry whose line would end more than one pixel below the box is not drawn, nor is any
        // entry after it. share counts entries with the same test.
        if (topLeft.y() + f.legendLine > f.legend.bottom() + 1) break;
        const Series& s = *shown[k];
        const double mid = topLeft.y() + f.legendLine / 2;
        if (isLine(s)) {
            painter.setPen(QPen(s.color, 2));
            painter.drawLine(QPointF(topLeft.x() + 2, mid), QPointF(topLeft.x() + SymbolWidth - 2, mid));
            drawMarker(painter, QPointF(topLeft.x() + SymbolWidth / 2, mid), s.pointer, s.color);
        } else {
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(s.color);
            painter.drawRect(QRectF(topLeft.x() + 2, mid - 4, SymbolWidth - 4, 8));
        }
        painter.setPen(legend.font.color);
        painter.drawText(QRectF(topLeft.x() + SymbolWidth + 4, topLeft.y(), entryWidth - SymbolWidth - 4, f.legendLine),
                         Qt::AlignLeft | Qt::AlignVCenter, s.title);
    }
}

} // namespace widgets::chart
