#pragma once
// The outline grid control: a one-column grid whose rows are the visible
// nodes of an OutlineModel, drawn in one of six styles (indent, plus/minus
// pictures, folder pictures, tree lines) and driven by keys and the mouse.
// The control is the model too: every tree operation is called on it.

#include "foundation/OutlineModel.h"

#include <QAbstractScrollArea>
#include <QPixmap>

#include <array>
#include <functional>

class QPainter;

namespace widgets {

enum class TOutlineStyle {
    osText,
    osPlusMinusText,
    osPictureText,
    osPlusMinusPictureText,
    osTreeText,
    osTreePictureText,
};

enum class TOutlineType { otStandard, otOwnerDraw };

// Options: a set of these flags.
enum TOutlineOption : unsigned {
    ooDrawTreeRoot = 1,
    ooDrawFocusRect = 2,
    ooStretchBitmaps = 4,
};
using TOutlineOptions = unsigned;

// The five pictures, in the order of their kind numbers 0..4.
enum class TOutlineBitmap { obPlus, obMinus, obOpen, obClosed, obLeaf };

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

struct OwnerDrawState {
    bool selected = false;
    bool focused = false;
};

// What the layout of a row depends on besides its node.
struct OutlineRowMetrics {
    int H = 0; // row height
    int F = 0; // height the text and pictures are laid out for
    TOutlineStyle style = TOutlineStyle::osTreePictureText;
    TOutlineOptions options = ooDrawTreeRoot | ooDrawFocusRect;
    bool checkColumn = false; // the control draws a check glyph before the text
    int checkWidth = 0;
    int checkMargin = 0;
    int o() const { return (H - F) / 2; }
};

// Horizontal layout of one row, relative to the left edge of its cell. This
// one computation places the pictures, the text and the check glyph for
// drawing and for hit-testing clicks alike.
struct OutlineRowLayout {
    struct Slot {
        int x; // the picture box starts at x + o
        TOutlineBitmap kind;
    };
    std::array<Slot, 2> pictures{};
    int pictureCount = 0;
    bool treeLines = false;
    int checkLeft = 0; // the check glyph spans checkLeft .. checkLeft + checkWidth
    int textLeft = 0;
    int highlightLeft = 0;
};

OutlineRowLayout LayoutOutlineRow(const OutlineRowMetrics& metrics, int level, bool hasChildren, bool expanded);
// X (relative to the cell) lies on the check glyph.
bool InCheckArea(const OutlineRowMetrics& metrics, const OutlineRowLayout& layout, int x);

class OutlineControl : public QAbstractScrollArea, public foundation::OutlineModel {
    Q_OBJECT

public:
    explicit OutlineControl(QWidget* parent = nullptr);
    ~OutlineControl() override;

    TOutlineStyle OutlineStyle() const { return outlineStyle_; }
    void SetOutlineStyle(TOutlineStyle style);
    TOutlineOptions Options() const { return options_; }
    void SetOptions(TOutlineOptions options);
    TOutlineType Style() const { return style_; }
    void SetStyle(TOutlineType style);
    // With otOwnerDraw the row height; with otStandard it follows the font.
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    int FontHeight() const { return fontHeight_; }
    int RowHeight() const { return rowHeight_; }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle bars);
    // A null picture draws nothing.
    const QPixmap& Picture(TOutlineBitmap kind) const { return pictures_[static_cast<size_t>(kind)]; }
    void SetPicture(TOutlineBitmap kind, const QPixmap& picture);

    widgets::OutlineRowMetrics RowMetrics() const;
    // First row shown, and the width of the grid's one column.
    int TopRow() const;
    int ColumnWidth();
    // Row under viewport point y, -1 when there is none.
    int RowAt(int y) const;
    // Left edge of every cell in viewport coordinates.
    int CellLeft() const;

    // Asked for every picture about to be drawn; may replace it.
    std::function<void(TOutlineNodePlus& Node, TOutlineBitmap Kind, QPixmap& Bitmap)> OnGetBitmap;
    // With otOwnerDraw, draws each row in place of the standard drawing.
    std::function<void(QPainter& Painter, int Index, const QRect& Rect, OwnerDrawState State)> OnDrawItem;

signals:
    void clicked();
    void doubleClicked();

protected:
    void OutlineChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    // The check column of the check-box variant: a glyph of `width` pixels
    // and a gap of `margin` pixels before the text.
    void SetCheckColumn(int width, int margin);
    bool checkColumn_ = false;
    int checkWidth_ = 0;
    int checkMargin_ = 0;

private:
    bool ownerDrawn() const { return style_ == TOutlineType::otOwnerDraw && OnDrawItem; }
    void updateRowHeight();
    void updateScrollBars();
    void scheduleColumnWidth();
    void computeColumnWidth();
    int textWidth(const TOutlineNodePlus& node) const;
    void forgetTextWidths();
    void drawRow(QPainter& painter, int row, const QRect& cell);
    void drawPicture(QPainter& painter, const QPixmap& picture, int x, int rowTop) const;
    void drawTreeLines(QPainter& painter, const TOutlineNodePlus& node, int x0, int top) const;
    void pressAt(QMouseEvent* event);
    template <typename Action>
    void guarded(Action action);
    void keyAction(QKeyEvent* event);

    TOutlineStyle outlineStyle_ = TOutlineStyle::osTreePictureText;
    TOutlineOptions options_ = ooDrawTreeRoot | ooDrawFocusRect;
    TOutlineType style_ = TOutlineType::otStandard;
    TScrollStyle scrollBars_ = TScrollStyle::ssBoth;
    int itemHeight_ = 0;
    int rowHeight_ = 16;
    int fontHeight_ = 13;
    int columnWidth_ = 0;
    bool columnDirty_ = true;
    bool columnQueued_ = false;
    bool pressed_ = false;
    int shownRow_ = 0;
    std::array<QPixmap, 5> pictures_;
};

} // namespace widgets
