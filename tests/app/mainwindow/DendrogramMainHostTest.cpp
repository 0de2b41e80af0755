// The dendrogram window on the main window's count of the survey table.
#include "app/mainwindow/DendrogramMainHost.h"

#include "app/common/PrintSave.h"
#include "engine/RecordSource.h"
#include "foundation/Locale.h"
#include "session/Session.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"
#include "tests/app/pages/TestPageHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>

using app::MainWindow;

namespace {

using apptest::MainFormTest;

// The main window's host with exchange files of the test's own: the test
// programs run side by side, and the program folder is theirs in common.
struct PrivateHost : app::DendrogramMainHost {
    PrivateHost(MainWindow& f, const std::filesystem::path& root)
        : DendrogramMainHost(f.session(), f), dirs{root / "tmp", root / "prog"}
    {
        std::filesystem::create_directories(dirs.temp);
        std::filesystem::create_directories(dirs.work);
    }
    analysis::ClusterFolders folders() const override { return dirs; }
    analysis::ClusterFolders dirs;
};

// A page host of the test's own over a session: no main window.
struct SessionOnlyHost : apptest::TestPageHost {
    SessionOnlyHost() : state(session::CommandLine{}, settings, run) {}
    session::Session& session() { return state; }
    QWidget* hostWindow() override { return nullptr; }
    void showStatusNow(const std::string&) override {}
    void updateTableButtons() override {}
    app::PrintSave& printSave() override { return print; }
    app::FormSet* forms() override { return nullptr; }

    engine::Settings settings;
    engine::RunControl run;
    session::Session state;
    app::PrintSave print;
};

TEST(DendrogramMainHost, WorksOnAnyPageHostThroughItsSession)
{
    SessionOnlyHost page;
    app::DendrogramMainHost host(page.session(), page);
    // Nothing counted and no table yet.
    EXPECT_EQ(host.keywordList().Count(), 0);
    EXPECT_EQ(host.caseData(), nullptr);
    EXPECT_EQ(host.dictionaryEntries(), nullptr);
    EXPECT_TRUE(host.caseLabelFields().empty());
    page.session().setDataFile(std::filesystem::path("data") / "survey" / "SURVEY.DBF");
    EXPECT_EQ(host.dictionaryFolder(), std::filesystem::path("data") / "survey");

    // The recount is the session's (without a table it counts nothing); printing is the host's.
    QSignalSpy counts(&page.session(), &session::Session::countStarted);
    host.recount();
    EXPECT_EQ(counts.count(), 0);
    EXPECT_EQ(&host.printSave(), &page.print);

    // The lists of the session's counting run, once there is one.
    page.session().setCounter(std::make_unique<engine::WordCounter>(page.run));
    EXPECT_EQ(&host.keywordList(), &page.session().counter()->KeywordList);
    EXPECT_EQ(host.dictionaryEntries(), &page.session().counter()->DictionaryEntries);
}

TEST_F(MainFormTest, DendrogramOfTheKeywordsAndOfTheCases)
{
    MainWindow& f = startFromHost();
    platform::ScopedScriptedPrompter prompter;
    PrivateHost host(f, root);
    app::DendrogramWindow dendrogram(host, f.runControl());
    dendrogram.show();
    auto* pages = apptest::control<QTabWidget>(dendrogram, "pageTabs");
    const auto& labels = dendrogram.itemLabels();

    // Turning to a result page counts (the results are stale), then clusters.
    ASSERT_TRUE(f.runControl().recountNeeded());
    pages->setCurrentIndex(app::DendrogramWindow::DendrogramPage);
    EXPECT_FALSE(f.runControl().recountNeeded());
    ASSERT_TRUE(dendrogram.ClusterValid()) << prompter->lastText();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "GOOD"), labels.end());
    EXPECT_EQ(labels.size(), static_cast<std::size_t>(f.session().counter()->KeywordList.Count()));

    // The cases, labelled by their group: a label met again takes the record number.
    auto* caseLabel = apptest::control<QComboBox>(dendrogram, "VarList");
    EXPECT_EQ(caseLabel->findText("GROUP"), caseLabel->count() - 1);
    pages->setCurrentIndex(app::DendrogramWindow::OptionsPage);
    apptest::control<QRadioButton>(dendrogram, "ClusterRecords")->setChecked(true);
    caseLabel->setCurrentIndex(caseLabel->findText("GROUP"));
    pages->setCurrentIndex(app::DendrogramWindow::StatisticsPage);
    ASSERT_TRUE(dendrogram.ClusterValid()) << prompter->lastText();
    EXPECT_EQ(labels, (std::vector<std::string>{"1 #1", "2 #2", "1 #3", "2 #4"}));
}

