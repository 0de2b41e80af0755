// The Phrase Finder page on an offscreen main window: a run over the table,
// the grid's rows, order and trimming, Ctrl+Delete, and the menu commands to
// the dictionary, the exclusion list and the keyword-in-context page.
#include "app/pages/PhrasePage.h"
#include "app/dictionary/AddWordsDialog.h"
#include "app/pages/DictionariesPage.h"
#include "tests/app/dictionary/DictionaryControls.h"
#include "tests/app/dictionary/DictionaryTestSupport.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/StringGrid.h"

#include <QItemSelectionModel>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

using app::MainWindow;

namespace {

using apptest::KwicControls;
using apptest::PhraseControls;

namespace fs = std::filesystem;

// Index of the phrase page in Notebook; the keyword-in-context page is index 4, as the last test
// checks.
constexpr int kPhrasePage = 5;

// Builds a fresh four-record table with a memo ANSWER, a 60-character REMARK and a two-digit
// GROUP, so every run finds the same phrases.
void makePhraseTable(const fs::path& file)
{
    // The table and both memo files are removed first, so nothing from an earlier run is left
    // beside the new table.
    fs::remove(file);
    fs::remove(fs::path(file).replace_extension(".FPT"));
    fs::remove(fs::path(file).replace_extension(".DBT"));
    platform::DbfTable::create(file, {{"ANSWER", 'M', 10, 0}, {"REMARK", 'C', 60, 0}, {"GROUP", 'N', 2, 0}});
    platform::DbfTable t;
    t.open(file);
    const std::pair<const char*, const char*> rows[] = {
        {"Red fox jumps over the dog", "red fox"},
        {"A red fox jumps high", "blue bird"},
        {"The blue bird sings", "red fox"},
        {"Blue bird", ""},
    };
    int group = 0;
    for (const auto& [answer, remark] : rows) {
        t.append();
        t.setText("ANSWER", answer);
        t.setText("REMARK", remark);
        // ++group runs from 1 to 4, so GROUP takes 2, 1, 2, 1.
        t.setNumber("GROUP", ++group % 2 + 1);
    }
    t.post();
}

class PhrasePageTest : public apptest::MainFormTest {
protected:
    void SetUp() override
    {
        // The base fixture runs first, since it supplies the table path.
        MainFormTest::SetUp();
        makePhraseTable(table);
        cat = table.parent_path() / "SURVEY.CAT";
        exc = table.parent_path() / "SURVEY.EXC";
        // One category, ANIMALS, holding DOG; an exclusion list holding OVER; and an options file
        // beside the table that names both, so the window started on the table uses them.
        apptest::writeFile(cat, "ANIMALS\r\n\tDOG (1)\r\n");
        apptest::writeFile(exc, "OVER\r\n");
        apptest::writeFile(table.parent_path() / "SURVEY.OPT", "[Lexitrak]\r\nCategory List=" + cat.string() +
                                                                   "\r\nExclusion List=" + exc.string() + "\r\n");
    }

    // Starts the window on the table, opens the phrase page and runs with minimum frequency 2,
    // sorted by frequency (index 1). The maximum is set before the minimum because the minimum's
    // ceiling follows the maximum.
    MainWindow& run(int minWords = 2, int maxWords = 3)
    {
        MainWindow& f = startFromHost();
        const PhraseControls phrase(f);
        f.Notebook->setCurrentIndex(kPhrasePage);
        phrase.maxWords->setValue(maxWords);
        phrase.minWords->setValue(minWords);
        phrase.minFrequency->setValue(2);
        phrase.sort->setCurrentIndex(1);
        phrase.go->click();
        return f;
    }
    // Joins each row's cells with "|", giving strings such as "RED FOX|4|3|75.0%|2" that whole
    // rows can be compared against.
    static std::vector<std::string> rows(const MainWindow& f)
    {
        std::vector<std::string> out;
        const QAbstractItemModel* m = PhraseControls(f).grid->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            std::string row;
            for (int c = 0; c < m->columnCount(); ++c)
                row += (c ? "|" : "") + m->index(r, c).data().toString().toStdString();
            out.push_back(row);
        }
        return out;
    }
    // Selects the listed rows whole and makes the first one listed current without changing the
    // selection; which must not be empty, since its first element is read.
    void selectRows(MainWindow& f, std::initializer_list<int> which)
    {
        widgets::StringGrid* grid = PhraseControls(f).grid;
        grid->clearSelection();
        for (const int r : which)
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid->selectionModel()->setCurrentIndex(grid->model()->index(*which.begin(), 0), QItemSelectionModel::NoUpdate);
    }

    // Scripted dialogs and messages for the life of the test; tests push answers to it and read
    // the last message from it.
    platform::ScopedScriptedPrompter prompts;
    fs::path cat, exc;
};

