// The drag-and-drop dictionary editor on an offscreen main window: opened
// from the word grid's menu, rows dragged onto categories and the exclusion
// list, a step undone, OK writing the dictionary once (the Dictionaries
// page's undo takes it back) and a recount that sees the change; Cancel,
// the close box, errors while applying, the sources and the window's place.
#include "app/dictionary/DragDictDialog.h"
#include "app/common/ComboChoice.h"
#include "app/mainwindow/DragDictMainHost.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/DictionariesPage.h"
#include "engine/Settings.h"
#include "platform/IniFile.h"
#include "session/Session.h"
#include "tests/app/dictionary/DictionaryControls.h"
#include "tests/app/dictionary/DictionaryTestSupport.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <memory>

using app::MainWindow;

namespace {

using apptest::KwicControls;

namespace fs = std::filesystem;
using app::DragDictDialog;
using apptest::readLines;
using Words = std::vector<std::string>;

// The index of the Frequencies page in the main window's notebook.
constexpr int kFrequencies = 2;
// Each test's dictionary, with CRLF lines; tests that expect nothing written compare raw bytes
// against it.
constexpr const char* kSurveyDictionary = "MEAL\r\n\tFOOD (1)\r\nSERVICE\r\n\tSTAFF (1)\r\n";

class DragDictDialogTest : public apptest::MainFormTest {
protected:
    void SetUp() override
    {
        // The base fixture runs first because `table`, whose folder holds the survey files, comes
        // from it.
        MainFormTest::SetUp();
        cat = table.parent_path() / "SURVEY.CAT";
        exc = table.parent_path() / "SURVEY.EXC";
        apptest::writeFile(cat, kSurveyDictionary);
        apptest::writeFile(exc, "THE\r\nWAS\r\n");
        // The option file beside the table names the category and exclusion lists the main window
        // loads.
        apptest::writeFile(table.parent_path() / "SURVEY.OPT", "[Lexitrak]\r\nCategory List=" + cat.string() +
                                                                   "\r\nExclusion List=" + exc.string() + "\r\n");
    }

    // The main window with its long-lived forms, on the Frequencies page
    // showing `show` (0 all, 1 included, 2 leftover words).
    DragDictDialog& open(int show)
    {
        MainWindow& f = startFromHost();
        // The forms are built on the started main window; `forms->find` below relies on the drag
        // command having created its dialog there.
        forms = std::make_unique<app::ProgramForms>(f);
        f.Notebook->setCurrentIndex(kFrequencies);
        // The Show choice is set before showChange, which rebuilds the grid the drag command
        // reads.
        apptest::control<QComboBox>(f.frequenciesPage(), "Show")->setCurrentIndex(show);
        f.frequenciesPage().showChange();
        // The command is reached through the grid's context menu by object name, as a user would
        // reach it.
        auto* menu = f.frequenciesPage().grid().findChild<QMenu*>("wordGridMenu");
        EXPECT_NE(menu, nullptr);
        auto* drag = menu ? menu->findChild<QAction*>("DragWordBtn") : nullptr;
        EXPECT_NE(drag, nullptr);
        if (drag) drag->trigger();
        // A lookup by form name and a lookup by type must give the same dialog.
        auto* dialog = dynamic_cast<DragDictDialog*>(forms->find("DragDictDlg"));
        EXPECT_EQ(dialog, forms->formOf<DragDictDialog>());
        return *dialog;
    }

    // The frequency of a keyword after a recount ("" when it is not shown).
    std::string counted(const std::string& keyword)
    {
        MainWindow& f = *form;
        // Leaving the Frequencies page and coming back, with Show on included words, gives the
        // grid fresh counts.
        f.Notebook->setCurrentIndex(0);
        apptest::control<QComboBox>(f.frequenciesPage(), "Show")->setCurrentIndex(1);
        f.Notebook->setCurrentIndex(kFrequencies);
        f.frequenciesPage().showChange();
        const QAbstractItemModel* m = f.frequenciesPage().grid().model();
        // Looks up the keyword in column 0 and gives back column 1, trimmed of its padding.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString().toStdString() == keyword)
                return m->index(r, 1).data().toString().trimmed().toStdString();
        return {};
    }

