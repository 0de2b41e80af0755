/*
 * Shows the visible series' points as a turnable 3D scatter. projection() maps each point from the
 * data's bounding box into a centred pixel box, turns it by rotation and then elevation, applies
 * optional perspective, and scales and shifts it to the plot. paintPlot draws walls, origin axes
 * and series lines, then markers from far to near, then labels. In rotate mode a drag sets
 * rotation and elevation; in zoom mode a dragged rectangle sets zoom and offsets. A 100 ms timer
 * lets Swing rock the view around saved angles, and presses and releases keep those saved angles
 * in step with dragging.
 */
#include "widgets/ChartPoints3D.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

using namespace platform::chart;

namespace widgets::chart {

namespace {

// C++ `%` keeps the dividend's sign, hence the second `+ 360`: -30 gives ((-30)+360)%360 = 330.
int wrap360(int degrees) { return ((degrees % 360) + 360) % 360; }

double radians(int degrees) { return degrees * std::numbers::pi / 180.0; }

} // namespace

// ---- the swing -------------------------------------------------------------------------

void Swing::start(int rotation, int elevation)
{
    savedRotation = rotation;
    savedElevation = elevation;
    // The first excursion turns at 13 degrees; tick then raises the bound to 25 for every later
    // one.
    rotationBound = 13;
    rotationOffset = 0;
    elevationOffset = 0;
}

void Swing::tick(View3D& view, const std::function<bool()>& coin)
{
    // The bound is checked before stepping, so at offset 13 the direction flips and the next step
    // is 12.
    if (std::abs(rotationOffset) >= rotationBound) {
        rotationForward = !rotationForward;
        rotationBound = 25;
    }
    rotationOffset += rotationForward ? 1 : -1;
    // At each pass through the saved angle, a coin toss picks the next direction, so the swing may
    // turn back early.
    if (rotationOffset == 0) rotationForward = coin();
    if (std::abs(elevationOffset) >= 25) elevationForward = !elevationForward;
    elevationOffset += elevationForward ? 1 : -1;
    if (elevationOffset == 0) elevationForward = coin();
    // The angles are always saved plus offset, so offsets never build up into the saved values.
    view.rotation = wrap360(savedRotation + rotationOffset);
    view.elevation = wrap360(savedElevation + elevationOffset);
}

// ---- projection ------------------------------------------------------------------------

// Data box -> centred box of half sizes a, b, c (pixels) -> turned -> perspective -> zoom.
struct ChartPoints3D::Projection {
    // Per axis: the data minimum, the data span (never zero, see projection()) and the box half
    // size in pixels.
    double lo[3] = {0, 0, 0};
    double span[3] = {1, 1, 1};
    double half[3] = {1, 1, 1};
    double cosR = 1, sinR = 0, cosE = 1, sinE = 0;
    double distance = 0; // 0: no perspective
    bool orthogonal = false;
    double scale = 1;
    QPointF centre;

