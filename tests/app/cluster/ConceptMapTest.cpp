// The concept map pages of the dendrogram window and the chart options dialog.
#include "app/charts/ChartOptionsDialog.h"
#include "app/charts/ChartSeriesEditor.h"
#include "app/cluster/DendrogramWindow.h"
#include "app/common/PrintSave.h"
#include "tests/app/charts/ChartControls.h"

#include "analysis/ClusterFixture.h"
#include "platform/FontString.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/ChartPoints3D.h"
#include "widgets/ChartScatter2D.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDial>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

using namespace app;
namespace fs = std::filesystem;

namespace {

// Gives the window its keyword list, per-case word data, folders and print settings, all held in
// this struct's own fields; recount does nothing, so any count the window asks for changes nothing
// here.
struct MapHost : DendrogramHost {
    TN_StringList keywords{true};
    analysis::CaseWordsList data;
    analysis::ClusterFolders dirs;
    PrintSave print;
    const TN_StringList& keywordList() const override { return keywords; }
    const analysis::CaseWordsSource* caseData() const override { return &data; }
    void recount() override {}
    PrintSave& printSave() override { return print; }
    analysis::ClusterFolders folders() const override { return dirs; }
};

// Each test gets a new window over seven cases with the random seed typed as 4711, so every random
// start can be reproduced; the scripted prompter answers file prompts and dialogs from the entries
// a test queues in its texts and dialogs lists.
struct ConceptMaps : ::testing::Test {
    clusterfixture::ClusterRun files;
    engine::RunControl control;
    MapHost host;
    // Tests push file names into texts and callbacks into dialogs; each callback gets the opened
    // dialog and returns the result that dialog ends with, and count("dialog") reports how many
    // were used.
    platform::ScopedScriptedPrompter prompter;
    std::unique_ptr<DendrogramWindow> window;

