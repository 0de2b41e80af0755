/*
 * Implements the outline grid: a scroll area drawing one row per visible node with pictures, tree
 * lines, an optional check glyph and text. LayoutOutlineRow holds the row geometry; drawing, the
 * column-width walk and click hit-testing all call it with the same RowMetrics, and OutlineChanged
 * marks the width stale, rescales the scroll bars and repaints after any change of style, options
 * or check column. The vertical bar counts rows and the horizontal one pixels. Key and mouse
 * handlers move the current row first, then make the selection follow it.
 */
#include "widgets/OutlineControl.h"

#include "platform/Prompter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace widgets {

OutlineRowLayout LayoutOutlineRow(const OutlineRowMetrics& m, int level, bool hasChildren, bool expanded)
{
    const int H = m.H;
    const int L = level;
    // R adds one column to the left when the root option draws tree lines for top-level nodes too.
    const int R = (m.options & ooDrawTreeRoot) ? 1 : 0;
    const TOutlineBitmap marker = expanded ? TOutlineBitmap::obMinus : TOutlineBitmap::obPlus;
    const TOutlineBitmap folder = !hasChildren ? TOutlineBitmap::obLeaf
                                  : expanded   ? TOutlineBitmap::obOpen
                                               : TOutlineBitmap::obClosed;

    OutlineRowLayout layout;
    int content = -1; // slot of the folder picture, -1 without one
    // Levels start at 1 for top-level nodes, so a top node in osText starts at 0; with H 20, a
    // level-3 node in osPlusMinusText gets its marker at 40 and its text at 60.
    switch (m.style) {
    case TOutlineStyle::osText: layout.textLeft = H * (L - 1); break;
    case TOutlineStyle::osPlusMinusText:
        // Leaves get no marker but keep its column, so texts of one level line up.
        if (hasChildren) layout.pictures[layout.pictureCount++] = {H * (L - 1), marker};
        layout.textLeft = H * L;
        break;
    case TOutlineStyle::osPictureText:
        content = H * (L - 1);
        layout.textLeft = H * L;
        break;
    case TOutlineStyle::osPlusMinusPictureText:
        if (hasChildren) layout.pictures[layout.pictureCount++] = {H * (L - 1), marker};
        content = H * L;
        layout.textLeft = H * (L + 1);
        break;
    case TOutlineStyle::osTreeText:
        layout.treeLines = true;
        layout.textLeft = H * (L - 1 + R);
        break;
    case TOutlineStyle::osTreePictureText:
        layout.treeLines = true;
        content = H * (L - 1 + R);
        layout.textLeft = H * (L + R) - m.o();
        break;
    }
    // Only osTreeText starts the highlight m.o() left of the text; the other styles highlight from
    // the text start.
    layout.highlightLeft = m.style == TOutlineStyle::osTreeText ? layout.textLeft - m.o() : layout.textLeft;

    // The check glyph takes the place where the node's own picture (or, in
    // the styles without one, its text) would start; the picture moves
    // right past it, and the text past the glyph and its margin.
    layout.checkLeft = content >= 0 ? content : layout.textLeft;
    if (m.checkColumn) {
        // The picture moves by the glyph width plus a fixed 2 pixels, the text by the width plus
        // checkMargin: with width 15 and margin 3, the picture moves 17 and the text 18.
        if (content >= 0) content += m.checkWidth + 2;
        layout.textLeft += m.checkWidth + m.checkMargin;
        layout.highlightLeft += m.checkWidth + m.checkMargin;
    }
    // The folder picture is added after the marker, so when both exist the marker is drawn first.
    if (content >= 0) layout.pictures[layout.pictureCount++] = {content, folder};
    return layout;
}

bool InCheckArea(const OutlineRowMetrics& metrics, const OutlineRowLayout& layout, int x)
{
    // Both comparisons are strict, so the edge pixels miss: checkLeft 20 and width 15 hit for x
    // from 21 to 34. x is measured from the cell's left edge, not the viewport's.
    return metrics.checkColumn && metrics.checkWidth > 0 && x > layout.checkLeft &&
           x < layout.checkLeft + metrics.checkWidth;
}

