// The text editor on the main window's table: opened from the Edit button on
// the Frequencies page, the dictionary words marked in their colours, the
// text and a variable edited and saved, a word replaced across cases, the
// KWIC request; a refused save keeps the window open; the colour codes and
// data editing dialogs.
#include "app/editor/FieldEditor.h"
#include "app/common/DialogResult.h"
#include "app/dictionary/AddWordsDialog.h"
#include "app/dictionary/WordDialogs.h"
#include "app/editor/ColorCodesDialog.h"
#include "app/editor/DataEditDialog.h"
#include "app/editor/KeywordHighlighter.h"
#include "app/language/SpellCheckDialog.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/KwicPage.h"
#include "foundation/WordList.h"
#include "platform/DbfTable.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/RtfReader.h"
#include "tests/app/common/FormatlessPaste.h"
#include "tests/app/dictionary/DictionaryControls.h"
#include "tests/app/editor/EditorControls.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/FindReplaceDialog.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using app::MainWindow;

namespace {

using apptest::KwicControls;

namespace fs = std::filesystem;
using app::AddWordsDialog;
using app::DataEditDialog;
using app::FieldEditor;
using app::FieldEditorContext;
using app::NewWordDialog;
using apptest::MainFormTest;

// Indices into the main window's notebook: the Frequencies page, which holds the Edit button, and
// the KWIC page the editor can switch to.
constexpr int kFrequencies = 2;
constexpr int kKwic = 4;

// The highlighted ranges of a memo: text, bold, text colour and background.
struct Marked {
    // One bold range as the highlighter laid it out. bold is true for every entry marked()
    // collects and is kept so the expected lists read in full.
    QString text;
    bool bold;
    QColor colour;
    QColor background; // invalid: none
    bool operator==(const Marked&) const = default;
};

// Walks every block and keeps only the layout's extra format ranges of bold weight or more. The
// background is left invalid when a range sets no background brush, so "on the window colour"
// compares as QColor().
std::vector<Marked> marked(const QTextDocument& doc)
{
    std::vector<Marked> r;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (const QTextLayout::FormatRange& f : b.layout()->formats()) {
            if (f.format.fontWeight() < QFont::Bold) continue;
            r.push_back(
                {b.text().mid(f.start, f.length), true, f.format.foreground().color(),
                 f.format.hasProperty(QTextFormat::BackgroundBrush) ? f.format.background().color() : QColor()});
        }
    }
    return r;
}

// Puts the caret one character into the first occurrence of word. A word that is absent gives -1 +
// 1 = 0, the start of the text.
void moveCaret(QPlainTextEdit* memo, const QString& word)
{
    QTextCursor c = memo->textCursor();
    c.setPosition(static_cast<int>(memo->toPlainText().indexOf(word)) + 1);
    memo->setTextCursor(c);
}

class FieldEditorTest : public MainFormTest {
protected:
    // A dictionary of three categories with colours for MEAL in the options file.
    MainWindow& startWithDictionary()
    {
        // Each category is followed by its tab-indented entries with counts, lines ending in CR
        // LF. The options file points at this list and gives colours only to MEAL; SERVICE and
        // SOCIAL have none.
        const fs::path cat = table.parent_path() / "SURVEY.CAT";
        apptest::writeFile(cat, "MEAL\r\n\tFOOD (1)\r\n\tWINE (1)\r\nSERVICE\r\n\tSERV* (1)\r\n\tSTAFF (1)\r\n"
                                "SOCIAL\r\n\tGOOD_COMPANY (1)\r\n");
        apptest::writeFile(table.parent_path() / "SURVEY.OPT",
                           "[Lexitrak]\r\nCategory List=" + cat.string() +
                               "\r\nCustom Colors=1\r\n"
                               "[BColors]\r\nMEAL=65535\r\n[FColors]\r\nMEAL=255\r\n");
        // The notebook is on Frequencies before the test clicks Edit there.
        MainWindow& f = startFromHost();
        f.Notebook->setCurrentIndex(kFrequencies); // counts
        return f;
    }
    platform::ScopedScriptedPrompter prompter;
};

