// The lemmatisation test bench and the unknown-word finder on offscreen
// windows, the finder also through the main window on a data table.
#include "app/common/DialogResult.h"
#include "app/dictionary/WordDialogs.h"
#include "app/language/LemmaBenchDialog.h"
#include "app/language/UnknownWordsDialog.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/mainwindow/UnknownWordsMainHost.h"
#include "engine/RunControl.h"
#include "tests/app/common/FormatlessPaste.h"
#include "tests/app/dictionary/DictionaryControls.h"
#include "tests/app/dictionary/DictionaryTestSupport.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <set>

using app::MainWindow;

namespace {

namespace fs = std::filesystem;
using app::LemmaBenchDialog;
using app::LemmaExceptionDialog;
using app::ReplaceWithDialog;
using app::UnknownWordsDialog;

// Each test gets a fresh folder whose Proof directory holds copies of the four Small lemma files.
// It also gets a scripted prompter that answers file names, questions and dialogs in the order the
// test queues them.
class LemmaBenchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testfiles::freshFolder();
        fs::create_directories(folder / "Proof");
        const fs::path data = fs::path(LEXITRAK_TEST_DATA) / "lemma";
        for (const char* f : {"Small.lem", "Small.val", "Small.base", "Small.lex"})
            fs::copy_file(data / f, folder / "Proof" / f);
    }
    platform::ScopedScriptedPrompter prompts;
    fs::path folder;
};

using apptest::control;

// The bench's controls, found by the names the help knows them by.
struct BenchControls {
    // Every control is looked up once by object name, so a test reads the same widget pointers
    // throughout.
    explicit BenchControls(const QObject& root)
        : pages(control<QTabWidget>(root, "Notebook")), originalPage(control(root, "OriginalPage")),
          modifiedPage(control(root, "ModifiedPage")), wordListPage(control(root, "WordListPage")),
          exceptionPage(control(root, "ExceptionPage")), originalText(control<QPlainTextEdit>(root, "originalText")),
          modifiedText(control<QTextEdit>(root, "modifiedText")), wordTable(control<QTableWidget>(root, "wordTable")),
          exceptions(control<QListWidget>(root, "ExList")), load(control<QToolButton>(root, "LoadButton")),
          apply(control<QPushButton>(root, "ApplyBtn")), close(control<QPushButton>(root, "OKbtn")),
          save(control<QToolButton>(root, "SaveBtn")),
          removeInvariant(control<QPushButton>(root, "RemoveInvariantBtn")),
          deleteException(control<QPushButton>(root, "DelExcBtn")),
          addException(control<QPushButton>(root, "addExceptionButton")),
          saveExceptions(control<QPushButton>(root, "SaveExcBtn")), rate(control<QLabel>(root, "rateLabel"))
    {
    }
    QTabWidget* pages;
    QWidget* originalPage;
    QWidget* modifiedPage;
    QWidget* wordListPage;
    QWidget* exceptionPage;
    QPlainTextEdit* originalText;
    QTextEdit* modifiedText;
    QTableWidget* wordTable;
    QListWidget* exceptions;
    QToolButton* load;
    QPushButton* apply;
    QPushButton* close;
    QToolButton* save;
    QPushButton* removeInvariant;
    QPushButton* deleteException;
    QPushButton* addException;
    QPushButton* saveExceptions;
    QLabel* rate;
};

// Lists the tab captions in order, so a test can check which pages the bench shows before and
// after Apply.
QStringList tabs(const QTabWidget& t)
{
    QStringList out;
    for (int i = 0; i < t.count(); ++i) out << t.tabText(i);
    return out;
}

