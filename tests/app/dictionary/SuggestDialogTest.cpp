// The suggestion run on the main window's dictionary, the "Suggested words"
// dialog, the small word dialogs and the speller's set-up.
#include "app/dictionary/SuggestDialog.h"
#include "app/dictionary/WordDialogs.h"
#include "app/language/DictionaryNotFoundDialog.h"
#include "app/language/SpellerSetup.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/DictionariesPage.h"
#include "engine/Options.h"
#include "engine/RunControl.h"
#include "engine/Thesaurus.h"
#include "tests/app/dictionary/DictionaryControls.h"
#include "tests/app/dictionary/DictionaryTestSupport.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "widgets/CheckOutlineControl.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace widgets;

using app::MainWindow;

namespace {

using app::DictionaryNotFoundDialog;
using app::NewWordDialog;
using app::ReplaceWithDialog;
using app::SelectCategoryDialog;
using app::SuggestDialog;

namespace fs = std::filesystem;

// The words of a check tree: "category: child, child | ...".
std::string treeText(const CheckOutlineControl& tree)
{
    // Builds the text by walking items 1 to ItemCount in order: each level-1 node opens a group as
    // "name:", preceded by " | " unless it is the first, and every deeper node is appended after a
    // space. So EMOTION with CHEERFUL (3) gives "EMOTION: CHEERFUL (3)", and a category with no
    // words left shows as just "EMOTION:".
    std::string out;
    for (int i = 1; i <= tree.ItemCount(); ++i) {
        const TOutlineNodePlus& n = tree.Items(i);
        if (n.Level() == 1) out += (out.empty() ? "" : " | ") + n.Text() + ":";
        else out += " " + n.Text();
    }
    return out;
}

// Returns the first item whose text matches exactly, or 0 when none does, since items are numbered
// from 1.
int itemOf(const CheckOutlineControl& tree, const std::string& text)
{
    for (int i = 1; i <= tree.ItemCount(); ++i)
        if (tree.Items(i).Text() == text) return i;
    return 0;
}

TEST(SuggestDialog, ChecksCountersAddAndRefresh)
{
    platform::ScopedScriptedPrompter prompts;
    SuggestDialog dialog;
    const apptest::SuggestControls controls(dialog);
    std::vector<std::pair<std::string, std::string>> added;
    int refreshed = 0, saved = 0;
    // The hooks record each call, so the dialog is tested without a dictionary, a thesaurus or a
    // run behind it.
    dialog.addWords = [&](const std::string& w, const std::string& c) { added.emplace_back(w, c); };
    dialog.afterAdd = [&] { ++saved; };
    dialog.runSuggestions = [&] { ++refreshed; };
    std::vector<std::string> defined;
    dialog.viewDefinitions = [] { return true; };
    dialog.showDefinition = [&](const std::string& w) { defined.push_back(w); };

    // beginRun shows the dialog with Stop in place of Add; endRun swaps them back, with Add
    // disabled until a word is checked.
    dialog.beginRun();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(controls.StopButton->isVisible());
    EXPECT_FALSE(controls.AddBtn->isVisible());
    dialog.addSynonymGroup("EMOTION", {"CHEERFUL (3)", "PLEASED (1)"});
    dialog.addSynonymGroup("PLACES\\HOMES", {"DWELLING (1)"});
    dialog.addInflectedGroup("EMOTION");
    dialog.addInflectedWord("HAPPIER");
    // The group with an empty name is shown as <ROOT> in the inflected tree, and Add hands back ""
    // as its category (see the HOUSES check below).
    dialog.addInflectedGroup(""); // words at the top level of the dictionary
    dialog.addInflectedWord("HOUSES");
    // Stop is clicked before the run's next progress call, so that call returns true and the run
    // learns it should stop.
    controls.StopButton->click();
    EXPECT_TRUE(dialog.progress(1, 2)); // Stop reaches the run
    dialog.endRun();
    EXPECT_FALSE(controls.StopButton->isVisible());
    EXPECT_TRUE(controls.AddBtn->isVisible());
    EXPECT_FALSE(controls.AddBtn->isEnabled());
    EXPECT_EQ(treeText(*controls.synonymTree), "EMOTION: CHEERFUL (3) PLEASED (1) | PLACES\\HOMES: DWELLING (1)");
    // Grabbing a non-null image shows that the dialog paints with its trees filled.
    EXPECT_FALSE(dialog.grab().toImage().isNull());

    CheckOutlineControl& s = *controls.synonymTree;
    // A category cannot be checked.
    s.ToggleChecked(itemOf(s, "EMOTION"));
    EXPECT_FALSE(s.Items(itemOf(s, "EMOTION")).Checked());
    // The counter follows only word nodes, so toggling the category leaves it at 0.
    EXPECT_EQ(dialog.SynonymsChecked, 0);
    // Two words checked, one unchecked: Add stays enabled; both: disabled.
    s.ToggleChecked(itemOf(s, "CHEERFUL (3)"));
    s.ToggleChecked(itemOf(s, "DWELLING (1)"));
    EXPECT_EQ(dialog.SynonymsChecked, 2);
    s.ToggleChecked(itemOf(s, "DWELLING (1)"));
    EXPECT_TRUE(controls.AddBtn->isEnabled());
    s.ToggleChecked(itemOf(s, "CHEERFUL (3)"));
    EXPECT_FALSE(controls.AddBtn->isEnabled());

    // Clicking a word shows its category in the caption and its definition.
    s.FullExpand();
    s.SetSelectedItem(itemOf(s, "PLEASED (1)"));
    dialog.synonymClicked();
    EXPECT_EQ(dialog.windowTitle(), "Suggested words - EMOTION");
    EXPECT_EQ(defined, (std::vector<std::string>{"PLEASED"}));

    // Three words in two categories are checked, so Add makes two addWords calls.
    s.ToggleChecked(itemOf(s, "CHEERFUL (3)"));
    s.ToggleChecked(itemOf(s, "PLEASED (1)"));
    s.ToggleChecked(itemOf(s, "DWELLING (1)"));
    controls.AddBtn->click();
    // One call per category, the words without their counts, in tree order.
    EXPECT_EQ(added, (std::vector<std::pair<std::string, std::string>>{{"DWELLING", "PLACES\\HOMES"},
                                                                       {"CHEERFUL PLEASED", "EMOTION"}}));
    // afterAdd runs once per click, not once per category.
    EXPECT_EQ(saved, 1);
    // Added words leave the tree, while their categories stay as empty groups.
    EXPECT_EQ(treeText(s), "EMOTION: | PLACES\\HOMES:");
    EXPECT_EQ(dialog.SynonymsChecked, 0);
    EXPECT_FALSE(controls.AddBtn->isEnabled());
    EXPECT_TRUE(controls.RefreshBtn->isVisible());
    controls.RefreshBtn->click();
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(controls.RefreshBtn->isVisible());

    // With the thesaurus disabled the dialog opens on "Inflected Forms".
    dialog.hide();
    // noThesaurus is consulted when the dialog is shown, which is why it is hidden and shown again
    // here.
    dialog.noThesaurus = [] { return true; };
    dialog.show();
    EXPECT_EQ(controls.pages->currentIndex(), 1);
    EXPECT_FALSE(controls.pages->isTabEnabled(0));
    EXPECT_EQ(treeText(*controls.inflectedTree), "EMOTION: HAPPIER | <ROOT>: HOUSES");
    controls.inflectedTree->ToggleChecked(itemOf(*controls.inflectedTree, "HOUSES"));
    controls.AddBtn->click();
    EXPECT_EQ(added.back(), (std::pair<std::string, std::string>{"HOUSES", ""}));

    // During a run (the program's one busy state held) Refresh is refused,
    // and Add does nothing.
    engine::RunControl run;
    // The busy state comes from the RunControl, so the BusyGuard below is what makes Refresh and
    // Add refuse.
    dialog.isBusy = [&run] { return run.busy(); };
    {
        const engine::BusyGuard running(run);
        dialog.beginRun();
        dialog.RefreshBtnClick();
        dialog.AddBtnClick();
        EXPECT_EQ(refreshed, 1);
        // saved is still 2: it was 1 after the synonym add and 2 after the HOUSES add, and the Add
        // made during the run did not call afterAdd.
        EXPECT_EQ(saved, 2);
        // Closing the dialog during a run stops the run.
        dialog.close();
        EXPECT_TRUE(dialog.SuggestStopped);
    }
    // endRun comes after the guard has gone, once the run is no longer busy.
    dialog.endRun();
}

TEST(WordDialogs, NewWordDictNotFoundReplaceWith)
{
    platform::ScopedScriptedPrompter prompts;
    NewWordDialog newWord;
    const apptest::NewWordControls newWordControls(newWord);
    bool upper = true;
    // The fold-to-upper choice is read again after the dialog is shown anew, so flipping `upper`
    // between hide and show changes how typed keys land.
    newWord.foldToUpper = [&] { return upper; };
    newWord.show();
    QTest::keyClicks(newWordControls.wordsEdit, "abc");
    EXPECT_EQ(newWordControls.wordsEdit->text(), "ABC");
    newWord.hide();
    upper = false;
    newWordControls.wordsEdit->clear();
    newWord.show();
    QTest::keyClicks(newWordControls.wordsEdit, "abc");
    EXPECT_EQ(newWordControls.wordsEdit->text(), "abc");
    EXPECT_FALSE(newWord.grab().toImage().isNull());
    newWordControls.OKBtn->click();
    // 1 is QDialog::Accepted.
    EXPECT_EQ(newWord.result(), 1);

    DictionaryNotFoundDialog missing;
    missing.setFileName("fr_FR");
    EXPECT_EQ(apptest::control<QLabel>(missing, "missingLabel")->text(), "fr_FR dictionary file not found!");
    QString opened;
    // The hook takes the place of opening the folder in a browser, so the URL can be checked as a
    // file URL of proofFolder.
    missing.openUrl = [&](const QString& url) { opened = url; };
    missing.WebLinkClick();
    EXPECT_EQ(opened, QUrl::fromLocalFile(QString::fromStdString(missing.proofFolder().string())).toString());
    missing.show();
    EXPECT_FALSE(missing.grab().toImage().isNull());

    ReplaceWithDialog replace;
    const apptest::ReplaceWithControls replaceControls(replace);
    replace.prepare("teh", {"the", "ten"});
    EXPECT_EQ(replaceControls.FromStr->text(), "teh");
    EXPECT_TRUE(replaceControls.FromStr->isReadOnly());
    // OK stays disabled while the replacement is empty, and text made only of blanks counts as
    // empty.
    EXPECT_FALSE(replaceControls.OkBtn->isEnabled());
    replaceControls.ToStr->setText("   ");
    EXPECT_FALSE(replaceControls.OkBtn->isEnabled());
    // Row 1 is "ten", the second suggestion passed to prepare.
    replaceControls.Suggested->setCurrentRow(1);
    replaceControls.useSuggestionButton->click();
    EXPECT_EQ(replaceControls.ToStr->text(), "ten");
    EXPECT_TRUE(replaceControls.OkBtn->isEnabled());
    replace.show();
    EXPECT_FALSE(replace.grab().toImage().isNull());
}

TEST(SpellerSetup, MissingDictionaryIsShownAndTheOthersStay)
{
    platform::ScopedScriptedPrompter prompts;
    const fs::path folder = testfiles::freshFolder();
    fs::create_directories(folder / "Proof");
    // A minimal Hunspell pair (.aff and .dic) that knows one word, lexitrak.
    std::ofstream(folder / "Proof" / "tiny.aff") << "SET UTF-8\n";
    std::ofstream(folder / "Proof" / "tiny.dic") << "1\nlexitrak\n";
    engine::Options o;
    // Three names with their tick flags: tiny and the missing dictionary are ticked, the third is
    // not and is never looked for.
    o.DictionaryList = {{"tiny", "no_such_dictionary", "unticked"}, {true, true, false}};
    o.IgnoreUppercase = false;
    platform::Speller speller;
    bool ready = true;
    std::string shownPanel, shownFolder;
    // The scripted prompter answers every dialog with 1 and copies the texts of the not-found
    // dialog so they can be checked afterwards.
    prompts->dialogs.push_back([&](QDialog& d) {
        if (auto* missing = dynamic_cast<DictionaryNotFoundDialog*>(&d)) {
            shownPanel = apptest::control<QLabel>(*missing, "missingLabel")->text().toStdString();
            shownFolder = apptest::control<QLabel>(*missing, "WebLink")->text().toStdString();
        }
        return 1;
    });
    // One ticked dictionary is missing, so set-up reports failure and ready is cleared, yet tiny
    // is still loaded.
    EXPECT_FALSE(app::ConfigureSpeller(speller, ready, o, folder));
    EXPECT_FALSE(ready);
    EXPECT_EQ(shownPanel, "no_such_dictionary dictionary file not found!");
    // The message names the program's own dictionary folder, by its full path.
    const std::string proof = fs::weakly_canonical(folder / "Proof").string();
    // The folder appears between ">" and "<" in the label's text, so the whole canonical path must
    // appear there unbroken.
    EXPECT_NE(shownFolder.find(">" + proof + "<"), std::string::npos) << shownFolder;
    EXPECT_EQ(speller.dictionaryCount(), 1u);
    EXPECT_TRUE(speller.isKnown("lexitrak"));
    EXPECT_EQ(speller.customDictionary().filename(), "CUSTOM.DIC");

    // None ticked: the default English dictionary.
    o.DictionaryList.checked = {false, false, false};
    // Skipped where the default English dictionary is not installed.
    if (!app::spellDictionaryFile(app::kDefaultSpellDictionary, folder).empty()) {
        EXPECT_TRUE(app::ConfigureSpeller(speller, ready, o, folder));
        EXPECT_TRUE(speller.isKnown("house"));
    }
}

class SuggestRunTest : public apptest::MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // The dictionary's name holds a blank, and the .OPT beside the table names it as the
        // category list that the main window loads.
        cat = table.parent_path() / "SURVEY DICT.CAT";
        // WAITER* is a wildcard entry, used below to show that WAITERS is not proposed.
        apptest::writeFile(cat, "MEAL\r\n\tFOOD (1)\r\n\tDINNER (1)\r\nSERVICE\r\n\tSTAFF (1)\r\n\tWAITER* (1)\r\n");
        apptest::writeFile(table.parent_path() / "SURVEY.OPT", "[Lexitrak]\r\nCategory List=" + cat.string() + "\r\n");
    }
    void writeThesaurus()
    {
        // Entries with empty lists make those words thesaurus entries themselves.
        std::vector<engine::thesaurus::WriterEntry> entries = {
            {"FOOD", {"FARE", "NOURISHMENT", "MEAL"}},
            {"DINNER", {"FARE", "SUPPER"}},
            {"STAFF", {"PERSONNEL", "WAITERS"}},
            {"FARE", {}},
            {"NOURISHMENT", {}},
            {"MEAL", {}},
            {"SUPPER", {}},
            {"PERSONNEL", {}},
            {"WAITERS", {}},
        };
        // The thesaurus goes in the program folder, where the Basic Suggestions action looks for
        // it.
        apptest::writeFile(programFolder / "English.Ths", engine::thesaurus::writeFile(entries, "Test\r\n"));
    }
    platform::ScopedScriptedPrompter prompts;
    fs::path cat;
};

