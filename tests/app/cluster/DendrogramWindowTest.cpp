/*
 * Drives DendrogramWindow through a fake host that serves keywords, case data, dictionary entries,
 * folders and a PrintSave, and counts recounts. The fixture loads six cases over five keywords,
 * then builds and shows the window; turning to a result page clusters with the options chosen, and
 * the tests read back the cluster state, statistics grid, proximity table, tree layout, saved
 * dictionary and report. Host and window share one run control, so the tests can see clustering
 * hold it busy, an occurrence change recount before clustering, and Esc request a stop.
 */
#include "app/cluster/DendrogramWindow.h"

#include "analysis/ClusterFixture.h"
#include "app/cluster/DendrogramModels.h"
#include "app/common/PrintSave.h"
#include "platform/Prompter.h"
#include "platform/TextCodec.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/PictureControl.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace widgets;

using namespace app;
namespace fs = std::filesystem;

namespace {

// Serves in-memory data to the window; keywordList notes whether the run control was busy when it
// was read, and recount counts calls and marks the count complete.
struct FakeHost : DendrogramHost {
    explicit FakeHost(engine::RunControl& c) : control(c) {}
    engine::RunControl& control;
    TN_StringList keywords{true};
    analysis::CaseWordsList data;
    TN_StringList entries{false, TDuplicates::dupAccept};
    analysis::ClusterFolders dirs;
    PrintSave print;
    int recounts = 0;
    // Mutable because the const keywordList sets it; once true it stays true.
    mutable bool busyWhileClustering = false; // the run control was busy when the clustering read the keywords

    const TN_StringList& keywordList() const override
    {
        // The OR keeps an earlier busy read from being cleared by a later read made while idle.
        busyWhileClustering = busyWhileClustering || control.busy();
        return keywords;
    }
    const analysis::CaseWordsSource* caseData() const override { return &data; }
    void recount() override
    {
        ++recounts;
        // Marks the count complete at the control's current change number;
        // OccurrenceChangeCountsAgainFirst expects exactly one such call before the next
        // clustering.
        control.countCompleted(control.changeNumber());
    }
    PrintSave& printSave() override { return print; }
    const TN_StringList* dictionaryEntries() const override { return &entries; }
    analysis::ClusterFolders folders() const override { return dirs; }
};

// The five-keyword fixture of the engine tests in the window.
struct DendrogramWindowTest : ::testing::Test {
    // Supplies the folders and the decimal separator that the statistics print with, as in
    // "0.800".
    clusterfixture::ClusterRun files; // folders and the decimal separator
    engine::RunControl control;
    FakeHost host{control};
    // Answers prompts from texts queued in it and counts notices by kind, which the dictionary
    // save and the refusal test rely on.
    platform::ScopedScriptedPrompter prompter;
    std::unique_ptr<DendrogramWindow> window;

    void SetUp() override
    {
        // APPLE, CHERRY and BANANA occur in three cases each, ELDER and DATE in two; APPLE and
        // CHERRY share three, so Jaccard gives 3 / (3 + 3 − 3) = 1, and BANANA and ELDER share
        // two, giving 2 / (3 + 2 − 2) = 0.667.
        host.data = clusterfixture::byCase({{"APPLE", "CHERRY"},
                                            {"APPLE", "CHERRY", "BANANA"},
                                            {"BANANA", "ELDER"},
                                            {"BANANA", "ELDER", "DATE"},
                                            {"APPLE", "CHERRY"},
                                            {"DATE"}});
        clusterfixture::fillFrom(host.keywords, host.data);
        host.dirs = files.options.folders;
        // The host data is set before the window is built, and the window gets the same run
        // control as the host.
        window = std::make_unique<DendrogramWindow>(host, control);
        window->resize(800, 600);
        window->show();
    }
    // The window's control of that name.
    template <class W>
    W* widget(const char* name)
    {
        return apptest::control<W>(*window, name);
    }
    void turnTo(int page) { widget<QTabWidget>("pageTabs")->setCurrentIndex(page); }
    // Grid row 0 is skipped because the report starts at row 1; rows 1 to the last are read in the
    // given column.
    std::vector<std::string> statisticsColumn(int col)
    {
        std::vector<std::string> cells;
        for (int r = 1; r < window->statisticsModel().gridRows(); ++r)
            cells.push_back(window->statisticsModel().cell(r, col));
        return cells;
    }
};

} // namespace

