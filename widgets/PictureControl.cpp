/*
 * Shows a bitmap at a zoom percent inside a scroll area and hands mouse input to the owner's
 * callbacks. Each setter changes one field and calls PictureChanged, which runs ComputeImageView,
 * stores the clamped offset and state, sets the scroll bars and repaints. Moving a scroll bar
 * comes back through scrollContentsBy, which stores the new offset and calls PictureChanged again.
 * The drawing_ and settingBars_ flags stop that loop from running inside a paint or while the bars
 * are being set.
 */
#include "widgets/PictureControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero; 0 when c is 0.
int mulDiv(int a, int b, int c)
{
    if (c == 0) return 0;
    const long long n = static_cast<long long>(a) * b;
    const long long d = c;
    // Adding |d| before halving rounds halves up. For 7 * 100 / 40: n = 700, q = (1400 + 40) / 80
    // = 18, so 17.5 becomes 18. For n = -700 the same q is negated to -18.
    const long long q = (2 * std::llabs(n) + std::llabs(d)) / (2 * std::llabs(d));
    return static_cast<int>((n < 0) != (d < 0) ? -q : q);
}

} // namespace

ImageView ComputeImageView(QSize client, QSize picture, int zoom, QPoint offset)
{
    ImageView view;
    const int pw = picture.width();
    const int ph = picture.height();
    if (pw <= 0 || ph <= 0) return view;
    zoom = std::max(1, zoom);
    const int cw = std::max(0, client.width());
    const int ch = std::max(0, client.height());

    // The client size in picture pixels. At zoom 50 a client 200 wide covers 400 picture pixels.
    // When both spans fit inside the picture, both directions overflow and the client is filled.
    int srcW = std::max(1, mulDiv(cw, 100, zoom));
    int srcH = std::max(1, mulDiv(ch, 100, zoom));
    if (srcW <= pw && srcH <= ph) {
        view.State = 3;
        view.Dest = QSize(cw, ch);
        view.Source = QRect(std::clamp(offset.x(), 0, pw - srcW), std::clamp(offset.y(), 0, ph - srcH), srcW, srcH);
        return view;
    }

    // The drawn size of the whole picture. If it fits the client, the state stays 0 and the source
    // is the whole picture.
    const int destW = mulDiv(pw, zoom, 100);
    const int destH = mulDiv(ph, zoom, 100);
    if (destW <= cw && destH <= ch) {
        view.Source = QRect(0, 0, pw, ph);
        view.Dest = QSize(destW, destH);
        return view;
    }

    // One direction overflows: the other shows the whole picture.
    const int w = std::min(cw, destW);
    const int h = std::min(ch, destH);
    QPoint origin = offset;
    // Example: picture 400x100, zoom 100, client 200x300 gives destW 400 and destH 100, so w = 200
    // and h = 100. The width overflows: srcW = 200 * 100 / 100 = 200, state 1, and y is pinned to
    // 0.
    if (destW == w) {
        srcW = pw;
    } else {
        srcW = std::max(1, mulDiv(w, ph, destH));
        view.State = 1;
        origin.setY(0);
    }
    if (destH == h) {
        srcH = ph;
    } else {
        // Scales h by the source-to-drawn ratio already found for the width.
        srcH = std::max(1, mulDiv(h, srcW, destW));
        view.State = 2;
        origin.setX(0);
    }
    // Keeps the spans within the picture so that the clamp bounds below are never negative.
    srcW = std::min(srcW, pw);
    srcH = std::min(srcH, ph);
    view.Source = QRect(std::clamp(origin.x(), 0, pw - srcW), std::clamp(origin.y(), 0, ph - srcH), srcW, srcH);
    view.Dest = QSize(w, h);
    return view;
}

int FitZoom(QSize client, QSize picture)
{
    if (picture.width() <= 0 || picture.height() <= 0) return 100;
    // Truncated per axis, and the smaller axis wins. A client of 300x200 and a picture of 400x100
    // give 75 and 200, so the zoom is 75.
    const double zx = std::trunc(client.width() * 100.0 / picture.width());
    const double zy = std::trunc(client.height() * 100.0 / picture.height());
    return std::max(1, static_cast<int>(std::min(zx, zy)));
}

PictureControl::PictureControl(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Every paint covers the whole client, so the background is never erased first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    resize(105, 105);
}

void PictureControl::SetZoom(int value)
{
    value = std::max(1, value);
    if (value == zoom_) return;
    // An explicit zoom ends automatic fitting.
    autoFit_ = false;
    zoom_ = value;
    PictureChanged();
}

void PictureControl::SetAutoFit(bool value)
{
    if (value == autoFit_) return;
    autoFit_ = value;
    if (value) {
        offset_ = QPoint(0, 0);
        // The client as it is once the scroll bars are gone.
        zoom_ = widgets::FitZoom(maximumViewportSize(), picture_.size());
    }
    PictureChanged();
}

void PictureControl::SetScrollBar(bool value)
{
    if (value == scrollBar_) return;
    scrollBar_ = value;
    PictureChanged();
}

void PictureControl::SetTransparent(bool value)
{
    if (value == transparent_) return;
    transparent_ = value;
    PictureChanged();
}

