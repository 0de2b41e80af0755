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
#include "app/charts/ChartOptionsDialog.h"
#include "app/cluster/DendrogramDrawing.h"
#include "app/common/OwnRun.h"
#include "analysis/MultidimensionalScaling.h"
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
class QDial;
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
class PictureControl;
class TN_StringList;

namespace platform::chart {
class ChartScatter2D;
class ChartPoints3D;
} // namespace platform::chart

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

class DendrogramWindow : public QDialog, public engine::OptionsBinding, public engine::ProgressMeter {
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
    bool computing() const { return scaling_.running(); }

    // The report's dendrogram section: clusters first (with the window's
    // choices) when no clustering is current, then appends the tree drawn
    // with characters to the report file.
    bool DendrogramToReport(const std::filesystem::path& reportFile);
    // The same section's lines (under the report's " Dendrogram" heading):
    // clusters first when no clustering is current; empty when none can be made.
    std::vector<std::string> DendrogramSection();
    // Called by the scaling with a "... Seed: n" line.
    void AddSeedHistory(const std::string& line);

    // Takes part in the loads and saves of `settings` until this window is
    // destroyed (or bound to other settings).
    void bindOptions(engine::Settings& settings);

    // engine::OptionsBinding
    void controlsToOptions(engine::Options& o) const override;
    void optionsToControls(const engine::Options& o) override;
    // engine::ProgressMeter (meter)
    void showMeter(bool visible, int percent) override;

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
    QSpinBox* NbCluster3 = nullptr;
    QComboBox* Leaves = nullptr;
    QSpinBox* FontSize = nullptr;
    QToolButton* DZoomIn = nullptr;
    QToolButton* DZoomOut = nullptr;
    QPushButton* saveClustersButton = nullptr;
    QPushButton* saveTreeImageButton = nullptr;
    QPushButton* PrintDendo = nullptr;
    QWidget* treePanel = nullptr;
    PictureControl* WTree = nullptr;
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
    // 2D map page
    QLabel* Cluster = nullptr; // "Nb clusters:"
    QSpinBox* NbCluster1 = nullptr;
    QDial* turnDial2D = nullptr;
    QToolButton* chartOptions2DButton = nullptr; // chart options
    QToolButton* Zoom2DBtn = nullptr;
    QToolButton* ZoomOut2 = nullptr;
    QToolButton* Shuffle2 = nullptr;
    QPushButton* CopyChart2 = nullptr;
    QPushButton* SaveChart2 = nullptr;
    QPushButton* print2DButton = nullptr; // print 2D map
    QPushButton* close2DButton = nullptr; // close
    QWidget* mapButtons2D = nullptr;
    platform::chart::ChartScatter2D* map2D = nullptr;
    QMenu* copyMenu2D = nullptr;
    // 3D map page
    QLabel* clusterCount3DLabel = nullptr; // "Nb clusters:"
    QSpinBox* NbCluster2 = nullptr;
    QDial* turnDial3D = nullptr;
    QToolButton* ViewWalls = nullptr;
    QToolButton* FlipAxes = nullptr;
    QToolButton* RotateBtn = nullptr;
    QToolButton* AnimateBtn = nullptr;
    QToolButton* chartOptions3DButton = nullptr; // chart options
    QToolButton* Zoom3DBtn = nullptr;
    QToolButton* ZoomOut3 = nullptr;
    QToolButton* Shuffle3 = nullptr;
    QPushButton* CopyChart = nullptr;
    QPushButton* SaveChart3 = nullptr;
    QPushButton* print3DButton = nullptr; // print 3D map
    QPushButton* close3DButton = nullptr; // close
    QWidget* mapButtons3D = nullptr;
    platform::chart::ChartPoints3D* map3D = nullptr;
    QMenu* copyMenu3D = nullptr;
    // Status bar
    QLabel* InfoPanel = nullptr;
    QProgressBar* meter = nullptr;
    QPushButton* RsqBtn = nullptr; // the 2D page's "RSQ" panel
    QPushButton* RSQ = nullptr;    // the 3D page's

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
    // concept maps
    void ComputeMDS();  // the 2D map
    void ComputeMDS3(); // the 3D map
    void DisplayMDS();
    void RescaleMDS();
    void SetAllButtons(bool value);
    void RsqBtnClick(); // 2D
    void RSQClick();    // 3D
    void NbCluster1Change();
    void NbCluster2Change();
    void Wheel1Change();
    void Wheel2Change();
    void Recompute2D();
    void RecomputeMDS();
    void Zoom2DClick();
    void ZoomOut2Click();
    void Zoom3DBtnClick();
    void ZoomOut3Click();
    void RotateBtnClick();
    void AnimateClick();
    void FlipAxesClick();
    void ViewWallsClick();
    void CopyChart2Click();
    void CopyChartClick();
    void copy2DAsBitmap();
    void copy2DAsVector();
    void copy3DAsBitmap();
    void copy3DAsVector();
    void SaveChart2Click();
    void SaveChart3Click();
    void print2DMap();
    void print3DMap();
    void openChartOptions2D();
    void openChartOptions3D();

    // Opens the chart options on a map ("Chart1", "Chart2") and returns the
    // modal result; set by the program (the long-lived options dialog). Until
    // it is set the two options buttons are disabled.
    void setChartOptions(std::function<int(const std::string& chartName)> open);
    // The two maps, for the chart options.
    ConceptMapCharts mapCharts() const;

    // The scaling's data and results.
    const analysis::Dissimilarities& mapDissimilarity() const { return dissimilarity_; }
    const analysis::Configuration* config2D() const { return config2D_.get(); }
    const analysis::Configuration* config3D() const { return config3D_.get(); }
    analysis::Configuration* config3D() { return config3D_.get(); }
    double MaxRadius = 0;
    std::int32_t MoveCount = 0; // RSQ point steps over the whole run
    // The random start's generator (a test may read its seed).
    analysis::MapRandom& mapRandom() { return random_; }

    // What the window holds of the last clustering.
    const std::vector<std::string>& itemLabels() const { return labels_; }
    const std::vector<int>& itemClusters() const { return itemCluster_; }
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
    void buildMapPage(QWidget* page, bool threeD);
    void computeMap(int dims);
    void rsq(int dims);
    // What a map's status-bar button does next: the R² climb on the map as
    // scaled, or (after a climb) a new scaling. Its caption names the step.
    enum class MapStep { RsqClimb, Scaling };
    void setMapStep(bool threeD, MapStep step);
    void copyChart(bool threeD, bool asVector);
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
    // The scaling's hold on the program's busy state while it runs.
    OwnRun scaling_;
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
    // Concept maps
    analysis::Dissimilarities dissimilarity_;
    std::unique_ptr<analysis::Configuration> config2D_;
    std::unique_ptr<analysis::Configuration> config3D_;
    analysis::MapRandom random_;
    analysis::FitMode fit_ = analysis::FitMode::None; // of the last computation
    std::string status2D_, status3D_; // the pages' saved status lines
    MapStep step2D_ = MapStep::RsqClimb, step3D_ = MapStep::RsqClimb;
    bool displaying_ = false;
    bool displayAgain_ = false;
    QColor wallsTag_; // the 3D chart's colour while its walls are hidden
    std::function<int(const std::string&)> chartOptions_;
};

} // namespace app
