// The correspondence-analysis dialog: the analysis at its first showing, the
// report in the memo, refused tables, and the dialog opened from the
// Crosstab page's Map button.
#include "app/multivariate/CorrespondenceDialog.h"
#include "analysis/CrosstabMatrix.h"
#include "app/charts/ChartOptionsDialog.h"
#include "app/charts/ChartSeriesEditor.h"
#include "app/pages/CrosstabPage.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "tests/app/charts/ChartControls.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/CrosstabControls.h"
#include "tests/app/pages/PageControls.h"
#include "tests/common/TestFiles.h"
#include "widgets/ChartPoints3D.h"
#include "widgets/ChartScatter2D.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <random>

using app::MainWindow;

using namespace app;

namespace {

// Columns are named "1" to "n" from the first row's width, so cells must not be empty; add() takes
// row and column numbers from 1, and zero cells are never added.
analysis::CrosstabMatrix makeTable(const std::vector<std::vector<double>>& cells, std::vector<std::string> rows)
{
    std::vector<analysis::ColumnValue> columns;
    for (std::size_t j = 0; j < cells.front().size(); ++j)
        columns.push_back(analysis::makeColumnValue(std::to_string(j + 1)));
    analysis::CrosstabMatrix table(std::move(rows), columns, analysis::CrosstabMatrix::Storage::Dense);
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = 0; j < cells[i].size(); ++j)
            if (cells[i][j] != 0) table.add(static_cast<int>(i + 1), static_cast<int>(j + 1), cells[i][j]);
    return table;
}

// The controls of the dialog, found by their names.
struct CorrespondenceControls {
    // Finds each control by object name; the two chart controls are cast with pointer
    // dynamic_cast, which gives null if the widget found is not that chart type.
    explicit CorrespondenceControls(const QObject& root)
        : pages(apptest::control<QTabWidget>(root, "pageTabs")), map2DPage(apptest::control(root, "Map2DPage")),
          map2D(dynamic_cast<widgets::chart::ChartScatter2D*>(apptest::control(root, "map2D"))),
          axesLabel(apptest::control<QLabel>(root, "AxisLabel")), axes(apptest::control<QComboBox>(root, "WhichAxis")),
          keywords2D(apptest::control<QCheckBox>(root, "Cat2D")),
          groups2D(apptest::control<QCheckBox>(root, "Group2D")),
          save2D(apptest::control<QPushButton>(root, "save2DButton")),
          editChart2D(apptest::control<QPushButton>(root, "EditChartBtn")),
          print2D(apptest::control<QPushButton>(root, "print2DButton")),
          map3D(dynamic_cast<widgets::chart::ChartPoints3D*>(apptest::control(root, "map3D"))),
          walls(apptest::control<QToolButton>(root, "ViewWalls")),
          animate(apptest::control<QToolButton>(root, "AnimateBtn")),
          keywords3D(apptest::control<QCheckBox>(root, "Cat3D")),
          groups3D(apptest::control<QCheckBox>(root, "Group3D")),
          save3D(apptest::control<QPushButton>(root, "save3DButton")),
          editChart3D(apptest::control<QPushButton>(root, "editChart3DButton")),
          report(apptest::control<QPlainTextEdit>(root, "reportText")),
          saveReport(apptest::control<QPushButton>(root, "SaveStats")),
          printReport(apptest::control<QPushButton>(root, "PrintDendo")),
          close(apptest::control<QPushButton>(root, "OKBtn")), gauge(apptest::control<QProgressBar>(root, "Gauge")),
          stop(apptest::control<QPushButton>(root, "StopBtn"))
    {
    }
    QTabWidget* pages;
    QWidget* map2DPage;
    widgets::chart::ChartScatter2D* map2D;
    QLabel* axesLabel;
    QComboBox* axes;
    QCheckBox* keywords2D;
    QCheckBox* groups2D;
    QPushButton* save2D;
    QPushButton* editChart2D;
    QPushButton* print2D;
    widgets::chart::ChartPoints3D* map3D;
    QToolButton* walls;
    QToolButton* animate;
    QCheckBox* keywords3D;
    QCheckBox* groups3D;
    QPushButton* save3D;
    QPushButton* editChart3D;
    QPlainTextEdit* report;
    QPushButton* saveReport;
    QPushButton* printReport;
    QPushButton* close;
    QProgressBar* gauge;
    QPushButton* stop;
};

// Shows the dialog and lets its first activation run the analysis.
void showAndRun(CorrespondenceDialog& dialog)
{
    // Showing the dialog starts the analysis on its first activation; the wait ends once the
    // status is anything but Refused, or Refused with a message, so a refused table ends it too.
    // The events then processed let the results reach the widgets.
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.result().status != analysis::CorrespondenceResult::Status::Refused ||
                                 !dialog.result().message.empty(),
                             5000);
    QCoreApplication::processEvents();
}

