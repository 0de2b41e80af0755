// The chart window: the series made from crosstab rows, the left axis's
// scale, exchanging series and categories, the line chart, the 3D view and
// turning it with the mouse, saving and opening chart files (a bad file keeps
// the chart), the options dialog, copying and printing; and the crosstab's
// Chart button on the survey table.
#include "app/charts/ChartWindow.h"
#include "app/charts/ChartSeriesEditor.h"
#include "app/charts/ChartWindowOptions.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/CrosstabModel.h"
#include "app/pages/CrosstabPage.h"
#include "platform/ChartFile.h"
#include "platform/Prompter.h"
#include "session/ChartRows.h"
#include "tests/app/charts/ChartControls.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/CrosstabControls.h"
#include "tests/app/pages/PageControls.h"
#include "tests/common/TestFiles.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <fstream>

using app::MainWindow;

namespace {

namespace fs = std::filesystem;
namespace pc = platform::chart;
using session::ChartRow;
using session::ChartRowsInput;

// Three rows of four cells under the headers Q1 to Q4, shown as row percents of case occurrence by
// GROUP. The cells mix forms on purpose. "10.0%" and "20.5%" carry a percent sign, and "" is an
// empty cell that charts as 0. So GOOD charts as 10, 20.5, 0, 3, and the largest value in the
// table is 20.5.
ChartRowsInput threeByFour()
{
    ChartRowsInput in;
    in.headers = {"Q1", "Q2", "Q3", "Q4"};
    in.rows = {{"GOOD", {"10.0%", "20.5%", "", "3"}}, {"BAD", {"1", "2", "3", "4"}}, {"SLOW", {"0", "7.25", "1", "2"}}};
    in.displayStat = "Row percent";
    in.display = analysis::CellDisplay::RowPercent;
    in.caseOccurrence = true;
    in.crossWith = "GROUP";
    return in;
}

// Reduces each series to its points' y values in order, so whole charts can be compared with ==.
std::vector<std::vector<double>> values(const std::vector<pc::Series>& series)
{
    std::vector<std::vector<double>> v;
    for (const pc::Series& s : series) {
        v.emplace_back();
        for (const pc::Point& p : s.points) v.back().push_back(p.y);
    }
    return v;
}

using apptest::control;

// The chart of a chart window (the chart widgets have no meta-object of their
// own, so they are found as widgets).
widgets::chart::ChartBars& chartOf(const QWidget& window)
{
    // Looks up the widget named "BarChart" and throws runtime_error if it is missing or is not a
    // ChartBars, so callers always get a usable reference.
    auto* chart = dynamic_cast<widgets::chart::ChartBars*>(control<QWidget>(window, "BarChart"));
    if (!chart) throw std::runtime_error("the window has no bar chart");
    return *chart;
}

// The chart window's controls, by their object names.
struct ChartWindowControls {
    // The object names follow the window, not the roles: the print button is "HelpBtn" and the
    // exchange button is "Switch".
    explicit ChartWindowControls(const QWidget& window)
        : asBars(control<QRadioButton>(window, "AsBarChart")), asLines(control<QRadioButton>(window, "AsLineChart")),
          open(control<QPushButton>(window, "openButton")), save(control<QPushButton>(window, "saveButton")),
          print(control<QPushButton>(window, "HelpBtn")), exchange(control<QPushButton>(window, "Switch")),
          view3D(control<QPushButton>(window, "View3D")), edit(control<QPushButton>(window, "editButton")),
          copyAsBitmap(control<QAction>(window, "copyAsBitmapAction")),
          copyAsVector(control<QAction>(window, "copyAsVectorAction"))
    {
    }
    QRadioButton* asBars;
    QRadioButton* asLines;
    QPushButton* open;
    QPushButton* save;
    QPushButton* print;
    QPushButton* exchange;
    QPushButton* view3D;
    QPushButton* edit;
    QAction* copyAsBitmap;
    QAction* copyAsVector;
};

} // namespace

// ---------------------------------------------------------------- window-free rules

