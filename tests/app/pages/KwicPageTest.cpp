// The Key-Word-In-Context page on the survey table: word choices, the search
// and its rows, re-sorting, the record text with its highlights, the typed
// phrase, the word window settings, the report; the definitions window.
#include "app/pages/KwicPage.h"
#include "app/dictionary/DefinitionsWindow.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/output/ReportWindow.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/KwicModel.h"
#include "app/pages/KwicWindow.h"
#include "platform/DbfTable.h"
#include "session/OutputReport.h"
#include "tests/app/dictionary/DictionaryControls.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <set>

using app::MainWindow;

namespace {

using apptest::KwicControls;

namespace fs = std::filesystem;
using apptest::MainFormTest;

constexpr int kKwic = 4;

// Reads one grid cell's display text through the grid's current model, so it also reflects the
// order after a re-sort; the columns read here are 0 RECNO, 1 before-context, 2 keyword, 3
// after-context, 4 GROUP and 5 VARIABLE.
std::string cell(const MainWindow& f, int row, int col)
{
    return KwicControls(f).grid->model()->index(row, col).data().toString().toStdString();
}

// Page tests on the main window fixture; the scripted prompter answers every dialog the page opens
// during a test.
class KwicPageTest : public MainFormTest {
protected:
    // Starts the main window and switches the notebook to the KWIC tab. The word list is set to
    // its first choice before the tab is shown.
    MainWindow& openPage()
    {
        MainWindow& f = startFromHost();
        const KwicControls kwic(f);
        kwic.list->setCurrentIndex(0); // "Included": without a dictionary every word is a keyword
        f.Notebook->setCurrentIndex(kKwic);
        return f;
    }
    // Each test pushes handlers onto prompter->dialogs. A handler gets the dialog that is shown
    // and returns the dialog's result, here always 1. count("dialog") tells how many dialogs were
    // shown.
    platform::ScopedScriptedPrompter prompter;
};

TEST_F(KwicPageTest, ListsSortsAndHighlightsTheContextsOfAWord)
{
    MainWindow& f = openPage();
    const KwicControls kwic(f);
    // The survey table holds four cases, and each case has an ANSWER field and a REMARK field.
    EXPECT_EQ(f.session().counter()->state.CaseCount, 4);
    ASSERT_GT(kwic.word->count(), 10);
    EXPECT_NE(kwic.word->findText("GOOD"), -1);
    // The ampersand in the label text marks the mnemonic letter.
    EXPECT_EQ(kwic.wordLabel->text(), "Key&word:");

    // Runs the search for GOOD directly, without picking the word in the combo first.
    f.Kwic->ShowKeyword("GOOD", engine::KwicChoice::Included);
    const QAbstractItemModel* m = kwic.grid->model();
    ASSERT_EQ(m->rowCount(), 7); // five in the answers, two in the remarks
    ASSERT_EQ(m->columnCount(), 6);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "RECNO");
    EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), "GROUP");
    EXPECT_EQ(m->headerData(5, Qt::Horizontal).toString(), "VARIABLE");
    // By case number: the answer's occurrence before the remark's.
    EXPECT_EQ(cell(f, 0, 0), "1");
    EXPECT_EQ(cell(f, 0, 1), "The service was");
    EXPECT_EQ(cell(f, 0, 2), "good");
    EXPECT_EQ(cell(f, 0, 3), "and the staff was kind");
    EXPECT_EQ(cell(f, 0, 4), "1");
    EXPECT_EQ(cell(f, 0, 5), "ANSWER");
    EXPECT_EQ(cell(f, 1, 5), "REMARK");
    // The before-context column is right-aligned so that its text ends against the keyword column.
    EXPECT_EQ(m->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_TRUE(kwic.print->isEnabled());
    EXPECT_TRUE(kwic.report->isEnabled());
    // The search state records that a list is ready; the print and report buttons are enabled on
    // that basis.
    EXPECT_TRUE(f.Kwic->search().KwicReady);
    EXPECT_GT(kwic.grid->columnWidth(1), 0);

    // "Keyword & After": empty after-texts first, in the order found.
    kwic.sort->setCurrentIndex(2);
    // The re-sort is started explicitly after the sort index changes, and it reorders the rows
    // already found without a new search.
    f.Kwic->KWICSortChange();
    // Rows 0 and 1 have empty after-texts. Case 3's remark comes before case 4's answer, which is
    // the order found, not the case order.
    EXPECT_EQ(cell(f, 0, 0) + cell(f, 0, 5), "3REMARK");
    EXPECT_EQ(cell(f, 1, 0) + cell(f, 1, 5), "4ANSWER");
    EXPECT_EQ(cell(f, 2, 3), "and the staff was kind");
    // After the rows with empty after-texts, the rest sort by their after-text: "and…" in row 2
    // through "wine…" in row 6.
    EXPECT_EQ(cell(f, 3, 3), "company");
    EXPECT_EQ(cell(f, 6, 3), "wine, good company");

    // The record text of a row, every "good" of it highlighted.
    apptest::control<QCheckBox>(f.optionsPage(), "ViewText")->setChecked(true);
    // Row 3 is the row whose after-text is "company". Its record text holds "good" three times in
    // mixed case, and each occurrence gets one extra selection.
    kwic.grid->setCurrentIndex(m->index(3, 0));
    EXPECT_EQ(kwic.recordText->toPlainText(), "Good food, good wine, good company");
    EXPECT_EQ(kwic.recordText->extraSelections().size(), 3);
}