    void SetUp() override
    {
        // The seven cases use seven distinct keywords (APPLE to GRAPE), so a map has seven items
        // whether keywords or cases are clustered.
        host.data = clusterfixture::byCase({{"APPLE", "CHERRY"},
                                            {"APPLE", "CHERRY", "BANANA"},
                                            {"BANANA", "ELDER"},
                                            {"BANANA", "ELDER", "DATE"},
                                            {"APPLE", "CHERRY", "FIG"},
                                            {"DATE", "FIG"},
                                            {"GRAPE", "DATE", "ELDER"}});
        // The keyword list is built from the case data, so it has to come after host.data is
        // assigned.
        clusterfixture::fillFrom(host.keywords, host.data);
        // The window's folders come from the fixture run's options.
        host.dirs = files.options.folders;
        // The host is complete before the window is built over it and over the shared run control.
        window = std::make_unique<DendrogramWindow>(host, control);
        window->resize(800, 600);
        // The window is shown at a fixed size so that isVisible checks pass and grabs and pixel
        // reads have a real size.
        window->show();
        // The seed is set before any map is computed; MaxIterationsZeroShowsTheStart checks the
        // start against std::mt19937 seeded with 4711.
        widget<QSpinBox>("RandomSeed")->setValue(4711);
    }
    // The window's control of that name.
    template <class W>
    W* widget(const char* name)
    {
        return apptest::control<W>(*window, name);
    }
    widgets::chart::ChartScatter2D* map2D() { return widget<widgets::chart::ChartScatter2D>("map2D"); }
    widgets::chart::ChartPoints3D* map3D() { return widget<widgets::chart::ChartPoints3D>("map3D"); }
    void turnTo(int page) { widget<QTabWidget>("pageTabs")->setCurrentIndex(page); }
    // Series 0 of each chart holds the item points, one per item in the order of itemLabels.
    const platform::chart::Series& flat() { return map2D()->series(0); }
    const platform::chart::Series& deep() { return map3D()->series(0); }
};

// Compares red, green and blue each within the tolerance and ignores alpha; with the default 10,
// (128, 255, 255) matches (120, 250, 255) but not (100, 255, 255).
bool near(QColor a, QColor b, int tolerance = 10)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST_F(ConceptMaps, TwoDimensionalMapOnItsFirstVisit)
{
    turnTo(DendrogramWindow::Map2DPage);
    ASSERT_TRUE(window->MapValid());
    ASSERT_NE(window->config2D(), nullptr);
    // Seven keywords give seven items, and the 2D series has one point per item.
    const int n = static_cast<int>(window->itemLabels().size());
    ASSERT_EQ(n, 7);
    ASSERT_EQ(flat().points.size(), 7u);
    for (int i = 0; i < n; ++i) {
        // Each point carries its item's label and the colour of that item's cluster, index for
        // index.
        EXPECT_EQ(flat().points[i].label.toStdString(), window->itemLabels()[i]);
        EXPECT_EQ(flat().points[i].color, app::ClusterColour(window->itemClusters()[i]));
    }
    // "Stress = " is nine characters, so left(9) checks the start of the status text.
    EXPECT_EQ(widget<QLabel>("InfoPanel")->text().left(9), QStringLiteral("Stress = "));
    EXPECT_TRUE(widget<QLabel>("InfoPanel")->text().contains(QStringLiteral("R² = ")));
    // The first scaling adds one history line, ending with the seed used.
    ASSERT_EQ(widget<QListWidget>("SeedHistory")->count(), 1);
    EXPECT_TRUE(widget<QListWidget>("SeedHistory")->item(0)->text().endsWith(QStringLiteral("Seed: 4711")));
    EXPECT_TRUE(widget<QPushButton>("RsqBtn")->isVisible());
    EXPECT_FALSE(window->computing());
    // After a computation the 3D view no longer turns with the mouse.
    EXPECT_FALSE(widget<QToolButton>("RotateBtn")->isChecked());
    EXPECT_FALSE(map3D()->rotateMode());
    // The axes show 1.1 times the largest radius either way.
    EXPECT_GT(window->maxRadius(), 0);
    // The axes run to 1.1 times the largest radius, so with a radius of 2 the right edge is 2.2.
    EXPECT_NEAR(map2D()->axisRange().right(), 1.1 * window->maxRadius(), 1e-12);

    // The same typed seed gives the same map and history line again.
    const auto first = window->config2D()->x;
    widget<QToolButton>("Shuffle2")->click();
    EXPECT_EQ(window->config2D()->x, first);
    // A repeat of the same seed adds no second history line.
    EXPECT_EQ(widget<QListWidget>("SeedHistory")->count(), 1);
}

TEST_F(ConceptMaps, ScalingHoldsTheProgramsBusyStateAndWaitsWhileAnotherRunHoldsIt)
{
    turnTo(DendrogramWindow::DendrogramPage); // clusters; the map is not yet scaled
    ASSERT_TRUE(window->ClusterValid());
    ASSERT_FALSE(window->MapValid());
    {
        // The guard keeps the run control busy until the end of this block; meanwhile Shuffle2
        // computes nothing, so there is no configuration and no history line.
        const engine::BusyGuard otherRun(control);
        widget<QToolButton>("Shuffle2")->click();
        EXPECT_EQ(window->config2D(), nullptr);
        EXPECT_EQ(widget<QListWidget>("SeedHistory")->count(), 0);
    }
    bool busyWhileScaling = false; // the seed line is added while the scaling runs
    // rowsInserted fires when the seed line is added, which happens during the scaling, so the
    // lambda samples the busy state at that moment.
    QObject::connect(widget<QListWidget>("SeedHistory")->model(), &QAbstractItemModel::rowsInserted,
                     [&] { busyWhileScaling = control.busy() && window->computing(); });
    widget<QToolButton>("Shuffle2")->click();
    ASSERT_TRUE(window->MapValid());
    EXPECT_TRUE(busyWhileScaling);
    // Once the scaling is over, both the run control and the window are free again.
    EXPECT_FALSE(control.busy());
    EXPECT_FALSE(window->computing());

    // The R² climb holds it too, and waits likewise.
    const auto scaled = window->config2D()->x;
    {
        const engine::BusyGuard otherRun(control);
        widget<QPushButton>("RsqBtn")->click();
        // While another run holds the control, the R² climb leaves the scaled coordinates
        // untouched.
        EXPECT_EQ(window->config2D()->x, scaled);
    }
    EXPECT_FALSE(control.busy());
}

TEST_F(ConceptMaps, KnobTurnsTheTwoDimensionalMap)
{
    turnTo(DendrogramWindow::Map2DPage);
    const analysis::Configuration& c = *window->config2D();
    // Each knob angle is paired with the expected mapping: 0 shows (x, y), 90 shows (y, -x) and
    // 180 shows (-x, -y); for example, a point at (1, 2) is drawn at (2, -1) and then at (-1, -2).
    for (const auto& [angle, expect] : {std::pair{0, 0}, std::pair{90, 1}, std::pair{180, 2}}) {
        widget<QDial>("turnDial2D")->setValue(angle);
        for (int i = 0; i < c.items; ++i) {
            const double x = c.at(i, 0), y = c.at(i, 1);
            const double ex = expect == 0 ? x : expect == 1 ? y : -x;
            const double ey = expect == 0 ? y : expect == 1 ? -x : -y;
            EXPECT_NEAR(flat().points[i].x, ex, 1e-12) << angle;
            EXPECT_NEAR(flat().points[i].y, ey, 1e-12) << angle;
        }
    }
}

TEST_F(ConceptMaps, ThreeDimensionalMapFlipAndClusterCount)
{
    turnTo(DendrogramWindow::Map3DPage);
    ASSERT_TRUE(window->Map3DValid());
    ASSERT_NE(window->config3D(), nullptr);
    analysis::Configuration& c = *window->config3D();
    ASSERT_EQ(deep().points.size(), static_cast<std::size_t>(c.items));
    // At the knob's 180: x and z rounded after the scaling by 100, y not.
    for (int i = 0; i < c.items; ++i) {
        // With a coordinate of 0.1234, x is drawn at nearbyint(-12.34) = -12 and y at -12.34,
        // unrounded.
        EXPECT_DOUBLE_EQ(deep().points[i].x, std::nearbyint(-100 * c.at(i, 0) + 0.0));
        EXPECT_NEAR(deep().points[i].y, -100 * c.at(i, 1), 1e-9);
        EXPECT_DOUBLE_EQ(deep().points[i].z, std::nearbyint(100 * c.at(i, 2)));
    }
    // "Flip axes" at 180: (x, y, z) becomes (-y, z, -x); the knob goes to 181.
    const analysis::Configuration before = c;
    widget<QToolButton>("FlipAxes")->click();
    // The flip moves the knob one step, from 180 to 181.
    EXPECT_EQ(widget<QDial>("turnDial3D")->value(), 181);
    for (int i = 0; i < c.items; ++i) {
        // c refers to the window's own 3D configuration, so the flip rearranges the stored
        // coordinates themselves: (1, 2, 3) becomes (-2, 3, -1).
        EXPECT_NEAR(c.at(i, 0), -before.at(i, 1), 1e-12);
        EXPECT_NEAR(c.at(i, 1), before.at(i, 2), 1e-12);
        EXPECT_NEAR(c.at(i, 2), -before.at(i, 0), 1e-12);
    }
    // One cluster: every point in cluster 1's colour, and the count shared.
    widget<QSpinBox>("clusterCount3D")->setValue(1);
    // The 3D page's cluster count goes into the window's cluster state and is shared with the 2D
    // page's spin box, as checked after turning the page.
    EXPECT_EQ(window->MapClusterCount(), 1);
    EXPECT_EQ(window->clusterState().ClusterCount, 1);
    for (const auto& p : deep().points) EXPECT_EQ(p.color, app::ClusterColour(1));
    turnTo(DendrogramWindow::Map2DPage);
    EXPECT_EQ(widget<QSpinBox>("clusterCount2D")->value(), 1);
}

TEST_F(ConceptMaps, ThreeDimensionalMapRendersWithBackgroundAndLabelledPoints)
{
    turnTo(DendrogramWindow::Map3DPage);
    map3D()->resize(600, 450);
    // The chart is drawn off screen at an explicit size, and toPixels below uses that same size so
    // coordinates match the image.
    const QImage image = map3D()->toImage(QSize(600, 450));
    // Near the corner only the panel shows, in the default background (128, 255, 255), the same
    // colour the 2D map gets back after printing.
    EXPECT_TRUE(near(image.pixelColor(3, 3), QColor(128, 255, 255)));
    const auto& p = deep().points.front();
    const QPointF at = map3D()->toPixels(p.x, p.y, p.z, QSize(600, 450));
    // The marker (5 x 5) in its cluster's colour, unless a nearer point covers it.
    bool found = false;
    // dx and dy from -2 to 2 cover the 25 pixels of the marker around the point's pixel; the loops
    // stop at the first match within a tolerance of 40.
    for (int dy = -2; dy <= 2 && !found; ++dy)
        for (int dx = -2; dx <= 2 && !found; ++dx)
            found = near(image.pixelColor(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy), p.color, 40);
    EXPECT_TRUE(found);
    // The whole window paints on every page.
    for (int page : {DendrogramWindow::Map2DPage, DendrogramWindow::Map3DPage}) {
        turnTo(page);
        // Each map page is grabbed after being turned to, so a failure to paint shows up as a null
        // pixmap.
        EXPECT_FALSE(window->grab().isNull());
    }
}

TEST_F(ConceptMaps, ControlsLockedWhileScalingRuns)
{
    // The chart options callback returns result 1 whatever chart name it gets.
    window->setChartOptions([](const std::string&) { return static_cast<ChartOptionsDialog::Result>(1); });
    turnTo(DendrogramWindow::Map3DPage);
    // Passing false locks the buttons the way a running scaling does.
    window->SetAllButtons(false);
    for (const char* locked : {"clusterCount2D", "clusterCount3D", "Shuffle3", "CopyChart", "SaveChart3",
                               "print3DButton", "close3DButton", "ZoomOut3", "Zoom3DBtn", "RotateBtn", "FlipAxes"})
        EXPECT_FALSE(widget<QWidget>(locked)->isEnabled()) << locked;
    // With the tab bar disabled, the page can't be changed while the buttons are locked.
    EXPECT_FALSE(widget<QTabWidget>("pageTabs")->tabBar()->isEnabled());
    // The 3D knob is hidden and the RSQ button is not shown while the buttons are locked; passing
    // true shows RSQ again.
    EXPECT_TRUE(widget<QDial>("turnDial3D")->isHidden());
    EXPECT_FALSE(widget<QPushButton>("RSQ")->isVisible());
    // The animation and the chart options stay usable.
    EXPECT_TRUE(widget<QToolButton>("AnimateBtn")->isEnabled());
    EXPECT_TRUE(widget<QToolButton>("chartOptions3DButton")->isEnabled());
    window->SetAllButtons(true);
    EXPECT_TRUE(widget<QToolButton>("FlipAxes")->isEnabled());
    EXPECT_TRUE(widget<QPushButton>("RSQ")->isVisible());
}

TEST_F(ConceptMaps, RsqClimbsThenRunsTheScalingAgain)
{
    turnTo(DendrogramWindow::Map2DPage);
    // MapCorrelation returns an optional value that is empty when no correlation can be had, so it
    // is checked before being dereferenced.
    const auto before = analysis::MapCorrelation(window->mapDissimilarity(), *window->config2D());
    ASSERT_TRUE(before);
    widget<QPushButton>("RsqBtn")->click();
    // After the climb the button offers "MDS", and the status text leads with R².
    EXPECT_EQ(widget<QPushButton>("RsqBtn")->text(), QStringLiteral("MDS"));
    EXPECT_TRUE(widget<QLabel>("InfoPanel")->text().startsWith(QStringLiteral("R² = ")));
    const auto after = analysis::MapCorrelation(window->mapDissimilarity(), *window->config2D());
    // The climb must not lower the correlation; 1e-12 allows for rounding.
    EXPECT_GE(*after, *before - 1e-12);
    EXPECT_GT(window->moveCount(), 0);
    // The second click runs the scaling again, so the button reads "RSQ" once more and the status
    // leads with the stress.
    widget<QPushButton>("RsqBtn")->click();
    EXPECT_EQ(widget<QPushButton>("RsqBtn")->text(), QStringLiteral("RSQ"));
    EXPECT_TRUE(widget<QLabel>("InfoPanel")->text().startsWith(QStringLiteral("Stress = ")));
    // The page's status comes back when the user returns to it.
    const QString shown = widget<QLabel>("InfoPanel")->text();
    turnTo(DendrogramWindow::DendrogramPage);
    turnTo(DendrogramWindow::Map2DPage);
    EXPECT_EQ(widget<QLabel>("InfoPanel")->text(), shown);
}

TEST_F(ConceptMaps, ARedrawAskedForDuringARedrawIsRepeated)
{
    turnTo(DendrogramWindow::Map2DPage);
    widget<QDial>("turnDial2D")->setValue(0);
    // The knob moves while the redraw lets messages through.
    QTimer::singleShot(0, window.get(), [this] { widget<QDial>("turnDial2D")->setValue(90); });
    window->DisplayMDS();
    const analysis::Configuration& c = *window->config2D();
    // The points show the 90 position, with (x, y) drawn as (y, -x), so the redraw asked for
    // during the first one was carried out afterwards.
    EXPECT_NEAR(flat().points[0].x, c.at(0, 1), 1e-12);
    EXPECT_NEAR(flat().points[0].y, -c.at(0, 0), 1e-12);
}

TEST_F(ConceptMaps, CopySaveAndPrint)
{
    turnTo(DendrogramWindow::Map3DPage);
    // A copy keeps the user's background.
    map3D()->panelColor = QColor(10, 200, 30);
    // The first copy action puts a bitmap on the clipboard, and its corner shows the background
    // set just before.
    widget<QMenu>("copyMenu3D")->actions().at(0)->trigger();
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_TRUE(near(copied.pixelColor(2, 2), QColor(10, 200, 30)));
    // Copying doesn't change the chart's own background.
    EXPECT_EQ(map3D()->panelColor, QColor(10, 200, 30));
    // The second copy action puts SVG data on the clipboard.
    widget<QMenu>("copyMenu3D")->actions().at(1)->trigger();
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/svg+xml")));

    // Saved as PNG, and as SVG in vectors.
    QTemporaryDir dir;
    const fs::path png = fs::path(dir.path().toStdString()) / "map.png";
    const fs::path svg = fs::path(dir.path().toStdString()) / "map.svg";
    // The queued text answers the save prompt, and the extension of the name chooses the format;
    // the PNG is written at the widget's size.
    prompter->texts.push_back(png.string());
    widget<QPushButton>("SaveChart3")->click();
    EXPECT_TRUE(QImage(QString::fromStdString(png.string())).size() == map3D()->size());
    prompter->texts.push_back(svg.string());
    widget<QPushButton>("SaveChart3")->click();
    std::ifstream in(svg);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<svg"), std::string::npos);
    // The SVG holds an svg element and no embedded image element, so the map was written as vector
    // shapes.
    EXPECT_EQ(text.str().find("<image"), std::string::npos);

    // Print opens the preview only; the 2D map is previewed on white and
    // gets its colour back.
    std::vector<std::string> kinds;
    // Each preview callback records whether a print preview dialog was opened and returns 0,
    // closing it without printing.
    const auto preview = [&](QDialog& d) {
        kinds.push_back(dynamic_cast<QPrintPreviewDialog*>(&d) ? "preview" : "other");
        return 0;
    };
    prompter->dialogs.push_back(preview);
    widget<QPushButton>("print3DButton")->click();
    prompter->dialogs.push_back(preview);
    widget<QPushButton>("print2DButton")->click();
    EXPECT_EQ(kinds, (std::vector<std::string>{"preview", "preview"}));
    // After the 2D preview, the map's background is back to its default colour.
    EXPECT_EQ(map2D()->panelColor, QColor(128, 255, 255));
}

TEST_F(ConceptMaps, WallsZoomRotationAndAnimation)
{
    turnTo(DendrogramWindow::Map3DPage);
    widget<QToolButton>("ViewWalls")->click(); // up: white, walls off
    EXPECT_FALSE(map3D()->walls.visible);
    EXPECT_EQ(map3D()->panelColor, QColor(Qt::white));
    // With the walls off, points are no longer clipped.
    EXPECT_FALSE(deep().clipPoints);
    widget<QToolButton>("ViewWalls")->click(); // down: the colour back
    EXPECT_TRUE(map3D()->walls.visible);
    EXPECT_EQ(map3D()->panelColor, QColor(128, 255, 255));

    // Rotate and zoom modes exclude each other: choosing zoom unchecks the rotate button.
    widget<QToolButton>("RotateBtn")->click();
    EXPECT_TRUE(map3D()->rotateMode());
    widget<QToolButton>("Zoom3DBtn")->click();
    EXPECT_TRUE(map3D()->zoomMode());
    EXPECT_FALSE(widget<QToolButton>("RotateBtn")->isChecked());
    map3D()->view.zoom = 200;
    widget<QToolButton>("ZoomOut3")->click();
    // From a zoom of 200, one zoom-out step lands on 73.
    EXPECT_EQ(map3D()->view.zoom, 73);

    widget<QToolButton>("AnimateBtn")->click();
    EXPECT_TRUE(map3D()->animated());
    // The coin always answers false, so one tick turns the view in a known way, to 335.
    map3D()->coin = [] { return false; };
    map3D()->animationTick();
    EXPECT_EQ(map3D()->view.rotation, 335);
    turnTo(DendrogramWindow::Map2DPage); // not the 3D page: the view stays
    map3D()->animationTick();
    EXPECT_EQ(map3D()->view.rotation, 335);
    // A second click on AnimateBtn stops the animation.
    widget<QToolButton>("AnimateBtn")->click();
    EXPECT_FALSE(map3D()->animated());
}

// ---- chart options --------------------------------------------------------------------

struct ChartOptions : ConceptMaps {
    // Each test gets its own temporary directory; the ini path points into it, and the file exists
    // only once the dialog saves.
    QTemporaryDir dir;
    fs::path ini;
    void SetUp() override
    {
        ConceptMaps::SetUp();
        ini = fs::path(dir.path().toStdString()) / "Lexitrak.ini";
    }
    std::string read(const std::string& section, const std::string& key)
    {
        const platform::IniFile file(ini);
        return file.readString(section, key, "<none>");
    }
};

TEST_F(ChartOptions, FirstStartKeepsTheDesignAndCloseWritesTheWholeSection)
{
    const QColor before = map2D()->panelColor;
    // The dialog is built over a file that doesn't exist yet; the map keeps its background and
    // down triangles, and no chart is being edited until editMap is called.
    ChartOptionsDialog dialog(window->mapCharts(), ini);
    const apptest::MapOptionsControls controls(dialog);
    EXPECT_TRUE(dialog.chartName().empty());
    EXPECT_EQ(map2D()->panelColor, before);
    EXPECT_EQ(map2D()->series(0).pointer.style, platform::chart::PointStyle::DownTriangle);
    EXPECT_TRUE(controls.advanced->isVisibleTo(&dialog)); // "Advance editing"
    EXPECT_FALSE(dialog.grab().isNull());

    dialog.editMap("Chart1");
    controls.pointStyle->setCurrentIndex(6); // Diamond, applied at once
    EXPECT_EQ(map2D()->series(0).pointer.style, platform::chart::PointStyle::Diamond);
    // The title holds a line break, brackets and a trailing backslash, each of which has to
    // survive a round trip through the file.
    controls.title->setPlainText(QStringLiteral("Line one\nLine [two]\\"));
    // closeAndSave ends the dialog with Ok and writes the edited chart's section.
    dialog.closeAndSave();
    EXPECT_EQ(static_cast<ChartOptionsDialog::Result>(dialog.result()), ChartOptionsDialog::Result::Ok);
    EXPECT_EQ(read("Chart1", "Point style"), "6");
    // The line break is stored as a backslash and an n, and the backslash is doubled, so the value
    // stays on one line of the file.
    EXPECT_EQ(read("Chart1", "Title"), "Line one\\nLine [two]\\\\");
    // Each listed key is written, not only the ones that were changed.
    for (const char* key :
         {"Mark transparent", "Mark background", "Mark frame", "Mark gap", "Point visible", "Point 3D", "Point size",
          "Background", "Wall visible", "Wall transparent", "Wall 3D", "Show Title", "Title font", "Marks font"})
        EXPECT_NE(read("Chart1", key), "<none>") << key;
    EXPECT_EQ(read("Chart2", "Point style"), "<none>");
    // The file has no stray section from the title.
    const platform::IniFile file(ini);
    EXPECT_EQ(file.sectionNames().size(), 1u);

    // A new start sets the map up from the file, the title's lines included.
    map2D()->series(0).pointer.style = platform::chart::PointStyle::Rectangle;
    ChartOptionsDialog again(window->mapCharts(), ini);
    EXPECT_EQ(map2D()->series(0).pointer.style, platform::chart::PointStyle::Diamond);
    EXPECT_EQ(map2D()->title.lines, (QStringList{"Line one", "Line [two]\\"}));
}

TEST_F(ChartOptions, EveryTabIsInSightAtTheOpeningAndTheMinimumSize)
{
    ChartOptionsDialog dialog(window->mapCharts(), ini);
    dialog.editMap("Chart2");
    // The tab bar is looked up inside the options pages widget.
    const auto* tabs = apptest::MapOptionsControls(dialog).pages->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // Pictures only when asked for (LEXITRAK_PICTURES names their folder).
    const char* pictures = std::getenv("LEXITRAK_PICTURES");
    // Two cases: the size the dialog opens at, and the smallest size it allows.
    const struct {
        const char* size;
        const char* picture;
    } cases[] = {{"opening", "MapChartOptions-open.png"}, {"minimum", "MapChartOptions-min.png"}};
    dialog.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        if (std::string_view(c.size) == "minimum") dialog.resize(1, 1); // as small as it lets itself be made
        // Pending events are processed so the new size is laid out before the tabs are measured.
        QApplication::processEvents();
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << tabs->tabText(i).toStdString();
        // Pictures are saved only when LEXITRAK_PICTURES is set and not empty.
        if (pictures && *pictures)
            EXPECT_TRUE(dialog.grab().save(QString::fromStdString((fs::path(pictures) / c.picture).string()), "PNG"));
    }
}

