#pragma once
// A pseudo-3D point chart painted with QPainter: the points of each series in
// a box of the data's extent, seen at a rotation and an elevation (degrees),
// with perspective and zoom, optional walls (back, left, bottom) and optional
// axes through the origin. The view turns with a mouse drag (rotate mode), a
// dragged rectangle zooms in (zoom mode), and a 100 ms timer can swing the view
// to and fro about the angles it had when the swing began.

#include "widgets/ChartStyle.h"

#include <QTimer>

#include <random>

namespace widgets::chart {

// The swinging animation: each tick moves the rotation and the elevation by one
// degree about the angles saved when the swing (or the last drag) began; the
// rotation turns back at 13 degrees on its first swing and at 25 after it, the
// elevation at 25; whenever an offset comes back to 0 its direction is drawn at
// random. The directions carry over from one swing to the next.
struct Swing {
    int savedRotation = 0;
    int savedElevation = 0;
    int rotationOffset = 0;
    int elevationOffset = 0;
    int rotationBound = 13;
    bool rotationForward = false;
    bool elevationForward = false;

    // Starts a swing about the given angles.
    void start(int rotation, int elevation);
    // One tick; `coin` draws a direction (true: forward). Sets the view's angles.
    void tick(platform::chart::View3D& view, const std::function<bool()>& coin);
};

class ChartPoints3D : public ChartView {
public:
    explicit ChartPoints3D(QWidget* parent = nullptr);

    platform::chart::View3D view;
    platform::chart::View3D designView; // the view that resetZoom() returns to (zoom and offsets)
    bool showOriginAxes = false;
    QColor originAxesColor = Qt::gray;

    // Where a data point is drawn on the widget (or a picture of `size`), and
    // its depth (larger is farther).
    QPointF toPixels(double x, double y, double z, QSize size = {}) const;

    // Mouse modes; at most one is on.
    void setRotateMode(bool on);
    bool rotateMode() const { return rotateMode_; }
    void setZoomMode(bool on);
    bool zoomMode() const { return zoomMode_; }
    bool dragging() const { return dragging_; }
    // Undoes a zoom: the zoom and offsets of the design view.
    void resetZoom();

    // Animation: a tick every 100 ms while on; a tick does nothing while a drag
    // runs or while `canSwing` (when set) says no.
    void setAnimated(bool on);
    bool animated() const { return timer_.isActive(); }
    void animationTick();
    Swing swing;
    std::function<bool()> canSwing;
    // The random directions of the swing (replaceable in tests).
    std::function<bool()> coin;

protected:
    void paintPlot(QPainter& painter, const QRectF& plot, const QRect& target) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Projection;
    Projection projection(const QRectF& plot) const;

    bool rotateMode_ = true;
    bool zoomMode_ = false;
    bool dragging_ = false;
    QPoint dragStart_;
    QPoint dragNow_;
    QTimer timer_;
    std::mt19937 random_;
};

} // namespace widgets::chart