    // Finds the dialog's child controls anew on each call.
    static apptest::DragDictControls controlsOf(const DragDictDialog& d) { return apptest::DragDictControls(d); }

    static Words shownWords(const DragDictDialog& d)
    {
        Words words;
        // shownCell takes the column first, then the row.
        for (int r = 0; r < d.shownRows(); ++r) words.push_back(d.shownCell(0, r));
        return words;
    }
    static bool shows(const DragDictDialog& d, const std::string& word)
    {
        const Words w = shownWords(d);
        return std::find(w.begin(), w.end(), word) != w.end();
    }

    // Drags the selected rows of the table onto the tree node at `path`, as
    // the window system delivers a drag: enter, move, drop.
    static void dragTo(DragDictDialog& d, const std::string& path)
    {
        // Searches the whole tree for the node with this full path; with duplicate paths, the last
        // match wins.
        const apptest::DragDictControls c(d);
        int item = 0;
        for (int i = 1; i <= c.categoryTree->ItemCount(); ++i)
            if (c.categoryTree->Items(i).FullPath() == path) item = i;
        ASSERT_GT(item, 0) << path;
        // The row is counted from the top visible row, because hit-testing works in viewport
        // coordinates.
        const int row = c.categoryTree->RowOfNode(c.categoryTree->Items(item)) - c.categoryTree->TopRow();
        // Aims 30 pixels in and halfway down that row.
        const QPoint at(30, row * c.categoryTree->RowHeight() + c.categoryTree->RowHeight() / 2);
        // Checks that hit-testing gives back the same node, so the drop cannot land on a
        // neighbour.
        ASSERT_EQ(c.categoryTree->GetItemAt(at.x(), at.y()), item);
        // The test owns the mime data, since sending the events does not pass ownership.
        std::unique_ptr<QMimeData> mime(c.wordGrid->model()->mimeData(c.wordGrid->selectionModel()->selectedIndexes()));
        QWidget* target = c.categoryTree->viewport();
        // Enter, move and drop go to the viewport in this order, because the move selects the
        // target node that the drop then uses.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        ASSERT_TRUE(move.isAccepted());
        EXPECT_EQ(c.categoryTree->SelectedItem(), item) << "the node under the pointer is selected";
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
    }

    // Gives scripted answers, file names and dialog handlers in place of real prompts, and records
    // what was shown.
    platform::ScopedScriptedPrompter prompts;
    std::unique_ptr<app::ProgramForms> forms;
    fs::path cat, exc;

