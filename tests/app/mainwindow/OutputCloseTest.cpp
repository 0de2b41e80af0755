// The Close command with output: the output dialog through the prompter,
// the report written on OK only, and a failed write that keeps the program.
#include "app/mainwindow/OutputClose.h"
#include "app/dictionary/OverlapList.h"
#include "app/output/OutputDialog.h"
#include "app/pages/KwicPage.h"
#include "common/TestFiles.h"
#include "engine/Options.h"
#include "tests/app/dictionary/DictionaryControls.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <fstream>
#include <iterator>

using app::MainWindow;

namespace {

using apptest::KwicControls;

namespace fs = std::filesystem;
using app::CloseOutcome;
using apptest::MainFormTest;

// The output dialog's controls, by the names the help and the tests know them by.
struct OutputControls {
    // The reference dynamic_cast throws std::bad_cast when the prompter hands in some other
    // QDialog, so a script that meets the wrong dialog fails at once instead of reading controls
    // of the wrong form.
    explicit OutputControls(QDialog& d)
        : dialog(dynamic_cast<app::OutputDialog&>(d)), notebook(apptest::control<QGroupBox>(d, "GroupBox1")),
          frequency(apptest::control<QCheckBox>(d, "SaveFrequencyMatrix")),
          frequencyLabel(apptest::control<QLabel>(d, "Label2")),
          crosstab(apptest::control<QCheckBox>(d, "SaveCrossMatrix")),
          crosstabLabel(apptest::control<QLabel>(d, "Label3")), kwic(apptest::control<QCheckBox>(d, "SaveKwic")),
          kwicLabel(apptest::control<QLabel>(d, "Label1")), statistics(apptest::control<QCheckBox>(d, "SaveLexitrak")),
          dendrogram(apptest::control<QCheckBox>(d, "OutputDendrogram")), ok(apptest::control<QPushButton>(d, "OKBtn")),
          cancel(apptest::control<QPushButton>(d, "CancelBtn"))
    {
    }
    // Held as the OutputDialog itself so tests can ask it for saysUtf8() and its choices, which no
    // single control shows.
    app::OutputDialog& dialog;
    // The group box round the choices, named "GroupBox1"; the OK test checks its title.
    QGroupBox* notebook;
    QCheckBox* frequency;
    QLabel* frequencyLabel;
    QCheckBox* crosstab;
    QLabel* crosstabLabel;
    QCheckBox* kwic;
    QLabel* kwicLabel;
    // The checkbox named "SaveLexitrak"; the OK test expects it to come up ticked.
    QCheckBox* statistics;
    // The OK test expects this checkbox to be ticked but hidden inside the dialog.
    QCheckBox* dendrogram;
    QPushButton* ok;
    QPushButton* cancel;
};

// Lists bare file names with no fixed order; callers compare against a single name, so the order
// never matters, and an extra entry means a temporary or stray file was left beside the report.
std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// Stands in for the main window that CloseWithOutput works through: it records info texts and
// option saves, hands out a copy of its state, and can swap in a new state when asked to count
// again.
struct FakeWindow : app::CloseOutputWindow {
    std::vector<std::string> infos;
    int saves = 0;
    app::CloseOutputState state;
    engine::Options options;
    session::ReportGrid frequency;