TEST_F(LemmaBenchTest, ApplyMarksCountsAndTimes)
{
    LemmaBenchDialog dialog(folder, "Small");
    const BenchControls ui(dialog);
    double now = 0;
    dialog.clock = [&now] { return now += 0.125; }; // 0.125 s from start to end
    dialog.show();
    // Before any Apply only two pages exist. Apply inserts Modified and WordList between them, as
    // checked below.
    EXPECT_EQ(tabs(*ui.pages), (QStringList{"Original", "Exception list"}));
    // Apply stays disabled while the original text is empty and becomes enabled once text is set.
    EXPECT_FALSE(ui.apply->isEnabled());
    EXPECT_EQ(ui.exceptions->count(), 1); // the Small.lex line

    ui.originalText->setPlainText("The cats went running.\nCats, cats and NEWS");
    EXPECT_TRUE(ui.apply->isEnabled());
    ui.apply->click();
    EXPECT_EQ(tabs(*ui.pages), (QStringList{"Original", "Modified", "WordList", "Exception list"}));
    EXPECT_EQ(ui.modifiedText->toPlainText(), "The cat go run.\nCat, cat and NEWS");
    // The original has 8 words: The, cats, went, running, Cats, cats, and, NEWS. The run reads the
    // clock at 0.125 and 0.25, so its 0.125 s is shown rounded as 0.12.
    EXPECT_EQ(ui.rate->text(), "8 in 0.12");
    // The lemmas are on yellow, the words left as they were are not.
    const auto background = [&](int block, int at) {
        QTextCursor c(ui.modifiedText->document()->findBlockByNumber(block));
        c.setPosition(c.block().position() + at + 1);
        return c.charFormat().background().color();
    };
    EXPECT_EQ(background(0, 4), QColor(Qt::yellow));  // cat
    EXPECT_NE(background(0, 0), QColor(Qt::yellow));  // The
    EXPECT_EQ(background(1, 0), QColor(Qt::yellow));  // Cat
    EXPECT_NE(background(1, 13), QColor(Qt::yellow)); // NEWS

    QTableWidget& g = *ui.wordTable;
    EXPECT_EQ(g.horizontalHeaderItem(3)->text(), "Freq");
    // Rows are distinct word forms, compared with case, so "Cats" and "cats" are separate rows.
    EXPECT_EQ(g.rowCount(), 7); // Cats=Cat, NEWS, The, and, cats=cat, running=run, went=go
    // An ascending sort on column 0 puts upper case first: Cats, NEWS, The, and, cats, running,
    // went. That makes row 4 "cats", with lemma "cat" and frequency 2.
    g.sortItems(0);
    EXPECT_EQ(g.item(4, 0)->text(), "cats");
    EXPECT_EQ(g.item(4, 1)->text(), "cat");
    EXPECT_EQ(g.item(4, 3)->text(), "2");
    // Column 4 holds the word spelled backwards: "cats" gives "stac".
    EXPECT_EQ(g.item(4, 4)->text(), "stac");
    // Each page is made current and drawn once; a non-null image shows that each one renders.
    for (QWidget* page : {ui.originalPage, ui.modifiedPage, ui.wordListPage, ui.exceptionPage}) {
        ui.pages->setCurrentWidget(page);
        EXPECT_FALSE(dialog.grab().toImage().isNull());
    }

    // Saved as text, ".TXT" added; an existing file is replaced only when confirmed.
    prompts->texts.push_back((folder / "out").string());
    ui.save->click();
    EXPECT_EQ(testfiles::readBytes(folder / "out.TXT"), "The cat go run.\r\nCat, cat and NEWS\r\n");
    // The second save to the same name meets the overwrite question. Answering No leaves the
    // earlier contents, even though the modified text is now "changed".
    prompts->texts.push_back((folder / "out").string());
    prompts->answers.push_back(platform::Answer::No);
    ui.modifiedText->setPlainText("changed");
    ui.save->click();
    EXPECT_EQ(testfiles::readBytes(folder / "out.TXT"), "The cat go run.\r\nCat, cat and NEWS\r\n");
    // A text file loads into the original text.
    prompts->texts.push_back((folder / "out.TXT").string());
    ui.load->click();
    EXPECT_EQ(ui.originalText->toPlainText(), "The cat go run.\nCat, cat and NEWS");

    // Rows whose lemma equals the word (NEWS, The, and) are dropped, taking the table from 7 to 4.
    // The button then disables itself.
    ui.removeInvariant->click();
    EXPECT_EQ(g.rowCount(), 4);
    EXPECT_FALSE(ui.removeInvariant->isEnabled());

    // Only unchanged words: one row is left.
    ui.originalText->setPlainText("NEWS and the");
    // Apply rebuilds the word table from scratch, so the count is 3, not 3 added to the 4 left
    // from before. It also re-enables the remove button used next.
    ui.apply->click();
    EXPECT_EQ(g.rowCount(), 3);
    ui.removeInvariant->click();
    EXPECT_EQ(g.rowCount(), 1);
}

