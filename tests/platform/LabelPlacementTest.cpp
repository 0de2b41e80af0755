// Placement of map labels: no label covers another, a marker or a leader
// line; crowded labels move, then go out on leader lines, then the lightest
// are hidden and counted.
#include "platform/LabelPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace platform::chart;

namespace {

// Every shown label lies inside the plot and clear of every other label and
// of every marker box; a leader runs from its point to the edge of its own
// label.
void expectClean(const LabelLayout& layout, const std::vector<LabelRequest>& points, const QRectF& plot)
{
    ASSERT_EQ(layout.labels.size(), points.size());
    int hidden = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PlacedLabel& a = layout.labels[i];
        hidden += a.hidden ? 1 : 0;
        if (!a.shown) continue;
        EXPECT_FALSE(a.hidden);
        EXPECT_TRUE(plot.contains(a.box)) << i;
        EXPECT_NEAR(a.box.width(), points[i].label.width(), 1e-9);
        for (std::size_t j = 0; j < points.size(); ++j) {
            // Marker boxes worked out here, not taken from the layout.
            const QSizeF m = points[j].marker.isEmpty() ? QSizeF(4, 4) : points[j].marker;
            const QRectF marker(points[j].anchor - QPointF(m.width() / 2, m.height() / 2), m);
            EXPECT_FALSE(a.box.intersects(marker)) << "label " << i << " covers the marker of " << j;
            if (j == i) continue;
            const PlacedLabel& b = layout.labels[j];
            if (!b.shown) continue;
            EXPECT_FALSE(a.box.intersects(b.box)) << "labels " << i << " and " << j;
        }
        if (a.hasLeader) {
            EXPECT_EQ(a.leader.p1(), points[i].anchor);
            const QPointF end = a.leader.p2();
            const bool onEdge = (std::abs(end.x() - a.box.left()) < 1e-9 || std::abs(end.x() - a.box.right()) < 1e-9 ||
                                 std::abs(end.y() - a.box.top()) < 1e-9 || std::abs(end.y() - a.box.bottom()) < 1e-9);
            EXPECT_TRUE(onEdge && a.box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(end)) << i;
        }
    }
    EXPECT_EQ(hidden, layout.hiddenCount);
}

LabelRequest point(double x, double y, double w = 40, double h = 12, double mass = 1)
{
    LabelRequest r;
    r.anchor = QPointF(x, y);
    r.marker = QSizeF(5, 5);
    r.label = QSizeF(w, h);
    r.mass = mass;
    return r;
}

} // namespace

TEST(LabelPlacement, ALoneLabelSitsAboveItsPointAndMovesOffTheEdge)
{
    const QRectF plot(0, 0, 400, 300);
    struct Case {
        QPointF at;
        QRectF box;
    } cases[] = {
        {{200, 150}, {180, 130, 40, 12}}, // above, 8 pixels off
        {{200, 5}, {180, 13, 40, 12}},    // too near the top: below
        {{395, 150}, {347, 144, 40, 12}}, // at the right edge, no room above or below: left
    };
    for (const Case& c : cases) {
        std::vector<LabelRequest> points = {point(c.at.x(), c.at.y())};
        if (c.at.x() > 390) // walls of markers above and below the point
            for (double x : {370.0, 380.0, 390.0, 400.0})
                for (double dy : {-16.0, 16.0}) {
                    LabelRequest blocker = point(x, c.at.y() + dy);
                    blocker.label = {};
                    blocker.marker = QSizeF(12, 14);
                    points.push_back(blocker);
                }
        const LabelLayout layout = PlaceLabels(points, plot);
        ASSERT_TRUE(layout.labels[0].shown);
        EXPECT_EQ(layout.labels[0].box, c.box) << c.at.x() << "," << c.at.y();
        EXPECT_FALSE(layout.labels[0].hasLeader);
        expectClean(layout, points, plot);
    }
}

