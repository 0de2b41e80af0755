// The Dictionaries page on an offscreen main window: locks from the
// information file, editing with the add and edit dialogs, undo, recount,
// the path fields, drag and drop, and the external dictionary builder.
#include "app/pages/DictionariesPage.h"
#include "app/dictionary/AddWordsDialog.h"
#include "app/dictionary/CategoryEditDialog.h"
#include "app/dictionary/DictionaryInfoDialog.h"
#include "app/dictionary/WordDialogs.h"
#include "platform/IniFile.h"
#include "tests/app/dictionary/DictionaryControls.h"
#include "tests/app/dictionary/DictionaryTestSupport.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <map>

using namespace widgets;

using app::MainWindow;

namespace {

namespace fs = std::filesystem;
using apptest::readBytes;
using apptest::readLines;

constexpr int kFrequencies = 2;
constexpr const char* kSurveyDictionary = "MEAL\r\n\tFOOD (1)\r\nSERVICE\r\n\tSTAFF (1)\r\n";

// The page's controls, found as the user finds them: by their names.
QPushButton* button(MainWindow& f, const char* name) { return apptest::control<QPushButton>(f, name); }
QToolButton* toolButton(MainWindow& f, const char* name) { return apptest::control<QToolButton>(f, name); }
QCheckBox* checkBox(MainWindow& f, const char* name) { return apptest::control<QCheckBox>(f, name); }
QLineEdit* field(MainWindow& f, const char* name) { return apptest::control<QLineEdit>(f, name); }
QRadioButton* radio(MainWindow& f, const char* name) { return apptest::control<QRadioButton>(f, name); }
QSpinBox* spinBox(MainWindow& f, const char* name) { return apptest::control<QSpinBox>(f, name); }
CheckOutlineControl& tree(MainWindow& f) { return f.dictionariesPage().tree(); }

class DictionariesPageTest : public apptest::MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        cat = table.parent_path() / "SURVEY DICT.CAT";
        exc = table.parent_path() / "SURVEY.EXC";
        apptest::writeFile(cat, kSurveyDictionary);
        apptest::writeFile(exc, "THE\r\nWAS\r\n");
        apptest::writeFile(table.parent_path() / "SURVEY.OPT", "[Lexitrak]\r\nCategory List=" + cat.string() +
                                                                   "\r\nExclusion List=" + exc.string() + "\r\n");
    }

    MainWindow& startPage()
    {
        MainWindow& f = startFromHost();
        tree(f).FullExpand();
        return f;
    }
    int item(MainWindow& f, const std::string& path) const
    {
        for (int i = 1; i <= tree(f).ItemCount(); ++i)
            if (tree(f).Items(i).FullPath() == path) return i;
        return 0;
    }
    void select(MainWindow& f, const std::string& path) { tree(f).SetSelectedItem(item(f, path)); }

    // The frequency of a keyword after a recount ("" when it is not shown).
    std::string counted(MainWindow& f, const std::string& keyword)
    {
        f.Notebook->setCurrentIndex(kFrequencies);
        std::string frequency;
        const QAbstractItemModel* m = f.frequenciesPage().grid().model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString().toStdString() == keyword)
                frequency = m->index(r, 1).data().toString().trimmed().toStdString();
        f.Notebook->setCurrentIndex(0);
        return frequency;
    }

    platform::ScopedScriptedPrompter prompts;
    fs::path cat, exc;
};

