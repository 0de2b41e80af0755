/*
 * Draws a colour printer icon for the page toolbars, adding one pixmap at each of the sizes 16, 24
 * and 32 so the icon can pick the closest one.
 */
#include "app/pages/PageControls.h"

#include <QPainter>
#include <QPixmap>

namespace app::controls {

QIcon printIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The shapes are laid out on a 16-unit grid and scaled for each size, so at 32 pixels
        // every coordinate is doubled.
        p.scale(size / 16.0, size / 16.0);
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
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace app::controls
