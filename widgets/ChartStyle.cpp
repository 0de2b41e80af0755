/*
 * Holds the painting helpers shared by the charts and the ChartView base class. paintChart fills
 * the panel, draws the border and the title lines, then hands the plot area from plotArea to the
 * subclass's paintPlot. A subclass passes its drawn points to paintLabels, which sizes each
 * point's marker and label, lays the labels out, and paints leaders before labels. The screen
 * (paintEvent), images (toImage), SVG (toSvg) and the clipboard all paint through paintChart, so
 * they show the same chart. placeLabels is a separate grid-based layout that avoids overlaps, and
 * drawMarker and drawLabel paint a single marker or label box.
 */
#include "widgets/ChartStyle.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

using namespace platform::chart;

namespace widgets::chart {

void drawMarker(QPainter& painter, QPointF at, const Pointer& pointer, const QColor& color)
{
    if (!pointer.visible) return;
    // Sizes under 1 are raised to 1; the marker's box is centred on the point.
    const double w = std::max(1, pointer.width);
    const double h = std::max(1, pointer.height);
    const QRectF box(at.x() - w / 2, at.y() - h / 2, w, h);
    // Only the filled outlines build a path; the line styles leave it empty and are drawn in the
    // switch below.
    const auto shape = [&](const QRectF& r) {
        QPainterPath path;
        switch (pointer.style) {
        case PointStyle::Rectangle: path.addRect(r); break;
        case PointStyle::Circle: path.addEllipse(r); break;
        case PointStyle::Triangle:
            path.moveTo(r.center().x(), r.top());
            path.lineTo(r.bottomRight());
            path.lineTo(r.bottomLeft());
            path.closeSubpath();
            break;
        case PointStyle::DownTriangle:
            path.moveTo(r.topLeft());
            path.lineTo(r.topRight());
            path.lineTo(r.center().x(), r.bottom());
            path.closeSubpath();
            break;
        case PointStyle::Diamond:
            path.moveTo(r.center().x(), r.top());
            path.lineTo(r.right(), r.center().y());
            path.lineTo(r.center().x(), r.bottom());
            path.lineTo(r.left(), r.center().y());
            path.closeSubpath();
            break;
        case PointStyle::Cross:
        case PointStyle::DiagonalCross:
        case PointStyle::SmallDot:
        case PointStyle::Star: break;
        }
        return path;
    };
    painter.save();
    switch (pointer.style) {
    case PointStyle::Cross:
        painter.setPen(QPen(color, 1));
        painter.drawLine(QPointF(box.left(), at.y()), QPointF(box.right(), at.y()));
        painter.drawLine(QPointF(at.x(), box.top()), QPointF(at.x(), box.bottom()));
        break;
    case PointStyle::DiagonalCross:
        painter.setPen(QPen(color, 1));
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.bottomLeft(), box.topRight());
        break;
    case PointStyle::Star:
        painter.setPen(QPen(color, 1));
        painter.drawLine(QPointF(box.left(), at.y()), QPointF(box.right(), at.y()));
        painter.drawLine(QPointF(at.x(), box.top()), QPointF(at.x(), box.bottom()));
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.bottomLeft(), box.topRight());
        break;
    case PointStyle::SmallDot:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRect(QRectF(at.x() - 1, at.y() - 1, 2, 2));
        break;
    default:
        // The shadow, shifted by 2 pixels and twice as dark, is drawn first so the marker covers
        // all of it but its lower-right edge.
        if (pointer.dark3D) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color.darker(200));
            painter.drawPath(shape(box.translated(2, 2)));
        }
        painter.setPen(QPen(color.darker(150), 1));
        painter.setBrush(color);
        painter.drawPath(shape(box));
        break;
    }
    painter.restore();
}

std::vector<QRectF> placeLabels(const std::vector<QPointF>& anchors, const std::vector<QSizeF>& sizes, double gap,
                                std::size_t carefulLimit)
{
    // The same gap is used for every label.
    return placeLabels(anchors, sizes, std::vector<double>(anchors.size(), gap), carefulLimit);
}

