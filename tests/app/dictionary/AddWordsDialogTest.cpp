// "Add Words / Categories" on a small dictionary: its category tree, adding
// categories and words, the category chosen last, and its buttons.
#include "app/dictionary/AddWordsDialog.h"
#include "widgets/OutlineControl.h"
#include "tests/app/dictionary/DictionaryTestSupport.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using app::AddWordsDialog;
using apptest::DictionaryFixture;

struct DialogFixture : DictionaryFixture {
    AddWordsDialog dialog;
    DialogFixture() { dialog.FormActivate(); }

    bool select(const std::string& path) { return dialog.selectCategory(path); }
    // The dialog's tree as indented lines.
    std::string treeLines() const
    {
        std::string out;
        for (const std::string& line : dialog.ToStr->Lines().ToVector()) out += (out.empty() ? "" : "\n") + line;
        return out;
    }
};

TEST(ChangeToDlg, TreeHoldsTheCategoriesUnderTheRoot)
{
    DialogFixture f;
    EXPECT_EQ(f.treeLines(), "<ROOT>\n\tMEAL\n\tFOOD\n\t\tFRUIT\n\tFOODSTUFF\n\tDRINK");
    EXPECT_EQ(f.dialog.ExistingWords.Lines(),
              (std::vector<std::string>{"APPLE", "BREAD", "DINNER", "FLOUR", "pear", "WINE"}));
    EXPECT_EQ(f.dialog.selectedCategory(), ""); // nothing chosen yet: the root
}

TEST(ChangeToDlg, ThreeSubCategoriesAreAddedTogetherAndSavedOnce)
{
    DialogFixture f;
    ASSERT_TRUE(f.select("FOOD\\FRUIT"));
    f.dialog.Categories->setChecked(true);
    f.dialog.FromStr->setText("RED  GREEN YELLOW");
    f.dialog.AddWords();
    EXPECT_EQ(f.treeSaves, 1);
    EXPECT_NE(f.fileLines().find("\tFRUIT\n\t\tAPPLE (1)\n\t\tpear (2)\n\t\tRED\n\t\tGREEN\n\t\tYELLOW\n\tBREAD"),
              std::string::npos)
        << f.fileLines();
    EXPECT_EQ(f.treeLines(),
              "<ROOT>\n\tMEAL\n\tFOOD\n\t\tFRUIT\n\t\t\tRED\n\t\t\tGREEN\n\t\t\tYELLOW\n\tFOODSTUFF\n\tDRINK");
    EXPECT_EQ(f.dialog.selectedCategory(), "FOOD\\FRUIT\\YELLOW");
    EXPECT_TRUE(f.dialog.FromStr->text().isEmpty());
    EXPECT_FALSE(f.dialog.ToWeight->isVisibleTo(&f.dialog)); // no weight for categories
}

TEST(ChangeToDlg, ACategoryNameUsedUnderAnotherParentIsRefused)
{
    DialogFixture f;
    ASSERT_TRUE(f.select("MEAL"));
    f.dialog.Categories->setChecked(true);
    f.dialog.FromStr->setText("FRUIT");
    f.dialog.AddWords();
    EXPECT_EQ(f.prompts->lastText(), "Category FRUIT already exists");
    EXPECT_EQ(f.treeSaves, 0);
    EXPECT_EQ(f.fileLines(), apptest::kMeals);

    // A name that would break the file or the paths is refused.
    f.dialog.FromStr->setText("SIDE\\DISH");
    f.dialog.AddWords();
    EXPECT_NE(f.prompts->lastText().find("Category SIDE\\DISH cannot be used"), std::string::npos);
    EXPECT_EQ(f.treeSaves, 0);

    // "Main category" adds at the top level whatever is selected.
    f.dialog.MainCategory->setChecked(true);
    f.dialog.FromStr->setText("SNACK");
    f.dialog.AddWords();
    EXPECT_EQ(f.fileLines(), std::string(apptest::kMeals) + "\nSNACK");
}