TEST_F(DendrogramWindowTest, ClusteringHoldsTheProgramsBusyStateAndWaitsWhileAnotherRunHoldsIt)
{
    {
        // While another run holds the busy state, turning to a result page neither clusters nor
        // recounts.
        const engine::BusyGuard otherRun(control); // say, a count or a crosstab
        turnTo(DendrogramWindow::StatisticsPage);
        EXPECT_FALSE(window->ClusterValid());
        EXPECT_EQ(host.recounts, 0);
    }
    // Options first, because setting the tab it already shows emits no change and would not
    // cluster.
    turnTo(DendrogramWindow::OptionsPage);
    turnTo(DendrogramWindow::StatisticsPage);
    ASSERT_TRUE(window->ClusterValid());
    EXPECT_TRUE(host.busyWhileClustering); // no other run starts meanwhile
    EXPECT_FALSE(control.busy());          // and it let go of it
}

TEST_F(DendrogramWindowTest, ChoiceListsCarryTheirChoicesAsItemData)
{
    // The Index list in the order of its codes, Jaccard (1) to Inclusion (5).
    ASSERT_EQ(widget<QComboBox>("Coefficient")->count(), 5);
    // Each Coefficient entry's item data is Jaccard + i, so the positions and the codes line up.
    for (int i = 0; i < widget<QComboBox>("Coefficient")->count(); ++i)
        EXPECT_EQ(widget<QComboBox>("Coefficient")->itemData(i).toInt(), analysis::Jaccard + i);
    EXPECT_EQ(widget<QComboBox>("OccIndicator")->itemData(widget<QComboBox>("OccIndicator")->count() - 1).toInt(),
              analysis::WordWindow);
    EXPECT_EQ(widget<QComboBox>("MatrixType")->currentData().toInt(),
              static_cast<int>(ClusterStatisticsModel::Matrices::Both));
}

TEST_F(DendrogramWindowTest, ResultPageClustersWithTheOptionsChosen)
{
    EXPECT_FALSE(window->ClusterValid());
    // Position 1 holds Sorensen, whose code comes out as 2.
    widget<QComboBox>("Coefficient")->setCurrentIndex(1); // Sorensen
    turnTo(DendrogramWindow::StatisticsPage);
    ASSERT_TRUE(window->ClusterValid());
    EXPECT_EQ(window->clusterState().CoefficientCode, 2);
    // BANANA and ELDER: 2 x 2 / (3 + 2)
    EXPECT_EQ(window->clusterState().MergeList[1], "BANANA\tELDER\t0.800");

    const auto& stats = window->statisticsModel();
    // With both matrices the grid has 29 rows; the similarity block takes five item rows plus its
    // heading, column header and a blank row, 8 in all, so dropping it gives 21 rows and moves the
    // progress heading from row 21 to 13.
    EXPECT_EQ(stats.gridRows(), 3 * 5 + 14);
    EXPECT_EQ(stats.cell(1, 0), "CLUSTER ANALYSIS");
    EXPECT_EQ(stats.cell(2, 0), "   Cooccurrence : By case");
    EXPECT_EQ(stats.cell(3, 0), "   Sorensen's coefficient ");
    EXPECT_EQ(stats.cell(5, 0), "Cooccurrence matrix");
    // Row 6 is the column header, and the item rows from 7 on run in alphabetical order: APPLE at
    // 7, BANANA at 8, CHERRY at 9.
    EXPECT_EQ(stats.cell(6, 2), "BANANA");
    EXPECT_EQ(stats.cell(7, 0), "APPLE");
    EXPECT_EQ(stats.cell(9, 1), "3"); // CHERRY with APPLE
    EXPECT_EQ(stats.cell(7, 2), "");  // above the diagonal
    EXPECT_EQ(stats.cell(13, 0), "Similarity matrix : Sorensen's coefficient");
    // Row 19 is ELDER and column 2 is BANANA: Sorensen gives 2 × 2 / (3 + 2).
    EXPECT_EQ(stats.cell(19, 2), "0.800"); // ELDER with BANANA
    EXPECT_TRUE(stats.boldRow(13));
    EXPECT_FALSE(stats.boldRow(14));
    EXPECT_EQ(stats.cell(21, 0), "Clustering progress");
    EXPECT_TRUE(stats.boldRow(21));
    // Progress rows name leaves with a leading space and earlier merges as " Node k".
    EXPECT_EQ(stats.cell(23, 1), "Group 1");
    EXPECT_EQ(stats.cell(24, 1), " APPLE");
    EXPECT_EQ(stats.cell(26, 1), " Node 2"); // BANANA, last merged at step 2
    EXPECT_EQ(stats.cell(27, 2), " Node 3");

    // A new matrix choice rebuilds the grid at once, with no page turn.
    widget<QComboBox>("MatrixType")->setCurrentIndex(0); // co-occurrences only
    EXPECT_EQ(window->statisticsModel().gridRows(), 2 * 5 + 11);
    EXPECT_EQ(window->statisticsModel().cell(13, 0), "Clustering progress");
}

