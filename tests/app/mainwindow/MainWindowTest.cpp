/*
 * Drives the main window as the host would start it and checks what it shows and does. The
 * fixture's start() makes fresh settings, then runs the first activation and paint. The tests
 * cover the pages and controls, how the host's parameters shape the crosstab and KWIC controls,
 * how a bad start ends through onHalt, and how options, dictionaries and help are read and
 * written. Prompts go to a scripted prompter and help URLs to HelpCapture, so nothing waits on a
 * user. The last tests build ProgramForms on the window and check how its dialogs are found and
 * how their settings bindings end with them.
 */
#include "app/cluster/DendrogramWindow.h"
#include "app/common/Help.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/DictionariesPage.h"
#include "common/TestFiles.h"
#include "platform/IniFile.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/CrosstabControls.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/OutlineControl.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <iterator>

using app::MainWindow;

namespace {

using apptest::KwicControls;

namespace fs = std::filesystem;
using apptest::MainFormTest;
using Items = std::vector<std::string>;

// Gives the entry texts of a combo box in order, so a whole list is compared in one expectation;
// an empty box gives an empty vector.
Items items(const QComboBox* c)
{
    Items all;
    for (int i = 0; i < c->count(); ++i) all.push_back(c->itemText(i).toStdString());
    return all;
}

// Gives the horizontal header texts of the view's model column by column; a blank header comes
// back as an empty string, as with two of the KWIC grid's columns.
Items headers(const QAbstractItemView* grid)
{
    Items all;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        all.push_back(grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    return all;
}

// Remembers the URLs the help would open; the help is the one laid out
// beside the built program.
struct HelpCapture {
    // The URLs the help asked to open, in the order asked.
    std::vector<QUrl> opened;
    // The opener in place before this capture, put back by the destructor.
    app::UrlOpener previous;
    // Read in the member initializer, before the constructor body changes the folder, so the
    // destructor can restore the folder the test began with.
    fs::path previousFolder = platform::folders::programFolder();
    HelpCapture()
    {
        // The help file is looked up in the program folder, so it must point at the built
        // program's folder for any help to be found.
        platform::folders::setProgramFolder(LEXITRAK_PROGRAM_DIR);
        // setUrlOpener hands back the opener it replaces; the new one only records the URL and
        // reports success, so no browser is started.
        previous = app::setUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    ~HelpCapture()
    {
        // Restores the opener and the folder even when the test moved the folder after
        // construction, as Help.MissingHelpFileIsReported does.
        app::setUrlOpener(std::move(previous));
        platform::folders::setProgramFolder(previousFolder);
    }
};

TEST_F(MainFormTest, PagesAndCommandsCarryTheirNamesAndCaptions)
{
    MainWindow& f = startFromHost();
    const Items pages = {"&Dictionaries",        "&Options",     "&Frequencies", "C&rosstab",
                         "&Key-Word-In-Context", "Phrase Finder"};
    // Six pages; later tests switch by index, with 1 the options, 2 the frequencies and 3 the
    // crosstab page.
    ASSERT_EQ(f.Notebook->count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.Notebook->tabText(i).toStdString(), pages[std::size_t(i)]);
    const QTabWidget* optionTabs = apptest::control<QTabWidget>(f.optionsPage(), "tabs");
    ASSERT_EQ(optionTabs->count(), 3);
    EXPECT_EQ(optionTabs->tabText(1), "Speller/Thesaurus");
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"closeWithOutputButton", "&Close"}, {"Recount", "Recount"}, {"SaveBtn", "Export"},
                   {"cancelRunButton", "Cancel"},       {"helpButton", "Help"}, {"EditBtn", "Edit"},
                   {"FilterButton", "Filter"},          {"StopButton", "Stop"}};
    // ASSERT_NE stops at the first missing button, since reading its caption would go through a
    // null pointer.
    for (const auto& b : buttons) {
        auto* w = f.findChild<QPushButton*>(b.name);
        ASSERT_NE(w, nullptr) << b.name;
        EXPECT_EQ(w->text().toStdString(), b.caption);
    }
    for (const char* name : {"SubstitutionActive", "ExclusionActive", "InBraces", "InBracket", "IgnoreBracket",
                             "CaseSensitive", "CrossInfo", "UncodedInfo", "ViewText", "ExcludeCName", "ForceInclude"})
        EXPECT_NE(f.findChild<QCheckBox*>(name), nullptr) << name;
    EXPECT_EQ(apptest::control<QCheckBox>(f, "UncodedInfo")->text(), "Don't process uncoded words ");
    EXPECT_EQ(apptest::control<QLineEdit>(f, "ValidChar2")->text(), "_-'"); // the options' default
    // isVisibleTo(&f) is used because the window is never shown: it tells whether the bar and
    // button would show if the window did.
    EXPECT_FALSE(f.stopButton->isVisibleTo(&f));
    EXPECT_FALSE(f.progressBar->isVisibleTo(&f));
    EXPECT_EQ(f.windowTitle(), "Lexitrak v4.0.13b - SURVEY.DBF");
    // No case filter here, so all four rows of SURVEY.DBF are counted as in use.
    EXPECT_EQ(f.recordStatusLabel->text(), "4/4 records");
    // -1 is the fixture's starting value, so a good start never calls onHalt.
    EXPECT_EQ(haltCode, -1);
}

TEST_F(MainFormTest, StartUpOnTwoTextFieldsAndOneVariable)
{
    MainWindow& f = startFromHost();
    EXPECT_EQ(f.session().textFieldCount(), 2);
    EXPECT_EQ(f.session().crosstabVariableCount(), 1);
    // GROUP from the command line sits between the two fixed entries and "<variables>", and index
    // 2 selects it as the first crossing.
    EXPECT_EQ(items(apptest::crosstab(f).crossWith()),
              (Items{"<other keywords>", "<cases number>", "GROUP", "<variables>"}));
    EXPECT_EQ(apptest::crosstab(f).crossWith()->currentIndex(), 2);
    // Chart and the heat map open on a variable's columns.
    EXPECT_TRUE(apptest::crosstab(f).chartButton()->isEnabled());
    EXPECT_TRUE(apptest::crosstab(f).heatMapButton()->isEnabled());

    // Besides the record, before, keyword and after columns, the grid gets one column for GROUP
    // and one headed VARIABLE.
    EXPECT_EQ(headers(KwicControls(f).grid), (Items{"RECNO", "", "KEYWORD", "", "GROUP", "VARIABLE"}));
    EXPECT_EQ(KwicControls(f).grid->columnWidth(0), 46);
    // A variable column keeps a floor width and also grows to its header's pixel width, so both
    // bounds are checked.
    EXPECT_GE(KwicControls(f).grid->columnWidth(4), 45); // and as wide as its header
    EXPECT_GE(KwicControls(f).grid->columnWidth(4), KwicControls(f).grid->fontMetrics().horizontalAdvance("GROUP"));
    EXPECT_GE(KwicControls(f).grid->columnWidth(5), 57); // and as wide as its header
    EXPECT_GE(KwicControls(f).grid->columnWidth(5), KwicControls(f).grid->fontMetrics().horizontalAdvance("VARIABLE"));
    // Each of the two extra columns adds a "Keyword & X" and an "X & Keyword" sort: seven entries
    // here, against three with one text field and no variable.
    EXPECT_EQ(items(KwicControls(f).sort),
              (Items{"Case number", "Keyword & Before", "Keyword & After", "Keyword & GROUP", "Keyword & VARIABLE",
                     "GROUP & Keyword", "VARIABLE & Keyword"}));
    EXPECT_EQ(f.frequenciesPage().grid().columnWidth(0), 125);
    EXPECT_EQ(items(apptest::control<QComboBox>(f.optionsPage(), "NoteFields")), (Items{"<none>", "ANSWER", "REMARK"}));
    ASSERT_NE(f.session().variableInfos(), nullptr);
    EXPECT_EQ(f.session().variableInfos()->size(), 3);
    EXPECT_EQ(apptest::control<QComboBox>(f.frequenciesPage(), "Show")->currentIndex(), 1);
    EXPECT_EQ(apptest::control<QComboBox>(f.frequenciesPage(), "SortWordList")->itemText(0), "Keyword");
    EXPECT_FALSE(apptest::control<QCheckBox>(f.optionsPage(), "InBraces")
                     ->isChecked()); // ticked before the options, which say otherwise
    // Nothing has been counted since the start, so a recount is pending and its button is enabled.
    EXPECT_TRUE(f.runControl().recountNeeded());
    EXPECT_TRUE(f.recountButton->isEnabled());
}

TEST_F(MainFormTest, OneTextFieldWithoutVariables)
{
    // Only the table and one text field: no variable after the "/".
    MainWindow& f = start({table.string(), "ANSWER"});
    EXPECT_EQ(items(apptest::crosstab(f).crossWith()), (Items{"<other keywords>", "<cases number>"}));
    // Without a variable the crossing starts on "<other keywords>" and the chart button is off.
    EXPECT_EQ(apptest::crosstab(f).crossWith()->currentIndex(), 0);
    EXPECT_FALSE(apptest::crosstab(f).chartButton()->isEnabled());
    EXPECT_EQ(headers(KwicControls(f).grid), (Items{"RECNO", "", "KEYWORD", ""}));
    EXPECT_EQ(items(KwicControls(f).sort), (Items{"Case number", "Keyword & Before", "Keyword & After"}));
}

TEST_F(MainFormTest, WithoutTwoParametersTheProgramEnds)
{
    {
        // Each block has its own scripted prompter, so its counts begin at zero.
        platform::ScopedScriptedPrompter prompter;
        // With a table but no field to read the start reports one error, halts with 0 and keeps no
        // table open.
        start({table.string()});
        EXPECT_EQ(prompter->count("error"), 1);
        EXPECT_EQ(prompter->lastText(), "No variable selected");
        EXPECT_EQ(haltCode, 0);
        EXPECT_FALSE(form->table());
    }
    // With no parameters at all the window asks once whether to see help; both answers halt with
    // 0, and only Yes opens the help and then shows the closing message.
    for (const bool yes : {true, false}) {
        platform::ScopedScriptedPrompter prompter;
        // The queued answer is taken by the single confirm prompt.
        prompter->answers.push_back(yes ? platform::Answer::Yes : platform::Answer::No);
        HelpCapture help;
        // Reset so each round checks only its own halt.
        haltCode = -1;
        start({});
        ASSERT_EQ(prompter->count("confirm"), 1);
        EXPECT_NE(prompter->shown.front().text.find("not a standalone application"), std::string::npos);
        EXPECT_EQ(haltCode, 0);
        if (yes) {
            EXPECT_EQ(prompter->lastText(), "Click OK to close the application");
            ASSERT_EQ(help.opened.size(), 1u);
            // The help context travels in the URL fragment; EveryContextHasItsSection checks that
            // each such id exists in the help page.
            EXPECT_EQ(help.opened[0].fragment(), "context-490");
        } else {
            EXPECT_EQ(prompter->count("information"), 0);
            EXPECT_TRUE(help.opened.empty());
        }
    }
}

TEST_F(MainFormTest, ATableThatCannotBeOpenedIsReported)
{
    platform::ScopedScriptedPrompter prompter;
    start({(root / "data" / "MISSING.DBF").string(), "ANSWER"});
    // A table that cannot be opened halts with code 1, against 0 for missing parameters, and the
    // error names the file.
    EXPECT_EQ(prompter->count("error"), 1);
    EXPECT_NE(prompter->lastText().find("MISSING.DBF"), std::string::npos);
    EXPECT_EQ(haltCode, 1);
}

// The report for the host is saved in the program folder: when that folder
// cannot be written, the start says so once, with the way out.
TEST_F(MainFormTest, AProgramFolderThatCannotBeWrittenIsToldAtStartUp)
{
    // A plain file, so a folder beneath it can never be created.
    apptest::writeFile(root / "afile", "x");
    const struct {
        fs::path folder;
        int warnings;
    } cases[] = {
        {programFolder, 0}, {root / "afile" / "prog", 1}, // under a file: no user can write there
    };
    for (const auto& c : cases) {
        platform::ScopedScriptedPrompter prompter;
        // start() builds its Settings from programFolder, so setting the member first points the
        // new window at this case's folder.
        programFolder = c.folder;
        MainWindow& f = startFromHost();
        EXPECT_EQ(haltCode, -1);
        EXPECT_TRUE(f.table()->isOpen());
        // The warning is the only prompt, and the start goes on with the table open and no halt.
        ASSERT_EQ(prompter->shown.size(), static_cast<std::size_t>(c.warnings)) << c.folder; // nothing else
        ASSERT_EQ(prompter->count("warning"), c.warnings) << c.folder;
        if (c.warnings == 0) continue;
        const std::string text = prompter->lastText();
        EXPECT_NE(text.find(c.folder.string()), std::string::npos) << text;
        EXPECT_NE(text.find("LEXITRAK.OUT"), std::string::npos) << text;
        EXPECT_NE(text.find("LEXITRAK_HOME"), std::string::npos) << text;
        // Moving to the frequencies page makes the count; the prompt total still at one shows
        // later work does not warn again.
        f.Notebook->setCurrentIndex(2); // counting and later pages say nothing more of it
        EXPECT_GT(f.session().counter()->state.CaseCount, 0);
        EXPECT_EQ(prompter->shown.size(), 1u);
    }
}

// An empty table: the status counts no word shown, and the map and the heat
// map say why they have nothing to show.
TEST_F(MainFormTest, AnEmptyTableSaysWhyNothingCanBeShown)
{
    // Removes the filled table and anything beside it, then makes a table with the same fields and
    // no rows.
    fs::remove_all(table.parent_path());
    fs::create_directories(table.parent_path());
    platform::DbfTable::create(table, {{"ANSWER", 'M', 10, 0}, {"REMARK", 'C', 60, 0}, {"GROUP", 'N', 2, 0}});
    platform::ScopedScriptedPrompter prompter;
    MainWindow& f = startFromHost();
    // The frequencies page counts the cases and finds none.
    f.Notebook->setCurrentIndex(2);
    EXPECT_EQ(f.session().counter()->state.CaseCount, 0);
    EXPECT_TRUE(f.infoLabel->text().startsWith("Shown: 0  ")) << f.infoLabel->text().toStdString();
    f.Notebook->setCurrentIndex(3);
    const struct {
        QToolButton* button;
        const char* text;
    } cases[] = {
        {apptest::crosstab(f).mapButton(), "The map needs counted words, and no case was counted"},
        {apptest::crosstab(f).heatMapButton(), "The heat map needs counted words, and no case was counted"},
    };
    for (const auto& c : cases) {
        // The buttons stay enabled with nothing counted; a click explains in an information prompt
        // instead of opening anything.
        ASSERT_TRUE(c.button->isEnabled());
        const int before = prompter->count("information");
        c.button->click();
        ASSERT_EQ(prompter->count("information"), before + 1) << c.text;
        // rfind(text, 0) == 0 checks that the message begins with the expected sentence; "no
        // records" must follow in the same message.
        EXPECT_EQ(prompter->lastText().rfind(c.text, 0), 0u) << prompter->lastText();
        EXPECT_NE(prompter->lastText().find("no records"), std::string::npos);
    }
}

TEST_F(MainFormTest, HostFilterIsShownInTheRecordStatus)
{
    {
        platform::DbfTable t;
        t.open(table);
        // An index whose filter keeps only undeleted GROUP 1 rows; the scope closes the table
        // before the window opens it.
        t.createIndex(table.parent_path() / "CASES.IDX", {"SURVEY", "RECNO()", "(GROUP=1) .AND. !DELETED()", false});
    }
    // The host's ini file in the fixture's own Windows folder names the index the window starts
    // with.
    platform::IniFile host(windowsFolder / "Numer32.ini");
    host.writeString("Lexitrak", "IndexName", "CASES.IDX");
    ASSERT_TRUE(host.save().ok);

    MainWindow& f = startFromHost();
    EXPECT_EQ(f.session().indexFile(), table.parent_path() / "CASES.IDX");
    EXPECT_TRUE(f.session().caseFilterActive());
    // The shown filter is the expression's first clause alone, and the status adds it in brackets
    // after 2/4, the two GROUP 1 rows of four.
    EXPECT_EQ(f.session().caseFilterText(), "(GROUP=1)");
    EXPECT_EQ(f.recordStatusLabel->text(), "2/4 records ((GROUP=1))");
}

TEST_F(MainFormTest, BracketOptionsExcludeEachOther)
{
    MainWindow& f = startFromHost();
    auto* ignoreBracket = apptest::control<QCheckBox>(f.optionsPage(), "IgnoreBracket");
    auto* inBracket = apptest::control<QCheckBox>(f.optionsPage(), "InBracket");
    // Either box ticked unticks the other, checked both ways: IgnoreBracket then InBracket, and
    // InBracket then IgnoreBracket.
    ignoreBracket->click();
    ASSERT_TRUE(ignoreBracket->isChecked());
    inBracket->click();
    EXPECT_TRUE(inBracket->isChecked());
    EXPECT_FALSE(ignoreBracket->isChecked());
    ignoreBracket->click();
    EXPECT_FALSE(inBracket->isChecked());
}

TEST_F(MainFormTest, ALetterTypedIntoValidCharactersOnlyMakesResultsStale)
{
    MainWindow& f = startFromHost();
    // Marks the current change number as counted, so the recount button is off before typing
    // starts.
    f.runControl().countCompleted(f.runControl().changeNumber());
    ASSERT_FALSE(f.recountButton->isEnabled());
    QLineEdit* validChars = apptest::control<QLineEdit>(f.optionsPage(), "ValidChar2");
    validChars->setFocus();
    validChars->end(false);
    // Neither "a" nor the space is kept, yet typing them still marks the results stale and enables
    // recount.
    QTest::keyClicks(validChars, "a ");
    EXPECT_EQ(validChars->text(), "_-'");
    EXPECT_TRUE(f.recountButton->isEnabled());
    // "#" is kept and added after the default characters.
    QTest::keyClicks(validChars, "#");
    EXPECT_EQ(validChars->text(), "_-'#");
}

TEST_F(MainFormTest, MissingExclusionListTurnsRedAndSwitchesExclusionOff)
{
    MainWindow& f = startFromHost();
    apptest::control<QCheckBox>(f, "ExclusionActive")->setChecked(true);
    apptest::control<QLineEdit>(f, "ExclusionL")->setText(QString::fromStdString((root / "NONE.EXC").string()));
    // Re-reading the options with a named exclusion file that does not exist switches exclusion
    // off and paints the path red.
    f.SimplyReActivate();
    EXPECT_FALSE(apptest::control<QCheckBox>(f, "ExclusionActive")->isChecked());
    EXPECT_EQ(apptest::control<QLineEdit>(f, "ExclusionL")->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST_F(MainFormTest, DisabledCrosstabReturnsToTheFirstPage)
{
    platform::ScopedScriptedPrompter prompter;
    MainWindow& f = startFromHost();
    // A click on CrossInfo from its starting state turns crosstabulation off.
    apptest::control<QCheckBox>(f.optionsPage(), "CrossInfo")->click();
    EXPECT_FALSE(f.Notebook->isTabEnabled(3));
    EXPECT_FALSE(apptest::crosstab(f).dendrogramButton()->isEnabled());
    // Selecting the disabled page anyway shows a message and goes back to page 0.
    f.Notebook->setCurrentIndex(3);
    EXPECT_EQ(prompter->lastText(), "Crosstabulation disabled");
    EXPECT_EQ(f.Notebook->currentIndex(), 0);
}

TEST_F(MainFormTest, CategorizationWithoutDictionaryHidesItsOptions)
{
    MainWindow& f = startFromHost();
    // The path is cleared first so the click below finds no dictionary file.
    apptest::control<QLineEdit>(f, "ChangeL")->clear();
    apptest::control<QCheckBox>(f, "SubstitutionActive")->setChecked(false);
    apptest::control<QCheckBox>(f, "SubstitutionActive")
        ->click(); // ticking it without a dictionary file unticks it again
    EXPECT_FALSE(apptest::control<QCheckBox>(f, "SubstitutionActive")->isChecked());
    // With categorization off, ForceInclude goes to the partial state and the level controls are
    // hidden.
    EXPECT_EQ(apptest::control<QCheckBox>(f.optionsPage(), "ForceInclude")->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(apptest::control<QSpinBox>(f, "IncludeLevel")->isVisibleTo(&f));
    EXPECT_FALSE(apptest::control<QCheckBox>(f, "Collapse")->isVisibleTo(&f));
}

TEST_F(MainFormTest, OptionsAreSavedBesideTheTableOnClose)
{
    {
        MainWindow& f = startFromHost();
        apptest::control<QSpinBox>(f.optionsPage(), "SkipSize")->setValue(17);
        apptest::control<QCheckBox>(f.optionsPage(), "CaseSensitive")->click();
        apptest::control<QComboBox>(f.frequenciesPage(), "Show")->setCurrentIndex(2);
        // Closing saves the options as SURVEY.OPT beside the table.
        f.close();
        EXPECT_TRUE(f.isHidden());
    }
    const fs::path opt = table.parent_path() / "SURVEY.OPT";
    ASSERT_TRUE(fs::exists(opt));
    platform::IniFile ini(opt);
    EXPECT_EQ(ini.readInteger("Lexitrak", "Nb Records to skip", 0), 17);
    EXPECT_TRUE(ini.readBool("Lexitrak", "Case sensitive", false));

    // The first window goes before the second start reads the file back.
    form.reset();
    MainWindow& again = startFromHost();
    EXPECT_EQ(apptest::control<QSpinBox>(again.optionsPage(), "SkipSize")->value(), 17);
    EXPECT_TRUE(apptest::control<QCheckBox>(again.optionsPage(), "CaseSensitive")->isChecked());
    // With case sensitivity saved on, the settings do not fold words to upper case.
    EXPECT_FALSE(again.settings().options().FoldToUpper);
}

TEST_F(MainFormTest, CancelReleasesOnceAndClosesTheTable)
{
    MainWindow& f = startFromHost();
    // Cancel halts with 0, closes the table and drops the counter.
    f.cancelClick();
    EXPECT_EQ(haltCode, 0);
    EXPECT_FALSE(f.table()->isOpen());
    EXPECT_EQ(f.session().counter(), nullptr);
    f.FormDestroy();
    // FormDestroy and then the destructor both release; the second release must find nothing left
    // and not fail.
    form.reset(); // the destruction runs the release again: nothing left to free
    platform::DbfTable t;
    // Opening the table again succeeds only if no lock is left on it.
    EXPECT_NO_THROW(t.open(table)); // no lock is left on the table
    // Cancel saves no options.
    EXPECT_FALSE(fs::exists(table.parent_path() / "SURVEY.OPT"));
}

TEST_F(MainFormTest, DefaultExclusionListIsLoadedAndItsUndoCopyMadeAtTheFirstEdit)
{
    // An exclusion list at Dict/Default.exc in the program folder is used when no other is named.
    apptest::writeFile(programFolder / "Dict" / "Default.exc", "THE\r\nAND\r\nA\r\n");
    MainWindow& f = startFromHost();
    EXPECT_EQ(fs::path(apptest::control<QLineEdit>(f, "ExclusionL")->text().toStdString()),
              programFolder / "Dict" / "Default.exc");
    ASSERT_NE(f.session().counter(), nullptr);
    EXPECT_EQ(f.session().counter()->ExclusionWords.Count(), 3);
    EXPECT_EQ(f.dictionariesPage().exclusionList().ItemCount(), 3);
    // The ~XC undo copy is made only at the first change and holds the list as it was before it.
    EXPECT_FALSE(fs::exists(programFolder / "Dict" / "Default.~XC")); // starting writes nothing
    f.session().dictionaries()->AddExclusionWord("OF");
    // The copy holds the three first words, without the added OF.
    EXPECT_EQ(testfiles::readBytes(programFolder / "Dict" / "Default.~XC"), "THE\r\nAND\r\nA\r\n");
}

TEST_F(MainFormTest, DictionaryIsLoadedWithItsLevelsAndItsUndoCopyMadeAtTheFirstEdit)
{
    // Tabs mark the depth: FOOD, MEAL, FOOD (1) are three levels, so the level maximum is 3, and
    // the six lines give six tree items.
    apptest::writeFile(root / "data" / "FOOD.CAT",
                       "FOOD\r\n\tMEAL\r\n\t\tFOOD (1)\r\n\tWINE (1)\r\nSERVICE\r\n\tSERVICE (1)\r\n");
    // The dictionary is named in SURVEY.OPT before the start, which reads its options from there.
    platform::IniFile opt(table.parent_path() / "SURVEY.OPT");
    opt.writeString("Lexitrak", "Category List", (root / "data" / "FOOD.CAT").string());
    ASSERT_TRUE(opt.save().ok);
    MainWindow& f = startFromHost();
    EXPECT_TRUE(apptest::control<QCheckBox>(f, "SubstitutionActive")->isChecked());
    EXPECT_EQ(f.dictionariesPage().tree().ItemCount(), 6);
    EXPECT_EQ(apptest::control<QSpinBox>(f, "IncludeLevel")->maximum(), 3);
    EXPECT_FALSE(fs::exists(root / "data" / "FOOD.~AT")); // starting writes nothing
    // Saving the dictionary over itself makes the undo copy of its earlier contents.
    ASSERT_TRUE(f.session().dictionaries()->SaveDictionaryAs(f.session().dictionaries()->dictionaryFile()));
    EXPECT_EQ(testfiles::readBytes(root / "data" / "FOOD.~AT"),
              "FOOD\r\n\tMEAL\r\n\t\tFOOD (1)\r\n\tWINE (1)\r\nSERVICE\r\n\tSERVICE (1)\r\n");
}

TEST_F(MainFormTest, SavedLevelDeeperThanFourIsKeptForADeepDictionary)
{
    // Six levels: A > B > C > D > E > entry.
    apptest::writeFile(root / "data" / "DEEP.CAT",
                       "A\r\n\tB\r\n\t\tC\r\n\t\t\tD\r\n\t\t\t\tE\r\n\t\t\t\t\tWORD (1)\r\n");
    platform::IniFile opt(table.parent_path() / "SURVEY.OPT");
    opt.writeString("Lexitrak", "Category List", (root / "data" / "DEEP.CAT").string());
    opt.writeInteger("Lexitrak", "Level", 6);
    ASSERT_TRUE(opt.save().ok);
    MainWindow& f = startFromHost();
    // The level's maximum follows the dictionary's six levels, so the saved level 6 is kept rather
    // than lowered.
    EXPECT_EQ(apptest::control<QSpinBox>(f, "IncludeLevel")->maximum(), 6);
    EXPECT_EQ(apptest::control<QSpinBox>(f, "IncludeLevel")->value(), 6);
    EXPECT_EQ(f.settings().options().IncludeLevel, 6);
}

TEST_F(MainFormTest, HelpOpensTheContextOfThePage)
{
    MainWindow& f = startFromHost();
    // Made after the start, so its program folder holds for the help clicks that follow.
    HelpCapture help;
    platform::ScopedScriptedPrompter prompter;
    f.Notebook->setCurrentIndex(1);
    f.helpButton->click();
    // CrossInfo unticked keeps the crosstab page reachable, so the second click opens that page's
    // own context.
    apptest::control<QCheckBox>(f.optionsPage(), "CrossInfo")->setChecked(false);
    f.Notebook->setCurrentIndex(3);
    f.helpButton->click();
    ASSERT_EQ(help.opened.size(), 2u);
    // The options page and the crosstab page each open their own context.
    EXPECT_EQ(help.opened[0].fragment(), "context-6");
    EXPECT_EQ(help.opened[1].fragment(), "context-8");
}

TEST(Help, MissingHelpFileIsReported)
{
    HelpCapture help;
    // The folder HelpCapture set is replaced by one that does not exist, so no help file is found
    // and an error is shown instead of a URL.
    platform::folders::setProgramFolder(fs::temp_directory_path() / "no-such-program-folder");
    platform::ScopedScriptedPrompter prompter;
    app::showHelp(app::help::CaseFilter);
    EXPECT_TRUE(help.opened.empty());
    EXPECT_EQ(prompter->count("error"), 1);
}

TEST(Help, EveryContextHasItsSection)
{
    // Every context the program uses must have an element with id "context-N" in the help page of
    // the source tree.
    const std::string html = testfiles::readBytes(fs::path(LEXITRAK_SOURCE_DIR) / "data" / "Help" / "Lexitrak.html");
    ASSERT_FALSE(html.empty());
    for (int context : app::helpContexts())
        EXPECT_NE(html.find("id=\"context-" + std::to_string(context) + "\""), std::string::npos) << context;
}

TEST_F(MainFormTest, LongLivedFormsInTheirOrder)
{
    start({table.string(), "ANSWER"});
    // ProgramForms makes the long-lived dialogs for the window; all() gives them in the order of
    // longLivedForms().
    const app::ProgramForms forms(*form);
    const std::vector<QDialog*> all = forms.all();
    ASSERT_EQ(all.size(), app::longLivedForms().size());
    EXPECT_EQ(all.front()->objectName(), "ChangeToDlg");
    EXPECT_EQ(all.front()->windowTitle(), "Add Words / Categories");
    EXPECT_EQ(all.back()->objectName(), "ReplaceWithDlg");
    ASSERT_NE(forms.find("OpFilter"), nullptr);
    EXPECT_EQ(forms.find("OpFilter")->windowTitle(), "Case Filter");
    // An unknown name gives a null pointer.
    EXPECT_EQ(forms.find("Nothing"), nullptr);
    // A form with its own window is made, not stood in for.
    EXPECT_NE(dynamic_cast<app::DendrogramWindow*>(forms.find("Dendrogram")), nullptr);
}

// The forms other windows open are reached through the window's forms, by
// type; the window lets go of them when they go.
TEST_F(MainFormTest, TheFormsOtherWindowsOpenAreReachedByType)
{
    start({table.string(), "ANSWER"});
    // forms() is null until a ProgramForms is built on the window, and null again once it is
    // destroyed.
    EXPECT_EQ(form->forms(), nullptr);
    {
        const app::ProgramForms forms(*form);
        ASSERT_EQ(form->forms(), &forms);
        const std::vector<std::pair<QDialog*, const char*>> typed = {
            {forms.definitionsWindow(), "DefWindow"},
            {forms.newWordDialog(), "NewWord"},
            {forms.suggestDialog(), "SuggestDlg"},
            {forms.chartWindow(), "GraphDlg"},
            {forms.selectCategoryDialog(), "SelectCategoryDlg"},
            {forms.replaceWithDialog(), "ReplaceWithDlg"},
            {forms.exportDialog(), "SaveInfoDlg"}};
        for (const auto& [dialog, name] : typed) {
            ASSERT_NE(dialog, nullptr) << name;
            // Each typed accessor gives the same dialog that find gives for its object name.
            EXPECT_EQ(dialog, forms.find(name)) << name;
        }
    }
    EXPECT_EQ(form->forms(), nullptr);
}

// Two main windows over one settings object, one after the other: the forms of
// the first leave no binding behind, so the second's loads and saves (and the
// save on close) reach only live windows.
TEST_F(MainFormTest, TwoMainWindowsInTurnOverOneSettings)
{
    // One settings object outlives both windows, unlike the fixture's, which start() replaces.
    engine::Settings shared(programFolder);
    const engine::OptionsBinding* firstDendrogram = nullptr;
    {
        MainWindow first(session::CommandLine{hostParams()}, shared);
        first.FormActivate();
        const app::ProgramForms forms(first);
        auto* dendrogram = dynamic_cast<app::DendrogramWindow*>(forms.find("Dendrogram"));
        ASSERT_NE(dendrogram, nullptr);
        // Kept only to ask isBound after the window and forms are gone; it is not dereferenced
        // then.
        firstDendrogram = dendrogram;
        EXPECT_TRUE(shared.isBound(dendrogram));
        EXPECT_TRUE(shared.isBound(&first));
    }
    // Destroying the forms and the window removed the dendrogram's binding.
    EXPECT_FALSE(shared.isBound(firstDendrogram));
    {
        // The forms last as long as the window here: they go with it.
        MainWindow second(session::CommandLine{hostParams()}, shared);
        second.FormActivate();
        second.FormPaint();
        auto forms = std::make_unique<app::ProgramForms>(second);
        auto* dendrogram = dynamic_cast<app::DendrogramWindow*>(forms->find("Dendrogram"));
        ASSERT_NE(dendrogram, nullptr);
        EXPECT_TRUE(shared.isBound(dendrogram));
        // Loads, collects and saves with the second window's forms bound, then again after they
        // go, so a stale binding from either window would be reached.
        shared.loadOptions(true);
        shared.collect();
        EXPECT_TRUE(shared.saveOptions(root / "data" / "SECOND.OPT").ok);
        forms.reset();
        EXPECT_FALSE(shared.isBound(dendrogram));
        shared.collect(); // only the main window is left
    }
    shared.collect(); // nothing bound
    shared.loadOptions(true);
}

} // namespace
