#pragma once
// The ruler over a rich-text box: a scale in centimetres from the left edge
// of the text, with the indents of the paragraph at the caret as markers
// (the first line's at the top, the left and right indents at the bottom).
// Dragging a marker sets that indent of the paragraphs at the caret, in
// steps of a quarter centimetre from its edge; the markers follow the caret.

#include <QWidget>

class QTextEdit;

namespace app {

class TextRuler : public QWidget {
    Q_OBJECT

public:
    enum class Marker { None, FirstLine, Left, Right };

    explicit TextRuler(QTextEdit& edit, QWidget* parent = nullptr);

    double pixelsPerCentimetre() const;
    // Where a marker stands, in the ruler's coordinates.
    int markerX(Marker marker) const;
    // The marker at `point` (a few pixels either way), None when there is none.
    Marker markerAt(QPoint point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The x of the text's left edge, and the width the text is laid out in.
    double origin() const;
    double textWidth() const;
    void moveMarker(int x);

    QTextEdit& edit_;
    Marker dragging_ = Marker::None;
};

} // namespace app