    // Starts as a program run from the host with 12 words counted; by the first test, either one
    // alone being false or zero gives NoOutput. The three labels are what the dialog is expected
    // to echo.
    FakeWindow()
    {
        state.StartedFromHost = true;
        state.NonExcludedTotal = 12;
        state.FrequencyLabel = "Included keywords sorted by Keyword";
        state.CrosstabLabel = "Keyword frequency by <cases number> sorted by Keyword (Count)";
        state.KwicLabel = "GOOD sorted by Case number";
        // A header row, then one keyword row (GOOD, 7); the UTF-8 test overwrites Rows[1][0] to
        // put other words into the report.
        frequency.Rows = {{"", "FREQUENCY"}, {"GOOD", "7"}};
    }
    // Kept in order; the OK test expects exactly "Save ini" then "Total Word > 0".
    void showInfo(const std::string& text) override { infos.push_back(text); }
    // The tests expect 1 save on Cancel and on nothing to send, and 2 when a report is written.
    void saveOptions() override { ++saves; }
    // Returned by value, so tests may change state between calls and each close reads what is set
    // at that moment.
    app::CloseOutputState outputState() override { return state; }
    // Counts every call. When recountCompletes is false it returns false and leaves state stale.
    // Otherwise it replaces state with afterRecount, which is how the stale test checks that the
    // dialog shows the new count's labels.
    bool recount() override
    {
        ++recounts;
        if (!recountCompletes) return false;
        state = afterRecount;
        return true;
    }
    int recounts = 0;
    bool recountCompletes = true;
    app::CloseOutputState afterRecount; // what a recount leaves
    // The report is built from fixed text fields, the test's options and frequency grid, and
    // whatever choices the dialog passes in. The OK test calls it again itself to build the bytes
    // it expects in the file.
    session::OutputReport report(const session::OutputChoices& choices) override
    {
        session::OutputReport r;
        r.TextFields = "ANSWER";
        r.Options = &options;
        r.Choices = choices;
        r.Frequency = frequency;
        r.FrequencyTitle = session::FrequencyTitle("Included", "Keyword");
        return r;
    }
};

// Each test gets a fresh temporary folder holding the report path LEXITRAK.OUT, a FakeWindow in
// its starting state, and a prompter whose queued dialog scripts answer the dialogs shown during
// the test.
class OutputCloseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT in SetUp stops the test before it writes anywhere when the temporary folder could
        // not be made.
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString();
        file = folder / "LEXITRAK.OUT";
    }
    QTemporaryDir dir;
    fs::path folder, file;
    FakeWindow window;
    // Tests push dialog handlers onto script->dialogs and count shown prompts by kind ("dialog",
    // "error").
    platform::ScopedScriptedPrompter script;
};

// Both ways of having nothing to send must end without a dialog: a run not started from the host,
// and a run from the host with zero words counted.
TEST_F(OutputCloseTest, NothingToSendEndsWithoutDialogOrReport)
{
    const struct {
        bool fromHost;
        double total;
    } cases[] = {{false, 12}, {true, 0}};
    for (const auto& c : cases) {
        window.state.StartedFromHost = c.fromHost;
        window.state.NonExcludedTotal = c.total;
        EXPECT_EQ(app::CloseWithOutput(window, file), CloseOutcome::NoOutput);
    }
    EXPECT_EQ(window.saves, 2); // the options are saved all the same
    // Neither case may reach the dialog or create the report.
    EXPECT_EQ(script->count("dialog"), 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(OutputCloseTest, OkWritesTheReportWithTheDialogsChoices)
{
    // With no crosstab ready, its checkbox and label must come up greyed; with a
    // keyword-in-context list ready, its checkbox stays enabled.
    window.state.CrosstabReady = false;
    window.state.KwicReady = true;
    window.state.ClusterValid = true;
    script->dialogs.push_back([](QDialog& d) {
        const OutputControls c(d);
        EXPECT_EQ(d.windowTitle(), "Output Dialog");
        EXPECT_EQ(c.notebook->title(), "Output to NUMERIS notebook");
        EXPECT_EQ(c.frequencyLabel->text(), "Included keywords sorted by Keyword");
        EXPECT_EQ(c.kwicLabel->text(), "GOOD sorted by Case number");
        EXPECT_FALSE(c.crosstab->isEnabled());
        EXPECT_FALSE(c.crosstabLabel->isEnabled());
        EXPECT_TRUE(c.kwic->isEnabled());
        EXPECT_TRUE(c.dendrogram->isChecked());
        EXPECT_FALSE(c.dendrogram->isVisibleTo(&d));
        EXPECT_TRUE(c.statistics->isChecked());
        // Clicking OK closes the dialog, and returning d.result() passes the dialog's own answer
        // back to the prompter instead of a made-up code.
        c.ok->click();
        return d.result();
    });
    EXPECT_EQ(app::CloseWithOutput(window, file), CloseOutcome::Written);
    EXPECT_EQ(window.saves, 2);
    EXPECT_EQ(window.infos, (std::vector<std::string>{"Save ini", "Total Word > 0"}));
    // The expected bytes come from the fake's own report for these choices, turned to bytes by
    // OutputReportBytes, so the file is checked byte for byte.
    session::OutputReport expected = window.report({true, true, true, true, true});
    EXPECT_EQ(testfiles::readBytes(file), session::OutputReportBytes(expected));
    // Only the report is in the folder, so nothing else was written beside it.
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"LEXITRAK.OUT"});
}

