// The Crosstab page on the survey table (two text fields, the variable
// GROUP): the table for each choice, the controls each choice shows, the
// statistic and agreement columns, rows ordered by a statistic, one or two
// tails without recomputing, a stop, and keywords taken out of the table.
#include "app/pages/CrosstabPage.h"
#include "app/pages/CrosstabModel.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/CrosstabControls.h"
#include "widgets/StringGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

using app::MainWindow;

namespace {

namespace fs = std::filesystem;
using apptest::crosstab;
using apptest::MainFormTest;

constexpr int kCrosstab = 3;
enum With { OtherKeywords, Cases, Group, TextFields };

class CrosstabPageTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        describeGroup();
    }

    MainWindow& open()
    {
        MainWindow& f = startFromHost();
        f.Notebook->setCurrentIndex(kCrosstab);
        return f;
    }

    // A choice made by the user.
    static void choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    static const QAbstractItemModel& grid(const MainWindow& f) { return *crosstab(f).grid()->model(); }
    static QStringList headers(const MainWindow& f)
    {
        QStringList h;
        for (int c = 1; c < grid(f).columnCount(); ++c) h << grid(f).headerData(c, Qt::Horizontal).toString();
        return h;
    }
    static int rowOf(const MainWindow& f, const QString& keyword)
    {
        for (int r = 0; r < grid(f).rowCount(); ++r)
            if (grid(f).index(r, 0).data().toString() == keyword) return r;
        return -1;
    }
    // The cells of a keyword's row after the keyword, blanks removed.
    static QStringList row(const MainWindow& f, const QString& keyword)
    {
        QStringList cells;
        const int r = rowOf(f, keyword);
        for (int c = 1; r >= 0 && c < grid(f).columnCount(); ++c)
            cells << grid(f).index(r, c).data().toString().trimmed();
        return cells;
    }
    static QStringList items(const QComboBox* combo)
    {
        QStringList i;
        for (int k = 0; k < combo->count(); ++k) i << combo->itemText(k);
        return i;
    }
    static std::vector<double> column(const MainWindow& f, int c)
    {
        std::vector<double> values;
        for (int r = 0; r < grid(f).rowCount(); ++r) values.push_back(grid(f).index(r, c).data().toString().toDouble());
        return values;
    }
};

TEST_F(CrosstabPageTest, OpeningThePageBuildsTheTableInEitherStorage)
{
    MainWindow& f = open();
    ASSERT_TRUE(f.Crosstab->CrosstabReady());
    EXPECT_EQ(crosstab(f).crossWith()->currentText(), "GROUP");
    EXPECT_EQ(headers(f), (QStringList{"Pleased", "Annoyed"}));
    // GOOD: twice in the first and four times in the third case (group 1),
    // once in the fourth (group 2).
    EXPECT_EQ(row(f, "GOOD"), (QStringList{"6.0", "1.0"}));
    EXPECT_EQ(row(f, "WAIT"), (QStringList{"", "2.0"}));
    EXPECT_TRUE(crosstab(f).statistic()->isVisibleTo(crosstab(f).panel()));
    EXPECT_FALSE(crosstab(f).agreement()->isVisibleTo(crosstab(f).panel()));
    EXPECT_TRUE(crosstab(f).printButton()->isEnabled());

    // The work table on disk gives the same table.
    f.Notebook->setCurrentIndex(1);
    apptest::control<QRadioButton>(f.optionsPage(), "WorkOnDisk")->click();
    f.Notebook->setCurrentIndex(kCrosstab);
    EXPECT_TRUE(fs::exists(f.session().counter()->workFolder() / "WORDREC.DBF"));
    EXPECT_FALSE(fs::exists(programFolder / "WORDREC.DBF")); // never a fixed name in a shared folder
    EXPECT_EQ(row(f, "GOOD"), (QStringList{"6.0", "1.0"}));
    EXPECT_EQ(row(f, "WAIT"), (QStringList{"", "2.0"}));
}

