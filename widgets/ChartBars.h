#pragma once
// A bar and line chart over labelled categories: each series holds one value
// per category (the point's y; its label names the category), drawn as bars
// or, when the series' line is visible, as a line with markers. A left value
// axis with ticks, grid and title, a bottom category axis, a legend, and a
// flat or pseudo-3D view: in 3D the plot is a box seen at a rotation and an
// elevation (degrees, as View3D), bars are boxes and lines are ribbons, and
// the series stand side by side or one behind another.
//
// Everything the chart shows is in BarChartContent, so a chart can be read
// from a file into a content first and put on the chart only when the whole
// file was good (ChartFile.h).

#include "widgets/ChartPoints3D.h"
#include "widgets/ChartStyle.h"

#include <optional>

namespace widgets::chart {

// The nice range of a value axis: an increment of 1, 2 or 5 times a power of
// ten giving about `ticks` steps.
double niceIncrement(double span, int ticks);
// A value as an axis label: the format's digits ("#,##0.###": groups of
// thousands and up to three decimals) and any text after them.
QString formatAxisValue(double value, const QString& format);

class ChartBars : public ChartView {
public:
    explicit ChartBars(QWidget* parent = nullptr);

    platform::chart::Axis leftAxis;
    platform::chart::Axis bottomAxis;
    platform::chart::Axis rightAxis;
    platform::chart::Legend legend;
    platform::chart::BarStyle bars;
    bool view3D = false;
    platform::chart::View3D view;
    int chart3DPercent = 50;

    platform::chart::BarChartContent content() const;
    void setContent(const platform::chart::BarChartContent& content);

    // The number of categories (the longest series).
    int categoryCount() const;
    // The ranges drawn: the axis's own when not automatic, otherwise the data's.
    std::pair<double, double> bottomRange() const;
    std::pair<double, double> leftRange() const;

    // The plot box on a picture of `size` (the widget's when empty), and where
    // a value is drawn (its front face in 3D).
    QPointF toPixels(double x, double y, QSize size = {}) const;

    // How the legend and the plot share a picture of `size` (the widget's
    // when empty): the shown series, how many of them the legend has room
    // for, and the plot box's height.
    struct Share {
        int series = 0;
        int inLegend = 0;
        double plotHeight = 0;
    };
    Share share(QSize size = {}) const;
    // The least height at which a picture `width` wide shows every series in
    // the legend and a plot box at least `plotHeight` high.
    int leastHeight(int width, int plotHeight) const;

protected:
    void paintPlot(QPainter& painter, const QRectF& plot, const QRect& target) const override;

private:
    struct Frame;
    Frame frame(const QRectF& plot, const QPaintDevice* device) const;
    std::vector<double> valueTicks(const Frame& f) const;
    void paintWalls(QPainter& painter, const Frame& f, const std::vector<double>& ticks) const;
    void paintAxes(QPainter& painter, const Frame& f, const std::vector<double>& ticks) const;
    std::vector<Placed> paintSeries(QPainter& painter, const Frame& f, const QRectF& plot,
                                    const std::vector<const platform::chart::Series*>& shown) const;
    static void paintMarks(QPainter& painter, const std::vector<Placed>& marks);
    void paintLegend(QPainter& painter, const Frame& f, const std::vector<const platform::chart::Series*>& shown) const;
};

} // namespace widgets::chart