TEST_F(DictionariesPageTest, LocksFromTheInformationFileEnableTheControls)
{
    apptest::writeFile(table.parent_path() / "SURVEY DICT.NFO", "[PROTECTION]\r\nInclusion=1\r\nInclude Level=1\r\n");
    MainWindow& f = startPage();
    EXPECT_FALSE(button(f, "AddBtn")->isEnabled());
    for (QWidget* w :
         std::initializer_list<QWidget*>{button(f, "EditButton"), button(f, "RemoveBtn"), button(f, "SortBtn"),
                                         button(f, "SuggestBtn"), checkBox(f, "DragDrop"), spinBox(f, "IncludeLevel")})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(field(f, "ExclusionL")->isEnabled());

    // The exclusion list is not locked.
    radio(f, "ShowExclusion")->click();
    EXPECT_TRUE(button(f, "AddBtn")->isEnabled());
    EXPECT_TRUE(button(f, "RemoveBtn")->isEnabled());
    EXPECT_FALSE(button(f, "SortBtn")->isVisibleTo(&f));
    radio(f, "ShowInclusion")->click();
    EXPECT_FALSE(button(f, "AddBtn")->isEnabled());

    // Unlocked in the information dialog: the commands come back and the file says so.
    prompts->dialogs.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<app::DictionaryInfoDialog*>(&d), nullptr);
        QCheckBox* lockInclusion = apptest::control<QCheckBox>(d, "LockInclusion");
        EXPECT_TRUE(lockInclusion->isChecked());
        lockInclusion->setChecked(false);
        apptest::control<QPushButton>(d, "CloseBtn")->click();
        return 1;
    });
    button(f, "DescribeBtn")->click();
    for (QWidget* w :
         std::initializer_list<QWidget*>{button(f, "AddBtn"), button(f, "EditButton"), button(f, "RemoveBtn"),
                                         button(f, "SortBtn"), checkBox(f, "DragDrop")})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(spinBox(f, "IncludeLevel")->isEnabled());
    EXPECT_FALSE(platform::IniFile(table.parent_path() / "SURVEY DICT.NFO").readBool("PROTECTION", "Inclusion", true));

    // Locking again switches drag and drop off.
    checkBox(f, "DragDrop")->setChecked(true);
    f.dictionariesPage().info().locks.Inclusion = true;
    f.dictionariesPage().LockComponents();
    EXPECT_FALSE(checkBox(f, "DragDrop")->isChecked());
    EXPECT_FALSE(checkBox(f, "DragDrop")->isEnabled());
}

TEST_F(DictionariesPageTest, AddRemoveUndoAndRecount)
{
    MainWindow& f = startPage();
    EXPECT_EQ(counted(f, "MEAL"), "3.0");

    // Add WINE to MEAL with the add dialog (selected category: the entry's).
    select(f, "MEAL\\FOOD (1)");
    prompts->dialogs.push_back([](QDialog& d) {
        auto& add = dynamic_cast<app::AddWordsDialog&>(d);
        const apptest::AddWordsControls controls(add);
        EXPECT_EQ(add.selectedCategory(), "MEAL");
        controls.FromStr->setText("WINE");
        controls.AddBtn->click();
        controls.CloseBtn->click();
        return 1;
    });
    button(f, "AddBtn")->click();
    EXPECT_EQ(readLines(cat), "MEAL\n\tFOOD (1)\n\tWINE (1)\nSERVICE\n\tSTAFF (1)");
    EXPECT_TRUE(f.recountButton->isEnabled());
    EXPECT_EQ(counted(f, "MEAL"), "4.0");

    // Removing an entry asks nothing.
    select(f, "MEAL\\FOOD (1)");
    button(f, "RemoveBtn")->click();
    EXPECT_EQ(prompts->count("confirm"), 0);
    EXPECT_EQ(readLines(cat), "MEAL\n\tWINE (1)\nSERVICE\n\tSTAFF (1)");
    EXPECT_EQ(counted(f, "MEAL"), "1.0");

    // Undo: the dictionary as it was loaded, and the count with it.
    prompts->answers.push_back(platform::Answer::Yes);
    toolButton(f, "SpeedButton2")->click();
    EXPECT_EQ(readBytes(cat), kSurveyDictionary);
    EXPECT_EQ(tree(f).ItemCount(), 4);
    EXPECT_EQ(counted(f, "MEAL"), "3.0");

    // The exclusion list: a word added, then every change undone.
    radio(f, "ShowExclusion")->click();
    prompts->dialogs.push_back([](QDialog& d) {
        auto& newWord = dynamic_cast<app::NewWordDialog&>(d);
        EXPECT_EQ(newWord.windowTitle(), "Add new words");
        apptest::control<QLineEdit>(newWord, "wordsEdit")->setText("good");
        return 1;
    });
    button(f, "AddBtn")->click();
    EXPECT_EQ(readLines(exc), "GOOD\nTHE\nWAS");
    prompts->answers.push_back(platform::Answer::Yes);
    toolButton(f, "SpeedButton1")->click();
    EXPECT_EQ(readBytes(exc), "THE\r\nWAS\r\n");
    EXPECT_EQ(f.dictionariesPage().exclusionList().ItemCount(), 2);

    // Without an undo copy there is nothing to undo.
    fs::remove(engine::undoCopyPath(cat));
    toolButton(f, "SpeedButton2")->click();
    EXPECT_EQ(prompts->lastText(), "Backup file not found!");
}