// A 5×4 table used with row names SM to SC and columns None to Heavy.
const std::vector<std::vector<double>> Smoking = {
    {4, 2, 3, 2}, {4, 3, 7, 4}, {25, 10, 12, 4}, {18, 24, 33, 13}, {10, 6, 7, 2}};

// Strong red with little green or blue; the map's lines are tested this way instead of by an exact
// colour.
bool reddish(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }

// A red pixel within `radius` pixels of `at`.
bool redNear(const QImage& image, QPointF at, int radius)
{
    // Scans the (2r+1)² square round the point, 9 pixels for radius 1, and skips pixels outside
    // the image.
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy) {
            // The cast truncates toward zero, so a point at 10.7 is taken at pixel 10.
            const QPoint p(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy);
            if (image.rect().contains(p) && reddish(image.pixel(p))) return true;
        }
    return false;
}

using Series = platform::chart::Series;

} // namespace

TEST(CorrespondenceDialog, FirstShowingRunsTheAnalysisAndWritesTheReport)
{
    platform::ScopedScriptedPrompter prompts;
    const analysis::CrosstabMatrix table = makeTable(Smoking, {"SM", "JM", "SE", "JE", "SC"});
    CorrespondenceDialog dialog(table, {"None", "Light", "Medium", "Heavy"});
    const CorrespondenceControls ui(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Correspondence Analysis");
    showAndRun(dialog);
    ASSERT_EQ(dialog.result().status, analysis::CorrespondenceResult::Status::Done);
    // A table that is accepted shows no prompt at all.
    EXPECT_EQ(prompts->shown.size(), 0u);

    // The report in the memo has fixed headings at fixed lines: eigenvalues, then the coordinates
    // of the columns, then of the rows.
    const QStringList lines = ui.report->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 27);
    EXPECT_EQ(lines[1], "EIGENVALUES");
    EXPECT_TRUE(lines[5].startsWith("       0.075"));
    EXPECT_EQ(lines[9], "VARIABLES COORDINATES");
    EXPECT_TRUE(lines[13].startsWith("   None              "));
    EXPECT_EQ(lines[18], "WORDS/CATEGORIES COORDINATES");
    EXPECT_TRUE(lines[26].startsWith("   SC                "));
    // The cursor at the start keeps the memo showing the report's first line.
    EXPECT_EQ(ui.report->textCursor().position(), 0);
    EXPECT_TRUE(ui.report->font().fixedPitch() || ui.report->font().styleHint() == QFont::TypeWriter);

    EXPECT_EQ(ui.pages->currentWidget(), ui.map2DPage);
    // Tab 1, the 3D map, is shown because this 5×4 table gives three axes.
    EXPECT_TRUE(ui.pages->isTabVisible(1)); // three axes
    // The progress bar and Stop are hidden once the run has ended.
    EXPECT_FALSE(ui.gauge->isVisible());
    EXPECT_FALSE(ui.stop->isVisible());

    const QImage picture = dialog.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), dialog.size());

    ui.close->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(CorrespondenceDialog, OpensAtItsDesignedSize)
{
    platform::ScopedScriptedPrompter prompts;
    const analysis::CrosstabMatrix table = makeTable(Smoking, {"SM", "JM", "SE", "JE", "SC"});
    CorrespondenceDialog dialog(table, {"None", "Light", "Medium", "Heavy"});
    showAndRun(dialog);
    EXPECT_EQ(dialog.size(), QSize(696, 540));
}