// A report that holds a word cp1252 cannot hold is written in UTF-8 after its
// byte-order mark, and the dialog says so while such a section is ticked; a
// report of cp1252 text stays cp1252 and the dialog says nothing.
TEST_F(OutputCloseTest, TheDialogSaysWhenTheReportIsWrittenInUtf8)
{
    // One word has letters cp1252 lacks and should force UTF-8; the other fits cp1252 and should
    // not.
    const struct {
        const char* word;
        bool utf8;
    } cases[] = {{"ŁÓDŹ", true}, {"CAFÉ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // The word becomes the keyword of the frequency row, the section that the dialog's note
        // depends on.
        window.frequency.Rows[1][0] = c.word;
        window.state.ClusterValid = false;
        // Capturing c by reference is sound because the handler runs inside CloseWithOutput in
        // this same iteration.
        script->dialogs.push_back([&](QDialog& d) {
            const OutputControls controls(d);
            const auto* note = apptest::control<QLabel>(d, "reportEncodingLabel");
            EXPECT_EQ(note->isVisibleTo(&d), c.utf8);
            EXPECT_EQ(controls.dialog.saysUtf8(), c.utf8);
            controls.frequency->setChecked(false); // the section with the word left out
            // With the only section holding the word unticked, the note must go.
            EXPECT_FALSE(controls.dialog.saysUtf8());
            controls.frequency->setChecked(true);
            EXPECT_EQ(controls.dialog.saysUtf8(), c.utf8);
            controls.ok->click();
            return d.result();
        });
        EXPECT_EQ(app::CloseWithOutput(window, file), CloseOutcome::Written);
        const std::string bytes = testfiles::readBytes(file);
        // EF BB BF is the UTF-8 byte-order mark; only the UTF-8 report starts with it.
        EXPECT_EQ(bytes.starts_with("\xEF\xBB\xBF"), c.utf8);
        // In cp1252, É is the single byte C9, so "CAFÉ" appears as CAF\xC9; the UTF-8 report holds
        // the word's bytes as written in the source.
        EXPECT_EQ(bytes.find(c.utf8 ? std::string(c.word) : std::string("CAF\xC9")) != std::string::npos, true);
        // No '?' anywhere shows that no character was replaced while converting.
        EXPECT_EQ(bytes.find('?'), std::string::npos);
    }
}

// Results out of date are counted again before the dialog, which shows what
// the new count gives; a count that does not finish writes no report.
TEST_F(OutputCloseTest, StaleResultsAreCountedAgainBeforeTheDialog)
{
    // Each case gives whether the count finishes, the word total it leaves, the outcome expected,
    // and how many dialogs and error prompts appear.
    const struct {
        bool completes;
        double totalAfter;
        CloseOutcome outcome;
        int dialogs;
        int errors;
    } cases[] = {
        {true, 9, CloseOutcome::Written, 1, 0},
        {false, 9, CloseOutcome::Failed, 0, 1},
        {true, 0, CloseOutcome::NoOutput, 0, 0}, // the new count finds no words: as a fresh count would
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        // A new fake for each case, so recounts starts at 0 and the fixture's window stays current
        // for the check at the end.
        FakeWindow stale;
        stale.state.ResultsStale = true;
        stale.state.FrequencyLabel = "Included keywords sorted by Keyword";
        stale.recountCompletes = c.completes;
        // The state after the count copies the stale state, clears the stale flag and changes the
        // total and label; the label shows whether the dialog read the new state.
        stale.afterRecount = stale.state;
        stale.afterRecount.ResultsStale = false;
        stale.afterRecount.NonExcludedTotal = c.totalAfter;
        stale.afterRecount.FrequencyLabel = "All words sorted by Keyword";
        // A prompter made for this case alone; the counts checked below are taken from it, so they
        // start at zero each time.
        platform::ScopedScriptedPrompter prompts;
        std::string label;
        if (c.dialogs)
            prompts->dialogs.push_back([&](QDialog& d) {
                label = OutputControls(d).frequencyLabel->text().toStdString();
                return 1;
            });
        // Removes any report left by an earlier case, so the exists check below reflects this case
        // only.
        fs::remove(file);
        EXPECT_EQ(app::CloseWithOutput(stale, file), c.outcome);
        EXPECT_EQ(stale.recounts, 1);
        EXPECT_EQ(prompts->count("dialog"), c.dialogs);
        EXPECT_EQ(prompts->count("error"), c.errors);
        EXPECT_EQ(fs::exists(file), c.outcome == CloseOutcome::Written);
        if (c.dialogs) {
            EXPECT_EQ(label, "All words sorted by Keyword");
        }
        if (c.errors) {
            // The error must say the results are out of date.
            EXPECT_NE(prompts->lastText().find("out of date"), std::string::npos);
        }
    }
    // Current results are not counted again.
    script->dialogs.push_back([](QDialog&) { return 1; });
    EXPECT_EQ(app::CloseWithOutput(window, file), CloseOutcome::Written);
    EXPECT_EQ(window.recounts, 0);
}

// A choice that cannot be had is greyed and unticked; one that can is ticked.
TEST_F(OutputCloseTest, GreyedChoicesAreUnticked)
{
    const struct {
        bool crosstab, kwic, kwicOutdated;
        const char* kwicLabel;
    } cases[] = {
        {false, false, false, "GOOD sorted by Case number"},
        {true, false, true, "GOOD sorted by Case number (made before the last count)"},
        {false, true, false, "GOOD sorted by Case number"},
        {true, true, false, "GOOD sorted by Case number"},
    };
    for (const auto& c : cases) {
        // A copy of the fixture state; only the crosstab and keyword-in-context flags change from
        // case to case.
        app::CloseOutputState state = window.state;
        state.CrosstabReady = c.crosstab;
        state.KwicReady = c.kwic;
        state.KwicOutdated = c.kwicOutdated;
        // Built directly and fed with offer(), not shown through the prompter, so its controls can
        // be read without a script.
        app::OutputDialog dialog;
        dialog.offer(app::OutputOfferOf(state));
        const OutputControls controls(dialog);
        EXPECT_EQ(controls.crosstab->isEnabled(), c.crosstab);
        EXPECT_EQ(controls.crosstab->isChecked(), c.crosstab);
        EXPECT_EQ(controls.kwic->isEnabled(), c.kwic);
        EXPECT_EQ(controls.kwic->isChecked(), c.kwic);
        // Case two shows that an outdated list gets the suffix in its label even while it is also
        // unavailable.
        EXPECT_EQ(controls.kwicLabel->text().toStdString(), c.kwicLabel);
        // The choices the dialog reports follow the tick, so a greyed list is never asked for.
        EXPECT_EQ(dialog.choices().SaveKwic, c.kwic);
    }
}

// Unticking the frequency table drops its section while the word-count statistics stay in the
// report.
TEST_F(OutputCloseTest, UntickedTableIsLeftOut)
{
    script->dialogs.push_back([](QDialog& d) {
        OutputControls(d).frequency->setChecked(false);
        return 1;
    });
    EXPECT_EQ(app::CloseWithOutput(window, file), CloseOutcome::Written);
    const std::string report = testfiles::readBytes(file);
    EXPECT_NE(report.find(" Word Count Statistics"), std::string::npos);
    EXPECT_EQ(report.find("Frequency table"), std::string::npos);
}

TEST_F(OutputCloseTest, CancelWritesNothing)
{
    script->dialogs.push_back([](QDialog& d) {
        OutputControls(d).cancel->click();
        return d.result();
    });
    // Cancel returns without a second option save, a report or an error prompt.
    EXPECT_EQ(app::CloseWithOutput(window, file), CloseOutcome::Cancelled);
    EXPECT_EQ(window.saves, 1);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(script->count("error"), 0);
}

TEST_F(OutputCloseTest, AFailedWriteIsReportedAndLeavesNoReport)
{
    // A folder with a child already sits at the report's path, so writing the report there cannot
    // succeed.
    fs::create_directories(file / "busy"); // the report's name is taken by a folder
    script->dialogs.push_back([](QDialog&) { return 1; });
    EXPECT_EQ(app::CloseWithOutput(window, file), CloseOutcome::Failed);
    EXPECT_EQ(script->count("error"), 1);
    // The error prompt names the report file.
    EXPECT_NE(script->lastText().find("LEXITRAK.OUT"), std::string::npos);
    // The folder in the way is left as it was.
    EXPECT_TRUE(fs::is_directory(file / "busy"));
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"LEXITRAK.OUT"}); // no temporary file left
}