// The places of every whole-word `word` of a text, in any case: [start, end).
std::vector<std::pair<int, int>> wordPlaces(const QString& text, const QString& word)
{
    // The positions are QString (UTF-16) indices, the same units that QTextCursor positions use.
    std::vector<std::pair<int, int>> places;
    // An index outside the text counts as a non-word character, so a word at the very start or end
    // of the text still matches.
    const auto wordChar = [&](qsizetype i) { return i >= 0 && i < text.size() && text[i].isLetterOrNumber(); };
    // The search restarts at i + 1 rather than after the word. For "Good food, good" it finds 0
    // and 11, giving {0,4} and {11,15}; in "goods" the trailing 's' rejects the match.
    for (qsizetype i = text.indexOf(word, 0, Qt::CaseInsensitive); i >= 0;
         i = text.indexOf(word, i + 1, Qt::CaseInsensitive))
        if (!wordChar(i - 1) && !wordChar(i + word.size()))
            places.emplace_back(static_cast<int>(i), static_cast<int>(i + word.size()));
    return places;
}

// A row chosen shows its own occurrence selected in the record text (not the
// case's first one), with every occurrence of the case marked; the text has
// characters of two and four UTF-16 units and CR LF line breaks before them.
TEST_F(KwicPageTest, ARowShowsItsOwnOccurrenceInTheRecordText)
{
    {
        // The table is opened in its own scope so that it is posted and closed before the main
        // window reads it.
        platform::DbfTable t;
        t.open(table);
        ASSERT_TRUE(t.go(4));
        // The multi-byte characters and the CR LF breaks before the three GOODs make byte offsets,
        // UTF-16 offsets and plain-text offsets differ from each other.
        t.setText("ANSWER", "Caf\xC3\xA9 \xF0\x9F\x98\x80 good\r\nand good,\r\n\r\nthe GOOD end");
        t.post();
    }
    MainWindow& f = openPage();
    const KwicControls kwic(f);
    apptest::control<QCheckBox>(f.optionsPage(), "ViewText")->setChecked(true);
    f.Kwic->ShowKeyword("GOOD", engine::KwicChoice::Included);
    const QAbstractItemModel* m = kwic.grid->model();
    // Cases 3 and 4 each have three occurrences in their answers.
    const struct {
        const char* recNo;
        int occurrences;
    } cases[] = {{"3", 3}, {"4", 3}};
    for (const auto& c : cases) {
        // The rows of the case's answer, in the order found (by case number).
        std::vector<int> rows;
        // Only ANSWER rows of the case are collected, so the remark's occurrences do not shift the
        // index k.
        for (int r = 0; r < m->rowCount(); ++r)
            if (cell(f, r, 0) == c.recNo && cell(f, r, 5) == "ANSWER") rows.push_back(r);
        ASSERT_EQ(static_cast<int>(rows.size()), c.occurrences) << c.recNo;
        // From the last row back, so that every row follows another of its case.
        for (int k = c.occurrences - 1; k >= 0; --k) {
            kwic.grid->setCurrentIndex(m->index(rows[static_cast<std::size_t>(k)], 0));
            // The places are computed on the text as the widget shows it, so they are in the same
            // coordinates as the cursor.
            const QString text = kwic.recordText->toPlainText();
            const auto places = wordPlaces(text, "good");
            ASSERT_EQ(static_cast<int>(places.size()), c.occurrences) << text.toStdString();
            const QTextCursor selected = kwic.recordText->textCursor();
            // The k-th row must select the k-th whole-word place, not the first occurrence of the
            // case.
            EXPECT_EQ(selected.selectionStart(), places[static_cast<std::size_t>(k)].first) << c.recNo << " " << k;
            EXPECT_EQ(selected.selectionEnd(), places[static_cast<std::size_t>(k)].second) << c.recNo << " " << k;
            // The selected text equals the row's keyword cell, which keeps the record's own case,
            // such as "GOOD".
            EXPECT_EQ(selected.selectedText().toStdString(), cell(f, rows[static_cast<std::size_t>(k)], 2));
            std::vector<std::pair<int, int>> marked;
            for (const QTextEdit::ExtraSelection& s : kwic.recordText->extraSelections()) {
                marked.emplace_back(s.cursor.selectionStart(), s.cursor.selectionEnd());
                // Every mark has a yellow background.
                EXPECT_EQ(s.format.background().color(), QColor(Qt::yellow));
            }
            // The marks must equal the places exactly, in order, with no extra or missing mark.
            EXPECT_EQ(marked, places) << c.recNo << " " << k;
        }
    }
}