// 300 × 1000 cells, seeded so every run is the same; each cell is 0 to 11, plus 1 when a further
// draw is a multiple of 7.
TEST(CorrespondenceDialog, StopPressedMidwayEndsTheRunWhileTheWindowAnswers)
{
    // 300 keywords by 1,000 groups: a run long enough to press Stop in.
    std::vector<std::vector<double>> cells(300, std::vector<double>(1000));
    std::mt19937 rng(5);
    for (auto& row : cells)
        for (auto& cell : row) cell = static_cast<double>(rng() % 12) + (rng() % 7 == 0);
    std::vector<std::string> keywords, groups;
    for (int i = 0; i < 300; ++i) keywords.push_back("K" + std::to_string(i));
    for (int j = 0; j < 1000; ++j) groups.push_back("G" + std::to_string(j));
    platform::ScopedScriptedPrompter prompts;
    const analysis::CrosstabMatrix table = makeTable(cells, keywords);
    CorrespondenceDialog dialog(table, groups);
    const CorrespondenceControls ui(dialog);
    // Past half way the Stop button is clicked through the event queue, so
    // the click lands only if the run lets events through after that point.
    int highest = 0;
    bool stopVisible = false;
    // From 50 on, a click on Stop is queued and whether Stop was shown is recorded; clicks go on
    // being queued at each later value until Stop has been seen shown.
    QObject::connect(ui.gauge, &QProgressBar::valueChanged, [&](int value) {
        highest = std::max(highest, value);
        if (value < 50 || stopVisible) return;
        stopVisible = ui.stop->isVisible();
        QMetaObject::invokeMethod(ui.stop, &QPushButton::click, Qt::QueuedConnection);
    });
    showAndRun(dialog);
    EXPECT_EQ(dialog.result().status, analysis::CorrespondenceResult::Status::Stopped);
    EXPECT_TRUE(stopVisible);
    // A highest value below 70 shows the run ended soon after the queued click, so it did let
    // events through.
    EXPECT_LT(highest, 70);
    // A stopped run writes no report and leaves the dialog open without a prompt.
    EXPECT_TRUE(ui.report->toPlainText().isEmpty());
    EXPECT_FALSE(ui.stop->isVisible());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompts->shown.size(), 0u);
}

TEST(CorrespondenceDialog, AnalysisHoldsTheProgramsBusyStateAndWaitsWhileAnotherRunHoldsIt)
{
    platform::ScopedScriptedPrompter prompts;
    engine::RunControl program;
    const analysis::CrosstabMatrix table = makeTable(Smoking, {"SM", "JM", "SE", "JE", "SC"});
    CorrespondenceDialog dialog(table, {"None", "Light", "Medium", "Heavy"}, nullptr, {}, program);
    const CorrespondenceControls ui(dialog);
    {
        // While another run holds the program busy, runAnalysis returns without a report and
        // without starting its own run.
        const engine::BusyGuard otherRun(program); // say, a count
        dialog.runAnalysis();
        EXPECT_TRUE(dialog.result().report.empty());
        EXPECT_FALSE(dialog.running());
    }
    bool busyWhileRunning = false; // seen at each step of the run
    QObject::connect(ui.gauge, &QProgressBar::valueChanged,
                     [&] { busyWhileRunning = busyWhileRunning || (program.busy() && dialog.running()); });
    dialog.runAnalysis();
    ASSERT_EQ(dialog.result().status, analysis::CorrespondenceResult::Status::Done);
    EXPECT_TRUE(busyWhileRunning);
    // After the run both the program's busy state and the dialog's running flag are cleared.
    EXPECT_FALSE(program.busy());
    EXPECT_FALSE(dialog.running());
}

TEST(CorrespondenceDialog, RefusedTableShowsTheNoticeAndNoReport)
{
    platform::ScopedScriptedPrompter prompts;
    // The middle row is all zeros, so the analysis refuses the table.
    const analysis::CrosstabMatrix table = makeTable({{1, 2, 3}, {0, 0, 0}, {4, 1, 1}}, {"LOVE", "HATE", "FEAR"});
    CorrespondenceDialog dialog(table, {"A", "B", "C"});
    const CorrespondenceControls ui(dialog);
    showAndRun(dialog);
    EXPECT_EQ(dialog.result().status, analysis::CorrespondenceResult::Status::Refused);
    ASSERT_EQ(prompts->count("information"), 1);
    // The notice names the row of zeros.
    EXPECT_EQ(prompts->lastText(), "ALL VALUES IN ROW \"HATE\" ARE 0: PLS. REMOVE");
    EXPECT_TRUE(ui.report->toPlainText().isEmpty());
    // A refused table still paints without failing.
    EXPECT_FALSE(dialog.grab().isNull());
}

