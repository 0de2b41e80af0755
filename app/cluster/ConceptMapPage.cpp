/*
 * Runs one concept map page, 2D or 3D. build lays out the cluster count, the knob, the tool
 * buttons, the copy/save/print panel and either a ChartScatter2D or a ChartPoints3D, and connects
 * each control to a page method. ComputeMDS scales the window's shared dissimilarities into
 * config_; the status bar's button then runs rsq, which alternates between an R² climb and a
 * further Smacof scaling. draw turns config_ by the knob and refills the chart's only series,
 * coloured by the host's clusters. setStepButton must come before shown, ComputeMDS, rsq or
 * showStepButton, which use stepButton_ without a check.
 */
#include "app/cluster/ConceptMapPage.h"

#include "app/cluster/DendrogramDrawing.h"
#include "app/cluster/DendrogramModels.h"
#include "app/common/PrintSave.h"
#include "foundation/NumberFormat.h"
#include "platform/Prompter.h"
#include "widgets/ChartPoints3D.h"
#include "widgets/ChartPrint.h"
#include "widgets/ChartScatter2D.h"
#include "widgets/WaitCursor.h"

#include <QCoreApplication>
#include <QDial>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace widgets;

namespace app {

namespace {

// std::string to QString, read as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The title of a map's series: the items it shows.
QString mapSeriesTitle(bool cases) { return cases ? QStringLiteral("Cases") : QStringLiteral("Keywords"); }

// The smallest map whose labels still stand apart.
constexpr QSize MapMinimumSize(320, 240);

// The panel colour of both maps and the back wall of the 2D map.
const QColor LightCyan(128, 255, 255);

// A button that Enter in another control does not press.
QPushButton* button(const char* text, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setAutoDefault(false);
    return b;
}

// `toggle` makes the button checkable, for modes that stay on; `hint` becomes its tooltip.
QToolButton* toolButton(const char* text, const char* hint, QWidget* parent, bool toggle = false)
{
    auto* b = new QToolButton(parent);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setCheckable(toggle);
    return b;
}

// The knob runs from 0 to 359 and wraps, so turning past 359 goes on from 0. It starts at 180,
// which draw turns into (-x, -y).
QDial* knob(QWidget* parent)
{
    auto* dial = new QDial(parent);
    dial->setRange(0, 359);
    dial->setWrapping(true);
    dial->setNotchesVisible(true);
    dial->setValue(180);
    dial->setFixedSize(40, 40);
    return dial;
}

// A real turned by the knob's angle: (cos t x + sin t y, cos t y - sin t x).
std::pair<double, double> turned(double x, double y, int degrees)
{
    // Degrees to radians. For example, 90 degrees gives (y, -x).
    const double t = degrees * 3.14159265358979323846 / 180.0;
    return {std::cos(t) * x + std::sin(t) * y, std::cos(t) * y - std::sin(t) * x};
}

// Sets the widget's object name and hands the widget back, so that a control can be created, named
// and stored in one expression.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// The window is the QObject parent, so the page is freed with the window. `valid` is a reference,
// so the flag stays the window's own.
ConceptMapPage::ConceptMapPage(MapDimension dimension, QWidget* page, bool& valid, ConceptMapHost& host,
                               engine::RunControl& control, QWidget& window)
    : QObject(&window), dimension_(dimension), valid_(valid), host_(host), control_(control), window_(window)
{
    build(page);
}

ConceptMapPage::~ConceptMapPage() = default;

void ConceptMapPage::build(QWidget* page)
{
    using platform::chart::PointStyle;
    const bool deep = threeD();
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    auto* middle = new QHBoxLayout;
    layout->addLayout(bar);
    layout->addLayout(middle, 1);
    // The tool buttons stand in two rows beside the knob, so that the page
    // keeps to the window's width.
    auto* toolRows = new QVBoxLayout;
    toolRows->setSpacing(2);
    // Splits the buttons into two rows: the first row takes (n + 1) / 2 of them, so 8 buttons give
    // 4 and 4, and 5 give 3 and 2. A stretch closes each row, which keeps the buttons to the left.
    const auto addToolRows = [&](std::initializer_list<QToolButton*> tools) {
        const std::size_t firstRow = (tools.size() + 1) / 2;
        QHBoxLayout* row = nullptr;
        std::size_t n = 0;
        for (QToolButton* b : tools) {
            if (n == 0 || n == firstRow) {
                if (row) row->addStretch(1);
                row = new QHBoxLayout;
                toolRows->addLayout(row);
            }
            row->addWidget(b);
            ++n;
        }
        if (row) row->addStretch(1);
    };

    // The range tops out at 100 until setClusterRange lowers it to the number of items.
    clusterCount_ = named(new QSpinBox(page), deep ? "clusterCount3D" : "clusterCount2D");
    clusterCount_->setRange(1, 100);
    clusterCount_->setValue(3);
    clusterCountLabel_ =
        named(new QLabel(QStringLiteral("Nb clusters:"), page), deep ? "clusterCount3DLabel" : "Cluster");
    bar->addWidget(clusterCountLabel_);
    bar->addWidget(clusterCount_);
    turnDial_ = named(knob(page), deep ? "turnDial3D" : "turnDial2D");
    bar->addWidget(turnDial_);
    auto* panel = named(new QWidget(page), deep ? "mapButtons3D" : "mapButtons2D");
    auto* buttons = new QVBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    copyButton_ = named(button(deep ? "Copy 3D map to clipboard" : "Copy to clipboard", panel),
                        deep ? "CopyChart" : "CopyChart2");
    saveButton_ =
        named(button(deep ? "Save 3D map to disk" : "Save 2D map to disk", panel), deep ? "SaveChart3" : "SaveChart2");
    printButton_ =
        named(button(deep ? "Print 3D map" : "Print 2D map", panel), deep ? "print3DButton" : "print2DButton");
    closeButton_ = named(button("Close dialog", panel), deep ? "close3DButton" : "close2DButton");
    for (QPushButton* b : {copyButton_, saveButton_, printButton_}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    // The copy menu is parented to the window, not to the page.
    copyMenu_ = named(new QMenu(&window_), deep ? "copyMenu3D" : "copyMenu2D");

    // The 3D-only tools are created here. On a 2D page these pointers stay nullptr, so every use
    // of them must sit behind threeD() or deep_.
    if (deep) {
        viewWalls_ = named(toolButton("Walls", "Show walls", page, true), "ViewWalls");
        viewWalls_->setChecked(true);
        flipAxes_ = named(toolButton("Flip", "Flip axes", page), "FlipAxes");
        rotateButton_ = named(toolButton("Rotate", "Rotate", page, true), "RotateBtn");
        rotateButton_->setChecked(true);
        animateButton_ = named(toolButton("Animate", "Animated rotation", page, true), "AnimateBtn");
    }
    chartOptionsButton_ =
        named(toolButton("Options", "Chart options", page), deep ? "chartOptions3DButton" : "chartOptions2DButton");
    zoomButton_ = named(toolButton("Zoom In", "Zoom In", page, true), deep ? "Zoom3DBtn" : "Zoom2DBtn");
    zoomResetButton_ = named(toolButton("Zoom Reset", "Zoom Reset", page), deep ? "ZoomOut3" : "ZoomOut2");
    shuffleButton_ =
        named(toolButton("New random location", "New random location", page), deep ? "Shuffle3" : "Shuffle2");
    if (deep)
        addToolRows({viewWalls_, flipAxes_, rotateButton_, animateButton_, chartOptionsButton_, zoomButton_,
                     zoomResetButton_, shuffleButton_});
    else addToolRows({chartOptionsButton_, zoomButton_, zoomResetButton_, shuffleButton_});

    // chart_ points at whichever chart was built. The other of flat_ and deep_ stays nullptr, and
    // later methods test that to tell the dimension.
    if (deep) {
        deep_ = new widgets::chart::ChartPoints3D(page);
        chart_ = deep_;
    } else {
        flat_ = new widgets::chart::ChartScatter2D(page);
        chart_ = flat_;
    }
    chart_->setObjectName(deep ? QStringLiteral("map3D") : QStringLiteral("map2D"));
    chart_->panelColor = LightCyan;
    if (deep) {
        deep_->panelBorder = true;
        deep_->walls.back = Qt::white;
        deep_->walls.side = window_.palette().color(QPalette::Light);
        deep_->walls.thickness = 10;
        deep_->margins = {3, 2, 3, 9};
    } else {
        flat_->walls.back = LightCyan;
        flat_->walls.transparent = true; // the panel's colour shows through
        flat_->walls.backBorder = false;
        flat_->margins = {1, 0, 1, 1};
    }
    chart_->title.lines = {deep ? QStringLiteral("3D Multidimensional Scaling")
                                : QStringLiteral("2D Multidimensional Scaling")};
    chart_->title.font.font = QFont(QStringLiteral("Times New Roman"));
    chart_->title.font.font.setPixelSize(21);
    chart_->title.font.font.setBold(true);
    // The map has exactly one series; draw, rsq and setSeriesTitle all reach it as series(0). Its
    // title starts as "Keywords".
    auto& series = chart_->addSeries(mapSeriesTitle(false));
    if (deep) {
        series.pointer.style = PointStyle::Rectangle;
        series.pointer.width = series.pointer.height = 5;
        series.pointer.dark3D = false;
        series.depth = 3;
        series.marks.transparent = true;
        series.marks.background = QColor(255, 255, 196);
    } else {
        series.pointer.style = PointStyle::DownTriangle;
        series.color = Qt::red;
        series.marks.background = QColor(255, 255, 170);
    }
    series.marks.font.font = window_.font();
    if (deep) {
        deep_->setRotateMode(true);
        // The 3D view may swing only while the host shows its page.
        deep_->canSwing = [this] { return host_.mapShown(MapDimension::ThreeD); };
        // wallsTag_ starts as the panel colour, so ViewWallsClick has a colour to bring back if
        // the walls are hidden and then shown again.
        wallsTag_ = deep_->panelColor;
    }
    chart_->setMinimumSize(MapMinimumSize);
    middle->addWidget(chart_, 1);
    copyMenu_->addAction(QStringLiteral("Copy as bitmap"), this, [this] { copyChart(false); });
    copyMenu_->addAction(deep ? QStringLiteral("Copy as metafile") : QStringLiteral("Copy as Metafile"), this,
                         [this] { copyChart(true); });

    // The signals are connected only after the controls take their first values, so building the
    // page reports no choice to the host.
    connect(clusterCount_, &QSpinBox::valueChanged, this, [this] { clusterCountChange(); });
    connect(turnDial_, &QDial::valueChanged, this, [this] { wheelChange(); });
    if (deep) {
        connect(viewWalls_, &QToolButton::clicked, this, [this] { ViewWallsClick(); });
        connect(flipAxes_, &QToolButton::clicked, this, [this] { FlipAxesClick(); });
        connect(rotateButton_, &QToolButton::clicked, this, [this] { RotateBtnClick(); });
        connect(animateButton_, &QToolButton::clicked, this, [this] { AnimateClick(); });
    }
    connect(chartOptionsButton_, &QToolButton::clicked, this, [this] { openChartOptions(); });
    connect(zoomButton_, &QToolButton::clicked, this, [this] { zoomClick(); });
    connect(zoomResetButton_, &QToolButton::clicked, this, [this] { zoomResetClick(); });
    connect(shuffleButton_, &QToolButton::clicked, this, [this] { Recompute(); });
    connect(copyButton_, &QPushButton::clicked, this, [this] { copyClick(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { saveChart(); });
    connect(printButton_, &QPushButton::clicked, this, [this] { printMap(); });
    bar->addLayout(toolRows, 1);
    middle->addWidget(panel);
    connect(closeButton_, &QPushButton::clicked, this, [this] { host_.closeWindow(); });
}

// ---- the window's steps ---------------------------------------------------------------

void ConceptMapPage::shown(int clusterCount)
{
    // Puts back this page's saved status line and shows the count without signals. The map is
    // scaled only if it is not current, and the step button shows only when the map is valid.
    host_.showStatus(status_, false);
    showClusterCount(clusterCount);
    if (!valid_) ComputeMDS();
    stepButton_->setVisible(valid_);
}

void ConceptMapPage::setSeriesTitle(bool cases) { chart_->series(0).title = mapSeriesTitle(cases); }

void ConceptMapPage::setClusterRange(int items)
{
    // If the maximum drops below the current value, the spin box clamps it. The blocker stops that
    // clamp from reaching the host as a user's choice.
    const QSignalBlocker block(clusterCount_);
    clusterCount_->setMaximum(items);
}

// With config_ gone, draw leaves the series empty and rsq does nothing.
void ConceptMapPage::resetScaling() { config_.reset(); }

void ConceptMapPage::clearStatus() { status_.clear(); }

void ConceptMapPage::showClusterCount(int count)
{
    const QSignalBlocker block(clusterCount_);
    clusterCount_->setValue(count);
}

void ConceptMapPage::setStepButton(QPushButton* button)
{
    stepButton_ = button;
    connect(stepButton_, &QPushButton::clicked, this, [this] { rsq(); });
}

void ConceptMapPage::showStepButton(bool visible) { stepButton_->setVisible(visible); }

void ConceptMapPage::ComputeMDS()
{
    ConceptMapData& data = host_.mapData();
    // Returns quietly with fewer than two items or while another run is busy.
    if (data.dissimilarity.items() < 2 || control_.busy()) return;
    control_.clearStop();
    host_.SetAllButtons(false);
    // Whatever the result, the next press of the step button is an R² climb.
    setMapStep(MapStep::RsqClimb);
    {
        const OwnRun::Scope run(data.scaling, control_);
        const WaitCursor busy;
        // config_ is kept across scalings and is created only when there is none: the first time,
        // after resetScaling, or after a failed scaling.
        if (!config_) config_ = std::make_unique<analysis::Configuration>();
        analysis::MapOptions options = host_.scalingOptions();
        // The page's dimension overrides the host's options: 2 or 3, from the enum's values.
        options.dims = static_cast<int>(dimension_);
        // The fit is kept in the shared data, where rsq's Smacof step reuses it.
        data.fit = options.isotonic ? analysis::FitMode::Isotonic : analysis::FitMode::None;
        analysis::ScalingFeedback feedback;
        feedback.stopRequested = [this] { return control_.stopRequested(); };
        feedback.status = [this](const std::string& text, bool paint) { host_.showStatus(text, paint); };
        feedback.display = [this] { host_.DisplayMDS(); };
        feedback.processEvents = [] { QCoreApplication::processEvents(); };
        analysis::MapResult result;
        // An exception becomes a failed result, so the buttons are still unlocked at the end.
        try {
            result = analysis::ComputeMap(data.dissimilarity, options, data.random, *config_, feedback);
        } catch (const std::exception& e) {
            result.ok = false;
            result.error = std::string("The map could not be computed: ") + e.what();
        }
        if (result.ok) {
            host_.showStatus(result.statusLine, false);
            host_.AddSeedHistory(result.historyLine);
            valid_ = true;
            status_ = result.statusLine;
            // Only the 2D axes are refitted here, using maxRadius_ from the last draw.
            if (!threeD()) RescaleMDS();
        } else {
            // On failure the configuration is dropped and both maps redrawn, which leaves this one
            // empty; valid_ keeps its earlier value.
            config_.reset();
            host_.DisplayMDS();
            platform::prompter().error(result.error);
        }
    }
    host_.SetAllButtons(true);
}

void ConceptMapPage::Recompute()
{
    // Marks the map as not current first, so if ComputeMDS returns early, the next shown scales it
    // again.
    valid_ = false;
    ComputeMDS();
}

void ConceptMapPage::draw()
{
    auto& series = chart_->series(0);
    if (flat_) flat_->setAutomaticAxes();
    // The series is refilled from scratch on each call. With no configuration the chart is left
    // empty.
    series.clear();
    if (config_) {
        const std::vector<std::string>& labels = host_.itemLabels();
        const std::vector<int>& clusters = host_.itemClusters();
        // An item beyond the host's cluster list gets cluster 1's colour, and an item beyond the
        // label list gets an empty label.
        const auto colourOf = [&](int item) {
            return ClusterColour(item < static_cast<int>(clusters.size()) ? clusters[item] : 1);
        };
        const auto labelOf = [&](int item) {
            return item < static_cast<int>(labels.size()) ? q(labels[item]) : QString();
        };
        for (int i = 0; i < config_->items; ++i) {
            const double x = config_->at(i, 0), y = config_->at(i, 1);
            // Each point is turned by the knob's angle. In 3D the coordinates are scaled by 100,
            // with x and z rounded: X = 0.1234 becomes 12, and Y = 0.1234 becomes 12.34.
            const auto [X, Y] = turned(x, y, turnDial_->value());
            if (threeD()) {
                series.add3D(std::nearbyint(100 * X), 100 * Y, std::nearbyint(100 * config_->at(i, 2)), labelOf(i),
                             colourOf(i));
            } else {
                // The radius comes from the unturned x and y; turning does not change it.
                // maxRadius_ restarts at the first item, and with no items it keeps its old value.
                const double radius = std::sqrt(x * x + y * y);
                maxRadius_ = i == 0 ? radius : std::max(maxRadius_, radius);
                series.add(X, Y, labelOf(i), colourOf(i));
            }
        }
    }
    chart_->update();
}

void ConceptMapPage::RescaleMDS()
{
    // Does nothing in 3D or while maxRadius_ is 0. A radius of 2 gives axes from -2.2 to 2.2.
    if (flat_ && maxRadius_ > 0) {
        const double r = 1.1 * maxRadius_;
        flat_->setAxisRange(-r, r, -r, r);
    }
}

void ConceptMapPage::setControlsEnabled(bool value)
{
    for (QWidget* w : std::initializer_list<QWidget*>{zoomResetButton_, zoomButton_, shuffleButton_, clusterCount_,
                                                      closeButton_, printButton_, copyButton_, saveButton_})
        w->setEnabled(value);
    clusterCountLabel_->setEnabled(value);
    if (threeD()) {
        rotateButton_->setEnabled(value);
        flipAxes_->setEnabled(value);
    }
    // While the page is locked, the knob is hidden rather than disabled.
    turnDial_->setVisible(value);
}

void ConceptMapPage::showShuffle(bool visible) { shuffleButton_->setVisible(visible); }

void ConceptMapPage::stopRotation()
{
    // Does nothing on the 2D page.
    if (!deep_) return;
    rotateButton_->setChecked(false);
    deep_->setRotateMode(false);
}

void ConceptMapPage::setMapStep(MapStep step)
{
    step_ = step;
    // The caption names the step the next press runs.
    stepButton_->setText(step == MapStep::RsqClimb ? QStringLiteral("RSQ") : QStringLiteral("MDS"));
}

void ConceptMapPage::rsq()
{
    ConceptMapData& data = host_.mapData();
    analysis::Configuration* config = config_.get();
    // Needs a scaled configuration, at least two items, and no other run busy.
    if (!config || data.dissimilarity.items() < 2 || control_.busy()) return;
    const bool deep = threeD();
    // step_ is copied here, because setMapStep changes it during the run.
    const MapStep step = step_;
    control_.clearStop();
    host_.SetAllButtons(false);
    const OwnRun::Scope run(data.scaling, control_);
    std::string status;
    try {
        const WaitCursor busy;
        analysis::ScalingFeedback feedback;
        feedback.stopRequested = [this] { return control_.stopRequested(); };
        feedback.status = [this](const std::string& text, bool paint) { host_.showStatus(text, paint); };
        feedback.display = [this] { host_.DisplayMDS(); };
        // Formats R² as r * r, or "n/a" when r is not finite.
        const auto rText = [](double r, int decimals) {
            return std::isfinite(r) ? FormatNumber(r * r, 5, decimals, false) : std::string("n/a");
        };
        // The scaling step: Smacof with tolerance 10^-v, where v also sets the stress's decimals.
        // With v = 4 the tolerance is 0.0001 and the stress shows 4 decimals.
        if (step == MapStep::Scaling) {
            const analysis::MapOptions options = host_.scalingOptions();
            const int v = options.toleranceExponent;
            const auto result = analysis::Smacof(data.dissimilarity, *config, options.maxIterations, std::pow(10.0, -v),
                                                 v, data.fit, options.animation, feedback);
            host_.DisplayMDS();
            setMapStep(MapStep::RsqClimb);
            if (!result.error.empty()) platform::prompter().error(result.error);
            status = "Stress = " + analysis::formatFixed(result.stress, v) +
                     "    R² = " + analysis::RSquaredText(analysis::MapCorrelation(data.dissimilarity, *config), 4);
        } else {
            analysis::RsqClimb climb(data.dissimilarity, *config);
            std::vector<analysis::RsqPass> passes;
            // For 3D, the widest span over x, y and z of the points as drawn, which are already
            // scaled by 100 and turned. For example, x from -50 to 70 spans 120.
            if (deep) {
                double largest = 0;
                const auto& points = chart_->series(0).points;
                for (int k = 0; k < 3; ++k) {
                    double lo = 0, hi = 0;
                    for (std::size_t i = 0; i < points.size(); ++i) {
                        const double v = k == 0 ? points[i].x : k == 1 ? points[i].y : points[i].z;
                        lo = i == 0 ? v : std::min(lo, v);
                        hi = i == 0 ? v : std::max(hi, v);
                    }
                    largest = std::max(largest, hi - lo);
                }
                passes = analysis::RsqPasses3D(largest, config->items);
            } else {
                // The 2D climb is sized from maxRadius_ as of the last draw.
                passes = analysis::RsqPasses2D(maxRadius_, config->items);
            }
            const auto showMoves = [&](int decimals) {
                host_.showStatus("Move: " + std::to_string(data.moveCount) + "    R² = " + rText(climb.r(), decimals),
                                 true);
            };
            // A point step that raised R redraws the map, at most five times a second.
            QElapsedTimer sinceDrawn;
            sinceDrawn.start();
            const auto improved = [&] {
                // Within 200 ms of the last redraw, an improvement is not shown. In 3D, pending
                // events run before the redraw.
                if (sinceDrawn.elapsed() < 200) return;
                if (deep) QCoreApplication::processEvents();
                host_.DisplayMDS();
                showMoves(deep ? 3 : 4);
                sinceDrawn.restart();
            };
            // The passes run in order. A stop request ends the climb before the next pass, and
            // after each pass the maps are redrawn with the move count.
            for (const analysis::RsqPass& pass : passes) {
                if (control_.stopRequested()) break;
                climb.pass(pass.step, pass.gain, data.moveCount, feedback, improved);
                host_.DisplayMDS();
                showMoves(3);
            }
            // After a climb, the next press scales the map again.
            setMapStep(MapStep::Scaling);
            status = "R² = " +
                     (std::isfinite(climb.r()) ? analysis::formatFixed(climb.r() * climb.r(), 4) : std::string("n/a"));
        }
    } catch (const std::exception& e) {
        platform::prompter().error(e.what());
    }
    host_.showStatus(status, false);
    status_ = status;
    host_.SetAllButtons(true);
}

// ---- the page's controls ---------------------------------------------------------------

void ConceptMapPage::clusterCountChange() { host_.clusterCountChosen(clusterCount_->value()); }

void ConceptMapPage::wheelChange()
{
    // The 2D map always redraws; the 3D map redraws only while it is current.
    if (!threeD() || valid_) host_.DisplayMDS();
}

void ConceptMapPage::zoomClick()
{
    // 3D zoom unchecks the rotate button. 2D zoom asks the host to end the 3D map's turning by the
    // mouse.
    if (deep_) {
        rotateButton_->setChecked(false);
        deep_->setZoomMode(zoomButton_->isChecked());
    } else {
        host_.stopRotation();
        flat_->setZoomEnabled(zoomButton_->isChecked());
    }
    chart_->update();
}

void ConceptMapPage::zoomResetClick()
{
    // 3D clears the chart's zoom; 2D refits the axes to 1.1 times the largest radius.
    if (deep_) deep_->resetZoom();
    else RescaleMDS();
}

void ConceptMapPage::RotateBtnClick()
{
    // Zoom and rotate exclusively: switching rotation resets the zoom mode.
    zoomButton_->setChecked(false);
    deep_->setZoomMode(false);
    deep_->setRotateMode(rotateButton_->isChecked());
    deep_->update();
}

void ConceptMapPage::AnimateClick() { deep_->setAnimated(animateButton_->isChecked()); }

void ConceptMapPage::FlipAxesClick()
{
    if (!config_) return;
    // Builds the knob's turn into x and y, then moves each axis on: the new x is the turned y, the
    // new y is z, and the new z is the turned x.
    for (int i = 0; i < config_->items; ++i) {
        const auto [x, y] = turned(config_->at(i, 0), config_->at(i, 1), turnDial_->value());
        const double z = config_->at(i, 2);
        config_->at(i, 0) = y;
        config_->at(i, 1) = z;
        config_->at(i, 2) = x;
    }
    {
        // The knob is set without signals, so wheelChange does not redraw halfway; the single
        // redraw follows.
        const QSignalBlocker block(turnDial_);
        turnDial_->setValue(181);
    }
    host_.DisplayMDS();
}

void ConceptMapPage::ViewWallsClick()
{
    // Showing the walls also clips the marks and points to them. Hiding them saves the panel
    // colour in wallsTag_ and shows white with a border.
    const bool on = viewWalls_->isChecked();
    deep_->walls.visible = on;
    deep_->walls.backBorder = on;
    for (auto& series : deep_->seriesList) {
        series.marks.clip = on;
        series.clipPoints = on;
    }
    if (on) {
        deep_->panelColor = wallsTag_;
        deep_->panelBorder = false;
    } else {
        wallsTag_ = deep_->panelColor;
        deep_->panelColor = Qt::white;
        deep_->panelBorder = true;
    }
    deep_->update();
}

void ConceptMapPage::copyClick()
{
    // The menu opens at the button's right edge, half a button's height below its bottom: a 100×30
    // button gives (100, 45) from its corner.
    copyMenu_->popup(copyButton_->mapToGlobal(QPoint(copyButton_->width(), copyButton_->height() * 3 / 2)));
}

void ConceptMapPage::copyChart(bool asVector)
{
    // The map as it is shown, in the user's colours.
    chart_->copyToClipboard(asVector);
}

// Saving goes through the host's PrintSave.
void ConceptMapPage::saveChart() { host_.printSave().SaveChartToDisk(*chart_); }

void ConceptMapPage::printMap()
{
    widgets::chart::ChartPrintSettings settings;
    settings.marginPercent = 5;
    if (deep_) {
        // The preview only: the user prints from it.
        widgets::chart::previewChart(*deep_, host_.printSave().PicturePrinter(), settings);
        return;
    }
    // Printed on white; the map's colours come back afterwards.
    const QColor panel = flat_->panelColor;
    const QColor back = flat_->walls.back;
    flat_->panelColor = Qt::white;
    flat_->walls.back = Qt::white;
    widgets::chart::previewChart(*flat_, host_.printSave().PicturePrinter(), settings);
    flat_->panelColor = panel;
    flat_->walls.back = back;
    flat_->update();
}

void ConceptMapPage::setChartOptions(const ChartOptionsOpener& open)
{
    // An empty opener hides and disables the button.
    chartOptions_ = open;
    chartOptionsButton_->setVisible(static_cast<bool>(chartOptions_));
    chartOptionsButton_->setEnabled(static_cast<bool>(chartOptions_));
    chartOptionsButton_->setToolTip(QStringLiteral("Chart options"));
}

void ConceptMapPage::openChartOptions()
{
    const bool deep = threeD();
    // "Chart2" names the 3D map and "Chart1" the 2D map. Only an AdvancedEditing result opens the
    // series editor, under the window.
    if (chartOptions_ && chartOptions_(deep ? "Chart2" : "Chart1") == ChartOptionsDialog::Result::AdvancedEditing)
        EditMapSeries(*chart_,
                      deep ? QStringLiteral("3D Multidimensional Scaling Chart")
                           : QStringLiteral("2D Multidimensional Scaling Chart"),
                      &window_);
}

} // namespace app
