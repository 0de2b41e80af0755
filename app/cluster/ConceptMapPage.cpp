// The concept map pages of the dendrogram window: the 2D and 3D maps of the
// clustered items, scaled from the clustering's dissimilarities.
#include "app/cluster/DendrogramWindow.h"

#include "app/cluster/DendrogramModels.h"
#include "app/common/PrintSave.h"
#include "foundation/NumberFormat.h"
#include "platform/Prompter.h"
#include "widgets/ChartPoints3D.h"
#include "widgets/ChartPrint.h"
#include "widgets/ChartScatter2D.h"

#include <QApplication>
#include <QCheckBox>
#include <QDial>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The title of a map's series: the items it shows.
QString mapSeriesTitle(bool cases)
{
    return cases ? QStringLiteral("Cases") : QStringLiteral("Keywords");
}

// The smallest map whose labels still stand apart.
constexpr QSize MapMinimumSize(320, 240);

// The hourglass while it lives.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// A button that Enter in another control does not press.
QPushButton* button(const char* text, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---- concept map pages ------------------------------------------------------------

namespace {

const QColor LightCyan(128, 255, 255);

QToolButton* toolButton(const char* text, const char* hint, QWidget* parent, bool toggle = false)
{
    auto* b = new QToolButton(parent);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setCheckable(toggle);
    return b;
}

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
    const double t = degrees * 3.14159265358979323846 / 180.0;
    return {std::cos(t) * x + std::sin(t) * y, std::cos(t) * y - std::sin(t) * x};
}

} // namespace