void PictureControl::SetPicture(const QImage& picture)
{
    // Stores a 32-bit RGB copy, so owners drawing into Picture() always get that format.
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    PictureChanged();
}

ImageView PictureControl::View() const
{
    return widgets::ComputeImageView(viewport()->size(), picture_.size(), zoom_, offset_);
}

QPoint PictureControl::ClientToPicture(QPoint client) const
{
    const ImageView view = View();
    // The client is empty or there is no picture, so every point maps to the source origin.
    if (view.Dest.isEmpty()) return view.Source.topLeft();
    const auto scale = [](int v, int num, int den) {
        // Floors toward the picture pixel. Client x 10 with source width 200 and drawn width 400
        // gives 5.
        return static_cast<int>(std::floor(static_cast<double>(v) * num / den));
    };
    return {view.Source.x() + scale(client.x(), view.Source.width(), view.Dest.width()),
            view.Source.y() + scale(client.y(), view.Source.height(), view.Dest.height())};
}

void PictureControl::PictureChanged()
{
    const ImageView view = View();
    // The offset stored is the clamped one, so an offset past an edge snaps back inside the
    // picture.
    offset_ = view.Source.topLeft();
    state_ = view.State;
    UpdateScrollBars(view);
    // A call from OnPaint during a paint does not queue another repaint.
    if (!drawing_) viewport()->update();
}

void PictureControl::UpdateScrollBars(const ImageView& view)
{
    if (drawing_) return;
    // Changing a policy lays the control out again, which may resize the
    // client and come back here; only change what differs.
    const Qt::ScrollBarPolicy policy = scrollBar_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (horizontalScrollBarPolicy() != policy) setHorizontalScrollBarPolicy(policy);
    if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
    if (!scrollBar_) return;

    const int maxX = std::max(0, picture_.width() - view.Source.width());
    const int maxY = std::max(0, picture_.height() - view.Source.height());
    // Only an overflowing direction gets a range. Otherwise the bar's maximum is 0.
    const bool horizontal = view.State == 1 || view.State == 3;
    const bool vertical = view.State == 2 || view.State == 3;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // setRange and setValue can call scrollContentsBy. This flag makes that call return before it
    // changes the offset again.
    settingBars_ = true;
    h->setRange(0, horizontal ? maxX : 0);
    v->setRange(0, vertical ? maxY : 0);
    h->setValue(offset_.x());
    v->setValue(offset_.y());
    // A line is one picture pixel, a page half the client.
    h->setSingleStep(1);
    v->setSingleStep(1);
    h->setPageStep(std::max(1, viewport()->width() / 2));
    v->setPageStep(std::max(1, viewport()->height() / 2));
    settingBars_ = false;
}

void PictureControl::scrollContentsBy(int, int)
{
    if (settingBars_) return;
    const QPoint position(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (position == offset_) return;
    offset_ = position;
    PictureChanged();
}

void PictureControl::paintEvent(QPaintEvent*)
{
    // Restores the earlier value on any exit from the paint, including when OnPaint throws.
    struct DrawingFlag {
        bool& flag;
        bool saved;
        explicit DrawingFlag(bool& f) : flag(f), saved(f) { flag = true; }
        ~DrawingFlag() { flag = saved; }
    } drawing(drawing_);

    QPainter painter(viewport());
    ImageView view = View();
    if (!picture_.isNull() && !view.Dest.isEmpty())
        painter.drawImage(QRect(QPoint(0, 0), view.Dest), picture_, view.Source);
    if (OnPaint) {
        // The handler's changes to pen, brush or clip do not carry over into the fill below.
        painter.save();
        OnPaint(painter);
        painter.restore();
    }
    // The handler may have changed the picture: fill around it as it is now.
    view = View();
    const QRect client = viewport()->rect();
    // Fills only the part outside the drawn picture. Because the viewport is opaque, this fill is
    // what covers the rest of the client.
    painter.setClipRegion(QRegion(client).subtracted(QRegion(QRect(QPoint(0, 0), view.Dest))));
    painter.fillRect(client, palette().color(QPalette::Button));
}

void PictureControl::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, so the viewport has its new size before the view is recomputed.
    QAbstractScrollArea::resizeEvent(event);
    PictureChanged();
    if (OnResize) OnResize();
}

void PictureControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) pressed_ = true;
    if (OnMouseDown) OnMouseDown(event->button(), event->modifiers(), event->position().toPoint());
    event->accept();
}

void PictureControl::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press inside this control followed by a left release inside the client.
    // Releasing outside cancels it.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && viewport()->rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) pressed_ = false;
    if (OnMouseUp) OnMouseUp(event->button(), event->modifiers(), event->position().toPoint());
    if (click && OnClick) OnClick();
    event->accept();
}

void PictureControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click fires OnDblClick and then OnMouseDown. OnClick is not fired.
    if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick();
    if (OnMouseDown) OnMouseDown(event->button(), event->modifiers(), event->position().toPoint());
    event->accept();
}

void PictureControl::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove) OnMouseMove(event->modifiers(), event->position().toPoint());
    event->accept();
}

} // namespace widgets
