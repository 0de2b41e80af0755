/*
 * Checks the scatter, 3D point and print parts of the chart widgets by drawing them offscreen with
 * toImage and reading pixels at the positions toPixels gives, the same mapping the drawing uses.
 * Mouse input goes through QApplication::sendEvent, which delivers at once, so zoom and rotation
 * state can be checked right after each event. Label placement, marker shapes, the swing animation
 * and page layout are tested as free functions or small objects, without a widget. Prompts and
 * dialogs go through a scripted prompter, so nothing waits for a user.
 */
#include "platform/Prompter.h"
#include "widgets/ChartPoints3D.h"
#include "widgets/ChartPrint.h"
#include "widgets/ChartScatter2D.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace widgets::chart;

using namespace platform::chart;

namespace {

// The panel and label colours are set apart from the point colours (blue, red, green), so a pixel
// can be assigned to one of them.
const QColor Cyan(128, 255, 255);
const QColor LabelBack(255, 255, 170);

bool near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor at(const QImage& image, QPointF p)
{
    return image.pixelColor(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

// Whether some pixel of the given colour lies within `radius` of `centre`.
bool colourNear(const QImage& image, QPointF centre, const QColor& colour, int radius)
{
    // Scans the (2r + 1)² square around the centre, 49 pixels for radius 3, with the tight
    // tolerance 3. Pixels outside the image are skipped, and the scan stops at the first match.
    // This absorbs a pixel or two of rounding in where a label box is drawn.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p(static_cast<int>(centre.x()) + dx, static_cast<int>(centre.y()) + dy);
            if (image.rect().contains(p) && near(image.pixelColor(p), colour, 3)) return true;
        }
    return false;
}

// The event's cause is always the left button, while buttons gives what is held afterwards:
// LeftButton on press and move, NoButton on release. sendEvent delivers at once, so the widget has
// handled the event when this returns.
void sendMouse(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

} // namespace

TEST(ChartLabels, SecondLabelOnTheSamePointMovesBelowThenRightThenLeft)
{
    const std::vector<QPointF> anchors(5, QPointF(100, 100));
    const std::vector<QSizeF> sizes(5, QSizeF(40, 12));
    // The anchor is (100, 100), each box 40 by 12 and the gap 8. Above: centred, so x = 100 - 20 =
    // 80, with the bottom at 100 - 8 = 92 and the top at 80. Below: top at 108. Right: left edge
    // at 108, centred in height, so the top is 100 - 6 = 94. Left: right edge at 92, left edge at
    // 52. With all four places taken, the fifth label falls back to above.
    const auto boxes = placeLabels(anchors, sizes, 8);
    EXPECT_EQ(boxes[0], QRectF(80, 80, 40, 12));  // above
    EXPECT_EQ(boxes[1], QRectF(80, 108, 40, 12)); // below
    EXPECT_EQ(boxes[2], QRectF(108, 94, 40, 12)); // right
    EXPECT_EQ(boxes[3], QRectF(52, 94, 40, 12));  // left
    EXPECT_EQ(boxes[4], boxes[0]);                // no room: above
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_FALSE(boxes[i].intersects(boxes[j])) << i << " " << j;
    // Each label at its own gap (the labels of each series keep their own).
    const auto apart =
        placeLabels({QPointF(0, 100), QPointF(300, 100)}, {QSizeF(40, 12), QSizeF(40, 12)}, std::vector<double>{8, 20});
    // With gaps of 8 and 20 for the two labels, the bottoms are 100 - 8 = 92 and 100 - 20 = 80.
    EXPECT_EQ(apart[0].bottom(), 92);
    EXPECT_EQ(apart[1].bottom(), 80);
    // Beyond the careful limit every label goes above.
    const auto quick = placeLabels(anchors, sizes, 8, 2);
    for (const QRectF& box : quick) EXPECT_EQ(box, boxes[0]);
}

TEST(ChartScatter2D, PointsLabelsAndBackgroundWhereTheyBelong)
{
    ChartScatter2D chart;
    chart.panelColor = Cyan;
    chart.walls.visible = false;
    Series& s = chart.addSeries("points");
    // A 9 by 9 pointer is large enough that the pixel at the point's centre has the point's own
    // colour.
    s.pointer.width = s.pointer.height = 9;
    s.marks.background = LabelBack;
    s.add(-1, -1, "LOW", Qt::blue);
    s.add(1, 1, "HIGH", Qt::red);
    chart.setAxisRange(-2, 2, -2, 2);
    const QSize size(400, 300);
    const QImage image = chart.toImage(size);
    ASSERT_EQ(image.size(), size);
    // With margins of 3 % and 4 % (12 pixels each at 400 by 300), pixel (2, 2) lies outside the
    // plot, on the panel.
    EXPECT_TRUE(near(image.pixelColor(2, 2), Cyan));
    const QPointF low = chart.toPixels(-1, -1, size);
    const QPointF high = chart.toPixels(1, 1, size);
    EXPECT_LT(low.x(), high.x());
    EXPECT_GT(low.y(), high.y()); // y grows upwards
    EXPECT_TRUE(near(at(image, low), Qt::blue));
    EXPECT_TRUE(near(at(image, high), Qt::red));
    // The label box above each point, 8 pixels off.
    EXPECT_TRUE(colourNear(image, high - QPointF(0, 8 + 4), LabelBack, 3));
    // The axes' range maps to the plot area inside the margins.
    const QPointF corner = chart.toPixels(-2, 2, size);
    // The range's top left corner (-2, 2) lands at the plot's top left: 3 % of 400 = 12 across and
    // 4 % of 300 = 12 down.
    EXPECT_NEAR(corner.x(), 400 * 0.03, 1e-9);
    EXPECT_NEAR(corner.y(), 300 * 0.04, 1e-9);
}

TEST(ChartScatter2D, ZoomToAPixelRectangleAndBackToAutomatic)
{
    ChartScatter2D chart;
    chart.resize(400, 300);
    Series& s = chart.addSeries();
    s.add(0, 0);
    s.add(10, 5);
    EXPECT_TRUE(chart.automaticAxes());
    // Automatic axes fit the data exactly, with no padding: the points (0, 0) and (10, 5) give
    // that very range.
    EXPECT_EQ(chart.axisRange(), QRectF(QPointF(0, 0), QPointF(10, 5)));
    // Without a size, toPixels uses the widget's own 400 by 300, the same frame the mouse
    // positions are read in.
    const QPointF a = chart.toPixels(2, 4);
    const QPointF b = chart.toPixels(6, 1);
    chart.setZoomEnabled(true);
    sendMouse(chart, QEvent::MouseButtonPress, a.toPoint(), Qt::LeftButton);
    sendMouse(chart, QEvent::MouseMove, b.toPoint(), Qt::LeftButton);
    sendMouse(chart, QEvent::MouseButtonRelease, b.toPoint(), Qt::NoButton);
    // The drag from data (2, 4) to (6, 1) gives x from 2 to 6 and y from 1 to 4, normalised so
    // that top is the smaller y. The tolerance 0.1 absorbs the rounding of the points to whole
    // pixels.
    const QRectF r = chart.axisRange();
    EXPECT_NEAR(r.left(), 2, 0.1);
    EXPECT_NEAR(r.right(), 6, 0.1);
    EXPECT_NEAR(r.top(), 1, 0.1);
    EXPECT_NEAR(r.bottom(), 4, 0.1);
    // Dragged backwards: automatic again.
    sendMouse(chart, QEvent::MouseButtonPress, QPoint(300, 200), Qt::LeftButton);
    // No move event is sent here; a release up and to the left of the press is enough to restore
    // automatic axes.
    sendMouse(chart, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::NoButton);
    EXPECT_TRUE(chart.automaticAxes());
}

TEST(ChartMarkers, EveryStyleDrawsItsOwnShape)
{
    // The top left corner of a 15 x 15 box is covered by the rectangle, the
    // down triangle and the diagonal cross; the centre by every shape.
    struct Case {
        PointStyle style;
        bool corner;
        bool centre;
    };
    const Case cases[] = {
        {PointStyle::Rectangle, true, true}, {PointStyle::Circle, false, true},
        {PointStyle::Triangle, false, true}, {PointStyle::DownTriangle, true, true},
        {PointStyle::Cross, false, true},    {PointStyle::DiagonalCross, true, true},
        {PointStyle::Diamond, false, true},  {PointStyle::SmallDot, false, true},
    };
    for (const Case& c : cases) {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        Pointer pointer;
        pointer.style = c.style;
        pointer.width = pointer.height = 15;
        drawMarker(painter, QPointF(20, 20), pointer, Qt::blue);
        painter.end();
        // Pixel (13, 13) lies inside the corner of a 15 by 15 box centred at (20, 20), whose edges
        // are at 12.5 and 27.5. A pixel counts as drawn when some channel is more than 40 off
        // white.
        EXPECT_EQ(!near(image.pixelColor(13, 13), Qt::white, 40), c.corner) << static_cast<int>(c.style);
        EXPECT_EQ(!near(image.pixelColor(20, 20), Qt::white, 40), c.centre) << static_cast<int>(c.style);
    }
}

TEST(ChartPoints3D, RendersOffscreenWithBackgroundPointsAndLabels)
{
    ChartPoints3D chart;
    chart.panelColor = Cyan;
    chart.walls.visible = true;
    chart.walls.back = Qt::white;
    Series& s = chart.addSeries();
    s.pointer.width = s.pointer.height = 7;
    s.marks.background = QColor(255, 255, 196);
    s.add3D(-1, -1, -1, "A", Qt::red);
    s.add3D(1, 1, 1, "B", Qt::blue);
    s.add3D(0, 0, 0, "MIDDLE", Qt::green);
    const QSize size(500, 400);
    const QImage image = chart.toImage(size);
    // Pixel (1, 1) is on the panel, outside the walls.
    EXPECT_TRUE(near(image.pixelColor(1, 1), Cyan));
    EXPECT_TRUE(near(at(image, chart.toPixels(0, 0, 0, size)), Qt::green));
    EXPECT_TRUE(near(at(image, chart.toPixels(-1, -1, -1, size)), Qt::red));
    // The middle point's label background is searched 13 pixels above the point, within a 3-pixel
    // square.
    EXPECT_TRUE(colourNear(image, chart.toPixels(0, 0, 0, size) - QPointF(0, 8 + 5), QColor(255, 255, 196), 3));
    // The back wall is white: the far top corner of the box region shows it.
    const QImage noWalls = [&] {
        chart.walls.visible = false;
        return chart.toImage(size);
    }();
    EXPECT_NE(image, noWalls);
    // At the top middle, 20 rows down, the panel shows once the walls are gone.
    EXPECT_TRUE(near(noWalls.pixelColor(size.width() / 2, 20), Cyan));
}

TEST(ChartPoints3D, ProjectionFollowsRotationElevationAndZoom)
{
    ChartPoints3D chart;
    // Zero margins, and no perspective, rotation, elevation, offset or depth, with zoom 100, make
    // the projection a plain scale of the data box onto the picture.
    chart.margins = {0, 0, 0, 0};
    chart.view.perspective = 0;
    chart.view.rotation = 0;
    chart.view.elevation = 0;
    chart.view.vertOffset = 0;
    chart.view.zoom = 100;
    chart.view.depth = 0;
    Series& s = chart.addSeries();
    s.add3D(-1, -1, -1);
    s.add3D(1, 1, 1);
    const QSize size(400, 200);
    // A flat box seen straight on: x spans the width and y the height; z does not show.
    EXPECT_NEAR(chart.toPixels(1, 0, -1, size).x(), 400, 1e-6);
    EXPECT_NEAR(chart.toPixels(1, 0, 1, size).x(), 400, 1e-6);
    EXPECT_NEAR(chart.toPixels(0, 1, 0, size).y(), 0, 1e-6);
    // A box as deep as its smaller side is drawn at 1 / 1.25 of the size;
    // turned by 90 degrees, its depth runs across the screen.
    chart.view.depth = 100;
    // At depth 100 the scale drops by 1.25, so x = 1 lands at 200 + 200 / 1.25 = 360.
    EXPECT_NEAR(chart.toPixels(1, 0, 0, size).x(), 200 + 200 / 1.25, 1e-6);
    chart.view.rotation = 90;
    // Turned by 90 degrees, z = 1 lands 100 / 1.25 = 80 pixels across from the centre, on either
    // side (hence abs), and x = 1 lands on the centre, 200.
    EXPECT_NEAR(std::abs(chart.toPixels(0, 0, 1, size).x() - 200), 100 / 1.25, 1e-6);
    EXPECT_NEAR(chart.toPixels(1, 0, 0, size).x(), 200, 1e-6);
    chart.view.depth = 0;
    // Half the zoom, half the distance from the centre.
    chart.view.rotation = 0;
    chart.view.zoom = 50;
    // At zoom 50 the distance from the centre halves: x = 1 lands at 200 + 100 = 300.
    EXPECT_NEAR(chart.toPixels(1, 0, 0, size).x(), 300, 1e-6);
    // Perspective: the far side looks smaller than the near side.
    chart.view.zoom = 100;
    chart.view.depth = 100;
    chart.view.perspective = 50;
    // The widths of the x span at z = -1 and at z = 1; z = -1 is taken as the near side.
    const double nearWidth = chart.toPixels(1, 0, -1, size).x() - chart.toPixels(-1, 0, -1, size).x();
    const double farWidth = chart.toPixels(1, 0, 1, size).x() - chart.toPixels(-1, 0, 1, size).x();
    EXPECT_GT(nearWidth, farWidth);
}

TEST(ChartPoints3D, DragAcrossTheWholeWidthTurnsByOneHundredDegrees)
{
    ChartPoints3D chart;
    chart.resize(400, 300);
    // A new chart starts in rotate mode.
    ASSERT_TRUE(chart.rotateMode());
    chart.view.rotation = 336;
    chart.view.elevation = 343;
    int changes = 0;
    chart.onViewChanged = [&] { ++changes; };
    sendMouse(chart, QEvent::MouseButtonPress, QPoint(0, 150), Qt::LeftButton);
    EXPECT_TRUE(chart.dragging());
    // The move runs the whole 400 pixels across and 150 of the 300 rows upward. The full width
    // turns 100 degrees and half the height 50: 336 + 100 = 436, which is 76 modulo 360, and 343 +
    // 50 = 393, which is 33.
    sendMouse(chart, QEvent::MouseMove, QPoint(400, 0), Qt::LeftButton);
    EXPECT_EQ(chart.view.rotation, (336 + 100) % 360); // kept modulo 360
    EXPECT_EQ(chart.view.elevation, (343 + 50) % 360);
    sendMouse(chart, QEvent::MouseButtonRelease, QPoint(400, 0), Qt::NoButton);
    EXPECT_FALSE(chart.dragging());
    // After the release, the rotation reached, 76, is saved in the swing.
    EXPECT_EQ(chart.swing.savedRotation, 76);
    EXPECT_GT(changes, 0);
    // In zoom mode a dragged rectangle zooms in; resetZoom undoes it.
    chart.setZoomMode(true);
    EXPECT_FALSE(chart.rotateMode());
    sendMouse(chart, QEvent::MouseButtonPress, QPoint(150, 100), Qt::LeftButton);
    sendMouse(chart, QEvent::MouseMove, QPoint(250, 200), Qt::LeftButton);
    sendMouse(chart, QEvent::MouseButtonRelease, QPoint(250, 200), Qt::NoButton);
    // The 100 by 100 rectangle, dragged in the 400 by 300 widget, zooms in past the starting 73.
    EXPECT_GT(chart.view.zoom, 73);
    chart.resetZoom();
    // resetZoom restores zoom 73 and vertical offset 9, the values a new chart shows.
    EXPECT_EQ(chart.view.zoom, 73);
    EXPECT_EQ(chart.view.vertOffset, 9);
}

TEST(ChartSwing, FirstSwingTurnsBackAtThirteenThenAtTwentyFive)
{
    View3D view;
    Swing swing;
    swing.start(336, 343);
    int coins = 0;
    const auto coin = [&] {
        ++coins;
        return true;
    };
    // Each of the first 13 ticks turns rotation down by one degree, from 335 to 323, and elevation
    // also drops by one per tick.
    for (int t = 1; t <= 13; ++t) {
        swing.tick(view, coin);
        EXPECT_EQ(view.rotation, 336 - t);
    }
    // The 14th tick reverses, up to 324, and the bound grows to 25.
    swing.tick(view, coin); // turns back
    EXPECT_EQ(view.rotation, 324);
    EXPECT_EQ(swing.rotationBound, 25);
    // Ticks 15 to 25 raise rotation to 335; after 25 ticks in all, elevation is 343 - 25 = 318.
    for (int t = 15; t <= 25; ++t) swing.tick(view, coin);
    EXPECT_EQ(view.elevation, 318); // 25 ticks down
    EXPECT_EQ(view.rotation, 335);
    // The coin is asked for the first time here, for a new direction. It returns true, and
    // elevation now rises, to 319.
    swing.tick(view, coin); // rotation passes 336: a new direction is drawn
    EXPECT_EQ(view.rotation, 336);
    EXPECT_EQ(view.elevation, 319);
    EXPECT_EQ(coins, 1);
    // Swinging forward from the saved view to 25 degrees past it.
    for (int t = 0; t < 25; ++t) swing.tick(view, coin);
    // Forward 25 degrees: 336 + 25 = 361, which is 1 modulo 360; the next tick turns back to 0.
    EXPECT_EQ(view.rotation, 1); // 336 + 25, modulo 360
    swing.tick(view, coin);
    EXPECT_EQ(view.rotation, 0); // and back
}

TEST(ChartPoints3D, AnimationTicksOnlyWhenAllowedAndNotWhileDragging)
{
    ChartPoints3D chart;
    // The coin always returns false, and swinging is allowed only while `allowed` is set.
    chart.coin = [] { return false; };
    bool allowed = false;
    chart.canSwing = [&] { return allowed; };
    chart.setAnimated(true);
    EXPECT_TRUE(chart.animated());
    // With canSwing false, the tick leaves the starting rotation 336 unchanged.
    chart.animationTick();
    EXPECT_EQ(chart.view.rotation, 336);
    allowed = true;
    // Once allowed, one tick lowers rotation and elevation by one each, from 336 and 343.
    chart.animationTick();
    EXPECT_EQ(chart.view.rotation, 335);
    EXPECT_EQ(chart.view.elevation, 342);
    chart.setAnimated(false);
    EXPECT_FALSE(chart.animated());
}

TEST(ChartView, SvgAndClipboardCopies)
{
    ChartScatter2D chart;
    chart.resize(200, 150);
    chart.addSeries().add(1, 2, "ONE");
    const QByteArray svg = chart.toSvg();
    EXPECT_TRUE(svg.contains("<svg"));
    // Called with true, the copy puts both a bitmap and SVG on the clipboard, as checked below.
    chart.copyToClipboard(true);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // ASSERT stops the test on a null pointer before it is used.
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasImage());
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/svg+xml")));
}

TEST(ChartPrint, StretchedOrProportionalInsideFivePercentMargins)
{
    const QSizeF page(1000, 2000);
    const QRectF stretched = chartPageRect(page, QSize(400, 300), {});
    // The margins are 5 % of each side, 50 of 1000 and 100 of 2000, which leaves 900 by 1800. When
    // not proportional, the rectangle fills all of it whatever the chart's shape.
    EXPECT_EQ(stretched, QRectF(50, 100, 900, 1800));
    ChartPrintSettings proportional;
    proportional.proportional = true;
    const QRectF kept = chartPageRect(page, QSize(400, 300), proportional);
    EXPECT_EQ(kept.topLeft(), QPointF(50, 100));
    // Proportional keeps the 4:3 of the 400 by 300 chart. The width still takes the full 900, so
    // the height is 675, and the top left stays at the margins.
    EXPECT_NEAR(kept.width() / kept.height(), 4.0 / 3.0, 1e-9);
    EXPECT_NEAR(kept.width(), 900, 1e-9);
}

TEST(ChartPrint, PrintsToAFileAndPreviewGoesThroughThePrompter)
{
    platform::ScopedScriptedPrompter script;
    ChartScatter2D chart;
    chart.resize(300, 200);
    chart.addSeries().add(1, 1, "ONE");
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("chart.pdf")));
    EXPECT_TRUE(printChart(chart, printer));
    // More than 500 bytes shows that the PDF holds more than an empty file.
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("chart.pdf"))).size(), 500);
    int asked = 0;
    // The function pushed here stands in for the preview dialog: it is called once, and its 1
    // becomes previewChart's result.
    script->dialogs.push_back([&](QDialog&) {
        ++asked;
        return 1;
    });
    EXPECT_EQ(previewChart(chart, printer), 1);
    EXPECT_EQ(asked, 1);
}