TEST(ChartRows, LeftAxisMaximumAndIncrement)
{
    // In every case the maximum is 1.1 times the largest value. For example, 40 gives 44 with a
    // step of 4, and 100 gives 110 with a step of 11. A largest of 0 still gets a step of 0.2, so
    // the axis never has a zero increment.
    const struct {
        double largest, maximum, increment;
    } cases[] = {
        {1.5, 1.65, 0.2}, {1.99, 2.189, 0.2}, {4, 4.4, 0.5}, {40, 44, 4}, {100, 110, 11}, {5, 5.5, 1}, {0, 0, 0.2},
    };
    for (const auto& c : cases) {
        const session::AxisScale scale = session::leftAxisScale(c.largest);
        // The maxima are compared within 1e-9 because 1.1 times the value is not exact in binary.
        // The increments are compared exactly.
        EXPECT_NEAR(scale.maximum, c.maximum, 1e-9) << c.largest;
        EXPECT_DOUBLE_EQ(scale.increment, c.increment) << c.largest;
    }
}

TEST(ChartRows, LineMarginsAndMarkers)
{
    EXPECT_DOUBLE_EQ(session::lineChartMargin(0, 100), 1.0);
    EXPECT_DOUBLE_EQ(session::lineChartMargin(0, 20), 0.5);
    EXPECT_DOUBLE_EQ(session::lineChartMargin(-0.5, 1000), 1.0);
    using PS = pc::PointStyle;
    const PS expected[] = {PS::Circle, PS::Rectangle,    PS::Triangle,     PS::Cross,
                           PS::Star,   PS::DownTriangle, PS::DiagonalCross};
    // The first seven series indices get seven different marker styles, in this order.
    for (int n = 0; n < 7; ++n) EXPECT_EQ(session::SeriesPointerStyle(n), expected[n]) << n;
    EXPECT_EQ(session::SeriesPointerStyle(8), session::SeriesPointerStyle(1)); // the eighth line as the first
}

TEST(ChartRows, RowsBecomeBarSeriesWithTitlesAndPercentLabels)
{
    // The title joins the statistic, "occurrence" for case occurrence (or "frequency" otherwise,
    // as shown below) and the cross-with variable. Percent displays add a % to the label format.
    const session::ChartRows chart = session::chartRows(threeByFour());
    EXPECT_EQ(chart.title, "Row percent of occurrence by GROUP");
    EXPECT_EQ(chart.leftTitle, "Row percent");
    EXPECT_EQ(chart.bottomTitle, "GROUP");
    EXPECT_EQ(chart.rightTitle, "Categories");
    EXPECT_EQ(chart.labelFormat, "#,##0.###%");
    ASSERT_EQ(chart.series.size(), 3u);
    // The empty Q3 cell of GOOD charts as 0. Point labels are the headers, so point 1 is "Q2".
    EXPECT_EQ(values(chart.series)[0], (std::vector<double>{10, 20.5, 0, 3}));
    EXPECT_EQ(chart.series[0].title, "GOOD");
    EXPECT_EQ(chart.series[0].points[1].label, "Q2");
    // Each bar series is built with depth 40 and hidden value marks.
    EXPECT_EQ(chart.series[0].depth, 40);
    EXPECT_FALSE(chart.series[0].marks.visible);
    EXPECT_DOUBLE_EQ(chart.largest, 20.5);

    ChartRowsInput counts = threeByFour();
    counts.displayStat = "Count";
    counts.display = analysis::CellDisplay::Count;
    counts.caseOccurrence = false;
    EXPECT_EQ(session::chartRows(counts).labelFormat, "#,##0.###");
    EXPECT_EQ(session::chartRows(counts).title, "Count of frequency by GROUP");
    // One cell that is not a number makes the whole conversion throw, rather than skipping that
    // cell.
    counts.rows[1].cells[2] = "n/a";
    EXPECT_THROW(session::chartRows(counts), std::runtime_error);
    EXPECT_FALSE(session::chartCellValue("12%%").has_value()); // only the first "%" goes
    // Surrounding spaces are trimmed along with the percent sign, so " 12.5% " reads as 12.5.
    EXPECT_EQ(session::chartCellValue(" 12.5% "), 12.5);
}