TEST(LabelPlacement, ACrowdedCentreSpreadsOnLeaderLinesWithoutOverlap)
{
    // Thirty labels of mixed widths whose points lie within ten pixels of the
    // centre, as on a map whose words are used alike in every group.
    const QRectF plot(0, 0, 600, 420);
    std::vector<LabelRequest> points;
    for (int i = 0; i < 30; ++i) {
        const double angle = i * 2.39996; // the golden angle
        const double radius = 10.0 * std::sqrt(i / 30.0);
        points.push_back(
            point(300 + radius * std::cos(angle), 210 + radius * std::sin(angle), 30 + (i % 5) * 12, 14, 100 - i));
    }
    const LabelLayout layout = PlaceLabels(points, plot);
    expectClean(layout, points, plot);
    EXPECT_EQ(layout.hiddenCount, 0);
    int leaders = 0;
    for (const PlacedLabel& l : layout.labels) leaders += l.hasLeader ? 1 : 0;
    EXPECT_GT(leaders, 0);
}

TEST(LabelPlacement, NoRoomHidesTheLightestLabelsAndCountsThem)
{
    // Forty points on one spot in a plot with room for a few labels only.
    const QRectF plot(0, 0, 160, 90);
    std::vector<LabelRequest> points;
    for (int i = 0; i < 40; ++i) points.push_back(point(80, 45, 44, 14, (i * 17) % 40)); // masses 0..39, shuffled
    const LabelLayout layout = PlaceLabels(points, plot);
    expectClean(layout, points, plot);
    ASSERT_GT(layout.hiddenCount, 0);
    ASSERT_LT(layout.hiddenCount, 40);
    double lightestShown = 1e9, heaviestHidden = -1;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (layout.labels[i].shown) lightestShown = std::min(lightestShown, points[i].mass);
        else heaviestHidden = std::max(heaviestHidden, points[i].mass);
    }
    EXPECT_GT(lightestShown, heaviestHidden);
    // Beyond the limit the rest is hidden without a search.
    LabelOptions few;
    few.limit = 3;
    const LabelLayout limited = PlaceLabels(points, plot, few);
    EXPECT_EQ(limited.hiddenCount, 37);
    expectClean(limited, points, plot);
    // With no search on leader lines left, only the room beside the point is used.
    LabelOptions beside;
    beside.leaderBudget = 0;
    const LabelLayout near = PlaceLabels(points, QRectF(0, 0, 600, 400), beside);
    expectClean(near, points, QRectF(0, 0, 600, 400));
    for (const PlacedLabel& l : near.labels) EXPECT_FALSE(l.hasLeader);
    EXPECT_GE(near.hiddenCount, 40 - 12);
}

TEST(LabelPlacement, PointsOutsideThePlotAndPointsWithoutLabels)
{
    const QRectF plot(0, 0, 200, 200);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<LabelRequest> points = {point(-20, 100), point(100, 100), point(nan, nan), point(1e300, -1e300)};
    points[1].label = {};
    const LabelLayout layout = PlaceLabels(points, plot);
    for (const PlacedLabel& l : layout.labels) EXPECT_FALSE(l.shown);
    EXPECT_EQ(layout.hiddenCount, 0);
    // The point without a label still keeps labels off its marker.
    points.resize(2);
    points[0].anchor = QPointF(100, 118); // above it the label would cover the other marker
    const LabelLayout beside = PlaceLabels(points, plot);
    ASSERT_TRUE(beside.labels[0].shown);
    EXPECT_NE(beside.labels[0].box, QRectF(80, 98, 40, 12));
    expectClean(beside, points, plot);
}

TEST(LabelPlacement, SegmentAgainstRectangle)
{
    const QRectF r(10, 10, 20, 10); // x 10..30, y 10..20
    struct Case {
        QLineF line;
        bool crosses;
    } cases[] = {
        {{0, 15, 40, 15}, true},  // straight through
        {{15, 12, 25, 18}, true}, // wholly inside
        {{0, 0, 12, 12}, true},   // ends inside
        {{0, 10, 40, 10}, false}, // along the top edge
        {{0, 0, 10, 10}, false},  // ends on a corner
        {{0, 30, 40, 30}, false}, // below
        {{5, 0, 5, 40}, false},   // left of it
        {{0, 21, 40, 9}, true},   // a slanted line through
        {{0, 0, 40, 0}, false},   // above
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentCrossesRect(c.line, r), c.crosses) << c.line.x1() << "," << c.line.y1();
}
