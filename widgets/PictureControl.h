#pragma once
// PictureControl: a picture control that shows a bitmap at a zoom factor, scrolls
// over it with its own scroll bars when it does not fit, and lets its owner
// draw over it after each paint. Owners draw straight into Picture() and call
// PictureChanged() afterwards.

#include <QAbstractScrollArea>
#include <QImage>
#include <functional>

namespace widgets {

// What part of the picture the control shows and how large it is drawn.
struct ImageView {
    QRect Source;  // in picture pixels; its origin is the scroll offset
    QSize Dest;    // in client pixels, drawn from the client's top-left corner
    int State = 0; // 0 the picture fits, 1 only the width overflows,
                   // 2 only the height overflows, 3 both overflow
};

// The view of a picture of size `picture` at `zoom` percent in a client of size
// `client`, `offset` being the picture pixel wanted at the client's top-left
// corner. The offset is kept inside the picture.
ImageView ComputeImageView(QSize client, QSize picture, int zoom, QPoint offset);

// The zoom (percent) at which the whole picture fits the client: 100 for an
// empty picture, never below 1.
int FitZoom(QSize client, QSize picture);

class PictureControl : public QAbstractScrollArea {
public:
    explicit PictureControl(QWidget* parent = nullptr);

    // Percent, at least 1. Setting it switches AutoFit off.
    int Zoom() const { return zoom_; }
    void SetZoom(int value);
    // Switching it on zooms so that the whole picture fits the client once
    // (not again on resizing).
    bool AutoFit() const { return autoFit_; }
    void SetAutoFit(bool value);
    // Whether the control shows scroll bars when the picture overflows.
    bool ScrollBar() const { return scrollBar_; }
    void SetScrollBar(bool value);
    // Kept for the picture's owners; the picture is always drawn opaquely.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);

    const QImage& Picture() const { return picture_; }
    // For drawing into the picture; call PictureChanged() when done.
    QImage& Picture() { return picture_; }
    // Shows a copy of `picture`.
    void SetPicture(const QImage& picture);
    // Recomputes the view and the scroll bars and repaints.
    void PictureChanged();

    // The picture pixel shown at the client's top-left corner.
    QPoint ScrollOffset() const { return offset_; }
    int ScrollState() const { return state_; }
    widgets::ImageView View() const;
    // The picture pixel under a client point.
    QPoint ClientToPicture(QPoint client) const;

    // Called on every paint after the picture has been drawn and before the
    // rest of the client is filled, with a painter on the client.
    std::function<void(QPainter&)> OnPaint;
    // Called on every resize of the client, after the view was recomputed.
    std::function<void()> OnResize;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    // Client coordinates.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)> OnMouseDown;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)> OnMouseUp;
    std::function<void(Qt::KeyboardModifiers, QPoint)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void UpdateScrollBars(const widgets::ImageView& view);

    QImage picture_;
    QPoint offset_;
    int zoom_ = 100;
    int state_ = 0;
    bool autoFit_ = false;
    bool scrollBar_ = false;
    bool transparent_ = false;
    bool drawing_ = false;
    bool pressed_ = false;
    bool settingBars_ = false;
};

} // namespace widgets