TEST(ChartRows, ExchangeTransposesAndKeepsTheColoursByPosition)
{
    const std::vector<pc::Series> rows = session::chartRows(threeByFour()).series;
    // The exchange turns the three rows of four points into four series of three points. Series p
    // holds point p of every row, titled by that point's label, and each of its points is labelled
    // by the row title.
    const std::vector<pc::Series> columns = session::exchangedSeries(rows);
    ASSERT_EQ(columns.size(), 4u);
    for (std::size_t p = 0; p < 4; ++p) {
        EXPECT_EQ(columns[p].title, rows[0].points[p].label);
        ASSERT_EQ(columns[p].points.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(columns[p].points[k].y, rows[k].points[p].y);
            EXPECT_EQ(columns[p].points[k].label, rows[k].title);
        }
    }
    // Colours go by position. The first three new series keep the colours of rows 0 to 2, and the
    // fourth takes seriesColor(3).
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(columns[i].color, rows[i].color);
    EXPECT_EQ(columns[3].color, session::seriesColor(3)); // the colour the first new series got when added
    // And back again: the rows as they were.
    const std::vector<pc::Series> back = session::exchangedSeries(columns);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(values(back), values(rows));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].title, rows[i].title);
        EXPECT_EQ(back[i].color, rows[i].color);
    }
    // Nothing to exchange; a shorter later series counts 0 where it has no value.
    EXPECT_TRUE(session::exchangedSeries({}).empty());
    // A lone series with no points gives nothing to exchange.
    EXPECT_TRUE(session::exchangedSeries({pc::Series{}}).empty());
    std::vector<pc::Series> ragged = rows;
    ragged[1].points.resize(2);
    // BAD is cut to two points, so in column 3 the point taken from row 1 reads 0.
    EXPECT_EQ(session::exchangedSeries(ragged)[3].points[1].y, 0.0);
}

// ---------------------------------------------------------------- the window

class ChartWindowTest : public ::testing::Test {
protected:
    // Every test starts with a 600 x 480 window whose chart holds the three series of threeByFour.
    // Titles and axes are left as the window made them.
    void SetUp() override
    {
        dialog.resize(600, 480);
        chart().seriesList = session::chartRows(threeByFour()).series;
    }
    widgets::chart::ChartBars& chart() { return chartOf(dialog); }

    // Members are built in declaration order. The scripted prompter exists before the window and
    // outlives it, and ui looks up its controls only after the window is built.
    platform::ScopedScriptedPrompter prompts;
    app::ChartWindow dialog;
    ChartWindowControls ui{dialog};
};

TEST_F(ChartWindowTest, ChartingRowsShowsThemAndRemovesThemAfterwards)
{
    chart().seriesList.clear();
    std::size_t shownSeries = 0;
    QImage picture;
    pc::Axis left;
    QStringList title;
    int legendTop = -1;
    // The window shows itself through the prompter. This handler checks that the dialog is the
    // window itself, shows it and records the chart's state while visible. It then hides it and
    // returns 1, which ChartTheRows reports as Ok.
    prompts->dialogs.push_back([&](QDialog& d) {
        EXPECT_EQ(&d, &dialog);
        d.show();
        QApplication::processEvents();
        picture = d.grab().toImage();
        shownSeries = chart().seriesList.size();
        left = chart().leftAxis;
        title = chart().title.lines;
        legendTop = chart().legend.topPos;
        d.hide();
        return 1;
    });
    EXPECT_EQ(dialog.ChartTheRows(threeByFour()), app::DialogResult::Ok);
    EXPECT_EQ(shownSeries, 3u);
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(title, QStringList{"Row percent of occurrence by GROUP"});
    EXPECT_FALSE(left.automatic);
    // The maximum is 20.5 x 1.1 = 22.55.
    EXPECT_NEAR(left.maximum, 22.55, 1e-9);
    EXPECT_DOUBLE_EQ(left.increment, 2); // 20.5 x 1.1 x 0.1 = 2.255
    EXPECT_EQ(left.labelFormat, "#,##0.###%");
    EXPECT_EQ(legendTop, 0); // the legend at the bottom starts at the left
    // Once the window closes, its series are removed and the bottom axis returns to automatic.
    EXPECT_TRUE(chart().seriesList.empty());
    EXPECT_TRUE(chart().bottomAxis.automatic);

    // A cell that is not a number: nothing is shown and the chart is empty again.
    ChartRowsInput bad = threeByFour();
    bad.rows[2].cells[0] = "abc";
    // The conversion throws before the window is shown, so the dialog count stays at 1 and the
    // chart stays empty.
    EXPECT_THROW(dialog.ChartTheRows(bad), std::runtime_error);
    EXPECT_EQ(prompts->count("dialog"), 1);
    EXPECT_TRUE(chart().seriesList.empty());
}

