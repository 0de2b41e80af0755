#pragma once
// DendrogramWindow: the window "Dendrogram & Concept maps". The user clusters the
// keywords (or categories) or the cases of the last count and looks at the
// result: the options, the dendrogram, the concept maps, a proximity table
// and plot for one item, and the statistics of the clustering. Turning to a
// result page repeats the count when it is stale and clusters when no
// clustering is current; the pages read the clustering's exchange files.
//
// What the window needs of the main window goes through DendrogramHost, so
// that it is built and tested on its own.

#include "analysis/ClusterEngine.h"
#include "analysis/MultidimensionalScaling.h"
#include "app/cluster/ConceptMapPage.h"
#include "app/cluster/DendrogramDrawing.h"
#include "app/common/OwnRun.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"

#include <QColor>
#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QMenu;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolButton;
namespace widgets {
class PictureControl;
}
class TN_StringList;

namespace app {

class ClusterStatisticsModel;
class PrintSave;

class DendrogramHost {
public:
    virtual ~DendrogramHost() = default;
    // The keyword list and the per-case data of the last count (nullptr when
    // the count kept none).
    virtual const TN_StringList& keywordList() const = 0;
    virtual const analysis::CaseWordsSource* caseData() const = 0;
    // Repeats the count for the first text field (the results are stale).
    virtual void recount() = 0;
    // The number of the count the lists above come from (it changes with
    // every count, so a clustering made from an earlier one is known).
    virtual std::uint64_t countNumber() const { return 0; }
    // Printing of grids and pictures, saving of pictures.
    virtual PrintSave& printSave() = 0;

