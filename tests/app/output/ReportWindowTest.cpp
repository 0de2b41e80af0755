// The report window: what the keyword-in-context page writes through it,
// its menu, search and replace, and saving and opening documents.
#include "app/output/ReportWindow.h"
#include "app/common/CommandIcons.h"
#include "app/common/Controls.h"
#include "widgets/FindReplaceDialog.h"

#include "common/TestFiles.h"
#include "platform/Prompter.h"
#include "platform/RtfReader.h"
#include "tests/app/common/FormatlessPaste.h"
#include "tests/app/pages/PageControls.h"
#include "tests/widgets/FindReplaceControls.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One fragment of a paragraph: its text and the character format applied to all of it.
struct TextRun {
    QString text;
    QTextCharFormat format;
};
// A fragment is a stretch of text with a single format, so the number of runs shows how many
// format changes the paragraph has.
std::vector<TextRun> runs(const QTextBlock& block)
{
    std::vector<TextRun> out;
    for (auto it = block.begin(); !it.atEnd(); ++it) out.push_back({it.fragment().text(), it.fragment().charFormat()});
    return out;
}

// The report's text box and its menu commands, by their names.
QTextEdit* memo(const ReportWindow& r) { return apptest::control<QTextEdit>(r, "RtfMemo"); }
// Menu commands are found by their object names, such as "New1".
QAction* command(const ReportWindow& r, const char* name) { return apptest::control<QAction>(r, name); }

// The entry built here is laid out like a keyword-in-context entry. AddText with empty text starts
// a paragraph whose indent is the number given. AppendText adds a run to that paragraph using an
// attribute index: 1 gives the coloured label, 2 plain text and 3 the bold keyword.
void writeKwicEntry(ReportWindow& r)
{
    r.AddText("", 100);
    r.AppendText("Case #12", 1);
    // The first AddText does not leave an empty paragraph in front, so the whole entry is exactly
    // two blocks.
    r.AddText("", 300);
    r.AppendText("the food was ", 2);
    r.AppendText("GOOD", 3);
    r.AppendText(" and cheap", 2);
}

void expectArial9(const QTextCharFormat& f)
{
    EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(f.fontPointSize(), 9);
}

TEST(ReportDlg, KwicEntryMakesTwoParagraphs)
{
    ReportWindow r;
    r.ClearText();
    writeKwicEntry(r);
    QTextDocument* doc = memo(r)->document();
    ASSERT_EQ(doc->blockCount(), 2);

    const QTextBlock first = doc->firstBlock();
    const auto label = runs(first);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].text, "Case #12");
    // Attribute 1 takes its colour from entry 3 of the window's colour table.
    EXPECT_EQ(label[0].format.foreground().color(), ReportWindow::ColourTable()[3]);
    expectArial9(label[0].format);
    // The indent argument is divided by 15 and set as both left margin and first-line indent: 100
    // gives about 6.67 and 300 gives 20.
    EXPECT_DOUBLE_EQ(first.blockFormat().leftMargin(), 100 / 15.0);
    EXPECT_DOUBLE_EQ(first.blockFormat().textIndent(), 100 / 15.0);
    EXPECT_EQ(first.blockFormat().alignment(), Qt::AlignJustify);

    const QTextBlock second = first.next();
    EXPECT_EQ(second.text(), "the food was GOOD and cheap");
    EXPECT_DOUBLE_EQ(second.blockFormat().leftMargin(), 300 / 15.0);
    EXPECT_DOUBLE_EQ(second.blockFormat().textIndent(), 300 / 15.0);
    const auto parts = runs(second);
    ASSERT_EQ(parts.size(), 3u);
    for (const TextRun& part : parts) {
        expectArial9(part.format);
        EXPECT_EQ(part.format.fontWeight() >= QFont::Bold, part.text == "GOOD") << part.text.toStdString();
        // The body runs set no foreground brush at all, so they keep the document's default
        // colour.
        EXPECT_FALSE(part.format.hasProperty(QTextFormat::ForegroundBrush)) << part.text.toStdString();
    }
    // The current attributes themselves are unchanged.
    EXPECT_NE(r.CurrentAttributes().fontWeight(), QFont::Bold);
    // ClearText also resets the page margins, to 720 on the left and bottom.
    EXPECT_EQ(r.Page().left, 720);
    EXPECT_EQ(r.Page().bottom, 720);
}