// A case's record text is kept while the table stays as it was, over a new
// search too; written again (the same text or another), it is read anew.
TEST_F(KwicPageTest, ARecordTextChangedAfterItWasShownIsShownAnew)
{
    MainWindow& f = openPage();
    const KwicControls kwic(f);
    apptest::control<QCheckBox>(f.optionsPage(), "ViewText")->setChecked(true);
    f.Kwic->ShowKeyword("GOOD", engine::KwicChoice::Included);
    const QAbstractItemModel* m = kwic.grid->model();
    // Returns the first ANSWER row of the case, or -1 if there is none.
    const auto rowOf = [&](const char* recNo) {
        for (int r = 0; r < m->rowCount(); ++r)
            if (cell(f, r, 0) == recNo && cell(f, r, 5) == "ANSWER") return r;
        return -1;
    };
    // Selects case 1's row first so that the current row always changes before the wanted row is
    // chosen. Without that, selecting the same row again might not load the record text again.
    const auto show = [&](const char* recNo) {
        kwic.grid->setCurrentIndex(m->index(rowOf("1"), 0));
        kwic.grid->setCurrentIndex(m->index(rowOf(recNo), 0));
        return kwic.recordText->toPlainText().toStdString();
    };
    const std::string before = show("4");
    ASSERT_FALSE(before.empty());
    const struct {
        const char* step;
        std::string text; // written into case 4's answer; empty: nothing written
        bool newSearch;
    } steps[] = {
        {"kept", "", false},
        {"kept over a new search", "", true},
        {"another text", "A good new answer,\r\nand good.", false},
        {"another text after a search", "Only good now.", true},
        {"a change of another case", "", false},
    };
    std::string expected = before;
    for (const auto& s : steps) {
        // Uses the main window's own open table, unlike the separate DbfTable that writes the
        // setup data.
        platform::DbfTable& t = *f.table();
        if (!s.text.empty()) {
            ASSERT_TRUE(t.go(4));
            t.setText("ANSWER", s.text);
            t.post();
            expected = s.text;
            // Erases the CR of each CR LF, because the shown plain text holds LF only. For
            // example, "A good new answer,\r\nand good." becomes "A good new answer,\nand good.".
            // The search resumes at i, which is now the LF.
            for (std::size_t i = expected.find("\r\n"); i != std::string::npos; i = expected.find("\r\n", i))
                expected.erase(i, 1);
        } else if (std::string(s.step) == "a change of another case") {
            ASSERT_TRUE(t.go(2));
            t.setText("REMARK", "Changed.");
            t.post();
        }
        // A new search through the Get button, which replaces the rows but not the case's record
        // text.
        if (s.newSearch) f.Kwic->GetKwicClick();
        EXPECT_EQ(show("4"), expected) << s.step;
        // The text shown has its marks of "good".
        EXPECT_EQ(static_cast<std::size_t>(kwic.recordText->extraSelections().size()),
                  wordPlaces(QString::fromStdString(expected), "good").size())
            << s.step;
    }
}

