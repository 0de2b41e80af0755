/*
 * Paints the 2D scatter and drives its zoom. Every drawing goes through axisRange, which is the
 * stored range_ when one was set and the visible points' extent otherwise, and through map, which
 * turns data values into pixels of the plot area with y growing upward. zoomToPixels applies the
 * inverse of map to a pixel rectangle. A left press records where a zoom drag began, moves update
 * rubberBand_, which the base class's paintEvent draws, and the release either zooms in or returns
 * to automatic axes.
 */
#include "widgets/ChartScatter2D.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace platform::chart;

namespace widgets::chart {

namespace {

// A tick step of 1, 2 or 5 times a power of ten giving about `ticks` ticks.
double niceStep(double span, int ticks)
{
    // A span that is zero, negative or NaN gets a step of 1.
    if (!(span > 0)) return 1;
    // Example: span 37 with 6 ticks gives raw 6.17 and power 1; 1, 2 and 5 are too small, so the
    // step is 10.
    const double raw = span / std::max(1, ticks);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}

} // namespace

ChartScatter2D::ChartScatter2D(QWidget* parent) : ChartView(parent) {}

QRectF ChartScatter2D::dataRange() const
{
    // The extremes start inverted so the first point sets them all.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const Series& s : seriesList) {
        if (!s.visible) continue;
        for (const Point& p : s.points) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    }
    // Still inverted only when no visible series has a point.
    if (x0 > x1) return QRectF(-1, -1, 2, 2);
    const auto widen = [](double& lo, double& hi) {
        // A zero span is widened by 10 % of the value on each side, or by 1 when the value is 0:
        // all x at 5 gives 4.5 to 5.5.
        if (hi - lo <= 0) {
            const double d = lo == 0 ? 1 : std::abs(lo) * 0.1;
            lo -= d;
            hi += d;
        }
    };
    widen(x0, x1);
    widen(y0, y1);
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QRectF ChartScatter2D::axisRange() const { return range_ ? *range_ : dataRange(); }

void ChartScatter2D::setAxisRange(double xMin, double xMax, double yMin, double yMax)
{
    // The negated tests also reject NaN; a rejected range leaves the current one in place.
    if (!(xMax > xMin) || !(yMax > yMin)) return;
    range_ = QRectF(QPointF(xMin, yMin), QPointF(xMax, yMax));
    update();
}

void ChartScatter2D::setAutomaticAxes()
{
    range_.reset();
    update();
}

void ChartScatter2D::setZoomEnabled(bool on)
{
    zoomEnabled_ = on;
    // Toggling drops any drag still in progress.
    zoomStart_.reset();
    setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
}

QPointF ChartScatter2D::map(const QRectF& r, const QRectF& plot, double x, double y) const
{
    // The range's top (its minimum y) lands on the plot's bottom; with x from 0 to 10 on a plot
    // 200 wide starting at 50, x = 2.5 maps to 100.
    return {plot.left() + (x - r.left()) / r.width() * plot.width(),
            plot.bottom() - (y - r.top()) / r.height() * plot.height()};
}

QPointF ChartScatter2D::toPixels(double x, double y, QSize size) const
{
    // With no size the widget's own rectangle is used, so positions match the screen; with a size
    // they match a toImage or toSvg picture of that size.
    const QRect target = size.isEmpty() ? rect() : QRect(QPoint(0, 0), size);
    return map(axisRange(), plotArea(target), x, y);
}

void ChartScatter2D::zoomToPixels(const QRectF& pixels)
{
    const QRectF plot = plotArea(rect());
    const QRectF r = axisRange();
    // These invert map for the current plot area and range.
    const auto dataX = [&](double px) { return r.left() + (px - plot.left()) / plot.width() * r.width(); };
    const auto dataY = [&](double py) { return r.top() + (plot.bottom() - py) / plot.height() * r.height(); };
    // Normalising makes the drag direction irrelevant; the pixel bottom gives the smaller y.
    const QRectF p = pixels.normalized();
    setAxisRange(dataX(p.left()), dataX(p.right()), dataY(p.bottom()), dataY(p.top()));
    if (onViewChanged) onViewChanged();
}

void ChartScatter2D::paintPlot(QPainter& painter, const QRectF& plot, const QRect&) const
{
    const QRectF r = axisRange();
    if (walls.visible) {
        if (!walls.transparent) painter.fillRect(plot, walls.back);
        if (walls.backBorder) {
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(plot);
        }
    }
    if (showAxes) {
        painter.save();
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(plot.bottomLeft(), plot.bottomRight());
        painter.drawLine(plot.bottomLeft(), plot.topLeft());
        const QFontMetricsF metrics(painter.font(), painter.device());
        const double xs = niceStep(r.width(), 6);
        // Ticks start at the first multiple of the step within the range; the tolerance of a
        // billionth of a step keeps a tick that falls exactly on the right edge despite rounding.
        for (double v = std::ceil(r.left() / xs) * xs; v <= r.right() + xs * 1e-9; v += xs) {
            const double px = map(r, plot, v, r.top()).x();
            painter.drawLine(QPointF(px, plot.bottom()), QPointF(px, plot.bottom() + 4));
            // Values within a billionth of a step of zero print as 0, not as a tiny leftover of
            // the repeated additions.
            const QString text = QString::number(std::abs(v) < xs * 1e-9 ? 0 : v, 'g', 6);
            painter.drawText(QPointF(px - metrics.horizontalAdvance(text) / 2, plot.bottom() + 4 + metrics.ascent()),
                             text);
        }
        const double ys = niceStep(r.height(), 6);
        for (double v = std::ceil(r.top() / ys) * ys; v <= r.bottom() + ys * 1e-9; v += ys) {
            const double py = map(r, plot, r.left(), v).y();
            painter.drawLine(QPointF(plot.left() - 4, py), QPointF(plot.left(), py));
            const QString text = QString::number(std::abs(v) < ys * 1e-9 ? 0 : v, 'g', 6);
            // Y values sit right-aligned 6 pixels left of the axis, roughly centred on the tick by
            // half the ascent.
            painter.drawText(QPointF(plot.left() - 6 - metrics.horizontalAdvance(text), py + metrics.ascent() / 2),
                             text);
        }
        painter.restore();
    }

    // Every drawn point of every series is collected so that all labels are placed together after
    // the markers.
    std::vector<Placed> placed;
    for (const Series& s : seriesList) {
        if (!s.visible) continue;
        painter.save();
        if (s.clipPoints) painter.setClipRect(plot, Qt::IntersectClip);
        // The line is drawn before the markers, so the markers cover it.
        if (s.lineVisible && s.points.size() > 1) {
            QPolygonF line;
            for (const Point& p : s.points) line << map(r, plot, p.x, p.y);
            painter.setPen(QPen(s.lineColor, 1));
            painter.drawPolyline(line);
        }
        for (const Point& p : s.points) {
            const QPointF at = map(r, plot, p.x, p.y);
            drawMarker(painter, at, s.pointer, s.colorOf(p));
            // paintLabels uses these addresses during this same paint.
            placed.push_back({at, &s, &p});
        }
        painter.restore();
    }
    paintLabels(painter, placed, plot);
}

void ChartScatter2D::mousePressEvent(QMouseEvent* event)
{
    if (zoomEnabled_ && event->button() == Qt::LeftButton) {
        // Only a left press starts a zoom drag; the base handler still runs afterwards.
        zoomStart_ = event->position().toPoint();
        zoomNow_ = *zoomStart_;
    }
    ChartView::mousePressEvent(event);
}

void ChartScatter2D::mouseMoveEvent(QMouseEvent* event)
{
    if (zoomStart_) {
        zoomNow_ = event->position().toPoint();
        rubberBand_ = QRect(*zoomStart_, zoomNow_);
        update();
    }
    ChartView::mouseMoveEvent(event);
}

void ChartScatter2D::mouseReleaseEvent(QMouseEvent* event)
{
    if (zoomStart_) {
        const QPoint start = *zoomStart_;
        const QPoint end = event->position().toPoint();
        zoomStart_.reset();
        rubberBand_ = QRect();
        // A drag more than 3 pixels right and down zooms in; more than 3 pixels left or up in
        // either direction resets. A smaller movement only clears the rubber band.
        if (end.x() > start.x() + 3 && end.y() > start.y() + 3) zoomToPixels(QRectF(start, end));
        else if (end.x() < start.x() - 3 || end.y() < start.y() - 3) {
            setAutomaticAxes();
            // setAutomaticAxes does not notify, while zoomToPixels does so itself.
            if (onViewChanged) onViewChanged();
        }
        update();
    }
    ChartView::mouseReleaseEvent(event);
}

} // namespace widgets::chart