// Before any edit no undo copy has been written: Undo says there is nothing
// to undo rather than that a backup is missing, and leaves the files alone.
TEST_F(DictionariesPageTest, UndoBeforeAnyEditHasNothingToUndo)
{
    MainWindow& f = startPage();
    const std::string dictionary = readBytes(cat), exclusions = readBytes(exc);
    const struct {
        const char* button;
        const char* file;
    } cases[] = {{"SpeedButton1", "exclusion list"}, {"SpeedButton2", "categorization dictionary"}};
    for (const auto& c : cases) {
        toolButton(f, c.button)->click();
        EXPECT_EQ(prompts->count("error"), 0) << c.button;
        EXPECT_EQ(prompts->count("confirm"), 0) << c.button;
        ASSERT_FALSE(prompts->shown.empty());
        EXPECT_EQ(prompts->shown.back().kind, "information") << c.button;
        EXPECT_EQ(prompts->lastText(),
                  std::string("Nothing to undo: the ") + c.file + " has not been changed since it was opened.");
    }
    EXPECT_EQ(readBytes(cat), dictionary);
    EXPECT_EQ(readBytes(exc), exclusions);
}

TEST_F(DictionariesPageTest, EditCategoryAndEntry)
{
    MainWindow& f = startPage();
    // A category: its name and description.
    select(f, "SERVICE");
    prompts->dialogs.push_back([](QDialog& d) {
        auto& edit = dynamic_cast<app::CategoryEditDialog&>(d);
        EXPECT_EQ(edit.name(), "SERVICE");
        apptest::control<QLineEdit>(edit, "CatName")->setText("STAFFING");
        apptest::control<QPlainTextEdit>(edit, "CatDesc")->setPlainText("People\nat work");
        apptest::control<QPushButton>(edit, "okButton")->click();
        return 1;
    });
    button(f, "EditButton")->click();
    EXPECT_EQ(readLines(cat), "MEAL\n\tFOOD (1)\nSTAFFING\n\tSTAFF (1)");
    EXPECT_NE(readBytes(table.parent_path() / "SURVEY DICT.NFO")
                  .find("STAFFING=People\xB6"
                        "at work"),
              std::string::npos);

    // An entry, from the F2 key: its word, weight and category in the add dialog.
    select(f, "MEAL\\FOOD (1)");
    tree(f).setFocus();
    prompts->dialogs.push_back([](QDialog& d) {
        auto& change = dynamic_cast<app::AddWordsDialog&>(d);
        const apptest::AddWordsControls controls(change);
        EXPECT_EQ(controls.FromStr->text(), "FOOD");
        EXPECT_EQ(change.selectedCategory(), "MEAL");
        controls.FromStr->setText("DINNER");
        controls.ToWeight->setValue(2);
        controls.OKBtn->click();
        return 1;
    });
    QTest::keyClick(&tree(f), Qt::Key_F2);
    EXPECT_EQ(readLines(cat), "MEAL\n\tDINNER (2)\nSTAFFING\n\tSTAFF (1)");

    // A new word the dictionary holds already: the entry stays.
    select(f, "MEAL\\DINNER (2)");
    prompts->dialogs.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<app::AddWordsDialog*>(&d), nullptr);
        apptest::AddWordsControls(d).FromStr->setText("STAFF");
        return 1;
    });
    button(f, "EditButton")->click();
    EXPECT_EQ(prompts->lastText(), "Word : STAFF already exists");
    EXPECT_EQ(readLines(cat), "MEAL\n\tDINNER (2)\nSTAFFING\n\tSTAFF (1)");

    // Removing a category with entries asks first, and takes its description.
    select(f, "STAFFING");
    prompts->answers.push_back(platform::Answer::No);
    button(f, "RemoveBtn")->click();
    EXPECT_EQ(tree(f).ItemCount(), 4);
    prompts->answers.push_back(platform::Answer::Yes);
    button(f, "RemoveBtn")->click();
    EXPECT_EQ(readLines(cat), "MEAL\n\tDINNER (2)");
    EXPECT_EQ(readBytes(table.parent_path() / "SURVEY DICT.NFO").find("STAFFING="), std::string::npos);
}