TEST_F(DendrogramWindowTest, OccurrenceChangeCountsAgainFirst)
{
    // The first clustering needs no recount because the count is still current.
    turnTo(DendrogramWindow::DendrogramPage);
    EXPECT_EQ(host.recounts, 0);
    // A new occurrence choice makes the clustering stale; only the next result page recounts,
    // once, and then clusters.
    widget<QComboBox>("OccIndicator")->setCurrentIndex(2); // same sentence
    EXPECT_FALSE(window->ClusterValid());
    turnTo(DendrogramWindow::ProximityPage);
    EXPECT_EQ(host.recounts, 1);
    EXPECT_TRUE(window->ClusterValid());
}

TEST_F(DendrogramWindowTest, StatisticsNodesMatchWholeLabels)
{
    // CAT is part of the label CATS merged before it, yet a group of its own
    host.data = clusterfixture::byCase({{"CATS", "DOGS"}, {"CATS", "DOGS"}, {"CAT", "DOGS"}, {"CAT"}, {"CAT", "EMU"}});
    clusterfixture::fillFrom(host.keywords, host.data);
    turnTo(DendrogramWindow::StatisticsPage);
    const auto& merges = window->clusterState().MergeList;
    ASSERT_TRUE(merges.front().starts_with("CATS\tDOGS\t"));
    const auto groups = statisticsColumn(1);
    // The grouping must match whole labels: a prefix match of CAT against the earlier "CATS" merge
    // would lose CAT's own group.
    const auto withCat =
        std::find_if(merges.begin() + 1, merges.end(), [](const std::string& m) { return m.starts_with("CAT\t"); });
    ASSERT_NE(withCat, merges.end());
    EXPECT_NE(std::find(groups.begin(), groups.end(), " CAT"), groups.end());
}

TEST_F(DendrogramWindowTest, ClusterNumbersAndTheDictionaryOfClusters)
{
    turnTo(DendrogramWindow::DendrogramPage);
    ASSERT_TRUE(window->ClusterValid());
    // items APPLE BANANA CHERRY DATE ELDER; leaves APPLE CHERRY BANANA ELDER DATE
    widget<QSpinBox>("treeClusterCount")->setValue(1);
    // itemClusters follows the alphabetical items, while clusters are numbered by leaf order from
    // the top.
    EXPECT_EQ(window->itemClusters(), (std::vector<int>{1, 1, 1, 1, 1}));
    widget<QSpinBox>("treeClusterCount")->setValue(5);
    // Five clusters number the leaves APPLE 1, CHERRY 2, BANANA 3, ELDER 4, DATE 5; read in item
    // order that is 1, 3, 2, 5, 4.
    EXPECT_EQ(window->itemClusters(), (std::vector<int>{1, 3, 2, 5, 4}));
    widget<QSpinBox>("treeClusterCount")->setValue(3);
    // Three clusters: {APPLE, CHERRY} is 1, {BANANA, ELDER} is 2, DATE is 3.
    EXPECT_EQ(window->itemClusters(), (std::vector<int>{1, 2, 1, 3, 2}));
    EXPECT_EQ(window->clusterState().ClusterCount, 3);

    // BANANA is the category of two dictionary entries
    host.entries.AddObject("PLANTAIN", ItemTypeS{{2.4, 0, 0, 0}, "BANANA"});
    // APPLE's entry is in category FRUIT, so APPLE keeps a plain line of its own.
    host.entries.AddObject("APPLE", ItemTypeS{{1, 0, 0, 0}, "FRUIT"});
    host.entries.AddObject("BANANA*", ItemTypeS{{1, 0, 0, 0}, "BANANA"});
    // The save prompt gets a path with no extension; the window writes it with .CAT added.
    prompter->texts.push_back((files.path() / "clusters").string());
    window->saveClustersAsDictionary();
    EXPECT_EQ(clusterfixture::readBytes(files.path() / "clusters.CAT"),
              "CLUSTER1\r\n\tAPPLE (1)\r\n\tCHERRY (1)\r\n"
              "CLUSTER2\r\n\tBANANA\r\n\t\tPLANTAIN (2)\r\n\t\tBANANA* (1)\r\n\tELDER (1)\r\n"
              "CLUSTER3\r\n\tDATE (1)\r\n");
}