// Both pages' Paste buttons and Ctrl+V, with clipboard data without any
// format: the bench stays open, its texts as they were.
TEST_F(LemmaBenchTest, ClipboardDataWithoutFormatsIsPastedNowhere)
{
    LemmaBenchDialog dialog(folder, "Small");
    const BenchControls ui(dialog);
    dialog.show();
    ui.originalText->setPlainText("The cats went running.");
    // The helper's count must be at least 1, so at least one paste was attempted. After it, the
    // original text must still match the text set above and the dialog must still be visible.
    EXPECT_GE(apptest::pasteFormatlessData(dialog), 1);
    EXPECT_EQ(ui.originalText->toPlainText(), "The cats went running.");
    EXPECT_TRUE(dialog.isVisible());
}

// A BusyGuard on the shared RunControl holds the busy state for its scope. While it is held,
// applyClick must neither time nor change anything. Once it is released, the run must hold the
// state at both clock reads and give it up at its end.
TEST_F(LemmaBenchTest, TheRunHoldsTheSharedBusyStateAndWaitsWhileAnotherHoldsIt)
{
    engine::RunControl run;
    LemmaBenchDialog dialog(folder, "Small", nullptr, run);
    const BenchControls ui(dialog);
    std::vector<bool> busyWhileTimed; // the clock is read at the start and the end of a run
    dialog.clock = [&] {
        busyWhileTimed.push_back(run.busy());
        return 0.0;
    };
    ui.originalText->setPlainText("The cats went running.");
    {
        // The guard is let go at the closing brace; that is what allows the second applyClick to
        // run.
        const engine::BusyGuard otherRun(run); // say, a count
        dialog.applyClick();
        EXPECT_TRUE(busyWhileTimed.empty()) << "no run while another holds the busy state";
        EXPECT_TRUE(ui.modifiedText->toPlainText().isEmpty());
    }
    dialog.applyClick();
    EXPECT_EQ(ui.modifiedText->toPlainText(), "The cat go run.");
    ASSERT_FALSE(busyWhileTimed.empty());
    EXPECT_EQ(std::count(busyWhileTimed.begin(), busyWhileTimed.end(), false), 0) << "busy for the whole run";
    EXPECT_FALSE(run.busy()) << "and let go at its end";
    EXPECT_FALSE(dialog.running());
}