TEST_F(DictionariesPageTest, PathFieldsTakeTheirExtensionAndOfferANewFile)
{
    MainWindow& f = startPage();
    const fs::path folder = table.parent_path();

    f.dictionariesPage().dictionaryPathEntered();
    field(f, "ChangeL")->setText(QString::fromStdString((folder / "notes.txt").string()));
    f.dictionariesPage().dictionaryPathLeft();
    EXPECT_EQ(prompts->lastText(), "Invalid Extension - (.CAT)");

    // A new name: created on Yes, without the current keywords on No.
    field(f, "ChangeL")->setText(QString::fromStdString((folder / "Fresh").string()));
    prompts->answers = {platform::Answer::Yes, platform::Answer::No};
    f.dictionariesPage().dictionaryPathLeft();
    EXPECT_EQ(field(f, "ChangeL")->text().toStdString(), (folder / "Fresh.CAT").string());
    EXPECT_TRUE(fs::exists(folder / "Fresh.CAT"));
    EXPECT_EQ(tree(f).ItemCount(), 0);
    EXPECT_EQ(readBytes(cat), kSurveyDictionary); // the old dictionary is left alone

    // A file that cannot be written: reported, the old path comes back, nothing changed.
    f.dictionariesPage().dictionaryPathEntered();
    field(f, "ChangeL")->setText(QString::fromStdString((folder / "missing" / "Other").string()));
    prompts->answers = {platform::Answer::Yes};
    f.dictionariesPage().dictionaryPathLeft();
    EXPECT_EQ(prompts->shown.back().kind, "error");
    EXPECT_EQ(field(f, "ChangeL")->text().toStdString(), (folder / "Fresh.CAT").string());

    // Declined: the old path comes back.
    f.dictionariesPage().dictionaryPathEntered();
    field(f, "ChangeL")->setText(QString::fromStdString((folder / "Other").string()));
    prompts->answers = {platform::Answer::No};
    f.dictionariesPage().dictionaryPathLeft();
    EXPECT_EQ(field(f, "ChangeL")->text().toStdString(), (folder / "Fresh.CAT").string());
    EXPECT_FALSE(fs::exists(folder / "Other.CAT"));

    // The exclusion list: STOP becomes STOP.EXC, made empty on request.
    f.dictionariesPage().exclusionPathEntered();
    field(f, "ExclusionL")->setText(QString::fromStdString((folder / "STOP").string()));
    prompts->answers = {platform::Answer::Yes, platform::Answer::No};
    f.dictionariesPage().exclusionPathLeft();
    EXPECT_EQ(field(f, "ExclusionL")->text().toStdString(), (folder / "STOP.EXC").string());
    EXPECT_EQ(readBytes(folder / "STOP.EXC"), "");
    EXPECT_FALSE(fs::exists(folder / "STOP.~XC")); // made at the list's first edit
    EXPECT_EQ(f.dictionariesPage().exclusionList().ItemCount(), 0);
}

