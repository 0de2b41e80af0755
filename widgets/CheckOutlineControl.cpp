/*
 * Swaps the outline's obPlus and obMinus picture slots for a ticked and an empty check glyph, so
 * drawRow shows checked nodes with the tick and unchecked ones with the box. Hit-testing maps a
 * viewport point to an item index through the base control's row and column geometry.
 */
#include "widgets/CheckOutlineControl.h"

#include <QPainter>

namespace widgets {

namespace {

// A 13 by 13 check box, ticked or empty.
QPixmap checkGlyph(bool ticked)
{
    QPixmap pixmap(13, 13);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::white);
    p.drawRect(0, 0, 12, 12);
    if (ticked) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 2));
        p.drawPolyline(QPolygon({QPoint(3, 6), QPoint(5, 9), QPoint(10, 3)}));
    }
    return pixmap;
}

} // namespace

CheckOutlineControl::CheckOutlineControl(QWidget* parent) : OutlineControl(parent)
{
    SetPicture(TOutlineBitmap::obPlus, checkGlyph(true));
    SetPicture(TOutlineBitmap::obMinus, checkGlyph(false));
    // The column starts hidden: SetCheckColumn(0, 3) turns it on at zero width, so no glyph is
    // drawn or hit, but the 3-pixel margin still shifts the text.
    SetShowCheckBox(false);
}

void CheckOutlineControl::SetShowCheckBox(bool show)
{
    showCheckBox_ = show;
    SetCheckColumn(show ? 15 : 0, 3);
}

int CheckOutlineControl::GetItemAt(int X, int Y)
{
    if (ItemCount() == 0) return -1;
    const int row = RowAt(Y);
    if (row < 0 || X < CellLeft() || X >= CellLeft() + ColumnWidth()) return 0;
    return NodeAtRow(row).Index();
}

} // namespace widgets
