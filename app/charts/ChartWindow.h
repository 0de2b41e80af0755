#pragma once
// The "Chart" window: the selected rows of the crosstab as a bar or a line
// chart, flat or in 3D (turned with the mouse), with the series and the
// categories exchanged on request; copied, printed, saved as a picture or a
// chart file (".LKX", platform/ChartFile.h) and opened again. One window
// lives for the whole run; each use starts from a chart without series and
// ends by removing them.

#include "app/common/DialogResult.h"
#include "session/ChartRows.h"
#include "widgets/ChartBars.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QPrinter;
class QPushButton;
class QRadioButton;
class QWidget;

namespace app {

// Asks for a file (chart file, bitmap, metafile) and saves the chart: ".LKX"
// as a chart file, ".BMP" as a bitmap, ".WMF"/".EMF" as a vector picture
// (SVG, as every metafile the program writes), other picture names by their
// extension. The chosen type's extension is added to a name without one.
// `folder` is where the dialog starts and receives the chosen file's folder.
// False when cancelled or failed (a failure is reported; no file is left).
bool SaveChartToDisk(const widgets::chart::ChartBars& Chart, std::string& folder);

class ChartWindow : public QDialog {
    Q_OBJECT

public:
    explicit ChartWindow(QWidget* parent = nullptr);
    ~ChartWindow() override;

    // Charts the rows (steps of the crosstab's "Chart selected rows"), shows
    // the window modally and removes the series afterwards, also when a cell
    // cannot be read (std::runtime_error after the clean-up). Returns how the
    // window was closed.
    DialogResult ChartTheRows(const session::ChartRowsInput& rows);
    // Removes every series; the bottom axis goes back to automatic.
    void ClearChart();

    void FormActivate();
    void AsBarChartClick();
    void AsLineChartClick();
    void View3DClick();
    void SwitchClick();
    void openChart();    // Open chart
    void saveChart();    // Save chart
    void HelpBtnClick(); // Print chart
    void editChart();    // Edit chart
    void CopyChartClick();
    void copyAsBitmap();
    void copyAsVector();
    void OKBtnClick();
    void BarChartMouseDown(QPoint at);
    void BarChartMouseMove(QPoint at);
    void BarChartMouseUp(QPoint at);

    // Where the open and save dialogs start.
    std::string ChartFolder;
    QPrinter& printer();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The chart's least size (room for the title, the legend, the axis titles
    // and a plot whose value labels stand apart), and the plot's least height
    // beside a legend of many rows.
    static constexpr QSize LeastChart{400, 300};
    static constexpr int LeastPlotHeight = 150;
    void fitLegend();

    void copyChart(bool asVector);

    // Turning with the mouse.
    QPoint pressedAt_;
    int pressedRotation_ = 0;
    int pressedElevation_ = 0;
    bool turning_ = false;
    std::unique_ptr<QPrinter> printer_;

    QWidget* buttonBar = nullptr;
    QRadioButton* AsBarChart = nullptr;
    QRadioButton* AsLineChart = nullptr;
    QPushButton* openButton = nullptr; // Open chart
    QPushButton* saveButton = nullptr; // Save chart
    QPushButton* HelpBtn = nullptr;    // Print chart
    QPushButton* Switch = nullptr;     // Exchange variables
    QPushButton* View3D = nullptr;     // 3D View (stays down)
    QPushButton* editButton = nullptr; // Edit chart
    QPushButton* CopyChart = nullptr;
    QPushButton* OKBtn = nullptr;
    widgets::chart::ChartBars* BarChart = nullptr;
    QMenu* copyMenu = nullptr;
    QAction* copyAsBitmapAction = nullptr;
    QAction* copyAsVectorAction = nullptr;
};

} // namespace app
