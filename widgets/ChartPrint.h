#pragma once
// Printing of a chart: the chart is painted at its size on screen and scaled
// onto the page inside margins given in percent of the page, stretched to the
// page or keeping its proportions. The preview goes through the prompter, so a
// test can answer it.

#include <QRectF>
#include <QSize>

class QPainter;
class QPrinter;

namespace widgets::chart {

class ChartView;

struct ChartPrintSettings {
    double marginPercent = 5;  // on each side
    bool proportional = false; // keep the chart's proportions on the page
};

// The rectangle the chart takes on a page of `page` (device pixels).
QRectF chartPageRect(QSizeF page, QSize chart, const ChartPrintSettings& settings);
// Paints the chart on one page of the painter's device of size `page`.
void paintChartPage(QPainter& painter, QSizeF page, const ChartView& chart, const ChartPrintSettings& settings);
// Prints the chart at once on `printer` (one page). False when the printer
// could not be started.
bool printChart(const ChartView& chart, QPrinter& printer, const ChartPrintSettings& settings = {});
// Shows the print preview of the chart (modal, through the prompter); the
// user prints from there. Returns the dialog's result.
int previewChart(const ChartView& chart, QPrinter& printer, const ChartPrintSettings& settings = {});

} // namespace widgets::chart