TEST_F(SuggestRunTest, BasicSuggestionsFillTheDialogAndAddToTheDictionary)
{
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    auto* dialog = dynamic_cast<SuggestDialog*>(forms.find("SuggestDlg"));
    ASSERT_NE(dialog, nullptr);
    const apptest::SuggestControls controls(*dialog);

    // Without the thesaurus file nothing runs.
    f.dictionariesPage().basicSuggestAction()->trigger();
    // The message names the file in upper case, even though it is written as English.Ths.
    EXPECT_EQ(prompts->lastText(), "ENGLISH.THS file not found");
    EXPECT_FALSE(dialog->isVisible());

    writeThesaurus();
    f.dictionariesPage().basicSuggestAction()->trigger();
    EXPECT_TRUE(dialog->isVisible());
    // The run releases the session's busy state when it ends.
    EXPECT_FALSE(f.session().busy());
    // FARE came from two words of MEAL; MEAL is not an entry; WAITERS matches WAITER*.
    EXPECT_EQ(treeText(*controls.synonymTree),
              "MEAL: FARE (2) MEAL (1) NOURISHMENT (1) SUPPER (1) | SERVICE: PERSONNEL (1)");
    // The inflected forms come from the speller, so they are checked only where the default
    // dictionary exists.
    if (!app::spellDictionaryFile(app::kDefaultSpellDictionary, programFolder).empty()) {
        const std::string inflected = treeText(*controls.inflectedTree);
        EXPECT_NE(inflected.find("MEAL:"), std::string::npos) << inflected;
        EXPECT_NE(inflected.find(" FOODS"), std::string::npos) << inflected;
        EXPECT_NE(inflected.find(" DINNERS"), std::string::npos) << inflected;
        // The blanks around FOOD keep FOODS from matching.
        EXPECT_EQ(inflected.find(" FOOD "), std::string::npos) << inflected;  // an entry already
        EXPECT_EQ(inflected.find("WAITERS"), std::string::npos) << inflected; // matches WAITER*
    }
    EXPECT_FALSE(dialog->grab().toImage().isNull());

    CheckOutlineControl& s = *controls.synonymTree;
    controls.pages->setCurrentIndex(0);
    s.ToggleChecked(itemOf(s, "FARE (2)"));
    s.ToggleChecked(itemOf(s, "PERSONNEL (1)"));
    controls.AddBtn->click();
    // Add writes straight into the .CAT file the main window loaded.
    const std::string written = apptest::readLines(cat);
    EXPECT_NE(written.find("\tFARE ("), std::string::npos) << written;
    EXPECT_NE(written.find("\tPERSONNEL ("), std::string::npos) << written;
    // SUPPER was not checked, so it is not written.
    EXPECT_EQ(written.find("SUPPER"), std::string::npos) << written;

    // Refresh runs again: the added words are no longer proposed.
    controls.RefreshBtn->click();
    // FARE is gone, and SERVICE has no group left at all because PERSONNEL was its only
    // suggestion.
    EXPECT_EQ(treeText(*controls.synonymTree), "MEAL: MEAL (1) NOURISHMENT (1) SUPPER (1)");

    // A damaged thesaurus file is reported and nothing runs.
    apptest::writeFile(programFolder / "English.Ths", "Test\x1A\x09\xFE short");
    // Hidden first, so the check below sees only the error report and not a dialog still open from
    // before.
    dialog->hide();
    f.dictionariesPage().basicSuggestAction()->trigger();
    EXPECT_NE(prompts->lastText().find("Could not open thesaurus"), std::string::npos);
}