TEST(ChangeToDlg, ClosingAtTheRootSendsTheNextWordsToTheTopLevel)
{
    DialogFixture f;
    f.select("FOOD");
    f.prompts->dialogs.push_back([&](QDialog&) {
        f.dialog.ToStr->SetSelectedItem(1);
        f.dialog.FromStr->setText("SALT");
        f.dialog.OKBtn->click();
        return 1;
    });
    ASSERT_EQ(f.dialog.ShowForm(true, true), 1);
    EXPECT_EQ(f.dialog.LastCategory, "");
    // The caller adds what the dialog gave.
    f.addWords(f.dialog.FromStr->text().toStdString(), f.dialog.LastCategory, f.dialog.weight());
    EXPECT_EQ(f.fileLines(), std::string(apptest::kMeals) + "\nSALT (1)");
}

TEST(ChangeToDlg, ReopensAtTheCategoryChosenLast)
{
    DialogFixture f;
    f.prompts->dialogs.push_back([&](QDialog&) {
        f.select("FOOD\\FRUIT");
        f.dialog.CloseBtn->click();
        return 1;
    });
    f.dialog.ShowForm(true, false);
    EXPECT_EQ(f.dialog.LastCategory, "FOOD\\FRUIT");

    std::string shown;
    f.prompts->dialogs.push_back([&](QDialog&) {
        shown = f.dialog.selectedCategory();
        return 2;
    });
    f.dialog.ShowForm(true, false);
    EXPECT_EQ(shown, "FOOD\\FRUIT");

    // A path of any length is remembered.
    const std::string longName(300, 'L');
    f.model.AddCategories("FOOD\\FRUIT", longName);
    f.dialog.FormActivate();
    ASSERT_TRUE(f.select("FOOD\\FRUIT\\" + longName));
    f.dialog.done(1);
    f.dialog.FormActivate();
    EXPECT_EQ(f.dialog.selectedCategory(), "FOOD\\FRUIT\\" + longName);

    // A category that is gone leaves the root selected.
    f.model.Remove(f.at("FOOD"));
    f.dialog.FormActivate();
    EXPECT_EQ(f.dialog.selectedCategory(), "");
}

TEST(ChangeToDlg, AddWordsUsesTheWeightAndTheSelectedCategory)
{
    DialogFixture f;
    f.select("FOOD\\FRUIT");
    f.dialog.ToWeight->setValue(2.5);
    f.dialog.FromStr->setText("BANANA PEAR");
    f.dialog.AddWords();
    EXPECT_EQ(f.dialog.LastCategory, "FOOD\\FRUIT");
    EXPECT_EQ(f.prompts->lastText(), "Word : PEAR already exists");
    EXPECT_NE(f.fileLines().find("\t\tAPPLE (1)\n\t\tBANANA (2.5)\n\t\tpear (2)\n"), std::string::npos);
    EXPECT_EQ(f.treeSaves, 1);
}

TEST(ChangeToDlg, ButtonsFollowTheModeAndTheWordField)
{
    DialogFixture f;
    const auto shownButtons = [&] {
        std::string s;
        for (QPushButton* b : {f.dialog.OKBtn, f.dialog.CloseBtn, f.dialog.CancelBtn})
            if (b->isVisibleTo(&f.dialog)) s += b->text().toStdString() + " ";
        return s;
    };
    std::string empty, typed;
    f.prompts->dialogs.push_back([&](QDialog&) {
        empty = shownButtons();
        f.dialog.FromStr->setText("X");
        typed = shownButtons();
        return 2;
    });
    f.dialog.ShowForm(true, true);
    EXPECT_EQ(empty, "&Close ");
    EXPECT_EQ(typed, "Add Cancel ");

    f.prompts->dialogs.push_back([&](QDialog&) {
        typed = shownButtons() + f.dialog.windowTitle().toStdString();
        return 2;
    });
    f.dialog.ShowForm(false, false);
    EXPECT_EQ(typed, "OK Cancel Change word");
    EXPECT_FALSE(f.dialog.Categories->isVisibleTo(&f.dialog));
}

TEST(ChangeToDlg, TypedWordsFoldAndBracketsCannotBeTyped)
{
    DialogFixture f;
    f.dialog.FromStr->setText("keep");
    f.dialog.FromStr->setFocus();
    QTest::keyClicks(f.dialog.FromStr, " (new) word");
    EXPECT_EQ(f.dialog.FromStr->text(), "keep NEW WORD");
    f.dialog.ToWeight->setValue(0.5);
    f.dialog.ToWeight->stepDown();
    EXPECT_EQ(f.dialog.weight(), 0); // never below 0
}

} // namespace