TEST(ReportDlg, FileNewEmptiesAsClearTextDoes)
{
    ReportWindow r;
    // A fresh window starts at 11 points with a top margin of 1440; New must switch to the same
    // Arial 9 and 720 margins that ClearText sets.
    EXPECT_EQ(r.CurrentAttributes().fontPointSize(), 11);
    EXPECT_EQ(r.Page().top, 1440);
    memo(r)->setPlainText("old report");
    command(r, "New1")->trigger();
    EXPECT_TRUE(memo(r)->document()->isEmpty());
    expectArial9(r.CurrentAttributes());
    // Even the empty document's first paragraph already carries the default indent of 100.
    EXPECT_DOUBLE_EQ(memo(r)->document()->firstBlock().blockFormat().textIndent(), 100 / 15.0);
    EXPECT_EQ(r.Page().left, 720);
    EXPECT_EQ(r.Page().right, 720);
}

// Its Paste button, its Paste command and Ctrl+V, with clipboard data without
// any format: the report stays as it was.
TEST(ReportDlg, ClipboardDataWithoutFormatsIsPastedNowhere)
{
    ReportWindow r;
    // The window is shown so the keyboard shortcut can reach it. The helper's count must be at
    // least one, and the window stays open after the pastes.
    r.show();
    memo(r)->setPlainText("the report");
    EXPECT_GE(apptest::pasteFormatlessData(r), 1);
    EXPECT_EQ(memo(r)->toPlainText(), "the report");
    EXPECT_TRUE(r.isVisible());
}

TEST(ReportDlg, MenuItems)
{
    ReportWindow r;
    EXPECT_EQ(r.windowTitle(), "Report");
    const struct {
        QAction* item;
        const char* caption;
        const char* keys;
    } items[] = {
        {command(r, "New1"), "&New", "Ctrl+N"},      {command(r, "Open1"), "&Open...", "Ctrl+O"},
        {command(r, "Save1"), "&Save", "Ctrl+S"},    {command(r, "Saveas1"), "&Save as...", ""},
        {command(r, "Print1"), "Page setup...", ""}, {command(r, "Print2"), "&Print", "Ctrl+P"},
        {command(r, "Close1"), "&Close", "Ctrl+Q"},  {command(r, "Cut1"), "&Cut", "Ctrl+X"},
        {command(r, "Copy1"), "C&opy", "Ctrl+C"},    {command(r, "Paste1"), "&Paste", "Ctrl+V"},
        {command(r, "Erase1"), "&Erase", "Del"},     {command(r, "Selectall1"), "Select &All", "Ctrl+A"},
        {command(r, "Find1"), "&Find...", "Ctrl+F"}, {command(r, "Replace1"), "&Replace...", "Ctrl+R"},
    };
    // An empty key string compares equal to an empty QKeySequence, meaning the command has no
    // shortcut.
    for (const auto& i : items) {
        EXPECT_EQ(i.item->text(), i.caption);
        EXPECT_EQ(i.item->shortcut(), QKeySequence(i.keys)) << i.caption;
    }
    // The printer setup command exists but is hidden.
    EXPECT_FALSE(command(r, "Printersetup1")->isVisible());
    const QList<QAction*> menus = apptest::control<QMenuBar>(r, "MainMenu1")->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[2]->text(), "&Search");
}

TEST(ReportDlg, FindWrapsAndReplaceChangesEveryOccurrence)
{
    platform::ScopedScriptedPrompter script;
    ReportWindow r;
    memo(r)->setPlainText("good food, good wine\nno more");
    // In "good food, good wine" the hits are at 0 and 11, and a third search wraps back to 0.
    EXPECT_TRUE(r.FindNext("good"));
    EXPECT_EQ(memo(r)->textCursor().selectionStart(), 0);
    EXPECT_TRUE(r.FindNext("good"));
    EXPECT_EQ(memo(r)->textCursor().selectionStart(), 11);
    EXPECT_TRUE(r.FindNext("good")); // from the top again
    EXPECT_EQ(memo(r)->textCursor().selectionStart(), 0);

    // The find dialog: not found is said; the replace part hidden.
    command(r, "Find1")->trigger();
    auto* find = r.findChild<widgets::FindReplaceDialog*>();
    ASSERT_NE(find, nullptr);
    const widgetstest::FindReplaceControls controls(*find);
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(controls.replace->isVisible());
    EXPECT_FALSE(find->grab().toImage().isNull());
    controls.find->setText("absent");
    controls.findNext->click();
    // A search with no hit shows exactly one information prompt.
    EXPECT_EQ(script->count("information"), 1);

    // Replace All in the replace dialog, one undo step.
    command(r, "Replace1")->trigger();
    EXPECT_TRUE(controls.replace->isVisible());
    controls.find->setText("good");
    controls.replace->setText("goodgood");
    controls.replaceAll->click();
    // The replacement contains the search text, yet each original hit is replaced only once,
    // giving "2 replaced".
    EXPECT_EQ(memo(r)->toPlainText(), "goodgood food, goodgood wine\nno more");
    EXPECT_EQ(script->lastText(), "2 replaced");
    // A single undo restores the whole text, so Replace All is one edit step.
    memo(r)->undo();
    EXPECT_EQ(memo(r)->toPlainText(), "good food, good wine\nno more");
}