TEST_F(ChartWindowTest, LineChartMarkersMarginAndBackToBars)
{
    // In line mode every series shows its line and a 3-wide marker, styled by its 1-based
    // position.
    ui.asLines->click();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(chart().seriesList[i].lineVisible);
        EXPECT_TRUE(chart().seriesList[i].pointer.visible);
        EXPECT_EQ(chart().seriesList[i].pointer.style, session::SeriesPointerStyle(static_cast<int>(i) + 1));
        EXPECT_EQ(chart().seriesList[i].pointer.width, 3);
    }
    // Four categories 0..3: a margin of 3 x 0.025 on each side.
    EXPECT_FALSE(chart().bottomAxis.automatic);
    EXPECT_DOUBLE_EQ(chart().bottomAxis.minimum, -0.075);
    EXPECT_DOUBLE_EQ(chart().bottomAxis.maximum, 3.075);
    // The left axis ends at 99 in line mode and at 100 for bars.
    EXPECT_EQ(chart().leftAxis.endPosition, 99);
    ui.asLines->click(); // chosen again: no second margin
    EXPECT_DOUBLE_EQ(chart().bottomAxis.maximum, 3.075);
    // A new chart takes the type last chosen when the window opens.
    chart().seriesList = session::chartRows(threeByFour()).series;
    // FormActivate re-applies the last chosen chart type to series that were just put in.
    dialog.FormActivate();
    EXPECT_TRUE(chart().seriesList[2].lineVisible);

    ui.asBars->click();
    EXPECT_FALSE(chart().seriesList[0].lineVisible);
    EXPECT_TRUE(chart().bottomAxis.automatic);
    EXPECT_EQ(chart().leftAxis.endPosition, 100);
}

TEST_F(ChartWindowTest, The3DButtonSetsTheArrangementAndTheMouseTurnsTheView)
{
    dialog.show();
    QApplication::processEvents();
    ui.view3D->click();
    EXPECT_TRUE(chart().view3D);
    EXPECT_EQ(chart().bars.multiBar, pc::MultiBar::None); // one behind another
    EXPECT_FALSE(dialog.grab().toImage().isNull());

    // A drag a tenth of the width to the right and a twentieth of the height up.
    const int w = chart().width(), h = chart().height();
    const int r0 = chart().view.rotation, e0 = chart().view.elevation;
    const QPoint start(w / 2, h / 2);
    const QPoint end = start + QPoint(w / 10, -h / 20);
    // Sends a made-up mouse event straight to the chart widget. The triggering button is always
    // the left one, and buttons is the held set: left during press and move, none on release.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, chart().mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&chart(), &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, end, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, end, Qt::NoButton);
    // Rotation grows by the rightward drag as a percentage of the width, and elevation by the
    // upward drag as a percentage of the height. Both are rounded and taken modulo 360. So a tenth
    // of the width adds about 10, and a twentieth of the height adds about 5.
    EXPECT_EQ(chart().view.rotation, (r0 + static_cast<int>(std::nearbyint((end.x() - start.x()) * 100.0 / w))) % 360);
    EXPECT_EQ(chart().view.elevation, (e0 + static_cast<int>(std::nearbyint((start.y() - end.y()) * 100.0 / h))) % 360);
    EXPECT_NE(chart().view.rotation, r0);

    // Flat: a drag turns nothing.
    ui.view3D->click();
    EXPECT_EQ(chart().bars.multiBar, pc::MultiBar::Side);
    const int r1 = chart().view.rotation;
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Even while the button is held with no release, a drag in flat view leaves the rotation
    // alone.
    send(QEvent::MouseMove, end + QPoint(50, 0), Qt::LeftButton);
    EXPECT_EQ(chart().view.rotation, r1);

    // Line charts show their markers only when flat.
    ui.asLines->click();
    ui.view3D->click();
    // Turning 3D on hides the line markers, and turning it off again brings them back.
    EXPECT_FALSE(chart().seriesList[0].pointer.visible);
    ui.view3D->click();
    EXPECT_TRUE(chart().seriesList[0].pointer.visible);
}