// A long record text: the row's occurrence near its end is scrolled into
// view, and every occurrence in view is marked.
TEST_F(KwicPageTest, ALongRecordTextShowsTheRowsOccurrenceMarkedInView)
{
    std::string answer;
    for (int i = 0; i < 3000; ++i) answer += "line " + std::to_string(i) + " was good or not good\r\n";
    {
        platform::DbfTable t;
        t.open(table);
        ASSERT_TRUE(t.go(2));
        t.setText("ANSWER", answer);
        t.post();
    }
    MainWindow& f = openPage();
    const KwicControls kwic(f);
    // The window is shown at a fixed size so that the viewport has real geometry for the
    // visibility checks.
    f.resize(900, 600);
    f.show();
    apptest::control<QCheckBox>(f.optionsPage(), "ViewText")->setChecked(true);
    f.Kwic->ShowKeyword("GOOD", engine::KwicChoice::Included);
    const QAbstractItemModel* m = kwic.grid->model();
    int row = -1, found = 0; // the case's 5,801st occurrence: line 2900
    for (int r = 0; r < m->rowCount() && row < 0; ++r)
        if (cell(f, r, 0) == "2" && cell(f, r, 5) == "ANSWER" && ++found == 5801) row = r;
    ASSERT_GE(row, 0);
    kwic.grid->setCurrentIndex(m->index(row, 0));
    QPlainTextEdit* memo = kwic.recordText;
    const QString text = memo->toPlainText();
    const auto places = wordPlaces(text, "good");
    // All 6000 whole-word places are present in the shown text, so none of them is lost or split.
    ASSERT_EQ(places.size(), 6000u);
    EXPECT_EQ(memo->textCursor().selectionStart(), places[5800].first);
    EXPECT_EQ(memo->textCursor().block().blockNumber(), 2900);
    const QRect view = memo->viewport()->rect();
    // The text positions at the viewport's top-left and bottom-right corners bound the part of the
    // text that can be seen.
    const int first = memo->cursorForPosition(view.topLeft()).position();
    const int last = memo->cursorForPosition(view.bottomRight()).position();
    // The row's occurrence lies wholly inside the visible range.
    EXPECT_TRUE(first <= places[5800].first && places[5800].second <= last);
    std::set<std::pair<int, int>> marked;
    for (const QTextEdit::ExtraSelection& s : memo->extraSelections())
        marked.emplace(s.cursor.selectionStart(), s.cursor.selectionEnd());
    int inView = 0;
    for (const auto& p : places) {
        // Places outside the visible range are skipped; the marks are only required where the text
        // can be seen.
        if (p.second < first || p.first > last) continue;
        ++inView;
        EXPECT_TRUE(marked.count(p)) << p.first;
    }
    // More than four places are visible, so the loop checks more than a handful of occurrences.
    EXPECT_GT(inView, 4);
    // Scrolled to the top: the marks follow.
    memo->verticalScrollBar()->setValue(0);
    marked.clear();
    for (const QTextEdit::ExtraSelection& s : memo->extraSelections())
        marked.emplace(s.cursor.selectionStart(), s.cursor.selectionEnd());
    // After scrolling to the top, the first occurrence in the text is marked.
    EXPECT_TRUE(marked.count(places[0]));
}

