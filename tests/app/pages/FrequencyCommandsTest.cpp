// The commands of the word and crosstab grids on an offscreen main window:
// the menus' enable rules, to the dictionary (once per row, last row first),
// to the exclusion list, removal from the dictionary, Ctrl+Delete, the greyed
// sort choice, the definitions window; and the bottom bar's buttons.
#include "app/pages/FrequencyCommands.h"
#include "app/common/HelpWindow.h"
#include "app/dictionary/AddWordsDialog.h"
#include "app/dictionary/DefinitionsWindow.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/FrequencyModel.h"
#include "tests/app/dictionary/DictionaryControls.h"
#include "tests/app/dictionary/DictionaryTestSupport.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/CrosstabControls.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>

using app::MainWindow;

namespace {

namespace fs = std::filesystem;
using app::WordMenuEnables;
using app::WordMenuInput;
using Show = session::FrequencyShow;

TEST(FrequencyMenus, EnableRules)
{
    // Each row pairs one menu input with the enables expected for it; the fields of both are
    // brace-initialised in declaration order, so the comment on `out` gives the order of the five
    // expected flags.
    const struct {
        WordMenuInput in;
        WordMenuEnables out; // toDictionary, toExclusion, dragDrop, remove, kwic
    } rows[] = {
        // Leftover words, nothing locked: all but removal.
        {{false, false, Show::Leftover, false, true, false, 1}, {true, true, true, false, true}},
        // Included, a category name: removal, not "to the dictionary"; no
        // drag and drop while the dictionary decides what is included.
        {{false, false, Show::Included, false, true, true, 1}, {false, true, false, true, true}},
        // ... unless "Add words with:" is ticked.
        {{false, false, Show::Included, true, true, true, 1}, {false, true, true, true, true}},
        // All, a category name: both.
        {{false, false, Show::All, false, true, true, 1}, {true, true, true, true, true}},
        // Dictionary locked.
        {{true, false, Show::All, false, true, true, 1}, {false, true, true, false, true}},
        // Both locked: no drag and drop, no exclusion; two rows: no KWIC.
        {{true, true, Show::Leftover, false, true, false, 2}, {false, false, false, false, false}},
    };
    // The streamed show value and selected-row count name the failing row, since the expectation
    // itself prints only the two structs.
    for (const auto& r : rows)
        EXPECT_EQ(app::WordMenuState(r.in), r.out) << static_cast<int>(r.in.show) << r.in.selectedRows;

    // Crosstab: "add" shows with "Add words with:" or without categorisation.
    EXPECT_EQ(app::CrossMenuState(false, false, false, true), (app::CrossMenuEnables{false, true, true, true, true}));
    // Compared with the row above, only the third flag changes, and it turns on the first enable.
    EXPECT_EQ(app::CrossMenuState(false, false, true, true), (app::CrossMenuEnables{true, true, true, true, true}));
    // With the first two flags set and the last two cleared, only the first enable stays on.
    EXPECT_EQ(app::CrossMenuState(true, true, false, false), (app::CrossMenuEnables{true, false, false, false, false}));
}

// Builds on MainFormTest and, before any window starts, writes a category list, an exclusion list
// and an options file naming both beside the test table. Each test then opens the main window
// through `frequencies`, selects grid rows with `select` and scripts answers and dialogs through
// `prompts`.
class FrequencyCommandsTest : public apptest::MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // Both lists sit in the table's folder; the options file written below refers to them by
        // full path.
        cat = table.parent_path() / "SURVEY.CAT";
        exc = table.parent_path() / "SURVEY.EXC";
        // Category names start a line and their entries follow tab-indented, so MEAL holds FOOD
        // and WINE and SERVICE holds STAFF; lines end in CRLF.
        apptest::writeFile(cat, "MEAL\r\n\tFOOD (1)\r\n\tWINE\r\nSERVICE\r\n\tSTAFF (1)\r\n");
        apptest::writeFile(exc, "THE\r\nWAS\r\n");
        // The options file lives in the same folder and points the session at the two lists above
        // through its Category List and Exclusion List keys.
        apptest::writeFile(table.parent_path() / "SURVEY.OPT", "[Lexitrak]\r\nCategory List=" + cat.string() +
                                                                   "\r\nExclusion List=" + exc.string() + "\r\n");
    }

    // Starts the main window, switches the notebook to index 2 and sets the Show combo. It then
    // calls `showChange` so the grid is filled for that choice; the tests use 0 for All, 1 for
    // Included and 2 for Leftover.
    MainWindow& frequencies(int show)
    {
        MainWindow& f = startFromHost();
        f.Notebook->setCurrentIndex(2);
        apptest::control<QComboBox>(f.frequenciesPage(), "Show")->setCurrentIndex(show);
        f.frequenciesPage().showChange();
        return f;
    }
    // Reads the word of every grid row from the page's model, in grid order, so a test can compare
    // the grid before and after a command.
    static std::vector<std::string> words(MainWindow& f)
    {
        std::vector<std::string> out;
        for (int r = 0; r < f.frequenciesPage().grid().model()->rowCount(); ++r)
            out.push_back(f.frequenciesPage().model().word(r));
        return out;
    }
    // Gives the row index of `word`, or -1 when the grid no longer shows it. For example, -1 after
    // a removal.
    static int rowOf(MainWindow& f, const std::string& word)
    {
        const auto w = words(f);
        const auto it = std::find(w.begin(), w.end(), word);
        return it == w.end() ? -1 : static_cast<int>(it - w.begin());
    }
    // Needs at least one row, since `front()` is read. The current index is set to the first row
    // with NoUpdate, so it is not selected by itself; each listed row is then selected whole.
    static void select(MainWindow& f, std::vector<int> rows)
    {
        f.frequenciesPage().grid().clearSelection();
        f.frequenciesPage().grid().selectionModel()->setCurrentIndex(
            f.frequenciesPage().grid().model()->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
        for (const int r : rows)
            f.frequenciesPage().grid().selectionModel()->select(f.frequenciesPage().grid().model()->index(r, 0),
                                                                QItemSelectionModel::Select |
                                                                    QItemSelectionModel::Rows);
    }

    // Queued dialog callbacks and answers are consumed in order as the window prompts. The tests
    // also read its per-kind counts and the last prompt text.
    platform::ScopedScriptedPrompter prompts;
    fs::path cat, exc;
};