// Each exception comes through a LemmaExceptionDialog answered by a queued handler. Adding a From
// word that already has an entry asks whether to overwrite it. Save writes the list back to
// Small.lex, and closing with unsaved changes asks first.
TEST_F(LemmaBenchTest, ExceptionsAddedWithOverwriteQuestionAndSaved)
{
    LemmaBenchDialog dialog(folder, "Small");
    const BenchControls ui(dialog);
    dialog.show();
    EXPECT_FALSE(ui.saveExceptions->isEnabled());
    // [=] copies the two pointers, because the handler runs later, when the dialog opens after
    // `enter` has returned.
    const auto enter = [&](const char* from, const char* to) {
        prompts->dialogs.push_back([=](QDialog& d) {
            auto& e = dynamic_cast<LemmaExceptionDialog&>(d);
            e.show();
            QTest::keyClicks(control<QLineEdit>(e, "FromS"), from);
            QTest::keyClicks(control<QLineEdit>(e, "ToS"), to);
            EXPECT_FALSE(e.grab().toImage().isNull());
            return 1;
        });
    };
    enter("mice", "mouse");
    ui.addException->click();
    EXPECT_TRUE(ui.saveExceptions->isEnabled());
    // "geese" has an entry: No keeps it, Yes replaces it; blanks cannot be typed.
    enter("geese", "goose");
    prompts->answers.push_back(platform::Answer::No);
    ui.addException->click();
    // The blanks are refused as typed, so this entry arrives as geese=goose and clashes with the
    // entry kept by the earlier No.
    enter("ge ese", "go ose");
    prompts->answers.push_back(platform::Answer::Yes);
    ui.addException->click();
    EXPECT_EQ(prompts->lastText(), "Do you want to overwrite existing entry?");
    QStringList lines;
    for (int i = 0; i < ui.exceptions->count(); ++i) lines << ui.exceptions->item(i)->text();
    // The list is kept in alphabetical order: geese comes before mice although mice was added
    // first.
    EXPECT_EQ(lines, (QStringList{"geese=goose", "mice=mouse"}));

    // Closing with unsaved changes asks; Cancel keeps the window.
    prompts->answers.push_back(platform::Answer::Cancel);
    ui.close->click();
    EXPECT_TRUE(dialog.isVisible());
    ui.saveExceptions->click();
    EXPECT_EQ(apptest::readLines(folder / "Proof" / "Small.lex"), "geese=goose\nmice=mouse");
    EXPECT_FALSE(ui.saveExceptions->isEnabled());

    // Deleting an entry and then answering No to the close question discards the change: the
    // window closes and Small.lex keeps both lines.
    ui.exceptions->item(1)->setSelected(true);
    ui.deleteException->click();
    EXPECT_EQ(ui.exceptions->count(), 1);
    prompts->answers.push_back(platform::Answer::No);
    ui.close->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(apptest::readLines(folder / "Proof" / "Small.lex"), "geese=goose\nmice=mouse");
}

// ---------------------------------------------------------------- unknown words

struct FakeFinder {
    // Records the spell and category host calls in the order the dialog makes them.
    std::vector<std::string> actionsDone;
    // Records the pairs passed to each applyReplacements call, one entry per call.
    std::vector<UnknownWordsDialog::Pairs> replaced;
    // When set, the fake's replacement reports that it was stopped.
    bool stopReplacement = false;
    // This is what replaceWith returns. While it is nullopt the Replace button queues nothing,
    // which acts as Cancel.
    std::optional<std::string> replacement;

    UnknownWordsDialog::Host host()
    {
        UnknownWordsDialog::Host h;
        // Scans three fixed texts, reporting progress 0, 1 and 2 of 3 before each one, and counts
        // their words with CountTextWords. The unknowns then include "teh" twice and "Teh" once,
        // and the braced "{zzyzx}" is not among them.
        h.scanTexts = [](const UnknownWordsDialog::Progress& progress) {
            std::map<std::string, int> counts;
            const char* cases[] = {"Teh cat sat on teh mat", "teh dog {zzyzx} barkd", "Qwx don't I've"};
            long done = 0;
            for (const char* c : cases) {
                progress(done++, 3);
                engine::CountTextWords(c, counts);
            }
            return counts;
        };
        // The known set is compared with case, so "Teh" and "teh" are both unknown.
        h.isKnown = [](std::string_view w) {
            static const std::set<std::string> known = {"cat", "sat", "on", "mat", "dog", "don't"};
            return known.count(std::string(w)) > 0;
        };
        h.suggest = [](std::string_view) { return std::vector<std::string>{"the", "tea"}; };
        // Always reports success and leaves the second argument untouched.
        h.addSpellWord = [this](const std::string& w, std::string&) {
            actionsDone.push_back("spell " + w);
            return true;
        };
        // Folding upper-cases the word, so the category call records "BARKD".
        h.foldCase = [](const std::string& w) { return QString::fromStdString(w).toUpper().toStdString(); };
        h.addInclusionWord = [this](const std::string& w, const std::string& c) {
            actionsDone.push_back("category " + w + " in '" + c + "'");
        };
        // Reports 2 changed cases on every call, and the stop flag as set by the test.
        h.applyReplacements = [this](const UnknownWordsDialog::Pairs& pairs, const UnknownWordsDialog::Progress&) {
            replaced.push_back(pairs);
            engine::ReplaceResult r;
            r.casesChanged = 2;
            r.stopped = stopReplacement;
            return r;
        };
        h.selectCategory = [] { return std::optional<std::string>("<ROOT>"); };
        // Ignores the word and its suggestions and returns whatever the test last stored in
        // `replacement`.
        h.replaceWith = [this](const std::string&, const std::vector<std::string>&) { return replacement; };
        return h;
    }
};