    void TearDown() override
    {
        // The forms sit on the base fixture's main window, so they must go before it is torn down.
        forms.reset();
        MainFormTest::TearDown();
    }
};

TEST_F(DragDictDialogTest, WordsDraggedIntoCategoriesAndTheExclusionListAreWrittenOnceByOk)
{
    DragDictDialog& d = open(2); // the leftover words
    // The frequency of MEAL before the edit; counted() leaves the page on included words.
    const std::string before = counted("MEAL");
    // The page is put back on leftover words and the dialog opened again on that grid.
    form->Notebook->setCurrentIndex(kFrequencies);
    apptest::control<QComboBox>(form->frequenciesPage(), "Show")->setCurrentIndex(2);
    form->frequenciesPage().showChange();
    d.OpenFor(*form->frequenciesPage().grid().model(), DragDictDialog::LeftoverWords);
    ASSERT_TRUE(d.isVisible());
    // The source choice follows the list the dialog was opened for.
    EXPECT_EQ(controlsOf(d).sourceCombo->currentIndex(), 2);
    EXPECT_EQ(d.windowTitle(), "Drag and drop dictionary editor");
    // The exclusion list comes first, then the root with the top-level categories one tab in.
    EXPECT_EQ(controlsOf(d).categoryTree->Lines().ToVector(),
              (Words{"EXCLUSION LIST", "<ROOT>", "\tMEAL", "\tSERVICE"}));
    for (const char* w : {"GOOD", "WINE", "KIND", "SLOW", "COLD"}) EXPECT_TRUE(shows(d, w)) << w;
    EXPECT_FALSE(shows(d, "SERVICE")) << "a category name is never a row";
    EXPECT_FALSE(controlsOf(d).undoButton->isEnabled());
    // The window must paint to a non-empty image offscreen.
    EXPECT_FALSE(d.grab().toImage().isNull());

    // Two words onto MEAL, one onto the exclusion list, one by the move button.
    d.selectWords({"GOOD", "WINE"});
    dragTo(d, "<ROOT>\\MEAL");
    EXPECT_FALSE(shows(d, "GOOD"));
    EXPECT_FALSE(shows(d, "WINE"));
    EXPECT_TRUE(controlsOf(d).undoButton->isEnabled());
    const std::string hint = controlsOf(d).undoButton->toolTip().toStdString();
    // The two words may be listed in either order.
    EXPECT_TRUE(hint == "Undo WINE GOOD -> MEAL" || hint == "Undo GOOD WINE -> MEAL") << hint;
    d.selectWords({"KIND"});
    dragTo(d, "EXCLUSION LIST");
    d.selectWords({"SLOW"});
    ASSERT_TRUE(d.selectNode("<ROOT>"));
    controlsOf(d).moveButton->click();
    // Four steps are pending: GOOD, WINE, KIND and SLOW. None is written yet.
    EXPECT_EQ(d.PendingMoves.size(), 4u);
    EXPECT_EQ(controlsOf(d).undoButton->toolTip(), "Undo SLOW -> <ROOT>");

    // The last step undone: SLOW is back and current.
    controlsOf(d).undoButton->click();
    // Undo brings the word's row back and makes it the current row, and the hint moves to the step
    // before.
    EXPECT_TRUE(shows(d, "SLOW"));
    EXPECT_EQ(controlsOf(d).wordGrid->currentIndex().data().toString(), "SLOW");
    EXPECT_EQ(controlsOf(d).undoButton->toolTip(), "Undo KIND -> EXCLUSION LIST");
    // Still the raw original bytes: the steps are only pending until OK.
    EXPECT_EQ(apptest::readBytes(cat), kSurveyDictionary);

    // OK: one write of each file, the window closed, the results stale.
    controlsOf(d).okButton->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(prompts->count("error"), 0) << prompts->lastText();
    // GOOD and WINE are added after FOOD under MEAL with weight 1, and the CRLF file is read as
    // lines.
    EXPECT_EQ(readLines(cat), "MEAL\n\tFOOD (1)\n\tGOOD (1)\n\tWINE (1)\nSERVICE\n\tSTAFF (1)");
    // KIND takes its sorted place ahead of THE.
    EXPECT_EQ(readLines(exc), "KIND\nTHE\nWAS");
    EXPECT_TRUE(d.PendingMoves.empty());
    EXPECT_TRUE(form->recountButton->isEnabled());
    const std::string after = counted("MEAL");
    // GOOD and WINE now count toward MEAL, so its frequency must grow.
    EXPECT_GT(std::stoi(after), std::stoi(before)) << before << " -> " << after;

    // The Dictionaries page's undo takes the whole batch back.
    form->Notebook->setCurrentIndex(0);
    // The page's undo asks first; the scripted Yes confirms.
    prompts->answers.push_back(platform::Answer::Yes);
    apptest::control<QToolButton>(*form, "SpeedButton2")->click();
    // One undo restores the file as written before the whole batch.
    EXPECT_EQ(apptest::readBytes(cat), kSurveyDictionary);
}

TEST_F(DragDictDialogTest, CancelDropsTheMovesAndTheCloseBoxKeepsThem)
{
    DragDictDialog& d = open(2);
    d.selectWords({"GOOD"});
    dragTo(d, "<ROOT>\\SERVICE");
    // The close box only hides the window; unlike Cancel, it keeps the pending moves.
    d.close(); // the close box: hidden, the move kept
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.PendingMoves.size(), 1u);

    // Opened again from the grid: the row stays hidden, the steps go on.
    d.OpenFor(*form->frequenciesPage().grid().model(), DragDictDialog::LeftoverWords);
    EXPECT_FALSE(shows(d, "GOOD"));
    EXPECT_TRUE(controlsOf(d).undoButton->isEnabled());
    d.selectWords({"WINE"});
    dragTo(d, "<ROOT>\\MEAL");
    // Each line is the step number, the category and the word, separated by tabs; the numbering
    // carries on across the reopening.
    EXPECT_EQ(d.PendingMoves.Lines(), (Words{"1\tSERVICE\tGOOD", "2\tMEAL\tWINE"}));