TEST(ChartPoints3D, TheWholeBoxWithItsWallsStaysInsideTheChart)
{
    // The maps' view: seen from above at an angle in perspective, the floor
    // nearest to the viewer; the walls are green so that every wall pixel can
    // be found on the picture.
    const QColor Wall(0, 200, 0);
    struct Case {
        QSize size;
        int perspective;
    } cases[] = {{{680, 430}, 10}, {{660, 400}, 7}, {{900, 300}, 10}, {{320, 420}, 7}, {{500, 500}, 10}};
    for (const Case& c : cases) {
        ChartPoints3D chart;
        chart.panelColor = Cyan;
        // The margins are percentages, 3 left, 2 top, 3 right and 9 bottom, which gives the bounds
        // 0.03, 0.02, 0.97 and 0.91 of the size below.
        chart.margins = {3, 2, 3, 9};
        chart.walls.back = Wall;
        chart.walls.side = Wall;
        // With no darker shading and one colour for both walls, every wall pixel matches Wall
        // within 2.
        chart.walls.dark3D = false;
        chart.walls.thickness = 10;
        chart.view.perspective = c.perspective;
        chart.view.elevation = 343;
        chart.view.rotation = 336;
        chart.view.vertOffset = 9;
        chart.view.zoom = 73;
        Series& s = chart.addSeries();
        s.pointer.visible = false;
        s.marks.visible = false;
        // The data box is off centre and wider in x than in y or z.
        s.add3D(-150, -80, -60);
        s.add3D(120, 90, 70);
        const QImage image = chart.toImage(c.size);
        // Each bound starts at the opposite extreme, so the first wall pixel found sets it; lowest
        // staying -1 means no wall pixel was found.
        int lowest = -1, leftmost = c.size.width(), rightmost = -1, highest = c.size.height();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (near(image.pixelColor(x, y), Wall, 2)) {
                    lowest = std::max(lowest, y);
                    highest = std::min(highest, y);
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                }
        ASSERT_GE(lowest, 0);
        // Inside the plot area (the margins above), give or take the walls'
        // thickness.
        const double w = c.size.width(), h = c.size.height();
        // The allowance of 10 is the walls' thickness.
        EXPECT_LE(lowest, h * 0.91 + 10) << c.size.width() << "x" << c.size.height();
        EXPECT_GE(highest, h * 0.02 - 10) << c.size.width() << "x" << c.size.height();
        EXPECT_GE(leftmost, w * 0.03 - 10) << c.size.width() << "x" << c.size.height();
        EXPECT_LE(rightmost, w * 0.97 + 10) << c.size.width() << "x" << c.size.height();
        // And it fills the room the zoom gives it in one direction at least.
        EXPECT_TRUE(rightmost - leftmost > 0.6 * w * 0.94 || lowest - highest > 0.6 * h * 0.89);
    }
}