TEST_F(KwicPageTest, PictureOfTheKwicPage)
{
    // Starts without openPage, so the word list keeps the choice it was started with.
    MainWindow& f = startFromHost();
    const KwicControls kwic(f);
    f.resize(900, 560);
    f.show();
    f.Notebook->setCurrentIndex(kKwic);
    f.Kwic->ShowKeyword("GOOD", engine::KwicChoice::Included);
    // Row 4 in the default case-number order is a record with three occurrences, as the assertion
    // below checks.
    kwic.grid->setCurrentIndex(kwic.grid->model()->index(4, 0));
    ASSERT_EQ(kwic.recordText->extraSelections().size(), 3);
    // The context columns share the grid's width.
    EXPECT_EQ(kwic.grid->columnWidth(1), kwic.grid->columnWidth(3));
    // Each context column is wider than 150 pixels at a window width of 900.
    EXPECT_GT(kwic.grid->columnWidth(1), 150);
    const QImage picture = f.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The screenshot is written to a screenshots folder next to the program directory; the folder
    // is created if it is missing.
    const fs::path file = fs::path(LEXITRAK_PROGRAM_DIR).parent_path() / "screenshots" / "MainWindow-KWIC.png";
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
}

TEST_F(KwicPageTest, TypedBlankJoinsAPhrase)
{
    MainWindow& f = openPage();
    const KwicControls kwic(f);
    // Choice 2 of the list is "User defined", which takes a typed word or phrase.
    kwic.list->setCurrentIndex(2);
    // Changing the list swaps the word combo for the user-word line edit.
    f.Kwic->KWICListChange();
    EXPECT_TRUE(kwic.userWord->isVisibleTo(&f));
    EXPECT_FALSE(kwic.word->isVisibleTo(&f));
    QTest::keyClicks(kwic.userWord, "long wait");
    // The typed blank becomes an underscore and the letters are upper-cased, which joins the two
    // words into one phrase.
    EXPECT_EQ(kwic.userWord->text(), "LONG_WAIT");
    f.Kwic->GetKwicClick();
    ASSERT_EQ(kwic.grid->model()->rowCount(), 1);
    EXPECT_EQ(cell(f, 0, 0), "2");
    EXPECT_EQ(cell(f, 0, 1), "Slow service, cold food and a");
    // The keyword cell shows the phrase with a blank, as it stands in the record.
    EXPECT_EQ(cell(f, 0, 2), "long wait");
    // Folded as the count folds its words: "ß" stays.
    kwic.userWord->clear();
    QTest::keyClicks(kwic.userWord, QString::fromUtf8("stra\u00DFe"));
    // The upper-casing leaves ß unchanged instead of expanding it to "SS".
    EXPECT_EQ(kwic.userWord->text(), QString::fromUtf8("STRA\u00DFE"));
}

TEST_F(KwicPageTest, WordWindowAsksForItsSizeAndDisablesTheReport)
{
    MainWindow& f = openPage();
    const KwicControls kwic(f);
    f.Kwic->ShowKeyword("GOOD", engine::KwicChoice::Included);
    ASSERT_TRUE(kwic.report->isEnabled());
    // The handler checks the window dialog's default of 5 words and its maximum of 50, sets 2, and
    // accepts with the result 1.
    prompter->dialogs.push_back([](QDialog& d) {
        auto& window = dynamic_cast<app::KwicWindow&>(d);
        auto* words = apptest::control<QSpinBox>(window, "NbWords");
        EXPECT_EQ(words->value(), 5);
        EXPECT_EQ(words->maximum(), 50);
        words->setValue(2);
        return 1;
    });
    // Choice 4 of the delimiter list is the window of n words, which opens the size dialog.
    kwic.delimiter->setCurrentIndex(4);
    f.Kwic->ContextDelimitorChange();
    EXPECT_EQ(prompter->count("dialog"), 1);
    // The report stays disabled until a search is made with the new setting.
    EXPECT_FALSE(kwic.report->isEnabled());
    // The chosen size is stored in the options.
    EXPECT_EQ(f.settings().options().KwicWindowWords, 2);
    f.Kwic->GetKwicClick();
    // With two words on each side, the contexts shrink to "service was" and "and the".
    EXPECT_EQ(cell(f, 0, 1), "service was");
    EXPECT_EQ(cell(f, 0, 3), "and the");
    EXPECT_TRUE(kwic.report->isEnabled());
}

