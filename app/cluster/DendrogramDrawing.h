#pragma once
// Drawing of a dendrogram: a cluster tree on its side, the item labels on
// the left (coloured by cluster), each merge an elbow growing to the right,
// placed by merge order or by merge value on a scale from 1 to 0, and a title
// under the tree.
//
// DendrogramLayout works the geometry out once; it paints any part of the
// picture, so that a tall tree is painted only where it is seen.
// DrawDendrogram paints the whole picture into a picture control.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <string>
#include <string_view>
#include <vector>

class QPainter;
namespace widgets {
class PictureControl;
}

namespace app {

// The colour of a cluster number: a palette of 20, repeating.
QColor ClusterColour(double value);

// The index of the entry equal to `text` (exact), -1 when there is none.
int FindInList(const std::vector<std::string>& list, std::string_view text);

// An item label with its cluster number.
struct DendrogramItem {
    std::string label;
    int cluster = 0;
};

struct DendrogramInput {
    // Line 0 ignored; lines 1..n: the labels in leaf order, top to bottom (n
    // the number of Items; lines after them are not read).
    std::vector<std::string> TreeLines;
    // One per merge, in merge order: a leaf label of each of the two clusters
    // and the merge value, tab-separated.
    std::vector<std::string> Merges;
    std::vector<DendrogramItem> Items; // the n items with their cluster numbers
    int ClusterCount = 1;              // the last ClusterCount - 1 merges are drawn dotted
    int FontSize = 9;
    bool ShowScale = false; // place merges by value and draw the scale
    std::string Title;
};

class DendrogramLayout {
public:
    DendrogramLayout() = default;
    // For a control of `control` pixels; the picture is as wide as it and at
    // least as high. Text is measured as it is painted on a plain image.
    DendrogramLayout(const DendrogramInput& input, QSize control);

    QSize size() const { return size_; }
    // Where the tree begins (the width of the label column).
    int labelWidth() const { return labelWidth_; }
    int rowHeight() const { return rowHeight_; }

    // Paints the part `area` of the picture, its top-left corner at the
    // painter's origin: white background, then only what lies in it.
    void paint(QPainter& painter, const QRect& area) const;
    // That part as an image.
    QImage render(const QRect& area) const;

    // The geometry, for tests.
    struct Label {
        std::string text;
        QRect box; // right-aligned at the label column
        QColor colour;
    };
    struct Elbow {
        QPoint from, corner1, corner2, to; // from (xa, ya) to (x, ya), (x, yb), (xb, yb)
        bool dotted = false;
    };
    const std::vector<Label>& labels() const { return labels_; }
    const std::vector<Elbow>& elbows() const { return elbows_; }
    int treeWidth() const { return width_; } // W: from labelWidth() to the end of the scale

private:
    QFont font_;
    QFont titleFont_;
    QSize size_;
    int labelWidth_ = 0;
    int rowHeight_ = 0;
    int textHeight_ = 0;
    int width_ = 0;
    std::vector<Label> labels_;
    std::vector<Elbow> elbows_;
    QPoint titleAt_;
    std::string title_;
    bool scale_ = false;
    int scaleY_ = 0;
};

// Paints the whole dendrogram into the control's picture (as wide as its
// client, taller when the tree needs it) and returns the label column's
// width in LabelWidth.
void DrawDendrogram(widgets::PictureControl& Image, const DendrogramInput& input, int& LabelWidth);

} // namespace app