void DendrogramWindow::buildMapPage(QWidget* page, bool threeD)
{
    using platform::chart::PointStyle;
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    auto* middle = new QHBoxLayout;
    layout->addLayout(bar);
    layout->addLayout(middle, 1);
    // The tool buttons stand in two rows beside the knob, so that the page
    // keeps to the window's width.
    auto* toolRows = new QVBoxLayout;
    toolRows->setSpacing(2);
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

    auto* count = new QSpinBox(page);
    count->setRange(1, 100);
    count->setValue(3);
    auto* countLabel = new QLabel(QStringLiteral("Nb clusters:"), page);
    bar->addWidget(countLabel);
    bar->addWidget(count);
    QDial* wheel = knob(page);
    bar->addWidget(wheel);
    auto* panel = new QWidget(page);
    auto* buttons = new QVBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    QPushButton* copy = button(threeD ? "Copy 3D map to clipboard" : "Copy to clipboard", panel);
    QPushButton* save = button(threeD ? "Save 3D map to disk" : "Save 2D map to disk", panel);
    QPushButton* print = button(threeD ? "Print 3D map" : "Print 2D map", panel);
    QPushButton* close = button("Close dialog", panel);
    for (QPushButton* b : {copy, save, print})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* menu = new QMenu(this);

    if (!threeD) {
        Cluster = countLabel;
        NbCluster1 = count;
        turnDial2D = wheel;
        chartOptions2DButton = toolButton("Options", "Chart options", page);
        Zoom2DBtn = toolButton("Zoom In", "Zoom In", page, true);
        ZoomOut2 = toolButton("Zoom Reset", "Zoom Reset", page);
        Shuffle2 = toolButton("New random location", "New random location", page);
        addToolRows({chartOptions2DButton, Zoom2DBtn, ZoomOut2, Shuffle2});
        CopyChart2 = copy;
        SaveChart2 = save;
        print2DButton = print;
        close2DButton = close;
        mapButtons2D = panel;
        copyMenu2D = menu;

        map2D = new platform::chart::ChartScatter2D(page);
        map2D->setObjectName(QStringLiteral("Chart1"));
        map2D->panelColor = LightCyan;
        map2D->walls.back = LightCyan;
        map2D->walls.transparent = true; // the panel's colour shows through
        map2D->walls.backBorder = false;
        map2D->margins = {1, 0, 1, 1};
        map2D->title.lines = {QStringLiteral("2D Multidimensional Scaling")};
        map2D->title.font.font = QFont(QStringLiteral("Times New Roman"));
        map2D->title.font.font.setPixelSize(21);
        map2D->title.font.font.setBold(true);
        auto& series = map2D->addSeries(mapSeriesTitle(false));
        series.pointer.style = PointStyle::DownTriangle;
        series.color = Qt::red;
        series.marks.background = QColor(255, 255, 170);
        series.marks.font.font = font();
        map2D->setMinimumSize(MapMinimumSize);
        middle->addWidget(map2D, 1);
        menu->addAction(QStringLiteral("Copy as bitmap"), this, [this] { copy2DAsBitmap(); });
        menu->addAction(QStringLiteral("Copy as Metafile"), this, [this] { copy2DAsVector(); });

        connect(NbCluster1, &QSpinBox::valueChanged, this, [this] { NbCluster1Change(); });
        connect(turnDial2D, &QDial::valueChanged, this, [this] { Wheel1Change(); });
        connect(chartOptions2DButton, &QToolButton::clicked, this, [this] { openChartOptions2D(); });
        connect(Zoom2DBtn, &QToolButton::clicked, this, [this] { Zoom2DClick(); });
        connect(ZoomOut2, &QToolButton::clicked, this, [this] { ZoomOut2Click(); });
        connect(Shuffle2, &QToolButton::clicked, this, [this] { Recompute2D(); });
        connect(CopyChart2, &QPushButton::clicked, this, [this] { CopyChart2Click(); });
        connect(SaveChart2, &QPushButton::clicked, this, [this] { SaveChart2Click(); });
        connect(print2DButton, &QPushButton::clicked, this, [this] { print2DMap(); });
    } else {
        clusterCount3DLabel = countLabel;
        NbCluster2 = count;
        turnDial3D = wheel;
        ViewWalls = toolButton("Walls", "Show walls", page, true);
        ViewWalls->setChecked(true);
        FlipAxes = toolButton("Flip", "Flip axes", page);
        RotateBtn = toolButton("Rotate", "Rotate", page, true);
        RotateBtn->setChecked(true);
        AnimateBtn = toolButton("Animate", "Animated rotation", page, true);
        chartOptions3DButton = toolButton("Options", "Chart options", page);
        Zoom3DBtn = toolButton("Zoom In", "Zoom In", page, true);
        ZoomOut3 = toolButton("Zoom Reset", "Zoom Reset", page);
        Shuffle3 = toolButton("New random location", "New random location", page);
        addToolRows({ViewWalls, FlipAxes, RotateBtn, AnimateBtn, chartOptions3DButton, Zoom3DBtn, ZoomOut3, Shuffle3});
        CopyChart = copy;
        SaveChart3 = save;
        print3DButton = print;
        close3DButton = close;
        mapButtons3D = panel;
        copyMenu3D = menu;

        map3D = new platform::chart::ChartPoints3D(page);
        map3D->setObjectName(QStringLiteral("Chart2"));
        map3D->panelColor = LightCyan;
        map3D->panelBorder = true;
        map3D->walls.back = Qt::white;
        map3D->walls.side = palette().color(QPalette::Light);
        map3D->walls.thickness = 10;
        map3D->margins = {3, 2, 3, 9};
        map3D->title.lines = {QStringLiteral("3D Multidimensional Scaling")};
        map3D->title.font = map2D->title.font;
        auto& series = map3D->addSeries(mapSeriesTitle(false));
        series.pointer.style = PointStyle::Rectangle;
        series.pointer.width = series.pointer.height = 5;
        series.pointer.dark3D = false;
        series.depth = 3;
        series.marks.transparent = true;
        series.marks.background = QColor(255, 255, 196);
        series.marks.font.font = font();
        map3D->setRotateMode(true);
        map3D->canSwing = [this] { return pageTabs->currentIndex() == Map3DPage; };
        wallsTag_ = map3D->panelColor;
        map3D->setMinimumSize(MapMinimumSize);
        middle->addWidget(map3D, 1);
        menu->addAction(QStringLiteral("Copy as bitmap"), this, [this] { copy3DAsBitmap(); });
        menu->addAction(QStringLiteral("Copy as metafile"), this, [this] { copy3DAsVector(); });

        connect(NbCluster2, &QSpinBox::valueChanged, this, [this] { NbCluster2Change(); });
        connect(turnDial3D, &QDial::valueChanged, this, [this] { Wheel2Change(); });
        connect(ViewWalls, &QToolButton::clicked, this, [this] { ViewWallsClick(); });
        connect(FlipAxes, &QToolButton::clicked, this, [this] { FlipAxesClick(); });
        connect(RotateBtn, &QToolButton::clicked, this, [this] { RotateBtnClick(); });
        connect(AnimateBtn, &QToolButton::clicked, this, [this] { AnimateClick(); });
        connect(chartOptions3DButton, &QToolButton::clicked, this, [this] { openChartOptions3D(); });
        connect(Zoom3DBtn, &QToolButton::clicked, this, [this] { Zoom3DBtnClick(); });
        connect(ZoomOut3, &QToolButton::clicked, this, [this] { ZoomOut3Click(); });
        connect(Shuffle3, &QToolButton::clicked, this, [this] { RecomputeMDS(); });
        connect(CopyChart, &QPushButton::clicked, this, [this] { CopyChartClick(); });
        connect(SaveChart3, &QPushButton::clicked, this, [this] { SaveChart3Click(); });
        connect(print3DButton, &QPushButton::clicked, this, [this] { print3DMap(); });
    }
    bar->addLayout(toolRows, 1);
    middle->addWidget(panel);
    connect(close, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

void DendrogramWindow::ComputeMDS()
{
    computeMap(2);
}

void DendrogramWindow::ComputeMDS3()
{
    computeMap(3);
}

void DendrogramWindow::computeMap(int dims)
{
    if (dissimilarity_.items() < 2 || control_.busy())
        return;
    const bool threeD = dims == 3;
    control_.clearStop();
    SetAllButtons(false);
    setMapStep(threeD, MapStep::RsqClimb);
    {
        const OwnRun::Scope run(scaling_, control_);
        const BusyCursor busy;
        auto& config = threeD ? config3D_ : config2D_;
        if (!config)
            config = std::make_unique<analysis::Configuration>();
        analysis::MapOptions options;
        options.dims = dims;
        options.toleranceExponent = ToleranceValue->value();
        options.maxIterations = MaxIterations->value();
        options.classic = Classic->isChecked();
        if (RandomSeed->value() != RandomSeed->minimum())
            options.seed = RandomSeed->value();
        options.animation = Animation->isChecked();
        options.isotonic = NewAlgorithm->isChecked();
        fit_ = options.isotonic ? analysis::FitMode::Isotonic : analysis::FitMode::None;
        analysis::ScalingFeedback feedback;
        feedback.stopRequested = [this] { return control_.stopRequested(); };
        feedback.status = [this](const std::string& text, bool paint) {
            InfoPanel->setText(q(text));
            if (paint)
                InfoPanel->repaint();
        };
        feedback.display = [this] { DisplayMDS(); };
        feedback.processEvents = [] { QCoreApplication::processEvents(); };
        analysis::MapResult result;
        try {
            result = analysis::ComputeMap(dissimilarity_, options, random_, *config, feedback);
        } catch (const std::exception& e) {
            result.ok = false;
            result.error = std::string("The map could not be computed: ") + e.what();
        }
        if (result.ok) {
            InfoPanel->setText(q(result.statusLine));
            AddSeedHistory(result.historyLine);
            (threeD ? map3DValid_ : state_.MapValid) = true;
            (threeD ? status3D_ : status2D_) = result.statusLine;
            if (!threeD)
                RescaleMDS();
        } else {
            config.reset();
            DisplayMDS();
            platform::prompter().error(result.error);
        }
    }
    SetAllButtons(true);
}

void DendrogramWindow::DisplayMDS()
{
    if (displaying_) {
        displayAgain_ = true; // drawn again when the running redraw ends
        return;
    }
    displaying_ = true;
    do {
        displayAgain_ = false;
        map2D->setAutomaticAxes();
        auto& flat = map2D->series(0);
        auto& deep = map3D->series(0);
        flat.clear();
        deep.clear();
        const auto colourOf = [this](int item) {
            const int cluster = item < static_cast<int>(itemCluster_.size()) ? itemCluster_[item] : 1;
            return ClusterColour(cluster);
        };
        const auto labelOf = [this](int item) {
            return item < static_cast<int>(labels_.size()) ? q(labels_[item]) : QString();
        };
        if (config2D_) {
            for (int i = 0; i < config2D_->items; ++i) {
                const double x = config2D_->at(i, 0), y = config2D_->at(i, 1);
                const auto [X, Y] = turned(x, y, turnDial2D->value());
                const double radius = std::sqrt(x * x + y * y);
                MaxRadius = i == 0 ? radius : std::max(MaxRadius, radius);
                flat.add(X, Y, labelOf(i), colourOf(i));
            }
        }
        if (config3D_) {
            for (int i = 0; i < config3D_->items; ++i) {
                const auto [X, Y] = turned(config3D_->at(i, 0), config3D_->at(i, 1), turnDial3D->value());
                deep.add3D(std::nearbyint(100 * X), 100 * Y, std::nearbyint(100 * config3D_->at(i, 2)), labelOf(i),
                           colourOf(i));
            }
        }
        map2D->update();
        map3D->update();
        QCoreApplication::processEvents();
        if (state_.MapValid)
            RescaleMDS();
        QCoreApplication::processEvents();
    } while (displayAgain_);
    displaying_ = false;
}

void DendrogramWindow::RescaleMDS()
{
    if (MaxRadius > 0) {
        const double r = 1.1 * MaxRadius;
        map2D->setAxisRange(-r, r, -r, r);
    }
}

void DendrogramWindow::SetAllButtons(bool value)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             pageTabs->tabBar(), ZoomOut2, Zoom2DBtn, Shuffle2, Shuffle3, NbCluster1, NbCluster2, close2DButton, print3DButton, print2DButton,
             CopyChart, SaveChart2, SaveChart3, CopyChart2, close3DButton, ZoomOut3, Zoom3DBtn, RotateBtn, FlipAxes, Cluster,
             clusterCount3DLabel})
        w->setEnabled(value);
    turnDial2D->setVisible(value);
    turnDial3D->setVisible(value);
    RotateBtn->setChecked(false);
    map3D->setRotateMode(false);
    RSQ->setVisible(value && pageTabs->currentIndex() == Map3DPage);
    RsqBtn->setVisible(value && pageTabs->currentIndex() == Map2DPage);
    pageTabs->repaint();
}

