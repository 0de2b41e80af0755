// "Add Words / Categories" on a small dictionary: its category tree, adding
// categories and words, the category chosen last, and its buttons.
#include "app/dictionary/AddWordsDialog.h"
#include "tests/app/dictionary/DictionaryControls.h"
#include "tests/app/dictionary/DictionaryTestSupport.h"
#include "widgets/OutlineControl.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app::AddWordsDialog;
using apptest::DictionaryFixture;

// Every test gets a fresh dialog over the fixture's small dictionary. The fixture supplies the
// model, the prompts, treeSaves and fileLines. controls is declared after dialog, so it is built
// after the dialog's children exist. FormActivate runs once here, so the tree is filled before any
// test reads it.
struct DialogFixture : DictionaryFixture {
    AddWordsDialog dialog;
    apptest::AddWordsControls controls{dialog};
    DialogFixture() { dialog.FormActivate(); }

    // A path names each level from the top, joined by backslashes, as in FOOD\\FRUIT. The tests
    // assert the result where the path has to exist.
    bool select(const std::string& path) { return dialog.selectCategory(path); }
    // The dialog's tree as indented lines.
    std::string treeLines() const
    {
        // The lines are joined with "\n" only between them, with no trailing break. For example
        // {"<ROOT>", "\tMEAL"} gives "<ROOT>\n\tMEAL".
        std::string out;
        for (const std::string& line : controls.ToStr->Lines().ToVector()) out += (out.empty() ? "" : "\n") + line;
        return out;
    }
};

TEST(ChangeToDlg, TreeHoldsTheCategoriesUnderTheRoot)
{
    DialogFixture f;
    // The tree shows categories only, one tab deeper per level below <ROOT>. Words such as APPLE
    // appear only in the ExistingWords list.
    EXPECT_EQ(f.treeLines(), "<ROOT>\n\tMEAL\n\tFOOD\n\t\tFRUIT\n\tFOODSTUFF\n\tDRINK");
    EXPECT_EQ(f.dialog.ExistingWords.Lines(),
              (std::vector<std::string>{"APPLE", "BREAD", "DINNER", "FLOUR", "pear", "WINE"}));
    // The empty path stands for the root, both here and in the results of ask().
    EXPECT_EQ(f.dialog.selectedCategory(), ""); // nothing chosen yet: the root
}

TEST(ChangeToDlg, ThreeSubCategoriesAreAddedTogetherAndSavedOnce)
{
    DialogFixture f;
    ASSERT_TRUE(f.select("FOOD\\FRUIT"));
    f.controls.Categories->setChecked(true);
    // One or two spaces both separate names, so this makes three categories.
    f.controls.FromStr->setText("RED  GREEN YELLOW");
    f.dialog.AddWords();
    // treeSaves counts writes of the dictionary file. All three names go out in a single write.
    EXPECT_EQ(f.treeSaves, 1);
    // In the file the new subcategories follow FRUIT's words. Only the words carry a weight in
    // brackets.
    EXPECT_NE(f.fileLines().find("\tFRUIT\n\t\tAPPLE (1)\n\t\tpear (2)\n\t\tRED\n\t\tGREEN\n\t\tYELLOW\n\tBREAD"),
              std::string::npos)
        << f.fileLines();
    EXPECT_EQ(f.treeLines(),
              "<ROOT>\n\tMEAL\n\tFOOD\n\t\tFRUIT\n\t\t\tRED\n\t\t\tGREEN\n\t\t\tYELLOW\n\tFOODSTUFF\n\tDRINK");
    // The selection moves to the last name added.
    EXPECT_EQ(f.dialog.selectedCategory(), "FOOD\\FRUIT\\YELLOW");
    EXPECT_TRUE(f.controls.FromStr->text().isEmpty());
    EXPECT_FALSE(f.controls.ToWeight->isVisibleTo(&f.dialog)); // no weight for categories
}