TEST_F(ChartWindowTest, ExchangeSwapsTheSeriesAndTheAxisTitles)
{
    chart().bottomAxis.title.lines = {"GROUP"};
    chart().rightAxis.title.lines = {"Categories"};
    ui.asLines->click();
    ui.exchange->click();
    ASSERT_EQ(chart().seriesList.size(), 4u);
    EXPECT_FALSE(chart().seriesList[0].lineVisible); // the exchange builds bars
    EXPECT_EQ(chart().seriesList[0].points.size(), 3u);
    // The bottom and right axis titles swap along with the series.
    EXPECT_EQ(chart().bottomAxis.title.lines, QStringList{"Categories"});
    EXPECT_EQ(chart().rightAxis.title.lines, QStringList{"GROUP"});
    ui.exchange->click();
    EXPECT_EQ(chart().seriesList.size(), 3u);

    chart().seriesList.clear();
    ui.exchange->click();
    // With no series, the exchange shows one information prompt and leaves the chart empty.
    EXPECT_EQ(prompts->count("information"), 1);
    EXPECT_TRUE(chart().seriesList.empty());
}

TEST_F(ChartWindowTest, SavedChartOpensAgainAndABadFileKeepsTheChartShown)
{
    const fs::path folder = testfiles::freshFolder();
    ui.view3D->click();
    prompts->texts.push_back((folder / "survey").string()); // no extension: the chart file's
    ui.save->click();
    ASSERT_TRUE(fs::exists(folder / "survey.LKX")) << prompts->lastText();
    // Giving a .BMP name writes a bitmap, which starts with "BM".
    prompts->texts.push_back((folder / "survey.BMP").string());
    ui.save->click();
    EXPECT_EQ(testfiles::readBytes(folder / "survey.BMP").substr(0, 2), "BM");
    // Asking for an .EMF name produces survey.SVG, holding an <svg element.
    prompts->texts.push_back((folder / "survey.EMF").string());
    ui.save->click();
    EXPECT_NE(testfiles::readBytes(folder / "survey.SVG").find("<svg"), std::string::npos);

    const auto saved = values(chart().seriesList);
    // Clearing the chart and unchecking 3D makes the open restore both the series and the 3D
    // state, including the button.
    dialog.ClearChart();
    ui.view3D->setChecked(false);
    prompts->texts.push_back((folder / "survey.LKX").string());
    ui.open->click();
    EXPECT_EQ(values(chart().seriesList), saved);
    EXPECT_TRUE(chart().view3D);
    EXPECT_TRUE(ui.view3D->isChecked());
    EXPECT_EQ(chart().seriesList[1].title, "BAD");

    // A damaged file: an error naming the problem; the chart stays as it was.
    std::ofstream(folder / "bad.LKX")
        << R"({"format": "Lexitrak chart", "version": 1, "series": [{"points": [{"value": "x"}]}]})";
    prompts->texts.push_back((folder / "bad.LKX").string());
    ui.open->click();
    EXPECT_EQ(prompts->count("error"), 1);
    EXPECT_NE(prompts->lastText().find("series[0].points[0].value"), std::string::npos) << prompts->lastText();
    EXPECT_EQ(values(chart().seriesList), saved);
    // Cancelled: nothing happens.
    prompts->texts.push_back(std::nullopt);
    ui.open->click();
    EXPECT_EQ(values(chart().seriesList), saved);
}

