/*
 * Tests the outline control in two layers. LayoutOutlineRow is checked on its own against
 * hand-built metrics, with no widget. Then offscreen widgets are built from tab-indented text and
 * driven with QTest key and mouse events, checking selection, the expand and check callbacks,
 * clicked, and painting. rowPoint turns a row index and an x inside the cell into a viewport
 * point, so the mouse tests hit the same places that the layout tests compute.
 */
#include "widgets/CheckOutlineControl.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

using namespace widgets;

using widgets::InCheckArea;
using widgets::LayoutOutlineRow;
using widgets::OutlineRowMetrics;

namespace {

// Sets H to 15 and F to 13. With check boxes the check column is 15 wide with a 3-pixel margin;
// without them both are 0.
OutlineRowMetrics metrics15(TOutlineStyle style, bool checkBoxes)
{
    OutlineRowMetrics m;
    m.H = 15;
    m.F = 13;
    m.style = style;
    m.checkColumn = checkBoxes;
    m.checkWidth = checkBoxes ? 15 : 0;
    m.checkMargin = checkBoxes ? 3 : 0;
    return m;
}

// A control with 15-pixel rows whatever the font, shown offscreen.
template <typename Outline>
std::unique_ptr<Outline> makeOutline(const char* file)
{
    auto outline = std::make_unique<Outline>();
    outline->SetStyle(TOutlineType::otOwnerDraw);
    outline->SetItemHeight(15);
    outline->resize(300, 200);
    // Each line of the text is one item, and leading tabs put it under the line above; in Keys,
    // expanding A shows A1 and A2 and raises VisibleCount from 3 to 5.
    outline->LoadFromBytes(file);
    outline->show();
    return outline;
}

QPoint rowPoint(OutlineControl& outline, int row, int x)
{
    // The y is the middle of the row: for row 2 with 15-pixel rows it is 30 + 7 = 37. The x is
    // counted from CellLeft.
    return {outline.CellLeft() + x, row * outline.RowHeight() + outline.RowHeight() / 2};
}

} // namespace