TEST_F(KwicPageTest, ReportListsEveryCaseWithItsContext)
{
    MainWindow& f = openPage();
    f.Kwic->ShowKeyword("GOOD", engine::KwicChoice::Included);
    std::string report;
    prompter->dialogs.push_back([&report](QDialog& d) {
        // Captures the report window's plain text before the dialog returns.
        report = apptest::control<QTextEdit>(dynamic_cast<ReportWindow&>(d), "RtfMemo")->toPlainText().toStdString();
        return 1;
    });
    f.Kwic->ReportBTNClick();
    // Each case's header gives the case number, GROUP and VARIABLE, separated by two blanks.
    EXPECT_NE(report.find("[Case #1  GROUP = 1  VARIABLE = ANSWER]"), std::string::npos) << report;
    EXPECT_NE(report.find("The service was good and the staff was kind"), std::string::npos);
    EXPECT_NE(report.find("[Case #3  GROUP = 1  VARIABLE = REMARK]"), std::string::npos);
    EXPECT_NE(report.find("Good food, good wine, good company"), std::string::npos);
    // The progress bar is hidden again once the report is done.
    EXPECT_FALSE(f.progressBar->isVisible());
}

// Long answers whose lines end in lone LFs and which hold a tab.
class LongAnswersTest : public KwicPageTest {
protected:
    // Replaces the survey table with a new two-record table after the base setup.
    void SetUp() override
    {
        KwicPageTest::SetUp();
        std::string filler;
        // The filler is 48 words long, so both answers are long enough to need trimming.
        for (int i = 0; i < 12; ++i) filler += "alpha beta gamma delta ";
        fs::remove(table);
        // ANSWER is a memo field, REMARK a 60-character field and GROUP a two-digit number.
        platform::DbfTable::create(table, {{"ANSWER", 'M', 10, 0}, {"REMARK", 'C', 60, 0}, {"GROUP", 'N', 2, 0}});
        platform::DbfTable t;
        t.open(table);
        // The first answer splits "long wait" with an LF. The second has an LF before NOTEWORD, a
        // tab after it and slashes that can serve as delimiters.
        for (const std::string& answer : {filler + "then a long\nwait here.\nAfter that line.",
                                          "intro / " + filler + "line\nbreak NOTEWORD after\ttab / end"}) {
            t.append();
            t.setText("ANSWER", answer);
            t.setText("REMARK", "none");
            t.setNumber("GROUP", 1);
        }
        t.post();
        t.close();
    }

    // Returns the report window's text, or an empty string if no report window was shown.
    std::string report(MainWindow& f)
    {
        std::string text;
        prompter->dialogs.push_back([&text](QDialog& d) {
            text = apptest::control<QTextEdit>(dynamic_cast<ReportWindow&>(d), "RtfMemo")->toPlainText().toStdString();
            return 1;
        });
        f.Kwic->ReportBTNClick();
        return text;
    }
};

TEST_F(LongAnswersTest, ContextsAndReportLinesStayOnOneLine)
{
    MainWindow& f = openPage();
    const KwicControls kwic(f);
    // A phrase across a line break: the record holds "long\nwait", so the
    // report cannot find "long wait" there and keeps the list's context
    // rather than starting at the beginning of the field.
    kwic.list->setCurrentIndex(2);
    f.Kwic->KWICListChange();
    QTest::keyClicks(kwic.userWord, "long wait");
    f.Kwic->GetKwicClick();
    ASSERT_EQ(kwic.grid->model()->rowCount(), 1);
    // The LF after "wait" shows as a blank in the after-context.
    EXPECT_EQ(cell(f, 0, 3), "here. After that line.");
    // The before-context ends with the last filler word and "then a".
    EXPECT_EQ(cell(f, 0, 1).substr(cell(f, 0, 1).size() - 12), "delta then a");
    std::string text = report(f);
    EXPECT_NE(text.find("delta then a long wait here. After that line."), std::string::npos) << text;
    // LEXITRAK.OUT's KWIC section: title, blank, header, blank, one line per row.
    const std::vector<std::string> lines =
        session::WriteKwicToOutput(session::GridFromModel(*kwic.grid->model()), "T", true);
    ASSERT_EQ(lines.size(), 5u);
    // No output line may hold a CR, an LF or a tab.
    for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << line;

    // A user-defined section across a line break and a tab, long enough to be
    // taken again from the record: still one line.
    kwic.delimiter->setCurrentIndex(3);
    f.Kwic->ContextDelimitorChange();
    kwic.list->setCurrentIndex(0);
    f.Kwic->ShowKeyword("NOTEWORD", engine::KwicChoice::Included);
    ASSERT_EQ(kwic.grid->model()->rowCount(), 1);
    // The tab shows as a blank, and the after-context stops before the slash.
    EXPECT_EQ(cell(f, 0, 3), "after tab");
    // The before-context joins "line" and "break" across the LF.
    EXPECT_EQ(cell(f, 0, 1).substr(cell(f, 0, 1).size() - 10), "line break");
    text = report(f);
    EXPECT_NE(text.find("delta line break NOTEWORD after tab"), std::string::npos) << text;
}