TEST(ChangeToDlg, ACategoryNameUsedUnderAnotherParentIsRefused)
{
    DialogFixture f;
    ASSERT_TRUE(f.select("MEAL"));
    f.controls.Categories->setChecked(true);
    f.controls.FromStr->setText("FRUIT");
    f.dialog.AddWords();
    // FRUIT already exists under FOOD, so the name is refused under MEAL too. A prompt is shown,
    // nothing is saved and the file still equals kMeals.
    EXPECT_EQ(f.prompts->lastText(), "Category FRUIT already exists");
    EXPECT_EQ(f.treeSaves, 0);
    EXPECT_EQ(f.fileLines(), apptest::kMeals);

    // A name that would break the file or the paths is refused.
    f.controls.FromStr->setText("SIDE\\DISH");
    f.dialog.AddWords();
    // The backslash separates path levels, so a name that contains one is refused before anything
    // is written.
    EXPECT_NE(f.prompts->lastText().find("Category SIDE\\DISH cannot be used"), std::string::npos);
    EXPECT_EQ(f.treeSaves, 0);

    // "Main category" adds at the top level whatever is selected.
    f.controls.MainCategory->setChecked(true);
    f.controls.FromStr->setText("SNACK");
    f.dialog.AddWords();
    // The top-level category goes at the end of the file with no weight, even though MEAL is still
    // selected.
    EXPECT_EQ(f.fileLines(), std::string(apptest::kMeals) + "\nSNACK");
}

TEST(ChangeToDlg, ClosingAtTheRootSendsTheNextWordsToTheTopLevel)
{
    DialogFixture f;
    f.select("FOOD");
    // Each queued function plays the user's part while ask() shows the dialog.
    f.prompts->dialogs.push_back([&](QDialog&) {
        // Item 1 is the root here, as the empty category expected below shows.
        f.controls.ToStr->SetSelectedItem(1);
        f.controls.FromStr->setText("SALT");
        f.controls.OKBtn->click();
        return 1;
    });
    const app::AddWordsResult added = f.dialog.ask({app::AddWordsMode::Confirm});
    ASSERT_EQ(added.outcome, app::DialogResult::Ok);
    // The dialog itself adds nothing in Confirm mode. It only hands back the words, the category
    // and the weight.
    EXPECT_EQ(added.category, "");
    // The caller adds what the dialog gave.
    f.addWords(added.words, added.category, added.weight);
    // With the root as category, SALT lands at the top level with the default weight of 1.
    EXPECT_EQ(f.fileLines(), std::string(apptest::kMeals) + "\nSALT (1)");
}

TEST(ChangeToDlg, ReopensAtTheCategoryChosenLast)
{
    DialogFixture f;
    f.prompts->dialogs.push_back([&](QDialog&) {
        f.select("FOOD\\FRUIT");
        f.controls.CloseBtn->click();
        return 1;
    });
    // Closing with CloseBtn still reports the category selected at that moment.
    EXPECT_EQ(f.dialog.ask({}).category, "FOOD\\FRUIT");

    std::string shown;
    f.prompts->dialogs.push_back([&](QDialog&) {
        shown = f.dialog.selectedCategory();
        return 2;
    });
    f.dialog.ask({});
    EXPECT_EQ(shown, "FOOD\\FRUIT");

    // A path of any length is remembered.
    const std::string longName(300, 'L');
    // FOOD\\FRUIT gets a child whose name is 300 characters long.
    f.model.AddCategories("FOOD\\FRUIT", longName);
    f.dialog.FormActivate();
    ASSERT_TRUE(f.select("FOOD\\FRUIT\\" + longName));
    // done(1) ends the dialog and records the selection. The next FormActivate restores it.
    f.dialog.done(1);
    f.dialog.FormActivate();
    EXPECT_EQ(f.dialog.selectedCategory(), "FOOD\\FRUIT\\" + longName);

    // A category that is gone leaves the root selected.
    f.model.Remove(f.at("FOOD"));
    f.dialog.FormActivate();
    EXPECT_EQ(f.dialog.selectedCategory(), "");
}