    // Box coordinates (-half..half) of a data point.
    std::array<double, 3> box(double x, double y, double z) const
    {
        const double v[3] = {x, y, z};
        std::array<double, 3> b{};
        // Maps lo to -half and lo+span to +half; with lo 0, span 10 and half 100, x = 5 gives 0
        // and x = 10 gives 100.
        for (int k = 0; k < 3; ++k) b[k] = ((v[k] - lo[k]) / span[k] - 0.5) * 2 * half[k];
        return b;
    }
    // Screen position and depth of a box point.
    std::pair<QPointF, double> screen(const std::array<double, 3>& b) const
    {
        double u = b[0], v = b[1], w = b[2];
        // The orthogonal view ignores the angles and slants depth 0.35 right and up per unit of w.
        if (orthogonal) return {centre + QPointF((u + w * 0.35) * scale, -(v + w * 0.35) * scale), w};
        // Turns about the vertical axis by rotation, then about the horizontal axis by elevation;
        // screen y is negated because Qt's y grows downward.
        const double u1 = u * cosR + w * sinR;
        const double w1 = -u * sinR + w * cosR;
        const double v2 = v * cosE + w1 * sinE;
        const double w2 = -v * sinE + w1 * cosE;
        // A larger w2 is farther away and shrinks more; the same w2 is returned as the depth that
        // paintPlot sorts by.
        const double f = distance > 0 ? distance / (distance + w2) : 1.0;
        return {centre + QPointF(u1 * f * scale, -v2 * f * scale), w2};
    }
    std::pair<QPointF, double> point(double x, double y, double z) const { return screen(box(x, y, z)); }
};

ChartPoints3D::Projection ChartPoints3D::projection(const QRectF& plot) const
{
    Projection p;
    double mn[3], mx[3];
    for (int k = 0; k < 3; ++k) {
        mn[k] = std::numeric_limits<double>::infinity();
        mx[k] = -mn[k];
    }
    for (const Series& s : seriesList) {
        if (!s.visible) continue;
        for (const Point& pt : s.points) {
            const double v[3] = {pt.x, pt.y, pt.z};
            for (int k = 0; k < 3; ++k) {
                mn[k] = std::min(mn[k], v[k]);
                mx[k] = std::max(mx[k], v[k]);
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        // An axis with no visible points gets the range -1..1.
        if (mn[k] > mx[k]) {
            mn[k] = -1;
            mx[k] = 1;
        } else if (mx[k] - mn[k] <= 0) {
            // A flat axis is widened by 10 % of its value each way (all x = 5 gives 4.5..5.5), or
            // by 1 when the value is 0, so span is never zero.
            const double d = mn[k] == 0 ? 1 : std::abs(mn[k]) * 0.1;
            mn[k] -= d;
            mx[k] += d;
        }
        p.lo[k] = mn[k];
        p.span[k] = mx[k] - mn[k];
    }
    // The box shrinks with its depth, so that a turned box stays in the plot.
    const double depth = std::max(0, view.depth) / 100.0;
    // With depth 100 %, fit is 0.8, and the z half size is 0.8 × half the plot's smaller side.
    const double fit = 1.0 / (1.0 + 0.25 * depth);
    p.half[0] = fit * plot.width() / 2;
    p.half[1] = fit * plot.height() / 2;
    p.half[2] = fit * depth * std::min(plot.width(), plot.height()) / 2;
    p.orthogonal = view.orthogonal;
    // The angles are negated before turning, so a larger view.rotation turns the box the other
    // way.
    p.cosR = std::cos(radians(-view.rotation));
    p.sinR = std::sin(radians(-view.rotation));
    p.cosE = std::cos(radians(-view.elevation));
    p.sinE = std::sin(radians(-view.elevation));
    if (!view.orthogonal && view.perspective > 0) {
        const double extent = std::max({p.half[0], p.half[1], p.half[2]});
        // Perspective 20 gives distance 2 × extent; any perspective above about 26.7 is held at
        // 1.5 × extent.
        p.distance = std::max(extent * 1.5, extent * 40.0 / view.perspective);
    }
    // The whole box, turned and seen in perspective, fits the plot at a zoom
    // of 100 %: its outline at scale 1 round the origin gives the room it
    // takes, and it is shrunk (never grown) to the plot and centred in it.
    p.scale = 1;
    p.centre = QPointF(0, 0);
    double left = std::numeric_limits<double>::infinity(), right = -left, top = left, bottom = -left;
    // The bits of `corner` select each of the eight box corners; scale is 1 and centre the origin
    // here, so the outline is the box's unscaled size.
    for (int corner = 0; corner < 8; ++corner) {
        const std::array<double, 3> b = {corner & 1 ? p.half[0] : -p.half[0], corner & 2 ? p.half[1] : -p.half[1],
                                         corner & 4 ? p.half[2] : -p.half[2]};
        const QPointF at = p.screen(b).first;
        left = std::min(left, at.x());
        right = std::max(right, at.x());
        top = std::min(top, at.y());
        bottom = std::max(bottom, at.y());
    }
    const QRectF outline(QPointF(left, top), QPointF(right, bottom));
    const double shrink = std::min(
        {1.0, plot.width() / std::max(1e-9, outline.width()), plot.height() / std::max(1e-9, outline.height())});
    // Perspective does not depend on scale, so the outline grows linearly and the shrink holds for
    // any zoom; a zoom below 1 counts as 1.
    p.scale = shrink * std::max(1, view.zoom) / 100.0;
    p.centre = plot.center() + QPointF(view.horizOffset, view.vertOffset) - outline.center() * p.scale;
    return p;
}

QPointF ChartPoints3D::toPixels(double x, double y, double z, QSize size) const
{
    // An empty size means the widget's own rectangle.
    const QRect target = size.isEmpty() ? rect() : QRect(QPoint(0, 0), size);
    return projection(plotArea(target)).point(x, y, z).first;
}

ChartPoints3D::ChartPoints3D(QWidget* parent) : ChartView(parent), random_(std::random_device{}())
{
    // The starting view is kept so that resetZoom can return to it.
    designView = view;
    // The coin is the low bit of the random engine.
    coin = [this] { return (random_() & 1u) != 0; };
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { animationTick(); });
}

void ChartPoints3D::paintPlot(QPainter& painter, const QRectF& plot, const QRect&) const
{
    const Projection p = projection(plot);
    const double* h = p.half;
    const auto corner = [&](double u, double v, double w) { return p.screen({u, v, w}).first; };

    if (walls.visible) {
        // A negative thickness counts as zero.
        const double t = std::max(0, walls.thickness);
        // Each wall a slab: the outer face (pushed out by the thickness) first.
        struct Face {
            std::array<std::array<double, 3>, 4> at;
            std::array<double, 3> out;
            QColor color;
        };
        // Back (w = +h2), left side (u = -h0) and floor (v = -h1); `out` pushes each face outward
        // by the thickness to form a slab.
        const Face faces[] = {
            {{{{-h[0], -h[1], h[2]}, {h[0], -h[1], h[2]}, {h[0], h[1], h[2]}, {-h[0], h[1], h[2]}}},
             {0, 0, t},
             walls.back},
            {{{{-h[0], -h[1], -h[2]}, {-h[0], -h[1], h[2]}, {-h[0], h[1], h[2]}, {-h[0], h[1], -h[2]}}},
             {-t, 0, 0},
             walls.side},
            {{{{-h[0], -h[1], -h[2]}, {h[0], -h[1], -h[2]}, {h[0], -h[1], h[2]}, {-h[0], -h[1], h[2]}}},
             {0, -t, 0},
             walls.side},
        };
        painter.save();
        for (const Face& f : faces) {
            QPolygonF inner, outer;
            for (const auto& c : f.at) {
                inner << corner(c[0], c[1], c[2]);
                outer << corner(c[0] + f.out[0], c[1] + f.out[1], c[2] + f.out[2]);
            }
            const QColor edge = walls.dark3D ? f.color.darker(130) : f.color;
            // The outer face is painted first, so the inner face covers it and only the slab's
            // edge shows.
            if (t > 0 && !walls.transparent) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(edge);
                painter.drawPolygon(outer);
            }
            painter.setBrush(walls.transparent ? QBrush(Qt::NoBrush) : QBrush(f.color));
            painter.setPen(walls.backBorder || walls.transparent ? QPen(Qt::black, 1) : QPen(Qt::NoPen));
            painter.drawPolygon(inner);
        }
        painter.restore();
    }

    if (showOriginAxes) {
        painter.save();
        painter.setPen(QPen(originAxesColor, 1));
        const auto origin = p.box(0, 0, 0);
        std::array<double, 3> o = origin;
        // The origin is clamped into the box, so the three lines stay on the box even when 0 lies
        // outside the data range.
        for (int k = 0; k < 3; ++k) o[k] = std::clamp(o[k], -h[k], h[k]);
        for (int k = 0; k < 3; ++k) {
            auto a = o, b = o;
            a[k] = -h[k];
            b[k] = h[k];
            painter.drawLine(p.screen(a).first, p.screen(b).first);
        }
        painter.restore();
    }

    struct Drawn {
        QPointF at;
        double depth;
        const Series* series;
        const Point* point;
    };
    std::vector<Drawn> drawn;
    for (const Series& s : seriesList) {
        if (!s.visible) continue;
        // Lines join points in their stored order and are drawn before any marker, so markers
        // always lie on top.
        if (s.lineVisible && s.points.size() > 1) {
            QPolygonF line;
            for (const Point& pt : s.points) line << p.point(pt.x, pt.y, pt.z).first;
            painter.save();
            painter.setPen(QPen(s.lineColor, 1));
            painter.drawPolyline(line);
            painter.restore();
        }
        for (const Point& pt : s.points) {
            const auto [at, depth] = p.point(pt.x, pt.y, pt.z);
            // The pointers stay valid only while seriesList is unchanged, here for the rest of
            // this paint.
            drawn.push_back({at, depth, &s, &pt});
        }
    }
    // Far points first, so near ones cover them.
    std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.depth > b.depth; });
    std::vector<Placed> placed;
    placed.reserve(drawn.size());
    for (const Drawn& d : drawn) {
        painter.save();
        // The clip lasts only until the restore below, so it reaches this marker and no other.
        if (d.series->clipPoints) painter.setClipRect(plot, Qt::IntersectClip);
        drawMarker(painter, d.at, d.series->pointer, d.series->colorOf(*d.point));
        painter.restore();
        placed.push_back({d.at, d.series, d.point});
    }
    // Labels come after every marker, so no marker covers them.
    paintLabels(painter, placed, plot);
}