void DendrogramWindow::setMapStep(bool threeD, MapStep step)
{
    (threeD ? step3D_ : step2D_) = step;
    (threeD ? RSQ : RsqBtn)->setText(step == MapStep::RsqClimb ? QStringLiteral("RSQ") : QStringLiteral("MDS"));
}

void DendrogramWindow::RsqBtnClick()
{
    rsq(2);
}

void DendrogramWindow::RSQClick()
{
    rsq(3);
}

void DendrogramWindow::rsq(int dims)
{
    const bool threeD = dims == 3;
    analysis::Configuration* config = threeD ? config3D_.get() : config2D_.get();
    if (!config || dissimilarity_.items() < 2 || control_.busy())
        return;
    const MapStep step = threeD ? step3D_ : step2D_;
    control_.clearStop();
    SetAllButtons(false);
    const OwnRun::Scope run(scaling_, control_);
    std::string status;
    try {
        const BusyCursor busy;
        analysis::ScalingFeedback feedback;
        feedback.stopRequested = [this] { return control_.stopRequested(); };
        feedback.status = [this](const std::string& text, bool paint) {
            InfoPanel->setText(q(text));
            if (paint)
                InfoPanel->repaint();
        };
        feedback.display = [this] { DisplayMDS(); };
        const auto rText = [](double r, int decimals) {
            return std::isfinite(r) ? FormatNumber(r * r, 5, decimals, false) : std::string("n/a");
        };
        if (step == MapStep::Scaling) {
            const int v = ToleranceValue->value();
            const auto result = analysis::Smacof(dissimilarity_, *config, MaxIterations->value(), std::pow(10.0, -v),
                                                 v, fit_, Animation->isChecked(), feedback);
            DisplayMDS();
            setMapStep(threeD, MapStep::RsqClimb);
            if (!result.error.empty())
                platform::prompter().error(result.error);
            status = "Stress = " + analysis::formatFixed(result.stress, v) + "    R² = " +
                     analysis::RSquaredText(analysis::MapCorrelation(dissimilarity_, *config), 4);
        } else {
            analysis::RsqClimb climb(dissimilarity_, *config);
            std::vector<analysis::RsqPass> passes;
            if (threeD) {
                double largest = 0;
                const auto& points = map3D->series(0).points;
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
                passes = analysis::RsqPasses2D(MaxRadius, config->items);
            }
            // A point step that raised R redraws the map, at most five times a second.
            QElapsedTimer sinceDrawn;
            sinceDrawn.start();
            const auto improved = [&] {
                if (sinceDrawn.elapsed() < 200)
                    return;
                if (threeD)
                    QCoreApplication::processEvents();
                DisplayMDS();
                InfoPanel->setText(q("Move: " + std::to_string(MoveCount) + "    R² = " + rText(climb.r(), threeD ? 3 : 4)));
                InfoPanel->repaint();
                sinceDrawn.restart();
            };
            for (const analysis::RsqPass& pass : passes) {
                if (control_.stopRequested())
                    break;
                climb.pass(pass.step, pass.gain, MoveCount, feedback, improved);
                DisplayMDS();
                InfoPanel->setText(q("Move: " + std::to_string(MoveCount) + "    R² = " + rText(climb.r(), 3)));
                InfoPanel->repaint();
            }
            setMapStep(threeD, MapStep::Scaling);
            status = "R² = " + (std::isfinite(climb.r()) ? analysis::formatFixed(climb.r() * climb.r(), 4)
                                                           : std::string("n/a"));
        }
    } catch (const std::exception& e) {
        platform::prompter().error(e.what());
    }
    InfoPanel->setText(q(status));
    (threeD ? status3D_ : status2D_) = status;
    SetAllButtons(true);
}