TEST_F(FieldEditorTest, EditFromTheFrequenciesPageShowsHighlightsAndSavesTextAndValues)
{
    MainWindow& f = startWithDictionary();
    const app::ProgramForms forms(f); // the long-lived "Data Editing"
    ASSERT_TRUE(f.editTextButton->isEnabled());
    bool ran = false;
    // The editor runs modally through the prompter, so the whole session happens inside this
    // answer. Its return value becomes the editor's result, and ran proves the answer was reached
    // at all.
    prompter->dialogs.push_back([&](QDialog& d) {
        auto& editor = dynamic_cast<FieldEditor&>(d);
        const apptest::FieldEditorControls ui(editor);
        editor.show();
        ran = true;
        EXPECT_FALSE(ui.field->isHidden()); // two text fields
        EXPECT_EQ(ui.caseLabel->text(), "1 / 4");
        EXPECT_EQ(ui.memo->toPlainText(), "The service was good and the staff was kind");
        EXPECT_EQ(ui.category->currentIndex(), 0); // "Custom Colors": all categories
        // Each dictionary word in its category's colours, bold; the others on the window colour.
        const auto m = marked(*ui.memo->document());
        EXPECT_EQ(m,
                  (std::vector<Marked>{{"service", true, Qt::black, QColor()}, {"staff", true, Qt::black, QColor()}}));

        // One category: its words blue, the others black.
        ui.category->setCurrentIndex(ui.category->findText("SERVICE"));
        EXPECT_FALSE(ui.colourButton->isEnabled());
        EXPECT_EQ(marked(*ui.memo->document()).front().colour, QColor(Qt::blue));
        ui.category->setCurrentIndex(0);

        // The variable grid.
        ui.showAllVariables->setChecked(true);
        EXPECT_FALSE(ui.variables->isHidden());
        EXPECT_EQ(ui.variables->rowCount(), 3);
        // Returning early avoids item() calls on rows that are not there.
        if (ui.variables->rowCount() != 3) return 2;
        EXPECT_EQ(ui.variables->item(2, 0)->text(), "GROUP:");
        EXPECT_EQ(ui.variables->item(2, 1)->text(), "1");

        // Typing, then the next case: the text is saved.
        QTextCursor c = ui.memo->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(" and the food was warm");
        EXPECT_TRUE(editor.next());
        EXPECT_EQ(ui.caseLabel->text(), "2 / 4");
        EXPECT_EQ(f.table()->text("ANSWER"), "Slow service, cold food and a long wait");
        // The second case's food is in MEAL's colours: red on yellow.
        const auto second = marked(*ui.memo->document());
        EXPECT_EQ(second.size(), 2u);
        if (second.size() == 2) {
            EXPECT_EQ(second[1], (Marked{"food", true, QColor(255, 0, 0), QColor(255, 255, 0)}));
        }

        // A variable's value through "Data Editing": refused when not a number, stored when it is.
        prompter->dialogs.push_back([&forms](QDialog& de) {
            auto& dialog = dynamic_cast<DataEditDialog&>(de);
            EXPECT_EQ(&dialog, forms.formOf<DataEditDialog>()); // the program's form, not one of the editor's own
            const apptest::DataEditControls ui(dialog);
            dialog.show();
            EXPECT_FALSE(dialog.textMode());
            EXPECT_EQ(ui.valueLabel->text(), "GROUP:");
            EXPECT_EQ(ui.valueEdit->text(), "2");
            EXPECT_FALSE(dialog.grab().toImage().isNull());
            ui.valueEdit->setText("x7");
            return 1;
        });
        editor.DataGridDblClick(2);
        EXPECT_EQ(prompter->lastText(), "Invalid number: x7");
        // The second answer types a valid number, so the grid row shows 7, and after OK record 2
        // holds GROUP 7.
        prompter->dialogs.push_back([](QDialog& de) {
            apptest::control<QLineEdit>(de, "valueEdit")->setText("7");
            return 1;
        });
        editor.DataGridDblClick(2);
        EXPECT_EQ(ui.variables->item(2, 1)->text(), "7");

        const QImage picture = editor.grab().toImage();
        EXPECT_FALSE(picture.isNull());
        // OK saves the current case, and the answer hands back the result that OK set.
        editor.OKBtnClick();
        return editor.result();
    });
    f.editTextClick();
    ASSERT_TRUE(ran);
    EXPECT_EQ(prompter->count("error"), 1) << prompter->lastText();
    // Saved in the table; the table is back on its first case.
    platform::DbfTable* t = f.table();
    EXPECT_EQ(t->recNo(), 1);
    EXPECT_EQ(t->text("ANSWER"), "The service was good and the staff was kind and the food was warm");
    t->go(2);
    EXPECT_EQ(t->number("GROUP"), 7.0);
    EXPECT_TRUE(f.recountButton->isEnabled());
}

TEST_F(FieldEditorTest, ReplaceAllAcrossCasesWithWholeWordAndTheKwicRequest)
{
    MainWindow& f = startWithDictionary();
    prompter->dialogs.push_back([&](QDialog& d) {
        auto& editor = dynamic_cast<FieldEditor&>(d);
        const apptest::FieldEditorControls ui(editor);
        editor.show();
        // Replace All walks every case. One "good" in the first case, three in the third and one
        // in the fourth make the 5 reported, and the editor is left on the fourth, the last one
        // changed.
        editor.setSearch("good", "fine", false, true);
        editor.ReplaceAll();
        EXPECT_EQ(prompter->lastText(), "5 replacements");
        EXPECT_EQ(ui.caseLabel->text(), "4 / 4"); // on the last case changed
        EXPECT_EQ(ui.memo->toPlainText(), "The wait was long but the food was fine");

        // Find moves on to the next case with a hit, with the same options.
        editor.first();
        editor.setSearch("FOOD", "", false, true);
        moveCaret(ui.memo, "kind");
        editor.FindNext();
        EXPECT_EQ(ui.caseLabel->text(), "2 / 4");
        EXPECT_EQ(ui.memo->textCursor().selectedText(), "food");

        // The word at the caret goes to the KWIC page.
        moveCaret(ui.memo, "service");
        // The word under the caret goes to the KWIC page in capitals, and the main window switches
        // to that page.
        editor.KwicClick();
        return editor.result();
    });
    f.editTextClick();
    EXPECT_EQ(f.Notebook->currentIndex(), kKwic);
    EXPECT_EQ(KwicControls(f).list->currentIndex(), 2);
    EXPECT_EQ(KwicControls(f).userWord->text(), "SERVICE");
    EXPECT_GT(KwicControls(f).grid->model()->rowCount(), 0);

    // The table read back: every whole word "good" replaced, in any case.
    platform::DbfTable* t = f.table();
    std::vector<std::string> answers;
    for (t->first(); !t->eof(); t->next()) answers.push_back(t->text("ANSWER"));
    EXPECT_EQ(answers, (std::vector<std::string>{
                           "The service was fine and the staff was kind", "Slow service, cold food and a long wait",
                           "fine food, fine wine, fine company", "The wait was long but the food was fine"}));
}