TEST_F(ChartWindowTest, CopyAndPrint)
{
    // Copying as a bitmap leaves the panel colour as it was.
    const QColor face = chart().panelColor;
    ui.copyAsBitmap->trigger();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    EXPECT_EQ(chart().panelColor, face);
    ui.copyAsVector->trigger();
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat("image/svg+xml"));
    // The print preview goes through the prompter.
    prompts->dialogs.push_back([](QDialog& d) {
        d.show();
        EXPECT_FALSE(d.grab().toImage().isNull());
        return 0;
    });
    ui.print->click();
    EXPECT_EQ(prompts->count("dialog"), 1);
}

TEST_F(ChartWindowTest, AtItsMinimumSizeTheValueLabelsStandApart)
{
    double span = 0;
    int labels = 0;
    int lineHeight = 0;
    prompts->dialogs.push_back([&](QDialog& d) {
        d.show();
        d.resize(1, 1); // as small as the window lets itself be made
        QApplication::processEvents();
        const widgets::chart::ChartBars& c = chart();
        // span is the pixel height between the left axis's minimum and maximum. labels counts the
        // steps plus one: for example, 0 to 22.55 by 2 gives round(11.275) + 1 = 12 labels.
        span = c.toPixels(0, c.leftAxis.minimum).y() - c.toPixels(0, c.leftAxis.maximum).y();
        labels = static_cast<int>(std::lround((c.leftAxis.maximum - c.leftAxis.minimum) / c.leftAxis.increment)) + 1;
        lineHeight = QFontMetrics(c.font()).height();
        d.hide();
        return 1;
    });
    dialog.ChartTheRows(threeByFour());
    ASSERT_GT(labels, 2);
    // Each value label of the left axis has a line of its own.
    EXPECT_GE(span, labels * lineHeight);
}

TEST_F(ChartWindowTest, OptionsActAtOnceAndRefuseAMinimumAboveTheMaximum)
{
    // Fixed limits 0 to 22 by 2, so the options dialog shows "22" and has a maximum to test the
    // minimum against.
    chart().leftAxis.automatic = false;
    chart().leftAxis.minimum = 0;
    chart().leftAxis.maximum = 22;
    chart().leftAxis.increment = 2;
    chart().legend.alignment = pc::LegendAlignment::Bottom;
    chart().title.lines = {"Old title"};
    bool ran = false;
    prompts->dialogs.push_back([&](QDialog& d) {
        auto& o = dynamic_cast<app::ChartWindowOptions&>(d);
        const apptest::ChartOptionsControls c(o);
        ran = true;
        o.show();
        QApplication::processEvents();
        EXPECT_FALSE(o.grab().toImage().isNull());
        EXPECT_EQ(c.maximum->text(), "22");
        EXPECT_TRUE(c.legendBottom->isChecked());
        // Flat chart: the 3D page is off.
        EXPECT_FALSE(c.pages->isTabEnabled(3));

        c.legendRight->click();
        EXPECT_EQ(c.legendPositionLabel->text(), "From Top:");
        // Moving the legend to the right sets its offset to 10, both in the box and on the chart.
        // Moving it back to the bottom sets 0.
        EXPECT_EQ(c.legendPosition->value(), 10);
        EXPECT_EQ(chart().legend.alignment, pc::LegendAlignment::Right);
        EXPECT_EQ(chart().legend.topPos, 10);
        c.legendBottom->click();
        EXPECT_EQ(c.legendPositionLabel->text(), "From Left:");
        EXPECT_EQ(c.legendPosition->value(), 0);
        EXPECT_EQ(chart().legend.alignment, pc::LegendAlignment::Bottom);

        c.minimum->setText("30"); // above the maximum 22: refused
        EXPECT_EQ(chart().leftAxis.minimum, 0);
        EXPECT_FALSE(c.limitsNote->text().isEmpty());
        // Raising the maximum to 60 makes the refused minimum of 30 valid. Both limits then apply
        // together and the notice clears.
        c.maximum->setText("60");
        EXPECT_EQ(chart().leftAxis.minimum, 30);
        EXPECT_EQ(chart().leftAxis.maximum, 60);
        EXPECT_TRUE(c.limitsNote->text().isEmpty());

        // Grid style entry 3 is the dash-dot line.
        c.gridStyle->setCurrentIndex(3);
        EXPECT_EQ(chart().leftAxis.gridStyle, Qt::DashDotLine);
        c.topTitle->setPlainText("First\nSecond");
        EXPECT_EQ(chart().title.lines, (QStringList{"First", "Second"}));
        c.leftTitleChoice->setChecked(true);
        EXPECT_FALSE(c.leftTitle->isHidden());
        EXPECT_TRUE(c.topTitle->isHidden());
        EXPECT_TRUE(c.topTitleFont->isHidden());
        return 1;
    });
    ui.edit->click();
    EXPECT_TRUE(ran);

    // With the 3D view the 3D page acts on the window's chart.
    ui.view3D->click();
    // The dialog is opened a second time, now with the 3D view on.
    prompts->dialogs.push_back([&](QDialog& d) {
        auto& o = dynamic_cast<app::ChartWindowOptions&>(d);
        const apptest::ChartOptionsControls c(o);
        o.show();
        EXPECT_TRUE(c.pages->isTabEnabled(3));
        EXPECT_EQ(c.barDepth->value(), 40);
        c.zoom->setValue(90);
        c.barDepth->setValue(70);
        c.orthogonal->click();
        EXPECT_FALSE(c.perspective->isVisibleTo(&o));
        c.pages->setCurrentIndex(3);
        EXPECT_FALSE(o.grab().toImage().isNull());
        return 1;
    });
    ui.edit->click();
    // Values set in the dialog stay on the window's chart after it closes. The new depth reaches
    // series 2 as well.
    EXPECT_EQ(chart().view.zoom, 90);
    EXPECT_EQ(chart().seriesList[2].depth, 70);
    EXPECT_TRUE(chart().view.orthogonal);
}

