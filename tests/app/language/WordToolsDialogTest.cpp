// The lemmatisation test bench and the unknown-word finder on offscreen
// windows, the finder also through the main window on a data table.
#include "app/language/LemmaBenchDialog.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/language/UnknownWordsDialog.h"
#include "engine/RunControl.h"
#include "app/mainwindow/UnknownWordsMainHost.h"
#include "app/dictionary/WordDialogs.h"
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
#include <QTextBlock>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <set>

using app::MainWindow;

namespace {

namespace fs = std::filesystem;
using app::LemmaBenchDialog;
using app::ReplaceWithDialog;
using app::LemmaExceptionDialog;
using app::UnknownWordsDialog;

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

QStringList tabs(const QTabWidget& t)
{
    QStringList out;
    for (int i = 0; i < t.count(); ++i) out << t.tabText(i);
    return out;
}

TEST_F(LemmaBenchTest, ApplyMarksCountsAndTimes)
{
    LemmaBenchDialog dialog(folder, "Small");
    double now = 0;
    dialog.clock = [&now] { return now += 0.125; }; // 0.125 s from start to end
    dialog.show();
    EXPECT_EQ(tabs(*dialog.Notebook), (QStringList{"Original", "Exception list"}));
    EXPECT_FALSE(dialog.applyButton->isEnabled());
    EXPECT_EQ(dialog.ExList->count(), 1); // the Small.lex line

    dialog.originalText->setPlainText("The cats went running.\nCats, cats and NEWS");
    EXPECT_TRUE(dialog.applyButton->isEnabled());
    dialog.applyButton->click();
    EXPECT_EQ(tabs(*dialog.Notebook), (QStringList{"Original", "Modified", "WordList", "Exception list"}));
    EXPECT_EQ(dialog.modifiedText->toPlainText(), "The cat go run.\nCat, cat and NEWS");
    EXPECT_EQ(dialog.rateLabel->text(), "8 in 0.12");
    // The lemmas are on yellow, the words left as they were are not.
    const auto background = [&](int block, int at) {
        QTextCursor c(dialog.modifiedText->document()->findBlockByNumber(block));
        c.setPosition(c.block().position() + at + 1);
        return c.charFormat().background().color();
    };
    EXPECT_EQ(background(0, 4), QColor(Qt::yellow));  // cat
    EXPECT_NE(background(0, 0), QColor(Qt::yellow));  // The
    EXPECT_EQ(background(1, 0), QColor(Qt::yellow));  // Cat
    EXPECT_NE(background(1, 13), QColor(Qt::yellow)); // NEWS

    QTableWidget& g = *dialog.wordTable;
    EXPECT_EQ(g.horizontalHeaderItem(3)->text(), "Freq");
    EXPECT_EQ(g.rowCount(), 7); // Cats=Cat, NEWS, The, and, cats=cat, running=run, went=go
    g.sortItems(0);
    EXPECT_EQ(g.item(4, 0)->text(), "cats");
    EXPECT_EQ(g.item(4, 1)->text(), "cat");
    EXPECT_EQ(g.item(4, 3)->text(), "2");
    EXPECT_EQ(g.item(4, 4)->text(), "stac");
    for (QWidget* page : {dialog.OriginalPage, dialog.ModifiedPage, dialog.WordListPage, dialog.ExceptionPage}) {
        dialog.Notebook->setCurrentWidget(page);
        EXPECT_FALSE(dialog.grab().toImage().isNull());
    }

    // Saved as text, ".TXT" added; an existing file is replaced only when confirmed.
    prompts->texts.push_back((folder / "out").string());
    dialog.SaveBtn->click();
    EXPECT_EQ(testfiles::readBytes(folder / "out.TXT"), "The cat go run.\r\nCat, cat and NEWS\r\n");
    prompts->texts.push_back((folder / "out").string());
    prompts->answers.push_back(platform::Answer::No);
    dialog.modifiedText->setPlainText("changed");
    dialog.SaveBtn->click();
    EXPECT_EQ(testfiles::readBytes(folder / "out.TXT"), "The cat go run.\r\nCat, cat and NEWS\r\n");
    // A text file loads into the original text.
    prompts->texts.push_back((folder / "out.TXT").string());
    dialog.LoadButton->click();
    EXPECT_EQ(dialog.originalText->toPlainText(), "The cat go run.\nCat, cat and NEWS");

    dialog.RemoveInvariantBtn->click();
    EXPECT_EQ(g.rowCount(), 4);
    EXPECT_FALSE(dialog.RemoveInvariantBtn->isEnabled());

    // Only unchanged words: one row is left.
    dialog.originalText->setPlainText("NEWS and the");
    dialog.applyButton->click();
    EXPECT_EQ(g.rowCount(), 3);
    dialog.RemoveInvariantBtn->click();
    EXPECT_EQ(g.rowCount(), 1);
}

// Both pages' Paste buttons and Ctrl+V, with clipboard data without any
// format: the bench stays open, its texts as they were.
TEST_F(LemmaBenchTest, ClipboardDataWithoutFormatsIsPastedNowhere)
{
    LemmaBenchDialog dialog(folder, "Small");
    dialog.show();
    dialog.originalText->setPlainText("The cats went running.");
    EXPECT_GE(apptest::pasteFormatlessData(dialog), 1);
    EXPECT_EQ(dialog.originalText->toPlainText(), "The cats went running.");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(LemmaBenchTest, TheRunHoldsTheSharedBusyStateAndWaitsWhileAnotherHoldsIt)
{
    engine::RunControl run;
    LemmaBenchDialog dialog(folder, "Small", nullptr, run);
    std::vector<bool> busyWhileTimed; // the clock is read at the start and the end of a run
    dialog.clock = [&] {
        busyWhileTimed.push_back(run.busy());
        return 0.0;
    };
    dialog.originalText->setPlainText("The cats went running.");
    {
        const engine::BusyGuard otherRun(run); // say, a count
        dialog.applyClick();
        EXPECT_TRUE(busyWhileTimed.empty()) << "no run while another holds the busy state";
        EXPECT_TRUE(dialog.modifiedText->toPlainText().isEmpty());
    }
    dialog.applyClick();
    EXPECT_EQ(dialog.modifiedText->toPlainText(), "The cat go run.");
    ASSERT_FALSE(busyWhileTimed.empty());
    EXPECT_EQ(std::count(busyWhileTimed.begin(), busyWhileTimed.end(), false), 0) << "busy for the whole run";
    EXPECT_FALSE(run.busy()) << "and let go at its end";
    EXPECT_FALSE(dialog.running());
}

TEST_F(LemmaBenchTest, ExceptionsAddedWithOverwriteQuestionAndSaved)
{
    LemmaBenchDialog dialog(folder, "Small");
    dialog.show();
    EXPECT_FALSE(dialog.SaveExcBtn->isEnabled());
    const auto enter = [&](const char* from, const char* to) {
        prompts->dialogs.push_back([=](QDialog& d) {
            auto& e = dynamic_cast<LemmaExceptionDialog&>(d);
            e.show();
            QTest::keyClicks(e.fromEdit, from);
            QTest::keyClicks(e.toEdit, to);
            EXPECT_FALSE(e.grab().toImage().isNull());
            return 1;
        });
    };
    enter("mice", "mouse");
    dialog.addExceptionButton->click();
    EXPECT_TRUE(dialog.SaveExcBtn->isEnabled());
    // "geese" has an entry: No keeps it, Yes replaces it; blanks cannot be typed.
    enter("geese", "goose");
    prompts->answers.push_back(platform::Answer::No);
    dialog.addExceptionButton->click();
    enter("ge ese", "go ose");
    prompts->answers.push_back(platform::Answer::Yes);
    dialog.addExceptionButton->click();
    EXPECT_EQ(prompts->lastText(), "Do you want to overwrite existing entry?");
    QStringList lines;
    for (int i = 0; i < dialog.ExList->count(); ++i) lines << dialog.ExList->item(i)->text();
    EXPECT_EQ(lines, (QStringList{"geese=goose", "mice=mouse"}));

    // Closing with unsaved changes asks; Cancel keeps the window.
    prompts->answers.push_back(platform::Answer::Cancel);
    dialog.closeBenchButton->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.SaveExcBtn->click();
    EXPECT_EQ(apptest::readLines(folder / "Proof" / "Small.lex"), "geese=goose\nmice=mouse");
    EXPECT_FALSE(dialog.SaveExcBtn->isEnabled());

    dialog.ExList->item(1)->setSelected(true);
    dialog.DelExcBtn->click();
    EXPECT_EQ(dialog.ExList->count(), 1);
    prompts->answers.push_back(platform::Answer::No);
    dialog.closeBenchButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(apptest::readLines(folder / "Proof" / "Small.lex"), "geese=goose\nmice=mouse");
}

// ---------------------------------------------------------------- unknown words

struct FakeFinder {
    std::vector<std::string> actionsDone;
    std::vector<UnknownWordsDialog::Pairs> replaced;
    bool stopReplacement = false;
    std::optional<std::string> replacement;

    UnknownWordsDialog::Host host()
    {
        UnknownWordsDialog::Host h;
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
        h.isKnown = [](std::string_view w) {
            static const std::set<std::string> known = {"cat", "sat", "on", "mat", "dog", "don't"};
            return known.count(std::string(w)) > 0;
        };
        h.suggest = [](std::string_view) { return std::vector<std::string>{"the", "tea"}; };
        h.addSpellWord = [this](const std::string& w, std::string&) {
            actionsDone.push_back("spell " + w);
            return true;
        };
        h.foldCase = [](const std::string& w) { return QString::fromStdString(w).toUpper().toStdString(); };
        h.addInclusionWord = [this](const std::string& w, const std::string& c) {
            actionsDone.push_back("category " + w + " in '" + c + "'");
        };
        h.applyReplacements = [this](const UnknownWordsDialog::Pairs& pairs, const UnknownWordsDialog::Progress&) {
            replaced.push_back(pairs);
            engine::ReplaceResult r;
            r.casesChanged = 2;
            r.stopped = stopReplacement;
            return r;
        };
        h.selectCategory = [] { return std::optional<std::string>("<ROOT>"); };
        h.replaceWith = [this](const std::string&, const std::vector<std::string>&) { return replacement; };
        return h;
    }
};

QStringList texts(const QListWidget& l)
{
    QStringList out;
    for (int i = 0; i < l.count(); ++i) out << l.item(i)->text();
    return out;
}

void select(QListWidget& l, const QString& text)
{
    for (int i = 0; i < l.count(); ++i)
        if (l.item(i)->text() == text) {
            l.item(i)->setSelected(true);
            l.setCurrentItem(l.item(i));
        }
}

TEST(UnknownWordsDialog, TheSearchAndTheReplacementsHoldTheSharedBusyState)
{
    platform::ScopedScriptedPrompter prompts;
    FakeFinder fake;
    fake.replacement = "the";
    engine::RunControl run;
    UnknownWordsDialog::Host host = fake.host();
    std::vector<bool> busyWhileWorking;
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
    UnknownWordsDialog dialog(std::move(host), run);
    {
        const engine::BusyGuard otherRun(run);
        dialog.searchClick();
        EXPECT_TRUE(busyWhileWorking.empty()) << "no search while another run holds the busy state";
        EXPECT_EQ(dialog.unknownWordList->count(), 0);
    }
    dialog.searchClick();
    ASSERT_EQ(busyWhileWorking, (std::vector<bool>{true}));
    EXPECT_FALSE(run.busy());
    dialog.unknownWordList->item(0)->setSelected(true);
    dialog.replaceClick();
    ASSERT_EQ(dialog.actionList->count(), 1);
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
    dialog.show();
    EXPECT_FALSE(dialog.toSpellerButton->isEnabled());
    dialog.searchButton->click();
    EXPECT_FALSE(dialog.searchButton->isVisible());
    EXPECT_EQ(texts(*dialog.unknownWordList), (QStringList{"teh (2)", "Qwx (1)", "Teh (1)", "barkd (1)"}));
    EXPECT_FALSE(dialog.grab().toImage().isNull());

    select(*dialog.unknownWordList, "Qwx (1)");
    EXPECT_TRUE(dialog.toSpellerButton->isEnabled());
    dialog.toSpellerButton->click();
    select(*dialog.unknownWordList, "barkd (1)");
    dialog.toCategoryButton->click();
    // Replace, then Cancel: the word stays, unselected.
    select(*dialog.unknownWordList, "Teh (1)");
    dialog.replaceButton->click();
    EXPECT_TRUE(texts(*dialog.unknownWordList).contains("Teh (1)"));
    EXPECT_TRUE(dialog.unknownWordList->selectedItems().isEmpty());
    fake.replacement = " the ";
    select(*dialog.unknownWordList, "teh (2)");
    select(*dialog.unknownWordList, "Teh (1)");
    dialog.replaceButton->click();
    EXPECT_EQ(texts(*dialog.actionList), (QStringList{"ADD WORD: Qwx", "CATEGORIZE: barkd -> <ROOT>", "REPLACE: teh -> the",
                                                      "REPLACE: Teh -> the"}));
    EXPECT_TRUE(texts(*dialog.unknownWordList).isEmpty());

    // Removing a queued replacement puts the word back with its frequency.
    select(*dialog.actionList, "REPLACE: teh -> the");
    EXPECT_TRUE(dialog.removeActionButton->isEnabled());
    dialog.removeActionButton->click();
    EXPECT_EQ(texts(*dialog.unknownWordList), (QStringList{"teh (2)"}));

    // A stopped replacement reports the changed cases and the dialog stays.
    fake.stopReplacement = true;
    dialog.okButton->click();
    EXPECT_EQ(fake.actionsDone, (std::vector<std::string>{"category BARKD in ''", "spell Qwx"}));
    ASSERT_EQ(fake.replaced.size(), 1u);
    EXPECT_EQ(fake.replaced[0], (UnknownWordsDialog::Pairs{{"Teh", "the"}}));
    EXPECT_EQ(prompts->lastText(), "The replacements were stopped: 2 cases were changed; the remaining cases were not.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(texts(*dialog.actionList).isEmpty()); // nothing is done twice

    // OK with the replacements through closes with OK.
    fake.stopReplacement = false;
    select(*dialog.unknownWordList, "teh (2)");
    dialog.replaceButton->click();
    dialog.okButton->click();
    EXPECT_EQ(fake.replaced.back(), (UnknownWordsDialog::Pairs{{"teh", "the"}}));
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

class UnknownWordsFormTest : public apptest::MainFormTest {
protected:
    platform::ScopedScriptedPrompter prompts;
};

TEST_F(UnknownWordsFormTest, FindsTheUnknownWordsOfTheTableAndReplacesThem)
{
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
    dialog.show();
    dialog.searchButton->click();
    const QStringList words = texts(*dialog.unknownWordList);
    EXPECT_TRUE(words.contains("servise (2)")) << words.join(", ").toStdString();
    EXPECT_TRUE(words.contains("staf (1)")) << words.join(", ").toStdString();
    EXPECT_FALSE(words.join(" ").contains("codedd"));

    prompts->dialogs.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<ReplaceWithDialog*>(&d), nullptr);
        const apptest::ReplaceWithControls r(d);
        EXPECT_EQ(r.FromStr->text(), "servise");
        EXPECT_GT(r.Suggested->count(), 0);
        r.ToStr->setText("service");
        return 1;
    });
    select(*dialog.unknownWordList, "servise (2)");
    dialog.replaceButton->click();
    dialog.okButton->click();
    EXPECT_EQ(dialog.result(), 1);
    platform::DbfTable* t = f.table();
    ASSERT_NE(t, nullptr);
    t->first();
    EXPECT_EQ(t->text("ANSWER"), "The service was good {codedd} and the staf was kind");
    EXPECT_EQ(t->text("REMARK"), "servise");
}

} // namespace

namespace {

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