// ---- mouse and animation -------------------------------------------------------------

void ChartPoints3D::setRotateMode(bool on)
{
    rotateMode_ = on;
    // The two modes exclude each other; switching one off leaves the cursor of the other if it is
    // on.
    if (on) zoomMode_ = false;
    setCursor(on ? Qt::OpenHandCursor : (zoomMode_ ? Qt::CrossCursor : Qt::ArrowCursor));
}

void ChartPoints3D::setZoomMode(bool on)
{
    zoomMode_ = on;
    if (on) rotateMode_ = false;
    setCursor(on ? Qt::CrossCursor : (rotateMode_ ? Qt::OpenHandCursor : Qt::ArrowCursor));
}

void ChartPoints3D::resetZoom()
{
    // Only zoom and offsets go back; rotation and elevation stay.
    view.zoom = designView.zoom;
    view.horizOffset = designView.horizOffset;
    view.vertOffset = designView.vertOffset;
    update();
}

void ChartPoints3D::mousePressEvent(QMouseEvent* event)
{
    dragStart_ = event->position().toPoint();
    dragNow_ = dragStart_;
    if (rotateMode_) {
        setCursor(Qt::ClosedHandCursor);
        // Drag angles are measured from the view at the press, so the press snapshots it.
        swing.savedRotation = view.rotation;
        swing.savedElevation = view.elevation;
        dragging_ = true;
    }
    ChartView::mousePressEvent(event);
}