TEST(OutlineLayout, RowLayoutByStyle)
{
    using B = TOutlineBitmap;
    // pictures lists each drawn picture as its x and kind, in layout order; text and highlight are
    // the expected textLeft and highlightLeft.
    struct Case {
        TOutlineStyle style;
        int level;
        bool children, expanded;
        std::vector<std::pair<int, B>> pictures;
        int text, highlight;
    };
    // There is no check column, so a level step is 15 pixels: a level-2 row puts its closed
    // picture at 15 and its text at 30, one step right of a level-1 leaf at 0 and 15.
    const Case cases[] = {
        {TOutlineStyle::osText, 2, false, false, {}, 15, 15},
        {TOutlineStyle::osPlusMinusText, 1, true, false, {{0, B::obPlus}}, 15, 15},
        {TOutlineStyle::osPlusMinusText, 1, false, false, {}, 15, 15},
        {TOutlineStyle::osPictureText, 1, false, false, {{0, B::obLeaf}}, 15, 15},
        {TOutlineStyle::osPictureText, 2, true, false, {{15, B::obClosed}}, 30, 30},
        {TOutlineStyle::osPlusMinusPictureText, 1, true, true, {{0, B::obMinus}, {15, B::obOpen}}, 30, 30},
        {TOutlineStyle::osTreeText, 1, false, false, {}, 15, 14},
        {TOutlineStyle::osTreePictureText, 1, false, false, {{15, B::obLeaf}}, 29, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        const auto layout = LayoutOutlineRow(metrics15(c.style, false), c.level, c.children, c.expanded);
        // Only the first pictureCount entries are read, so unused slots in layout.pictures never
        // enter the comparison.
        std::vector<std::pair<int, B>> pictures;
        for (int k = 0; k < layout.pictureCount; ++k)
            pictures.emplace_back(layout.pictures[static_cast<size_t>(k)].x,
                                  layout.pictures[static_cast<size_t>(k)].kind);
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(layout.textLeft, c.text);
        EXPECT_EQ(layout.highlightLeft, c.highlight);
    }
}

TEST(OutlineLayout, CheckGlyphPictureAndTextNeverOverlap)
{
    // The check-box row of the picture style: glyph 0..15, picture 18..31, text from 33.
    const auto m = metrics15(TOutlineStyle::osPictureText, true);
    const auto layout = LayoutOutlineRow(m, 1, false, false);
    EXPECT_EQ(layout.checkLeft, 0);
    // Picture x values are added to o() here and in the sweep below before they are compared with
    // the check and text columns.
    EXPECT_EQ(layout.pictures[0].x + m.o(), 18);
    EXPECT_EQ(layout.textLeft, 33);
    // The hit area is narrower than the drawn glyph: of x from -1 to 16, only 1 to 14 count.
    for (int x = -1; x <= 16; ++x) EXPECT_EQ(InCheckArea(m, layout, x), x >= 1 && x <= 14) << x;

    // Sweeps style values 0 to 5, rows 15 and 20 high, and levels 1 to 3. Each picture must lie
    // wholly left or right of the glyph and end by the text, and the text must start at or after
    // the glyph's end.
    for (int style = 0; style < 6; ++style) {
        for (int H : {15, 20}) {
            OutlineRowMetrics metrics = metrics15(static_cast<TOutlineStyle>(style), true);
            metrics.H = H;
            // F is H times 100/120, rounded: 1560 / 120 = 13 for H 15, and 2060 / 120 = 17 for H
            // 20.
            metrics.F = (H * 100 + 60) / 120;
            for (int level = 1; level <= 3; ++level) {
                SCOPED_TRACE(testing::Message() << "style " << style << " H " << H << " level " << level);
                const auto l = LayoutOutlineRow(metrics, level, true, false);
                const int glyphEnd = l.checkLeft + metrics.checkWidth;
                EXPECT_GE(l.textLeft, glyphEnd);
                for (int k = 0; k < l.pictureCount; ++k) {
                    const int left = l.pictures[static_cast<size_t>(k)].x + metrics.o();
                    EXPECT_TRUE(left + metrics.F <= l.checkLeft || left >= glyphEnd) << "picture " << k;
                    EXPECT_LE(left + metrics.F, l.textLeft);
                }
            }
        }
    }
}

TEST(OutlineWidget, RowHeightOfOwnerDrawAndEmptyPaint)
{
    OutlineControl outline;
    outline.SetStyle(TOutlineType::otOwnerDraw);
    outline.SetItemHeight(15);
    EXPECT_EQ(outline.RowHeight(), 15);
    EXPECT_EQ(outline.FontHeight(), 13);
    // After switching back to the standard type, ItemHeight reports the same height as RowHeight.
    outline.SetStyle(TOutlineType::otStandard);
    EXPECT_EQ(outline.ItemHeight(), outline.RowHeight());
    EXPECT_FALSE(outline.grab().isNull()); // an empty outline paints its blank row
}

TEST(OutlineWidget, Keys)
{
    auto outline = makeOutline<OutlineControl>("A\n\tA1\n\tA2\nB\nC\n");
    std::vector<int> expanded;
    outline->OnExpand = [&](int i) { expanded.push_back(i); };
    OutlineControl& o = *outline;
    const auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&o, static_cast<Qt::Key>(k), mods);
        return o.SelectedItem();
    };
    // Items are numbered from 1 in text order, hidden children included: A 1, A1 2, A2 3, B 4, C
    // 5. So Down lands on B, 4.
    EXPECT_EQ(key(Qt::Key_Down), 4); // rows A, B, C
    EXPECT_EQ(key(Qt::Key_Home), 1);
    EXPECT_EQ(key(Qt::Key_Right), 1); // collapsed: a beep
    // Return expands A and reports its index 1, and A1 and A2 become visible.
    key(Qt::Key_Return);
    EXPECT_EQ(expanded, std::vector<int>{1});
    EXPECT_EQ(o.VisibleCount(), 5);
    EXPECT_EQ(key(Qt::Key_Right), 2);
    // Ctrl+Down moves to the next sibling, A1 to A2, and Ctrl+Up moves back; Left then moves from
    // A1 to its parent A.
    EXPECT_EQ(key(Qt::Key_Down, Qt::ControlModifier), 3);
    EXPECT_EQ(key(Qt::Key_Down, Qt::ControlModifier), 3); // the last child: a beep
    EXPECT_EQ(key(Qt::Key_Up, Qt::ControlModifier), 2);
    EXPECT_EQ(key(Qt::Key_Left), 1);
    EXPECT_EQ(key(Qt::Key_Left), 1); // a top-level node: a beep
    EXPECT_EQ(key(Qt::Key_End), 5);
    EXPECT_EQ(key(Qt::Key_Up), 4);
    key(Qt::Key_Home);
    // With A selected, Minus collapses it and Plus expands it again, so the visible count goes
    // from 5 to 3 and back to 5.
    key(Qt::Key_Minus);
    EXPECT_EQ(o.VisibleCount(), 3);
    key(Qt::Key_Plus);
    EXPECT_EQ(o.VisibleCount(), 5);
}