    // Cancel drops every pending move and writes neither file.
    controlsOf(d).cancelButton->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.PendingMoves.empty());
    EXPECT_EQ(apptest::readBytes(cat), kSurveyDictionary);
    EXPECT_EQ(readLines(exc), "THE\nWAS");
}

TEST_F(DragDictDialogTest, AMoveThatCannotBeAppliedIsReportedAndKept)
{
    DragDictDialog& d = open(2);
    d.selectWords({"GOOD"});
    dragTo(d, "<ROOT>\\MEAL");
    d.selectWords({"KIND"});
    dragTo(d, "EXCLUSION LIST");
    // With the exclusion list name cleared, the KIND step cannot be applied.
    apptest::control<QLineEdit>(*form, "ExclusionL")->clear(); // no exclusion list any more

    controlsOf(d).okButton->click();
    // Steps that applied are written and removed; the failed one stays pending under its number,
    // and the window stays open.
    EXPECT_TRUE(d.isVisible()) << "the window stays open with what is left";
    EXPECT_EQ(prompts->count("error"), 1);
    EXPECT_NE(prompts->lastText().find("KIND"), std::string::npos) << prompts->lastText();
    EXPECT_EQ(d.PendingMoves.Lines(), (Words{"2\tEXCLUSION LIST\tKIND"}));
    // GOOD was still written, though another step in the same OK failed.
    EXPECT_EQ(readLines(cat), "MEAL\n\tFOOD (1)\n\tGOOD (1)\nSERVICE\n\tSTAFF (1)");
    // KIND stays hidden, since its move is still pending.
    EXPECT_FALSE(shows(d, "KIND"));
    EXPECT_TRUE(form->recountButton->isEnabled());
}

