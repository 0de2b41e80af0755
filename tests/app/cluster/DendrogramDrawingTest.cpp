/*
 * Checks the dendrogram drawing code: the cluster palette and name lookup, where the layout puts
 * merge elbows and leaf labels, painting a slice against painting the whole tree, filling a
 * PictureControl, and the character tree written to the text report. Two helpers build inputs: the
 * five-keyword tree with its merge values, and a chain of n leaves each joined to the first. Each
 * graphical test builds a DendrogramLayout from an input and a control size, then reads its
 * geometry or renders it.
 */
#include "app/cluster/DendrogramDrawing.h"
#include "analysis/DendrogramReport.h"

#include "tests/analysis/ClusterFixture.h"
#include "widgets/PictureControl.h"

#include <QPainter>
#include <QPicture>
#include <gtest/gtest.h>

#include <cmath>

using namespace widgets;

using namespace analysis;
using namespace app;

namespace {

// The five-keyword tree: leaves in order, merges with their values.
DendrogramInput fiveKeywords(int clusters, bool scale)
{
    DendrogramInput in;
    // The leaf count, the five leaves in drawing order, then four number pairs, one for each of
    // the four merges below.
    in.TreeLines = {"5", "APPLE", "CHERRY", "BANANA", "ELDER", "DATE", "1 3", "2 5", "2 4", "1 2"}; // "DATA.CLU"
    // Each merge is two tab-separated leaf labels and the similarity to three decimals, listed
    // from the most similar pair down.
    in.Merges = {"APPLE\tCHERRY\t1.000", "BANANA\tELDER\t0.667", "BANANA\tDATE\t0.292", "APPLE\tBANANA\t0.067"};
    // Items pair each keyword, in alphabetical order, with its cluster number; labels take their
    // colour from it, as BANANA with cluster 2 shows further down.
    in.Items = {{"APPLE", 1}, {"BANANA", 2}, {"CHERRY", 1}, {"DATE", 2}, {"ELDER", 2}};
    // With k clusters the last k - 1 merges are drawn dotted: one cluster leaves all four solid,
    // three dot the last two.
    in.ClusterCount = clusters;
    // False spaces the merges by their order, true places them by similarity value, as the two
    // layouts of MergesByOrderAndByValue show.
    in.ShowScale = scale;
    in.Title = "AGGLOMERATION ORDER: JACCARD'S COEFFICIENT (OCCURRENCE)";
    return in;
}

// A tree of n leaves joined one by one, top to bottom.
DendrogramInput chain(int n)
{
    DendrogramInput in;
    in.TreeLines = {std::to_string(n)};
    // Cluster numbers are i % 7, so they cycle 1 to 6 and then 0, which also reaches the palette's
    // colour for zero.
    for (int i = 1; i <= n; ++i) {
        in.TreeLines.push_back("ITEM" + std::to_string(i));
        in.Items.push_back({in.TreeLines.back(), i % 7});
    }
    // Merge i joins ITEM1 and ITEMi at 1 - i/(n+1), falling as i grows; for n = 400 that runs from
    // 1 - 2/401, about 0.995, down to 1 - 400/401, about 0.0025. TreeLines holds only the count
    // and the leaves here.
    for (int i = 2; i <= n; ++i)
        in.Merges.push_back("ITEM1\tITEM" + std::to_string(i) + "\t" + std::to_string(1.0 - i / (n + 1.0)));
    in.ClusterCount = 3;
    in.Title = "TREE";
    return in;
}

} // namespace

// The colour depends on the integer part of the value taken modulo 20: 1 and 21 give the same red
// and 1.9 counts as 1.
TEST(DendrogramColours, PaletteRepeatsEveryTwenty)
{
    EXPECT_EQ(ClusterColour(1), QColor(255, 0, 0));
    EXPECT_EQ(ClusterColour(21), QColor(255, 0, 0));
    EXPECT_EQ(ClusterColour(1.9), QColor(255, 0, 0));
    EXPECT_EQ(ClusterColour(7), QColor(249, 210, 0));
    // 0, 20, -1 and -21 all land on one and the same colour.
    for (double v : {0.0, 20.0, -1.0, -21.0}) EXPECT_EQ(ClusterColour(v), QColor(0, 183, 183)) << v;
    // The lookup is case-sensitive: "b" is found at index 2, not at "B", and "A" does not match
    // "a", giving -1.
    EXPECT_EQ(FindInList({"a", "B", "b"}, "b"), 2);
    EXPECT_EQ(FindInList({"a"}, "A"), -1);
}