TEST(CorrespondenceDialog, TwoDMapShowsTheChosenAxesWithTheRedCross)
{
    platform::ScopedScriptedPrompter prompts;
    const analysis::CrosstabMatrix table = makeTable(Smoking, {"SM", "JM", "SE", "JE", "SC"});
    CorrespondenceDialog dialog(table, {"None", "Light", "Medium", "Heavy"});
    const CorrespondenceControls ui(dialog);
    showAndRun(dialog);
    const analysis::CorrespondenceResult& r = dialog.result();
    ASSERT_EQ(r.status, analysis::CorrespondenceResult::Status::Done);
    EXPECT_TRUE(ui.axes->isVisible());
    EXPECT_TRUE(ui.axesLabel->isVisible());

    // Series1 holds the keywords (the rows) and Series2 the groups (the columns), labelled by
    // name.
    const Series& keywords = ui.map2D->series(CorrespondenceDialog::Series1);
    const Series& groups = ui.map2D->series(CorrespondenceDialog::Series2);
    ASSERT_EQ(keywords.points.size(), 5u);
    ASSERT_EQ(groups.points.size(), 4u);
    EXPECT_EQ(keywords.points[2].label, "SE");
    EXPECT_EQ(keywords.points[2].x, r.keywordCoords[2][0]);
    EXPECT_EQ(keywords.points[2].y, r.keywordCoords[2][1]);
    EXPECT_EQ(groups.points[3].label, "Heavy");

    // "Axis 2 vs Axis 3": axis 2 across, axis 3 up; the range is the points'
    // range and a tenth of it on each side.
    ui.axes->setCurrentIndex(2);
    emit ui.axes->activated(2);
    EXPECT_EQ(keywords.points[2].x, r.keywordCoords[2][1]);
    EXPECT_EQ(keywords.points[2].y, r.keywordCoords[2][2]);
    // Min and max start at 0, so the range always spans the origin; a range of -0.2 to 0.3 widens
    // by 0.05 each side to -0.25 to 0.35.
    double minX = 0, maxX = 0;
    for (const auto& k : r.keywordCoords) minX = std::min(minX, k[1]), maxX = std::max(maxX, k[1]);
    for (const auto& g : r.groupCoords) minX = std::min(minX, g[1]), maxX = std::max(maxX, g[1]);
    const QRectF range = ui.map2D->axisRange();
    EXPECT_DOUBLE_EQ(range.left(), minX - 0.1 * (maxX - minX));
    EXPECT_DOUBLE_EQ(range.right(), maxX + 0.1 * (maxX - minX));

    // The red cross through the origin, on a light cyan map.
    ui.groups2D->click();
    ui.keywords2D->click();
    // Unticking the keywords and groups empties both series, leaving only the background and the
    // cross to test.
    EXPECT_TRUE(keywords.points.empty());
    EXPECT_TRUE(groups.points.empty());
    const QSize size(600, 400);
    const QImage picture = ui.map2D->toImage(size);
    // The pixel near the corner shows the map's light cyan background.
    EXPECT_EQ(QColor(picture.pixel(2, 2)), QColor(128, 255, 255));
    const QPointF origin = ui.map2D->toPixels(0, 0, size);
    EXPECT_TRUE(redNear(picture, origin + QPointF(0, 60), 1));  // the vertical line
    EXPECT_TRUE(redNear(picture, origin + QPointF(-60, 0), 1)); // the horizontal line
    EXPECT_FALSE(redNear(picture, origin + QPointF(-60, 60), 3));
    EXPECT_TRUE(ui.editChart2D->isEnabled());
    EXPECT_FALSE(ui.editChart2D->isHidden());
    EXPECT_FALSE(ui.editChart3D->isHidden());
}

TEST(CorrespondenceDialog, TwoGroupsPutEveryPointOnTheDiagonal)
{
    platform::ScopedScriptedPrompter prompts;
    const analysis::CrosstabMatrix table = makeTable({{10, 2}, {3, 9}, {5, 5}, {1, 7}}, {"A", "B", "C", "D"});
    CorrespondenceDialog dialog(table, {"Yes", "No"});
    const CorrespondenceControls ui(dialog);
    showAndRun(dialog);
    // Two columns give one axis, so the 3D tab and the axis choice are hidden and each point is
    // plotted at x = y.
    ASSERT_EQ(dialog.result().axisCount, 1);
    EXPECT_FALSE(ui.pages->isTabVisible(1));
    EXPECT_FALSE(ui.axes->isVisible());
    for (const Series* s :
         {&ui.map2D->series(CorrespondenceDialog::Series1), &ui.map2D->series(CorrespondenceDialog::Series2)})
        for (const auto& p : s->points) EXPECT_EQ(p.x, p.y);
    const QSize size(500, 500);
    const QImage picture = ui.map2D->toImage(size);
    const QRectF range = ui.map2D->axisRange();
    // The diagonal from corner to corner, and the short line across it at the origin.
    const QPointF a = ui.map2D->toPixels(range.left(), range.top(), size);
    const QPointF b = ui.map2D->toPixels(range.right(), range.bottom(), size);
    EXPECT_TRUE(redNear(picture, (a * 3 + b) / 4, 1));
    const QPointF origin = ui.map2D->toPixels(0, 0, size);
    // A point 1/60 of the range off the origin, right and down, lies on the short line drawn
    // across the diagonal.
    const QPointF across = ui.map2D->toPixels(range.width() / 60, -range.height() / 60, size);
    EXPECT_TRUE(redNear(picture, across, 1));
    // No vertical line passes 40 pixels below the origin, so no cross is drawn.
    EXPECT_FALSE(redNear(picture, origin + QPointF(0, 40), 2)); // no cross
}