TEST_F(DragDictDialogTest, SourcesLocksAndTheDictionaryFileView)
{
    DragDictDialog& d = open(0);
    EXPECT_EQ(controlsOf(d).sourceCombo->currentIndex(), 0);

    // "Phrases": the program gives the editor its phrase finder, which runs on an empty grid.
    auto* items = qobject_cast<QStandardItemModel*>(controlsOf(d).sourceCombo->model());
    ASSERT_NE(items, nullptr);
    // With a phrase finder given, the Phrases source is enabled and its tooltip does not say it is
    // unavailable.
    EXPECT_TRUE(items->item(DragDictDialog::Phrases)->isEnabled());
    EXPECT_FALSE(items->item(DragDictDialog::Phrases)->toolTip().contains("not available", Qt::CaseInsensitive));
    int runs = 0;
    d.SetPhraseFinder([&] { ++runs; });
    EXPECT_TRUE(items->item(DragDictDialog::Phrases)->isEnabled());
    app::setCurrentChoice(*controlsOf(d).sourceCombo, DragDictDialog::Phrases);
    // Choosing Phrases calls the finder once.
    d.sourceChosen();
    EXPECT_EQ(runs, 1);

    // Another list of the word grid: the main window follows.
    app::setCurrentChoice(*controlsOf(d).sourceCombo, DragDictDialog::LeftoverWords);
    d.sourceChosen();
    // Choosing leftover words sets the main page's Show choice to match.
    EXPECT_EQ(apptest::control<QComboBox>(form->frequenciesPage(), "Show")->currentIndex(), 2);
    EXPECT_TRUE(shows(d, "WINE"));

    // The words of a dictionary file with their paths.
    const fs::path other = root / "OTHER.CAT";
    // Categories (FOOD, FRUIT) are not rows, so only APPLE, BREAD and SOFT DRINK are shown.
    apptest::writeFile(other, "FOOD\r\n\tFRUIT\r\n\t\tAPPLE (1)\r\n\tBREAD (2)\r\nSOFT DRINK (1)\r\n");
    // The answer to the file-name prompt that choosing the dictionary-file source opens.
    prompts->texts.push_back(other.string());
    app::setCurrentChoice(*controlsOf(d).sourceCombo, DragDictDialog::DictionaryFile);
    d.sourceChosen();
    ASSERT_EQ(d.shownRows(), 3);
    EXPECT_EQ(controlsOf(d).wordGrid->model()->headerData(1, Qt::Horizontal).toString(), "Path");
    EXPECT_EQ(d.shownCell(0, 0), "APPLE");
    EXPECT_EQ(d.shownCell(1, 0), " \\ FOOD \\ FRUIT");
    // SOFT DRINK sits at the top level, so its path cell is empty.
    EXPECT_EQ(d.shownCell(1, 2), "");
    // Sorted by path, the empty path comes first, which puts SOFT DRINK at row 0.
    controlsOf(d).wordGrid->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(d.shownCell(0, 0), "SOFT DRINK");

    // Twelve levels deep: every word keeps its whole path.
    const fs::path deep = root / "DEEP.CAT";
    std::string text, path;
    for (int level = 1; level <= 12; ++level) {
        text += std::string(level - 1, '\t') + "L" + std::to_string(level) + "\r\n";
        path += " \\ L" + std::to_string(level);
    }
    apptest::writeFile(deep, text + std::string(12, '\t') + "BOTTOM (1)\r\n");
    prompts->texts.push_back(deep.string());
    // With the source still on the dictionary file, choosing again asks for the next file name.
    d.sourceChosen();
    ASSERT_EQ(d.shownRows(), 1);
    EXPECT_EQ(d.shownCell(0, 0), "BOTTOM");
    EXPECT_EQ(d.shownCell(1, 0), path);
    prompts->texts.push_back(other.string());
    // Goes back to OTHER.CAT and sorts again, so that SOFT DRINK is at row 0 for the drag.
    d.sourceChosen();
    controlsOf(d).wordGrid->sortByColumn(1, Qt::AscendingOrder);

    // A phrase goes into the dictionary with "_" between its words.
    d.selectWords({"SOFT DRINK"});
    dragTo(d, "<ROOT>\\MEAL");
    controlsOf(d).okButton->click();
    EXPECT_EQ(readLines(cat), "MEAL\n\tFOOD (1)\n\tSOFT_DRINK (1)\nSERVICE\n\tSTAFF (1)");

    // Locks take their nodes away.
    form->dictionariesPage().info().locks.Exclusion = true;
    // Locking the exclusion list takes its node out of the tree on reload.
    d.loadDictionary();
    EXPECT_EQ(controlsOf(d).categoryTree->Lines().ToVector(), (Words{"<ROOT>", "\tMEAL", "\tSERVICE"}));
    form->dictionariesPage().info().locks.Inclusion = true;
    d.loadDictionary();
    // Locking the inclusion dictionary as well leaves the tree with no nodes.
    EXPECT_EQ(controlsOf(d).categoryTree->ItemCount(), 0);
}