TEST_F(DendrogramWindowTest, ProximityTableAndPlot)
{
    turnTo(DendrogramWindow::ProximityPage);
    ASSERT_EQ(widget<QComboBox>("TheWordList")->count(), 5);
    // Choosing BANANA fills the table with the other four keywords, the most similar first.
    widget<QComboBox>("TheWordList")->setCurrentIndex(widget<QComboBox>("TheWordList")->findText("BANANA"));
    const auto& model = window->coocModel();
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.item(0, 0)->text(), "ELDER"); // most similar first
    EXPECT_EQ(model.item(0, 1)->text(), "2");
    EXPECT_EQ(model.item(0, 2)->text(), "0"); // ELDER never without BANANA
    EXPECT_EQ(model.item(0, 3)->text(), "1"); // BANANA once without ELDER
    EXPECT_EQ(model.item(0, 4)->text(), "0.667");
    EXPECT_EQ(model.item(0, 5)->text(), QString(33, QChar(0x2022)));
    EXPECT_EQ(model.horizontalHeaderItem(4)->text(), "Jaccard");
    EXPECT_FALSE(widget<QTableView>("CoocGrid")->isColumnHidden(1));
    const QStringList plot = widget<QPlainTextEdit>("CoocMemo")->toPlainText().split('\n');
    EXPECT_EQ(plot[0], " BANANA");
    EXPECT_EQ(plot[1], QString(120 - 80 + 2, ' ') + "ELDER");

    // Options first, so that the later turn to the proximity page is a change that clusters again.
    widget<QTabWidget>("pageTabs")->setCurrentIndex(DendrogramWindow::OptionsPage);
    widget<QComboBox>("Coefficient")->setCurrentIndex(3); // cosine: counts hidden
    turnTo(DendrogramWindow::ProximityPage);
    // Cosine hides the three count columns and keeps the coefficient column, whose header names
    // the coefficient chosen.
    for (int c = 1; c <= 3; ++c) EXPECT_TRUE(widget<QTableView>("CoocGrid")->isColumnHidden(c)) << c;
    EXPECT_FALSE(widget<QTableView>("CoocGrid")->isColumnHidden(4));
    EXPECT_EQ(window->coocModel().horizontalHeaderItem(4)->text(), "Cosine");
}

TEST_F(DendrogramWindowTest, TallTreeScrollsAndPaintsTheVisibleSlice)
{
    std::vector<std::vector<std::string>> cases;
    // 7 and 300 share no factor, so k × 7 mod 300 runs through all of 0 to 299: 300 keywords in
    // all, and W0 shares its case only with itself.
    for (int k = 0; k < 300; ++k) cases.push_back({"W" + std::to_string(k), "W" + std::to_string((k * 7) % 300)});
    host.data = clusterfixture::byCase(cases);
    clusterfixture::fillFrom(host.keywords, host.data);
    turnTo(DendrogramWindow::DendrogramPage);
    ASSERT_TRUE(window->ClusterValid());
    const auto* layout = window->treeLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_GT(layout->size().height(), 10 * widget<PictureControl>("WTree")->viewport()->height());
    EXPECT_TRUE(widget<QScrollBar>("TreeScroll")->isVisible());
    // the control holds only what is seen
    EXPECT_EQ(widget<PictureControl>("WTree")->Picture().size(), widget<PictureControl>("WTree")->viewport()->size());
    widget<QScrollBar>("TreeScroll")->setValue(widget<QScrollBar>("TreeScroll")->maximum());
    const QRect bottom(QPoint(0, widget<QScrollBar>("TreeScroll")->value()),
                       widget<PictureControl>("WTree")->viewport()->size());
    // Scrolling to the end renders the slice starting at the scroll value, the same as rendering
    // that rectangle of the layout directly.
    EXPECT_EQ(widget<PictureControl>("WTree")->Picture(), layout->render(bottom));
}

