/*
 * Turns selected crosstab rows into chart data and works out the axis and marker choices, all
 * without a window. chartRows parses each cell with chartCellValue and builds one bar series per
 * row with newBarSeries. It colours each series by its position through seriesColor and tracks the
 * largest value, which leftAxisScale then turns into the left axis. exchangedSeries rebuilds the
 * series with rows and columns swapped, using the same bar setup and colour sequence.
 */
#include "session/ChartRows.h"

#include <cmath>
#include <stdexcept>

namespace session {

namespace pc = platform::chart;

std::optional<double> chartCellValue(QString text)
{
    // Only the first '%' is removed, so "50%%" fails to parse. Example: "12.5 %" becomes "12.5 ",
    // then 12.5 after trimming.
    if (const qsizetype percent = text.indexOf('%'); percent >= 0) text.remove(percent, 1);
    text = text.trimmed();
    if (text.isEmpty()) return 0.0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QColor seriesColor(std::size_t i)
{
    static const QColor palette[] = {
        QColor(255, 0, 0),   QColor(0, 128, 0),   QColor(255, 255, 0),   QColor(0, 0, 255),   QColor(128, 128, 128),
        QColor(255, 0, 255), QColor(0, 128, 128), QColor(0, 0, 128),     QColor(128, 0, 0),   QColor(0, 255, 0),
        QColor(128, 128, 0), QColor(128, 0, 128), QColor(192, 192, 192), QColor(0, 255, 255), QColor(0, 0, 0),
    };
    // The index wraps modulo the palette's 15 entries, so series 15 takes the colour of series 0.
    return palette[i % std::size(palette)];
}

pc::Series newBarSeries(const QString& title)
{
    pc::Series s;
    s.title = title;
    s.depth = 40;
    s.lineVisible = false;
    s.marks.visible = false;
    s.marks.arrowLength = 5;
    s.marks.frame = true;
    s.marks.clip = false;
    s.pointer.visible = false;
    return s;
}

ChartRows chartRows(const ChartRowsInput& input)
{
    ChartRows chart;
    chart.title =
        input.displayStat + " of " + (input.caseOccurrence ? "occurrence" : "frequency") + " by " + input.crossWith;
    chart.leftTitle = input.displayStat;
    chart.bottomTitle = input.crossWith;
    chart.rightTitle = QStringLiteral("Categories");
    chart.labelFormat = QStringLiteral("#,##0.###");
    if (input.display != analysis::CellDisplay::Count) chart.labelFormat += '%';
    // largest starts at 0 and only grows, so data that is all negative leaves it at 0.
    for (const ChartRow& row : input.rows) {
        pc::Series s = newBarSeries(row.keyword);
        s.color = seriesColor(chart.series.size());
        s.lineColor = s.color;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const auto value = chartCellValue(row.cells[c]);
            // One bad cell aborts the whole chart, and no partial result is returned.
            if (!value)
                throw std::runtime_error("'" + row.cells[c].toStdString() + "' is not a valid floating point value");
            // Cells beyond the headers get an empty label.
            const QString label = c < input.headers.size() ? input.headers[c] : QString();
            s.add(static_cast<double>(c), *value, label);
            chart.largest = std::max(chart.largest, *value);
        }
        chart.series.push_back(std::move(s));
    }
    return chart;
}

AxisScale leftAxisScale(double largest)
{
    AxisScale scale;
    scale.maximum = largest * 1.1;
    if (largest < 2) scale.increment = 0.2;
    else if (largest < 5) scale.increment = 0.5;
    else scale.increment = std::nearbyint(largest * 1.1 * 0.1); // the default rounding: halves to even
    if (scale.increment <= 0) scale.increment = 0.2;
    return scale;
}

// A span of 10 gives 0.25. A span of 100 gives 2.5, which is capped to 1.
double lineChartMargin(double minimum, double maximum) { return std::min(1.0, (maximum - minimum) * 0.025); }

pc::PointStyle SeriesPointerStyle(int n)
{
    // ((n % 7) + 7) % 7 folds a negative n into 0..6, so -1 maps to 6, the diagonal cross.
    switch (((n % 7) + 7) % 7) {
    case 1: return pc::PointStyle::Rectangle;
    case 2: return pc::PointStyle::Triangle;
    case 3: return pc::PointStyle::Cross;
    case 4: return pc::PointStyle::Star;
    case 5: return pc::PointStyle::DownTriangle;
    case 6: return pc::PointStyle::DiagonalCross;
    default: return pc::PointStyle::Circle;
    }
}

std::vector<pc::Series> exchangedSeries(const std::vector<pc::Series>& series)
{
    std::vector<pc::Series> result;
    if (series.empty()) return result;
    // The first series sets the number of new series. Values beyond a shorter series, and values
    // that are not finite, become 0.
    const std::size_t points = series.front().points.size();
    std::vector<QColor> colors;
    for (const pc::Series& s : series) colors.push_back(s.color);
    for (std::size_t p = 0; p < points; ++p) {
        pc::Series s = newBarSeries(series.front().points[p].label);
        // colors already holds the old series' colours, so new series p is noted at index
        // series.size() + p. The final loop gives new series i the colour at index i, which is an
        // old series' colour while i is below the old count.
        s.color = seriesColor(series.size() + p);
        colors.push_back(s.color);
        for (std::size_t k = 0; k < series.size(); ++k) {
            const double value =
                p < series[k].points.size() && std::isfinite(series[k].points[p].y) ? series[k].points[p].y : 0.0;
            s.add(static_cast<double>(k), value, series[k].title);
        }
        result.push_back(std::move(s));
    }
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i].color = colors[i];
        result[i].lineColor = colors[i];
    }
    return result;
}

} // namespace session