TEST(CorrespondenceDialog, ThreeDMapSpansTheKeywordsAndSwingsOnItsPageOnly)
{
    platform::ScopedScriptedPrompter prompts;
    const analysis::CrosstabMatrix table = makeTable(Smoking, {"SM", "JM", "SE", "JE", "SC"});
    CorrespondenceDialog dialog(table, {"None", "Light", "Medium", "Heavy"});
    const CorrespondenceControls ui(dialog);
    showAndRun(dialog);
    const analysis::CorrespondenceResult& r = dialog.result();
    const Series& keywords = ui.map3D->series(CorrespondenceDialog::Point3DSeries1);
    const Series& groups = ui.map3D->series(CorrespondenceDialog::Series3);
    const Series& origin = ui.map3D->series(CorrespondenceDialog::Series4);
    ASSERT_EQ(keywords.points.size(), 5u);
    // The 3D map holds each coordinate times 100, rounded.
    EXPECT_EQ(keywords.points[1].z, std::nearbyint(100 * r.keywordCoords[1][2]));
    EXPECT_EQ(keywords.points[1].label, "JM");
    EXPECT_EQ(groups.points.size(), 4u);
    // The red origin series has 8 points drawn as a line.
    ASSERT_EQ(origin.points.size(), 8u);
    EXPECT_TRUE(origin.lineVisible);
    EXPECT_EQ(origin.lineColor, QColor(Qt::red));

    // Without keyword labels the keywords still span the axes; without groups
    // no group is added.
    const auto before = origin.points;
    ui.keywords3D->click();
    ui.groups3D->click();
    EXPECT_EQ(keywords.points.size(), 5u);
    // Unticking keyword labels blanks each one to a space but keeps the points, so they still span
    // the axes.
    EXPECT_EQ(keywords.points[1].label, " ");
    EXPECT_TRUE(groups.points.empty());
    double minZ = 0;
    for (const auto& k : r.keywordCoords) minZ = std::min(minZ, k[2]);
    // Origin point 6 sits at the lowest keyword z, found from 0 upward and scaled by 100.
    EXPECT_EQ(origin.points[6].z, std::nearbyint(100 * minZ));

    // Walls off: a white chart with a border.
    ui.walls->click();
    // Walls off turns the chart white with a border.
    EXPECT_FALSE(ui.map3D->walls.visible);
    EXPECT_EQ(ui.map3D->panelColor, QColor(Qt::white));
    EXPECT_TRUE(ui.map3D->panelBorder);

    // The swing moves the view only while the 3D page is shown.
    ui.animate->click();
    EXPECT_TRUE(ui.map3D->animated());
    const int start = ui.map3D->view.rotation;
    ui.map3D->animationTick();
    // A tick leaves the rotation alone while the 2D page is shown and turns it once page 1 is
    // current.
    EXPECT_EQ(ui.map3D->view.rotation, start);
    ui.pages->setCurrentIndex(1);
    ui.map3D->animationTick();
    EXPECT_NE(ui.map3D->view.rotation, start);
    const QImage picture = dialog.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_FALSE(ui.map3D->toImage(QSize(400, 300)).isNull());
    ui.animate->click();
    EXPECT_FALSE(ui.map3D->animated());
}

TEST(CorrespondenceDialog, MapsAreSavedAndPrintedThroughThePrompter)
{
    platform::ScopedScriptedPrompter prompts;
    const analysis::CrosstabMatrix table = makeTable(Smoking, {"SM", "JM", "SE", "JE", "SC"});
    CorrespondenceDialog dialog(table, {"None", "Light", "Medium", "Heavy"});
    const CorrespondenceControls ui(dialog);
    showAndRun(dialog);
    const auto folder = testfiles::freshFolder();
    // Each save takes its path from the next queued prompter text.
    prompts->texts.push_back((folder / "map2d.png").string());
    ui.save2D->click();
    prompts->texts.push_back((folder / "map3d.bmp").string());
    ui.save3D->click();
    EXPECT_FALSE(QImage(QString::fromStdString((folder / "map2d.png").string())).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString((folder / "map3d.bmp").string())).isNull());

    // Printing shows the preview on a white chart and gives the colour back.
    QColor printedColour;
    // The preview dialog is shown through the prompter; the handler records the chart's colour
    // while it is up.
    prompts->dialogs.push_back([&](QDialog&) {
        printedColour = ui.map2D->panelColor;
        return 0;
    });
    ui.print2D->click();
    EXPECT_EQ(prompts->count("dialog"), 1);
    EXPECT_EQ(printedColour, QColor(Qt::white));
    // After printing, the chart gets back its light cyan background.
    EXPECT_EQ(ui.map2D->panelColor, QColor(128, 255, 255));
    // The report asks for the printer first; cancelled, nothing is printed.
    prompts->dialogs.push_back([](QDialog&) { return 0; });
    ui.printReport->click();
    EXPECT_EQ(prompts->count("dialog"), 2);

    // The report is saved as a text file.
    prompts->texts.push_back((folder / "smoking").string()); // ".txt" is added
    ui.saveReport->click();
    std::ifstream in(folder / "smoking.txt", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string expected;
    // The saved file is the report's lines, each ending in '\n'.
    for (const std::string& line : dialog.result().report) expected += line + "\n";
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(prompts->count("error"), 0);

    // A folder that is not there: the error is shown and no file is left.
    prompts->texts.push_back((folder / "missing" / "report.txt").string());
    ui.saveReport->click();
    EXPECT_EQ(prompts->count("error"), 1);
    // Saving into a folder that does not exist shows one error and creates no folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    // Cancelled: nothing.
    prompts->texts.push_back(std::nullopt);
    ui.saveReport->click();
    EXPECT_EQ(prompts->count("error"), 1);
}

