/*
 * Turns the tree lines, merge lines and item clusters into a fixed geometry of labels, elbows, a
 * scale and a title, then paints any rectangle of that picture. The constructor measures text on a
 * 1x1 RGB32 image and places one label per row. It then walks the merges in order, keeping for
 * every leaf the point where its group's line currently ends, so each new elbow starts from the
 * bars already drawn. paint clips everything to the requested area, render wraps that in an image,
 * and DrawDendrogram renders the whole picture into a picture control.
 */
#include "app/cluster/DendrogramDrawing.h"

#include "analysis/ClusterFiles.h"
#include "widgets/PictureControl.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <unordered_map>

using namespace widgets;

namespace app {

QColor ClusterColour(double value)
{
    static const QColor palette[20] = {
        {0, 183, 183},  {255, 0, 0},   {0, 0, 255},    {0, 128, 0},     {255, 0, 255},   {0, 255, 0},     {128, 0, 0},
        {249, 210, 0},  {128, 0, 128}, {0, 0, 128},    {128, 128, 0},   {0, 128, 128},   {128, 128, 128}, {0, 255, 255},
        {245, 105, 75}, {189, 2, 72},  {159, 88, 180}, {255, 179, 102}, {255, 128, 255}, {0, 0, 0},
    };
    // NaN and infinities take the first colour; trunc and fmod would otherwise give NaN, which
    // cannot index the palette.
    if (!std::isfinite(value)) return palette[0];
    // trunc then fmod keeps the sign: 23.7 gives 3, 40 gives 0, and -3 gives -3, which falls back
    // to the first colour below.
    const double k = std::fmod(std::trunc(value), 20.0);
    return k < 0 ? palette[0] : palette[static_cast<int>(k)];
}

int FindInList(const std::vector<std::string>& list, std::string_view text)
{
    const auto it = std::find(list.begin(), list.end(), text);
    // With duplicate entries the first match's index is returned.
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

namespace {

// nearbyint uses the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives
// 4.
int roundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

// Text is measured on the kind of device it is painted on.
const QImage& referenceDevice()
{
    // A function-local static is built once and then shared by every layout, so all measurements
    // use the same device.
    static const QImage image(1, 1, QImage::Format_RGB32);
    return image;
}

} // namespace

DendrogramLayout::DendrogramLayout(const DendrogramInput& input, QSize control)
{
    font_ = QFont(QStringLiteral("Arial"));
    font_.setPointSize(std::max(1, input.FontSize));
    titleFont_ = font_;
    titleFont_.setBold(true);
    // Measured on the reference image rather than a screen, so sizes worked out here match what
    // paint draws into an image.
    const QFontMetrics metrics(font_, &referenceDevice());
    textHeight_ = metrics.height();
    // Rows are 1.2 text heights, for example 15 pixels of text give 18-pixel rows; at least 1 so
    // the divisions by the row height in paint cannot divide by zero.
    rowHeight_ = std::max(1, roundEven(textHeight_ * 1.2));
    const int r = rowHeight_;
    const int merges = static_cast<int>(input.Merges.size());
    // n is the number of items; TreeLines may go on (the merge lines of "DATA.CLU").
    const int n =
        std::clamp(static_cast<int>(input.Items.size()), 0, std::max(0, static_cast<int>(input.TreeLines.size()) - 1));
    // The picture is at least merges + 5 rows high so the last leaf row, the scale and the title
    // fit; for example 10 merges at 18-pixel rows give 270 pixels even in a shorter control. n is
    // clamped to TreeLines.size() - 1, so every TreeLines[i] read for i up to n is in range, and
    // extra items are ignored.
    size_ = QSize(std::max(1, control.width()), std::max({1, control.height(), (merges + 5) * r}));

    std::unordered_map<std::string_view, int> leafOf;
    // Leaves are numbered by their row, 1..n; with a duplicate label emplace keeps the first row.
    for (int i = 1; i <= n; ++i) leafOf.emplace(input.TreeLines[static_cast<std::size_t>(i)], i);
    std::unordered_map<std::string_view, int> clusterOf;
    // With a duplicate label the first cluster number wins.
    for (const DendrogramItem& item : input.Items) clusterOf.emplace(item.label, item.cluster);

    // Labels, right-aligned at the label column, in their cluster's colour.
    int widest = 0;
    for (int i = 1; i <= n; ++i)
        widest = std::max(
            widest, metrics.horizontalAdvance(QString::fromStdString(input.TreeLines[static_cast<std::size_t>(i)])));
    // Widest label plus a 5-pixel gap; another 5 is added after the boxes are placed, so the tree
    // starts 10 pixels past the widest label.
    labelWidth_ = widest + 5;
    QColor colour = Qt::black;
    for (int i = 1; i <= n; ++i) {
        const std::string& text = input.TreeLines[static_cast<std::size_t>(i)];
        // A label with no cluster keeps the colour of the label above it, and black when it is the
        // first.
        if (const auto it = clusterOf.find(text); it != clusterOf.end()) colour = ClusterColour(it->second);
        const int w = metrics.horizontalAdvance(QString::fromStdString(text));
        // The box is centred vertically on row i * r, with its right edge on the label column.
        labels_.push_back({text, QRect(labelWidth_ - w, i * r - textHeight_ / 2, w, textHeight_), colour});
    }
    labelWidth_ += 5;

    // The merges.
    std::vector<int> y(static_cast<std::size_t>(n) + 1);
    // For each leaf, x and y hold where the line of its current group ends: at first the label
    // column and the leaf's own row.
    std::vector<int> x(static_cast<std::size_t>(n) + 1, labelWidth_);
    for (int i = 1; i <= n; ++i) y[static_cast<std::size_t>(i)] = i * r;
    // The tree gets the control's width minus the label column and a 25-pixel right margin.
    width_ = size_.width() - (labelWidth_ + 25);
    const int W = width_;
    // With 10 merges and ClusterCount 3 this is 8, so merges 9 and 10 are drawn dotted.
    const int dottedAfter = merges - input.ClusterCount + 1;
    for (int m = 1; m <= merges; ++m) {
        const std::string& line = input.Merges[static_cast<std::size_t>(m - 1)];
        const auto left = leafOf.find(analysis::FieldAfter(line, 0));
        const auto right = leafOf.find(analysis::FieldAfter(line, 1));
        // A skipped merge also leaves x and y unchanged, so later merges start from the older
        // ends.
        if (left == leafOf.end() || right == leafOf.end()) continue; // a label that is no leaf: the merge is left out
        const int a = left->second;
        const int b = right->second;
        const int ya = y[static_cast<std::size_t>(a)];
        const int yb = y[static_cast<std::size_t>(b)];
        int xm = 0;
        if (input.ShowScale) {
            const double v = analysis::parseNumber(analysis::FieldAfter(line, 2)).value_or(0);
            // Higher values lie nearer the labels: a value of 1 gives labelWidth_ + 5, 0.49 gives
            // halfway (0.51 / 1.02 = 0.5), and -0.02 gives the full width plus 5.
            xm = roundEven(W * (1 - (v + 0.02) / 1.02)) + labelWidth_ + 5;
            xm = std::clamp(xm, labelWidth_, labelWidth_ + std::max(0, W)); // values outside 1..-0.02
        } else {
            // Merge m of M sits at m/M of the width: merge 3 of 12 with a width of 400 lands 100
            // pixels past the label column.
            xm = roundEven(static_cast<double>(m) * W / merges) + labelWidth_;
        }
        // The elbow joins the current ends of both groups to the merge's x, with a vertical bar
        // between the two rows.
        elbows_.push_back({QPoint(x[static_cast<std::size_t>(a)], ya), QPoint(xm, ya), QPoint(xm, yb),
                           QPoint(x[static_cast<std::size_t>(b)], yb), m > dottedAfter});
        // Rows 18 and 54 give a middle at 36, where the merged group's line continues.
        const int mid = roundEven((ya + yb) * 0.5);
        // Every leaf in rows a through b takes the middle and the merge's x, so a later merge
        // naming any of them starts from this elbow's vertical bar.
        for (int p = a; p <= b; ++p) {
            y[static_cast<std::size_t>(p)] = mid;
            x[static_cast<std::size_t>(p)] = xm;
        }
    }

    title_ = input.Title;
    const QFontMetrics titleMetrics(titleFont_, &referenceDevice());
    // The title is centred over the tree, two rows below the last merge row, or four when the
    // scale takes the rows between.
    titleAt_ = QPoint((W - titleMetrics.horizontalAdvance(QString::fromStdString(title_))) / 2 + labelWidth_,
                      (merges + (input.ShowScale ? 4 : 2)) * r);
    scale_ = input.ShowScale;
    scaleY_ = (merges + 2) * r;
}

void DendrogramLayout::paint(QPainter& painter, const QRect& area) const
{
    painter.save();
    // After this translation all geometry stays in picture coordinates and the area's corner lands
    // at the painter's origin.
    painter.translate(-area.topLeft());
    painter.fillRect(area, Qt::white);
    // The area is widened by 2 pixels so lines and text touching its edge are still painted.
    const QRect seen = area.adjusted(-2, -2, 2, 2);
    const int r = rowHeight_;

    painter.setFont(font_);
    // Label k lies on row k + 1, so only labels from one row above the area to two rows below are
    // tested, and a tall tree costs only the rows in view; for example a top of 360 with 18-pixel
    // rows starts at label 19.
    const int firstRow = std::max(0, seen.top() / r - 1);
    const int lastRow = std::min(static_cast<int>(labels_.size()), seen.bottom() / r + 2);
    for (int k = firstRow; k < lastRow; ++k) {
        const Label& label = labels_[static_cast<std::size_t>(k)];
        if (!label.box.intersects(seen)) continue;
        painter.setPen(label.colour);
        painter.drawText(label.box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                         QString::fromStdString(label.text));
    }

    const QPen solid(Qt::black, 1);
    const QPen dotted(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine);
    for (const Elbow& e : elbows_) {
        // The box leaves out corner2's x because it always equals corner1's.
        const QRect bounds(QPoint(std::min({e.from.x(), e.to.x(), e.corner1.x()}), std::min(e.from.y(), e.to.y())),
                           QPoint(std::max({e.from.x(), e.to.x(), e.corner1.x()}), std::max(e.from.y(), e.to.y())));
        if (!bounds.intersects(seen)) continue;
        painter.setPen(e.dotted ? dotted : solid);
        const QPoint points[4] = {e.from, e.corner1, e.corner2, e.to};
        painter.drawPolyline(points, 4);
    }

    painter.setPen(solid);
    // The scale is painted only when its band, from one row above the line to two rows below,
    // reaches into the area.
    if (scale_ && scaleY_ - r < seen.bottom() && scaleY_ + 2 * r > seen.top()) {
        const QFontMetrics metrics(font_, painter.device());
        painter.drawLine(labelWidth_, scaleY_, labelWidth_ + width_, scaleY_);
        for (int k = 0; k <= 5; ++k) {
            // Six ticks at steps of 20% of the tree width, labelled 1.0 down to 0.0 from left to
            // right.
            const int xk = roundEven(width_ * 0.2 * k) + labelWidth_;
            painter.drawLine(xk, scaleY_, xk, scaleY_ + r / 2);
            const QString text = QString::fromStdString(analysis::formatFixed(1 - 0.2 * k, 1));
            const int w = metrics.horizontalAdvance(text);
            painter.drawText(QRect(xk - w / 2, scaleY_ + r / 2, w, textHeight_),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        }
    }
    if (!title_.empty() && titleAt_.y() - r < seen.bottom() && titleAt_.y() + 2 * r > seen.top()) {
        painter.setFont(titleFont_);
        const QString text = QString::fromStdString(title_);
        const QFontMetrics metrics(titleFont_, painter.device());
        // The box is exactly as wide as the text; TextDontClip keeps any overhang visible.
        painter.drawText(QRect(titleAt_, QSize(metrics.horizontalAdvance(text), metrics.height())),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    }
    painter.restore();
}

QImage DendrogramLayout::render(const QRect& area) const
{
    // expandedTo gives an empty area a 1x1 image; when the image cannot be allocated it is null
    // and is returned as it is.
    QImage image(area.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    if (image.isNull()) return image;
    QPainter painter(&image);
    paint(painter, area);
    return image;
}

void DrawDendrogram(PictureControl& Image, const DendrogramInput& input, int& LabelWidth)
{
    // Sized to the viewport, so the picture is as wide as the visible client.
    const DendrogramLayout layout(input, Image.viewport()->size());
    LabelWidth = layout.labelWidth();
    // Updates stay off while the scroll bar and picture change, so the control repaints once.
    Image.setUpdatesEnabled(false);
    Image.SetScrollBar(true);
    Image.SetPicture(layout.render(QRect(QPoint(0, 0), layout.size())));
    Image.setUpdatesEnabled(true);
}

} // namespace app