TEST_F(ChartWindowTest, AdvancedEditingRetitlesRecoloursAndDeletesSeries)
{
    // This handler plays the options dialog. Clicking advanced ends it with AdvancedEditing, after
    // which the window opens the series editor that the next handler plays.
    prompts->dialogs.push_back([](QDialog& d) {
        auto& o = dynamic_cast<app::ChartWindowOptions&>(d);
        const apptest::ChartOptionsControls c(o);
        EXPECT_TRUE(c.advanced->isEnabled());
        c.advanced->click();
        EXPECT_EQ(static_cast<app::ChartWindowOptions::Result>(o.result()),
                  app::ChartWindowOptions::Result::AdvancedEditing);
        return o.result();
    });
    prompts->dialogs.push_back([&](QDialog& d) {
        auto& e = dynamic_cast<app::ChartSeriesEditor&>(d);
        const apptest::SeriesEditorControls c(e);
        e.show();
        EXPECT_FALSE(e.grab().toImage().isNull());
        EXPECT_EQ(c.series->count(), 3);
        c.series->setCurrentRow(0);
        // Markers are drawn on lines only: a bar series has no point controls.
        EXPECT_EQ(c.pointStyle->isEnabled(), chart().seriesList[0].lineVisible);
        EXPECT_TRUE(c.labelsVisible->isEnabled());
        c.title->setText("Good");
        // setText does not emit textEdited, so the signal is emitted by hand for the editor to
        // retitle the series.
        emit c.title->textEdited("Good");
        c.series->setCurrentRow(1);
        // Removing BAD, at row 1, leaves two series and chooses SLOW.
        c.remove->click();
        EXPECT_EQ(c.series->count(), 2);
        EXPECT_EQ(c.title->text(), "SLOW"); // the next one is chosen
        // The colour picker also goes through the prompter, as the third dialog. It is queued
        // here, before the colour button asks for it.
        prompts->dialogs.push_back([](QDialog& picker) {
            auto& colours = dynamic_cast<QColorDialog&>(picker);
            colours.setCurrentColor(QColor(10, 20, 30));
            colours.accept();
            return 1;
        });
        c.colour->click();
        return 1;
    });
    ui.edit->click();
    EXPECT_EQ(prompts->count("dialog"), 3);
    ASSERT_EQ(chart().seriesList.size(), 2u);
    EXPECT_EQ(chart().seriesList[0].title, "Good");
    EXPECT_EQ(chart().seriesList[1].title, "SLOW");
    EXPECT_EQ(chart().seriesList[1].color, QColor(10, 20, 30));
}