TEST_F(FieldEditorTest, TheWordAtTheCaretGoesToTheDictionaryOrTheExclusionList)
{
    MainWindow& f = startWithDictionary();
    // An exclusion list holding only THE; its path is typed into the main window's exclusion field
    // so that the editor writes to this file.
    const fs::path exc = table.parent_path() / "SURVEY.EXC";
    apptest::writeFile(exc, "THE\r\n");
    apptest::control<QLineEdit>(f, "ExclusionL")->setText(QString::fromStdString(exc.string()));
    prompter->dialogs.push_back([&](QDialog& d) {
        auto& editor = dynamic_cast<FieldEditor&>(d);
        const apptest::FieldEditorControls ui(editor);
        editor.show();
        EXPECT_TRUE(marked(*ui.memo->document()).size() == 2u); // service, staff
        moveCaret(ui.memo, "kind");
        // The answer checks that the word at the caret was offered, files it under SERVICE and
        // closes with result 1.
        prompter->dialogs.push_back([](QDialog& add) {
            auto& dialog = dynamic_cast<AddWordsDialog&>(add);
            EXPECT_EQ(apptest::AddWordsControls(dialog).FromStr->text(), "kind");
            EXPECT_TRUE(dialog.selectCategory("SERVICE"));
            dialog.CloseBtnClick();
            return 1;
        });
        editor.ToDictionaryClick();
        // Highlighted at once, in the category's colours.
        const auto m = marked(*ui.memo->document());
        // The new entry is marked without reopening; after service and staff, kind comes third in
        // text order.
        EXPECT_EQ(m.size(), 3u);
        if (m.size() == 3u) {
            EXPECT_EQ(m[2].text, "kind");
        }

        // The exclusion list: the word offered in the "Add new words" dialog,
        // which types capitals as the analysis folds case, and has its Help.
        moveCaret(ui.memo, "was");
        // The new-word dialog opens holding "was", and " and" typed after it adds a second word.
        // The file then holds all three words in capitals and in order: AND, THE, WAS.
        prompter->dialogs.push_back([](QDialog& add) {
            auto& dialog = dynamic_cast<NewWordDialog&>(add);
            const apptest::NewWordControls controls(dialog);
            dialog.show();
            EXPECT_EQ(dialog.windowTitle(), "Add new words");
            EXPECT_EQ(controls.wordsEdit->text(), "was");
            EXPECT_TRUE(controls.HelpBtn->isVisible());
            controls.wordsEdit->end(false);
            QTest::keyClicks(controls.wordsEdit, " and");
            return 1;
        });
        editor.ToExclusionClick();
        // The editor closes without OK, yet both files are already written, as the checks below
        // show.
        return 2;
    });
    f.editTextClick();
    const std::string cat = [&] {
        std::ifstream in(table.parent_path() / "SURVEY.CAT", std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }();
    // Under the category chosen in the dialog.
    const auto at = cat.find("\tkind (1)");
    ASSERT_NE(at, std::string::npos) << cat;
    // kind must lie after the SERVICE heading and before SOCIAL, that is, among SERVICE's entries.
    EXPECT_LT(cat.find("SERVICE"), at);
    EXPECT_GT(cat.find("SOCIAL"), at);
    EXPECT_EQ(KwicControls(f).userWord->text(), ""); // no KWIC request
    std::ifstream in(exc, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "AND\r\nTHE\r\nWAS\r\n");
    EXPECT_TRUE(engine::runControl().recountNeeded());
}

TEST_F(FieldEditorTest, OpenedFromAKwicRowTheCaretFollowsTheRowsContext)
{
    MainWindow& f = startWithDictionary();
    f.Notebook->setCurrentIndex(kKwic);
    // The KWIC list choice and the word GOOD are set and the request is run through the KWIC
    // page's own handlers.
    KwicControls(f).list->setCurrentIndex(2);
    KwicControls(f).userWord->setText("GOOD");
    f.Kwic->KwicUserWordEdited();
    f.Kwic->GetKwicClick();
    // The third case's third "good" ("good company").
    int row = -1;
    // Column 3 holds the text after the keyword, so the row whose context begins with "company" is
    // the third "good" of case 3. If several rows match, the last one wins.
    for (int r = 0; r < KwicControls(f).grid->model()->rowCount(); ++r)
        if (KwicControls(f).grid->model()->index(r, 3).data().toString().trimmed().startsWith("company")) row = r;
    ASSERT_GE(row, 0);
    KwicControls(f).grid->setCurrentIndex(KwicControls(f).grid->model()->index(row, 0));
    prompter->dialogs.push_back([](QDialog& d) {
        auto& editor = dynamic_cast<FieldEditor&>(d);
        const apptest::FieldEditorControls ui(editor);
        editor.show();
        EXPECT_EQ(editor.StartWord, "good");
        EXPECT_EQ(ui.caseLabel->text(), "3 / 4");
        // In "good food, good wine, good company" the third "good" spans 22 to 26, so the caret
        // lands at 26 with nothing selected.
        EXPECT_EQ(ui.memo->textCursor().position(), 26); // after the "good" of "good company"
        EXPECT_FALSE(ui.memo->textCursor().hasSelection());
        return 2;
    });
    f.editTextClick();
}

class StandaloneEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A temporary table with NOTE, a memo, and DOC, which the tests use as the rich-text
        // field. It holds a single case whose NOTE contains braces and brackets.
        folder = fs::path(dir.path().toStdString());
        file = folder / "NOTES.DBF";
        platform::DbfTable::create(file, {{"NOTE", 'M', 10, 0}, {"DOC", 'W', 4, 0}});
        platform::DbfTable t;
        t.open(file);
        t.append();
        t.setText("NOTE", "one {aside} two [mark] three");
        t.post();
        t.close();
    }
    // The context points at the fixture's entries and keyword lists, so an editor built from it
    // must not outlive the fixture. Tests fill those lists before they build the editor.
    FieldEditorContext context(platform::DbfTable& t)
    {
        FieldEditorContext c;
        c.table = &t;
        c.textFields = {"NOTE", "DOC"};
        c.DictionaryEntries = &entries;
        c.KeywordList = &keywords;
        return c;
    }
    QTemporaryDir dir;
    fs::path folder, file;
    TN_StringList entries{false, TDuplicates::dupAccept};
    TN_StringList keywords{false};
    platform::ScopedScriptedPrompter prompter;
};

TEST_F(StandaloneEditorTest, ARefusedSaveIsReportedAndTheWindowStaysOpen)
{
    platform::DbfTable t;
    // A read-only table makes saving fail. reject() then reports the error, keeps the window open
    // with the result Closed and keeps the typed text, and next() refuses to move on.
    t.open(file, platform::DbfOpenMode::ReadOnly);
    t.first();
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    ui.memo->textCursor().insertText("typed ");
    editor.reject();
    EXPECT_EQ(prompter->count("error"), 1);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(app::dialogResult(editor.result()), app::DialogResult::Closed);
    EXPECT_TRUE(ui.memo->toPlainText().startsWith("typed one")); // the edit is still there
    EXPECT_FALSE(editor.next());
}

