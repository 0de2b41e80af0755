#pragma once
// The painting every chart widget shares: point markers, label boxes, a
// simple label placement, and ChartView, the base widget of the bar chart, the
// 2D map and the 3D map. What a chart shows (series, walls, title, margins) is
// platform/ChartData.h; ChartView holds it and paints it with QPainter into
// any paint device, so a chart renders offscreen into a QImage or SVG
// (saving, copying, tests) as well as on screen and on a printer.
//
// Coordinates handed to a chart are data values; each chart works out its own
// scale. On the maps ChartView places the labels so that none covers another
// label or a point's marker (platform/LabelPlacement.h); those without room
// are hidden, the lightest points' first, and the chart tells how many.

#include "platform/ChartData.h"
#include "platform/LabelPlacement.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

namespace widgets::chart {

// Draws one marker centred on `at`.
void drawMarker(QPainter& painter, QPointF at, const platform::chart::Pointer& pointer, const QColor& color);

// A simpler placement, for charts whose labels may overlap: for each anchor (the point) and label size, a rectangle
// above the point at `gap` pixels, or, when that overlaps a label already
// placed, below, right or left of it; when every place is taken, above. Up to
// `carefulLimit` labels are placed with the overlap test (a grid of buckets
// keeps it near linear); beyond it every label goes above its point.
std::vector<QRectF> placeLabels(const std::vector<QPointF>& anchors, const std::vector<QSizeF>& sizes, double gap,
                                std::size_t carefulLimit = 3000);
// The same with a gap for each label.
std::vector<QRectF> placeLabels(const std::vector<QPointF>& anchors, const std::vector<QSizeF>& sizes,
                                const std::vector<double>& gaps, std::size_t carefulLimit = 3000);

// Draws a label box (background, frame, text) in `box`.
void drawLabel(QPainter& painter, const QRectF& box, const QString& text, const platform::chart::Marks& marks);

// The base of every chart: panel colour and border, margins, title, walls,
// series; painting into any device and rendering to an image.
class ChartView : public QWidget {
public:
    explicit ChartView(QWidget* parent = nullptr);

    // ---- look (change, then call update()) ---------------------------------
    QColor panelColor = Qt::white; // the chart's colour
    bool panelBorder = false;
    platform::chart::Margins margins;
    platform::chart::Title title;
    platform::chart::Walls walls;
    std::vector<platform::chart::Series> seriesList;
    // The series whose points and labels the chart options edit.
    int mainSeries = 0;

    platform::chart::Series& series(int index) { return seriesList.at(static_cast<std::size_t>(index)); }
    platform::chart::Series& addSeries(const QString& title = {});

    // ---- output ---------------------------------------------------------------
    // Paints the whole chart into `target` of the painter's device.
    void paintChart(QPainter& painter, const QRect& target) const;
    // The chart as a picture of `size` (the widget's size when empty).
    QImage toImage(QSize size = {}) const;
    // The chart as SVG (the vector form of a copy or a saved metafile).
    QByteArray toSvg(QSize size = {}) const;
    // Puts the picture on the clipboard; `asVector` adds the SVG form.
    void copyToClipboard(bool asVector = false) const;

    // Called after the view was changed by the mouse or the animation.
    std::function<void()> onViewChanged;

    // "3 labels hidden" in the plot's lower left corner when labels had no room.
    bool showHiddenCount = true;
    // The labels as last painted (screen, picture or printer): where each
    // went, the leader lines and the boxes kept free round the points, for
    // the points drawn or labelled, series by series (a 3D chart's far
    // points first).
    const platform::chart::LabelLayout& labelLayout() const { return labelLayout_; }

protected:
    // The plot area inside `target` after the margins and the title.
    QRectF plotArea(const QRect& target) const;
    // Draws what lies inside the plot area (walls, series, labels).
    virtual void paintPlot(QPainter& painter, const QRectF& plot, const QRect& target) const = 0;
    void paintEvent(QPaintEvent* event) override;
    // Labels of projected points, placed and drawn (clipped by the series).
    struct Placed {
        QPointF at;
        const platform::chart::Series* series;
        const platform::chart::Point* point;
    };
    void paintLabels(QPainter& painter, const std::vector<Placed>& points, const QRectF& plot) const;
    // The rectangle being dragged to zoom (drawn on screen only); null when none.
    QRect rubberBand_;

private:
    mutable platform::chart::LabelLayout labelLayout_;
};

} // namespace widgets::chart