TEST_F(ConceptMaps, TheMapsSeriesAreNamedAfterTheItemsTheyShow)
{
    const struct {
        QRadioButton* clustered;
        const char* title;
    } cases[] = {{widget<QRadioButton>("ClusterRecords"), "Cases"}, {widget<QRadioButton>("ClusterWord"), "Keywords"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        c.clustered->setChecked(true);
        turnTo(DendrogramWindow::Map3DPage);
        ASSERT_TRUE(window->Map3DValid());
        EXPECT_EQ(deep().title, QString::fromLatin1(c.title));
        EXPECT_EQ(flat().title, QString::fromLatin1(c.title));
        // Each case turns back to the options page before the next radio button is checked.
        turnTo(DendrogramWindow::OptionsPage);
    }
}

TEST_F(ChartOptions, TheMapsOptionsButtonsOpenTheDialogOnTheirMap)
{
    // The fixture has not computed any map yet, so the 3D options button is disabled.
    EXPECT_FALSE(widget<QToolButton>("chartOptions3DButton")->isEnabled()); // nothing to open yet
    ChartOptionsDialog dialog(window->mapCharts(), ini);
    // Each options button opens the shared dialog through Open with its chart's name.
    window->setChartOptions([&](const std::string& name) { return dialog.Open(name); });
    std::vector<std::string> opened;
    // Two queued callbacks each record the chart name the dialog was opened on, check that it
    // paints, and accept it.
    for (int i = 0; i < 2; ++i)
        prompter->dialogs.push_back([&](QDialog& d) {
            opened.push_back(dynamic_cast<ChartOptionsDialog&>(d).chartName());
            EXPECT_FALSE(d.grab().isNull());
            return 1;
        });
    widget<QToolButton>("chartOptions3DButton")->click();
    widget<QToolButton>("chartOptions2DButton")->click();
    // The 3D button opens "Chart2" and the 2D button opens "Chart1".
    EXPECT_EQ(opened, (std::vector<std::string>{"Chart2", "Chart1"}));
    // The dialog was last opened on the 2D map, so the shadow control is disabled.
    EXPECT_FALSE(apptest::MapOptionsControls(dialog).pointShadow->isEnabled()); // the 2D map has no shadow
}

TEST_F(ChartOptions, AdvanceEditingOpensTheSeriesEditorOnTheMap)
{
    ChartOptionsDialog dialog(window->mapCharts(), ini);
    window->setChartOptions([&](const std::string& name) { return dialog.Open(name); });
    // The options dialog opens on its first page; clicking the advanced button closes it, and the
    // callback hands back whatever result the dialog set.
    prompter->dialogs.push_back([](QDialog& d) {
        auto& options = dynamic_cast<ChartOptionsDialog&>(d);
        const apptest::MapOptionsControls controls(options);
        EXPECT_EQ(controls.pages->currentIndex(), 0);
        controls.advanced->click(); // "Advance editing"
        return options.result();
    });
    // The second callback gets the series editor opened on the 2D map, without its remove button;
    // it sets index 1 (Circle), a size of 9, axes and a title.
    prompter->dialogs.push_back([&](QDialog& d) {
        auto& editor = dynamic_cast<ChartSeriesEditor&>(d);
        const apptest::SeriesEditorControls controls(editor);
        EXPECT_EQ(editor.windowTitle(), "2D Multidimensional Scaling Chart");
        EXPECT_FALSE(controls.remove->isVisibleTo(&editor));
        controls.pointStyle->setCurrentIndex(1); // Circle
        controls.pointSize->setValue(9);
        controls.showAxes->setChecked(true);
        controls.title->setText("Words");
        // setText does not emit textEdited, so the signal is emitted by hand for the title edit to
        // reach the series.
        emit controls.title->textEdited("Words");
        return 1;
    });
    widget<QToolButton>("chartOptions2DButton")->click();
    // Two dialogs were used: the options dialog and then the series editor.
    EXPECT_EQ(prompter->count("dialog"), 2);
    const auto& series = map2D()->series(0);
    EXPECT_EQ(series.pointer.style, platform::chart::PointStyle::Circle);
    EXPECT_EQ(series.pointer.width, 9);
    EXPECT_EQ(series.title, "Words");
    EXPECT_TRUE(map2D()->showAxes);
    // "Advance editing" writes nothing.
    EXPECT_FALSE(fs::exists(ini));
    // Closed without it, no editor follows.
    prompter->dialogs.push_back([](QDialog&) { return 1; });
    widget<QToolButton>("chartOptions3DButton")->click();
    // Only the options dialog was used this time, bringing the count to three.
    EXPECT_EQ(prompter->count("dialog"), 3);
}

TEST_F(ConceptMaps, LabelsOfACrowdedMapNeitherOverlapNorCoverAPoint)
{
    // Thirty items within a hair of each other in the middle of the 2D map.
    auto& series = map2D()->series(0);
    // The 30 points lie on a spiral of radius 0.01 times the square root of i, at an angle of 2.4
    // i radians; i = 4 gives a radius of 0.02, and none lies farther than about 0.054 from the
    // centre.
    series.clear();
    for (int i = 0; i < 30; ++i)
        series.add(0.01 * std::cos(i * 2.4) * std::sqrt(i), 0.01 * std::sin(i * 2.4) * std::sqrt(i),
                   QStringLiteral("WORD%1").arg(i), Qt::red);
    // With the axes from -1 to 1, the whole cluster covers only a small patch of pixels around the
    // middle.
    map2D()->setAxisRange(-1, 1, -1, 1);
    const QSize size(700, 500);
    const QImage picture = map2D()->toImage(size);
    ASSERT_FALSE(picture.isNull());
    // The label layout is the one made while drawing the image just above.
    const platform::chart::LabelLayout& layout = map2D()->labelLayout();
    ASSERT_EQ(layout.labels.size(), 30u);
    const int w = series.pointer.width, h = series.pointer.height;
    int shown = 0;
    for (std::size_t i = 0; i < 30; ++i) {
        if (!layout.labels[i].shown) continue;
        ++shown;
        const QRectF box = layout.labels[i].box;
        for (std::size_t j = 0; j < 30; ++j) {
            // Each shown label box must miss every point's marker, a w by h box centred on the
            // point's pixel.
            const QPointF at = map2D()->toPixels(series.points[j].x, series.points[j].y, size);
            EXPECT_FALSE(box.intersects(QRectF(at.x() - w / 2.0, at.y() - h / 2.0, w, h))) << i << " " << j;
            // Only pairs with j greater than i are checked between labels, so each pair of shown
            // labels is tested once.
            if (j > i && layout.labels[j].shown) {
                EXPECT_FALSE(box.intersects(layout.labels[j].box)) << i << " " << j;
            }
        }
    }
    // Each label is either shown or counted as hidden, and more than 20 of the 30 must be shown.
    EXPECT_EQ(shown + layout.hiddenCount, 30);
    EXPECT_GT(shown, 20);
}

TEST_F(ChartOptions, SizesWallsAndDepthOfTheThreeDimensionalMap)
{
    ChartOptionsDialog dialog(window->mapCharts(), ini);
    dialog.editMap("Chart2");
    const apptest::MapOptionsControls controls(dialog);
    EXPECT_TRUE(controls.pointShadow->isEnabled());
    // A point size of 5 gives a depth of 3, and 20 gives 12; the pointer width follows the size.
    controls.pointSize->setValue(5);
    EXPECT_EQ(map3D()->series(0).depth, 3);
    controls.pointSize->setValue(20);
    EXPECT_EQ(map3D()->series(0).depth, 12);
    EXPECT_EQ(map3D()->series(0).pointer.width, 20);
    // Transparent walls have a thickness of 0, and opaque walls go back to 10.
    controls.wallTransparent->setChecked(true);
    EXPECT_EQ(map3D()->walls.thickness, 0);
    controls.wallTransparent->setChecked(false);
    EXPECT_EQ(map3D()->walls.thickness, 10);
    // Hiding the walls also turns off clipping of the marks.
    controls.wallVisible->setChecked(false);
    EXPECT_FALSE(map3D()->walls.visible);
    EXPECT_FALSE(map3D()->series(0).marks.clip);
    controls.background->choose(ColorButton::palette()[11]); // yellow
    EXPECT_EQ(map3D()->panelColor, QColor(255, 255, 0));
    // "&Other": any colour from the colour dialog; cancelled, nothing changes.
    prompter->dialogs.push_back([](QDialog& d) {
        dynamic_cast<QColorDialog&>(d).setCurrentColor(QColor(1, 2, 3));
        return 1;
    });
    // chooseOther opens a colour dialog; the first callback picks (1, 2, 3) and accepts, the
    // second cancels.
    controls.labelBackground->chooseOther();
    EXPECT_EQ(map3D()->series(0).marks.background, QColor(1, 2, 3));
    prompter->dialogs.push_back([](QDialog&) { return 0; });
    controls.labelBackground->chooseOther();
    // The cancelled choice leaves the colour picked before it.
    EXPECT_EQ(map3D()->series(0).marks.background, QColor(1, 2, 3));
    controls.pointStyle->setCurrentIndex(7);
    dialog.closeAndSave();
    EXPECT_EQ(read("Chart2", "Point style"), "7");
    // The background is stored as red + 256 green + 65536 blue, so yellow is 255 + 255 * 256 =
    // 65535.
    EXPECT_EQ(read("Chart2", "Background"), std::to_string(255 + 255 * 256));
}

TEST_F(ChartOptions, FontDialogsApplyOrRestoreTheMapsFont)
{
    ChartOptionsDialog dialog(window->mapCharts(), ini);
    dialog.editMap("Chart1");
    QFont chosen(QStringLiteral("Courier New"));
    chosen.setPointSize(14);
    // The font dialog callback picks Courier New at 14 points and accepts, so the 2D map's marks
    // take size 14.
    prompter->dialogs.push_back([&](QDialog& d) {
        dynamic_cast<QFontDialog&>(d).setCurrentFont(chosen);
        return 1;
    });
    dialog.ChangeMarksFontClick();
    EXPECT_EQ(map2D()->series(0).marks.font.font.pointSize(), 14);
    // Cancelled: the dialog holds the edited map's font again (not the 3D map's).
    map3D()->series(0).marks.font.font.setPointSize(30);
    // Setting the 3D map to 30 and the dialog's font to 6 means a cancel can only give 14 by
    // reading the 2D map that is being edited.
    dialog.MarksFont.font.setPointSize(6);
    prompter->dialogs.push_back([](QDialog&) { return 0; });
    dialog.ChangeMarksFontClick();
    EXPECT_EQ(dialog.MarksFont.font.pointSize(), 14);
    EXPECT_EQ(map2D()->series(0).marks.font.font.pointSize(), 14);
}

TEST(TitleLines, EscapedSoThatALineBreakNeverReachesTheFile)
{
    // Each pair gives a text and its stored form: "\r\n" is stored like "\n", a literal backslash
    // is doubled, and text that looks like a section header stays on one line.
    const std::vector<std::pair<QString, std::string>> cases = {
        {"", ""},
        {"One", "One"},
        {"One\nTwo", "One\\nTwo"},
        {"One\r\nTwo", "One\\nTwo"},
        {"a\\n", "a\\\\n"},
        {"[Chart1]\nkey=1", "[Chart1]\\nkey=1"},
    };
    for (const auto& [text, stored] : cases) {
        EXPECT_EQ(EscapeLines(text), stored);
        // Unescaping gives back the text, with any "\r\n" turned into "\n".
        EXPECT_EQ(UnescapeLines(stored), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    // A stray backslash in a damaged value is kept as it is.
    EXPECT_EQ(UnescapeLines("a\\qb\\"), QStringLiteral("a\\qb\\"));
}

TEST_F(ConceptMaps, CasesAndTheClassicalStart)
{
    // The cases of the table clustered and mapped; a classical start keeps no
    // seed history and shows no "New random location".
    widget<QRadioButton>("ClusterRecords")->setChecked(true);
    // The classical start hides the "New random location" button.
    widget<QRadioButton>("Classic")->setChecked(true);
    EXPECT_TRUE(widget<QToolButton>("Shuffle2")->isHidden());
    turnTo(DendrogramWindow::Map2DPage);
    ASSERT_TRUE(window->MapValid());
    EXPECT_EQ(flat().points.size(), 7u); // seven cases
    EXPECT_EQ(widget<QListWidget>("SeedHistory")->count(), 0);
    turnTo(DendrogramWindow::Map3DPage);
    ASSERT_TRUE(window->Map3DValid());
    EXPECT_EQ(deep().points.size(), 7u);
    // A change of the options makes both maps stale.
    widget<QRadioButton>("ClusterWord")->setChecked(true);
    EXPECT_FALSE(window->MapValid());
    EXPECT_FALSE(window->Map3DValid());
}

TEST_F(ConceptMaps, MaxIterationsZeroShowsTheStart)
{
    // With no iterations allowed, the map keeps its random start.
    widget<QSpinBox>("MaxIterations")->setValue(0);
    turnTo(DendrogramWindow::Map2DPage);
    ASSERT_TRUE(window->MapValid());
    // The random start of seed 4711: 10 u - 5 from std::mt19937.
    std::mt19937 reference(4711u);
    const analysis::Configuration& c = *window->config2D();
    for (int i = 0; i < c.items; ++i)
        for (int k = 0; k < 2; ++k) EXPECT_DOUBLE_EQ(c.at(i, k), 10 * (reference() / 4294967296.0) - 5);
}
