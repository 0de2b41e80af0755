// The main window's counting: result pages that recount stale results, one
// run at a time, closing during a run, and a picture of the frequency table.
#include "app/pages/FrequencyModel.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <map>

using app::MainWindow;

namespace {

namespace fs = std::filesystem;
using apptest::MainFormTest;

constexpr int kFrequencies = 2;

// The word grid's rows: word -> frequency.
std::map<std::string, std::string> frequencies(const MainWindow& f)
{
    std::map<std::string, std::string> rows;
    const QAbstractItemModel* m = f.frequenciesPage().grid().model();
    for (int r = 0; r < m->rowCount(); ++r)
        rows[m->index(r, 0).data().toString().toStdString()] = m->index(r, 1).data().toString().trimmed().toStdString();
    return rows;
}

TEST_F(MainFormTest, FrequenciesPageCountsOnceAndAgainAfterAnOptionChange)
{
    MainWindow& f = startFromHost();
    ASSERT_TRUE(f.runControl().recountNeeded());
    f.Notebook->setCurrentIndex(kFrequencies);
    EXPECT_FALSE(f.runControl().recountNeeded());
    EXPECT_FALSE(f.recountButton->isEnabled());
    EXPECT_EQ(f.session().counter()->state.CaseCount, 4);
    auto rows = frequencies(f);
    EXPECT_EQ(rows["GOOD"], "7.0"); // two text fields: five in the answers, two in the remarks
    EXPECT_EQ(rows.count("Good"), 0u);
    EXPECT_TRUE(apptest::control<QToolButton>(f.frequenciesPage(), "PrintWordBtn")->isEnabled());
    EXPECT_NE(f.infoLabel->text().indexOf("Shown: "), -1);

    // Opening the page again without a change does not count again.
    const auto firstRun = f.session().counter()->state.StartTime;
    f.Notebook->setCurrentIndex(0);
    f.Notebook->setCurrentIndex(kFrequencies);
    EXPECT_EQ(f.session().counter()->state.StartTime, firstRun);

    // An option change makes the results stale; the page counts again.
    f.Notebook->setCurrentIndex(1);
    apptest::control<QCheckBox>(f.optionsPage(), "CaseSensitive")->click();
    EXPECT_TRUE(f.recountButton->isEnabled());
    f.Notebook->setCurrentIndex(kFrequencies);
    EXPECT_NE(f.session().counter()->state.StartTime, firstRun);
    rows = frequencies(f);
    EXPECT_EQ(rows["good"], "6.0");
    EXPECT_EQ(rows["Good"], "1.0");
    EXPECT_FALSE(f.recountButton->isEnabled());

    // Recount counts on the Frequencies page whatever the state.
    const auto secondRun = f.session().counter()->state.StartTime;
    f.recountButton->setEnabled(true);
    f.recountButton->click();
    EXPECT_NE(f.session().counter()->state.StartTime, secondRun);
}

// Recount enabled on a page that shows no results (stale after an option
// change) counts there too, so the press is never lost.
TEST_F(MainFormTest, RecountOnPagesWithoutResultsCounts)
{
    MainWindow& f = startFromHost();
    for (const int page : {0, 1, 4, 5}) {
        f.Notebook->setCurrentIndex(page);
        apptest::control<QCheckBox>(f.optionsPage(), "CaseSensitive")
            ->click(); // an option change while the page is shown
        ASSERT_TRUE(f.runControl().recountNeeded()) << page;
        ASSERT_TRUE(f.recountButton->isEnabled()) << page;
        f.recountButton->click();
        EXPECT_FALSE(f.runControl().recountNeeded()) << page;
        EXPECT_FALSE(f.recountButton->isEnabled()) << page;
        EXPECT_EQ(f.session().counter()->state.CaseCount, 4) << page;
    }
}

TEST_F(MainFormTest, FrequencyDecimalsOptionIsShownAndApplied)
{
    MainWindow& f = startFromHost();
    f.show();
    f.Notebook->setCurrentIndex(1);
    QSpinBox* freqDecimals = apptest::control<QSpinBox>(f.optionsPage(), "FreqDecimals");
    EXPECT_EQ(freqDecimals->value(), 1); // "Freq Decimals" unset: 1
    apptest::control<QTabWidget>(f.optionsPage(), "tabs")->setCurrentWidget(freqDecimals->parentWidget());
    EXPECT_TRUE(freqDecimals->isVisible());
    for (const auto& [decimals, shown] : {std::pair{0, "7"}, {2, "7.00"}, {1, "7.0"}}) {
        freqDecimals->setValue(decimals);
        f.Notebook->setCurrentIndex(kFrequencies);
        f.recountButton->setEnabled(true);
        f.recountButton->click();
        EXPECT_EQ(frequencies(f)["GOOD"], shown) << decimals;
        EXPECT_EQ(f.settings().options().FreqDecimals, decimals);
        f.Notebook->setCurrentIndex(1);
    }
    // A change shows the table of the last count again, without a recount.
    const auto lastRun = f.session().counter()->state.StartTime;
    freqDecimals->setValue(3);
    EXPECT_EQ(frequencies(f)["GOOD"], "7.000");
    EXPECT_EQ(f.session().counter()->state.StartTime, lastRun);
    EXPECT_EQ(f.focusWidget() == &f.frequenciesPage().grid(), false);
}

TEST_F(MainFormTest, DisplayAndOrderOfTheFrequenciesRedrawWithoutARecount)
{
    MainWindow& f = startFromHost();
    f.Notebook->setCurrentIndex(kFrequencies);
    ASSERT_FALSE(f.runControl().recountNeeded());
    const std::size_t included = frequencies(f).size();
    const std::uint64_t changes = f.runControl().changeNumber();
    QSignalSpy counts(&f.session(), &session::Session::countStarted);
    QComboBox* display = apptest::control<QComboBox>(f.frequenciesPage(), "Show");
    QComboBox* order = apptest::control<QComboBox>(f.frequenciesPage(), "SortWordList");
    const auto choose = [](QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    choose(display, display->findData(static_cast<int>(session::FrequencyShow::All)));
    EXPECT_EQ(frequencies(f).at("GOOD"), "7.0");
    choose(order, order->findData(static_cast<int>(session::WordOrder::Frequency)));
    EXPECT_EQ(f.frequenciesPage().grid().model()->index(0, 0).data().toString(), "GOOD"); // the most frequent first
    choose(display, display->findData(static_cast<int>(session::FrequencyShow::Leftover)));
    EXPECT_EQ(frequencies(f).count("GOOD"), 0u); // no dictionary: every word is included
    choose(display, display->findData(static_cast<int>(session::FrequencyShow::Included)));
    EXPECT_EQ(frequencies(f).size(), included);
    // Shown from the counts made: no count ran and nothing made them stale.
    EXPECT_EQ(counts.count(), 0);
    EXPECT_EQ(f.runControl().changeNumber(), changes);
    EXPECT_FALSE(f.runControl().recountNeeded());
}

TEST_F(MainFormTest, NoSecondRunWhileOneRuns)
{
    MainWindow& f = startFromHost();
    f.show();
    int tries = 0;
    bool runningMeanwhile = false;
    QTimer::singleShot(0, &f, [&] {
        runningMeanwhile = f.running();
        ++tries;
        f.CountWords(f.FirstTextField());
        f.recountClick();
        f.Notebook->setCurrentIndex(4); // another result page while stale
    });
    f.CountWords(f.FirstTextField());
    EXPECT_EQ(tries, 1);
    EXPECT_TRUE(runningMeanwhile);
    EXPECT_FALSE(f.running());
    EXPECT_EQ(f.session().counter()->state.CaseCount, 4);
    EXPECT_EQ(frequencies(f)["GOOD"], "7.0");
}

TEST_F(MainFormTest, ClosingDuringARunStopsItFirst)
{
    MainWindow& f = startFromHost();
    f.show();
    bool closedMeanwhile = true;
    QTimer::singleShot(0, &f, [&] {
        f.close();
        closedMeanwhile = f.isHidden();
    });
    f.CountWords(f.FirstTextField());
    EXPECT_FALSE(closedMeanwhile); // the run was going on: the window stayed
    EXPECT_LT(f.session().counter()->state.CaseCount, 4);
    EXPECT_TRUE(f.table()->isOpen());
    // The run has ended; now the window closes, saves the options and lets the table go.
    for (int i = 0; i < 5 && !f.isHidden(); ++i) QApplication::processEvents();
    EXPECT_TRUE(f.isHidden());
    EXPECT_FALSE(f.table()->isOpen());
    EXPECT_TRUE(fs::exists(table.parent_path() / "SURVEY.OPT"));
}

TEST_F(MainFormTest, PictureOfTheFrequencyTable)
{
    MainWindow& f = startFromHost();
    f.resize(900, 560);
    f.show();
    f.Notebook->setCurrentIndex(kFrequencies);
    apptest::control<QComboBox>(f.frequenciesPage(), "Show")->setCurrentIndex(0);
    f.frequenciesPage().showChange();
    ASSERT_GT(f.frequenciesPage().grid().model()->rowCount(), 10);
    const QImage picture = f.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), f.width());
    const fs::path file = fs::path(LEXITRAK_PROGRAM_DIR).parent_path() / "screenshots" / "MainWindow-Frequencies.png";
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
}

} // namespace
