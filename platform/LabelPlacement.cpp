#include "platform/LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <unordered_map>

namespace platform::chart {

bool SegmentCrossesRect(const QLineF& segment, const QRectF& rect)
{
    // Liang-Barsky clipping: the part of the segment inside the rectangle.
    const double dx = segment.dx(), dy = segment.dy();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {segment.x1() - rect.left(), rect.right() - segment.x1(), segment.y1() - rect.top(),
                         rect.bottom() - segment.y1()};
    double t0 = 0, t1 = 1;
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] <= 0) return false; // parallel to that edge and on or beyond it
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    return t1 - t0 > 1e-9;
}

namespace {

// What labels must keep off: rectangles (markers, labels) and leader lines.
struct Obstacle {
    QRectF box; // a line's bounding box for a line
    bool isLine = false;
    bool isLabel = false;
    QLineF line;
    std::size_t owner = 0; // the point it belongs to
};

// A grid of buckets over the obstacles, so that a test looks at the few
// obstacles near a rectangle only.
class Grid {
public:
    Grid(double cellW, double cellH) : cellW_(std::max(1.0, cellW)), cellH_(std::max(1.0, cellH)) {}

    void add(Obstacle o)
    {
        const std::size_t index = obstacles_.size();
        obstacles_.push_back(o);
        visitCells(o.box, [&](std::int64_t key) {
            buckets_[key].push_back(index);
            return false;
        });
    }

    // Whether any obstacle that `hit` accepts lies in the cells of `area`.
    template <class Hit>
    bool any(const QRectF& area, Hit&& hit) const
    {
        return visitCells(area, [&](std::int64_t key) {
            const auto it = buckets_.find(key);
            if (it == buckets_.end()) return false;
            for (std::size_t i : it->second)
                if (hit(obstacles_[i])) return true;
            return false;
        });
    }

private:
    template <class Visit>
    bool visitCells(const QRectF& r, Visit&& visit) const
    {
        // A rectangle at no finite place lies in no cell (and its cell numbers
        // would not be numbers).
        if (!(std::isfinite(r.left()) && std::isfinite(r.right()) && std::isfinite(r.top()) &&
              std::isfinite(r.bottom())))
            return false;
        const auto x0 = static_cast<std::int64_t>(std::floor(r.left() / cellW_));
        const auto x1 = static_cast<std::int64_t>(std::floor(r.right() / cellW_));
        const auto y0 = static_cast<std::int64_t>(std::floor(r.top() / cellH_));
        const auto y1 = static_cast<std::int64_t>(std::floor(r.bottom() / cellH_));
        for (auto cx = x0; cx <= x1; ++cx)
            for (auto cy = y0; cy <= y1; ++cy)
                if (visit((cx << 32) ^ (cy & 0xffffffff))) return true;
        return false;
    }

    double cellW_, cellH_;
    std::vector<Obstacle> obstacles_;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> buckets_;
};

// The point of `box` nearest to `p`.
QPointF nearestOnBox(const QRectF& box, QPointF p)
{
    return {std::clamp(p.x(), box.left(), box.right()), std::clamp(p.y(), box.top(), box.bottom())};
}

} // namespace

