// One run at a time across the pages: while any run holds the main window's
// run control busy, the commands of the other pages that start a run do
// nothing, and they work again once that run has ended.
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/PhrasePage.h"
#include "engine/RunControl.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <functional>

using app::MainWindow;

namespace {

using apptest::PhraseControls;

class BusyGuardTest : public apptest::MainFormTest {
protected:
    platform::ScopedScriptedPrompter prompts;
};

TEST_F(BusyGuardTest, WhileOneRunIsBusyNoOtherPageStartsOne)
{
    MainWindow& f = startFromHost();
    f.Notebook->setCurrentIndex(5); // the phrase finder
    PhraseControls(f).minWords->setValue(2);
    PhraseControls(f).minFrequency->setValue(1);
    ASSERT_FALSE(f.Phrases->phrasesReady());
    {
        const engine::BusyGuard otherRun(f.runControl()); // say, a clustering pass in its own window
        PhraseControls(f).go->click();
        EXPECT_FALSE(f.Phrases->phrasesReady());
        f.session().counter()->state.CaseCount = -1; // a count would set it
        f.CountWords(f.FirstTextField());
        EXPECT_EQ(f.session().counter()->state.CaseCount, -1);
    }
    EXPECT_FALSE(f.runControl().busy());
    f.CountWords(f.FirstTextField());
    EXPECT_EQ(f.session().counter()->state.CaseCount, 4);
    PhraseControls(f).go->click();
    EXPECT_TRUE(f.Phrases->phrasesReady());
    EXPECT_FALSE(f.runControl().busy()); // each run let go of it
    EXPECT_TRUE(prompts->shown.empty());
}

// Every command of the main window that starts a run or changes what a run
// reads asks the one busy state: while another run holds the program, none of
// them counts, opens a window or asks anything.
TEST_F(BusyGuardTest, WhileAnotherRunHoldsTheProgramNoCommandStartsOne)
{
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    f.show();
    const struct Command {
        const char* name;
        std::function<void(MainWindow&)> press;
    } commands[] = {
        {"Recount", [](MainWindow& w) { w.recountButton->click(); }},
        {"Recount on the Crosstab page",
         [](MainWindow& w) {
             w.Notebook->setCurrentIndex(3);
             w.recountButton->click();
         }},
        {"a stale result page", [](MainWindow& w) { w.Notebook->setCurrentIndex(2); }},
        {"Filter", [](MainWindow& w) { w.filterButton->click(); }},
        {"Edit", [](MainWindow& w) { w.editTextButton->click(); }},
        {"Export", [](MainWindow& w) { w.exportButton->click(); }},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        f.Notebook->setCurrentIndex(0);
        f.SimplyReActivate(); // results stale: a count would run
        QWidgetList shownBefore;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) shownBefore.push_back(w);
        {
            const engine::BusyGuard otherRun(f.runControl());
            f.session().counter()->state.CaseCount = -1; // a count would set it
            c.press(f);
            EXPECT_EQ(f.session().counter()->state.CaseCount, -1);
            EXPECT_EQ(f.session().caseFilterText(), "");
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) EXPECT_TRUE(shownBefore.contains(w)) << w->objectName().toStdString();
        EXPECT_TRUE(prompts->shown.empty());
    }
}

} // namespace