TEST(ReportDlg, FindDialogMatchesCaseAndWholeWordsAndReplacesOneByOne)
{
    platform::ScopedScriptedPrompter script;
    ReportWindow r;
    memo(r)->setPlainText("Good goods, good wine, GOOD");
    command(r, "Replace1")->trigger();
    auto* find = r.findChild<widgets::FindReplaceDialog*>();
    ASSERT_NE(find, nullptr);
    const widgetstest::FindReplaceControls controls(*find);
    controls.find->setText("good");
    const auto selected = [&r] { return memo(r)->textCursor().selectionStart(); };

    // Whole words: "goods" is skipped; any case: "Good" and "GOOD" count.
    controls.wholeWord->setChecked(true);
    // In "Good goods, good wine, GOOD" the words start at 0, 5, 12 and 23. With whole words on,
    // "goods" at 5 is skipped and the search goes from 0 to 12.
    controls.findNext->click();
    EXPECT_EQ(selected(), 0);
    controls.findNext->click();
    EXPECT_EQ(selected(), 12);
    controls.matchCase->setChecked(true);
    controls.findNext->click();
    // With case matching on, only "good" at 12 qualifies, so the search wraps and finds it again.
    EXPECT_EQ(selected(), 12); // the only lower-case whole word: found again from the top

    // Replace: the found one, then the cursor on the next (none left: said so).
    controls.replace->setText("fine");
    // Replace One replaces the selected hit and then searches on. Nothing else matches, which
    // gives the single information prompt.
    controls.replaceOne->click();
    EXPECT_EQ(memo(r)->toPlainText(), "Good goods, fine wine, GOOD");
    EXPECT_EQ(script->count("information"), 1);

    // Without the choices every "good" goes, "goods" too.
    controls.wholeWord->setChecked(false);
    controls.matchCase->setChecked(false);
    // Without the options, "Good", the "good" inside "goods" and "GOOD" are all replaced.
    controls.replaceAll->click();
    EXPECT_EQ(memo(r)->toPlainText(), "fine fines, fine wine, fine");
}

TEST(ReportDlg, TheFindDialogSearchesUpAndGoesOnFromTheEnd)
{
    platform::ScopedScriptedPrompter script;
    ReportWindow r;
    memo(r)->setPlainText("good food, good wine, good company");
    QTextCursor c = memo(r)->textCursor();
    // Position 20 is just past "wine"; the hits of "good" are at 0, 11 and 22.
    c.setPosition(20); // in "wine"
    memo(r)->setTextCursor(c);
    command(r, "Replace1")->trigger();
    auto* find = r.findChild<widgets::FindReplaceDialog*>();
    ASSERT_NE(find, nullptr);
    const widgetstest::FindReplaceControls controls(*find);
    controls.find->setText("good");
    controls.up->setChecked(true);
    std::vector<int> found;
    for (int i = 0; i < 4; ++i) {
        controls.findNext->click();
        found.push_back(memo(r)->textCursor().selectionStart());
    }
    // Searching up from 20 finds 11, then 0, then wraps to the end at 22, then 11 again.
    EXPECT_EQ(found, (std::vector<int>{11, 0, 22, 11})); // past the start: on from the end
    // Replace searching up: the hit replaced, then the one before it (not the replacement).
    controls.replace->setText("good good");
    // The hit at 11 becomes "good good". The next upward search starts before it, so it lands on 0
    // and not on the inserted text, and no "not found" prompt appears.
    controls.replaceOne->click();
    EXPECT_EQ(memo(r)->toPlainText(), "good food, good good wine, good company");
    EXPECT_EQ(memo(r)->textCursor().selectionStart(), 0);
    EXPECT_EQ(script->count("information"), 0);
}