namespace {

// Thirty words of six novels: most are used alike in every novel and crowd
// the map's centre, six belong to one novel each.
analysis::CrosstabMatrix novels()
{
    const std::vector<std::string> words = {
        "SAID",   "LITTLE", "TIME",   "GREAT",  "MAN",    "LADY",   "HOUSE", "HAND",      "THTHIN", "EYES",
        "NIGHT",  "DAY",    "HEART",  "MOTHER", "FATHER", "SISTER", "MONEY", "FIRST TWO", "ROOM",   "DOOR",
        "WINDOW", "GARDEN", "CHURCH", "LETTER", "SEA",    "SHIP",   "WAR",   "KING",      "GHOST",  "WHALE"};
    // Each novel's share of an ordinary word; the six shares add up to 1.
    const double profile[6] = {0.20, 0.15, 0.18, 0.17, 0.12, 0.18};
    std::vector<std::vector<double>> cells;
    for (int i = 0; i < 30; ++i) {
        std::vector<double> row(6);
        // Row totals from 60 to 259: row 1 gives 60 + 37 = 97 and row 24 gives 60 + 888 mod 200 =
        // 148.
        const double size = 60 + (i * 37) % 200;
        for (int j = 0; j < 6; ++j) {
            // A wobble between 0.96 and 1.04, so common words are alike across novels but not
            // identical; row 0, column 0 gives (0 − 3) / 3 = −1, a factor of 0.96.
            const double wobble = 1 + 0.04 * (((i * 5 + j * 3) % 7) - 3) / 3.0;
            row[static_cast<std::size_t>(j)] = std::round(size * profile[j] * wobble);
        }
        // Rows 24 to 29 each add three times their total to one column, 24 to column 0 up to 29 to
        // column 5; row 24 gains 444.
        if (i >= 24) row[static_cast<std::size_t>(i - 24)] += 3 * size; // a novel's own word
        cells.push_back(row);
    }
    return makeTable(cells, words);
}

// The shown labels of a map lie in its plot, clear of each other and of the
// box kept round every point (worked out here from the points' positions).
void expectLabelsApart(const widgets::chart::ChartView& chart, const std::vector<QPointF>& points, QSizeF marker)
{
    // Checks only shown labels: they must exist, no two may overlap, and none may cover the marker
    // box centred on any point.
    const platform::chart::LabelLayout& layout = chart.labelLayout();
    std::vector<QRectF> shown;
    for (const platform::chart::PlacedLabel& l : layout.labels)
        if (l.shown) shown.push_back(l.box);
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) EXPECT_FALSE(shown[i].intersects(shown[j])) << i << " " << j;
        for (const QPointF& p : points)
            EXPECT_FALSE(shown[i].intersects(QRectF(p - QPointF(marker.width() / 2, marker.height() / 2), marker)))
                << i << " covers the point at " << p.x() << "," << p.y();
    }
}

} // namespace

