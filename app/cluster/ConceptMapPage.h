#pragma once
// ConceptMapPage: a concept map page of the dendrogram window, the 2D or the
// 3D map of the clustered items scaled from the clustering's dissimilarities.
// The page colours the items by cluster, turns the map by its knob, and
// copies, saves and prints it; the 3D page also shows or hides the walls,
// flips the axes and turns the view by the mouse or by itself.
//
// The two pages are one class; their dimension decides the map, the tools
// beside the knob and the captions. They share the window's dissimilarities,
// random start and run (ConceptMapData); what a page needs of its window goes
// through ConceptMapHost.

#include "analysis/MultidimensionalScaling.h"
#include "app/charts/ChartOptionsDialog.h"
#include "app/common/OwnRun.h"
#include "engine/RunControl.h"

#include <QColor>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDial;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWidget;

namespace widgets::chart {
class ChartView;
class ChartScatter2D;
class ChartPoints3D;
} // namespace widgets::chart

namespace app {

class PrintSave;

// What the two maps share: the dissimilarities they are scaled from, the
// random start's generator, the fit of the last scaling, the R² point steps
// over the whole run and the scaling's hold on the program's busy state.
struct ConceptMapData {
    analysis::Dissimilarities dissimilarity;
    analysis::MapRandom random;
    analysis::FitMode fit = analysis::FitMode::None;
    std::int32_t moveCount = 0;
    OwnRun scaling;
};

enum class MapDimension { TwoD = 2, ThreeD = 3 };

// Opens the chart options on a map ("Chart1", "Chart2") and tells how the
// dialog was closed.
using ChartOptionsOpener = std::function<ChartOptionsDialog::Result(const std::string& chartName)>;

class ConceptMapHost {
public:
    virtual ~ConceptMapHost() = default;
    virtual ConceptMapData& mapData() = 0;
    // The clustered items: their labels and clusters (item order).
    virtual const std::vector<std::string>& itemLabels() const = 0;
    virtual const std::vector<int>& itemClusters() const = 0;
    // The scaling's choices of the options page (the dimension left to the page).
    virtual analysis::MapOptions scalingOptions() const = 0;
    // Keeps a scaling's "... Seed: n" line.
    virtual void AddSeedHistory(const std::string& line) = 0;
    // The window's status line; `paintNow` paints it at once (during a run).
    virtual void showStatus(const std::string& text, bool paintNow) = 0;
    // Locks (false) the window's page tabs and both maps' controls while a
    // map is computed, and unlocks them again.
    virtual void SetAllButtons(bool value) = 0;
    // Draws both maps again.
    virtual void DisplayMDS() = 0;
    // The user chose the number of clusters on a map page.
    virtual void clusterCountChosen(int count) = 0;
    // The 2D map's zoom ends the 3D map's turning by the mouse.
    virtual void stopRotation() = 0;
    // The map's page is the window's current page.
    virtual bool mapShown(MapDimension dimension) const = 0;
    virtual PrintSave& printSave() = 0;
    // "Close dialog".
    virtual void closeWindow() = 0;
};

class ConceptMapPage : public QObject {
public:
    // Builds the page's controls into `page`; `valid` is where the window
    // keeps whether the map is current. The copy menu and the series editor
    // belong to `window`.
    ConceptMapPage(MapDimension dimension, QWidget* page, bool& valid, ConceptMapHost& host,
                   engine::RunControl& control, QWidget& window);
    ~ConceptMapPage() override;

    MapDimension dimension() const { return dimension_; }
    bool threeD() const { return dimension_ == MapDimension::ThreeD; }
    bool valid() const { return valid_; }
    const analysis::Configuration* configuration() const { return config_.get(); }
    analysis::Configuration* configuration() { return config_.get(); }
    widgets::chart::ChartView& chart() const { return *chart_; }
    // The largest distance of a 2D point from the middle, as last drawn.
    double maxRadius() const { return maxRadius_; }

    // The page was turned to: its status line and the clusters coloured; the
    // map is scaled when it is not current.
    void shown(int clusterCount);
    // The map's series is named after what it shows (cases or keywords).
    void setSeriesTitle(bool cases);
    // The number of clusters runs up to the number of items.
    void setClusterRange(int items);
    void showClusterCount(int count);
    // A new clustering or the window's closing: the scaling goes, and the
    // saved status line.
    void resetScaling();
    void clearStatus();
    // Scales the map; "New random location" scales it again.
    void ComputeMDS();
    void Recompute();
    // The status bar's button: an R² climb on the map as scaled, or after a
    // climb a new scaling.
    void setStepButton(QPushButton* button);
    void rsq();
    void showStepButton(bool visible);
    // Fills the map's series from the scaling, turned by the knob.
    void draw();
    // The 2D map's axes reach 1.1 times the largest radius either way.
    void RescaleMDS();
    // Part of the window's lock while a map is computed.
    void setControlsEnabled(bool value);
    // "New random location" is offered for a random start only.
    void showShuffle(bool visible);
    // Ends the 3D map's turning by the mouse.
    void stopRotation();
    // Until set, the chart options button is hidden and disabled.
    void setChartOptions(const ChartOptionsOpener& open);

private:
    void build(QWidget* page);
    void clusterCountChange();
    void wheelChange();
    void zoomClick();
    void zoomResetClick();
    void RotateBtnClick();
    void AnimateClick();
    void FlipAxesClick();
    void ViewWallsClick();
    void copyClick();
    void copyChart(bool asVector);
    void saveChart();
    void printMap();
    void openChartOptions();
    // What the status bar's button does next; its caption names the step.
    enum class MapStep { RsqClimb, Scaling };
    void setMapStep(MapStep step);

    MapDimension dimension_;
    bool& valid_;
    ConceptMapHost& host_;
    engine::RunControl& control_;
    QWidget& window_;
    std::unique_ptr<analysis::Configuration> config_;
    std::string status_; // the page's saved status line
    MapStep step_ = MapStep::RsqClimb;
    double maxRadius_ = 0;
    QColor wallsTag_; // the 3D chart's colour while its walls are hidden
    ChartOptionsOpener chartOptions_;

    // ---- controls ---------------------------------------------------------------
    QLabel* clusterCountLabel_ = nullptr; // "Nb clusters:"
    QSpinBox* clusterCount_ = nullptr;
    QDial* turnDial_ = nullptr;
    QToolButton* viewWalls_ = nullptr;     // 3D
    QToolButton* flipAxes_ = nullptr;      // 3D
    QToolButton* rotateButton_ = nullptr;  // 3D
    QToolButton* animateButton_ = nullptr; // 3D
    QToolButton* chartOptionsButton_ = nullptr;
    QToolButton* zoomButton_ = nullptr;
    QToolButton* zoomResetButton_ = nullptr;
    QToolButton* shuffleButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* stepButton_ = nullptr; // in the window's status bar
    QMenu* copyMenu_ = nullptr;
    widgets::chart::ChartView* chart_ = nullptr;
    widgets::chart::ChartScatter2D* flat_ = nullptr; // the 2D map, or nullptr
    widgets::chart::ChartPoints3D* deep_ = nullptr;  // the 3D map, or nullptr
};

} // namespace app