TEST_F(StandaloneEditorTest, BracesBracketsHyphensAndTheRichTextField)
{
    platform::DbfTable t;
    t.open(file);
    t.first();
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    // Braces in navy italics, brackets on light yellow.
    const QTextBlock block = ui.memo->document()->firstBlock();
    bool navy = false, yellow = false;
    // Scans only the first block; one navy italic range and one light-yellow background range are
    // enough.
    for (const auto& r : block.layout()->formats()) {
        if (r.format.fontItalic() && r.format.foreground().color() == QColor(0, 0, 0x80)) navy = true;
        if (r.format.background().color() == QColor(0xFF, 0xFF, 0xAA)) yellow = true;
    }
    EXPECT_TRUE(navy);
    EXPECT_TRUE(yellow);

    // Selecting "one" (0 to 3) and clicking Brackets gives "[one]". That moves "{aside}" to 6 to
    // 13, which Hyphens turns into "-aside-".
    QTextCursor c = ui.memo->textCursor();
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    ui.memo->setTextCursor(c);
    editor.BracketsClick();
    EXPECT_TRUE(ui.memo->toPlainText().startsWith("[one] {aside}"));
    c = ui.memo->textCursor();
    c.setPosition(6);
    c.setPosition(13, QTextCursor::KeepAnchor);
    ui.memo->setTextCursor(c);
    editor.HyphensClick();
    EXPECT_TRUE(ui.memo->toPlainText().startsWith("[one] -aside-")) << ui.memo->toPlainText().toStdString();

    // The rich-text field: its own page and tool bar; the text saved as RTF.
    ui.field->setCurrentIndex(1);
    EXPECT_TRUE(editor.richMode());
    EXPECT_EQ(t.text("NOTE"), "[one] -aside- two [mark] three"); // the plain field was saved first
    EXPECT_TRUE(ui.pages->isTabVisible(1));
    ui.pages->setCurrentIndex(1);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    ui.richMemo->textCursor().insertText("Bold words", bold);
    EXPECT_FALSE(editor.grab().toImage().isNull());
    editor.OKBtnClick();
    EXPECT_EQ(app::dialogResult(editor.result()), app::DialogResult::Ok);
    const std::string rtf = t.bytes(t.fieldIndex("DOC"));
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("\\b Bold words"), std::string::npos) << rtf;
}

// The List buttons of the plain and of the rich text open the word menu under
// themselves, wherever the mouse pointer is; Save and Export give a name
// typed without an extension the one of the format they write.
TEST_F(StandaloneEditorTest, BothListButtonsOpenTheMenuUnderThemAndBothSavesNameTheirFormat)
{
    platform::DbfTable t;
    t.open(file);
    t.first();
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    for (const auto& [field, name] : {std::pair{0, "ListBtn"}, std::pair{1, "RichListBtn"}}) {
        SCOPED_TRACE(name);
        ui.field->setCurrentIndex(field);
        ui.pages->setCurrentIndex(field);
        QApplication::processEvents();
        // The pointer goes to the screen corner, so the menu's position cannot come from it. The
        // menu must open at the button's bottom-left, with one pixel of slack in y and up to the
        // button's width in x.
        QCursor::setPos(0, 0);
        QToolButton* button = apptest::control<QToolButton>(editor, name);
        ASSERT_TRUE(button->isVisible());
        button->click();
        ASSERT_TRUE(ui.wordMenu->isVisible());
        const QPoint under = button->mapToGlobal(QPoint(0, button->height()));
        EXPECT_GE(ui.wordMenu->pos().y(), under.y() - 1);
        EXPECT_LE(std::abs(ui.wordMenu->pos().x() - under.x()), button->width());
        ui.wordMenu->close();
    }

    ui.richMemo->setPlainText("some words");
    const struct {
        const char* command;
        const char* typed;
        const char* written;
    } saves[] = {{"SpeedButton18", "saved", "saved.TXT"}, {"SpeedButton16", "exported", "exported.rtf"}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.command);
        prompter->texts.push_back((folder / save.typed).string());
        apptest::control<QAction>(editor, save.command)->trigger();
        EXPECT_TRUE(fs::exists(folder / save.written));
        EXPECT_FALSE(fs::exists(folder / save.typed));
    }
    std::ifstream in(folder / "exported.rtf", std::ios::binary);
    const std::string rtf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(platform::rtf::readRtf(rtf).text, "some words");
}

// Paste and Ctrl+V of clipboard data without any format, on the plain and on
// the rich-text field: the editor stays open, the texts as they were.
TEST_F(StandaloneEditorTest, ClipboardDataWithoutFormatsIsPastedNowhere)
{
    platform::DbfTable t;
    t.open(file);
    t.first();
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    // The plain field is tried first, then DOC on its own page; the memo text and the open editor
    // must survive both.
    EXPECT_GE(apptest::pasteFormatlessData(editor), 1);
    EXPECT_EQ(ui.memo->toPlainText(), "one {aside} two [mark] three");
    ui.field->setCurrentIndex(1);
    ASSERT_TRUE(editor.richMode());
    ui.pages->setCurrentIndex(1);
    EXPECT_GE(apptest::pasteFormatlessData(editor), 2);
    EXPECT_TRUE(editor.isVisible());
}

TEST_F(StandaloneEditorTest, TypingRehighlightsOnlyTheChangedBlock)
{
    platform::DbfTable t;
    t.open(file);
    t.first();
    QString text;
    for (int i = 0; i < 200; ++i) text += "line of text\r\n";
    t.setText("NOTE", text.toStdString());
    t.post();
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    auto* highlighter = ui.memo->document()->findChild<app::KeywordHighlighter*>();
    ASSERT_NE(highlighter, nullptr);
    // Zeroes the counter after the opening pass, so only the blocks redone by the edits below are
    // counted.
    highlighter->resetCount();
    QTextCursor c(ui.memo->document()->findBlockByNumber(100));
    // A plain letter leaves the block's end state unchanged, so only block 100 is redone. An
    // opening brace changes that state, so the following blocks are redone until it stops
    // changing.
    c.insertText("x");
    EXPECT_EQ(highlighter->blocksHighlighted(), 1);
    c.insertText("{"); // the brace runs on into the next blocks, then stops where the state stops changing
    EXPECT_GT(highlighter->blocksHighlighted(), 2);
}