// The three queued dialogs run add, cancel, add. Because rows are taken last first, row 2 and row
// 0 are added to MEAL, while row 1 is cancelled and stays.
TEST_F(FrequencyCommandsTest, ToTheDictionaryOncePerRowLastRowFirst)
{
    MainWindow& f = frequencies(2); // Leftover
    const std::vector<std::string> before = words(f);
    ASSERT_GE(before.size(), 3u);
    select(f, {0, 1, 2});
    app::AddWordsDialog& dialog = f.dictionariesPage().changeToDlg();
    const apptest::AddWordsControls controls(dialog);
    std::vector<std::string> shown;
    // Records the word the Add Words dialog offers, files it under MEAL and confirms with OK; the
    // return value is what the prompter reports as the dialog's result.
    const auto add = [&](QDialog&) {
        shown.push_back(controls.FromStr->text().toStdString());
        EXPECT_TRUE(dialog.selectCategory("MEAL"));
        controls.OKBtn->click();
        return 1;
    };
    prompts->dialogs.push_back(add);
    prompts->dialogs.push_back([&](QDialog&) {
        shown.push_back(controls.FromStr->text().toStdString());
        return 2; // cancelled: its row stays
    });
    prompts->dialogs.push_back(add);
    // Popping the menu up computes its enables, so the action is checked only after this call.
    f.frequenciesPage().commands().PopupMenu1Popup();
    ASSERT_TRUE(apptest::control<QAction>(*apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu"),
                                          "ToSubstitutionList")
                    ->isEnabled());
    apptest::control<QAction>(*apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu"),
                              "ToSubstitutionList")
        ->trigger();

    // The dialog order proves the rows run from the end. Removing row 2 first never shifts rows 0
    // and 1, which still wait their turn.
    EXPECT_EQ(shown, (std::vector<std::string>{before[2], before[1], before[0]}));
    // Two of three rows were added and left the Leftover view; the cancelled one stays, so it
    // moves up to row 0.
    EXPECT_EQ(words(f).size(), before.size() - 2);
    EXPECT_EQ(f.frequenciesPage().model().word(0), before[1]);
    const std::string file = apptest::readLines(cat);
    EXPECT_NE(file.find("\t" + before[0]), std::string::npos) << file;
    EXPECT_NE(file.find("\t" + before[2]), std::string::npos) << file;
    EXPECT_EQ(file.find("\t" + before[1] + "\r"), std::string::npos) << file;
    // After the dictionary changes, the test expects the recount button enabled and the grid drawn
    // in italic.
    EXPECT_TRUE(f.recountButton->isEnabled());
    EXPECT_TRUE(f.frequenciesPage().grid().font().italic());
}