LabelLayout PlaceLabels(const std::vector<LabelRequest>& points, const QRectF& plot, const LabelOptions& options)
{
    const std::size_t n = points.size();
    LabelLayout layout;
    layout.labels.resize(n);
    layout.markers.resize(n);
    const double pad = std::max(0.0, options.padding);

    // The cells of the grid as large as a typical label.
    std::vector<std::size_t> labelled;
    double sumW = 0, sumH = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const LabelRequest& p = points[i];
        const QSizeF m = p.marker.isEmpty() ? QSizeF(options.anchorSize, options.anchorSize) : p.marker;
        layout.markers[i] = QRectF(p.anchor.x() - m.width() / 2, p.anchor.y() - m.height() / 2, m.width(), m.height());
        if (!p.label.isEmpty() && std::isfinite(p.anchor.x()) && std::isfinite(p.anchor.y()) &&
            plot.contains(p.anchor)) {
            labelled.push_back(i);
            sumW += p.label.width();
            sumH += p.label.height();
        }
    }
    const double count = static_cast<double>(std::max<std::size_t>(1, labelled.size()));
    Grid grid(sumW / count, 2 * sumH / count);
    // Labels lie in the plot: markers outside it (or at no finite place) are
    // in no label's way.
    for (std::size_t i = 0; i < n; ++i)
        if (layout.markers[i].intersects(plot)) grid.add({layout.markers[i], false, false, {}, i});

    // Heaviest first; equal masses in the points' order.
    std::stable_sort(labelled.begin(), labelled.end(),
                     [&](std::size_t a, std::size_t b) { return points[a].mass > points[b].mass; });

    // A box inside the plot, clear of markers and labels and, unless
    // `overLeaders`, of leader lines.
    const auto freeBox = [&](const QRectF& box, bool overLeaders) {
        if (!plot.contains(box)) return false;
        const QRectF padded = box.adjusted(-pad, -pad, pad, pad);
        return !grid.any(padded, [&](const Obstacle& o) {
            return o.isLine ? !overLeaders && SegmentCrossesRect(o.line, padded) : o.box.intersects(padded);
        });
    };
    // A leader crosses no other label (it may pass over a marker).
    const auto freeLeader = [&](const QLineF& leader, std::size_t owner) {
        const QRectF area = QRectF(leader.p1(), leader.p2()).normalized();
        return !grid.any(area.adjusted(-1, -1, 1, 1), [&](const Obstacle& o) {
            return o.isLabel && o.owner != owner && SegmentCrossesRect(leader, o.box);
        });
    };

    std::size_t budget = options.leaderBudget;
    for (std::size_t rank = 0; rank < labelled.size(); ++rank) {
        const std::size_t i = labelled[rank];
        const LabelRequest& p = points[i];
        PlacedLabel& placed = layout.labels[i];
        const double w = p.label.width(), h = p.label.height();
        const QPointF a = p.anchor;
        const QRectF marker = layout.markers[i];
        if (rank >= options.limit) {
            placed.hidden = true;
            ++layout.hiddenCount;
            continue;
        }
        // Beside the point: clear of its marker by at least the padding.
        const double gx = std::max(p.gap, marker.width() / 2 + pad);
        const double gy = std::max(p.gap, marker.height() / 2 + pad);
        const QRectF beside[] = {
            QRectF(a.x() - w / 2, a.y() - gy - h, w, h), // above
            QRectF(a.x() - w / 2, a.y() + gy, w, h),     // below
            QRectF(a.x() + gx, a.y() - h / 2, w, h),     // right
            QRectF(a.x() - gx - w, a.y() - h / 2, w, h), // left
            QRectF(a.x(), a.y() - gy - h, w, h),         // above, to the right
            QRectF(a.x() - w, a.y() - gy - h, w, h),     // above, to the left
            QRectF(a.x(), a.y() + gy, w, h),             // below, to the right
            QRectF(a.x() - w, a.y() + gy, w, h),         // below, to the left
            QRectF(a.x() + gx, a.y() - gy - h, w, h),    // the corners
            QRectF(a.x() - gx - w, a.y() - gy - h, w, h),
            QRectF(a.x() + gx, a.y() + gy, w, h),
            QRectF(a.x() - gx - w, a.y() + gy, w, h),
        };
        for (const QRectF& box : beside)
            if (freeBox(box, false)) {
                placed.shown = true;
                placed.box = box;
                break;
            }
        // Farther off, on a leader line: rings round the point, half a label
        // apart, with a direction every few pixels along each ring (so that a
        // leader finds the gaps between labels already placed), starting
        // upwards.
        const double step = std::max(4.0, h / 2);
        // First clear of every label and leader line; in a crowd, where the
        // leaders fence the room off, a label may lie over another's leader
        // and its own leader pass under other labels (leaders are drawn
        // first).
        for (const bool overLeaders : {false, true}) {
            for (double r = std::max(gx, gy) + step; !placed.shown && r <= options.reach && budget > 0; r += step) {
                const int directions = std::max(16, static_cast<int>(std::ceil(2 * std::numbers::pi * r / step)));
                for (int k = 0; k < directions && !placed.shown && budget > 0; ++k, --budget) {
                    const double angle = -std::numbers::pi / 2 + k * 2 * std::numbers::pi / directions;
                    const double ux = std::cos(angle), uy = std::sin(angle);
                    const double out = r + std::abs(ux) * w / 2 + std::abs(uy) * h / 2;
                    const QPointF centre = a + QPointF(ux * out, uy * out);
                    const QRectF box(centre.x() - w / 2, centre.y() - h / 2, w, h);
                    if (!freeBox(box, overLeaders)) continue;
                    const QLineF leader(a, nearestOnBox(box, a));
                    if (!overLeaders && !freeLeader(leader, i)) continue;
                    placed.shown = true;
                    placed.box = box;
                    placed.hasLeader = true;
                    placed.leader = leader;
                }
            }
            if (placed.shown) break;
        }
        if (!placed.shown) {
            placed.hidden = true;
            ++layout.hiddenCount;
            continue;
        }
        grid.add({placed.box, false, true, {}, i});
        if (placed.hasLeader)
            grid.add({QRectF(placed.leader.p1(), placed.leader.p2()).normalized(), true, false, placed.leader, i});
    }
    return layout;
}

} // namespace platform::chart