// A long text opened at a word near its end: the opening marks what is shown
// (every dictionary word and brace in view in its format) and not the whole
// text; the rest is marked in steps of the event loop, and a print has it all.
TEST_F(StandaloneEditorTest, ALongTextIsMarkedWhereShownAndTheRestInTheBackground)
{
    constexpr int kLines = 4000;
    std::string text;
    for (int i = 0; i < kLines; ++i)
        text += "line " + std::to_string(i) + (i == 3500 ? " target" : "") + " one {aside} two [mark] three\r\n";
    platform::DbfTable t;
    t.open(file);
    t.first();
    t.setText("NOTE", text);
    t.post();
    const int k = keywords.Add("NUMBERS");
    keywords.SetField(k, 3, -2147483643); // the window colour
    keywords.SetField(k, 4, 0x000000FF);  // red
    entries.SetItemText(entries.Add("TWO"), "NUMBERS");
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.StartWord = "target";
    editor.resize(700, 500);
    editor.show();
    QPlainTextEdit* memo = ui.memo;
    ASSERT_FALSE(memo->viewport()->grab().isNull()); // painted
    auto* highlighter = memo->document()->findChild<app::KeywordHighlighter*>();
    ASSERT_NE(highlighter, nullptr);
    EXPECT_LT(highlighter->blocksHighlighted(), 3 * kLines); // every block marked by the opening would be 3 passes
    // The category is chosen: its words bold (in blue).
    const auto bold = [](const QTextBlock& b, const QString& word) {
        const int at = static_cast<int>(b.text().indexOf(word));
        for (const QTextLayout::FormatRange& f : b.layout()->formats())
            if (f.start <= at && at + word.size() <= f.start + f.length && f.format.fontWeight() >= QFont::Bold)
                return true;
        return false;
    };
    // True when an italic range covers the first character of "aside", the text inside the braces.
    const auto italic = [](const QTextBlock& b) {
        const int at = static_cast<int>(b.text().indexOf("aside"));
        for (const QTextLayout::FormatRange& f : b.layout()->formats())
            if (f.start <= at && at < f.start + f.length && f.format.fontItalic()) return true;
        return false;
    };
    const QRect view = memo->viewport()->rect();
    const QTextBlock first = memo->cursorForPosition(view.topLeft()).block();
    const QTextBlock last = memo->cursorForPosition(view.bottomRight()).block();
    EXPECT_LE(first.blockNumber(), 3500);
    EXPECT_GE(last.blockNumber(), 3500);
    for (QTextBlock b = first; b.isValid() && b.blockNumber() <= last.blockNumber(); b = b.next()) {
        EXPECT_TRUE(bold(b, "two")) << b.blockNumber();
        EXPECT_TRUE(italic(b)) << b.blockNumber();
    }
    EXPECT_FALSE(bold(memo->document()->findBlockByNumber(2000), "two")); // not yet
    EXPECT_TRUE(highlighter->waiting());

    // The event loop marks the rest.
    for (int i = 0; i < 10000 && highlighter->waiting(); ++i) QApplication::processEvents();
    EXPECT_FALSE(highlighter->waiting());
    int marked = 0;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) marked += bold(b, "two") && italic(b);
    EXPECT_EQ(marked, kLines);

    // All categories, each in its colours: marked again, all of it at once
    // when asked (as before printing).
    ui.category->setCurrentIndex(0);
    EXPECT_TRUE(highlighter->waiting());
    highlighter->highlightAll();
    EXPECT_FALSE(highlighter->waiting());
    marked = 0;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange& f : b.layout()->formats())
            marked += f.format.foreground().color() == QColor(Qt::red) && b.text().mid(f.start, f.length) == "two";
    EXPECT_EQ(marked, kLines);
}

TEST_F(StandaloneEditorTest, SpellCheckOfOneCaseAndOfEveryCase)
{
    {
        platform::DbfTable t;
        t.open(file);
        t.first();
        t.setText("NOTE", "Teh cat sat on teh mat");
        t.append();
        t.setText("NOTE", "a dgo barked");
        t.post();
    }
    platform::DbfTable t;
    t.open(file);
    t.first();
    engine::Settings settings(folder); // the personal word list goes to its Proof folder
    FieldEditorContext c = context(t);
    c.settings = &settings;
    FieldEditor editor(std::move(c));
    const apptest::FieldEditorControls ui(editor);
    editor.show();

    std::vector<QString> asked;
    using Action = app::SpellCheckDialog::Action;
    // Queues one spell-check answer. action and with are copied into the callback because it runs
    // after answer has returned. asked is shared by reference and records, in order, each word the
    // dialog asked about.
    auto answer = [&](Action action, QString with = {}) {
        prompter->dialogs.push_back([&asked, action, with](QDialog& d) {
            auto& dialog = dynamic_cast<app::SpellCheckDialog&>(d);
            dialog.show();
            EXPECT_FALSE(dialog.grab().toImage().isNull());
            EXPECT_GT(apptest::control<QListWidget>(dialog, "Suggestions")->count(), 0);
            asked.push_back(apptest::control<QLabel>(dialog, "WordLabel")->text());
            if (!with.isEmpty()) apptest::control<QLineEdit>(dialog, "ChangeTo")->setText(with);
            return static_cast<int>(action);
        });
    };
    // One case: "Teh" changed, "teh" ignored everywhere.
    answer(Action::Change, "The");
    answer(Action::IgnoreAll);
    editor.SpellDocumentClick();
    EXPECT_EQ(asked, (std::vector<QString>{"Teh", "teh"}));
    EXPECT_EQ(ui.memo->toPlainText(), "The cat sat on teh mat");
    EXPECT_EQ(prompter->lastText(), "Finished");

    // Every case from the first; each case saved as the check moves on.
    asked.clear();
    // The first check's IgnoreAll does not carry over, since "teh" is asked again; this check
    // starts from the first case.
    answer(Action::Ignore);        // teh
    answer(Action::Change, "dog"); // dgo
    editor.SpellVariableClick();
    EXPECT_EQ(asked, (std::vector<QString>{"teh", "dgo"}));
    EXPECT_EQ(prompter->lastText(), "Finished");
    editor.OKBtnClick();
    t.first();
    EXPECT_EQ(t.text("NOTE"), "The cat sat on teh mat");
    t.next();
    EXPECT_EQ(t.text("NOTE"), "a dog barked");

    // Cancel stops the check: no "Finished".
    const auto shown = prompter->shown.size();
    t.first();
    FieldEditor again(context(t));
    again.show();
    answer(Action::Cancel);
    again.SpellVariableClick();
    EXPECT_EQ(prompter->shown.size(), shown + 1); // the check's one dialog, no notice
}

