#pragma once
// Where the text labels of a map's points go, so that no label covers
// another label, a point's marker or a leader line. Pure geometry in pixels,
// apart from any widget, so that it runs and is tested on its own.
//
// The labels are placed one by one, the heaviest point's (largest mass)
// first. A label goes beside its point when there is room there (above,
// below, right, left, at the corners); otherwise farther off, on rings round
// the point, joined to it by a leader line that crosses no other label and
// no other leader where it can (in a tight crowd a leader may pass under a
// label); when there is no room within reach either, the label is hidden. So the labels hidden in a crowded map
// are those of the lightest points.

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace platform::chart {

// One point of the map.
struct LabelRequest {
    QPointF anchor;  // the point
    QSizeF marker;   // the marker drawn round it (empty: none drawn)
    QSizeF label;    // the label's size; empty: the point has no label
    double mass = 1; // the heavier, the earlier placed and the later hidden
    double gap = 8;  // from the point to a label set beside it
};

struct LabelOptions {
    // Labels keep this far from each other, from markers and from leaders.
    double padding = 1;
    // A point drawn without a marker still keeps labels off this square
    // round it.
    double anchorSize = 4;
    // How far (pixels from the point) a label on a leader line may go.
    double reach = 160;
    // Beyond this many labels the lightest are hidden without a search.
    std::size_t limit = 4000;
    // Places tried on leader lines, over all labels; once they are spent, a
    // label without room beside its point is hidden (a map of thousands of
    // crowded labels is laid out in a bounded time).
    std::size_t leaderBudget = 100000;
};

struct PlacedLabel {
    bool shown = false;  // false: no label, hidden, or its point lies outside the plot
    bool hidden = false; // the label was left out for want of room
    QRectF box;
    bool hasLeader = false;
    QLineF leader; // from the point to the label's edge
};

struct LabelLayout {
    std::vector<PlacedLabel> labels; // one per request, in the requests' order
    std::vector<QRectF> markers;     // the boxes kept free round the points
    int hiddenCount = 0;
};

// Places the labels inside `plot`. Points outside the plot get no label (and
// are not counted as hidden).
LabelLayout PlaceLabels(const std::vector<LabelRequest>& points, const QRectF& plot, const LabelOptions& options = {});

// Whether the segment touches the inside of the rectangle.
bool SegmentCrossesRect(const QLineF& segment, const QRectF& rect);

} // namespace platform::chart