namespace {

// The default pictures: 14 by 14, drawn once.
QPixmap defaultPicture(TOutlineBitmap kind)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor frame(128, 128, 128);
    switch (kind) {
    case TOutlineBitmap::obPlus:
    case TOutlineBitmap::obMinus:
        p.setPen(frame);
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 9, 9);
        p.setPen(Qt::black);
        p.drawLine(4, 6, 9, 6);
        if (kind == TOutlineBitmap::obPlus) p.drawLine(6, 4, 6, 9);
        break;
    case TOutlineBitmap::obOpen:
    case TOutlineBitmap::obClosed:
        p.setPen(QColor(128, 96, 0));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(1, 3, 5, 2);
        p.drawRect(1, 4, 11, 8);
        if (kind == TOutlineBitmap::obOpen) {
            p.setBrush(QColor(255, 230, 140));
            p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(13, 7), QPoint(11, 12), QPoint(1, 12)}));
        }
        break;
    case TOutlineBitmap::obLeaf:
        p.setPen(frame);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({QPoint(2, 1), QPoint(8, 1), QPoint(11, 4), QPoint(11, 12), QPoint(2, 12)}));
        p.drawLine(8, 1, 8, 4);
        p.drawLine(8, 4, 11, 4);
        break;
    }
    return pixmap;
}

// Rounds a * b / c to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c)
{
    // The product is formed in 64 bits so a * b cannot overflow int; mulDiv(25, 100, 120) is (2500
    // + 60) / 120 = 21.
    const long long product = static_cast<long long>(a) * b;
    return static_cast<int>((product + (product >= 0 ? c / 2 : -c / 2)) / c);
}

} // namespace

OutlineControl::OutlineControl(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Fills the five picture slots by casting 0 to 4 to TOutlineBitmap; SetPicture may replace any
    // of them later.
    for (int k = 0; k < 5; ++k) pictures_[static_cast<size_t>(k)] = defaultPicture(static_cast<TOutlineBitmap>(k));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    resize(121, 97);
    updateRowHeight();
    SetScrollBars(TScrollStyle::ssBoth);
}

OutlineControl::~OutlineControl() = default;

void OutlineControl::SetOutlineStyle(TOutlineStyle style)
{
    // An unchanged value returns early, so no relayout or repaint is queued.
    if (style == outlineStyle_) return;
    outlineStyle_ = style;
    OutlineChanged();
}

void OutlineControl::SetOptions(TOutlineOptions options)
{
    if (options == options_) return;
    options_ = options;
    OutlineChanged();
}

void OutlineControl::SetStyle(TOutlineType style)
{
    if (style == style_) return;
    style_ = style;
    updateRowHeight();
}

void OutlineControl::SetItemHeight(int height)
{
    // There is no equality check, and outside owner-draw updateRowHeight overwrites itemHeight_
    // with the font-based row height, so the value set here only lasts in otOwnerDraw.
    itemHeight_ = height;
    updateRowHeight();
}

void OutlineControl::SetScrollBars(TScrollStyle bars)
{
    scrollBars_ = bars;
    const bool horizontal = bars == TScrollStyle::ssHorizontal || bars == TScrollStyle::ssBoth;
    const bool vertical = bars == TScrollStyle::ssVertical || bars == TScrollStyle::ssBoth;
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    OutlineChanged();
}

void OutlineControl::SetPicture(TOutlineBitmap kind, const QPixmap& picture)
{
    pictures_[static_cast<size_t>(kind)] = picture;
    viewport()->update();
}

void OutlineControl::SetCheckColumn(int width, int margin)
{
    // Once called the check column stays on; width 0 hides the glyph, but the margin still shifts
    // the text.
    checkColumn_ = true;
    checkWidth_ = width;
    checkMargin_ = margin;
    OutlineChanged();
}

widgets::OutlineRowMetrics OutlineControl::RowMetrics() const
{
    // The same snapshot feeds drawing, the width walk and hit-testing, so all three agree on where
    // each part of a row lies.
    return {rowHeight_, fontHeight_, outlineStyle_, options_, checkColumn_, checkWidth_, checkMargin_};
}

void OutlineControl::updateRowHeight()
{
    if (style_ == TOutlineType::otOwnerDraw) {
        rowHeight_ = std::max(1, itemHeight_);
        // Owner-drawn rows take itemHeight_ as row height, and the font height is 100/120 of it:
        // 24 gives 20.
        fontHeight_ = mulDiv(itemHeight_, 100, 120);
    } else {
        const QFont& f = font();
        // Point sizes convert to pixels at the logical DPI (9 pt at 96 dpi is 12 pixels); a
        // pixel-sized font gives its pixelSize.
        fontHeight_ = f.pointSizeF() > 0 ? qRound(f.pointSizeF() * logicalDpiY() / 72.0) : f.pixelSize();
        // Rows are 120 percent of the font height, at least 1: 12 gives 14.4, rounded to 14.
        rowHeight_ = std::max(1, mulDiv(fontHeight_, 120, 100));
        itemHeight_ = rowHeight_;
    }
    // Cached text widths depend on the font, so they are dropped before the layout is redone.
    forgetTextWidths();
    OutlineChanged();
}