    // The fields offered as case labels, after "<none>".
    virtual std::vector<std::string> caseLabelFields() const { return {}; }
    // The label of a case: the value label of the field's value in the record.
    virtual std::string caseLabel(std::int64_t record, const std::string& field) const;
    // Loads the description of a field chosen as case label.
    virtual void loadVariableInfo(const std::string& /*field*/) {}
    // The dictionary entries (item text: category; column 1: weight) and the
    // folder of the current dictionary.
    virtual const TN_StringList* dictionaryEntries() const { return nullptr; }
    virtual std::filesystem::path dictionaryFolder() const { return {}; }
    // Saves a grid (the export's grid saving); by default as tab-separated text.
    virtual void saveTable(const std::string& title, const QAbstractItemModel& grid);
    // Where the exchange files go.
    virtual analysis::ClusterFolders folders() const { return analysis::ClusterFolders::standard(); }
};

class DendrogramWindow : public QDialog,
                         public engine::OptionsBinding,
                         public engine::ProgressMeter,
                         private ConceptMapHost {
public:
    enum Page { OptionsPage = 0, DendrogramPage, Map2DPage, Map3DPage, ProximityPage, StatisticsPage };

    explicit DendrogramWindow(DendrogramHost& host, engine::RunControl& control = engine::runControl(),
                              QWidget* parent = nullptr);
    ~DendrogramWindow() override;

    // The main window's tree button: closes the window when shown, lets the
    // next run choose the number of clusters, and shows the window with
    // every result stale.
    void TreeButtonClick();

    // Clustering state (read by the output dialog and the report).
    analysis::ClusterState& clusterState() { return state_; }
    bool ClusterValid() const { return state_.ClusterValid; }
    bool MapValid() const { return state_.MapValid; }
    bool Map3DValid() const { return map3DValid_; }
    int MapClusterCount() const { return mapClusterCount_; }
    // A scaling is running (it holds the program's busy state): the window
    // cannot be closed.
    bool computing() const { return maps_.scaling.running(); }

    // The report's dendrogram section: clusters first (with the window's
    // choices) when no clustering is current, then appends the tree drawn
    // with characters to the report file.
    bool DendrogramToReport(const std::filesystem::path& reportFile);
    // The same section's lines (under the report's " Dendrogram" heading):
    // clusters first when no clustering is current; empty when none can be made.
    std::vector<std::string> DendrogramSection();
    // Called by the scaling with a "... Seed: n" line.
    void AddSeedHistory(const std::string& line) override;

    // Takes part in the loads and saves of `settings` until this window is
    // destroyed (or bound to other settings).
    void bindOptions(engine::Settings& settings);

    // engine::OptionsBinding
    void controlsToOptions(engine::Options& o) const override;
    void optionsToControls(const engine::Options& o) override;
    // engine::ProgressMeter (meter)
    void showMeter(bool visible, int percent) override;

    // ---- handlers -------------------------------------------------------------
    void pageChanged(int page);
    void FormActivate();
    void OKBtnClick();
    void ClusterWordClick();
    void OccIndicatorChange();
    void WindowWordChange();
    void CoefficientChange();
    void VarListChange();
    void WidthDendrogramChange();
    void ToleranceValueChange();
    void SeedHistoryDblClick();
    void SetOptions();
    void PaintDendrogram(bool fromSpin);
    void redrawDendrogram(); // redraws the dendrogram
    void FontSizeChange();
    void PrintDendoClick();
    void saveTreeImage();
    void saveClustersAsDictionary();
    void TheWordListChange();
    void SaveBtnClick();
    void PrintBtnClick();
    void MatrixTypeChange();
    void printStatistics();
    void saveStatistics();
    // concept maps: both drawn again; the window's controls locked (false)
    // while a map is computed
    void DisplayMDS() override;
    void SetAllButtons(bool value) override;

    // Opens the chart options on a map; set by the program (the long-lived
    // options dialog). Until it is set the two options buttons are disabled.
    void setChartOptions(const ChartOptionsOpener& open);
    // The two maps, for the chart options.
    ConceptMapCharts mapCharts() const;

    // The scaling's data and results.
    const analysis::Dissimilarities& mapDissimilarity() const { return maps_.dissimilarity; }
    const analysis::Configuration* config2D() const { return map2D_->configuration(); }
    const analysis::Configuration* config3D() const { return map3D_->configuration(); }
    analysis::Configuration* config3D() { return map3D_->configuration(); }
    // The largest radius of the 2D map as last drawn.
    double maxRadius() const { return map2D_->maxRadius(); }
    // The R² point steps over the whole run.
    std::int32_t moveCount() const { return maps_.moveCount; }
    // The random start's generator (a test may read its seed).
    analysis::MapRandom& mapRandom() { return maps_.random; }

    // What the window holds of the last clustering.
    const std::vector<std::string>& itemLabels() const override { return labels_; }
    const std::vector<int>& itemClusters() const override { return itemCluster_; }
    const DendrogramLayout* treeLayout() const { return layout_.get(); }
    QStandardItemModel& coocModel() const { return *coocModel_; }
    ClusterStatisticsModel& statisticsModel() const { return *statistics_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildOptionsPage(QWidget* page);
    void buildDendrogramPage(QWidget* page);
    void buildProximityPage(QWidget* page);
    void buildStatisticsPage(QWidget* page);
    void nameControls();
    // ConceptMapHost
    ConceptMapData& mapData() override { return maps_; }
    analysis::MapOptions scalingOptions() const override;
    void showStatus(const std::string& text, bool paintNow) override;
    void clusterCountChosen(int count) override;
    void stopRotation() override;
    bool mapShown(MapDimension dimension) const override;
    PrintSave& printSave() override;
    void closeWindow() override { OKBtnClick(); }
    // Clusters with the current options; true when the files are current.
    bool runClustering();
    void ReadMatrix();
    void SetMDSColor();
    void CloseWindow();
    void mapsStale();
    void showTreeSlice();
    void drawScale(QPainter& painter);
    // The window's reader of "CROSS.DAT", opened on first use.
    std::shared_ptr<analysis::CrossDatFile> crossFile();
    // WindowWord and its label follow the Occurrence choice.
    void followOccurrence();
    void fillCaseLabelFields();
    // The Occurrence and Index choices.
    analysis::OccurrenceChoice occurrence() const;
    analysis::CoefficientChoice coefficient() const;
    std::string occurrenceText() const;
    std::string coefficientText() const;
    // The picture's scale shows the similarity index (`Leaves`).
    bool similarityScale() const;
    // The field that labels the cases (`VarList`); empty for "<none>".
    std::string caseLabelField() const;
    QImage wholeTree() const;

    DendrogramHost& host_;
    engine::RunControl& control_;
    engine::Settings* boundSettings_ = nullptr; // unbound on destruction
    analysis::ClusterState state_;
    bool map3DValid_ = false;
    std::uint64_t clusteredCount_ = 0; // the host's count the last clustering read
    int mapClusterCount_ = 0;
    // LabelList: the item labels (item order) and the merge steps; the leaf
    // order of the tree (item numbers).
    std::vector<std::string> labels_;
    std::vector<std::pair<int, int>> merges_;
    std::vector<int> leafOrder_;
    std::vector<int> itemCluster_;
    std::unique_ptr<DendrogramLayout> layout_;
    std::shared_ptr<analysis::CrossDatFile> cross_; // "CROSS.DAT" of the current clustering
    std::unique_ptr<QStandardItemModel> coocModel_;
    std::unique_ptr<ClusterStatisticsModel> statistics_;
    // Concept maps: what both share, and the two pages (children of the window)
    ConceptMapData maps_;
    ConceptMapPage* map2D_ = nullptr;
    ConceptMapPage* map3D_ = nullptr;
    bool displaying_ = false;
    bool displayAgain_ = false;

    // ---- controls ---------------------------------------------------------------
    QTabWidget* pageTabs = nullptr;
    // Options page
    QRadioButton* ClusterWord = nullptr;
    QRadioButton* ClusterRecords = nullptr;
    QWidget* WordClusterPanel = nullptr;
    QWidget* RecordClusterPanel = nullptr;
    QComboBox* OccIndicator = nullptr;
    QSpinBox* WindowWord = nullptr;
    QLabel* WindowWordLabel = nullptr;
    QComboBox* Coefficient = nullptr;
    QComboBox* VarList = nullptr;
    QSpinBox* WidthDendrogram = nullptr;
    QCheckBox* Animation = nullptr;
    QCheckBox* OptRSQ = nullptr;
    QSpinBox* ToleranceValue = nullptr;
    QLineEdit* ToleranceV = nullptr;
    QSpinBox* MaxIterations = nullptr;
    QRadioButton* Classic = nullptr;
    QRadioButton* RandomLocation = nullptr;
    QLabel* SeedLabel = nullptr;
    QSpinBox* RandomSeed = nullptr;
    QListWidget* SeedHistory = nullptr;
    QCheckBox* NewAlgorithm = nullptr;
    // Dendrogram page
    QSpinBox* treeClusterCount = nullptr;
    QComboBox* Leaves = nullptr;
    QSpinBox* FontSize = nullptr;
    QToolButton* DZoomIn = nullptr;
    QToolButton* DZoomOut = nullptr;
    QPushButton* saveClustersButton = nullptr;
    QPushButton* saveTreeImageButton = nullptr;
    QPushButton* PrintDendo = nullptr;
    QWidget* treePanel = nullptr;
    widgets::PictureControl* WTree = nullptr;
    QScrollBar* TreeScroll = nullptr;
    // Proximity page
    QComboBox* TheWordList = nullptr;
    QTabWidget* proximityViews = nullptr;
    QWidget* CoocScale = nullptr;
    QSpinBox* ScaleMult = nullptr;
    QPlainTextEdit* CoocMemo = nullptr;
    QTableView* CoocGrid = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    // Statistics page
    QComboBox* MatrixType = nullptr;
    QLabel* MatrixTypeLabel = nullptr;
    QTableView* CGrid = nullptr;
    // Status bar
    QLabel* InfoPanel = nullptr;
    QProgressBar* meter = nullptr;
    QPushButton* RsqBtn = nullptr; // the 2D page's "RSQ" button
    QPushButton* RSQ = nullptr;    // the 3D page's
};

} // namespace app