TEST_F(PhrasePageTest, FindsSortsAndTrimsThePhrases)
{
    MainWindow& f = run();
    const PhraseControls phrase(f);
    EXPECT_TRUE(f.Phrases->phrasesReady());
    // Columns are phrase|frequency|cases|% cases|words. RED FOX occurs in record 1's ANSWER and
    // REMARK, record 2's ANSWER and record 3's REMARK: 4 times, in 3 of the 4 records, which is
    // 75.0%, and it has 2 words.
    EXPECT_EQ(phrase.grid->model()->headerData(3, Qt::Horizontal).toString(), "% CASES");
    // By frequency; "FOX JUMPS" lies only inside "RED FOX JUMPS".
    EXPECT_EQ(rows(f),
              (std::vector<std::string>{"RED FOX|4|3|75.0%|2", "BLUE BIRD|3|3|75.0%|2", "RED FOX JUMPS|2|2|50.0%|3"}));
    EXPECT_EQ(f.infoLabel->text(), "3 phrases");
    EXPECT_TRUE(phrase.save->isEnabled());
    EXPECT_TRUE(phrase.print->isEnabled());
    EXPECT_TRUE(phrase.list->isEnabled());

    // Sort index 3 puts the longest phrase first; SortPhraseByChange is called directly to sort
    // again after the index changes.
    phrase.sort->setCurrentIndex(3);
    f.Phrases->SortPhraseByChange();
    EXPECT_EQ(rows(f).front(), "RED FOX JUMPS|2|2|50.0%|3"); // the longest first
    phrase.sort->setCurrentIndex(0);
    f.Phrases->SortPhraseByChange();
    EXPECT_EQ(rows(f).front(), "BLUE BIRD|3|3|75.0%|2");

    // Raising the minimum frequency trims without a run; lowering it brings nothing back.
    phrase.minFrequency->setValue(3);
    // Minimum frequency 3 keeps RED FOX (4) and BLUE BIRD (3) and drops RED FOX JUMPS (2).
    EXPECT_EQ(rows(f).size(), 2u);
    phrase.minFrequency->setValue(2);
    // Lowering the limit again does not bring the dropped row back; only another run would.
    EXPECT_EQ(rows(f).size(), 2u);
    EXPECT_EQ(f.infoLabel->text(), "2 phrases");
    // Min words 3 leaves nothing: one empty row, the result buttons off.
    phrase.minWords->setValue(3);
    EXPECT_EQ(phrase.maxWords->minimum(), 3);
    // An empty result shows as one row of blank cells, not as no rows.
    EXPECT_EQ(rows(f), (std::vector<std::string>{"||||"}));
    EXPECT_EQ(f.infoLabel->text(), "0 phrases");
    EXPECT_FALSE(phrase.save->isEnabled());

    // The page and its menu are painted.
    f.show();
    EXPECT_FALSE(f.grab().toImage().isNull());
    // The popup handler readies the menu so that it can be grabbed.
    f.Phrases->PhraseGridPopupPopup();
    EXPECT_FALSE(apptest::control<QMenu>(f, "PhraseGridPopup")->grab().toImage().isNull());
}

// The page shows its own count of phrases, beside Go and on the status line
// while it is open (not what another page left there); a run cut short by
// Stop says that its list is incomplete.
TEST_F(PhrasePageTest, TheCountIsThePagesOwnAndSaysWhenStopCutTheRunShort)
{
    MainWindow& f = run();
    const auto* count = apptest::control<QLabel>(f, "PhraseCount");
    const int phrases = f.Phrases->model().phraseCount();
    ASSERT_GT(phrases, 0);
    EXPECT_EQ(count->text().toStdString(), std::to_string(phrases) + " phrases");
    EXPECT_EQ(f.infoLabel->text(), count->text());

    // Another page and another status text, then back to this page: the status line shows the
    // page's own count again.
    f.Notebook->setCurrentIndex(0);
    f.showStatusNow("Number of items: 7");
    f.Notebook->setCurrentIndex(kPhrasePage);
    EXPECT_EQ(f.infoLabel->text(), count->text());

    // Stop pressed while the table is read.
    QTimer::singleShot(0, f.stopButton, &QPushButton::click);
    PhraseControls(f).go->click();
    const std::string stopped =
        std::to_string(f.Phrases->model().phraseCount()) + " phrases (stopped: the list is incomplete)";
    EXPECT_EQ(count->text().toStdString(), stopped);
    EXPECT_EQ(f.infoLabel->text().toStdString(), stopped);

    // A full run again: no mark.
    PhraseControls(f).go->click();
    EXPECT_EQ(count->text().toStdString(), std::to_string(phrases) + " phrases");
}

TEST_F(PhrasePageTest, TheExclusionListDropsPhrasesAndMaxWordsTrims)
{
    MainWindow& f = run(2, 4);
    const PhraseControls phrase(f);
    // "JUMPS OVER" would end with an excluded word; "OVER THE" starts with one.
    for (const std::string& r : rows(f)) EXPECT_EQ(r.find("OVER"), std::string::npos) << r;
    phrase.maxWords->setValue(2);
    EXPECT_EQ(phrase.minWords->maximum(), 2);
    EXPECT_EQ(rows(f), (std::vector<std::string>{"RED FOX|4|3|75.0%|2", "BLUE BIRD|3|3|75.0%|2"}));
}