TEST_F(CrosstabPageTest, EachChoiceHasItsColumnsControlsAndDisplays)
{
    MainWindow& f = open();
    choose(crosstab(f).crossWith(), TextFields);
    EXPECT_EQ(headers(f), (QStringList{"ANSWER", "REMARK"}));
    EXPECT_EQ(row(f, "GOOD"), (QStringList{"5.0", "2.0"}));
    EXPECT_FALSE(crosstab(f).statistic()->isVisibleTo(crosstab(f).panel()));
    EXPECT_FALSE(crosstab(f).statisticLabel()->isVisibleTo(crosstab(f).panel()));
    EXPECT_TRUE(crosstab(f).agreement()->isVisibleTo(crosstab(f).panel()));
    EXPECT_TRUE(crosstab(f).agreementLabel()->isVisibleTo(crosstab(f).panel()));
    EXPECT_EQ(items(crosstab(f).display()).size(), 4); // no word totals per text field

    choose(crosstab(f).crossWith(), Cases);
    EXPECT_EQ(headers(f), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(row(f, "GOOD"), (QStringList{"2.0", "", "4.0", "1.0"}));
    EXPECT_FALSE(crosstab(f).statistic()->isVisibleTo(crosstab(f).panel()));
    EXPECT_FALSE(crosstab(f).agreement()->isVisibleTo(crosstab(f).panel()));
    EXPECT_FALSE(crosstab(f).heatMapButton()->isEnabled());
    EXPECT_EQ(items(crosstab(f).display()).last(), "Percent of total words");
    // The columns of cases stay record numbers, labelled when drawn: the
    // header, fitted to the labels, draws again.
    EXPECT_TRUE(crosstab(f).grid()->horizontalHeader()->updatesEnabled());

    choose(crosstab(f).crossWith(), OtherKeywords);
    EXPECT_EQ(grid(f).columnCount(), grid(f).rowCount() + 1);
    const int good = rowOf(f, "GOOD");
    EXPECT_EQ(grid(f).index(good, good + 1).data().toString().trimmed(),
              "21.0"); // 2 x 2 + 4 x 4 + 1 x 1 over its cases

    // Case occurrence over a variable offers the percentages of cases.
    choose(crosstab(f).crossWith(), Group);
    choose(crosstab(f).tabulate(), 1);
    EXPECT_EQ(row(f, "GOOD"), (QStringList{"2.0", "1.0"}));
    EXPECT_EQ(items(crosstab(f).display()).mid(4), (QStringList{"Percent of cases", "Category percent"}));
    choose(crosstab(f).display(), 5);
    EXPECT_EQ(row(f, "GOOD"), (QStringList{"100.0%", "50.0%"})); // of the two cases of each group
    // Back to frequencies: those displays go, the count comes back.
    choose(crosstab(f).tabulate(), 0);
    EXPECT_EQ(crosstab(f).display()->currentIndex(), 0);
    EXPECT_EQ(items(crosstab(f).display()).last(), "Percent of total words");
    choose(crosstab(f).display(), 1);
    EXPECT_EQ(row(f, "GOOD"), (QStringList{"85.7%", "14.3%"}));
}

TEST_F(CrosstabPageTest, ADisplayChoiceShowsTheTableBuiltWithoutTabulatingAgain)
{
    MainWindow& f = open();
    ASSERT_EQ(row(f, "GOOD"), (QStringList{"6.0", "1.0"}));
    // Every table built (or statistics computed) ends with the page idle again.
    QSignalSpy passes(f.Crosstab.get(), &app::CrosstabPage::passEnded);
    QSignalSpy counts(&f.session(), &session::Session::countStarted);
    const std::uint64_t changes = f.runControl().changeNumber();

    choose(crosstab(f).display(), 1); // percent of the row: GOOD is 6 + 1 times over the groups
    EXPECT_EQ(row(f, "GOOD"), (QStringList{"85.7%", "14.3%"}));
    EXPECT_EQ(row(f, "WAIT"), (QStringList{"", "100.0%"}));
    choose(crosstab(f).display(), 0);
    EXPECT_EQ(row(f, "GOOD"), (QStringList{"6.0", "1.0"}));
    EXPECT_EQ(passes.count(), 0);
    EXPECT_TRUE(crosstab(f).printButton()->isEnabled());

    // A choice that changes the table builds it again; none counts again.
    choose(crosstab(f).crossWith(), TextFields);
    EXPECT_EQ(row(f, "GOOD"), (QStringList{"5.0", "2.0"}));
    EXPECT_GE(passes.count(), 1);
    EXPECT_EQ(counts.count(), 0);
    EXPECT_EQ(f.runControl().changeNumber(), changes);
}

TEST_F(CrosstabPageTest, StatisticColumnsTailsAndRowOrder)
{
    MainWindow& f = open();
    EXPECT_EQ(items(crosstab(f).sortOrder()).size(), 4);
    // The keyword list's own columns (colours, dictionary order) keep their values.
    const auto ownColumns = [&f] {
        const TN_StringList& k = f.session().counter()->KeywordList;
        const int good = k.IndexOf("GOOD");
        return std::vector<double>{k.GetField(good, 3), k.GetField(good, 4), k.GetField(good, 5)};
    };
    const std::vector<double> before = ownColumns();
    choose(crosstab(f).statistic(), analysis::StatChiSquare);
    EXPECT_EQ(headers(f).mid(2), (QStringList{"Chi2", "P (2-tails)"}));
    // GOOD: 7 over two groups of two cases each, expected 3.5 and 3.5.
    EXPECT_EQ(row(f, "GOOD").mid(2, 1), QStringList{"3.571"});
    EXPECT_TRUE(f.Crosstab->StatsValid());
    EXPECT_FALSE(crosstab(f).frequencyBox()->isVisibleTo(crosstab(f).panel()));
    EXPECT_EQ(items(crosstab(f).sortOrder()).mid(4), (QStringList{"Statistics", "Probability"}));

    // Rows ordered by the statistic; the keyword list itself follows, and the
    // table keeps its rows named as they were built.
    choose(crosstab(f).sortOrder(), 4);
    const std::vector<double> chi = column(f, 3);
    EXPECT_TRUE(std::is_sorted(chi.begin(), chi.end()));
    EXPECT_EQ(f.session().counter()->KeywordList[0], grid(f).index(0, 0).data().toString().toStdString());
    EXPECT_EQ(f.Crosstab->CrosstabMatrix().rowName(1), f.session().counter()->KeywordList[0]);
    EXPECT_EQ(ownColumns(), before);

    // An ordinal measure shows the tails and the frequency choice; two tails
    // double the probabilities without computing again.
    choose(crosstab(f).statistic(), analysis::StatTauB);
    EXPECT_TRUE(crosstab(f).oneTail()->isVisibleTo(crosstab(f).panel()));
    EXPECT_TRUE(crosstab(f).frequencyBox()->isVisibleTo(crosstab(f).panel()));
    ASSERT_TRUE(crosstab(f).oneTail()->isChecked());
    EXPECT_EQ(headers(f).last(), "P (1-tail)");
    const auto computed = f.Crosstab->statistics();
    const std::vector<double> one = column(f, 4);
    crosstab(f).twoTails()->click();
    EXPECT_EQ(headers(f).last(), "P (2-tails)");
    EXPECT_EQ(f.Crosstab->statistics(), computed);
    const std::vector<double> two = column(f, 4);
    for (std::size_t r = 0; r < one.size(); ++r) EXPECT_NEAR(two[r], std::min(1.0, 2 * one[r]), 0.0015);
    // Absolute frequencies compute again.
    crosstab(f).absolute()->click();
    EXPECT_NE(f.Crosstab->statistics(), computed);
    EXPECT_TRUE(f.Crosstab->StatsValid());

    // No statistic: the orders by statistic go and the rows are in keyword order.
    choose(crosstab(f).statistic(), 0);
    EXPECT_EQ(items(crosstab(f).sortOrder()).size(), 4);
    EXPECT_EQ(crosstab(f).sortOrder()->currentIndex(), 0);
    EXPECT_EQ(grid(f).columnCount(), 3);
    EXPECT_EQ(grid(f).index(0, 0).data().toString(), "A");
}

TEST_F(CrosstabPageTest, AgreementColumnBetweenTheTextFields)
{
    MainWindow& f = open();
    choose(crosstab(f).crossWith(), TextFields);
    choose(crosstab(f).agreement(), analysis::AgreePercent);
    EXPECT_EQ(headers(f).last(), "% Agree");
    // GOOD rated (1, 1), (0, 0), (3, 1), (1, 0) by the two fields.
    EXPECT_EQ(row(f, "GOOD").last(), "50.0%");
    EXPECT_EQ(items(crosstab(f).sortOrder()).mid(4), QStringList{"Statistics"});
    choose(crosstab(f).sortOrder(), 4);
    const std::vector<double> agree = column(f, 3);
    EXPECT_TRUE(std::is_sorted(agree.begin(), agree.end()));
}

TEST_F(CrosstabPageTest, AStopLeavesTheStatisticsInvalid)
{
    MainWindow& f = open();
    choose(crosstab(f).statistic(), analysis::StatChiSquare);
    ASSERT_TRUE(f.Crosstab->StatsValid());
    QTimer::singleShot(0, &f, [&f] { f.stopButton->click(); });
    choose(crosstab(f).statistic(), analysis::StatGamma);
    EXPECT_FALSE(f.Crosstab->StatsValid());
    ASSERT_TRUE(f.Crosstab->statistics());
    EXPECT_FALSE(f.Crosstab->statistics()->complete());
    EXPECT_EQ(row(f, "WAIT").mid(2), (QStringList{"", ""})); // not reached: no value shown
    EXPECT_TRUE(crosstab(f).panel()->isEnabled());
    EXPECT_FALSE(f.session().busy());

    // Ordering by the statistic after the stop computes it anew.
    choose(crosstab(f).sortOrder(), 4);
    EXPECT_TRUE(f.Crosstab->StatsValid());
    const std::vector<double> gamma = column(f, 3);
    EXPECT_TRUE(std::is_sorted(gamma.begin(), gamma.end()));
}

TEST_F(CrosstabPageTest, HeaderSortAndRemovedKeywords)
{
    MainWindow& f = open();
    const std::string firstKeyword = f.session().counter()->KeywordList[0];
    crosstab(f).grid()->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    EXPECT_EQ(grid(f).index(0, 0).data().toString(), "GOOD");       // the most in group 1
    EXPECT_EQ(f.session().counter()->KeywordList[0], firstKeyword); // the list keeps its order
    EXPECT_EQ(crosstab(f).sortOrder()->palette().color(QPalette::ButtonText), QColor(Qt::gray));

    // Ctrl+Delete takes the current row's keyword out, while the included words are shown.
    crosstab(f).grid()->setCurrentIndex(grid(f).index(0, 0));
    QTest::keyClick(crosstab(f).grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rowOf(f, "GOOD"), -1);
    EXPECT_LT(f.session().counter()->KeywordList.IndexOf("GOOD"), 0);
    EXPECT_EQ(crosstab(f).sortOrder()->palette().color(QPalette::ButtonText), QColor(Qt::black));

    // Showing all words, nothing is removed.
    apptest::control<QComboBox>(f.frequenciesPage(), "Show")->setCurrentIndex(0);
    const int rows = grid(f).rowCount();
    crosstab(f).grid()->setCurrentIndex(grid(f).index(0, 0));
    QTest::keyClick(crosstab(f).grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid(f).rowCount(), rows);
}

TEST_F(CrosstabPageTest, RecountOnThePageCountsAndBuilds)
{
    MainWindow& f = open();
    const auto firstRun = f.session().counter()->state.StartTime;
    choose(crosstab(f).statistic(), analysis::StatChiSquare);
    f.recountButton->setEnabled(true);
    f.recountButton->click();
    EXPECT_NE(f.session().counter()->state.StartTime, firstRun);
    EXPECT_TRUE(f.Crosstab->CrosstabReady());
    EXPECT_EQ(crosstab(f).statistic()->currentIndex(), 0); // a count resets the statistic
    EXPECT_EQ(grid(f).columnCount(), 3);
    EXPECT_EQ(row(f, "GOOD"), (QStringList{"6.0", "1.0"}));
}

} // namespace