// The report's dendrogram is made from the count the report gives: a
// clustering of an earlier count is made again.
TEST_F(MainFormTest, TheReportsDendrogramIsOfTheCurrentCount)
{
    MainWindow& f = startFromHost();
    platform::ScopedScriptedPrompter prompter;
    PrivateHost host(f, root);
    app::DendrogramWindow dendrogram(host, f.runControl());
    dendrogram.show();
    auto* pages = apptest::control<QTabWidget>(dendrogram, "pageTabs");
    pages->setCurrentIndex(app::DendrogramWindow::DendrogramPage);
    ASSERT_TRUE(dendrogram.ClusterValid()) << prompter->lastText();
    const auto section = [&dendrogram] {
        std::string text;
        for (const std::string& line : dendrogram.DendrogramSection()) text += line + "\n";
        return text;
    };
    const std::string folded = section();
    ASSERT_NE(folded.find("GOOD"), std::string::npos) << folded;

    // Counted again, case sensitive: the words of the tree are the new count's.
    apptest::control<QCheckBox>(f.optionsPage(), "CaseSensitive")->click();
    f.recountButton->click();
    ASSERT_FALSE(f.runControl().recountNeeded());
    const std::string sensitive = section();
    EXPECT_EQ(sensitive.find("GOOD"), std::string::npos) << sensitive;
    EXPECT_NE(sensitive.find("good"), std::string::npos) << sensitive;
    EXPECT_EQ(section(), sensitive); // made once for the count, not at every call
}

} // namespace

namespace {

TEST_F(MainFormTest, ConceptMapsOfTheKeywordsAndOfTheCases)
{
    MainWindow& f = startFromHost();
    platform::ScopedScriptedPrompter prompter;
    PrivateHost host(f, root);
    app::DendrogramWindow dendrogram(host, f.runControl());
    dendrogram.show();
    auto* pages = apptest::control<QTabWidget>(dendrogram, "pageTabs");
    for (const bool cases : {false, true}) {
        pages->setCurrentIndex(app::DendrogramWindow::OptionsPage);
        apptest::control<QRadioButton>(dendrogram, "ClusterRecords")->setChecked(cases);
        for (const int page : {app::DendrogramWindow::Map2DPage, app::DendrogramWindow::Map3DPage}) {
            pages->setCurrentIndex(page);
            ASSERT_TRUE(dendrogram.ClusterValid()) << prompter->lastText();
            const auto* config =
                page == app::DendrogramWindow::Map2DPage ? dendrogram.config2D() : dendrogram.config3D();
            ASSERT_NE(config, nullptr) << prompter->lastText();
            EXPECT_EQ(config->items, static_cast<int>(dendrogram.itemLabels().size()));
            EXPECT_EQ(config->dims, page == app::DendrogramWindow::Map2DPage ? 2 : 3);
            EXPECT_FALSE(dendrogram.grab().isNull());
        }
        EXPECT_TRUE(dendrogram.MapValid());
        EXPECT_TRUE(dendrogram.Map3DValid());
    }
}

} // namespace