// ---- on the main window -------------------------------------------------------------

constexpr int kFrequencies = 2;
// Notebook page indices: 2 shows the frequencies and 3 the crosstab, whose showing counts and
// builds the keywords by group.
constexpr int kCrosstab = 3;

// Cancel, a failed write and OK run in turn on one window: the first two leave the program running
// with its table open, and only OK ends it.
TEST_F(MainFormTest, CloseWithOutputWritesTheReportAndEnds)
{
    platform::ScopedScriptedPrompter script;
    MainWindow& f = startFromHost();
    f.Notebook->setCurrentIndex(kFrequencies);
    ASSERT_GT(f.session().counter()->state.NonExcludedTotal, 0);
    const fs::path report = programFolder / "LEXITRAK.OUT";

    // Cancel: back to the window, nothing written.
    script->dialogs.push_back([](QDialog&) { return 2; });
    // A script answer of 2 is taken as Cancel here; haltCode stays -1 while the program has not
    // ended.
    f.closeWithOutputClick();
    EXPECT_EQ(haltCode, -1);
    EXPECT_FALSE(fs::exists(report));
    EXPECT_TRUE(f.table()->isOpen());

    // A report that cannot be written: the error, and the window stays.
    fs::create_directories(report / "busy");
    script->dialogs.push_back([](QDialog&) { return 1; });
    // The write fails against the folder in the way; one error prompt, and the window stays.
    f.closeWithOutputClick();
    EXPECT_EQ(haltCode, -1);
    EXPECT_EQ(script->count("error"), 1);
    EXPECT_TRUE(f.table()->isOpen());
    // Clears the folder in the way, so the OK below can write the report.
    fs::remove_all(report);

    // OK: the report, then the end.
    script->dialogs.push_back([](QDialog& d) {
        EXPECT_EQ(OutputControls(d).frequencyLabel->text(), "Included keywords sorted by Keyword");
        return 1;
    });
    f.closeWithOutputClick();
    // haltCode 0 and a closed table mark the program's end after the report.
    EXPECT_EQ(haltCode, 0);
    EXPECT_FALSE(f.table()->isOpen());
    const std::string text = testfiles::readBytes(report);
    // rfind with position 0 only matches at the start, so this checks how the report begins; its
    // lines end in CRLF.
    EXPECT_EQ(text.rfind("KEYWORD FREQUENCY ANALYSIS: ANSWERREMARK\r\n\r\n Options\r\n\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\n Word Count Statistics\r\n\r\n          Total words processed: "), std::string::npos);
    EXPECT_NE(text.find("\r\n\r\n Frequency table of Included words sorted by Keyword\r\n\r\n"), std::string::npos);
    // The GOOD count of 7 is printed with one decimal place.
    EXPECT_NE(text.find("           GOOD    7.0   "), std::string::npos);
    // No keyword-in-context list was made, so no such section is written.
    EXPECT_EQ(text.find("Key-Word-in-context"), std::string::npos); // no list was made
}