TEST(CorrespondenceDialog, LabelsOfACrowdedMapNeverOverlap)
{
    platform::ScopedScriptedPrompter prompts;
    const analysis::CrosstabMatrix table = novels();
    CorrespondenceDialog dialog(table, {"Emma", "Dracula", "Persuasion", "Middlemarch", "Ivanhoe", "Moby"});
    const CorrespondenceControls ui(dialog);
    showAndRun(dialog);
    ASSERT_EQ(dialog.result().status, analysis::CorrespondenceResult::Status::Done);
    ASSERT_FALSE(dialog.grab().isNull()); // paints the map at its size on screen
    const QSize size = ui.map2D->size();
    std::vector<QPointF> points;
    for (int s : {CorrespondenceDialog::Series1, CorrespondenceDialog::Series2})
        for (const auto& p : ui.map2D->series(s).points) points.push_back(ui.map2D->toPixels(p.x, p.y, size));
    // 30 keywords and 6 novels give 36 points.
    ASSERT_EQ(points.size(), 36u);
    expectLabelsApart(*ui.map2D, points, QSizeF(4, 4));
    const platform::chart::LabelLayout& layout = ui.map2D->labelLayout();
    int shown = 0;
    for (const platform::chart::PlacedLabel& l : layout.labels) shown += l.shown ? 1 : 0;
    // Every label is either shown or counted as hidden.
    EXPECT_EQ(shown + layout.hiddenCount, 36);

    // The centre is crowded: the simple placement (above, below, right or
    // left of each point, else above) lets labels cover one another here.
    std::vector<QPointF> anchors;
    std::vector<QSizeF> sizes;
    for (std::size_t i = 0; i < layout.labels.size(); ++i)
        if (layout.labels[i].shown || layout.labels[i].hidden) {
            anchors.push_back(points[i]);
            // Labels that were hidden have no box, so a 40 × 14 size is assumed for them.
            sizes.push_back(layout.labels[i].shown ? layout.labels[i].box.size() : QSizeF(40, 14));
        }
    const std::vector<QRectF> simple = widgets::chart::placeLabels(anchors, sizes, 8);
    bool overlap = false;
    for (std::size_t i = 0; i < simple.size(); ++i)
        for (std::size_t j = i + 1; j < simple.size(); ++j) overlap = overlap || simple[i].intersects(simple[j]);
    // The simple placement overlaps here, so the test above shows the map's own layout avoided it.
    EXPECT_TRUE(overlap);

    // The 3D map places its labels the same way.
    ui.pages->setCurrentIndex(1);
    ASSERT_FALSE(dialog.grab().isNull());
    const QSize deep = ui.map3D->size();
    std::vector<QPointF> projected;
    for (int s : {CorrespondenceDialog::Point3DSeries1, CorrespondenceDialog::Series3})
        for (const auto& p : ui.map3D->series(s).points) projected.push_back(ui.map3D->toPixels(p.x, p.y, p.z, deep));
    expectLabelsApart(*ui.map3D, projected, QSizeF(4, 4));
}