// Under All, the word stays in the grid even though it is written to the exclusion file; under
// Leftover, its row goes.
TEST_F(FrequencyCommandsTest, ToTheExclusionListRemovesRowsOnlyOfLeftoverWords)
{
    MainWindow& f = frequencies(0); // All
    const std::vector<std::string> all = words(f);
    select(f, {0});
    apptest::control<QAction>(*apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu"), "ToRemoveList")
        ->trigger();
    // Same rows as before, yet the exclusion file gained the word, so writing and row removal
    // depend on different conditions.
    EXPECT_EQ(words(f), all);
    EXPECT_NE(apptest::readLines(exc).find(all[0]), std::string::npos);

    // Switching to Leftover and calling `showChange` refills the grid before the second selection.
    apptest::control<QComboBox>(f.frequenciesPage(), "Show")->setCurrentIndex(2);
    f.frequenciesPage().showChange();
    const std::vector<std::string> leftover = words(f);
    select(f, {1});
    apptest::control<QAction>(*apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu"), "ToRemoveList")
        ->trigger();
    EXPECT_EQ(words(f).size(), leftover.size() - 1);
    EXPECT_EQ(rowOf(f, leftover[1]), -1);
    EXPECT_NE(apptest::readLines(exc).find(leftover[1]), std::string::npos);
}

TEST_F(FrequencyCommandsTest, RemoveFromCategorizationAndCtrlDelete)
{
    // Under Included, `Remove` is enabled but "to the dictionary" is not, matching the second row
    // of EnableRules.
    MainWindow& f = frequencies(1); // Included: the categories
    const int meal = rowOf(f, "MEAL");
    ASSERT_GE(meal, 0);
    select(f, {meal});
    f.frequenciesPage().commands().PopupMenu1Popup();
    EXPECT_TRUE(
        apptest::control<QAction>(*apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu"), "Remove")
            ->isEnabled());
    EXPECT_FALSE(apptest::control<QAction>(*apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu"),
                                           "ToSubstitutionList")
                     ->isEnabled()); // a category name while Included
    // A category goes with its entries only after the Dictionaries page's question.
    const std::string before = apptest::readLines(cat);
    // The first No answer must leave both the grid row and the category file untouched. The Yes
    // answer that follows removes MEAL together with FOOD and WINE, while SERVICE and STAFF stay.
    prompts->answers.push_back(platform::Answer::No);
    apptest::control<QAction>(*apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu"), "Remove")
        ->trigger();
    EXPECT_EQ(prompts->lastText(), "Are you sure you want to delete this category?");
    EXPECT_EQ(rowOf(f, "MEAL"), meal);
    EXPECT_EQ(apptest::readLines(cat), before);
    prompts->answers.push_back(platform::Answer::Yes);
    apptest::control<QAction>(*apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu"), "Remove")
        ->trigger();
    // Each trigger asked exactly once, so the count is 2 after one No and one Yes.
    EXPECT_EQ(prompts->count("confirm"), 2);
    EXPECT_EQ(rowOf(f, "MEAL"), -1);
    const std::string file = apptest::readLines(cat);
    EXPECT_EQ(file.find("MEAL"), std::string::npos) << file;
    EXPECT_EQ(file.find("WINE"), std::string::npos) << file; // with everything under it
    EXPECT_NE(file.find("STAFF"), std::string::npos) << file;

    // Ctrl+Delete takes the keyword out of the list in memory, only while Included shows.
    QKeyEvent ctrlDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    const int service = rowOf(f, "SERVICE");
    ASSERT_GE(service, 0);
    select(f, {service});
    // The combo is changed without calling `showChange`, so the grid still lists Included rows.
    // The key is still handled, yet the keyword stays, so the key checks the Show choice rather
    // than the rows shown.
    apptest::control<QComboBox>(f.frequenciesPage(), "Show")->setCurrentIndex(0);
    EXPECT_TRUE(f.frequenciesPage().commands().WordGridKeyDown(ctrlDelete));
    EXPECT_GE(f.session().counter()->KeywordList.IndexOf("SERVICE"), 0);
    apptest::control<QComboBox>(f.frequenciesPage(), "Show")->setCurrentIndex(1);
    f.frequenciesPage().showChange();
    const int serviceIncluded = rowOf(f, "SERVICE");
    select(f, {serviceIncluded});
    // With Included shown, the keyword leaves the counter's in-memory KeywordList and the grid,
    // while the category file keeps it.
    EXPECT_TRUE(f.frequenciesPage().commands().WordGridKeyDown(ctrlDelete));
    EXPECT_LT(f.session().counter()->KeywordList.IndexOf("SERVICE"), 0);
    EXPECT_EQ(rowOf(f, "SERVICE"), -1);
    EXPECT_NE(apptest::readLines(cat).find("SERVICE"), std::string::npos); // the file is unchanged

    // The refilled table keeps a current row where SERVICE was: a second
    // Ctrl+Delete, without a new click, takes that keyword out too.
    const QModelIndex next = f.frequenciesPage().grid().currentIndex();
    ASSERT_TRUE(next.isValid());
    // The current row stays at SERVICE's old index, clamped to the last row. For example, if
    // SERVICE was row 2 of 3, the refilled grid has 2 rows and row 1 becomes current.
    EXPECT_EQ(next.row(), std::min(serviceIncluded, f.frequenciesPage().grid().model()->rowCount() - 1));
    EXPECT_TRUE(f.frequenciesPage().grid().selectionModel()->isRowSelected(next.row(), {}));
    // The cell text is trimmed before it is looked up in KeywordList.
    const std::string word = next.data().toString().trimmed().toStdString();
    ASSERT_GE(f.session().counter()->KeywordList.IndexOf(word), 0) << word;
    EXPECT_TRUE(f.frequenciesPage().commands().WordGridKeyDown(ctrlDelete));
    EXPECT_LT(f.session().counter()->KeywordList.IndexOf(word), 0) << word;
}

TEST_F(FrequencyCommandsTest, HeaderSortGreysTheSortChoiceAndDefinitionsFollowTheRow)
{
    // Sorting by column 1 through the header greys the sort-order choice. Each row's column-1
    // value, read as a number, must be no smaller than the next row's, and the current row returns
    // to 0.
    MainWindow& f = frequencies(2);
    // The bound forms live for the whole test, so the definitions window can be found by name
    // under the main window.
    const app::ProgramForms forms(f);
    f.frequenciesPage().sortByColumn(1);
    EXPECT_TRUE(f.frequenciesPage().orderGreyed());
    const auto sorted = words(f);
    for (std::size_t r = 1; r < sorted.size(); ++r)
        EXPECT_GE(f.frequenciesPage().grid().model()->index(int(r) - 1, 1).data().toString().toDouble(),
                  f.frequenciesPage().grid().model()->index(int(r), 1).data().toString().toDouble());
    EXPECT_EQ(f.frequenciesPage().grid().currentIndex().row(), 0);
    // Opening the sort-order drop-down clears the grey again.
    f.frequenciesPage().sortOrderDroppedDown();
    EXPECT_FALSE(f.frequenciesPage().orderGreyed());

    // With ViewDef ticked, selecting a cell shows the definitions window titled with that row's
    // word; once unticked, the next selection hides it.
    apptest::control<QCheckBox>(f, "ViewDef")->setChecked(true);
    f.frequenciesPage().commands().WordGridSelectCell(0);
    auto* window = f.findChild<app::DefinitionsWindow*>("DefWindow");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().contains(QString::fromStdString(words(f)[0])))
        << window->windowTitle().toStdString();
    apptest::control<QCheckBox>(f, "ViewDef")->setChecked(false);
    f.frequenciesPage().commands().WordGridSelectCell(0);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FrequencyCommandsTest, CrosstabMenuAndTheMenusArePainted)
{
    // PopupMenu2Popup recomputes the crosstab menu. Before the Crosstab page has been visited
    // there are no crosstab rows, so the row commands stay disabled.
    MainWindow& f = frequencies(1);
    const app::ProgramForms forms(f);
    f.frequenciesPage().commands().PopupMenu2Popup();
    EXPECT_FALSE(apptest::control<QAction>(*apptest::control<QMenu>(f, "crosstabMenu"), "crosstabToDictionary")
                     ->isVisible()); // categorisation decides
    // No crosstab yet: no row for the row commands.
    EXPECT_FALSE(
        apptest::control<QAction>(*apptest::control<QMenu>(f, "crosstabMenu"), "crosstabToExclusionList")->isEnabled());
    EXPECT_FALSE(
        apptest::control<QAction>(*apptest::control<QMenu>(f, "crosstabMenu"), "ChartSelectedRows")->isEnabled());
    EXPECT_FALSE(apptest::control<QAction>(*apptest::control<QMenu>(f, "crosstabMenu"), "CrossKwic")->isEnabled());
    // With the inclusion lock set, removal from the dictionary is disabled. The lock is cleared
    // again so that the later removal steps can run.
    f.dictionariesPage().info().locks.Inclusion = true;
    f.frequenciesPage().commands().PopupMenu2Popup();
    EXPECT_FALSE(apptest::control<QAction>(*apptest::control<QMenu>(f, "crosstabMenu"), "crosstabRemoveFromDictionary")
                     ->isEnabled());
    f.dictionariesPage().info().locks.Inclusion = false;

    // On the Crosstab page: to the exclusion list takes the rows out of the grid;
    // removal really takes the keyword out of the dictionary.
    f.Notebook->setCurrentIndex(3);
    QAbstractItemModel* cross = apptest::crosstab(f).grid()->model();
    std::vector<std::string> keywords;
    for (int r = 0; r < cross->rowCount(); ++r) keywords.push_back(cross->index(r, 0).data().toString().toStdString());
    ASSERT_GE(keywords.size(), 2u) << "crosstab rows";
    const auto crossRow = [&](const std::string& k) {
        for (int r = 0; r < cross->rowCount(); ++r)
            if (cross->index(r, 0).data().toString().toStdString() == k) return r;
        return -1;
    };
    f.frequenciesPage().commands().PopupMenu2Popup();
    EXPECT_TRUE(
        apptest::control<QAction>(*apptest::control<QMenu>(f, "crosstabMenu"), "crosstabToExclusionList")->isEnabled());
    EXPECT_TRUE(
        apptest::control<QAction>(*apptest::control<QMenu>(f, "crosstabMenu"), "ChartSelectedRows")->isEnabled());
    // ClearAndSelect with Rows makes the given row the only selected row and the current one.
    const auto pick = [&](int row) {
        apptest::crosstab(f).grid()->selectionModel()->setCurrentIndex(
            cross->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    // "Chart selected rows" charts them in the chart window.
    pick(crossRow("MEAL"));
    // The chart dialog counts as shown if it is either visible or was run through the prompter, so
    // the count is taken before the trigger.
    const int shown = prompts->count("dialog");
    apptest::control<QAction>(*apptest::control<QMenu>(f, "crosstabMenu"), "ChartSelectedRows")->trigger();
    auto* chart = f.findChild<QDialog*>("GraphDlg");
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible() || prompts->count("dialog") > shown);
    EXPECT_EQ(prompts->count("information"), 0);
    // Removing a category row takes its entries too: asked first, as on the
    // Dictionaries page; No keeps everything.
    const std::string before = apptest::readLines(cat);
    // No comes first and must leave the category file unchanged. Yes then removes MEAL with its
    // entries, so the file reads only SERVICE and STAFF.
    for (const platform::Answer answer : {platform::Answer::No, platform::Answer::Yes}) {
        const int asked = prompts->count("confirm");
        prompts->answers.push_back(answer);
        pick(crossRow("MEAL"));
        apptest::control<QAction>(*apptest::control<QMenu>(f, "crosstabMenu"), "crosstabRemoveFromDictionary")
            ->trigger();
        EXPECT_EQ(prompts->count("confirm"), asked + 1);
        EXPECT_EQ(prompts->lastText(), "Are you sure you want to delete this category?");
        EXPECT_EQ(apptest::readLines(cat), answer == platform::Answer::No ? before : "SERVICE\n\tSTAFF (1)");
    }
    EXPECT_EQ(prompts->count("information"), 0);
    pick(crossRow("SERVICE"));
    // The exclusion command removes SERVICE's row from the crosstab and writes SERVICE to the
    // exclusion file.
    apptest::control<QAction>(*apptest::control<QMenu>(f, "crosstabMenu"), "crosstabToExclusionList")->trigger();
    EXPECT_EQ(cross->rowCount(), static_cast<int>(keywords.size()) - 1);
    EXPECT_EQ(crossRow("SERVICE"), -1);
    EXPECT_NE(apptest::readLines(exc).find("SERVICE"), std::string::npos);
    // Sorting again keeps the count one short, so the removed row does not return.
    cross->sort(0, Qt::DescendingOrder); // the rows left sort as before
    EXPECT_EQ(cross->rowCount(), static_cast<int>(keywords.size()) - 1);
    EXPECT_TRUE(apptest::crosstab(f).grid()->font().italic());

    // The window is shown so that the menus can be grabbed as painted images.
    f.show();
    f.frequenciesPage().commands().PopupMenu1Popup();
    EXPECT_FALSE(apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu")->grab().toImage().isNull());
    // "List" on the Frequencies page opens the word grid's menu below itself.
    f.Notebook->setCurrentIndex(1);
    ASSERT_TRUE(apptest::control<QToolButton>(f.frequenciesPage(), "listButton")->isEnabled());
    apptest::control<QToolButton>(f.frequenciesPage(), "listButton")->click();
    EXPECT_TRUE(apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu")->isVisible());
    // The menu's top edge must be at or below the button's bottom edge, with both positions in
    // global coordinates.
    EXPECT_GE(apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu")->pos().y(),
              apptest::control<QToolButton>(f.frequenciesPage(), "listButton")
                  ->mapToGlobal(QPoint(0, apptest::control<QToolButton>(f.frequenciesPage(), "listButton")->height()))
                  .y());
    apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu")->close();
    EXPECT_FALSE(apptest::control<QMenu>(f, "crosstabMenu")->grab().toImage().isNull());
}

// The bound forms are destroyed in the inner scope while the window lives on. Afterwards, sending
// a word to the exclusion list must still write it, even though the command reads the options of
// the bound windows.
TEST_F(FrequencyCommandsTest, TheFormsFreedBeforeTheMainWindowLeaveNoOptionsReader)
{
    MainWindow& f = frequencies(2);
    {
        const app::ProgramForms forms(f);
    }
    const std::string word = f.frequenciesPage().model().word(0);
    select(f, {0});
    apptest::control<QAction>(*apptest::control<QMenu>(f.frequenciesPage().grid(), "wordGridMenu"), "ToRemoveList")
        ->trigger(); // reads the options of every bound window
    EXPECT_NE(apptest::readLines(exc).find(word), std::string::npos);
}

TEST_F(FrequencyCommandsTest, BottomBarButtonsOpenTheirWindows)
{
    // Each button click consumes one queued callback. The callback records the dialog's class,
    // checks that it paints, and returns 2, the same value used for the cancelled dialog earlier.
    MainWindow& f = frequencies(1);
    const app::ProgramForms forms(f);
    std::vector<std::string> opened;
    const auto record = [&](QDialog& d) {
        opened.push_back(d.metaObject()->className());
        EXPECT_FALSE(d.grab().toImage().isNull());
        return 2;
    };
    for (QPushButton* b : {f.editTextButton, f.filterButton, f.exportButton}) {
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        prompts->dialogs.push_back(record);
        b->click();
    }
    // The class names must arrive in the order the buttons were clicked.
    EXPECT_EQ(opened, (std::vector<std::string>{"app::FieldEditor", "app::CaseFilterDialog", "app::ExportDialog"}));

    // Help on the Crosstab page: its own context.
    const fs::path folder = platform::folders::programFolder();
    platform::folders::setProgramFolder(LEXITRAK_PROGRAM_DIR);
    struct Back {
        fs::path folder;
        ~Back() { platform::folders::setProgramFolder(folder); }
    } back{folder};
    f.show();
    f.Notebook->setCurrentIndex(3);
    f.helpButton->click();
    auto* help = f.findChild<app::HelpWindow*>("HelpWindow");
    ASSERT_NE(help, nullptr);
    auto* browser = help->findChild<QTextBrowser*>("Browser");
    ASSERT_NE(browser, nullptr);
    // On the Crosstab page, the help browser opens at fragment context-8.
    EXPECT_EQ(browser->source().fragment(), "context-8");
}

} // namespace
