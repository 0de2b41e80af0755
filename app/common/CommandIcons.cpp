/*
 * Draws the toolbar icons as vector paths instead of loading image files. Each public function
 * passes a drawing lambda to drawnIcon, which paints it onto transparent pixmaps of 16, 24 and 32
 * pixels, so one set of coordinates serves every size. The copy and paste icons share sheet() for
 * their paper.
 */
#include "app/common/CommandIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace app::controls {

namespace {

// The outline colour shared by sheet, the paste board and the magnifier glass.
const QColor Ink(0x20, 0x30, 0x60);

// An icon drawn at 16, 24 and 32 pixels on a grid of 16 x 16 units.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Scales the 16-unit grid to the pixmap: at 24 pixels the factor is 1.5, so a point at 10
        // units lands at 15 pixels.
        p.scale(size / 16.0, size / 16.0);
        draw(p);
        // The painter must finish before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A sheet of paper with a folded corner and three lines of text.
void sheet(QPainter& p, const QRectF& r)
{
    // The outline cuts 2.5 units off the top right corner to show the fold.
    QPainterPath outline;
    outline.moveTo(r.topLeft());
    outline.lineTo(r.right() - 2.5, r.top());
    outline.lineTo(r.right(), r.top() + 2.5);
    outline.lineTo(r.bottomRight());
    outline.lineTo(r.bottomLeft());
    outline.closeSubpath();
    p.setPen(QPen(Ink, 0.8));
    p.setBrush(Qt::white);
    p.drawPath(outline);
    p.setPen(QPen(QColor(0x3a, 0x6e, 0xc8), 0.8));
    // Rules run every 2.5 units from 3.5 below the top, stopping above bottom - 1. For a 10-unit
    // sheet from 1.5 to 11.5 that gives y = 5, 7.5 and 10; 12.5 fails, so there are three lines.
    for (double y = r.top() + 3.5; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 1.5, y), QPointF(r.right() - 1.5, y));
}

} // namespace

QIcon printIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0x20, 0x30, 0x60), 0.8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5)); // the sheet going in
        p.setBrush(QColor(0x3a, 0x6e, 0xc8));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5); // the body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4)); // the printed sheet
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x40, 0xd0, 0x40));
        p.drawEllipse(QRectF(11.5, 7.8, 1.8, 1.8)); // the lamp
    });
}

QIcon cutIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0x60, 0x68, 0x70), 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.2, 9.5), QPointF(11, 1.5)); // the blades, crossed
        p.drawLine(QPointF(10.8, 9.5), QPointF(5, 1.5));
        p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 9.5, 4.5, 4.5)); // the handles
        p.drawEllipse(QRectF(9.5, 9.5, 4.5, 4.5));
    });
}

QIcon copyIcon()
{
    return drawnIcon([](QPainter& p) {
        // The second sheet is offset 5 units right and 3 units down, so it overlaps the first and
        // is drawn over it.
        sheet(p, QRectF(1.5, 1.5, 8, 10));
        sheet(p, QRectF(6.5, 4.5, 8, 10));
    });
}

QIcon pasteIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setPen(QPen(Ink, 0.8));
        p.setBrush(QColor(0xb0, 0x80, 0x48));
        p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12.5), 1, 1); // the board
        p.setBrush(QColor(0xa8, 0xa8, 0xb0));
        p.drawRoundedRect(QRectF(4, 1, 5, 3), 0.8, 0.8); // the clip
        sheet(p, QRectF(6.5, 5.5, 8, 10));
    });
}

QIcon findIcon()
{
    return drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0x50, 0x38, 0x20), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.8, 9.8), QPointF(14, 14)); // the handle
        p.setPen(QPen(Ink, 1.3));
        p.setBrush(QColor(0xc8, 0xe4, 0xff));
        p.drawEllipse(QRectF(1.5, 1.5, 9.5, 9.5)); // the glass
        p.setPen(QPen(Qt::white, 1.0, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arc angles in sixteenths of a degree, so this arc starts at 100° and spans
        // 70°.
        p.drawArc(QRectF(3.5, 3.5, 5.5, 5.5), 100 * 16, 70 * 16); // its shine
    });
}

} // namespace app::controls
