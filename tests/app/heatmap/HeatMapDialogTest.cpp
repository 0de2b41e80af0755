// The heat-map dialog: the clustered grid with its trees, cell colours and
// cluster borders sampled from an offscreen render; the scale controls and
// the scale-limits dialog; the picture; the settings; and, from the Crosstab
// page of the survey table, the list of hits.
#include "app/heatmap/HeatMapDialog.h"
#include "app/common/DialogResult.h"
#include "app/common/PrintSave.h"
#include "app/heatmap/HeatMapWidgets.h"
#include "app/heatmap/HeatmapScaleDialog.h"
#include "app/heatmap/HitListDialog.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/CrosstabModel.h"
#include "app/pages/CrosstabPage.h"
#include "foundation/WordList.h"
#include "platform/IniFile.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/CrosstabControls.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/PictureControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace widgets;

using app::MainWindow;

using namespace app;

namespace {

namespace fs = std::filesystem;
using analysis::ColumnValue;

// Twelve keywords in three plain groups of rows, by four groups.
HeatMapSource twelveByFour(const fs::path& ini)
{
    // Builds a 12 × 4 source whose rows fall into three groups by row number modulo 3, so the
    // clustering has a known structure to find. The four ColumnValue entries differ only in their
    // name and second field.
    std::vector<std::string> rows;
    for (int i = 0; i < 12; ++i) rows.push_back("WORD" + std::to_string(i));
    std::vector<ColumnValue> columns = {{"1", 1, 10, 100}, {"2", 2, 10, 100}, {"3", 3, 10, 100}, {"4", 4, 10, 100}};
    analysis::CrosstabMatrix table(rows, columns, analysis::CrosstabMatrix::Storage::Dense);
    // add takes 1-based row and column numbers: row r goes in as r + 1, and the last of the four
    // columns is 4. Each row puts 2 + r in its group's column and puts 9 (group 2) or 1 (groups 0
    // and 1) in column 4. For example, r = 4 is in group 1, so it adds 6 to column 2 and 1 to
    // column 4. The largest count is 13, from r = 11 in column 3.
    for (int r = 0; r < 12; ++r) {
        const int group = r % 3; // rows 0, 3, 6, 9 alike, and so on
        table.add(r + 1, group + 1, 2 + r);
        table.add(r + 1, 4, group == 2 ? 9 : 1);
    }
    // caseOccurrence gives the title checked below, "Heatmap on case occurrence". globalIni is the
    // file the dialog's settings are written to and read back from.
    HeatMapSource source;
    source.table = std::move(table);
    source.headers = {"North", "South", "East", "West"};
    source.caseOccurrence = true;
    source.crossWithText = "REGION";
    source.globalIni = ini;
    return source;
}

// Shows the widget and runs the event loop so layout and painting happen, then checks that a grab
// yields a real image.
void showAndPaint(QWidget& w)
{
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.grab().toImage().isNull());
}

// The controls of the heat map, found by their names.
struct HeatMapControls {
    // Looks up each control by its object name under root. The keyword tree is found untyped and
    // cast with dynamic_cast, so a control of another type leaves keywordTree null.
    explicit HeatMapControls(const QObject& root)
        : pages(apptest::control<QTabWidget>(root, "Notebook")),
          colours(apptest::control<QComboBox>(root, "ColorScheme")),
          scaleBottom(apptest::control<QSlider>(root, "MinVal")), scaleTop(apptest::control<QSlider>(root, "MaxVal")),
          clusterRows(apptest::control<QCheckBox>(root, "ClusterRow")),
          sortOrder(apptest::control<QComboBox>(root, "SortOrder")),
          rowClusters(apptest::control<QSpinBox>(root, "NbW")),
          clusterColumns(apptest::control<QCheckBox>(root, "ClusterCol")),
          leftTree(apptest::control<HeatTreeBand>(root, "LeftTree")),
          grid(apptest::control<HeatGridView>(root, "HeatGrid")),
          keywordTreeClusters(apptest::control<QSpinBox>(root, "WNbCluster")),
          statisticsPages(apptest::control<QTabWidget>(root, "StatPages")),
          clusteringGrid(apptest::control<QTableView>(root, "StatGrid")),
          keywordTree(dynamic_cast<PictureControl*>(apptest::control(root, "WTree")))
    {
    }
    QTabWidget* pages;
    QComboBox* colours;
    QSlider* scaleBottom;
    QSlider* scaleTop;
    QCheckBox* clusterRows;
    QComboBox* sortOrder;
    // The dialog's row-cluster count; the first drawing test shows keywordTreeClusters following
    // it when it is set.
    QSpinBox* rowClusters;
    QCheckBox* clusterColumns;
    HeatTreeBand* leftTree;
    HeatGridView* grid;
    QSpinBox* keywordTreeClusters;
    QTabWidget* statisticsPages;
    QTableView* clusteringGrid;
    PictureControl* keywordTree;
};