TEST(OutlineWidget, ClicksOnCheckGlyphs)
{
    auto outline = makeOutline<CheckOutlineControl>("CAT\n\tA (1)\nB (1)\n");
    CheckOutlineControl& o = *outline;
    o.SetShowCheckBox(true);
    o.SetOutlineStyle(TOutlineStyle::osTreePictureText);
    std::vector<int> toggled;
    o.OnChecked = [&](int i) { toggled.push_back(i); };
    int clicks = 0;
    QObject::connect(&o, &OutlineControl::clicked, [&] { ++clicks; });

    const auto metrics = o.RowMetrics();
    // The glyph x comes from a level-1 row without children, and the clicks on rows 0 and 1 below
    // both use it.
    const auto layout = LayoutOutlineRow(metrics, 1, false, false);
    const int glyph = layout.checkLeft + metrics.checkWidth / 2;

    // What is drawn at the glyph's place is what a click there toggles.
    QImage before = o.viewport()->grab().toImage();
    // CAT is collapsed, so row 1 shows B (1), item 3; A (1) is item 2.
    QTest::mouseClick(o.viewport(), Qt::LeftButton, {}, rowPoint(o, 1, glyph)); // row 1: B (1)
    EXPECT_EQ(toggled, std::vector<int>{3});
    EXPECT_FALSE(o.Items(3).Checked());
    EXPECT_EQ(o.SelectedItem(), 3);
    EXPECT_EQ(clicks, 1);
    QImage after = o.viewport()->grab().toImage();
    const QPoint centre = rowPoint(o, 1, glyph);
    // One pixel left of the glyph centre is compared before and after the click.
    EXPECT_NE(before.pixel(centre + QPoint(-1, 0)), after.pixel(centre + QPoint(-1, 0))); // the tick went

    // A right click on the glyph, a left click on the text and a click below the last row toggle
    // nothing and leave item 3 selected.
    QTest::mouseClick(o.viewport(), Qt::RightButton, {}, rowPoint(o, 1, glyph));
    QTest::mouseClick(o.viewport(), Qt::LeftButton, {}, rowPoint(o, 1, layout.textLeft + 5));
    QTest::mouseClick(o.viewport(), Qt::LeftButton, {}, rowPoint(o, 5, glyph)); // below the rows
    EXPECT_EQ(toggled, std::vector<int>{3});
    EXPECT_EQ(o.SelectedItem(), 3);

    // Row 0 is CAT, item 1.
    QTest::mouseClick(o.viewport(), Qt::LeftButton, {}, rowPoint(o, 0, glyph));
    EXPECT_EQ(toggled, (std::vector<int>{3, 1}));

    o.SetShowCheckBox(false);
    // With check boxes hidden, a click at the same place no longer toggles.
    QTest::mouseClick(o.viewport(), Qt::LeftButton, {}, rowPoint(o, 0, glyph));
    EXPECT_EQ(toggled.size(), 2u);
}

TEST(OutlineWidget, DoubleClickExpandsAndGetItemAt)
{
    auto outline = makeOutline<CheckOutlineControl>("A\n\tA1\nB\n");
    CheckOutlineControl& o = *outline;
    std::vector<int> expanded;
    o.OnExpand = [&](int i) { expanded.push_back(i); };
    // A double click on row 0 expands A, so A1 moves into row 1 as item 2 and B into row 2 as item
    // 3; row 3 is past the rows and gives 0, and a cleared outline gives -1.
    QTest::mouseDClick(o.viewport(), Qt::LeftButton, {}, rowPoint(o, 0, 40));
    EXPECT_EQ(expanded, std::vector<int>{1});
    EXPECT_TRUE(o.Items(1).Expanded());

    EXPECT_EQ(o.GetItemAt(20, rowPoint(o, 1, 0).y()), 2);
    EXPECT_EQ(o.GetItemAt(20, rowPoint(o, 2, 0).y()), 3);
    EXPECT_EQ(o.GetItemAt(20, rowPoint(o, 3, 0).y()), 0);
    o.Clear();
    EXPECT_EQ(o.GetItemAt(20, 5), -1);
}

TEST(OutlineWidget, PaintsEveryStyle)
{
    auto outline = makeOutline<CheckOutlineControl>("A\n\tA1\n\t\tA11\n\tA2\nB\n");
    outline->FullExpand();
    outline->SetShowCheckBox(true);
    int asked = 0;
    outline->OnGetBitmap = [&](TOutlineNodePlus&, TOutlineBitmap, QPixmap&) { ++asked; };
    for (int style = 0; style < 6; ++style) {
        outline->SetOutlineStyle(static_cast<TOutlineStyle>(style));
        // Each style is painted with no options and with three options together; the bitmap
        // handler must be asked at least once over all the paints.
        for (TOutlineOptions options : {0u, unsigned(ooDrawTreeRoot | ooDrawFocusRect | ooStretchBitmaps)}) {
            outline->SetOptions(options);
            EXPECT_FALSE(outline->grab().isNull());
        }
    }
    EXPECT_GT(asked, 0);
    EXPECT_GT(outline->ColumnWidth(), 0);
}
