/*
 * Fits a chart onto a printed page: logicalSize chooses the size the chart is painted at,
 * chartPageRect finds its place on the page inside the margins, and paintChartPage scales the
 * painter so that size fills that place. printChart paints one page at once, while previewChart
 * repaints the same page each time the preview dialog asks for it.
 */
#include "widgets/ChartPrint.h"

#include "platform/Prompter.h"
#include "widgets/ChartStyle.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

using namespace platform;

namespace widgets::chart {

namespace {

// A widget under 100 pixels in either dimension, such as one never shown, is painted at 800 by 600
// instead.
QSize logicalSize(const ChartView& chart)
{
    const QSize size = chart.size();
    return size.width() < 100 || size.height() < 100 ? QSize(800, 600) : size;
}

} // namespace

QRectF chartPageRect(QSizeF page, QSize chart, const ChartPrintSettings& settings)
{
    // Margins are a percent of each page dimension, on each side; a 1000 by 800 page at 5 gives 50
    // and 40, leaving a 900 by 720 area.
    const double mx = page.width() * settings.marginPercent / 100.0;
    const double my = page.height() * settings.marginPercent / 100.0;
    QRectF area(mx, my, std::max(1.0, page.width() - 2 * mx), std::max(1.0, page.height() - 2 * my));
    if (settings.proportional && !chart.isEmpty()) {
        // The smaller ratio keeps the chart whole; 800 by 600 into 900 by 720 gives k = min(1.125,
        // 1.2) = 1.125, so 900 by 675 at the area's top-left.
        const double k = std::min(area.width() / chart.width(), area.height() / chart.height());
        const QSizeF fitted(chart.width() * k, chart.height() * k);
        area = QRectF(area.topLeft(), fitted);
    }
    return area;
}

void paintChartPage(QPainter& painter, QSizeF page, const ChartView& chart, const ChartPrintSettings& settings)
{
    const QSize size = logicalSize(chart);
    const QRectF target = chartPageRect(page, size, settings);
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / size.width(), target.height() / size.height());
    chart.paintChart(painter, QRect(QPoint(0, 0), size));
    painter.restore();
}

bool printChart(const ChartView& chart, QPrinter& printer, const ChartPrintSettings& settings)
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    paintChartPage(painter, printer.pageLayout().paintRectPixels(printer.resolution()).size(), chart, settings);
    return painter.end();
}

int previewChart(const ChartView& chart, QPrinter& printer, const ChartPrintSettings& settings)
{
    QPrintPreviewDialog dialog(&printer);
    // The lambda holds chart and settings by reference, which stay valid because the dialog runs
    // modally inside this call.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        QPainter painter(target);
        paintChartPage(painter, target->pageLayout().paintRectPixels(target->resolution()).size(), chart, settings);
    });
    return prompter().runModal(dialog);
}

} // namespace widgets::chart