TEST_F(DragDictDialogTest, KwicAddCategoryAndASubstitutionDictionary)
{
    // From here on, the word grid shows the leftover words.
    DragDictDialog& d = open(2);
    // KWIC of a leftover word: the page shows it from the leftover list.
    for (int r = 0; r < d.shownRows(); ++r)
        if (d.shownCell(0, r) == "WINE")
            controlsOf(d).wordGrid->setCurrentIndex(controlsOf(d).wordGrid->model()->index(r, 0));
    ASSERT_EQ(controlsOf(d).wordGrid->currentIndex().data().toString(), "WINE");
    // Switches to the notebook's page 4, the KWIC page, with its list on leftover words and one
    // line for WINE.
    controlsOf(d).kwicAction->trigger();
    EXPECT_EQ(form->Notebook->currentIndex(), 4);
    EXPECT_EQ(KwicControls(*form).list->currentIndex(), 1);
    EXPECT_EQ(KwicControls(*form).word->currentText(), "WINE");
    EXPECT_EQ(KwicControls(*form).grid->model()->rowCount(), 1);

    // A word of the dictionary-file view that is no leftover word is searched as the user's word.
    const fs::path other = root / "OTHER.CAT";
    // The lower-case "food" is no leftover word, so it is searched as the user's word, in upper
    // case.
    apptest::writeFile(other, "MEAL\r\n\tfood (1)\r\n");
    prompts->texts.push_back(other.string());
    app::setCurrentChoice(*controlsOf(d).sourceCombo, DragDictDialog::DictionaryFile);
    d.sourceChosen();
    ASSERT_EQ(d.shownRows(), 1);
    controlsOf(d).wordGrid->setCurrentIndex(controlsOf(d).wordGrid->model()->index(0, 0));
    controlsOf(d).kwicAction->trigger();
    EXPECT_EQ(KwicControls(*form).list->currentIndex(), 2);
    EXPECT_EQ(KwicControls(*form).userWord->text(), "FOOD");
    EXPECT_EQ(KwicControls(*form).grid->model()->rowCount(), 3);

    // Add: the add dialog, then the tree again.
    prompts->dialogs.push_back([this](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "ChangeToDlg");
        form->dictionariesPage().model().AddCategories("MEAL", "DESSERT");
        return 1;
    });
    controlsOf(d).addButton->click();
    EXPECT_EQ(prompts->count("dialog"), 1);
    // After the add, the tree reloads and shows DESSERT under MEAL.
    EXPECT_EQ(controlsOf(d).categoryTree->Lines().ToVector(),
              (Words{"EXCLUSION LIST", "<ROOT>", "\tMEAL", "\t\tDESSERT", "\tSERVICE"}));

    // A substitution dictionary named on the main window gives its categories.
    const fs::path sub = root / "SMALL.SUB";
    // Tab-separated word, category and weight; A appears twice but gives one category node.
    apptest::writeFile(sub, "A\tX\t1\r\nA\tY\t2\r\nB\tZ\t0.5\r\n");
    {
        // Blocks the line edit's signals so setting the name runs no handlers; only loadDictionary
        // rereads.
        const QSignalBlocker quiet(apptest::control<QLineEdit>(*form, "ChangeL"));
        apptest::control<QLineEdit>(*form, "ChangeL")->setText(QString::fromStdString(sub.string()));
    }
    d.loadDictionary();
    EXPECT_EQ(controlsOf(d).categoryTree->Lines().ToVector(), (Words{"EXCLUSION LIST", "<ROOT>", "\tA", "\tB"}));
}

TEST_F(DragDictDialogTest, TheWindowKeepsItsPlaceInTheConfigurationFile)
{
    DragDictDialog& d = open(0);
    d.setGeometry(50, 60, 500, 400);
    // Cancel stores the window's place in the configuration file.
    controlsOf(d).cancelButton->click();
    const platform::IniFile cfg(form->session().configFile());
    EXPECT_EQ(cfg.readInteger("DragDictDlg", "Width", 0), 500);
    EXPECT_EQ(cfg.readInteger("DragDictDlg", "Height", 0), 400);
    // State 0 is stored for a window that was not maximised.
    EXPECT_EQ(cfg.readInteger("DragDictDlg", "State", -1), 0);

    // A new window (the next run) takes it back.
    app::DragDictMainHost host(*form);
    // A window built like the next run's reads the stored size back when shown.
    DragDictDialog again(form->session(), host, form.get());
    again.show();
    EXPECT_EQ(again.size(), QSize(500, 400));
    EXPECT_FALSE(again.grab().toImage().isNull());
}

// The editor on its own: a session and a host of the test's own stand for
// the main window and its pages.
class TestDragDictHost : public app::DragDictHost {
public:
    std::string dictionaryName() const override { return dictionary; }
    // An empty exclusion list name; the tree below still shows the EXCLUSION LIST node.
    std::string exclusionListName() const override { return {}; }
    const session::DictionaryInfo& dictionaryInfo() override { return info; }
    session::DictionaryModel& dictionaryModel() override { return model; }
    session::EntryPolicy entryPolicy() override { return {}; }
    void keepExclusionUndoCopy() override {}
    void dictionaryWritten() override {}
    void addWordOrCategory() override { ++addCommands; }
    // Records each list requested, so the test can check which one the dialog asked for.
    const QAbstractItemModel& wordTable(session::FrequencyShow show) override
    {
        shown.push_back(show);
        return words;
    }
    const QAbstractItemModel& phraseTable() override { return words; }
    void showKwic(const std::string& word) override { kwic.push_back(word); }
    app::DefinitionsWindow* definitionsWindow() override { return nullptr; }
    bool viewDefinitions() const override { return false; }