TEST_F(PhrasePageTest, CtrlDeleteRemovesARowOnlyWhileIncludedWordsShow)
{
    MainWindow& f = run();
    const PhraseControls phrase(f);
    selectRows(f, {0});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    // This is Show on the frequencies page: while it reads "All", Ctrl+Delete leaves the grid as
    // it was.
    apptest::control<QComboBox>(f.frequenciesPage(), "Show")->setCurrentIndex(0); // "All"
    f.Phrases->PhraseGridKeyDown(press);
    EXPECT_EQ(rows(f).size(), 3u);
    apptest::control<QComboBox>(f.frequenciesPage(), "Show")->setCurrentIndex(1); // "Included"
    // With "Included" shown, the selected first row goes.
    f.Phrases->PhraseGridKeyDown(press);
    EXPECT_EQ(rows(f).size(), 2u);
    EXPECT_EQ(rows(f).front(), "BLUE BIRD|3|3|75.0%|2");
    // The row that took its place is current: Ctrl+Delete again removes it.
    EXPECT_EQ(phrase.grid->currentIndex().row(), 0);
    f.Phrases->PhraseGridKeyDown(press);
    EXPECT_EQ(rows(f).size(), 1u);
    // From the last row, the row above becomes current.
    phrase.minFrequency->setValue(2);
    phrase.go->click();
    const int last = static_cast<int>(rows(f).size()) - 1;
    phrase.grid->setCurrentIndex(phrase.grid->model()->index(last, 0));
    f.Phrases->PhraseGridKeyDown(press);
    EXPECT_EQ(phrase.grid->currentIndex().row(), last - 1);
}

TEST_F(PhrasePageTest, SendsPhrasesToTheDictionaryLastRowFirst)
{
    MainWindow& f = run();
    // Rows 0 and 2 are RED FOX and RED FOX JUMPS. They are offered last row first, each with its
    // words joined by underscores.
    selectRows(f, {0, 2});
    app::AddWordsDialog& dialog = f.dictionariesPage().changeToDlg();
    const apptest::AddWordsControls controls(dialog);
    std::vector<std::string> shown;
    // The last row first: added under ANIMALS; then the first row: cancelled.
    prompts->dialogs.push_back([&](QDialog&) {
        shown.push_back(controls.FromStr->text().toStdString());
        EXPECT_TRUE(controls.Words->isChecked());
        EXPECT_TRUE(dialog.selectCategory("ANIMALS"));
        controls.OKBtn->click();
        return 1;
    });
    prompts->dialogs.push_back([&](QDialog&) {
        shown.push_back(controls.FromStr->text().toStdString());
        return 2;
    });
    f.Phrases->PhraseGridPopupPopup();
    ASSERT_TRUE(apptest::control<QAction>(f, "toDictionaryAction")->isEnabled());
    apptest::control<QAction>(f, "toDictionaryAction")->trigger();
    EXPECT_EQ(shown, (std::vector<std::string>{"RED_FOX_JUMPS", "RED_FOX"}));
    // Three rows less the one that was added leave two.
    EXPECT_EQ(rows(f).size(), 2u); // the cancelled row stays
    // The added phrase is written to the category file as a tab-indented entry.
    EXPECT_NE(apptest::readLines(cat).find("\tRED_FOX_JUMPS"), std::string::npos) << apptest::readLines(cat);
}

TEST_F(PhrasePageTest, SendsPhrasesToTheExclusionListAndToKwic)
{
    MainWindow& f = run();
    const KwicControls kwic(f);
    selectRows(f, {1});
    // Row 1, BLUE BIRD, leaves the grid and is written to the exclusion file as BLUE_BIRD.
    apptest::control<QAction>(f, "toExclusionAction")->trigger();
    EXPECT_EQ(rows(f).size(), 2u);
    EXPECT_NE(apptest::readLines(exc).find("BLUE_BIRD"), std::string::npos) << apptest::readLines(exc);

    // The dictionary information locks the lists: the commands go grey.
    f.dictionariesPage().info().locks.Inclusion = true;
    f.Phrases->PhraseGridPopupPopup();
    EXPECT_FALSE(apptest::control<QAction>(f, "toDictionaryAction")->isEnabled());
    EXPECT_TRUE(apptest::control<QAction>(f, "toExclusionAction")->isEnabled());
    EXPECT_FALSE(apptest::control<QAction>(f, "DragPhraseBtn")->isEnabled());
    f.dictionariesPage().info().locks.Inclusion = false;

    selectRows(f, {0});
    // Sends RED FOX to keyword-in-context: tab 4, list index 2, RED_FOX as the typed word, and
    // four rows, one for each occurrence counted in the first test.
    f.Phrases->ShowPhraseKwic();
    EXPECT_EQ(f.Notebook->currentIndex(), 4);
    EXPECT_EQ(kwic.list->currentIndex(), 2);
    EXPECT_EQ(kwic.userWord->text(), "RED_FOX");
    EXPECT_EQ(kwic.grid->model()->rowCount(), 4);
}

} // namespace