TEST(DendrogramGeometry, MergesByOrderAndByValue)
{
    const QSize control(600, 400);
    // By order, merge k of four sits at labelWidth + round(W × k / 4), so the first is at round(W
    // / 4) and the last at the far end; W is what remains of 600 pixels after the label column and
    // 25 more.
    const DendrogramLayout byOrder(fiveKeywords(1, false), control);
    const int lw = byOrder.labelWidth();
    const int W = byOrder.treeWidth();
    EXPECT_EQ(W, control.width() - (lw + 25));
    ASSERT_EQ(byOrder.elbows().size(), 4u);
    EXPECT_EQ(byOrder.elbows().back().corner1.x(), lw + W); // the last merge at the end
    EXPECT_EQ(byOrder.elbows().front().corner1.x(), static_cast<int>(std::nearbyint(W / 4.0)) + lw);
    for (const auto& e : byOrder.elbows()) EXPECT_FALSE(e.dotted); // one cluster: all solid
    // labels right-aligned at the label column, coloured by cluster
    ASSERT_EQ(byOrder.labels().size(), 5u);
    // QRect::right() is one less than the edge, so every label box ends exactly 5 pixels left of
    // the label width.
    for (const auto& label : byOrder.labels()) EXPECT_EQ(label.box.right() + 1, lw - 5);
    EXPECT_EQ(byOrder.labels()[2].colour, ClusterColour(2)); // BANANA

    // W from the by-order layout is reused, so the tree width must not depend on ShowScale or the
    // cluster count. The values fit x = labelWidth + 5 + round(W × (1 − s) / 1.02): similarity 1
    // lands at labelWidth + 5, and similarity 0 at W / 1.02, written as W × (1 − 0.02/1.02), past
    // it.
    const DendrogramLayout byValue(fiveKeywords(3, true), control);
    EXPECT_EQ(byValue.elbows().front().corner1.x(), byValue.labelWidth() + 5); // similarity 1
    const int atZero = static_cast<int>(std::nearbyint(W * (1 - 0.02 / 1.02))) + byValue.labelWidth() + 5;
    // Only the last merge is changed, to a similarity of 0, so its elbow falls at the zero end of
    // the scale.
    const DendrogramLayout last = [&] {
        DendrogramInput in = fiveKeywords(3, true);
        in.Merges.back() = "APPLE\tBANANA\t0";
        return DendrogramLayout(in, control);
    }();
    EXPECT_EQ(last.elbows().back().corner1.x(), atZero);
    // three clusters: the last two merges dotted
    std::vector<bool> dotted;
    for (const auto& e : byValue.elbows()) dotted.push_back(e.dotted);
    EXPECT_EQ(dotted, (std::vector<bool>{false, false, true, true}));
}

TEST(DendrogramGeometry, MergeOfAnUnknownLabelIsLeftOut)
{
    DendrogramInput in = fiveKeywords(1, false);
    // FIG is no leaf, so the merge naming it is dropped and just the four real merges get elbows.
    in.Merges.insert(in.Merges.begin() + 1, "APPLE\tFIG\t0.5");
    const DendrogramLayout layout(in, QSize(500, 300));
    EXPECT_EQ(layout.elbows().size(), 4u);
}

TEST(DendrogramPainting, TallTreePaintsOnlyWhatIsSeen)
{
    // 400 leaves make the layout more than ten times as tall as the 300-pixel control.
    const DendrogramLayout layout(chain(400), QSize(500, 300));
    ASSERT_GT(layout.size().height(), 300 * 10);
    const QRect slice(0, layout.size().height() / 2, 500, 300);

    // A slice paints the same pixels as the whole picture there...
    const QImage whole = layout.render(QRect(QPoint(0, 0), layout.size()));
    // A slice rendered on its own must equal, pixel for pixel, the same rectangle cut from a full
    // render.
    EXPECT_EQ(layout.render(slice), whole.copy(slice));
    // ...with a small part of the drawing commands.
    const auto commands = [&](const QRect& area) {
        QPicture picture;
        QPainter painter(&picture);
        layout.paint(painter, area);
        painter.end();
        return picture.size();
    };
    // The slice must record under a tenth of the full tree's commands, so paint() has to skip what
    // lies outside the area.
    EXPECT_LT(commands(slice) * 10, commands(QRect(QPoint(0, 0), layout.size())));
}

