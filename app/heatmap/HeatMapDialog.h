#pragma once
// The heat-map dialog of the Crosstab page: the crosstab as a grid of
// coloured cells (each the keyword's share of the column's cases or words),
// rows and columns clustered and ordered by their trees, which stand beside
// the grid with their leaves on its rows and columns; the colour scheme, the
// legend and the scale; the two dendrogram pages; the similarity matrices and
// the clustering steps; saving and printing; the list of hits of selected
// cells. Its settings live in the global settings file.

#include "analysis/CrosstabMatrix.h"
#include "analysis/HeatMap.h"
#include "app/cluster/DendrogramDrawing.h"
#include "engine/Options.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSlider;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;
class QPushButton;
namespace widgets {
class PictureControl;
}
class TN_StringList;

namespace engine {
class CaseData;
class RunControl;
class VariableInfos;
} // namespace engine
namespace platform {
class DbfTable;
}
namespace app {
class PrintSave;
class HeatGridView;
class HeatTreeBand;
class HeatLegendView;
class HeatmapScaleDialog;

// What the heat map reads from the main window.
struct HeatMapSource {
    analysis::CrosstabMatrix table;   // keywords by columns, as shown on the Crosstab page
    std::vector<std::string> headers; // the column headers as shown
    bool caseOccurrence = false;      // "Case occurrence"; otherwise "Keyword frequency"
    analysis::CrossKind kind = analysis::CrossKind::Variable;
    int variable = 0;          // the crossed variable (Variable)
    std::string crossWithText; // the "With:" text (the variable's name, or "<variables>")
    // The hits: the per-case data of the last count and the data table.
    const engine::CaseData* caseData = nullptr;
    platform::DbfTable* dataTable = nullptr;
    engine::Options options;             // for the record text and the case sensitivity
    std::vector<std::string> textFields; // the text fields' names
    const engine::VariableInfos* variables = nullptr;
    TN_StringList* keywordList = nullptr; // re-sorted by "Sort by:"
    PrintSave* printSave = nullptr;
    std::filesystem::path globalIni;   // the settings file; empty: no settings
    engine::RunControl* run = nullptr; // the main window's meter and status line
    // The program's scale limits dialog; the map makes its own when none.
    HeatmapScaleDialog* scaleDialog = nullptr;
};

// The order of the rows when they are not clustered ("Sort by:").
enum class RowOrder { Keyword, Frequency, CaseOccurrence, DictionaryOrder };

class HeatMapDialog : public QDialog {
    Q_OBJECT

public:
    explicit HeatMapDialog(HeatMapSource source, QWidget* parent = nullptr);
    ~HeatMapDialog() override;

    // The percent grid, both clusterings, the displays, the settings and the
    // legend (what the Heat map button does before showing the dialog). Throws
    // std::runtime_error, naming the cell, when the table cannot be drawn.
    void Build();

    // --- data ---------------------------------------------------------------------
    void RunClusterClick();
    void ShowStat();
    // Cluster numbers of the rows or columns for a cut into `count` clusters.
    void SetClusterColor(bool rows, int count);
    void ClusterRowClick();
    void ClusterColClick();
    void SortOrderChange();

    // --- display ------------------------------------------------------------------
    void UpdateLegend();
    void ResizeGrid();
    void DrawLeftTree();
    void DrawTopTree();
    void RedrawTree();
    void RedrawTreeGroup();
    void Initialize();
    void MaxValChange();
    void MinValChange();
    void setLimitsClick(); // "Set limits..."
    // The picture of the map with its trees and headers.
    QImage MapPicture() const;
    void SaveBtnClick();
    void PrintBtnClick();
    void ShowHits();
    void ZoomInClick();  // a point larger
    void ZoomOutClick(); // a point smaller
    void WZoom(int delta);
    void GZoom(int delta);

    // --- state, for the tests -------------------------------------------------------
    const analysis::HeatPercentGrid& percents() const { return percents_; }
    const analysis::HeatClustering& rowClustering() const { return rows_; }
    const analysis::HeatClustering& columnClustering() const { return columns_; }
    const std::vector<int>& rowOrder() const { return rowOrder_; }
    const std::vector<int>& columnOrder() const { return columnOrder_; }
    const std::vector<int>& rowClusters() const { return rowNumbers_; }
    const std::vector<int>& columnClusters() const { return columnNumbers_; }
    const analysis::HeatLegend& legend() const { return legend_; }
    const std::vector<std::array<std::string, 4>>& statistics() const { return stat_; }
    double HeatDataMin = 0;
    double HeatDataMax = 0;
    // The cells selected on the map: rows and columns of the table (from 0).
    std::vector<int> selectedRows() const;
    std::vector<int> selectedColumns() const;
    void selectCells(int firstPosition, int firstColumnPosition, int lastPosition, int lastColumnPosition);
    // A message of a drawing failure waits here until the paint is over.
    void reportDrawingFailure(const std::string& text);