// The unknown-word finder's controls, found by their names.
struct FinderControls {
    explicit FinderControls(const QObject& root)
        : unknownWords(control<QListWidget>(root, "WordGrid")), actions(control<QListWidget>(root, "Actionlist")),
          search(control<QPushButton>(root, "FindPhrasesBtn")), replace(control<QPushButton>(root, "ReplaceBtn")),
          toCategory(control<QPushButton>(root, "ToCatBtn")), toSpeller(control<QPushButton>(root, "ToSpellBtn")),
          removeAction(control<QPushButton>(root, "RemoveActionBtn")), ok(control<QPushButton>(root, "okButton"))
    {
    }
    QListWidget* unknownWords;
    QListWidget* actions;
    QPushButton* search;
    QPushButton* replace;
    QPushButton* toCategory;
    QPushButton* toSpeller;
    QPushButton* removeAction;
    QPushButton* ok;
};

QStringList texts(const QListWidget& l)
{
    QStringList out;
    for (int i = 0; i < l.count(); ++i) out << l.item(i)->text();
    return out;
}

// Selects, and makes current, each item whose text matches. The function itself never clears an
// earlier selection.
void select(QListWidget& l, const QString& text)
{
    for (int i = 0; i < l.count(); ++i)
        if (l.item(i)->text() == text) {
            l.item(i)->setSelected(true);
            l.setCurrentItem(l.item(i));
        }
}

// The scan and replace host calls are wrapped to record whether the shared RunControl is busy when
// they run. Search and OK must do nothing while another guard holds the state, and must hold it
// themselves otherwise.
TEST(UnknownWordsDialog, TheSearchAndTheReplacementsHoldTheSharedBusyState)
{
    platform::ScopedScriptedPrompter prompts;
    FakeFinder fake;
    fake.replacement = "the";
    engine::RunControl run;
    UnknownWordsDialog::Host host = fake.host();
    std::vector<bool> busyWhileWorking;
    // The original function is copied out first, so the wrapper calls it rather than itself.
    const auto scan = host.scanTexts;
    host.scanTexts = [&](const UnknownWordsDialog::Progress& progress) {
        busyWhileWorking.push_back(run.busy());
        return scan(progress);
    };
    const auto replace = host.applyReplacements;
    host.applyReplacements = [&](const UnknownWordsDialog::Pairs& pairs, const UnknownWordsDialog::Progress& progress) {
        busyWhileWorking.push_back(run.busy());
        return replace(pairs, progress);
    };
    // The host is moved in only after both wrappers are installed, so the dialog sees the
    // recording versions.
    UnknownWordsDialog dialog(std::move(host), run);
    const FinderControls ui(dialog);
    {
        const engine::BusyGuard otherRun(run);
        dialog.searchClick();
        EXPECT_TRUE(busyWhileWorking.empty()) << "no search while another run holds the busy state";
        EXPECT_EQ(ui.unknownWords->count(), 0);
    }
    dialog.searchClick();
    // Exactly one scan ran, and the state was busy during it.
    ASSERT_EQ(busyWhileWorking, (std::vector<bool>{true}));
    EXPECT_FALSE(run.busy());
    // With replacement set to "the", Replace queues one action for the first listed word without
    // asking.
    ui.unknownWords->item(0)->setSelected(true);
    dialog.replaceClick();
    ASSERT_EQ(ui.actions->count(), 1);
    {
        const engine::BusyGuard otherRun(run);
        dialog.okClick();
        EXPECT_TRUE(fake.replaced.empty()) << "no replacements while another run holds the busy state";
    }
    dialog.okClick();
    EXPECT_EQ(busyWhileWorking, (std::vector<bool>{true, true}));
    EXPECT_EQ(fake.replaced.size(), 1u);
    EXPECT_FALSE(run.busy());
    EXPECT_FALSE(dialog.running());
}