// The controls of the list of hits.
struct HitListControls {
    // The hit list's grid, its record text and the combo for an extra column, found by name under
    // root.
    explicit HitListControls(const QObject& root)
        : addedVariable(apptest::control<QComboBox>(root, "AddVar")),
          grid(apptest::control<QTableWidget>(root, "HitGrid")),
          recordText(apptest::control<QPlainTextEdit>(root, "recordText"))
    {
    }
    QComboBox* addedVariable;
    QTableWidget* grid;
    QPlainTextEdit* recordText;
};

// A pixel counts as red only when red is strictly above 200 and green and blue are both below 60.
// For example, (255, 0, 0) passes and (200, 0, 0) does not.
bool isRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

// Each test gets a temporary folder for the ini file. While prompter lives, platform::prompter()
// is the scripted prompter that the tests cast to and fill with dialog answers and texts.
class HeatMapDialogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    fs::path ini() const { return fs::path(dir.path().toStdString()) / "Lexitrak.ini"; }
    platform::ScopedScriptedPrompter prompter;
};

// The status line names each stage of the build, the matrix preparation
// before the clustering of rows and columns, and is cleared at the end.
TEST_F(HeatMapDialogTest, TheStatusLineFollowsTheBuild)
{
    // A run view that records every status text, repeats included.
    struct Statuses : engine::RunView {
        std::vector<std::string> shown;
        void showStatus(const std::string& text) override { shown.push_back(text); }
    } view;
    // The run control goes into the source, so Build reports its stages through view.
    engine::RunControl run;
    run.setView(&view);
    HeatMapSource source = twelveByFour(ini());
    source.run = &run;
    HeatMapDialog dialog(std::move(source));
    dialog.Build();
    // Drops consecutive repeats, so "Clustering", "Clustering", "Preparing matrix" becomes
    // "Clustering", "Preparing matrix". The final "" is the cleared status line.
    std::vector<std::string> stages;
    for (const std::string& s : view.shown)
        if (stages.empty() || stages.back() != s) stages.push_back(s);
    EXPECT_EQ(stages, (std::vector<std::string>{"Reading map", "Clustering", "Preparing matrix", "Clustering rows",
                                                "Clustering columns", ""}));
}

TEST_F(HeatMapDialogTest, CountThatIsNotAFiniteNumberRefusesTheMapByName)
{
    HeatMapSource source = twelveByFour(ini());
    // Adds an infinite amount to 1-based row 5, column 2. That is the row named "WORD4" in the
    // group named "2", which the message below must name.
    source.table.add(5, 2, HUGE_VAL);
    HeatMapDialog dialog(std::move(source));
    // Build must throw; if it returns, the test fails.
    try {
        dialog.Build();
        ADD_FAILURE() << "the map was built";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "The count of \"WORD4\" in group \"2\" is not a finite number: the heat map cannot be drawn.");
    }
    // After the failed build, no override cursor is left set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(HeatMapDialogTest, SetLimitsOpensTheScaleDialogGiven)
{
    // A scale dialog given through the source must be the one setLimitsClick shows, not a new one.
    HeatmapScaleDialog programs; // the program's long-lived one
    HeatMapSource source = twelveByFour(ini());
    source.scaleDialog = &programs;
    HeatMapDialog dialog(std::move(source));
    dialog.Build();
    const QDialog* shown = nullptr;
    auto& prompts = dynamic_cast<platform::ScriptedPrompter&>(platform::prompter());
    // The scripted answer records which dialog was shown and cancels it.
    prompts.dialogs.push_back([&](QDialog& d) {
        shown = &d;
        return static_cast<int>(DialogResult::Cancel);
    });
    dialog.setLimitsClick();
    EXPECT_EQ(shown, &programs);
}