// ---------------------------------------------------------------- from the crosstab

class ChartFromCrosstab : public apptest::MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        describeGroup();
    }
};

TEST_F(ChartFromCrosstab, ChartButtonChartsTheSelectedRows)
{
    platform::ScopedScriptedPrompter prompts;
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    f.Notebook->setCurrentIndex(3);
    ASSERT_TRUE(f.Crosstab->CrosstabReady());
    ASSERT_TRUE(apptest::crosstab(f).chartButton()->isEnabled());
    const QAbstractItemModel& grid = *apptest::crosstab(f).grid()->model();

    // With nothing selected, the Chart button prompts and opens no window.
    apptest::crosstab(f).grid()->clearSelection();
    apptest::crosstab(f).chartButton()->click();
    EXPECT_EQ(prompts->lastText(), "Please select rows to chart");
    EXPECT_EQ(prompts->count("dialog"), 0);

    int good = -1, wait = -1;
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (grid.index(r, 0).data().toString() == "GOOD") good = r;
        if (grid.index(r, 0).data().toString() == "WAIT") wait = r;
    }
    ASSERT_GE(good, 0);
    ASSERT_GE(wait, 0);
    auto* selection = apptest::crosstab(f).grid()->selectionModel();
    // Selecting any cell of a row charts that row: WAIT through column 1 and GOOD through column
    // 0. WAIT is selected first.
    selection->select(grid.index(wait, 1), QItemSelectionModel::Select);
    selection->select(grid.index(good, 0), QItemSelectionModel::Select);

    std::vector<pc::Series> shown;
    QStringList title;
    prompts->dialogs.push_back([&](QDialog& d) {
        auto& graph = dynamic_cast<app::ChartWindow&>(d);
        graph.show();
        EXPECT_FALSE(graph.grab().toImage().isNull());
        shown = chartOf(graph).seriesList;
        title = chartOf(graph).title.lines;
        return 1;
    });
    apptest::crosstab(f).chartButton()->click();
    ASSERT_EQ(shown.size(), 2u);
    // The series follow the grid's row order, not the order of selection.
    const std::size_t first = good < wait ? 0 : 1; // in the grid's order
    EXPECT_EQ(shown[first].title, "GOOD");
    EXPECT_EQ(values(shown)[first], (std::vector<double>{6, 1}));
    EXPECT_EQ(values(shown)[1 - first], (std::vector<double>{0, 2}));
    // Category labels are GROUP's value labels, not its codes.
    EXPECT_EQ(shown[0].points[0].label, "Pleased");
    EXPECT_EQ(shown[0].points[1].label, "Annoyed");
    EXPECT_EQ(title, QStringList{"Count of frequency by GROUP"});

    // With a statistic its two columns are not charted.
    apptest::crosstab(f).statistic()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so it is emitted by hand to make the page add its
    // statistic columns.
    emit apptest::crosstab(f).statistic()->activated(1);
    ASSERT_GT(static_cast<const app::CrosstabModel&>(f.Crosstab->model()).statisticColumns(), 0);
    selection->select(grid.index(0, 0), QItemSelectionModel::Select);
    prompts->dialogs.push_back([&](QDialog& d) {
        shown = chartOf(dynamic_cast<app::ChartWindow&>(d)).seriesList;
        return 1;
    });
    apptest::crosstab(f).chartButton()->click();
    ASSERT_FALSE(shown.empty());
    // Only the two GROUP columns are charted, without the statistic's columns.
    EXPECT_EQ(shown[0].points.size(), 2u);
}
