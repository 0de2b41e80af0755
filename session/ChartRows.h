#pragma once
// What the chart window shows, worked out without a window: the series made
// from the selected rows of the crosstab, the left axis's scale, the
// exchange of series and categories, the line chart's margin and markers.

#include "analysis/CrosstabBuilder.h"
#include "platform/ChartData.h"

#include <optional>
#include <string>
#include <vector>

namespace session {

// One selected crosstab row: its keyword and the texts of its charted cells.
struct ChartRow {
    QString keyword;
    std::vector<QString> cells;
};

struct ChartRowsInput {
    std::vector<QString> headers; // the charted columns' headers
    std::vector<ChartRow> rows;
    QString displayStat; // the cell display's caption: "Count", "Row percent", ...
    analysis::CellDisplay display = analysis::CellDisplay::Count;
    bool caseOccurrence = false;
    QString crossWith;
};

struct ChartRows {
    QString title;       // "Count of frequency by SEX"
    QString leftTitle;   // the cell display
    QString bottomTitle; // the column variable
    QString rightTitle;  // "Categories"
    std::vector<platform::chart::Series> series;
    double largest = 0;  // the largest value (0 when none is above 0)
    QString labelFormat; // the left axis labels ("%" after the number unless counts)
};

// A cell as a value: the first "%" is dropped, an empty cell is 0; otherwise
// the whole text must be a number (std::nullopt when it is not).
std::optional<double> chartCellValue(QString text);

// The series of the rows, one bar series per row (depth 40, marks hidden but
// set up to show the value). Throws std::runtime_error naming the cell when a
// cell is not a number.
ChartRows chartRows(const ChartRowsInput& input);

// The left axis for the largest value: maximum = largest x 1.1; increment 0.2
// below 2, 0.5 below 5, else largest x 1.1 x 0.1 rounded (halves to even).
struct AxisScale {
    double maximum = 0;
    double increment = 0;
};
AxisScale leftAxisScale(double largest);

// The margin added on each side of a line chart's bottom axis: 2.5 % of its
// span, at most 1.
double lineChartMargin(double minimum, double maximum);

// The marker of the line series at position n (from 1): n mod 7 = 1 rectangle,
// 2 triangle, 3 cross, 4 star, 5 down triangle, 6 diagonal cross, 0 circle.
platform::chart::PointStyle SeriesPointerStyle(int n);

// A new bar series with the chart window's marks.
platform::chart::Series newBarSeries(const QString& title);

// Series and categories exchanged: one new bar series per point of the first
// series, titled with that point's label, holding each old series' value at
// that point labelled with the old series' title (a missing value counts 0).
// Colours by position: the colours of all series, old and new (each new one
// as it got when added after the old ones), are noted in chart order, and
// new series i takes the colour noted at position i. No series, or a first
// series without points: nothing to exchange (empty).
std::vector<platform::chart::Series> exchangedSeries(const std::vector<platform::chart::Series>& series);

// The colour a new series at position i (0-based) gets.
QColor seriesColor(std::size_t i);

} // namespace session