std::vector<QRectF> placeLabels(const std::vector<QPointF>& anchors, const std::vector<QSizeF>& sizes,
                                const std::vector<double>& gaps, std::size_t carefulLimit)
{
    // Only as many labels as the shortest vector are laid out; extra entries are ignored.
    const std::size_t n = std::min({anchors.size(), sizes.size(), gaps.size()});
    std::vector<QRectF> placed(n);
    const auto above = [&](std::size_t i) {
        const QSizeF s = sizes[i];
        return QRectF(anchors[i].x() - s.width() / 2, anchors[i].y() - gaps[i] - s.height(), s.width(), s.height());
    };
    // Past the limit, every label goes straight above its anchor without any overlap test, which
    // keeps large inputs linear.
    if (n > carefulLimit) {
        for (std::size_t i = 0; i < n; ++i) placed[i] = above(i);
        return placed;
    }
    // Buckets of a grid as large as a typical label.
    double cellW = 1, cellH = 1;
    for (std::size_t i = 0; i < n; ++i) {
        cellW = std::max(cellW, sizes[i].width());
        cellH = std::max(cellH, sizes[i].height());
    }
    std::unordered_map<std::int64_t, std::vector<std::size_t>> buckets;
    // The cell column goes in the high 32 bits and the row in the low 32 bits.
    const auto key = [](std::int64_t cx, std::int64_t cy) { return (cx << 32) ^ (cy & 0xffffffff); };
    // Visits each cell the rectangle touches and stops as soon as visit returns true.
    const auto cells = [&](const QRectF& r, auto&& visit) {
        const auto x0 = static_cast<std::int64_t>(std::floor(r.left() / cellW));
        const auto x1 = static_cast<std::int64_t>(std::floor(r.right() / cellW));
        const auto y0 = static_cast<std::int64_t>(std::floor(r.top() / cellH));
        const auto y1 = static_cast<std::int64_t>(std::floor(r.bottom() / cellH));
        for (auto cx = x0; cx <= x1; ++cx)
            for (auto cy = y0; cy <= y1; ++cy)
                if (visit(key(cx, cy))) return true;
        return false;
    };
    // Only labels already registered in the touched cells are tested, not all earlier ones.
    const auto free = [&](const QRectF& r) {
        return !cells(r, [&](std::int64_t k) {
            const auto it = buckets.find(k);
            if (it == buckets.end()) return false;
            for (std::size_t j : it->second)
                if (placed[j].intersects(r)) return true;
            return false;
        });
    };
    for (std::size_t i = 0; i < n; ++i) {
        const QSizeF s = sizes[i];
        const QPointF a = anchors[i];
        const double gap = gaps[i];
        // Tried in order above, below, right and left. A 40 by 14 label at anchor (100, 100) with
        // gap 5 is tried first at (80, 81).
        const QRectF candidates[] = {
            above(i),
            QRectF(a.x() - s.width() / 2, a.y() + gap, s.width(), s.height()),
            QRectF(a.x() + gap, a.y() - s.height() / 2, s.width(), s.height()),
            QRectF(a.x() - gap - s.width(), a.y() - s.height() / 2, s.width(), s.height()),
        };
        // When every side is taken, the label stays above even though it overlaps.
        placed[i] = candidates[0];
        for (const QRectF& c : candidates)
            if (free(c)) {
                placed[i] = c;
                break;
            }
        // Registers the final box in each cell it touches, for the labels that follow.
        cells(placed[i], [&](std::int64_t k) {
            buckets[k].push_back(i);
            return false;
        });
    }
    return placed;
}

void drawLabel(QPainter& painter, const QRectF& box, const QString& text, const Marks& marks)
{
    painter.save();
    // The background is filled only when the label is not transparent; the text is centred in the
    // box.
    if (!marks.transparent) painter.fillRect(box, marks.background);
    if (marks.frame) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
    }
    painter.setFont(marks.font.font);
    painter.setPen(marks.font.color);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

// ---- ChartView -----------------------------------------------------------------------

ChartView::ChartView(QWidget* parent) : QWidget(parent) { setMinimumSize(60, 60); }

Series& ChartView::addSeries(const QString& name)
{
    seriesList.emplace_back();
    seriesList.back().title = name;
    return seriesList.back();
}

QRectF ChartView::plotArea(const QRect& target) const
{
    // Margins are percents of the target; a title adds its line spacing per line plus 4. Example:
    // height 300, top margin 5, two lines spaced 16 give 15 + 36 = 51.
    double top = target.top() + target.height() * margins.top / 100.0;
    if (title.visible && !title.lines.isEmpty()) {
        const QFontMetricsF metrics(title.font.font);
        top += metrics.lineSpacing() * title.lines.size() + 4;
    }
    const double left = target.left() + target.width() * margins.left / 100.0;
    const double right = target.left() + target.width() * (1 - margins.right / 100.0);
    const double bottom = target.top() + target.height() * (1 - margins.bottom / 100.0);
    // The plot area is at least 1 pixel wide and high, even when margins overlap.
    return QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
}

void ChartView::paintChart(QPainter& painter, const QRect& target) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Clipping keeps everything inside the target when painting on a larger page or picture.
    painter.setClipRect(target);
    painter.fillRect(target, panelColor);
    if (panelBorder) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        // Moving the edges in by half a pixel keeps the 1-pixel border inside the target.
        painter.drawRect(QRectF(target).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (title.visible && !title.lines.isEmpty()) {
        painter.setFont(title.font.font);
        painter.setPen(title.font.color);
        const QFontMetricsF metrics(title.font.font, painter.device());
        // The title starts at half the top margin.
        double y = target.top() + target.height() * margins.top / 200.0;
        for (const QString& line : title.lines) {
            painter.drawText(QRectF(target.left(), y, target.width(), metrics.lineSpacing()), Qt::AlignCenter, line);
            y += metrics.lineSpacing();
        }
    }
    paintPlot(painter, plotArea(target), target);
    painter.restore();
}