int OutlineControl::TopRow() const { return verticalScrollBar()->value(); }

// Cells start left of the viewport by the horizontal scroll value in pixels.
int OutlineControl::CellLeft() const { return -horizontalScrollBar()->value(); }

int OutlineControl::RowAt(int y) const
{
    if (y < 0) return -1;
    // Integer division picks the row: with rowHeight_ 20 and TopRow 5, y 45 is row 7; a point
    // below the last row gives -1.
    const int row = TopRow() + y / rowHeight_;
    return row < VisibleCount() ? row : -1;
}

int OutlineControl::ColumnWidth()
{
    if (columnDirty_) computeColumnWidth();
    return columnWidth_;
}

void OutlineControl::OutlineChanged()
{
    columnDirty_ = true;
    updateScrollBars();
    // Scrolls only when the current row changed since the last call, so scrolling by the user is
    // not undone by unrelated changes.
    if (CurrentRow() != shownRow_) {
        shownRow_ = CurrentRow();
        const int fullRows = std::max(1, viewport()->height() / rowHeight_);
        // A row above the view becomes the top; one below becomes the last full row: top 0, 10
        // full rows and row 12 set the top to 3.
        if (shownRow_ < TopRow()) verticalScrollBar()->setValue(shownRow_);
        else if (shownRow_ >= TopRow() + fullRows) verticalScrollBar()->setValue(shownRow_ - fullRows + 1);
    }
    scheduleColumnWidth();
    viewport()->update();
}

void OutlineControl::updateScrollBars()
{
    const int fullRows = std::max(1, viewport()->height() / rowHeight_);
    // The range ends where the last row sits on the last full line: 30 rows with 10 full rows give
    // 0 to 20. fullRows is at least 1 for a very short viewport.
    verticalScrollBar()->setRange(0, std::max(0, RowCount() - fullRows));
    verticalScrollBar()->setPageStep(fullRows);
    verticalScrollBar()->setSingleStep(1);
}

// The column width walks every visible node: it is worked out once the
// current burst of changes is over.
void OutlineControl::scheduleColumnWidth()
{
    // Any number of changes in one pass of the event loop queue a single computation.
    if (columnQueued_) return;
    columnQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            columnQueued_ = false;
            // columnDirty_ may have been cleared meanwhile by paintEvent, ColumnWidth or a resize,
            // which compute it at once.
            if (columnDirty_) computeColumnWidth();
        },
        Qt::QueuedConnection);
}

void OutlineControl::computeColumnWidth()
{
    columnDirty_ = false;
    // Without a horizontal bar, or when owner-drawn, the column is just the viewport width;
    // otherwise it is the furthest text end among the visible nodes.
    const bool fitsClient =
        scrollBars_ == TScrollStyle::ssNone || scrollBars_ == TScrollStyle::ssVertical || ownerDrawn();
    int width = 0;
    if (fitsClient) {
        width = viewport()->width();
    } else {
        const widgets::OutlineRowMetrics metrics = RowMetrics();
        // Descends only into expanded nodes, with the root's children at level 1, matching the
        // rows drawn.
        const auto walk = [&](auto& self, const TOutlineNodePlus& node, int level) -> void {
            for (int i = 0; i < node.ChildCount(); ++i) {
                const TOutlineNodePlus& child = *node.Child(i);
                const auto layout = widgets::LayoutOutlineRow(metrics, level, child.HasItems(), child.Expanded());
                width = std::max(width, layout.textLeft + textWidth(child));
                if (child.Expanded()) self(self, child, level + 1);
            }
        };
        walk(walk, RootNode(), 1);
    }
    columnWidth_ = width;
    // The horizontal range is the overflow past the viewport: a 300-pixel column in a 200-pixel
    // viewport scrolls from 0 to 100.
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, rowHeight_));
}

int OutlineControl::textWidth(const TOutlineNodePlus& node) const
{
    // cachedWidth below zero means unmeasured; the text's advance plus one pixel is kept on the
    // node until forgetTextWidths.
    if (node.cachedWidth < 0)
        node.cachedWidth = fontMetrics().horizontalAdvance(QString::fromStdString(node.Text())) + 1;
    return node.cachedWidth;
}