TEST_F(StandaloneEditorTest, KeysSaveAsTextImportAndPrintPreview)
{
    {
        platform::DbfTable t;
        t.open(file);
        t.append();
        t.setText("NOTE", "second case");
        t.post();
    }
    platform::DbfTable t;
    t.open(file);
    t.first();
    int stale = 0;
    FieldEditorContext c = context(t);
    // Counts how often the editor marks the analysis results stale; one typed key must call it
    // exactly once.
    c.markRecountNeeded = [&] { ++stale; };
    FieldEditor editor(std::move(c));
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    ui.memo->setFocus();
    QTest::keyClick(ui.memo, Qt::Key_A);
    EXPECT_EQ(stale, 1); // typing marks the results stale
    // Ctrl+PageDown and Ctrl+PageUp move to the next and previous case. Leaving the first case
    // saves the typed "a", which shows both in the memo and in NOTE.
    QTest::keyClick(ui.memo, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(ui.memo->toPlainText(), "second case");
    QTest::keyClick(ui.memo, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(ui.memo->toPlainText(), "aone {aside} two [mark] three"); // saved when the case was left
    EXPECT_EQ(t.text("NOTE"), "aone {aside} two [mark] three");

    // Save as plain text: CR LF, in the Windows code page.
    ui.memo->setPlainText("caf\u00e9\nline two");
    const fs::path saved = folder / "memo";
    prompter->texts.push_back(saved.string());
    // The typed name "memo" gets ".TXT"; é is written as the single byte E9 and the newline as CR
    // LF.
    editor.saveTextClick();
    std::ifstream in(folder / "memo.TXT", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, "caf\xe9\r\nline two");

    // Import: a rich-text document's lines replace the memo's text.
    const fs::path rtf = folder / "letter.rtf";
    apptest::writeFile(rtf, "{\\rtf1 {\\b Dear} reader\\par bye}");
    prompter->texts.push_back(rtf.string());
    // The RTF's paragraphs become plain lines with the bold dropped, and the document counts as
    // modified.
    editor.LoadButtonClick();
    EXPECT_EQ(ui.memo->toPlainText(), "Dear reader\nbye");
    EXPECT_TRUE(ui.memo->document()->isModified());

    // Print: the preview window, painted.
    bool previewed = false;
    // Printing goes through a preview dialog answered here; it must carry this title, be shown and
    // painted, and its result is 2.
    prompter->dialogs.push_back([&](QDialog& preview) {
        previewed = true;
        EXPECT_EQ(preview.windowTitle(), "Lexitrak memo printer");
        preview.show();
        EXPECT_FALSE(preview.grab().toImage().isNull());
        return 2;
    });
    editor.PrintClick();
    EXPECT_TRUE(previewed);
}

TEST_F(StandaloneEditorTest, TheDictionaryCommandFollowsTheInclusionLock)
{
    platform::DbfTable t;
    t.open(file);
    t.first();
    FieldEditorContext c = context(t);
    c.lockInclusion = true;
    FieldEditor editor(std::move(c));
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    // Emitting aboutToShow runs the handlers that set up the menu's actions without popping the
    // menu up. With inclusion locked, the dictionary command is disabled and the exclusion command
    // stays enabled.
    emit ui.wordMenu->aboutToShow();
    for (QAction* a : ui.wordMenu->actions()) {
        if (a->text() == "To &Categorization dictionary...") {
            EXPECT_FALSE(a->isEnabled());
        }
        if (a->text() == "To &Exclusion list...") {
            EXPECT_TRUE(a->isEnabled());
        }
    }
}

// Appends cases (NOTE, DOC) to the standalone table.
void appendCases(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& cases)
{
    // Every new case is appended on one open table, and a single post follows the loop.
    platform::DbfTable t;
    t.open(file);
    for (const auto& [note, doc] : cases) {
        t.append();
        t.setText("NOTE", note);
        t.setBytes(t.fieldIndex("DOC"), doc);
    }
    t.post();
}

TEST_F(StandaloneEditorTest, OpenedFromAKwicRowOnARichTextFieldTheCaretFollowsTheContext)
{
    // One new case, record 2, with an empty NOTE and an RTF DOC that reads "good food, good
    // wine,\ngood company".
    appendCases(file, {{"", "{\\rtf1 good food, {\\b good} wine,\\par good company}"}});
    platform::DbfTable t;
    t.open(file);
    t.go(2);
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.StartWord = "good";
    editor.StartContext = "company";
    // Choosing DOC before show puts the editor in rich mode; StartWord and StartContext pick the
    // "good" followed by "company".
    editor.chooseField("DOC"); // as the main window binds the row's field
    editor.show();
    ASSERT_TRUE(editor.richMode());
    EXPECT_EQ(ui.richPreview->toPlainText(), "good food, good wine,\ngood company");
    // After the third "good", in the text shown and in the rich-text editor.
    for (QTextEdit* memo : {ui.richPreview, ui.richMemo}) {
        // "good food, good wine," is 21 characters, the paragraph break sits at 21 and the third
        // "good" spans 22 to 26, so both editors put the caret at 26.
        EXPECT_EQ(memo->textCursor().position(), 26) << memo->objectName().toStdString();
        EXPECT_FALSE(memo->textCursor().hasSelection());
    }
}

TEST_F(StandaloneEditorTest, SearchingUpFindsEarlierHitsThenTheLastHitOfEarlierCases)
{
    // The cases are 1, the SetUp note; 2, "beta alpha beta"; and 3, "alpha beta alpha beta". The
    // search starts at the end of case 3 and goes up.
    appendCases(file, {{"beta alpha beta", ""}, {"alpha beta alpha beta", ""}});
    platform::DbfTable t;
    t.open(file);
    t.go(3);
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    editor.setSearch("beta", "", false, false);
    apptest::control<QRadioButton>(*ui.find, "UpBtn")->setChecked(true);
    QTextCursor c = ui.memo->textCursor();
    c.movePosition(QTextCursor::End);
    ui.memo->setTextCursor(c);
    const auto at = [&] { return std::pair{ui.caseLabel->text(), ui.memo->textCursor().selectionStart()}; };
    // Going up, hits before the caret are taken from the last one back: in case 3 the "beta"s at
    // 17 and 6, then case 2's last at 11 and its first at 0. Case 1 has none, so the search
    // reports not found and stays on case 2.
    editor.FindNext();
    EXPECT_EQ(at(), std::pair(QString("3 / 3"), 17));
    editor.FindNext();
    EXPECT_EQ(at(), std::pair(QString("3 / 3"), 6));
    editor.FindNext(); // on to the case before, its last hit
    EXPECT_EQ(at(), std::pair(QString("2 / 3"), 11));
    editor.FindNext();
    EXPECT_EQ(at(), std::pair(QString("2 / 3"), 0));
    editor.FindNext(); // the first case holds none: the start of the table
    EXPECT_EQ(prompter->lastText(), "Search string not found");
    EXPECT_EQ(ui.caseLabel->text(), "2 / 3");

    // Replace searching up: the hit replaced, then the one before it.
    editor.last();
    editor.setSearch("alpha", "ALPHA", true, true);
    ui.memo->setTextCursor(c);
    editor.FindNext();
    editor.ReplaceOne();
    EXPECT_EQ(ui.memo->toPlainText(), "alpha beta ALPHA beta");
    EXPECT_EQ(ui.memo->textCursor().selectionStart(), 0);
    EXPECT_EQ(ui.memo->textCursor().selectedText(), "alpha");
}

TEST_F(StandaloneEditorTest, TheLastCaseIsShownEditedAndSavedLikeAnyOther)
{
    appendCases(file, {{"second", ""}});
    platform::DbfTable t;
    t.open(file);
    t.first();
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    ui.lastCase->click();
    EXPECT_EQ(ui.caseLabel->text(), "2 / 2");
    EXPECT_EQ(ui.memo->toPlainText(), "second");
    ui.memo->textCursor().insertText("the ");
    // Next on the last case does nothing, so the typed "the " stays. Replace All then finds one
    // "second", and OK saves "the 2nd" to record 2.
    ui.nextCase->click(); // nothing after it: the case stays
    EXPECT_EQ(ui.memo->toPlainText(), "the second");
    editor.setSearch("second", "2nd", false, false);
    editor.ReplaceAll();
    EXPECT_EQ(prompter->lastText(), "1 replacements");
    editor.OKBtnClick();
    t.go(2);
    EXPECT_EQ(t.text("NOTE"), "the 2nd");
}

TEST_F(StandaloneEditorTest, ACtrlKeyBringsTheCaseCounterUpToDate)
{
    appendCases(file, {{"second", ""}});
    platform::DbfTable t;
    t.open(file);
    t.first();
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    EXPECT_EQ(ui.caseLabel->text(), "1 / 2");
    // Moving the table behind the editor's back leaves the counter stale. A Shift key alone does
    // not refresh it; a key pressed with Ctrl does.
    t.go(2); // the table moved under the editor
    QTest::keyClick(ui.memo, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(ui.caseLabel->text(), "1 / 2"); // not with Shift
    QTest::keyClick(ui.memo, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(ui.caseLabel->text(), "2 / 2");
}

TEST_F(StandaloneEditorTest, TheSelectedGridRowShowsItsValueInWhite)
{
    platform::DbfTable t;
    t.open(file);
    t.first();
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.resize(700, 400);
    editor.show();
    ui.showAllVariables->setChecked(true);
    QTableWidget& grid = *ui.variables;
    // A palette whose selected text is black: the value is white all the same.
    QPalette palette = grid.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(0, 0, 0x80));
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    grid.setPalette(palette);
    grid.selectRow(0);
    const QImage picture = grid.viewport()->grab().toImage();
    // Counts white pixels inside one cell of row 0. Coordinates are scaled from viewport to image
    // size, because the grabbed image may have more pixels than the viewport.
    const auto whitePixels = [&](int column) {
        const QRect cell = grid.visualRect(grid.model()->index(0, column));
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (picture.pixelColor(x * picture.width() / grid.viewport()->width(),
                                       y * picture.height() / grid.viewport()->height()) == QColor(Qt::white))
                    ++n;
        return n;
    };
    EXPECT_EQ(grid.item(0, 0)->text(), "NOTE:");
    EXPECT_GT(whitePixels(1), 10); // the value "one {aside} ..."
    EXPECT_EQ(whitePixels(0), 0);  // the name keeps the selected text colour
}

TEST_F(StandaloneEditorTest, TheRichTextBarSetsBackgroundSuperscriptAndSubscriptAndTheyAreStored)
{
    platform::DbfTable t;
    t.open(file);
    t.first();
    // In "H2O and x2" the 2 of H2O spans 1 to 2, "and" spans 4 to 7 and the 2 of x2 spans 9 to 10.
    t.setBytes(t.fieldIndex("DOC"), "{\\rtf1 H2O and x2}");
    t.post();
    FieldEditor editor(context(t));
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    ui.field->setCurrentIndex(1);
    ui.pages->setCurrentIndex(1);
    QTextEdit& memo = *ui.richMemo;
    const auto select = [&](int from, int to) {
        QTextCursor c = memo.textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        memo.setTextCursor(c);
    };
    const auto button = [&](const char* name) { return ui.formatBar->findChild<QToolButton*>(name); };
    for (const char* name : {"FontName", "FontSize", "FontColorBtn", "BackColorBtn", "BoldBtn", "ItalicBtn",
                             "UnderlineBtn", "StrikeBtn", "SuperscriptBtn", "SubscriptBtn"})
        EXPECT_NE(ui.formatBar->findChild<QWidget*>(name), nullptr) << name;

    select(1, 2); // the 2 of H2O
    button("SuperscriptBtn")->click();
    EXPECT_TRUE(button("SuperscriptBtn")->isChecked());
    // Subscript on the same selection turns superscript off, so the two are never both set.
    button("SubscriptBtn")->click(); // one excludes the other
    EXPECT_FALSE(button("SuperscriptBtn")->isChecked());
    select(9, 10); // the 2 of x2
    button("SuperscriptBtn")->click();
    select(4, 7); // "and" on a chosen background
    prompter->dialogs.push_back([](QDialog& d) {
        dynamic_cast<QColorDialog&>(d).setCurrentColor(QColor(255, 255, 0));
        return 1;
    });
    button("BackColorBtn")->click();
    select(1, 2); // the buttons follow the caret
    EXPECT_TRUE(button("SubscriptBtn")->isChecked());
    EXPECT_FALSE(button("SuperscriptBtn")->isChecked());

    editor.OKBtnClick();
    QTextDocument stored;
    platform::rtf::readRtfInto(t.bytes(t.fieldIndex("DOC")), stored);
    // The cursor goes to position + 1 because a cursor reports the character before it, so
    // formatAt(1) is the format of the 2 in H2O.
    const auto formatAt = [&](int position) {
        QTextCursor c(&stored);
        c.setPosition(position + 1);
        return c.charFormat();
    };
    EXPECT_EQ(stored.toPlainText(), "H2O and x2");
    EXPECT_EQ(formatAt(1).verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_EQ(formatAt(9).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatAt(0).verticalAlignment(), QTextCharFormat::AlignNormal);
    EXPECT_EQ(formatAt(5).background().color(), QColor(255, 255, 0));
    // The first character must carry no background at all, so only "and" got the colour.
    EXPECT_FALSE(formatAt(0).hasProperty(QTextFormat::BackgroundBrush));
}

class ColorCodesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The options file gives MEAL a foreground and a background, and DRINK gets none.
        // LoadWordColours copies them into the keyword list, where field 4 holds the foreground
        // and field 3 the background, as the checks below show.
        folder = fs::path(dir.path().toStdString());
        settings = std::make_unique<engine::Settings>(folder);
        settings->setDataFilePath(folder / "DATA.DBF");
        apptest::writeFile(folder / "DATA.OPT", "[FColors]\r\nMEAL=255\r\n[BColors]\r\nMEAL=-16777211\r\n");
        for (const char* k : {"MEAL", "DRINK"}) keywords.Add(k);
        app::LoadWordColours(keywords, *settings);
    }
    std::string optionsText() { return testfilesRead(folder / "DATA.OPT"); }
    static std::string testfilesRead(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    QTemporaryDir dir;
    fs::path folder;
    std::unique_ptr<engine::Settings> settings;
    TN_StringList keywords{false};
    platform::ScopedScriptedPrompter prompter;
};

TEST_F(ColorCodesTest, OkSavesTheColoursAndHighlightsAgain)
{
    // The old "window colour" value reads as the window colour.
    EXPECT_EQ(keywords.GetField(0, 3), -16777211);
    app::ColorCodesDialog dialog(keywords, *settings);
    const apptest::ColorCodesControls ui(dialog);
    dialog.show();
    EXPECT_FALSE(dialog.grab().toImage().isNull());
    ASSERT_EQ(ui.keywords->rowCount(), 2);
    EXPECT_EQ(ui.keywords->item(0, 0)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(ui.keywords->item(0, 0)->background().color(), QApplication::palette().color(QPalette::Base));
    // Clicking a row shows its colours without changing it.
    ui.keywords->setCurrentCell(1, 0);
    EXPECT_EQ(dialog.colours()[1].foreground, 0);
    // Colours are stored as 0x00BBGGRR, so blue (0, 0, 255) becomes 0x00FF0000 and (0xBF, 0xD7,
    // 0xBF) becomes 0x00BFD7BF. The changes stay in the dialog's own copy until OK.
    dialog.FColorColorChange(QColor(0, 0, 255));
    dialog.BColorColorChange(QColor(0xBF, 0xD7, 0xBF));
    EXPECT_EQ(dialog.colours()[1].foreground, 0x00FF0000);
    EXPECT_EQ(keywords.GetField(1, 4), 0); // the list is changed only by OK
    bool highlighted = false;
    dialog.onSaved = [&] { highlighted = true; };
    // OK writes both the list and the options file, then calls onSaved; MEAL's foreground 255 is
    // kept.
    dialog.okClick();
    EXPECT_EQ(app::dialogResult(dialog.result()), app::DialogResult::Ok);
    EXPECT_TRUE(highlighted);
    EXPECT_EQ(keywords.GetField(1, 4), 0x00FF0000);
    platform::IniFile ini(folder / "DATA.OPT");
    EXPECT_EQ(ini.readInteger("FColors", "DRINK", 0), 0x00FF0000);
    EXPECT_EQ(ini.readInteger("BColors", "DRINK", 0), 0x00BFD7BF);
    EXPECT_EQ(ini.readInteger("FColors", "MEAL", 0), 255);
}

TEST_F(ColorCodesTest, CancelRestoresAndClearLeavesNoColours)
{
    // The options file is read before the dialog opens, so cancelling must leave it byte for byte
    // the same.
    const std::string before = optionsText();
    {
        app::ColorCodesDialog dialog(keywords, *settings);
        const apptest::ColorCodesControls ui(dialog);
        dialog.FColorColorChange(QColor(0, 255, 0));
        dialog.clearClick();
        dialog.cancelClick();
        EXPECT_EQ(app::dialogResult(dialog.result()), app::DialogResult::Cancel);
    }
    EXPECT_EQ(optionsText(), before);
    EXPECT_EQ(keywords.GetField(0, 4), 255); // the list as it was

    app::ColorCodesDialog dialog(keywords, *settings);
    const apptest::ColorCodesControls ui(dialog);
    // Clear followed by OK removes every key from both colour sections and resets MEAL to the
    // window-colour background and a foreground of 0.
    dialog.clearClick();
    dialog.okClick();
    platform::IniFile ini(folder / "DATA.OPT");
    EXPECT_TRUE(ini.keyNames("FColors").empty());
    EXPECT_TRUE(ini.keyNames("BColors").empty());
    EXPECT_EQ(keywords.GetField(0, 3), -2147483643);
    EXPECT_EQ(keywords.GetField(0, 4), 0);
}

TEST(DataEditTest, ReopensAtTheSizeItLastHadInTheSameMode)
{
    DataEditDialog dialog;
    const apptest::DataEditControls ui(dialog);
    // A value with a list of labels opens in list mode at the default value size. The 420 by 260
    // set here is the size a value without a list reopens at later, and the 640 by 480 set in rich
    // text is the size plain text reopens at.
    dialog.prepareValue("AGE", "3", {"Young", "Old", ""});
    EXPECT_TRUE(dialog.listMode());
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(DataEditDialog::ValueDialogWidth, DataEditDialog::ValueDialogHeight));
    dialog.resize(420, 260);
    EXPECT_FALSE(dialog.grab().toImage().isNull());
    dialog.hide();

    dialog.prepareText("NOTE", "{\\rtf1 {\\b rich} text}", true);
    dialog.show();
    EXPECT_TRUE(dialog.textMode());
    EXPECT_EQ(ui.text->toPlainText(), "rich text");
    dialog.resize(640, 480);
    EXPECT_FALSE(dialog.grab().toImage().isNull());
    dialog.hide();

    dialog.prepareValue("AGE", "3", {});
    dialog.show();
    EXPECT_FALSE(dialog.listMode());
    EXPECT_EQ(dialog.size(), QSize(420, 260));
    dialog.hide();
    dialog.prepareText("NOTE", "plain", false);
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(640, 480));
    // In plain mode content() gives back the text as it is.
    EXPECT_EQ(dialog.content(), "plain");
}

} // namespace