TEST(ReportDlg, SavesAndOpensDocuments)
{
    platform::ScopedScriptedPrompter script;
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    ReportWindow r;
    r.ClearText();
    writeKwicEntry(r);

    // Save as without an extension: rich text, which becomes the document's file.
    script->texts = {(folder / "report").string()};
    command(r, "Saveas1")->trigger();
    const fs::path rtf = folder / "report.rtf";
    EXPECT_EQ(r.FileName(), rtf);
    const std::string bytes = testfiles::readBytes(rtf);
    EXPECT_EQ(platform::rtf::readRtf(bytes).text, "Case #12\r\nthe food was GOOD and cheap");
    // The saved rich text carries a colour table entry, the bold keyword and the 720 twip side
    // margins.
    EXPECT_NE(bytes.find("\\red0\\green128\\blue0;"), std::string::npos);
    EXPECT_NE(bytes.find("\\b GOOD}"), std::string::npos);
    EXPECT_NE(bytes.find("\\margl720\\margr720"), std::string::npos);

    const fs::path txt = folder / "report.txt";
    // SaveToFile picks the kind by extension. Plain text ends every paragraph with CRLF, including
    // the last, and the PDF must start with "%PDF".
    ASSERT_TRUE(r.SaveToFile(txt));
    EXPECT_EQ(testfiles::readBytes(txt), "Case #12\r\nthe food was GOOD and cheap\r\n");
    ASSERT_TRUE(r.SaveToFile(folder / "report.pdf"));
    EXPECT_EQ(testfiles::readBytes(folder / "report.pdf").rfind("%PDF", 0), 0u);
    ASSERT_TRUE(r.SaveToFile(folder / "report.html"));
    EXPECT_NE(testfiles::readBytes(folder / "report.html").find("GOOD"), std::string::npos);

    // Opening the rich text again gives its text.
    ReportWindow other;
    script->texts = {rtf.string()};
    command(other, "Open1")->trigger();
    // The opened document joins paragraphs with "\n", and the window takes the opened path as its
    // own file name.
    EXPECT_EQ(memo(other)->toPlainText(), "Case #12\nthe food was GOOD and cheap");
    EXPECT_EQ(other.FileName(), rtf);

    // A folder that does not exist: the error, and no file.
    EXPECT_FALSE(r.SaveToFile(folder / "missing" / "x.rtf"));
    EXPECT_EQ(script->count("error"), 1);
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// Words of any script are kept whole in every kind of document the window
// saves, and read back as they were.
TEST(ReportDlg, SavedDocumentsKeepTextBeyondCp1252)
{
    platform::ScopedScriptedPrompter script;
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    // The text includes Polish, Greek, Cyrillic and Turkish letters and an emoji outside the Basic
    // Multilingual Plane.
    const QString text = QString::fromUtf8("Case #3 in Łódź\nΕλλάδα and МОСКВА, İstanbul 😀");
    ReportWindow r;
    r.ClearText();
    memo(r)->setPlainText(text);
    for (const char* name : {"words.rtf", "words.html", "words.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(r.SaveToFile(folder / name));
        if (std::string(name) != "words.rtf") { // rich text has "?" after each \uN
            EXPECT_EQ(testfiles::readBytes(folder / name).find('?'), std::string::npos);
        }
        ReportWindow other;
        // Each saved kind must load back into a new window with the exact same text.
        ASSERT_TRUE(other.LoadFromFile(folder / name));
        EXPECT_EQ(memo(other)->toPlainText(), text);
    }
    EXPECT_EQ(script->count("error"), 0);
}

} // namespace

namespace {

// The picture an icon shows at tool-bar size.
QImage pictureOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

} // namespace

TEST(ReportDlg, TheToolBarsEditingCommandsShowTheirOwnPictures)
{
    ReportWindow r;
    const struct {
        const char* command;
        QIcon picture;
    } cases[] = {
        {"Cut", app::controls::cutIcon()},     {"Copy", app::controls::copyIcon()},
        {"Paste", app::controls::pasteIcon()}, {"Find", app::controls::findIcon()},
        {"Print", app::controls::printIcon()},
    };
    std::vector<QImage> shown;
    // The pictures of every non-separator tool-bar command are collected so each expected picture
    // can be checked for uniqueness.
    for (QAction* a : apptest::control<QToolBar>(r, "WPToolBar1")->actions())
        if (!a->isSeparator()) shown.push_back(pictureOf(a->icon()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        QAction* action = nullptr;
        for (QAction* a : apptest::control<QToolBar>(r, "WPToolBar1")->actions())
            if (a->toolTip() == QString::fromLatin1(c.command)) action = a;
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(pictureOf(action->icon()), pictureOf(c.picture));
        // No other command of the bar shows the same picture.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), pictureOf(action->icon())), 1);
    }
}