TEST(ChangeToDlg, AskShowsTheRequestAndGivesBackWhatTheDialogHeld)
{
    DialogFixture f;
    // These leftovers from earlier use are replaced by the request. The field shows "pear" and
    // Words is checked again, although Categories was checked before.
    f.controls.FromStr->setText("left over");
    f.controls.Categories->setChecked(true);
    std::string field, category;
    double weight = 0;
    bool words = false;
    f.prompts->dialogs.push_back([&](QDialog&) {
        field = f.controls.FromStr->text().toStdString();
        category = f.dialog.selectedCategory();
        weight = f.controls.ToWeight->value();
        words = f.controls.Words->isChecked();
        f.controls.FromStr->setText("PLUM");
        f.select("FOOD");
        f.controls.ToWeight->setValue(3);
        f.controls.OKBtn->click();
        return 1;
    });
    // The request holds the mode, the words, the category and the weight, in that order.
    const app::AddWordsResult changed = f.dialog.ask({app::AddWordsMode::Change, "pear", "FOOD\\FRUIT", 2.0});
    EXPECT_EQ(field, "pear");
    EXPECT_EQ(category, "FOOD\\FRUIT");
    EXPECT_EQ(weight, 2);
    EXPECT_TRUE(words);
    EXPECT_EQ(changed.outcome, app::DialogResult::Ok);
    EXPECT_EQ(changed.words, "PLUM");
    EXPECT_EQ(changed.category, "FOOD");
    EXPECT_EQ(changed.weight, 3);

    // Without a category or a weight the last ones stay; Cancel is told apart.
    f.prompts->dialogs.push_back([&](QDialog&) {
        category = f.dialog.selectedCategory();
        weight = f.controls.ToWeight->value();
        f.controls.CancelBtn->click();
        return 2;
    });
    // This request gives only words. The category FOOD and the weight 3 from the previous ask
    // stay, and a cancelled result still carries the words and the category.
    const app::AddWordsResult cancelled = f.dialog.ask({app::AddWordsMode::Confirm, "FIG"});
    EXPECT_EQ(category, "FOOD");
    EXPECT_EQ(weight, 3);
    EXPECT_EQ(cancelled.outcome, app::DialogResult::Cancel);
    EXPECT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.words, "FIG");
    EXPECT_EQ(cancelled.category, "FOOD");
}

TEST(ChangeToDlg, AddWordsUsesTheWeightAndTheSelectedCategory)
{
    DialogFixture f;
    f.select("FOOD\\FRUIT");
    f.controls.ToWeight->setValue(2.5);
    f.controls.FromStr->setText("BANANA PEAR");
    // BANANA is stored with weight 2.5. PEAR matches the existing "pear", so it is refused with a
    // prompt. The one accepted word still costs exactly one save.
    f.dialog.AddWords();
    EXPECT_EQ(f.dialog.lastCategory(), "FOOD\\FRUIT");
    EXPECT_EQ(f.prompts->lastText(), "Word : PEAR already exists");
    EXPECT_NE(f.fileLines().find("\t\tAPPLE (1)\n\t\tBANANA (2.5)\n\t\tpear (2)\n"), std::string::npos);
    EXPECT_EQ(f.treeSaves, 1);
}

TEST(ChangeToDlg, ButtonsFollowTheModeAndTheWordField)
{
    DialogFixture f;
    // Collects the text of each visible button, each followed by a space.
    const auto shownButtons = [&] {
        std::string s;
        for (QPushButton* b : {f.controls.OKBtn, f.controls.CloseBtn, f.controls.CancelBtn})
            if (b->isVisibleTo(&f.dialog)) s += b->text().toStdString() + " ";
        return s;
    };
    std::string empty, typed;
    f.prompts->dialogs.push_back([&](QDialog&) {
        empty = shownButtons();
        f.controls.FromStr->setText("X");
        typed = shownButtons();
        return 2;
    });
    f.dialog.ask({app::AddWordsMode::Confirm});
    // In Confirm mode an empty field shows only Close. Typing swaps it for OKBtn, labelled Add,
    // and Cancel.
    EXPECT_EQ(empty, "&Close ");
    EXPECT_EQ(typed, "Add Cancel ");

    f.prompts->dialogs.push_back([&](QDialog&) {
        typed = shownButtons() + f.dialog.windowTitle().toStdString();
        return 2;
    });
    f.dialog.ask({app::AddWordsMode::Change});
    // Change mode labels OKBtn "OK", sets the title and hides the choice to add categories.
    EXPECT_EQ(typed, "OK Cancel Change word");
    EXPECT_FALSE(f.controls.Categories->isVisibleTo(&f.dialog));
}

TEST(ChangeToDlg, TypedWordsFoldAndBracketsCannotBeTyped)
{
    DialogFixture f;
    f.controls.FromStr->setText("keep");
    f.controls.FromStr->setFocus();
    // Only typed keys are changed. The brackets are dropped and the letters folded, so " (new)
    // word" becomes " NEW WORD", while the "keep" set earlier stays lower case.
    QTest::keyClicks(f.controls.FromStr, " (new) word");
    EXPECT_EQ(f.controls.FromStr->text(), "keep NEW WORD");
    f.controls.ToWeight->setValue(0.5);
    f.controls.ToWeight->stepDown();
    // Stepping down from 0.5 stops at 0 instead of going negative.
    EXPECT_EQ(f.dialog.weight(), 0); // never below 0
}

} // namespace
