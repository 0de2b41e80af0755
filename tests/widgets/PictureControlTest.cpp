#include "widgets/PictureControl.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace widgets;

using widgets::ComputeImageView;
using widgets::FitZoom;

TEST(ImagePlusView, ZoomAndOverflowGiveSourceDestinationAndState)
{
    struct Case {
        QSize client, picture;
        int zoom;
        QPoint offset;
        QRect source;
        QSize dest;
        int state;
    };
    const Case cases[] = {
        // Fits: drawn at its size in the top-left corner.
        {{200, 150}, {100, 100}, 100, {0, 0}, {0, 0, 100, 100}, {100, 100}, 0},
        // Overflows both ways: the client shows a client-sized piece.
        {{200, 150}, {400, 300}, 100, {0, 0}, {0, 0, 200, 150}, {200, 150}, 3},
        {{200, 150}, {400, 300}, 100, {120, 40}, {120, 40, 200, 150}, {200, 150}, 3},
        // An offset past the end is pulled back inside the picture.
        {{200, 150}, {400, 300}, 100, {500, -5}, {200, 0, 200, 150}, {200, 150}, 3},
        // Only the width overflows: the whole height, the vertical offset dropped.
        {{200, 150}, {400, 100}, 100, {0, 0}, {0, 0, 200, 100}, {200, 100}, 1},
        {{200, 150}, {400, 100}, 100, {150, 30}, {150, 0, 200, 100}, {200, 100}, 1},
        // Only the height overflows.
        {{200, 150}, {100, 400}, 100, {30, 60}, {0, 60, 100, 150}, {100, 150}, 2},
        // Zoom 200: 75 by 75 picture pixels stretched over the client.
        {{150, 150}, {100, 100}, 200, {0, 0}, {0, 0, 75, 75}, {150, 150}, 3},
        // Zoom 50: the picture is drawn at half its size.
        {{200, 150}, {100, 100}, 50, {7, 7}, {0, 0, 100, 100}, {50, 50}, 0},
        // An empty picture shows nothing.
        {{200, 150}, {0, 0}, 100, {0, 0}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        const widgets::ImageView v = ComputeImageView(c.client, c.picture, c.zoom, c.offset);
        SCOPED_TRACE(::testing::Message()
                     << "picture " << c.picture.width() << "x" << c.picture.height() << " zoom " << c.zoom);
        EXPECT_EQ(v.Source, c.source);
        EXPECT_EQ(v.Dest, c.dest);
        EXPECT_EQ(v.State, c.state);
    }
    // A zoom of 0 or below is taken as 1 and never divides by zero.
    EXPECT_EQ(ComputeImageView({200, 150}, {400, 300}, 0, {}).Dest, QSize(4, 3));
    EXPECT_EQ(ComputeImageView({200, 150}, {400, 300}, 1, {}).Dest, QSize(4, 3));
}

TEST(ImagePlusView, FitZoomIsTheSmallerWholePercent)
{
    EXPECT_EQ(FitZoom({200, 150}, {400, 100}), 50);
    EXPECT_EQ(FitZoom({200, 150}, {100, 100}), 150);
    EXPECT_EQ(FitZoom({200, 150}, {300, 300}), 50); // 66.6 and 50
    EXPECT_EQ(FitZoom({200, 150}, {0, 0}), 100);
    EXPECT_EQ(FitZoom({1, 1}, {1000, 1000}), 1);
}

namespace {

QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A shown control whose client (no frame) has the given size while no scroll
// bar shows.
struct ShownControl {
    PictureControl control;
    ShownControl(int w, int h)
    {
        control.resize(w, h);
        control.show();
        settle();
    }
    void settle()
    {
        // Scroll bars come and go through queued calls.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
};

} // namespace

TEST(PictureControl, ScrollBarsFollowTheOverflowAndPageByHalfTheClient)
{
    ShownControl shown(200, 150);
    PictureControl& c = shown.control;
    c.SetPicture(filled(400, 300, Qt::white));
    EXPECT_FALSE(c.horizontalScrollBar()->isVisible());
    EXPECT_EQ(c.ScrollState(), 3);

    c.SetScrollBar(true);
    shown.settle();
    const QSize client = c.viewport()->size();
    QScrollBar* h = c.horizontalScrollBar();
    QScrollBar* v = c.verticalScrollBar();
    EXPECT_TRUE(h->isVisible());
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(h->maximum(), 400 - client.width());
    EXPECT_EQ(v->maximum(), 300 - client.height());

    QTest::keyClick(&c, Qt::Key_PageDown);
    EXPECT_EQ(c.ScrollOffset(), QPoint(0, client.height() / 2));
    QTest::keyClick(&c, Qt::Key_Right);
    QTest::keyClick(&c, Qt::Key_Right);
    EXPECT_EQ(c.ScrollOffset(), QPoint(2, client.height() / 2));
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(c.ScrollOffset().x(), 2 + client.width() / 2);
    h->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(c.ScrollOffset().x(), 400 - client.width());
    EXPECT_EQ(c.View().Source.right(), 399);
    // The mouse maps to the picture pixel shown under it.
    EXPECT_EQ(c.ClientToPicture({10, 5}), c.ScrollOffset() + QPoint(10, 5));

    // Only the width overflows: no vertical bar, the horizontal one follows the offset.
    c.SetPicture(filled(400, 100, Qt::white));
    shown.settle();
    EXPECT_EQ(c.ScrollState(), 1);
    EXPECT_TRUE(h->isVisible());
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(c.ScrollOffset(), QPoint(h->value(), 0));
    QTest::keyClick(&c, Qt::Key_Left);
    EXPECT_EQ(c.ScrollOffset(), QPoint(h->value(), 0));
    EXPECT_EQ(h->value(), 400 - c.viewport()->width() - 1);

    // A picture that fits takes the bars away and the offset back to 0.
    c.SetZoom(25);
    shown.settle();
    EXPECT_EQ(c.ScrollState(), 0);
    EXPECT_EQ(c.ScrollOffset(), QPoint(0, 0));
    EXPECT_FALSE(h->isVisible());
    EXPECT_FALSE(v->isVisible());

    // Without ScrollBar no bar shows, whatever the zoom.
    c.SetScrollBar(false);
    c.SetZoom(400);
    shown.settle();
    EXPECT_FALSE(h->isVisible());
    EXPECT_FALSE(v->isVisible());
}

TEST(PictureControl, AutoFitZoomsOnceAndZoomSwitchesItOff)
{
    ShownControl shown(200, 150);
    PictureControl& c = shown.control;
    c.SetScrollBar(true);
    c.SetPicture(filled(800, 300, Qt::white));
    shown.settle();
    c.SetAutoFit(true);
    shown.settle();
    EXPECT_EQ(c.Zoom(), 25);
    EXPECT_EQ(c.View().Dest, QSize(200, 75));
    EXPECT_FALSE(c.horizontalScrollBar()->isVisible());

    c.resize(400, 300); // not fitted again
    shown.settle();
    EXPECT_EQ(c.Zoom(), 25);
    EXPECT_TRUE(c.AutoFit());
    c.SetZoom(100);
    EXPECT_FALSE(c.AutoFit());
}

TEST(PictureControl, PaintDrawsThePictureThenTheHandlerThenFillsTheRest)
{
    ShownControl shown(200, 150);
    PictureControl& c = shown.control;
    c.SetPicture(filled(100, 100, Qt::red));
    int resizes = 0;
    c.OnResize = [&] { ++resizes; };
    c.OnPaint = [](QPainter& p) {
        p.setPen(QPen(Qt::blue, 3));
        p.drawLine(0, 50, 199, 50);
    };
    const QImage shot = c.grab().toImage();
    const QColor face = c.palette().color(QPalette::Button);
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(60, 50), QColor(Qt::blue)); // over the picture
    EXPECT_EQ(shot.pixelColor(150, 50), face);            // outside it: filled after the handler
    EXPECT_EQ(shot.pixelColor(150, 120), face);

    c.resize(220, 160);
    shown.settle();
    EXPECT_GE(resizes, 1);
}

TEST(PictureControl, MouseEventsReportClientPointsAndClicks)
{
    ShownControl shown(200, 150);
    PictureControl& c = shown.control;
    c.SetPicture(filled(400, 300, Qt::white));
    c.SetZoom(200);
    std::vector<QPoint> downs, ups;
    int clicks = 0, doubleClicks = 0;
    c.OnMouseDown = [&](Qt::MouseButton, Qt::KeyboardModifiers, QPoint p) { downs.push_back(p); };
    c.OnMouseUp = [&](Qt::MouseButton, Qt::KeyboardModifiers, QPoint p) { ups.push_back(p); };
    c.OnClick = [&] { ++clicks; };
    c.OnDblClick = [&] { ++doubleClicks; };

    QTest::mouseClick(c.viewport(), Qt::LeftButton, {}, QPoint(50, 40));
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], QPoint(50, 40));
    EXPECT_EQ(ups.size(), 1u);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(c.ClientToPicture(downs[0]), QPoint(25, 20));

    QTest::mouseClick(c.viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    QTest::mouseDClick(c.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(doubleClicks, 1);
}