void ChartPoints3D::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (rotateMode_ && dragging_) {
        const double w = std::max(1, width());
        const double hgt = std::max(1, height());
        // A drag across the whole widget width turns 100 degrees: 250 px right on a 500 px widget
        // adds 50; an upward drag raises the elevation.
        view.rotation =
            wrap360(swing.savedRotation + static_cast<int>(std::nearbyint((at.x() - dragStart_.x()) / w * 100)));
        view.elevation =
            wrap360(swing.savedElevation + static_cast<int>(std::nearbyint((dragStart_.y() - at.y()) / hgt * 100)));
        update();
        if (onViewChanged) onViewChanged();
    } else if (zoomMode_ && (event->buttons() & Qt::LeftButton)) {
        dragNow_ = at;
        rubberBand_ = QRect(dragStart_, dragNow_);
        update();
    }
    ChartView::mouseMoveEvent(event);
}

void ChartPoints3D::mouseReleaseEvent(QMouseEvent* event)
{
    if (rotateMode_) {
        swing.rotationOffset = 0;
        swing.elevationOffset = 0;
        // The swing restarts from the dragged view, so a running animation rocks around the new
        // angles.
        swing.savedRotation = view.rotation;
        swing.savedElevation = view.elevation;
        dragging_ = false;
        setCursor(Qt::OpenHandCursor);
    } else if (zoomMode_) {
        rubberBand_ = QRect();
        const QRectF r = QRectF(dragStart_, event->position().toPoint()).normalized();
        // Drags of 3 px or less on either side are taken as clicks and leave the view unchanged.
        if (r.width() > 3 && r.height() > 3) {
            const QRectF plot = plotArea(rect());
            // k is the factor that fits the rectangle to the plot: a 100×100 rectangle in a
            // 400×300 plot gives k = 3, so zoom 100 becomes 300.
            const double k = std::min(plot.width() / r.width(), plot.height() / r.height());
            // The rectangle's centre is measured from the point it is drawn at now; offsets of -k
            // times that move it to the plot centre.
            const QPointF shift = r.center() - plot.center() - QPointF(view.horizOffset, view.vertOffset);
            view.zoom = static_cast<int>(std::nearbyint(view.zoom * k));
            view.horizOffset = static_cast<int>(std::nearbyint(-k * shift.x()));
            view.vertOffset = static_cast<int>(std::nearbyint(-k * shift.y()));
            if (onViewChanged) onViewChanged();
        }
        update();
    }
    ChartView::mouseReleaseEvent(event);
}

void ChartPoints3D::setAnimated(bool on)
{
    if (on) {
        // Starting resets the offsets, so the swing begins at the current view.
        swing.start(view.rotation, view.elevation);
        timer_.start();
    } else {
        timer_.stop();
    }
}

void ChartPoints3D::animationTick()
{
    // No step is taken during a drag or when canSwing is set and returns false.
    if (dragging_ || (canSwing && !canSwing())) return;
    swing.tick(view, coin);
    update();
    if (onViewChanged) onViewChanged();
}

} // namespace widgets::chart