void ChartView::paintLabels(QPainter& painter, const std::vector<Placed>& points, const QRectF& plot) const
{
    std::vector<LabelRequest> requests;
    std::vector<const Placed*> kept;
    for (const Placed& p : points) {
        const Series& s = *p.series;
        const bool labelled = s.marks.visible && !p.point->label.trimmed().isEmpty();
        // A point with neither a marker nor a label takes no room.
        if (!labelled && !s.pointer.visible) continue; // neither drawn nor labelled: a point of a line
        LabelRequest r;
        r.anchor = p.at;
        if (s.pointer.visible) {
            // A dark3D shadow adds 4 to each side of the marker's size.
            const double shadow = s.pointer.dark3D ? 4 : 0;
            r.marker = QSizeF(std::max(1, s.pointer.width) + shadow, std::max(1, s.pointer.height) + shadow);
        }
        if (labelled) {
            const QFontMetricsF metrics(s.marks.font.font, painter.device());
            const QSizeF text = metrics.size(0, p.point->label);
            // The text gets 4 pixels of padding across and 2 down.
            r.label = QSizeF(text.width() + 4, text.height() + 2);
        }
        r.mass = p.point->mass;
        r.gap = s.marks.arrowLength;
        requests.push_back(r);
        kept.push_back(&p);
    }
    // The labels of all series share the room.
    labelLayout_ = PlaceLabels(requests, plot);
    // The leaders first, so that a label drawn over one hides it.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // The placed labels are indexed like kept, one per request.
        const PlacedLabel& placed = labelLayout_.labels[i];
        if (!placed.shown || !placed.hasLeader) continue;
        const Series& s = *kept[i]->series;
        painter.save();
        if (s.marks.clip) painter.setClipRect(plot, Qt::IntersectClip);
        painter.setPen(QPen(QColor(96, 96, 96), 1));
        painter.drawLine(placed.leader);
        if (!s.pointer.visible) {
            // The leader ends at a dot where no marker shows the point.
            painter.setPen(Qt::NoPen);
            painter.setBrush(s.colorOf(*kept[i]->point));
            // The dot goes at the leader's first point.
            painter.drawEllipse(placed.leader.p1(), 1.5, 1.5);
        }
        painter.restore();
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const PlacedLabel& placed = labelLayout_.labels[i];
        if (!placed.shown) continue;
        const Marks& marks = kept[i]->series->marks;
        painter.save();
        if (marks.clip) painter.setClipRect(plot, Qt::IntersectClip);
        drawLabel(painter, placed.box, kept[i]->point->label, marks);
        painter.restore();
    }
    // The note sits at the plot's bottom-left, in 11-pixel type.
    if (showHiddenCount && labelLayout_.hiddenCount > 0) {
        painter.save();
        QFont small = painter.font();
        small.setPixelSize(11);
        painter.setFont(small);
        painter.setPen(QColor(64, 64, 64));
        const QString note = labelLayout_.hiddenCount == 1
                                 ? QStringLiteral("1 label hidden")
                                 : QStringLiteral("%1 labels hidden").arg(labelLayout_.hiddenCount);
        painter.drawText(plot.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignBottom, note);
        painter.restore();
    }
}

void ChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintChart(painter, rect());
    // The rubber band is drawn over the finished chart and only on screen, never in images or SVG.
    if (!rubberBand_.isNull()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rubberBand_.normalized());
    }
}

QImage ChartView::toImage(QSize size) const
{
    if (size.isEmpty()) size = this->size();
    // An empty size means the widget's size, and the image is at least 1 by 1.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(panelColor);
    QPainter painter(&image);
    paintChart(painter, image.rect());
    painter.end();
    return image;
}

QByteArray ChartView::toSvg(QSize size) const
{
    if (size.isEmpty()) size = this->size();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    // The view box equals the size, so one SVG unit is one pixel of the chart.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    QPainter painter;
    // When the generator cannot be started, nothing is painted and the buffer goes back as it is.
    if (painter.begin(&generator)) {
        paintChart(painter, QRect(QPoint(0, 0), size));
        painter.end();
    }
    return buffer.data();
}

void ChartView::copyToClipboard(bool asVector) const
{
    // The clipboard takes ownership of the mime data once it is set.
    auto* data = new QMimeData;
    data->setImageData(toImage());
    // The SVG goes alongside the bitmap under its own mime type.
    if (asVector) data->setData(QStringLiteral("image/svg+xml"), toSvg());
    QApplication::clipboard()->setMimeData(data);
}

} // namespace widgets::chart