void DendrogramWindow::NbCluster1Change()
{
    mapClusterCount_ = NbCluster1->value();
    state_.ClusterCount = mapClusterCount_;
    SetMDSColor();
    DisplayMDS();
}

void DendrogramWindow::NbCluster2Change()
{
    mapClusterCount_ = NbCluster2->value();
    state_.ClusterCount = mapClusterCount_;
    SetMDSColor();
    DisplayMDS();
}

void DendrogramWindow::Wheel1Change()
{
    DisplayMDS();
}

void DendrogramWindow::Wheel2Change()
{
    if (map3DValid_)
        DisplayMDS();
}

void DendrogramWindow::Recompute2D()
{
    state_.MapValid = false;
    ComputeMDS();
}

void DendrogramWindow::RecomputeMDS()
{
    map3DValid_ = false;
    ComputeMDS3();
}

void DendrogramWindow::Zoom2DClick()
{
    map3D->setRotateMode(false);
    RotateBtn->setChecked(false);
    map2D->setZoomEnabled(Zoom2DBtn->isChecked());
    map2D->update();
}

void DendrogramWindow::ZoomOut2Click()
{
    RescaleMDS();
}

void DendrogramWindow::Zoom3DBtnClick()
{
    RotateBtn->setChecked(false);
    map3D->setZoomMode(Zoom3DBtn->isChecked());
    map3D->update();
}

