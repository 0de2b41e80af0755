#pragma once
// A 2D scatter chart: series of points, each with its own colour and a text
// label beside it. The axes scale themselves to the points, or show a range
// set by the program or zoomed by the user (drag a rectangle while zooming is
// allowed). Axes with ticks are drawn only when asked for.

#include "widgets/ChartStyle.h"

#include <optional>

namespace widgets::chart {

class ChartScatter2D : public ChartView {
public:
    explicit ChartScatter2D(QWidget* parent = nullptr);

    bool showAxes = false; // a frame with ticks and values on the left and bottom

    // The axes' range: automatic (the points' extent) until a range is set.
    QRectF axisRange() const; // x from left() to right(), y from top() (minimum) to bottom() (maximum)
    void setAxisRange(double xMin, double xMax, double yMin, double yMax);
    void setAutomaticAxes(); // back to the points' extent
    bool automaticAxes() const { return !range_; }

    // Zooming with the mouse: a rectangle dragged from its top-left to its
    // bottom-right corner zooms in to it; dragged the other way it resets the
    // axes to automatic.
    void setZoomEnabled(bool on);
    bool zoomEnabled() const { return zoomEnabled_; }
    // Zooms to the data range under a rectangle of widget pixels.
    void zoomToPixels(const QRectF& pixels);

    // Where a data point is drawn on the widget (or on a picture of `size`).
    QPointF toPixels(double x, double y, QSize size = {}) const;

protected:
    void paintPlot(QPainter& painter, const QRectF& plot, const QRect& target) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF dataRange() const;
    QPointF map(const QRectF& range, const QRectF& plot, double x, double y) const;

    std::optional<QRectF> range_;
    bool zoomEnabled_ = false;
    std::optional<QPoint> zoomStart_;
    QPoint zoomNow_;
};

} // namespace widgets::chart