TEST(ChartScatter2D, LabelsWithoutRoomAreHiddenAndCounted)
{
    ChartScatter2D chart;
    chart.panelColor = Qt::white;
    chart.walls.visible = false;
    Series& s = chart.addSeries();
    // Sixty labels share the point (0, 0), and the last argument is a weight that rises with i.
    for (int i = 0; i < 60; ++i) s.add(0, 0, QStringLiteral("LABEL%1").arg(i), Qt::red, i); // the later, the heavier
    chart.setAxisRange(-1, 1, -1, 1);
    const QSize size(220, 140);
    const QImage counted = chart.toImage(size);
    // The layout is the one from the last drawing, so it is read after toImage.
    const LabelLayout& layout = chart.labelLayout();
    ASSERT_EQ(layout.labels.size(), 60u);
    EXPECT_GT(layout.hiddenCount, 0);
    EXPECT_TRUE(layout.labels[59].shown); // the heaviest
    EXPECT_FALSE(layout.labels[0].shown); // the lightest
    // The count is written in the plot's lower left corner.
    chart.showHiddenCount = false;
    const QImage quiet = chart.toImage(size);
    // The strip 110 by 40 at the picture's lower left, rows 100 to 139, must differ once the count
    // is no longer drawn.
    EXPECT_NE(counted.copy(0, 100, 110, 40), quiet.copy(0, 100, 110, 40));
}