TEST_F(DictionariesPageTest, DeclinedNewDictionaryRestoresThePathTheFieldHeldFromActivation)
{
    MainWindow& f = startPage();
    const QString shown = field(f, "ChangeL")->text();
    ASSERT_FALSE(shown.isEmpty());
    // The field holds the focus since the window was activated: that
    // focus-in is no entry into the field, but typing still begins an edit.
    QFocusEvent activation(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(field(f, "ChangeL"), &activation);
    field(f, "ChangeL")->selectAll();
    QTest::keyClicks(field(f, "ChangeL"), QString::fromStdString((table.parent_path() / "Other").string()));
    prompts->answers = {platform::Answer::No};
    f.dictionariesPage().dictionaryPathLeft();
    EXPECT_EQ(prompts->lastText(), "Do you want to create a new categorization dictionary?");
    EXPECT_EQ(field(f, "ChangeL")->text(), shown);
    engine::Options o;
    f.controlsToOptions(o);
    EXPECT_EQ(o.ChangeL, shown.toStdString()); // what Close would save
    EXPECT_FALSE(fs::exists(table.parent_path() / "Other.CAT"));

    // An edit after an error goes on from the typed text: leaving again
    // still offers the file, and No still brings the first path back.
    field(f, "ChangeL")->selectAll();
    QTest::keyClicks(field(f, "ChangeL"), "notes.txt");
    f.dictionariesPage().dictionaryPathLeft();
    EXPECT_EQ(prompts->lastText(), "Invalid Extension - (.CAT)");
    QFocusEvent back(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(field(f, "ChangeL"), &back);
    QTest::keyClick(field(f, "ChangeL"), Qt::Key_End);
    QTest::keyClicks(field(f, "ChangeL"), ".cat");
    prompts->answers = {platform::Answer::No};
    f.dictionariesPage().dictionaryPathLeft();
    EXPECT_EQ(field(f, "ChangeL")->text(), shown);
}

TEST_F(DictionariesPageTest, DraggingAnEntryOntoACategoryMovesIt)
{
    MainWindow& f = startPage();
    f.show();
    checkBox(f, "DragDrop")->setChecked(true);
    QWidget* viewport = tree(f).viewport();
    const auto rowPoint = [&](const std::string& path) {
        const int row = tree(f).RowOfNode(tree(f).Items(item(f, path)));
        return QPoint(tree(f).CellLeft() + 40,
                      (row - tree(f).TopRow()) * tree(f).RowHeight() + tree(f).RowHeight() / 2);
    };
    const QPoint from = rowPoint("SERVICE\\STAFF (1)");
    const QPoint to = rowPoint("MEAL");
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(0, -10));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    EXPECT_EQ(readLines(cat), "MEAL\n\tFOOD (1)\n\tSTAFF (1)\nSERVICE");
    EXPECT_EQ(tree(f).SelectedNode().FullPath(), "MEAL\\STAFF (1)");
    EXPECT_TRUE(f.runControl().recountNeeded());
}

TEST_F(DictionariesPageTest, TheDictionaryBuilderGetsThePathAsOneArgument)
{
    MainWindow& f = startPage();
    f.dictionariesPage().advancedSuggestAction()->trigger();
    EXPECT_NE(prompts->lastText().find("Glossmith was not found"), std::string::npos) << prompts->lastText();

    // A builder that adds a category, and fails unless given exactly one argument.
    const fs::path builder = programFolder / "Glossmith";
    apptest::writeFile(builder, "#!/bin/sh\n[ $# -eq 1 ] || exit 2\nprintf 'DRINK\\r\\n\\tWINE (1)\\r\\n' >> \"$1\"\n");
    fs::permissions(builder, fs::perms::owner_all);
    f.dictionariesPage().advancedSuggestAction()->trigger();
    EXPECT_EQ(readLines(cat), "MEAL\n\tFOOD (1)\nSERVICE\n\tSTAFF (1)\nDRINK\n\tWINE (1)");
    EXPECT_EQ(tree(f).ItemCount(), 6);

    // A builder that fails is reported, and the tree stays as it was.
    apptest::writeFile(builder, "#!/bin/sh\nexit 3\n");
    const int shown = prompts->count("error");
    f.dictionariesPage().advancedSuggestAction()->trigger();
    EXPECT_EQ(prompts->count("error"), shown + 1);
    EXPECT_NE(prompts->lastText().find("error code 3"), std::string::npos) << prompts->lastText();
    EXPECT_EQ(tree(f).ItemCount(), 6);
}

// "Advanced..." starts the outside builder: the Suggest menu shows it only
// when the builder and its word file are both in the program folder.
TEST_F(DictionariesPageTest, AdvancedIsShownOnlyWithTheBuilderAndItsWordFile)
{
    MainWindow& f = startPage();
    f.show();
    QAction* advanced = f.dictionariesPage().advancedSuggestAction();
    // The word file lies in the language folder, shipped as "Proof"; a copy
    // may have renamed the folder to lower case.
    const struct {
        bool builder, words;
        const char* folder;
        bool shown;
    } cases[] = {{false, false, "Proof", false},
                 {true, false, "Proof", false},
                 {false, true, "Proof", false},
                 {true, true, "Proof", true},
                 {true, true, "proof", true}};
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove(programFolder / "Glossmith", ec);
        fs::remove_all(programFolder / "proof", ec);
        fs::remove_all(programFolder / "Proof", ec);
        if (c.builder) apptest::writeFile(programFolder / "Glossmith", "#!/bin/sh\n");
        if (c.words) {
            fs::create_directories(programFolder / c.folder);
            apptest::writeFile(programFolder / c.folder / "wweb16.wwd", "words");
        }
        button(f, "SuggestBtn")->click();
        EXPECT_EQ(advanced->isVisible(), c.shown) << c.builder << c.words << c.folder;
        EXPECT_TRUE(f.dictionariesPage().basicSuggestAction()->isVisible());
        f.dictionariesPage().suggestMenu()->close();
    }
}