TEST_F(MainFormTest, CloseWithOutputWritesTheCrosstabAndTheKwicListAsShown)
{
    platform::ScopedScriptedPrompter script;
    MainWindow& f = startFromHost();
    f.Notebook->setCurrentIndex(kCrosstab); // counts and builds keywords by GROUP
    // The crosstab must be ready before the close, or the dialog would grey it.
    ASSERT_TRUE(f.session().counter()->state.CrosstabReady);
    // A keyword-in-context list of one row: case 3, "Good food, good", "wine", ", good company", 1, ANSWER.
    KwicControls(f).list->setCurrentIndex(2);
    KwicControls(f).userWord->setText("WINE");
    f.Kwic->GetKwicClick();
    // The search must find exactly the one row the comment above describes.
    ASSERT_EQ(KwicControls(f).grid->model()->rowCount(), 1);

    std::string crossLabel;
    script->dialogs.push_back([&](QDialog& d) {
        const OutputControls dialog(d);
        EXPECT_TRUE(dialog.crosstab->isEnabled());
        EXPECT_TRUE(dialog.kwic->isEnabled());
        crossLabel = dialog.crosstabLabel->text().toStdString();
        return 1;
    });
    f.closeWithOutputClick();
    EXPECT_EQ(haltCode, 0);
    const std::string text = testfiles::readBytes(programFolder / "LEXITRAK.OUT");
    EXPECT_NE(crossLabel.find(" by "), std::string::npos);
    // The crosstab label names the group variable, GROUP, in place of the fake's placeholder.
    EXPECT_EQ(crossLabel, "Keyword frequency by GROUP sorted by Keyword (Count)");
    // The crosstab section starts with its label, then column headings 1 and 2 for the group
    // values.
    EXPECT_NE(text.find("\r\n\r\n " + crossLabel + "\r\n\r\n                   1         2     \r\n\r\n"),
              std::string::npos);
    // GOOD's 7 words split as 6 in group 1 and 1 in group 2.
    EXPECT_NE(text.find("\r\n           GOOD    6.0       1.0   \r\n"), std::string::npos);
    const auto kwicTitle = text.find("\r\n\r\nKey-Word-in-context for ");
    ASSERT_NE(kwicTitle, std::string::npos);
    // Searched from the list's title onward: the case number, a 20-space left pad, the left
    // context, the word and the right context.
    EXPECT_NE(text.find("\r\n\r\n   3   " + std::string(20, ' ') + "Good food, good  WINE   , good company", kwicTitle),
              std::string::npos);
    // The last 17 bytes are the row's closing fields, 1 and ANSWER, then the final CRLF.
    EXPECT_EQ(text.substr(text.size() - 17), "   1    ANSWER \r\n");
}