TEST_F(DendrogramWindowTest, RefusalsAndStops)
{
    // more than 5,000 keywords and fewer than two cases: refused with a notice
    std::vector<clusterfixture::Keyword> many;
    // The loop runs MaxClusterItems + 1 times, one keyword over the limit.
    for (int k = 0; k <= analysis::MaxClusterItems; ++k) many.push_back({"W" + std::to_string(k), 1, 1});
    clusterfixture::fill(host.keywords, many);
    host.data = clusterfixture::byCase({{"W1"}});
    // Reading the host again on activation turns both clustering choices off.
    window->FormActivate();
    EXPECT_FALSE(widget<QRadioButton>("ClusterWord")->isEnabled());
    EXPECT_FALSE(widget<QRadioButton>("ClusterRecords")->isEnabled());
    turnTo(DendrogramWindow::DendrogramPage);
    EXPECT_FALSE(window->ClusterValid());
    EXPECT_EQ(prompter->count("information"), 1);
    EXPECT_NE(prompter->lastText().find("5000"), std::string::npos);

    // Esc stops a run; the tree button clears a stop left over
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &esc);
    EXPECT_TRUE(control.stopRequested());
    // A stop left over is cleared by the tree button, and the window stays open.
    window->TreeButtonClick();
    EXPECT_FALSE(control.stopRequested());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(DendrogramWindowTest, SeedHistoryAndOptions)
{
    widget<QRadioButton>("RandomLocation")->setChecked(true);
    window->AddSeedHistory("2D - Stress: 0.12345678  Seed: 4711");
    // The same line added twice is kept once.
    window->AddSeedHistory("2D - Stress: 0.12345678  Seed: 4711");
    ASSERT_EQ(widget<QListWidget>("SeedHistory")->count(), 1);
    widget<QListWidget>("SeedHistory")->setCurrentRow(0);
    // A double click puts the number after "Seed:" into RandomSeed.
    window->SeedHistoryDblClick();
    EXPECT_EQ(widget<QSpinBox>("RandomSeed")->value(), 4711);
    EXPECT_EQ(widget<QLineEdit>("ToleranceV")->text(), "0.000001");

    engine::Options o;
    o.OccIndicator = 4;
    o.WindowWord = 7;
    o.ClusterWord = false;
    o.Leaves = 1;
    o.VarList.items = {"<none>", "GONE"};
    o.VarList.index = 1;
    // With these options the WindowWord box shows; ClusterWord false checks ClusterRecords
    // instead.
    window->optionsToControls(o);
    EXPECT_FALSE(widget<QSpinBox>("WindowWord")->isHidden());
    EXPECT_TRUE(widget<QRadioButton>("ClusterRecords")->isChecked());
    // The saved field GONE is not among the fields offered, so the list falls back to its first
    // entry.
    EXPECT_EQ(widget<QComboBox>("VarList")->currentIndex(), 0); // a field not offered: "<none>"
    engine::Options back;
    window->controlsToOptions(back);
    EXPECT_EQ(back.WindowWord, 7);
    EXPECT_EQ(back.Leaves, 1);
    EXPECT_FALSE(back.ClusterWord);
    EXPECT_EQ(back.VarList.text(), "<none>");
}

TEST_F(DendrogramWindowTest, ReportSection)
{
    const fs::path report = files.path() / "LEXITRAK.OUT";
    // The report already exists, so the section is appended after its first line and a blank one.
    platform::files::writeFileAtomic(report, "KEYWORD FREQUENCY ANALYSIS: TEXT\r\n");
    ASSERT_TRUE(window->DendrogramToReport(report)); // clusters first
    const auto lines = platform::text::splitLines(clusterfixture::readBytes(report));
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[2], " Dendrogram");
    // The title here is in mixed case, unlike the uppercase title the layout uses.
    EXPECT_EQ(lines[3], "   Agglomeration Order: Jaccard's coefficient (occurrence)");
    EXPECT_EQ(lines[5].substr(0, 8), "  APPLE ");
    EXPECT_EQ(lines.back().substr(0, 8), "   DATE ");
}