void DendrogramWindow::ZoomOut3Click()
{
    map3D->resetZoom();
}

void DendrogramWindow::RotateBtnClick()
{
    Zoom3DBtn->setChecked(false);
    map3D->setZoomMode(false);
    map3D->setRotateMode(RotateBtn->isChecked());
    map3D->update();
}

void DendrogramWindow::AnimateClick()
{
    map3D->setAnimated(AnimateBtn->isChecked());
}

void DendrogramWindow::FlipAxesClick()
{
    if (!config3D_)
        return;
    for (int i = 0; i < config3D_->items; ++i) {
        const auto [x, y] = turned(config3D_->at(i, 0), config3D_->at(i, 1), turnDial3D->value());
        const double z = config3D_->at(i, 2);
        config3D_->at(i, 0) = y;
        config3D_->at(i, 1) = z;
        config3D_->at(i, 2) = x;
    }
    {
        const QSignalBlocker block(turnDial3D);
        turnDial3D->setValue(181);
    }
    DisplayMDS();
}

void DendrogramWindow::ViewWallsClick()
{
    const bool on = ViewWalls->isChecked();
    map3D->walls.visible = on;
    map3D->walls.backBorder = on;
    for (auto& series : map3D->seriesList) {
        series.marks.clip = on;
        series.clipPoints = on;
    }
    if (on) {
        map3D->panelColor = wallsTag_;
        map3D->panelBorder = false;
    } else {
        wallsTag_ = map3D->panelColor;
        map3D->panelColor = Qt::white;
        map3D->panelBorder = true;
    }
    map3D->update();
}