// The report without the two lines that time the count.
std::string withoutTimes(const std::string& report)
{
    std::string kept;
    std::size_t at = 0;
    while (at < report.size()) {
        std::size_t end = report.find("\r\n", at);
        // end moves past the CRLF, or to the text's end when no CRLF is left.
        end = end == std::string::npos ? report.size() : end + 2;
        const std::string line = report.substr(at, end - at);
        if (line.find("Processing time") == std::string::npos && line.find("Words per second") == std::string::npos)
            kept += line;
        at = end;
    }
    return kept;
}

// Results out of date when the program closes are counted again first: the
// report is the one a fresh count under the changed options gives, header,
// counts, frequency table and crosstab alike.
TEST_F(MainFormTest, CloseWithOutputCountsStaleResultsAgainFirst)
{
    platform::ScopedScriptedPrompter script;
    const fs::path report = programFolder / "LEXITRAK.OUT";
    // Queues an OK that first checks the crosstab is ticked, closes, expects the program to end,
    // and returns the report written.
    const auto closeWithOutput = [&](MainWindow& f) {
        script->dialogs.push_back([](QDialog& d) {
            EXPECT_TRUE(OutputControls(d).crosstab->isChecked());
            return 1;
        });
        f.closeWithOutputClick();
        EXPECT_EQ(haltCode, 0);
        return testfiles::readBytes(report);
    };

    // Counted and built with the words folded to upper case; then the
    // analysis made case sensitive, which makes the results stale.
    MainWindow& stale = startFromHost();
    stale.Notebook->setCurrentIndex(kCrosstab);
    ASSERT_TRUE(stale.session().counter()->state.CrosstabReady);
    // Turning on case sensitivity after the count makes the results stale, which the enabled
    // recount button confirms.
    apptest::control<QCheckBox>(stale.optionsPage(), "CaseSensitive")->click();
    ASSERT_TRUE(stale.recountButton->isEnabled());
    const std::string afterChange = closeWithOutput(stale);
    EXPECT_EQ(script->count("error"), 0);
    // The upper-case row of the folded count is gone; GOOD's 7 now splits into "good" 6 and "Good"
    // 1.
    EXPECT_EQ(afterChange.find("           GOOD "), std::string::npos); // no row of the old count
    EXPECT_NE(afterChange.find("\r\n           good    6.0   "), std::string::npos);
    EXPECT_NE(afterChange.find("\r\n           Good    1.0   "), std::string::npos);

    // A fresh start under the same options, counted and built the same way.
    fs::remove(report);
    // Resets the end code that the first close set to 0, so the second close is checked on its
    // own.
    haltCode = -1;
    MainWindow& fresh = startFromHost();
    // The second start comes up with case sensitivity on, so both reports come from the same
    // options.
    ASSERT_TRUE(apptest::control<QCheckBox>(fresh.optionsPage(), "CaseSensitive")->isChecked());
    fresh.Notebook->setCurrentIndex(kCrosstab);
    const std::string freshReport = closeWithOutput(fresh);
    // Apart from the timing lines, the report after a stale close must equal a fresh run's report.
    EXPECT_EQ(withoutTimes(afterChange), withoutTimes(freshReport));
}