TEST_F(SuggestRunTest, SelectCategoryListsTheCategoriesWithRoot)
{
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    auto* dialog = dynamic_cast<SelectCategoryDialog*>(forms.find("SelectCategoryDlg"));
    ASSERT_NE(dialog, nullptr);
    const apptest::SelectCategoryControls controls(*dialog);
    dialog->show();
    // <ROOT> followed by the two top categories, MEAL and SERVICE.
    ASSERT_EQ(controls.ToStr->ItemCount(), 3);
    EXPECT_EQ(controls.ToStr->Items(1).Text(), "<ROOT>");
    EXPECT_EQ(controls.ToStr->Items(3).FullPath(), "SERVICE");
    controls.ToStr->SetSelectedItem(3);
    // Selecting an item in code does not update the buttons by itself, so CheckButtons is called
    // to enable OK.
    dialog->CheckButtons();
    EXPECT_TRUE(controls.OkBtn->isEnabled());
    EXPECT_FALSE(dialog->grab().toImage().isNull());
    controls.OkBtn->click();
    // The choice stays readable after the dialog has closed.
    EXPECT_EQ(app::SelectedCategory(), "SERVICE");
    EXPECT_EQ(dialog->result(), 1);

    // The word dialogs are also registered with the program's forms under these names.
    auto* newWord = dynamic_cast<NewWordDialog*>(forms.find("NewWord"));
    ASSERT_NE(newWord, nullptr);
    auto* replace = dynamic_cast<ReplaceWithDialog*>(forms.find("ReplaceWithDlg"));
    ASSERT_NE(replace, nullptr);
}

} // namespace
