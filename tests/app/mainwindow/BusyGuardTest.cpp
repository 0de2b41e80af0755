// One run at a time across the pages: while any run holds the main window's
// run control busy, the commands of the other pages that start a run do
// nothing, and they work again once that run has ended.
#include "app/pages/PhrasePage.h"
#include "engine/RunControl.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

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

} // namespace
