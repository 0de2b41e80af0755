/*
 * Draws a centimetre scale lined up with the text area of a QTextEdit and lets the user drag the
 * indent markers of the caret's paragraph. origin() turns the edit's viewport position, document
 * margin and horizontal scroll into ruler x, and textWidth() gives the width the text is laid out
 * in; markerX places each marker from the caret's block format, and markerAt hit-tests them. A
 * press stores the picked marker in dragging_; moves and the release pass the mouse x to
 * moveMarker, which snaps it and merges the new indent into the edit's cursor. The ruler repaints
 * when the caret moves or the text scrolls sideways.
 */
#include "app/editor/TextRuler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace app {

namespace {
// Also half the width of each marker triangle drawn in paintEvent, so the grab zone matches what
// is drawn.
constexpr int kGrip = 5; // pixels either side of a marker that pick it
}

TextRuler::TextRuler(QTextEdit& edit, QWidget* parent) : QWidget(parent), edit_(edit)
{
    setObjectName("TextRuler");
    setMouseTracking(false);
    setToolTip("Drag the markers to set the indents (centimetres)");
    // Moving the caret changes which block format the markers read, and horizontal scrolling
    // shifts origin(), so both repaint the ruler.
    connect(&edit_, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
    connect(edit_.horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize TextRuler::sizeHint() const { return {200, fontMetrics().height() + 10}; }

// Its scale and markers need their height however small the window is made.
QSize TextRuler::minimumSizeHint() const { return {kGrip * 4, fontMetrics().height() + 10}; }

// Logical dots per inch over 2.54 centimetres; at 96 dpi that is about 37.8 pixels a centimetre,
// so a quarter step is about 9.45 pixels.
double TextRuler::pixelsPerCentimetre() const { return logicalDpiX() / 2.54; }

double TextRuler::origin() const
{
    // The viewport's offset from the ruler is found through global coordinates, so it holds
    // wherever the two widgets sit in their layouts; e.g. viewport 20 px right of the ruler,
    // margin 4, scrolled by 10 gives an origin of 14.
    const int viewport = edit_.viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
    return viewport + edit_.document()->documentMargin() - edit_.horizontalScrollBar()->value();
}

double TextRuler::textWidth() const
{
    const double width = edit_.document()->textWidth();
    // A text width of zero or less means the document wraps to the viewport, so the viewport width
    // is used; both document margins come off it.
    return (width > 0 ? width : edit_.viewport()->width()) - 2 * edit_.document()->documentMargin();
}

int TextRuler::markerX(Marker marker) const
{
    const QTextBlockFormat f = edit_.textCursor().blockFormat();
    switch (marker) {
    // The text indent is relative to the left margin and can be negative, so the first-line marker
    // can stand left of the left marker.
    case Marker::FirstLine: return static_cast<int>(std::lround(origin() + f.leftMargin() + f.textIndent()));
    case Marker::Left: return static_cast<int>(std::lround(origin() + f.leftMargin()));
    case Marker::Right: return static_cast<int>(std::lround(origin() + textWidth() - f.rightMargin()));
    case Marker::None: break;
    }
    // Reached only for None; -1 lies off the ruler.
    return -1;
}

TextRuler::Marker TextRuler::markerAt(QPoint point) const
{
    // The top half holds only the first-line marker; in the bottom half the left marker wins when
    // it overlaps the right one.
    const bool top = point.y() < height() / 2;
    const auto near = [&](Marker m) { return std::abs(point.x() - markerX(m)) <= kGrip; };
    if (top) return near(Marker::FirstLine) ? Marker::FirstLine : Marker::None;
    if (near(Marker::Left)) return Marker::Left;
    if (near(Marker::Right)) return Marker::Right;
    return Marker::None;
}

void TextRuler::moveMarker(int x)
{
    // Each indent is a whole number of quarter centimetres from its own edge.
    const double quarter = pixelsPerCentimetre() / 4;
    const auto snap = [quarter](double pixels) { return std::round(pixels / quarter) * quarter; };
    // Snapped relative to the text's left edge: with a 9.45 px quarter, x 30 px past the origin
    // gives 30 / 9.45 ≈ 3.17, rounded to 3 quarters, 28.35 px.
    const double at = snap(x - origin());
    QTextCursor cursor = edit_.textCursor();
    const QTextBlockFormat now = cursor.blockFormat();
    // An empty format, so the merge below changes only the one indent set in the switch and leaves
    // the rest of each block's format.
    QTextBlockFormat f;
    switch (dragging_) {
    // The text indent is stored relative to the left margin, hence the subtraction; it is not
    // clamped, so a hanging indent is possible.
    case Marker::FirstLine: f.setTextIndent(at - now.leftMargin()); break;
    // The left margin stays between 0 and the point where the right indent begins, so the left
    // marker cannot cross the right one.
    case Marker::Left: f.setLeftMargin(std::clamp(at, 0.0, textWidth() - now.rightMargin())); break;
    case Marker::Right:
        // The right margin is measured from the right edge: the distance from the mouse to that
        // edge is snapped, then kept between 0 and the space left by the left margin.
        f.setRightMargin(std::clamp(snap(textWidth() - (x - origin())), 0.0, textWidth() - now.leftMargin()));
        break;
    case Marker::None: return;
    }
    // Merged through the edit's cursor, so with a selection every paragraph it touches gets the
    // indent.
    cursor.mergeBlockFormat(f);
    update();
}

void TextRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // None when the press misses every marker, which makes the move and release handlers do
    // nothing.
    dragging_ = markerAt(event->position().toPoint());
}

void TextRuler::mouseMoveEvent(QMouseEvent* event)
{
    // buttons() is the held state during a move; button() is only set for the press or release
    // itself.
    if (dragging_ != Marker::None && (event->buttons() & Qt::LeftButton)) moveMarker(event->position().toPoint().x());
}

void TextRuler::mouseReleaseEvent(QMouseEvent* event)
{
    // The release position is applied as well, then the drag ends whichever button was let go.
    if (dragging_ != Marker::None && event->button() == Qt::LeftButton) moveMarker(event->position().toPoint().x());
    dragging_ = Marker::None;
}

void TextRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const double left = origin();
    const double right = left + textWidth();
    // The text's laid-out width is shown as a Base-coloured band between the origin and the right
    // edge.
    p.fillRect(QRectF(left, 2, right - left, height() - 4), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::WindowText));
    const double quarter = pixelsPerCentimetre() / 4;
    const int bottom = height() - 3;
    // One step per quarter centimetre from the text's left edge until past its right edge: each
    // whole centimetre after 0 gets its number, half centimetres a 4 px tick, other quarters a 2
    // px tick.
    for (int i = 0;; ++i) {
        const double x = left + i * quarter;
        if (x > right) break;
        if (i % 4 == 0 && i > 0) {
            const QString number = QString::number(i / 4);
            const int w = p.fontMetrics().horizontalAdvance(number);
            p.drawText(QPointF(x - w / 2.0, bottom - 4), number);
        } else {
            const int tick = i % 2 == 0 ? 4 : 2;
            p.drawLine(QPointF(x, bottom - 4 - tick), QPointF(x, bottom - 4));
        }
    }
    p.setBrush(palette().color(QPalette::Button));
    // Triangles kGrip wide each way: at the top pointing down for the first line, at the bottom
    // pointing up for the left and right indents.
    const auto triangle = [&](int x, bool down) {
        const int y = down ? 1 : height() - 1;
        const int tip = down ? kGrip + 1 : height() - kGrip - 2;
        p.drawPolygon(QPolygon({QPoint(x - kGrip, y), QPoint(x + kGrip, y), QPoint(x, tip)}));
    };
    triangle(markerX(Marker::FirstLine), true);
    triangle(markerX(Marker::Left), false);
    triangle(markerX(Marker::Right), false);
}

} // namespace app