    // What the map's own views draw with.
    int colorScheme() const;      // the "Colors:" choice
    bool clustersRows() const;    // "Clustering of rows"
    bool clustersColumns() const; // "Clustering of columns"
    // The ends of the colour scale ("Minimum:", "Maximum:"), in per cent of
    // the data range.
    int scaleBottom() const;
    int scaleTop() const;

    // The dendrogram layouts drawn on the pages (the trees beside the grid are
    // drawn from them).
    const DendrogramLayout& rowLayout() const { return rowLayout_; }
    const DendrogramLayout& columnLayout() const { return columnLayout_; }
    int RowLabelWidth = 0;
    int ColumnLabelWidth = 0;

    const HeatMapSource& source() const { return source_; }
    int fontSize() const;

private:
    void buildMapPage();
    void buildDendrogramPage(bool rows);
    void buildStatPage();
    void clusterCountChanged(bool rows, int value);
    void repaintMap();
    void readSettings();
    void writeSettings();
    DendrogramInput dendrogramInput(bool rows) const;
    void saveStatGrid();
    void status(const std::string& text);
    void progress(int percent);
    void printStatGrid();

    HeatMapSource source_;
    analysis::HeatPercentGrid percents_;
    analysis::HeatClustering rows_;
    analysis::HeatClustering columns_;
    std::vector<int> rowOrder_;
    std::vector<int> columnOrder_;
    std::vector<int> rowNumbers_;
    std::vector<int> columnNumbers_;
    analysis::HeatLegend legend_;
    std::vector<std::array<std::string, 4>> stat_;
    DendrogramLayout rowLayout_;
    DendrogramLayout columnLayout_;
    bool HeatInitialising = true;
    bool built_ = false;
    bool syncing_ = false;
    int gridFilter_ = 1;
    int shownProgress_ = -1;
    std::optional<std::string> pendingFailure_;
    std::unique_ptr<HeatmapScaleDialog> ownScaleDlg_;

    // The controls.
    QTabWidget* Notebook = nullptr;
    // The map page.
    QToolButton* ZoomIn = nullptr;        // hint "Zoom out": larger
    QToolButton* zoomOutButton = nullptr; // hint "Zoom in": smaller
    QPushButton* GetKwic = nullptr;
    QToolButton* PrintBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* CloseBtn = nullptr;
    QComboBox* ColorScheme = nullptr;
    QSlider* MinVal = nullptr;
    QSlider* MaxVal = nullptr;
    HeatLegendView* Legend = nullptr;
    QPushButton* setLimitsButton = nullptr;
    QCheckBox* ClusterRow = nullptr;
    QLabel* sortOrderLabel = nullptr;
    QComboBox* SortOrder = nullptr;
    QLabel* rowClustersLabel = nullptr;
    QSpinBox* NbW = nullptr;
    QCheckBox* ClusterCol = nullptr;
    QLabel* columnClustersLabel = nullptr;
    QSpinBox* NbG = nullptr;
    QSplitter* topTreeSplitter = nullptr;
    QSplitter* leftTreeSplitter = nullptr;
    HeatTreeBand* TopTree = nullptr;
    HeatTreeBand* LeftTree = nullptr;
    HeatGridView* HeatGrid = nullptr;
    // The keyword dendrogram page.
    QWidget* WordPage = nullptr;
    QSpinBox* WNbCluster = nullptr;
    QComboBox* WLeaves = nullptr;
    QSpinBox* WFontSize = nullptr;
    QToolButton* WZoomIn = nullptr;
    QToolButton* WZoomOut = nullptr;
    QToolButton* printWordTreeButton = nullptr; // print
    QToolButton* saveWordTreeButton = nullptr;  // save
    widgets::PictureControl* WTree = nullptr;
    // The group dendrogram page.
    QWidget* GroupPage = nullptr;
    QSpinBox* GNbCluster = nullptr;
    QComboBox* GLeaves = nullptr;
    QSpinBox* GFontSize = nullptr;
    QToolButton* GZoomIn = nullptr;
    QToolButton* GZoomOut = nullptr;
    QToolButton* printGroupTreeButton = nullptr; // print
    QToolButton* saveGroupTreeButton = nullptr;  // save
    widgets::PictureControl* GTree = nullptr;
    // The statistics page.
    QTabWidget* StatPages = nullptr;
    QWidget* GroupStatPage = nullptr;
    QTableView* WordGrid = nullptr;
    QTableView* GroupGrid = nullptr;
    QTableView* StatGrid = nullptr;
    QToolButton* printStatisticsButton = nullptr; // print
    QToolButton* saveStatisticsButton = nullptr;  // save
};

} // namespace app