void DendrogramWindow::CopyChart2Click()
{
    copyMenu2D->popup(CopyChart2->mapToGlobal(QPoint(CopyChart2->width(), CopyChart2->height() * 3 / 2)));
}

void DendrogramWindow::CopyChartClick()
{
    copyMenu3D->popup(CopyChart->mapToGlobal(QPoint(CopyChart->width(), CopyChart->height() * 3 / 2)));
}

void DendrogramWindow::copyChart(bool threeD, bool asVector)
{
    // The map as it is shown, in the user's colours.
    platform::chart::ChartView* chart = threeD ? static_cast<platform::chart::ChartView*>(map3D) : map2D;
    chart->copyToClipboard(asVector);
}

void DendrogramWindow::copy2DAsBitmap()
{
    copyChart(false, false);
}

void DendrogramWindow::copy2DAsVector()
{
    copyChart(false, true);
}

void DendrogramWindow::copy3DAsBitmap()
{
    copyChart(true, false);
}

void DendrogramWindow::copy3DAsVector()
{
    copyChart(true, true);
}

void DendrogramWindow::SaveChart2Click()
{
    host_.printSave().SaveChartToDisk(*map2D);
}

void DendrogramWindow::SaveChart3Click()
{
    host_.printSave().SaveChartToDisk(*map3D);
}

void DendrogramWindow::print2DMap()
{
    // Printed on white; the map's colours come back afterwards.
    const QColor panel = map2D->panelColor;
    const QColor back = map2D->walls.back;
    map2D->panelColor = Qt::white;
    map2D->walls.back = Qt::white;
    platform::chart::ChartPrintSettings settings;
    settings.marginPercent = 5;
    platform::chart::previewChart(*map2D, host_.printSave().PicturePrinter(), settings);
    map2D->panelColor = panel;
    map2D->walls.back = back;
    map2D->update();
}

void DendrogramWindow::print3DMap()
{
    // The preview only: the user prints from it.
    platform::chart::ChartPrintSettings settings;
    settings.marginPercent = 5;
    platform::chart::previewChart(*map3D, host_.printSave().PicturePrinter(), settings);
}

ConceptMapCharts DendrogramWindow::mapCharts() const
{
    return {map2D, map3D};
}

void DendrogramWindow::setChartOptions(std::function<int(const std::string&)> open)
{
    chartOptions_ = std::move(open);
    for (QToolButton* b : {chartOptions3DButton, chartOptions2DButton}) {
        b->setVisible(static_cast<bool>(chartOptions_));
        b->setEnabled(static_cast<bool>(chartOptions_));
        b->setToolTip(QStringLiteral("Chart options"));
    }
}

void DendrogramWindow::openChartOptions2D()
{
    if (chartOptions_ && chartOptions_("Chart1") == ChartOptionsDialog::AdvancedEditing)
        EditMapSeries(*map2D, QStringLiteral("2D Multidimensional Scaling Chart"), this);
}

void DendrogramWindow::openChartOptions3D()
{
    if (chartOptions_ && chartOptions_("Chart2") == ChartOptionsDialog::AdvancedEditing)
        EditMapSeries(*map3D, QStringLiteral("3D Multidimensional Scaling Chart"), this);
}

} // namespace app