TEST(CorrespondenceDialog, EditChartSetsTheKeywordsLookKeptInTheSettingsFile)
{
    platform::ScopedScriptedPrompter prompts;
    const analysis::CrosstabMatrix table = makeTable(Smoking, {"SM", "JM", "SE", "JE", "SC"});
    const auto folder = testfiles::freshFolder();
    const std::filesystem::path ini = folder / "Lexitrak.ini";
    {
        // The settings file is passed in, so chart settings are read from and written to it.
        CorrespondenceDialog dialog(table, {"None", "Light", "Medium", "Heavy"}, nullptr, ini);
        const CorrespondenceControls ui(dialog);
        showAndRun(dialog);
        // The options edit the keywords (not the red lines) and act at once;
        // "Close dialog" writes the map's section.
        prompts->dialogs.push_back([&](QDialog& d) {
            auto& options = dynamic_cast<app::ChartOptionsDialog&>(d);
            const apptest::MapOptionsControls controls(options);
            EXPECT_EQ(options.chartName(), "Chart1");
            EXPECT_FALSE(controls.pointsVisible->isChecked()); // the keywords' points are hidden
            controls.pointsVisible->setChecked(true);
            controls.pointStyle->setCurrentIndex(6); // Diamond
            // The change shows on the map before the options dialog closes.
            EXPECT_TRUE(ui.map2D->series(CorrespondenceDialog::Series1).pointer.visible);
            options.closeAndSave();
            return options.result();
        });
        ui.editChart2D->click();
        EXPECT_EQ(ui.map2D->series(CorrespondenceDialog::Series1).pointer.style, platform::chart::PointStyle::Diamond);
        EXPECT_FALSE(ui.map2D->series(CorrespondenceDialog::CrossLine1).pointer.visible);
        const platform::IniFile file(ini);
        // The map's settings go under "Correspondence Chart1", with Diamond as style 6, and leave
        // the plain "Chart1" section untouched.
        EXPECT_EQ(file.readString("Correspondence Chart1", "Point style", "<none>"), "6");
        EXPECT_EQ(file.readString("Chart1", "Point style", "<none>"), "<none>"); // the concept map's own

        // "Advance editing": the series editor on the 3D map; its series are
        // kept, so none can be deleted.
        prompts->dialogs.push_back([](QDialog& d) {
            auto& options = dynamic_cast<app::ChartOptionsDialog&>(d);
            EXPECT_EQ(options.chartName(), "Chart2");
            apptest::MapOptionsControls(options).advanced->click();
            return options.result();
        });
        prompts->dialogs.push_back([&](QDialog& d) {
            auto& editor = dynamic_cast<app::ChartSeriesEditor&>(d);
            const apptest::SeriesEditorControls controls(editor);
            EXPECT_EQ(editor.windowTitle(), "3D Correspondence Plot Chart");
            EXPECT_EQ(controls.series->count(), 3);
            EXPECT_FALSE(controls.remove->isVisibleTo(&editor));
            EXPECT_FALSE(controls.showAxes->isChecked());
            controls.showAxes->setChecked(true); // the axes through the origin
            controls.series->setCurrentRow(CorrespondenceDialog::Series3);
            controls.labelsVisible->setChecked(false);
            // Queued from inside the editor's handler, so the colour dialog opened by the colour
            // button takes it next.
            prompts->dialogs.push_back([](QDialog& c) {
                auto& colours = dynamic_cast<QColorDialog&>(c);
                colours.setCurrentColor(QColor(10, 20, 30));
                colours.accept();
                return 1;
            });
            controls.colour->click();
            return 1;
        });
        ui.pages->setCurrentIndex(1);
        ui.editChart3D->click();
        // Four dialogs in all: the 2D options, the 3D options, the series editor and the colour
        // picker.
        EXPECT_EQ(prompts->count("dialog"), 4);
        EXPECT_FALSE(ui.map3D->series(CorrespondenceDialog::Series3).marks.visible);
        EXPECT_EQ(ui.map3D->series(CorrespondenceDialog::Series3).color, QColor(10, 20, 30));
        // The 3D map still has its three series, since none can be deleted.
        EXPECT_EQ(ui.map3D->seriesList.size(), 3u);
        EXPECT_TRUE(ui.map3D->showOriginAxes);
        ui.close->click();
    }
    // The next dialog's 2D map comes up as it was left.
    CorrespondenceDialog again(table, {"None", "Light", "Medium", "Heavy"}, nullptr, ini);
    const CorrespondenceControls againUi(again);
    EXPECT_EQ(againUi.map2D->series(CorrespondenceDialog::Series1).pointer.style, platform::chart::PointStyle::Diamond);
    EXPECT_TRUE(againUi.map2D->series(CorrespondenceDialog::Series1).pointer.visible);
}

class CorrespondenceFromCrosstab : public apptest::MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // describeGroup runs after the base setup and before any test starts the program.
        describeGroup();
    }
};

TEST_F(CorrespondenceFromCrosstab, MapButtonOpensTheAnalysisOfTheTableShown)
{
    platform::ScopedScriptedPrompter prompts;
    MainWindow& f = startFromHost();
    // Showing page 3 builds the crosstab by GROUP, which the Map button needs.
    f.Notebook->setCurrentIndex(3);
    ASSERT_TRUE(f.Crosstab->CrosstabReady());
    ASSERT_EQ(apptest::crosstab(f).crossWith()->currentText(), "GROUP");
    ASSERT_TRUE(apptest::crosstab(f).mapButton()->isEnabled());

    QString report;
    bool thirdMap = true;
    QImage picture, map;
    prompts->dialogs.push_back([&](QDialog& d) {
        auto& dialog = dynamic_cast<CorrespondenceDialog&>(d);
        const CorrespondenceControls ui(dialog);
        showAndRun(dialog);
        report = ui.report->toPlainText();
        thirdMap = ui.pages->isTabVisible(1);
        picture = dialog.grab().toImage();
        map = ui.map2D->toImage(QSize(400, 300));
        // The dialog runs inside the handler; answering 2 closes it.
        return 2;
    });
    apptest::crosstab(f).mapButton()->click();
    ASSERT_EQ(prompts->count("dialog"), 1);
    // Two groups: one axis holding all the inertia, labelled by the value labels.
    EXPECT_TRUE(report.contains("100.000          100.000")) << report.toStdString();
    // The group values appear under their value labels, Pleased and Annoyed.
    EXPECT_TRUE(report.contains("   Pleased           ")) << report.toStdString();
    EXPECT_TRUE(report.contains("   Annoyed           "));
    EXPECT_TRUE(report.contains("   GOOD              "));
    EXPECT_FALSE(thirdMap);
    EXPECT_FALSE(picture.isNull());
    EXPECT_FALSE(map.isNull());
}