TEST(UnknownWordsDialog, QueuesActionsAndCarriesThemOutOnOk)
{
    platform::ScopedScriptedPrompter prompts;
    FakeFinder fake;
    UnknownWordsDialog dialog(fake.host());
    const FinderControls ui(dialog);
    // The speller button stays disabled until a word is selected. Search hides itself once it has
    // run.
    dialog.show();
    EXPECT_FALSE(ui.toSpeller->isEnabled());
    ui.search->click();
    EXPECT_FALSE(ui.search->isVisible());
    // Words are ordered by count, highest first, and ties in character order, upper case first: Q,
    // T, b.
    EXPECT_EQ(texts(*ui.unknownWords), (QStringList{"teh (2)", "Qwx (1)", "Teh (1)", "barkd (1)"}));
    EXPECT_FALSE(dialog.grab().toImage().isNull());

    select(*ui.unknownWords, "Qwx (1)");
    EXPECT_TRUE(ui.toSpeller->isEnabled());
    ui.toSpeller->click();
    select(*ui.unknownWords, "barkd (1)");
    ui.toCategory->click();
    // Replace, then Cancel: the word stays, unselected.
    select(*ui.unknownWords, "Teh (1)");
    ui.replace->click();
    EXPECT_TRUE(texts(*ui.unknownWords).contains("Teh (1)"));
    EXPECT_TRUE(ui.unknownWords->selectedItems().isEmpty());
    // The surrounding blanks are trimmed, as the queued text "REPLACE: teh -> the" shows.
    fake.replacement = " the ";
    select(*ui.unknownWords, "teh (2)");
    select(*ui.unknownWords, "Teh (1)");
    ui.replace->click();
    // Actions are listed in the order they were queued. Each handled word leaves the unknown list.
    EXPECT_EQ(texts(*ui.actions), (QStringList{"ADD WORD: Qwx", "CATEGORIZE: barkd -> <ROOT>", "REPLACE: teh -> the",
                                               "REPLACE: Teh -> the"}));
    EXPECT_TRUE(texts(*ui.unknownWords).isEmpty());

    // Removing a queued replacement puts the word back with its frequency.
    select(*ui.actions, "REPLACE: teh -> the");
    EXPECT_TRUE(ui.removeAction->isEnabled());
    ui.removeAction->click();
    EXPECT_EQ(texts(*ui.unknownWords), (QStringList{"teh (2)"}));

    // A stopped replacement reports the changed cases and the dialog stays.
    fake.stopReplacement = true;
    ui.ok->click();
    EXPECT_EQ(fake.actionsDone, (std::vector<std::string>{"category BARKD in ''", "spell Qwx"}));
    ASSERT_EQ(fake.replaced.size(), 1u);
    EXPECT_EQ(fake.replaced[0], (UnknownWordsDialog::Pairs{{"Teh", "the"}}));
    EXPECT_EQ(prompts->lastText(),
              "The replacements were stopped: 2 cases were changed; the remaining cases were not.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(texts(*ui.actions).isEmpty()); // nothing is done twice

    // OK with the replacements through closes with OK.
    fake.stopReplacement = false;
    // Queueing "teh" again and pressing OK with an unstopped replacement ends the dialog with Ok
    // and hides it.
    select(*ui.unknownWords, "teh (2)");
    ui.replace->click();
    ui.ok->click();
    EXPECT_EQ(fake.replaced.back(), (UnknownWordsDialog::Pairs{{"teh", "the"}}));
    EXPECT_EQ(app::dialogResult(dialog.result()), app::DialogResult::Ok);
    EXPECT_FALSE(dialog.isVisible());
}

class UnknownWordsFormTest : public apptest::MainFormTest {
protected:
    platform::ScopedScriptedPrompter prompts;
};

TEST_F(UnknownWordsFormTest, FindsTheUnknownWordsOfTheTableAndReplacesThem)
{
    // The test needs the system Hunspell en_US dictionary and is skipped when it is absent.
    if (!fs::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "hunspell-en-us not installed";
    // A typo in the memo and the same word in the character field.
    {
        platform::DbfTable t;
        t.open(table);
        t.first();
        t.edit();
        t.setText("ANSWER", "The servise was good {codedd} and the staf was kind");
        t.setText("REMARK", "servise");
        t.post();
    }
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    UnknownWordsDialog dialog(app::metaSpellHost(f), f.runControl(), &f);
    const FinderControls ui(dialog);
    dialog.show();
    ui.search->click();
    const QStringList words = texts(*ui.unknownWords);
    // "servise" is counted twice, once in each field. "codedd" sits inside braces and is never
    // listed.
    EXPECT_TRUE(words.contains("servise (2)")) << words.join(", ").toStdString();
    EXPECT_TRUE(words.contains("staf (1)")) << words.join(", ").toStdString();
    EXPECT_FALSE(words.join(" ").contains("codedd"));

    // The handler checks that a ReplaceWithDialog opens with the selected word and at least one
    // suggestion, then types the correction.
    prompts->dialogs.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<ReplaceWithDialog*>(&d), nullptr);
        const apptest::ReplaceWithControls r(d);
        EXPECT_EQ(r.FromStr->text(), "servise");
        EXPECT_GT(r.Suggested->count(), 0);
        r.ToStr->setText("service");
        return 1;
    });
    select(*ui.unknownWords, "servise (2)");
    ui.replace->click();
    ui.ok->click();
    EXPECT_EQ(app::dialogResult(dialog.result()), app::DialogResult::Ok);
    platform::DbfTable* t = f.table();
    ASSERT_NE(t, nullptr);
    t->first();
    // After OK the memo holds the correction, while the REMARK field still reads "servise".
    EXPECT_EQ(t->text("ANSWER"), "The service was good {codedd} and the staf was kind");
    EXPECT_EQ(t->text("REMARK"), "servise");
}

} // namespace

namespace {

// Both queued handlers record the dialog's object name and check its type, then return 2. The
// stemming button must open the bench, and MetaSpellBtnClick must open the finder, in that order.
TEST_F(UnknownWordsFormTest, TheMainWindowOpensTheRealBenchAndFinder)
{
    MainWindow& f = startFromHost();
    std::vector<std::string> shown;
    for (int i = 0; i < 2; ++i)
        prompts->dialogs.push_back([&](QDialog& d) {
            shown.push_back(d.objectName().toStdString());
            EXPECT_TRUE(dynamic_cast<LemmaBenchDialog*>(&d) || dynamic_cast<UnknownWordsDialog*>(&d));
            return 2;
        });
    apptest::control<QPushButton>(f, "EditStemming")->click();
    f.MetaSpellBtnClick();
    EXPECT_EQ(shown, (std::vector<std::string>{"TestLemDLG", "MetaSpellDlg"}));
}

} // namespace