TEST_F(HeatMapDialogTest, DrawsTheClusteredGridWithItsTreesColoursAndBorders)
{
    HeatMapDialog dialog(twelveByFour(ini()));
    dialog.Build();
    const HeatMapControls ui(dialog);
    showAndPaint(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Heatmap on case occurrence");
    EXPECT_DOUBLE_EQ(dialog.HeatDataMax, 130); // 13 of 10 cases, whole

    // Rows and columns follow their trees.
    const auto& leaves = dialog.rowClustering().leafOrder;
    ASSERT_EQ(dialog.rowOrder().size(), 12u);
    for (std::size_t p = 0; p < leaves.size(); ++p) EXPECT_EQ(dialog.rowOrder()[p], leaves[p] - 1);
    EXPECT_EQ(dialog.columnOrder().size(), 4u);

    // Three row clusters: the alike rows stand together, with a red border
    // between clusters only.
    ui.rowClusters->setValue(3);
    EXPECT_EQ(ui.keywordTreeClusters->value(), 3);
    QApplication::processEvents();
    app::HeatGridView& grid = *ui.grid;
    // Pixels are sampled from a grab of the viewport, in the same coordinates as CellRect.
    const QImage shot = grid.viewport()->grab().toImage();
    int borders = 0;
    // Only rows that fit in the viewport are checked; at most 12.
    for (int p = 0; p < std::min(12, grid.VisibleRows()); ++p) {
        const QRect cell = grid.CellRect(p, 0);
        const bool border = analysis::ClusterBorderBefore(dialog.rowOrder(), dialog.rowClusters(), p);
        // The top-edge pixel of each first-column cell is red exactly when a cluster border comes
        // before that display row.
        EXPECT_EQ(isRed(shot.pixelColor(cell.center().x(), cell.top())), border) << "row " << p;
        borders += border ? 1 : 0;
        // The cell's colour is its value's on the ramp.
        const int row = dialog.rowOrder()[static_cast<std::size_t>(p)];
        const int col = dialog.columnOrder()[1];
        const QColor expected =
            analysis::HeatColor(0, analysis::HeatPosition(dialog.percents().at(row, col), dialog.legend()));
        EXPECT_EQ(shot.pixelColor(grid.CellRect(p, 1).center()), expected) << "row " << p;
    }
    // Three clusters give exactly two borders, and none comes before the first row.
    EXPECT_EQ(borders, 2);
    EXPECT_FALSE(analysis::ClusterBorderBefore(dialog.rowOrder(), dialog.rowClusters(), 0));

    // The left tree's leaves end on the rows' middles, at the grid's edge.
    const QImage left = ui.leftTree->grab().toImage();
    // The offset from the tree's top-left corner to the viewport's top-left corner, both mapped
    // into the dialog. Adding a cell's y to it gives the matching y inside the tree's image.
    const QPoint origin = grid.viewport()->mapTo(&dialog, QPoint(0, 0)) - ui.leftTree->mapTo(&dialog, QPoint(0, 0));
    for (int p = 0; p < std::min(12, grid.VisibleRows()); ++p) {
        const int y = origin.y() + grid.CellRect(p, 0).center().y();
        // Rows below the tree's image have nothing to sample.
        if (y >= left.height()) break;
        // Four pixels in from the tree's right edge, a leaf line is dark at each row's middle and
        // the background is light at each row's top edge.
        const QColor c = left.pixelColor(left.width() - 4, y);
        EXPECT_LT(c.lightness(), 100) << "leaf of row " << p;
        const QColor between = left.pixelColor(left.width() - 4, origin.y() + grid.CellRect(p, 0).top());
        EXPECT_GT(between.lightness(), 200) << "between rows " << p;
    }

    // Selecting with the keys: a cell, then Shift+Down and Shift+Right.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&grid, &down); // the first cell
    // The second Down moves to display row 1. Shift+Down extends the selection to row 2 and
    // Shift+Right to column 1, so two rows and two columns are selected, reported as data indices.
    QApplication::sendEvent(&grid, &down);
    QKeyEvent shiftDown(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    QKeyEvent shiftRight(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    QApplication::sendEvent(&grid, &shiftDown);
    QApplication::sendEvent(&grid, &shiftRight);
    EXPECT_EQ(dialog.selectedRows(), (std::vector<int>{dialog.rowOrder()[1], dialog.rowOrder()[2]}));
    EXPECT_EQ(dialog.selectedColumns(), (std::vector<int>{dialog.columnOrder()[0], dialog.columnOrder()[1]}));

    // Another scheme recolours the cells.
    ui.colours->setCurrentIndex(5);
    QApplication::processEvents();
    const int row = dialog.rowOrder()[0];
    const int col = dialog.columnOrder()[0];
    EXPECT_EQ(grid.viewport()->grab().toImage().pixelColor(grid.CellRect(0, 0).center()),
              analysis::HeatColor(5, analysis::HeatPosition(dialog.percents().at(row, col), dialog.legend())));

    // Every page paints.
    for (int page = 0; page < ui.pages->count(); ++page) {
        ui.pages->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_FALSE(dialog.grab().toImage().isNull());
    }
    for (int sub = 0; sub < ui.statisticsPages->count(); ++sub) {
        ui.statisticsPages->setCurrentIndex(sub);
        QApplication::processEvents();
        EXPECT_FALSE(dialog.grab().toImage().isNull());
    }
    EXPECT_EQ(ui.clusteringGrid->model()->rowCount(), 11 + 3 + 8);
    EXPECT_FALSE(ui.keywordTree->Picture().isNull());
}

TEST_F(HeatMapDialogTest, TrackBarsLimitsAndUnclusteredOrders)
{
    HeatMapDialog dialog(twelveByFour(ini()));
    dialog.Build();
    const HeatMapControls ui(dialog);
    showAndPaint(dialog);
    // HeatDataMax is set directly, so the sliders act in percent of 40: 20 gives 8.0% on the first
    // label and 60 gives 24.0% on the eleventh.
    dialog.HeatDataMax = 40;
    ui.scaleBottom->setValue(20);
    ui.scaleTop->setValue(60);
    EXPECT_EQ(dialog.legend().labels[0], "8.0%");
    EXPECT_EQ(dialog.legend().labels[10], "24.0%");
    // Each bar pushes the other.
    ui.scaleBottom->setValue(60);
    EXPECT_EQ(ui.scaleTop->value(), 61);
    ui.scaleTop->setValue(30);
    EXPECT_EQ(ui.scaleBottom->value(), 29);

    // "Set limits...": equal values are refused, then 10 to 30 taken.
    auto& prompts = dynamic_cast<platform::ScriptedPrompter&>(platform::prompter());
    // With no scale dialog in the source, the map makes one parented to itself. Its upper field
    // starts at HeatDataMax (40).
    prompts.dialogs.push_back([&](QDialog& d) {
        auto& scale = dynamic_cast<HeatmapScaleDialog&>(d);
        EXPECT_EQ(scale.parent(), &dialog); // no scale dialog given: the map makes its own
        showAndPaint(scale);
        EXPECT_DOUBLE_EQ(apptest::control<QDoubleSpinBox>(scale, "ToXEdit")->value(), 40);
        apptest::control<QDoubleSpinBox>(scale, "FromXEdit")->setValue(20);
        apptest::control<QDoubleSpinBox>(scale, "ToXEdit")->setValue(20);
        // Equal limits bring a message and leave the dialog open, so the script can then enter 10
        // to 30 and accept.
        scale.okClick();
        EXPECT_EQ(prompts.lastText(), "The minimum value must be lower than the maximum value");
        EXPECT_TRUE(scale.isVisible());
        apptest::control<QDoubleSpinBox>(scale, "FromXEdit")->setValue(10);
        apptest::control<QDoubleSpinBox>(scale, "ToXEdit")->setValue(30);
        scale.okClick();
        return scale.result();
    });
    ui.scaleBottom->setValue(0);
    ui.scaleTop->setValue(100);
    dialog.setLimitsClick();
    // Accepted limits replace HeatDataMin and HeatDataMax, and the end labels then show them:
    // 10.0% and 30.0%.
    EXPECT_DOUBLE_EQ(dialog.HeatDataMin, 10);
    EXPECT_DOUBLE_EQ(dialog.HeatDataMax, 30);
    EXPECT_EQ(dialog.legend().labels[0], "10.0%");
    EXPECT_EQ(dialog.legend().labels[10], "30.0%");

    // Rows not clustered: by keyword, the tree hidden.
    ui.clusterRows->setChecked(false);
    // The handler is called directly after the box changes. With row clustering off, the tree
    // hides and the sort order box shows.
    dialog.ClusterRowClick();
    EXPECT_FALSE(ui.leftTree->isVisible());
    EXPECT_TRUE(ui.sortOrder->isVisible());
    // Item data holds the RowOrder value, so the check holds whatever the item's place in the
    // list.
    EXPECT_EQ(ui.sortOrder->itemData(3).toInt(),
              static_cast<int>(RowOrder::DictionaryOrder)); // the choice, not its place
    ASSERT_EQ(dialog.rowOrder().size(), 12u);
    // Dictionary order sorts the names as text, so "WORD10" comes straight after "WORD1".
    EXPECT_EQ(dialog.rowOrder()[0], 0);  // WORD0
    EXPECT_EQ(dialog.rowOrder()[1], 1);  // WORD1
    EXPECT_EQ(dialog.rowOrder()[2], 10); // WORD10
    // Columns not clustered: the crosstab's order, no group page.
    ui.clusterColumns->setChecked(false);
    // Without column clustering, the columns keep their crosstab order and page 2 is hidden.
    dialog.ClusterColClick();
    EXPECT_EQ(dialog.columnOrder(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(ui.pages->isTabVisible(2));
    QApplication::processEvents();
    EXPECT_FALSE(dialog.grab().toImage().isNull());

    // The picture holds the grid; saved as PNG.
    const QImage picture = dialog.MapPicture();
    EXPECT_EQ(picture.width(), ui.grid->ColWidth0() + 4 * ui.grid->ColWidth());
    EXPECT_EQ(picture.height(), ui.grid->RowHeight0() + 12 * ui.grid->RowHeight());
}

TEST_F(HeatMapDialogTest, SavesThePictureAndKeepsItsSettings)
{
    auto& prompts = dynamic_cast<platform::ScriptedPrompter&>(platform::prompter());
    const fs::path png = fs::path(dir.path().toStdString()) / "map.png";
    // A PrintSave in the source supplies the printer that PrintBtnClick uses.
    app::PrintSave printing;
    {
        // The dialog lives only inside this block. The ini file is read after it is destroyed, so
        // the checks see what the dialog left in the file.
        HeatMapSource source = twelveByFour(ini());
        source.printSave = &printing;
        HeatMapDialog dialog(std::move(source));
        dialog.Build();
        const HeatMapControls ui(dialog);
        showAndPaint(dialog);
        // The queued text answers the file-name prompt of the save.
        prompts.texts.push_back(png.string());
        dialog.SaveBtnClick();
        const QImage saved(QString::fromStdString(png.string()));
        EXPECT_EQ(saved.size(), dialog.MapPicture().size());
        // Printed on one page.
        const fs::path pdf = fs::path(dir.path().toStdString()) / "map.pdf";
        // The printer writes to a PDF file, and the scripted answer accepts the print dialog, so
        // printing must produce a non-empty file.
        printing.PicturePrinter().setOutputFormat(QPrinter::PdfFormat);
        printing.PicturePrinter().setOutputFileName(QString::fromStdString(pdf.string()));
        prompts.dialogs.push_back([](QDialog&) { return int(QDialog::Accepted); });
        dialog.PrintBtnClick();
        EXPECT_GT(fs::file_size(pdf), 0u);
        // A colour scheme, column clustering off and one zoom step (to font size 10) are the
        // settings that must survive into a new dialog.
        ui.colours->setCurrentIndex(3);
        ui.clusterColumns->setChecked(false);
        dialog.ClusterColClick();
        dialog.ZoomInClick();
        EXPECT_EQ(dialog.fontSize(), 10);
    }
    platform::IniFile file(ini());
    EXPECT_EQ(file.readInteger("OPTIONS", "Heatmap colors", -1), 3);
    EXPECT_FALSE(file.readBool("OPTIONS", "Cluster columns", true));
    EXPECT_EQ(file.readInteger("OPTIONS", "Heat Font Size", -1), 10);
    EXPECT_FALSE(file.readString("OPTIONS", "Heatmap").empty());
    // A new dialog built on the same ini file must start with the scheme, unclustered columns and
    // font size left by the first.
    HeatMapDialog again(twelveByFour(ini()));
    again.Build();
    const HeatMapControls againUi(again);
    EXPECT_EQ(againUi.colours->currentIndex(), 3);
    EXPECT_FALSE(againUi.clusterColumns->isChecked());
    EXPECT_EQ(again.columnOrder(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(again.fontSize(), 10);
}

TEST_F(HeatMapDialogTest, FrequencyOrderSortsTheKeywordListAsWell)
{
    TN_StringList keywords(false);
    for (int i = 0; i < 12; ++i) {
        ItemValues v;
        // Because 7 and 12 share no factor, (i * 7) % 12 gives each value from 0 to 11 exactly
        // once, so the descending order is unique. For example, i = 5 gives 35 % 12 = 11, i = 10
        // gives 10 and i = 3 gives 9.
        v.Field[0] = (i * 7) % 12; // frequency
        v.Field[1] = 1;
        keywords.AddObject("WORD" + std::to_string(i), v);
    }
    HeatMapSource source = twelveByFour(ini());
    source.keywordList = &keywords;
    HeatMapDialog dialog(std::move(source));
    dialog.Build();
    const HeatMapControls ui(dialog);
    showAndPaint(dialog);
    ui.clusterRows->setChecked(false);
    ui.sortOrder->setCurrentIndex(1); // "Frequency"
    dialog.ClusterRowClick();
    // Descending frequency: WORD5 (11), WORD10 (10), WORD3 (9), ...
    ASSERT_EQ(dialog.rowOrder().size(), 12u);
    EXPECT_EQ(dialog.rowOrder()[0], 5);
    EXPECT_EQ(dialog.rowOrder()[1], 10);
    EXPECT_EQ(dialog.rowOrder()[2], 3);
    // The frequency sort also reorders the source's keyword list itself: WORD5, with 11, comes
    // first, and WORD0, with 0, comes last.
    EXPECT_EQ(keywords[0], "WORD5");
    EXPECT_EQ(keywords[11], "WORD0");
    // Clustered again: the tree's order.
    ui.clusterRows->setChecked(true);
    // Turning clustering back on restores the tree's leaf order.
    dialog.ClusterRowClick();
    EXPECT_EQ(dialog.rowOrder()[0], dialog.rowClustering().leafOrder[0] - 1);
}

// ---- from the Crosstab page ------------------------------------------------------

class HeatMapFromCrosstab : public apptest::MainFormTest {
protected:
    platform::ScopedScriptedPrompter prompter;
    // The scripted prompter installed by the member above, cast for queuing answers.
    platform::ScriptedPrompter& prompts() { return dynamic_cast<platform::ScriptedPrompter&>(platform::prompter()); }
};

TEST_F(HeatMapFromCrosstab, OpensFromTheHeatMapButtonAndListsTheHitsOfACell)
{
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    // The program's forms include a long-lived scale dialog under the name "HeatmapScaleDlg".
    ASSERT_NE(dynamic_cast<HeatmapScaleDialog*>(forms.find("HeatmapScaleDlg")), nullptr);
    f.Notebook->setCurrentIndex(3);
    QApplication::processEvents();
    ASSERT_EQ(apptest::crosstab(f).crossWith()->currentIndex(), 2); // GROUP
    ASSERT_TRUE(apptest::crosstab(f).heatMapButton()->isEnabled());
    // The record number is kept so the test can check that browsing hits never moves the main
    // table.
    const std::int64_t current = f.table()->recNo();

    bool opened = false;
    // The map is a scripted dialog, and its answers queue the hit lists. Each answer is pushed
    // just before the ShowHits call that opens it, so the queue order matches the order of the
    // calls.
    prompts().dialogs.push_back([&](QDialog& d) {
        auto& map = dynamic_cast<HeatMapDialog&>(d);
        opened = true;
        showAndPaint(map);
        // Select the GOOD row across both groups.
        int good = -1;
        // rowName takes a 1-based row, while rowOrder holds 0-based rows, hence the + 1.
        for (std::size_t p = 0; p < map.rowOrder().size(); ++p)
            if (map.source().table.rowName(map.rowOrder()[p] + 1) == "GOOD") good = static_cast<int>(p);
        EXPECT_GE(good, 0);
        // Selects the GOOD row at both display columns.
        map.selectCells(good, 0, good, 1);
        prompts().dialogs.push_back([&](QDialog& h) {
            auto& hits = dynamic_cast<HitListDialog&>(h);
            const HitListControls list(hits);
            showAndPaint(hits);
            // GOOD: in record 1's answer and remark, record 3's answer and
            // remark, record 4's answer.
            EXPECT_EQ(list.grid->rowCount(), 5);
            EXPECT_EQ(list.grid->horizontalHeaderItem(2)->text(), "GROUP");
            EXPECT_EQ(hits.windowTitle(), "List of hits - (5 hits)");
            // Choosing a hit shows that record's text with its matches highlighted, without
            // changing the main table's current record.
            list.grid->setCurrentCell(0, 0);
            hits.HitGridSelectCell(0);
            EXPECT_TRUE(list.recordText->toPlainText().contains("good", Qt::CaseInsensitive));
            EXPECT_FALSE(list.recordText->extraSelections().isEmpty());
            EXPECT_EQ(f.table()->recNo(), current);
            // REMARK is offered after the first entry. GROUP, already the grid's column 2, is not
            // offered.
            const int remark = list.addedVariable->findText("REMARK");
            EXPECT_GT(remark, 0);
            EXPECT_EQ(list.addedVariable->findText("GROUP"), -1);
            // Adding a variable adds a fifth column, ANSWER counts as memo-like, and entry 0 takes
            // the column away again. REMARK is then chosen again so it is the one kept.
            list.addedVariable->setCurrentIndex(remark);
            hits.AddVarChange();
            EXPECT_EQ(list.grid->columnCount(), 5);
            list.addedVariable->setCurrentIndex(list.addedVariable->findText("ANSWER"));
            hits.AddVarChange();
            EXPECT_TRUE(hits.addedMemoLike());
            QApplication::processEvents();
            EXPECT_FALSE(hits.grab().toImage().isNull());
            list.addedVariable->setCurrentIndex(0);
            hits.AddVarChange();
            EXPECT_EQ(list.grid->columnCount(), 4);
            EXPECT_EQ(f.table()->recNo(), current);
            list.addedVariable->setCurrentIndex(remark);
            hits.AddVarChange();
            // Saved as a file.
            const fs::path csv = root / "hits.csv";
            prompts().texts.push_back(csv.string());
            hits.SaveBtnClick();
            // Only the first 24 characters of the CSV header are checked.
            std::ifstream in(csv);
            std::string header;
            std::getline(in, header);
            EXPECT_EQ(header.substr(0, 24), "RECNO,KEYWORD,GROUP,VARI");
            return 1;
        });
        map.ShowHits();
        // The added variable is kept for the next list.
        prompts().dialogs.push_back([&](QDialog& h) {
            auto& hits = dynamic_cast<HitListDialog&>(h);
            const HitListControls list(hits);
            EXPECT_EQ(list.addedVariable->currentText(), "REMARK");
            EXPECT_EQ(list.grid->columnCount(), 5);
            return 1;
        });
        map.ShowHits();
        // A cell without entries: SLOW is only in group 2's cases.
        int slow = -1;
        for (std::size_t p = 0; p < map.rowOrder().size(); ++p)
            if (map.source().table.rowName(map.rowOrder()[p] + 1) == "SLOW") slow = static_cast<int>(p);
        // The display position of data column 0, the first group. SLOW has no entries there, so
        // ShowHits opens no list and gives the "No hit!" message.
        const auto firstGroup =
            std::find(map.columnOrder().begin(), map.columnOrder().end(), 0) - map.columnOrder().begin();
        map.selectCells(slow, static_cast<int>(firstGroup), slow, static_cast<int>(firstGroup));
        map.ShowHits();
        EXPECT_EQ(prompts().lastText(), "No hit!");
        return 1;
    });
    apptest::crosstab(f).heatMapButton()->click();
    EXPECT_TRUE(opened);
    // In all, the run gives one information message, where "No hit!" was shown. The ini file keeps
    // the hit variable and the colours.
    EXPECT_EQ(prompts().count("information"), 1);
    EXPECT_EQ(platform::IniFile(settings->globalIniPath()).readString("OPTIONS", "Hit var"), "REMARK");
    EXPECT_TRUE(platform::IniFile(settings->globalIniPath()).valueExists("OPTIONS", "Heatmap colors"));
}
} // namespace

namespace {

TEST_F(HeatMapFromCrosstab, TextFieldColumnsAreClusteredAndTheirHitsFound)
{
    MainWindow& f = startFromHost();
    f.Notebook->setCurrentIndex(3);
    QApplication::processEvents();
    // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user's choice
    // would send it.
    apptest::crosstab(f).crossWith()->setCurrentIndex(3); // "<variables>": the text fields
    emit apptest::crosstab(f).crossWith()->activated(3);
    ASSERT_TRUE(apptest::crosstab(f).heatMapButton()->isEnabled());
    bool opened = false;
    prompts().dialogs.push_back([&](QDialog& d) {
        auto& map = dynamic_cast<HeatMapDialog&>(d);
        opened = true;
        showAndPaint(map);
        // Crossed with the text fields, the map's headers are those fields' names.
        EXPECT_EQ(map.source().headers, (std::vector<std::string>{"ANSWER", "REMARK"}));
        // The columns follow their tree like any others.
        const auto& leaves = map.columnClustering().leafOrder;
        EXPECT_EQ(map.columnOrder().size(), 2u);
        EXPECT_EQ(map.columnOrder()[0], leaves[0] - 1);
        int good = -1;
        for (std::size_t p = 0; p < map.rowOrder().size(); ++p)
            if (map.source().table.rowName(map.rowOrder()[p] + 1) == "GOOD") good = static_cast<int>(p);
        // The display position of data column 1, REMARK.
        const auto remark =
            std::find(map.columnOrder().begin(), map.columnOrder().end(), 1) - map.columnOrder().begin();
        map.selectCells(good, static_cast<int>(remark), good, static_cast<int>(remark));
        prompts().dialogs.push_back([&](QDialog& h) {
            auto& hits = dynamic_cast<HitListDialog&>(h);
            const HitListControls list(hits);
            showAndPaint(hits);
            EXPECT_EQ(list.grid->rowCount(), 2); // records 1 and 3
            // Column 3 of the hit list names the text field each hit was found in.
            EXPECT_EQ(list.grid->item(0, 3)->text(), "REMARK");
            return 1;
        });
        map.ShowHits();
        return 1;
    });
    apptest::crosstab(f).heatMapButton()->click();
    EXPECT_TRUE(opened);
    // No information message is given in this run.
    EXPECT_EQ(prompts().count("information"), 0);
}

TEST_F(HeatMapDialogTest, ADrawingFailureIsReportedOnceAfterThePaint)
{
    HeatMapDialog dialog(twelveByFour(ini()));
    auto& prompts = dynamic_cast<platform::ScriptedPrompter&>(platform::prompter());
    // Two identical reports give no error while they are made, and give exactly one after the
    // event loop runs.
    dialog.reportDrawingFailure("100 0");
    dialog.reportDrawingFailure("100 0");
    EXPECT_EQ(prompts.count("error"), 0); // not while painting
    QApplication::processEvents();
    EXPECT_EQ(prompts.count("error"), 1);
    EXPECT_EQ(prompts.lastText(), "100 0");
}

} // namespace

namespace {

TEST_F(HeatMapDialogTest, TinyTablesOpenWithoutTrees)
{
    // Covers a table with no rows and one with a single row and a single column; neither has
    // merges to draw.
    for (int keywords : {0, 1}) {
        std::vector<std::string> rows;
        for (int i = 0; i < keywords; ++i) rows.push_back("ONLY");
        HeatMapSource source;
        source.table = analysis::CrosstabMatrix(rows, {{"1", 1, 3, 0}}, analysis::CrosstabMatrix::Storage::Dense);
        if (keywords) source.table.add(1, 1, 2);
        source.headers = {"One"};
        source.caseOccurrence = true;
        HeatMapDialog dialog(std::move(source));
        dialog.Build();
        const HeatMapControls ui(dialog);
        showAndPaint(dialog);
        EXPECT_TRUE(dialog.rowClustering().merges.left.empty());
        // Even these tables give eight statistics entries and a picture.
        EXPECT_EQ(dialog.statistics().size(), 8u);
        EXPECT_FALSE(dialog.MapPicture().isNull());
        // Asking for two clusters on such a table and then visiting every page must still leave a
        // dialog that paints.
        ui.rowClusters->setValue(2);
        for (int page = 0; page < ui.pages->count(); ++page) {
            ui.pages->setCurrentIndex(page);
            QApplication::processEvents();
        }
        EXPECT_FALSE(dialog.grab().toImage().isNull());
    }
}

} // namespace