void OutlineControl::forgetTextWidths()
{
    // Clears every node, collapsed branches included, since hidden nodes keep their cached widths
    // too.
    const auto walk = [](auto& self, const TOutlineNodePlus& node) -> void {
        node.cachedWidth = -1;
        for (int i = 0; i < node.ChildCount(); ++i) self(self, *node.Child(i));
    };
    walk(walk, RootNode());
}

void OutlineControl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A resize changes how many rows fit and, when the column fits the client, its width, so both
    // are recomputed at once rather than queued.
    updateScrollBars();
    computeColumnWidth();
}

void OutlineControl::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateRowHeight();
}

// paintEvent draws from the scroll bars' values, so scrolling only repaints instead of moving
// pixels.
void OutlineControl::scrollContentsBy(int, int) { viewport()->update(); }

// --- drawing ------------------------------------------------------------------------

void OutlineControl::paintEvent(QPaintEvent*)
{
    // A width still waiting for its queued computation is worked out before drawing.
    if (columnDirty_) computeColumnWidth();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    const int cellWidth = std::max(columnWidth_, 0);
    const int top = TopRow();
    // One row past the full rows fills a partly visible last line; RowCount caps it.
    const int last = std::min(RowCount(), top + viewport()->height() / rowHeight_ + 1);
    for (int row = top; row < last; ++row) {
        try {
            drawRow(painter, row, QRect(CellLeft(), (row - top) * rowHeight_, cellWidth, rowHeight_));
        } catch (const std::exception&) {
            // A failing drawing handler leaves its row blank.
        }
    }
}