TEST(DendrogramPainting, PictureControlGetsTheWholeTree)
{
    PictureControl image;
    image.resize(400, 200);
    int labelWidth = 0;
    // The layout is sized from the viewport, not the whole widget; the label width comes back
    // through the out parameter and must match that layout's.
    DrawDendrogram(image, chain(30), labelWidth);
    const DendrogramLayout layout(chain(30), image.viewport()->size());
    EXPECT_EQ(labelWidth, layout.labelWidth());
    EXPECT_EQ(image.Picture().size(), layout.size());
    // Thirty leaves need more than the 200-pixel viewport, so the picture is taller than it and
    // the control shows a scroll bar.
    EXPECT_GT(image.Picture().height(), image.viewport()->height()); // the control scrolls
    EXPECT_TRUE(image.ScrollBar());
}

TEST(DendrogramReportText, TreeOfCharacters)
{
    const std::vector<std::string> leaves = {"APPLE", "CHERRY", "BANANA", "ELDER", "DATE"};
    const std::vector<MergeLine> merges = {
        {"APPLE", "CHERRY", 1}, {"BANANA", "ELDER", 0.667}, {"BANANA", "DATE", 0.292}, {"APPLE", "BANANA", 0.067}};
    DendrogramTextOptions options;
    options.width = 40;
    options.title = "AGGLOMERATION ORDER";
    // By order, labels are right-aligned in a column set by the longest leaf; each merge draws a
    // '+' on both branches, with '|' between them, and the joined branch goes on from there.
    EXPECT_EQ(DendrogramText(leaves, merges, options), (std::vector<std::string>{
                                                           "AGGLOMERATION ORDER",
                                                           "",
                                                           "  APPLE ----------+-----------------------------+",
                                                           " CHERRY ----------+                             |",
                                                           " BANANA --------------------+---------+         |",
                                                           "  ELDER --------------------+         +---------+",
                                                           "   DATE ------------------------------+",
                                                       }));
    // The scale's numbers use the decimal separator, so it is set to "." for this call only and
    // cleared again right after.
    foundation::setDecimalSeparator(".");
    options.similarityScale = true;
    const auto byValue = DendrogramText(leaves, merges, options);
    foundation::setDecimalSeparator("");
    // The similarity scale adds a tick ruler and a 1.0 to 0.0 number line: title, blank, five
    // leaves and those two make nine lines.
    ASSERT_EQ(byValue.size(), 9u);
    // APPLE and CHERRY merge at 1.0, the left end of the scale, so their '+' comes right after the
    // first dash.
    EXPECT_EQ(byValue[2], "  APPLE -+-----------------------------------+");
    EXPECT_EQ(byValue[7], "        -+------+-------+-------+------+-------+-");
    EXPECT_EQ(byValue[8], "        1.0    0.8     0.6     0.4    0.2     0.0");
}

TEST(DendrogramReportText, AppendedToTheReport)
{
    clusterfixture::ClusterRun run;
    const std::filesystem::path report = run.path() / "LEXITRAK.OUT";
    // Lines end in CRLF; when the report file does not exist yet, the tree is written with no
    // heading.
    EXPECT_TRUE(DendrogramToReport(report, {"tree"}));
    EXPECT_EQ(clusterfixture::readBytes(report), "tree\r\n"); // no report yet: no heading
    EXPECT_TRUE(DendrogramToReport(report, {"tree"}));
    // Once the file exists, the section is appended after a blank line and a " Dendrogram"
    // heading.
    EXPECT_EQ(clusterfixture::readBytes(report), "tree\r\n\r\n Dendrogram\r\ntree\r\n");
}
