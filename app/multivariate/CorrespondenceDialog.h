#pragma once
// The correspondence-analysis dialog of the Crosstab page: on its first
// activation it analyses the keyword-by-group table shown on the page, writes
// the eigenvalues and the coordinates of the groups and of the keywords into
// its report memo, and draws the keywords and groups on a 2D map (any two of
// the first three axes) and on a 3D map that turns by mouse drag or swings
// to and fro by itself.

#include "analysis/CorrespondenceAnalysis.h"
#include "app/common/OwnRun.h"
#include "app/common/PrintSave.h"
#include "engine/RunControl.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace analysis {
class CrosstabMatrix;
}

namespace app {
class ChartOptionsDialog;
}

namespace widgets::chart {
class ChartScatter2D;
class ChartPoints3D;
class ChartView;
} // namespace widgets::chart

namespace app {

class CorrespondenceDialog : public QDialog {
    Q_OBJECT

public:
    // `table` (keywords by groups) must outlive the dialog; `groupLabels`
    // names its columns. The maps' look is kept in `settingsFile` (the global
    // settings file; none when empty), sections [Correspondence map2D] and
    // [Correspondence map3D]. The analysis holds `programRun` busy while it
    // runs and does not start while another run holds it.
    CorrespondenceDialog(const analysis::CrosstabMatrix& table, std::vector<std::string> groupLabels,
                         QWidget* parent = nullptr, std::filesystem::path settingsFile = {},
                         engine::RunControl& programRun = engine::runControl());
    ~CorrespondenceDialog() override;

    // The whole analysis: the report, then the maps.
    void runAnalysis();
    // The analysis is running.
    bool running() const { return run_.running(); }

    // ---- the maps --------------------------------------------------------------
    // The points of the 2D map for the pair of axes chosen (Cat2D, Group2D).
    void Redraw2D();
    // The points of the 3D map (Cat3D, Group3D) and the axes through the origin.
    void Redraw3D();
    // The 2D map's range: the extremes of the last Redraw2D, widened by a tenth.
    void Rescale2D();
    void WhichAxisChange();
    void Zoom2DBtnClick();
    void Resize2DClick();
    void Zoom3DBtnClick();
    void resetZoom3D();
    void RotateBtnClick();
    void viewWallsClick(); // the walls
    void AnimateBtnClick();
    void copyAsBitmap();
    void copyAsVector();
    void print2DMap(); // print the 2D map
    void print3DMap(); // print the 3D map
    void save2DMap();  // save the 2D map
    void save3DMap();  // save the 3D map
    // "Edit chart": the chart options of the 2D or 3D map, and from their
    // "Advance editing" the series editor.
    void EditChartBtnClick();
    void EditChartBtn2Click();
    void PrintDendoClick();
    // Saves the report as a text file.
    void SaveStatsClick();

    const analysis::CorrespondenceResult& result() const { return result_; }
    // Options of the analysis (tests choose the keyword coordinates' method).
    analysis::CorrespondenceOptions options;
    // The extremes of the points on the 2D map.
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;

    // The series of the maps.
    enum Series2D { CrossLine1, CrossLine2, Series1, Series2 };
    enum Series3D { Point3DSeries1, Series3, Series4 };

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    class Progress;

    void build2DPage();
    void build3DPage();
    void buildStatisticsPage();
    // The red lines of the 2D map for its current range: the cross through
    // the origin, or with one axis the diagonal and a short line across it.
    void updateCrossLines();
    widgets::chart::ChartView* currentChart() const;
    void printChart(widgets::chart::ChartView& chart);
    void closeDialog();
    void editChart(const std::string& name);

    const analysis::CrosstabMatrix& table_;
    std::vector<std::string> groupLabels_;
    analysis::CorrespondenceResult result_;
    // The points' masses (shares of the table's total): keywords, groups.
    std::vector<double> keywordMass_;
    std::vector<double> groupMass_;
    engine::RunControl control_; // the dialog's own meter and Stop button
    engine::RunControl& programRun_;
    OwnRun run_;
    std::unique_ptr<Progress> progress_;
    PrintSave print_;
    bool FirstActivation = true;
    bool closeAsked_ = false;

    // The controls.
    QTabWidget* pageTabs = nullptr;
    // Page 0: the 2D map.
    QWidget* Map2DPage = nullptr;
    widgets::chart::ChartScatter2D* map2D = nullptr;
    QToolButton* Zoom2DBtn = nullptr;
    QPushButton* Resize2D = nullptr;
    QLabel* AxisLabel = nullptr;
    QComboBox* WhichAxis = nullptr;
    QCheckBox* Cat2D = nullptr;
    QCheckBox* Group2D = nullptr;
    QPushButton* CopyChart = nullptr;
    QPushButton* save2DButton = nullptr;
    QPushButton* EditChartBtn = nullptr;
    QPushButton* print2DButton = nullptr;
    QPushButton* close2DButton = nullptr;
    // Page 1: the 3D map.
    QWidget* Map3DPage = nullptr;
    widgets::chart::ChartPoints3D* map3D = nullptr;
    QToolButton* Zoom3DBtn = nullptr;
    QPushButton* resetZoom3DButton = nullptr;
    QToolButton* ViewWalls = nullptr;
    QToolButton* RotateBtn = nullptr;
    QToolButton* AnimateBtn = nullptr;
    QCheckBox* Cat3D = nullptr;
    QCheckBox* Group3D = nullptr;
    QPushButton* CopyChart2 = nullptr;
    QPushButton* save3DButton = nullptr;
    QPushButton* EditChartBtn2 = nullptr;
    QPushButton* print3DButton = nullptr;
    QPushButton* close3DButton = nullptr;
    // Page 2: the report.
    QWidget* StatisticsPage = nullptr;
    QPlainTextEdit* reportText = nullptr;
    QPushButton* PrintDendo = nullptr;
    QPushButton* SaveStats = nullptr;
    QPushButton* OKBtn = nullptr;
    // The maps' chart options.
    ChartOptionsDialog* ChartOptions = nullptr;
    QMenu* copyMenu = nullptr;
    // The run's meter and Stop button.
    QProgressBar* Gauge = nullptr;
    QPushButton* StopBtn = nullptr;
};

} // namespace app