void OutlineControl::drawRow(QPainter& painter, int row, const QRect& cell)
{
    const QPalette& pal = palette();
    // An empty outline has no node to draw, so the cell only gets the base colour.
    if (ItemCount() == 0) {
        painter.fillRect(cell, pal.color(QPalette::Base));
        return;
    }
    TOutlineNodePlus& node = NodeAtRow(row);
    const bool current = row == CurrentRow();
    const bool focused = current && hasFocus();
    if (ownerDrawn()) {
        // save and restore keep an owner-draw handler's pen, brush or clip from reaching the next
        // row; the focus rectangle comes after, so the handler cannot paint over it.
        painter.save();
        OnDrawItem(painter, node.Index(), cell, {current, focused});
        painter.restore();
        if (focused && (options_ & ooDrawFocusRect)) {
            painter.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
        }
        return;
    }

    painter.fillRect(cell, pal.color(QPalette::Base));
    const widgets::OutlineRowMetrics metrics = RowMetrics();
    const int level = node.Level();
    const auto layout = widgets::LayoutOutlineRow(metrics, level, node.HasItems(), node.Expanded());
    const int x0 = cell.left();
    const int top = cell.top();

    for (int k = 0; k < layout.pictureCount; ++k) {
        const auto& slot = layout.pictures[static_cast<size_t>(k)];
        QPixmap picture = Picture(slot.kind);
        // OnGetBitmap may swap the picture per node; it changes a local QPixmap, so the stored
        // picture stays as it was.
        if (OnGetBitmap) OnGetBitmap(node, slot.kind, picture);
        drawPicture(painter, picture, x0 + slot.x + metrics.o(), top);
    }
    if (layout.treeLines) drawTreeLines(painter, node, x0, top);
    if (checkColumn_ && checkWidth_ > 0) {
        // Checked nodes use the obPlus slot and unchecked ones obMinus; CheckOutlineControl puts
        // its tick and box there.
        const QPixmap& glyph = Picture(node.Checked() ? TOutlineBitmap::obPlus : TOutlineBitmap::obMinus);
        // Only a square of the smallest of column width and glyph size is drawn, centred
        // vertically: a 13-pixel glyph in a 20-pixel row starts 3 pixels down.
        const int side = std::min({checkWidth_, glyph.width(), glyph.height()});
        painter.drawPixmap(x0 + layout.checkLeft, top + (rowHeight_ - side) / 2, glyph, 0, 0, side, side);
    }

    const QString text = QString::fromStdString(node.Text());
    // A node without text gets no highlight or focus rectangle.
    if (text.isEmpty()) return;
    const int textRight = x0 + layout.textLeft + textWidth(node);
    // The highlight ends where the measured text ends, not at the cell's right edge.
    const QRect highlight(QPoint(x0 + layout.highlightLeft, top), QPoint(textRight - 1, cell.bottom()));
    if (current) painter.fillRect(highlight, pal.color(QPalette::Highlight));
    painter.setPen(pal.color(current ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(QRect(QPoint(x0 + layout.textLeft, top), QPoint(textRight - 1, cell.bottom())),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    if (focused && (options_ & ooDrawFocusRect)) {
        painter.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(highlight.adjusted(0, 0, -1, -1));
    }
}

void OutlineControl::drawPicture(QPainter& painter, const QPixmap& picture, int x, int rowTop) const
{
    if (picture.isNull()) return;
    const int F = fontHeight_;
    // o centres a font-height square in the row: row 14 and font 12 give 1.
    const int o = (rowHeight_ - F) / 2;
    if (options_ & ooStretchBitmaps) {
        painter.drawPixmap(QRect(x, rowTop + o, F, F), picture);
        return;
    }
    const int w = std::min(F, picture.width());
    const int h = std::min(F, picture.height());
    // Pictures at least two pixels shorter than the font height are centred on their own height;
    // taller ones sit in the font square, clipped to F by F: the 14-pixel defaults with F 12 are
    // cut to 12.
    const int y = picture.height() <= F - 2 ? rowTop + (rowHeight_ - picture.height()) / 2 : rowTop + o;
    painter.drawPixmap(x, y, picture, 0, 0, w, h);
}

void OutlineControl::drawTreeLines(QPainter& painter, const TOutlineNodePlus& node, int x0, int top) const
{
    const int H = rowHeight_;
    const int R = (options_ & ooDrawTreeRoot) ? 1 : 0;
    const int L = node.Level();
    // Tree lines run through column centres: column c is at x0 + c * H + H / 2.
    const auto centre = [&](int column) { return x0 + column * H + H / 2; };
    const int bottom = top + H - 1;
    painter.save();
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    // Walks up from the parent one column left per step, drawing a full vertical line where an
    // ancestor has siblings below it. Without ooDrawTreeRoot the top-level ancestor has no column,
    // so the loop stops there.
    int column = L - 3 + R;
    for (const TOutlineNodePlus* a = node.Parent(); a && a->Parent(); a = a->Parent(), --column) {
        if (!R && !a->Parent()->Parent()) break; // the top-level ancestor
        if (!a->IsLastChild()) painter.drawLine(centre(column), top, centre(column), bottom);
    }
    // The node's own connector reaches only to the middle for a last child, and a stub of
    // fontHeight_ / 2 goes right; top-level nodes get it only with the root option.
    if (R || L > 1) {
        const int x = centre(L - 2 + R);
        const int middle = top + H / 2;
        painter.drawLine(x, top, x, node.IsLastChild() ? middle : bottom);
        painter.drawLine(x, middle, x + fontHeight_ / 2, middle);
    }
    painter.restore();
}

// --- keys and mouse ---------------------------------------------------------------

// Errors of the outline or of an event handler end the user's action with a
// message; they never leave an event handler.
template <typename Action>
void OutlineControl::guarded(Action action)
{
    try {
        action();
    } catch (const std::exception& e) {
        platform::prompter().error(e.what());
    }
}

void OutlineControl::keyPressEvent(QKeyEvent* event)
{
    guarded([&] { keyAction(event); });
}

void OutlineControl::keyAction(QKeyEvent* event)
{
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int page = std::max(1, viewport()->height() / rowHeight_);

    // The grid's own handling moves the current row.
    int row = std::min(CurrentRow(), RowCount() - 1);
    // Ctrl+Up and Ctrl+Down, and Home and End without Ctrl, leave the row alone here; the second
    // switch handles them on the node.
    switch (key) {
    case Qt::Key_Up:
        if (!ctrl) --row;
        break;
    case Qt::Key_Down:
        if (!ctrl) ++row;
        break;
    case Qt::Key_PageUp: row -= page; break;
    case Qt::Key_PageDown: row += page; break;
    case Qt::Key_Home:
        if (ctrl) row = 0;
        break;
    case Qt::Key_End:
        if (ctrl) row = RowCount() - 1;
        break;
    default: break;
    }
    // row may be out of range here, e.g. -1 after Up on the first row or past the end after
    // PageDown.
    SetCurrentRow(row);
    if (ItemCount() == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }

    TOutlineNodePlus& node = NodeAtRow(CurrentRow());
    const auto selectOrBeep = [this](const TOutlineNodePlus* target) {
        // Only the root has no parent, and it is not selectable, so Left on a top-level node
        // beeps.
        if (target && target->Parent()) SetSelectedItem(target->Index());
        else QApplication::beep();
    };
    bool handled = true;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: node.SetExpanded(!node.Expanded()); break;
    case Qt::Key_End: {
        // End selects the last visible node: the last top-level node, then the last child of each
        // expanded branch below it.
        const TOutlineNodePlus* last = RootNode().Child(RootNode().ChildCount() - 1);
        while (last->Expanded() && last->HasItems()) last = last->Child(last->ChildCount() - 1);
        SetSelectedItem(last->Index());
        break;
    }
    case Qt::Key_Home: SetSelectedItem(1); break;
    case Qt::Key_Left: selectOrBeep(node.Parent()); break;
    case Qt::Key_Right:
        // Right on an expanded parent selects the next index after it, SelectedItem() + 1.
        if (node.HasItems() && node.Expanded()) SetSelectedItem(SelectedItem() + 1);
        else QApplication::beep();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ctrl) selectOrBeep(key == Qt::Key_Up ? node.PrevSibling() : node.NextSibling());
        else SetSelectedItem(node.Index());
        break;
    case Qt::Key_Asterisk:
        if (ctrl && (event->modifiers() & Qt::KeypadModifier)) FullExpand();
        else handled = false;
        break;
    default: handled = false; break;
    }
    // Keys not handled above, e.g. PageUp or PageDown, still make the selection follow the current
    // row.
    if (!handled) SetSelectedItem(node.Index());

    // Characters typed act on the selected node.
    const QString typed = event->text();
    // The typed character is checked from event->text(), so "*", "+" and "-" act on the selected
    // node from either keyboard; Ctrl with keypad "*" already expanded the whole outline.
    if (!ctrl && SelectedItem() != 0) {
        TOutlineNodePlus& selected = SelectedNode();
        if (typed == "*") {
            selected.FullExpand();
            handled = true;
        } else if (typed == "+") {
            selected.Expand();
            handled = true;
        } else if (typed == "-") {
            selected.Collapse();
            handled = true;
        }
    }
    // PageUp and PageDown were already applied to the current row, so the scroll area must not
    // page again.
    const bool gridKey = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    if (!handled && !gridKey) QAbstractScrollArea::keyPressEvent(event);
}

void OutlineControl::mousePressEvent(QMouseEvent* event)
{
    // pressed_ makes a release count as a click only after a press here, and not after a double
    // click.
    pressed_ = true;
    pressAt(event);
}

// The grid moves the current row to the row clicked; the selection follows it.
void OutlineControl::pressAt(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint().y());
    if (row >= 0) SetCurrentRow(row);
    ResetSelection();
    try {
        SelectedItem();
        if (row < 0 || !checkColumn_ || event->button() != Qt::LeftButton) return;
        const TOutlineNodePlus& node = NodeAtRow(row);
        const auto metrics = RowMetrics();
        const auto layout = widgets::LayoutOutlineRow(metrics, node.Level(), node.HasItems(), node.Expanded());
        // x is taken relative to the cell's left edge, as LayoutOutlineRow's offsets are.
        if (widgets::InCheckArea(metrics, layout, event->position().toPoint().x() - CellLeft()))
            ToggleChecked(node.Index());
    } catch (const std::exception&) {
        // A click never fails (a failing OnChecked handler included).
    }
}

void OutlineControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_) return;
    pressed_ = false;
    // Another button, or a release outside the viewport, gives no click.
    if (event->button() != Qt::LeftButton || !viewport()->rect().contains(event->position().toPoint())) return;
    guarded([this] {
        // The selection follows the current row, clamped to the last visible row; clicked is
        // emitted even for an empty outline.
        if (ItemCount() > 0) SetSelectedItem(NodeAtRow(std::min(CurrentRow(), VisibleCount() - 1)).Index());
        emit clicked();
    });
}

void OutlineControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    pressed_ = false; // no click after a double click
    pressAt(event);
    guarded([this] {
        emit doubleClicked();
        if (SelectedItem() != 0) {
            TOutlineNodePlus& node = SelectedNode();
            // Expansion flips after the doubleClicked handlers have run, on the node selected
            // then.
            node.SetExpanded(!node.Expanded());
        }
    });
}

} // namespace widgets
