// One run at a time across the pages: while any run holds the main window's
// run control busy, the commands of the other pages that start a run do
// nothing, and they work again once that run has ended.
#include "app/pages/PhrasePage.h"
#include "engine/RunControl.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace {

class BusyGuardTest : public apptest::MainFormTest {
protected:
    platform::ScopedScriptedPrompter prompts;
};

TEST_F(BusyGuardTest, WhileOneRunIsBusyNoOtherPageStartsOne)
{
    MainWindow& f = startFromHost();
    f.Notebook->setCurrentIndex(5); // the phrase finder
    f.MinWords->setValue(2);
    f.MinFreqPhrase->setValue(1);
    ASSERT_FALSE(f.Phrases->PhrasesReady);
    {
        const engine::BusyGuard otherRun(f.runControl()); // say, a clustering pass in its own window
        f.FindPhrasesBtn->click();
        EXPECT_FALSE(f.Phrases->PhrasesReady);
        f.session().Counter->state.CaseCount = -1; // a count would set it
        f.CountWords(f.FirstTextField());
        EXPECT_EQ(f.session().Counter->state.CaseCount, -1);
    }
    EXPECT_FALSE(f.runControl().busy());
    f.CountWords(f.FirstTextField());
    EXPECT_EQ(f.session().Counter->state.CaseCount, 4);
    f.FindPhrasesBtn->click();
    EXPECT_TRUE(f.Phrases->PhrasesReady);
    EXPECT_FALSE(f.runControl().busy()); // each run let go of it
    EXPECT_TRUE(prompts->shown.empty());
}

} // namespace