TEST(KwicRecordContext, ScansToTheDelimitersOfTheChoice)
{
    const std::string text = "First line.\r\nMr. Smith saw a dog. It ran off. The end";
    // The arguments are the record text, the keyword, the list's after-text and the delimiter.
    // With None, the before-context starts after the CR LF and the after-context runs to the end
    // of the text.
    app::RecordContext c = app::ContextFromRecord(text, "dog", ". It ran off", engine::KwicDelimiter::None);
    EXPECT_EQ(c.before, "Mr. Smith saw a ");
    EXPECT_EQ(c.after, ". It ran off. The end");
    // Sentences: "J." would go on, "Mr." does not.
    c = app::ContextFromRecord(text, "dog", ". It ran off", engine::KwicDelimiter::Sentences);
    EXPECT_EQ(c.before, "Smith saw a ");
    // The sentence ends at the first period after the keyword.
    EXPECT_EQ(c.after, ".");
    c = app::ContextFromRecord(text, "dog", ". It", engine::KwicDelimiter::WordWindow); // a word window scans nothing
    EXPECT_EQ(c.before + "|" + c.after, "|");
    // User-defined sections end at the slashes: only "b " comes before and " c" after.
    c = app::ContextFromRecord("a/b dog c/d", "dog", " c", engine::KwicDelimiter::UserDefined);
    EXPECT_EQ(c.before + "|" + c.after, "b | c");
    EXPECT_TRUE(c.found);
    // Not there: nothing, not the field's start.
    c = app::ContextFromRecord("a/b dog c/d", "cat", " c", engine::KwicDelimiter::UserDefined);
    EXPECT_FALSE(c.found);
    EXPECT_EQ(c.before + "|" + c.after, "|");
    const std::string names = "He met J. Smith. Then Mr. Li left. Done";
    c = app::ContextFromRecord(names, "Smith", ". Then", engine::KwicDelimiter::Sentences); // back over an initial
    EXPECT_EQ(c.before + "|" + c.after, "He met J. |.");
    c = app::ContextFromRecord(names, "Then", " Mr", engine::KwicDelimiter::Sentences); // on over a two-letter word
    EXPECT_EQ(c.before + "|" + c.after, "| Mr. Li left.");
}

TEST(DefinitionsWindow, SensesOfAnEntryAndTheCandidatesOfAPattern)
{
    app::DefinitionsWindow window;
    const apptest::DefinitionsControls controls(window);
    // The window asks this callback for the spelling dictionary it should use.
    window.spellingDictionary = [] { return std::string("en_US"); };
    // The sense number in parentheses is stripped, leaving the single entry HOUSE.
    window.FindWordList("HOUSE (2)");
    ASSERT_EQ(controls.WordList->count(), 1);
    EXPECT_EQ(controls.WordList->item(0)->text(), "HOUSE");
    EXPECT_EQ(controls.wordLabel->text(), "HOUSE");
    // Without a WordNet database the definition list is empty, so the rest of the test is skipped.
    if (controls.Definition->count() == 0) GTEST_SKIP() << "no WordNet database";
    EXPECT_TRUE(controls.Definition->item(0)->text().startsWith("HOUSE (noun)  - a dwelling"))
        << controls.Definition->item(0)->text().toStdString();

    // A trailing asterisk lists the candidates that begin with the pattern; HOUSEHOLD comes first.
    window.FindWordList("HOUSEHOL*");
    ASSERT_GE(controls.WordList->count(), 1);
    EXPECT_EQ(controls.WordList->item(0)->text(), "HOUSEHOLD");
    EXPECT_TRUE(controls.Definition->item(0)->text().startsWith("HOUSEHOLD (noun)  - "));

    bool closed = false;
    // The window calls this callback when it is closed.
    window.onClosed = [&closed] { closed = true; };
    app::ShowWordDefinition(window, "HOUSE");
    // The window title begins with a blank.
    EXPECT_EQ(window.windowTitle(), " WordNet definition(s) of HOUSE");
    window.close();
    EXPECT_TRUE(closed);
}