// A keyword-in-context list made before the last count is not reported as
// if it were of that count: the dialog greys and unticks it, and the report
// says why it is missing.
TEST_F(MainFormTest, CloseWithOutputLeavesOutAKwicListOfAnEarlierCount)
{
    platform::ScopedScriptedPrompter script;
    MainWindow& f = startFromHost();
    f.Notebook->setCurrentIndex(kFrequencies);
    KwicControls(f).list->setCurrentIndex(2);
    KwicControls(f).userWord->setText("WINE");
    f.Kwic->GetKwicClick();
    ASSERT_EQ(KwicControls(f).grid->model()->rowCount(), 1);
    // The options change and the user counts again (the list stays on show).
    apptest::control<QCheckBox>(f.optionsPage(), "CaseSensitive")->click();
    // Counting again leaves the list on show, but it now belongs to the earlier count.
    f.recountButton->click();
    // Confirms the results are current, so the test reaches the outdated-list path and not the
    // stale-results recount.
    ASSERT_FALSE(f.runControl().recountNeeded());
    ASSERT_EQ(KwicControls(f).grid->model()->rowCount(), 1);

    script->dialogs.push_back([](QDialog& d) {
        const OutputControls dialog(d);
        EXPECT_FALSE(dialog.kwic->isEnabled());
        EXPECT_FALSE(dialog.kwic->isChecked());
        EXPECT_EQ(dialog.kwicLabel->text(), "WINE sorted by Case number (made before the last count)");
        return 1;
    });
    f.closeWithOutputClick();
    EXPECT_EQ(haltCode, 0);
    const std::string text = testfiles::readBytes(programFolder / "LEXITRAK.OUT");
    EXPECT_EQ(text.find("Good food, good"), std::string::npos); // no row of the list
    // The report ends with a note on why the list is missing, not with the list's rows.
    EXPECT_EQ(text.substr(text.size() - 112),
              "\r\n\r\nKey-Word-in-context for WINE left out: the list was made before the last count (search again "
              "to report it)\r\n");
}

// ---- the list of overlaps ---------------------------------------------------------

TEST(OverlapDlg, ShowsTheLinesModallyAndEmptiesAfterwards)
{
    // The overlap list is shown through the prompter, so the handler reads the memo while the
    // dialog is up.
    platform::ScopedScriptedPrompter script;
    app::OverlapList dialog;
    std::string shown;
    script->dialogs.push_back([&](QDialog& d) {
        EXPECT_EQ(&d, &dialog);
        shown = apptest::OverlapControls(d).overlapText->toPlainText().toStdString();
        return 1;
    });
    // The lines are joined with '\n' in the memo; after the dialog closes the memo is emptied.
    app::ShowOverlapList(&dialog, {"GOOD -> FOOD  SERVICE", "WAIT -> SERVICE  TIME"});
    EXPECT_EQ(shown, "GOOD -> FOOD  SERVICE\nWAIT -> SERVICE  TIME");
    EXPECT_TRUE(apptest::OverlapControls(dialog).overlapText->toPlainText().isEmpty());
    EXPECT_EQ(dialog.windowTitle(), "List of Overlaps");
}

TEST(OverlapDlg, ResizingKeepsTheMemoMarginsAndTheButtonCentred)
{
    app::OverlapList dialog;
    const apptest::OverlapControls controls(dialog);
    for (const QSize size : {QSize(426, 439), QSize(700, 600)}) {
        dialog.resize(size);
        dialog.FormResize();
        // Expects a 29-pixel panel across the bottom, a 75-pixel-wide OK button centred in it, and
        // the memo inset 8 pixels above the panel; at 426×439 the panel starts at y 410, the
        // button at x 175, and the memo is 410×394.
        EXPECT_EQ(controls.buttonPanel->geometry(), QRect(0, size.height() - 29, size.width(), 29));
        EXPECT_EQ(controls.okButton->x(), (size.width() - 75) / 2);
        EXPECT_EQ(controls.overlapText->geometry(), QRect(8, 8, size.width() - 16, size.height() - 29 - 16));
    }
}

} // namespace