    std::string dictionary;
    session::DictionaryInfo info;
    foundation::OutlineModel tree;
    engine::RunControl run;
    // A model with no save callbacks; this test writes nothing.
    session::DictionaryModel model{tree, info, run, {}};
    QStandardItemModel words;
    std::vector<session::FrequencyShow> shown;
    std::vector<std::string> kwic;
    int addCommands = 0;
};

TEST(DragDictDialogOnItsOwn, TakesItsDictionaryTablesAndCommandsFromItsHostAndItsPlaceFromTheSession)
{
    platform::ScopedScriptedPrompter prompts;
    const fs::path folder = testfiles::freshFolder();
    apptest::writeFile(folder / "SURVEY.CAT", kSurveyDictionary);
    engine::Settings settings(folder);
    engine::RunControl run;
    session::Session session(session::CommandLine{}, settings, run);
    // The window's place is stored in this file.
    session.setConfigFile(folder / "LEXITRAK.CFG");
    TestDragDictHost host;
    host.dictionary = (folder / "SURVEY.CAT").string();
    host.words.setHorizontalHeaderLabels({"Word", "Freq"});
    // MEAL is both a row here and a category in SURVEY.CAT.
    for (const char* w : {"WINE", "MEAL", "SLOW"}) host.words.appendRow({new QStandardItem(w), new QStandardItem("1")});

    // No parent window: everything comes from the session and the host.
    DragDictDialog d(session, host);
    const apptest::DragDictControls controls(d);
    d.OpenFor(host.words, DragDictDialog::AllWords);
    EXPECT_EQ(controls.categoryTree->Lines().ToVector(), (Words{"EXCLUSION LIST", "<ROOT>", "\tMEAL", "\tSERVICE"}));
    Words shown;
    for (int r = 0; r < d.shownRows(); ++r) shown.push_back(d.shownCell(0, r));
    EXPECT_EQ(shown, (Words{"WINE", "SLOW"})) << "a category's name is no word to move";

    app::setCurrentChoice(*controls.sourceCombo, DragDictDialog::LeftoverWords);
    d.sourceChosen();
    // Choosing leftover words asks the host for that table once.
    EXPECT_EQ(host.shown, (std::vector<session::FrequencyShow>{session::FrequencyShow::Leftover}));
    // Row 1 is SLOW, because MEAL was left out.
    controls.wordGrid->setCurrentIndex(controls.wordGrid->model()->index(1, 0));
    controls.kwicAction->trigger();
    EXPECT_EQ(host.kwic, (Words{"SLOW"}));
    controls.addButton->click();
    EXPECT_EQ(host.addCommands, 1);

    d.setGeometry(40, 50, 520, 340);
    controls.cancelButton->click();
    // The width is read back from the session's configuration file.
    EXPECT_EQ(platform::IniFile(session.configFile()).readInteger("DragDictDlg", "Width", 0), 520);
    // No prompt was shown during the whole run.
    EXPECT_TRUE(prompts->shown.empty());
}

TEST(DragDictMenus, TheWordGridsEditorCommandFollowsShowAndTheLocks)
{
    // One combination of page state and locks, with whether the drag command should be enabled.
    const struct {
        int show;
        bool forceInclude, active, lockInclusion, lockExclusion, enabled;
    } cases[] = {
        {0, false, true, false, false, true}, {1, false, true, false, false, false},
        {1, true, true, false, false, true},  {1, false, false, false, false, true},
        {2, false, true, true, false, true},  {2, false, true, true, true, false},
    };
    // Disabled only on the included list without force-include while active, and on leftover words
    // when both lists are locked.
    for (const auto& c : cases)
        EXPECT_EQ(app::WordGridDragEnabled(c.show, c.forceInclude, c.active, c.lockInclusion, c.lockExclusion),
                  c.enabled)
            << c.show << c.forceInclude << c.active << c.lockInclusion << c.lockExclusion;
}

} // namespace