TEST_F(MainFormTest, ProgramFormsMakeTheDefinitionsAndWindowSettingsForms)
{
    MainWindow& f = startFromHost();
    // ProgramForms looks up the program's forms by their names.
    const app::ProgramForms forms(f);
    auto* window = dynamic_cast<app::DefinitionsWindow*>(forms.find("DefWindow"));
    ASSERT_NE(window, nullptr);
    const apptest::DefinitionsControls controls(*window);
    EXPECT_EQ(forms.definitionsWindow(), window);
    auto* settings = dynamic_cast<app::KwicWindow*>(forms.find("KWICwindow"));
    EXPECT_NE(settings, nullptr);
    // The page takes the forms' window by its type.
    EXPECT_EQ(&f.Kwic->windowSettings(), settings);

    // ViewDef is checked so that the category definition is shown.
    apptest::control<QCheckBox>(f, "ViewDef")->setChecked(true);
    app::ShowCategoryDefinition(*window, "JOY", "Words of joy");
    EXPECT_TRUE(controls.CatPanel->isVisibleTo(window));
    EXPECT_EQ(controls.CatPanel->toPlainText(), "Words of joy");
    EXPECT_EQ(window->windowTitle(), " Definition of category JOY");
    window->close();
    // Closing the window unchecks ViewDef on the main window.
    EXPECT_FALSE(apptest::control<QCheckBox>(f, "ViewDef")->isChecked());
}

TEST_F(MainFormTest, DictionaryTreeShowsSensesAndCategoryDescriptions)
{
    const fs::path cat = table.parent_path() / "SURVEY.CAT";
    // The category file holds the category MEAL with the entry FOOD (1), and the options file
    // points to it.
    apptest::writeFile(cat, "MEAL\r\n\tFOOD (1)\r\n");
    apptest::writeFile(table.parent_path() / "SURVEY.OPT", "[Lexitrak]\r\nCategory List=" + cat.string() + "\r\n");
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    auto* window = dynamic_cast<app::DefinitionsWindow*>(forms.find("DefWindow"));
    ASSERT_NE(window, nullptr);
    const apptest::DefinitionsControls controls(*window);
    f.dictionariesPage().tree().FullExpand();
    // The fully expanded tree holds two items: MEAL at item 1 and FOOD at item 2.
    ASSERT_EQ(f.dictionariesPage().tree().ItemCount(), 2);
    apptest::control<QCheckBox>(f, "ViewDef")->setChecked(true);

    // Selecting the entry shows its WordNet definitions, with the sense number taken off the word.
    f.dictionariesPage().tree().SetSelectedItem(2);
    f.dictionariesPage().selectionClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), " WordNet definition(s) of FOOD");
    ASSERT_EQ(controls.WordList->count(), 1);
    EXPECT_EQ(controls.WordList->item(0)->text(), "FOOD");

    // Selecting the category shows its description panel instead of the word list.
    f.dictionariesPage().tree().SetSelectedItem(1);
    f.dictionariesPage().selectionClick();
    EXPECT_EQ(window->windowTitle(), " Definition of category MEAL");
    EXPECT_TRUE(controls.CatPanel->isVisibleTo(window));

    // With ViewDef unchecked, the next selection click hides the window.
    apptest::control<QCheckBox>(f, "ViewDef")->setChecked(false);
    f.dictionariesPage().selectionClick();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