// Allowing overlaps when the count asks is kept with the dictionary: the next
// session counts without asking again.
TEST_F(DictionariesPageTest, TheAnswerToTheOverlapQuestionIsKeptWithTheDictionary)
{
    apptest::writeFile(cat, "MEAL\r\n\tFOOD (1)\r\nSERVICE\r\n\tSTAFF (1)\r\n\tFOOD (1)\r\n");
    {
        MainWindow& f = startPage();
        EXPECT_FALSE(checkBox(f, "Overlap")->isChecked());
        prompts->answers.push_back(platform::Answer::Yes);
        counted(f, "FOOD");
        ASSERT_EQ(prompts->count("ask"), 1);
        EXPECT_TRUE(std::any_of(prompts->shown.begin(), prompts->shown.end(),
                                [](const auto& s) { return s.text.find("overlap(s)") != std::string::npos; }));
        EXPECT_TRUE(checkBox(f, "Overlap")->isChecked());
    }
    const std::string info = readLines(session::DictionaryInfo::nfoFileFor(cat));
    EXPECT_NE(info.find("Overlap=1"), std::string::npos) << info;

    MainWindow& again = startPage();
    EXPECT_TRUE(checkBox(again, "Overlap")->isChecked());
    counted(again, "FOOD");
    EXPECT_EQ(prompts->count("ask"), 1); // not asked again
}

} // namespace
