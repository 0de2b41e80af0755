// "Data Editing" on a text: every button of the plain-text bar and of the
// rich-text bar does its work on the text box (files and printers chosen
// through the prompter), and the ruler sets the indents.
#include "app/editor/DataEditDialog.h"

#include "app/editor/TextRuler.h"
#include "common/TestFiles.h"
#include "platform/Prompter.h"
#include "platform/RtfReader.h"
#include "tests/app/common/FormatlessPaste.h"
#include "tests/app/editor/EditorControls.h"
#include "tests/widgets/FindReplaceControls.h"
#include "widgets/FindReplaceDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using app::DataEditDialog;

namespace fs = std::filesystem;

// Runs twice through INSTANTIATE_TEST_SUITE_P below, once with a plain-text note and once with a
// rich-text note, so each command is checked on whichever bar that mode shows.
class DataEditTextTest : public ::testing::TestWithParam<bool> { // the parameter: rich text
protected:
    // Each test gets its own fresh folder, and the dialog is prepared and shown before the test
    // body runs, so every test starts on the words "alpha beta alpha", with "beta" bold in the
    // rich case.
    void SetUp() override
    {
        // Parameterised test names contain a slash, such as "FindAndReplaceInTheText/Rich";
        // replacing it gives one folder name, "DataEdit_FindAndReplaceInTheText_Rich".
        std::string name = std::string("DataEdit_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder = testfiles::freshFolder(name);
        // Both notes read as the same 16 characters, so the positions passed to select() in the
        // shared tests mean the same words in both modes.
        dialog.prepareText("NOTE", rich() ? "{\\rtf1\\fs20 alpha {\\b beta} alpha}" : "alpha beta alpha", rich());
        dialog.show();
    }
    bool rich() const { return GetParam(); }
    // button() searches only the current mode's bar, so a button that exists only on the other bar
    // counts as missing. It throws rather than returning null, so a missing control fails the test
    // at once.
    QToolBar& bar() { return rich() ? *ui.richCommandBar : *ui.plainBar; } // the commands
    QToolButton& button(const char* name)
    {
        auto* b = bar().findChild<QToolButton*>(name);
        if (!b) throw std::runtime_error(std::string("no button ") + name);
        return *b;
    }
    // Anchors at from and extends to to, so select(6, 10) in "alpha beta alpha" selects "beta",
    // and from == to just moves the caret.
    void select(int from, int to)
    {
        QTextCursor c = ui.text->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        ui.text->setTextCursor(c);
    }
    QString text() const { return ui.text->toPlainText(); }
    // The page size of a PDF file's first page, in points.
    static QSizeF pdfPage(const fs::path& file)
    {
        // Latin-1 maps every byte to one character, so the ASCII keywords can be searched. Only a
        // MediaBox starting at 0 0 matches, and with no match an empty QSizeF comes back, which
        // then fails the width-over-height check.
        const QString pdf = QString::fromLatin1(testfiles::readBytes(file));
        const auto m = QRegularExpression(R"(/MediaBox \[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])").match(pdf);
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }
    // A print dialog answered with OK, printing to `pdf`.
    std::function<int(QDialog&)> printTo(const fs::path& pdf)
    {
        // Captures the path by value because the callback runs later, when Print opens its dialog,
        // after printTo has returned. Setting the printer to PDF lets the output be read back
        // without a real printer.
        return [pdf](QDialog& d) {
            QPrinter* p = dynamic_cast<QPrintDialog&>(d).printer();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(QString::fromStdString(pdf.string()));
            return 1;
        };
    }

    // Members are built in declaration order, so the prompter exists before the dialog and is
    // destroyed after it; ui holds pointers into dialog and so must come after it.
    platform::ScopedScriptedPrompter prompter;
    DataEditDialog dialog;
    const apptest::DataEditControls ui{dialog};
    fs::path folder;
};

TEST_P(DataEditTextTest, EachModeShowsItsOwnBarAndTheRulerOnlyWithRichText)
{
    // textMode holds for both parameters because SetUp used prepareText; only the bars and the
    // ruler switch with rich().
    EXPECT_TRUE(dialog.textMode());
    EXPECT_EQ(ui.formatBar->isVisible(), rich());
    EXPECT_EQ(ui.ruler->isVisible(), rich());
    EXPECT_EQ(ui.plainBar->isVisible(), !rich());
    // Undo belongs to the plain bar; the rich text undoes with its keys.
    EXPECT_EQ(bar().findChild<QToolButton*>("UndoBtn") != nullptr, !rich());
    // Rendering the shown dialog to an image exercises its painting in this mode; a non-null image
    // is all that is asked.
    EXPECT_FALSE(dialog.grab().toImage().isNull());
}

TEST_P(DataEditTextTest, OpenAndSaveGoThroughTheFileChoices)
{
    // Open: a rich-text file keeps its formatting in rich text; its text alone in plain text.
    const fs::path opened = folder / "opened.rtf";
    // Written through a binary stream so no newline translation touches it; read back, it must
    // come out as "café au lait".
    std::ofstream(opened, std::ios::binary) << "{\\rtf1 caf\\'e9 {\\i au} lait}";
    prompter->texts.push_back(opened.string());
    button("OpenBtn").click();
    EXPECT_EQ(text(), "caf\u00e9 au lait");
    QTextCursor at(ui.text->document());
    // charFormat() reports the character before the cursor, so position 6 gives index 5, the "a"
    // of "au" inside the italic group. Plain mode drops formatting, so the same check expects
    // false there.
    at.setPosition(6);
    EXPECT_EQ(at.charFormat().fontItalic(), rich());
    // The whole load counts as one undo step, so a single undo brings back the text from SetUp.
    ui.text->undo(); // one step
    EXPECT_EQ(text(), "alpha beta alpha");
    EXPECT_EQ(prompter->shown.back().kind, "open");

    // Save: rich text as RTF, plain text as an ANSI document with CR LF.
    ui.text->setPlainText("caf\u00e9\nend");
    // The typed name has no extension; the dialog adds ".rtf" or ".TXT" by mode, which is why the
    // expected name below depends on rich().
    prompter->texts.push_back((folder / "saved").string());
    button("SaveBtn").click();
    const fs::path saved = folder / (rich() ? "saved.rtf" : "saved.TXT");
    // The folder check further down counts opened.rtf and this file as its two entries, so a
    // temporary file left behind would make three.
    const std::string bytes = testfiles::readBytes(saved);
    if (rich()) {
        // Rich text is read back through the RTF reader, whose paragraph break comes out as CR LF.
        // Plain text must match byte for byte, with é as the single byte E9 rather than UTF-8.
        EXPECT_EQ(platform::rtf::readRtf(bytes).text, "caf\u00e9\r\nend");
    } else {
        EXPECT_EQ(bytes, "caf\xe9\r\nend");
    }
    // Written whole: no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

    // Cancelled choices change nothing.
    button("OpenBtn").click();
    // No path is queued for this Save or for the Open before it, so both prompts come back
    // unanswered and the text set above stays.
    button("SaveBtn").click();
    EXPECT_EQ(text(), "caf\u00e9\nend");
}

TEST_P(DataEditTextTest, PrintSetupChoosesThePageThatPrintUses)
{
    // The page-setup answer turns the dialog's printer to landscape, and the Print that follows
    // must use that setting, seen as a PDF page wider than it is tall.
    prompter->dialogs.push_back([](QDialog& d) {
        dynamic_cast<QPageSetupDialog&>(d).printer()->setPageOrientation(QPageLayout::Landscape);
        return 1;
    });
    button("PrintSetupBtn").click();
    const fs::path pdf = folder / "printed.pdf";
    prompter->dialogs.push_back(printTo(pdf));
    button("PrintBtn").click();
    // rfind from position 0 matches "%PDF" only at the very start, so this checks the file header.
    EXPECT_EQ(testfiles::readBytes(pdf).rfind("%PDF", 0), 0u);
    const QSizeF page = pdfPage(pdf);
    EXPECT_GT(page.width(), page.height()) << page.width() << " x " << page.height();

    // A cancelled print dialog prints nothing.
    fs::remove(pdf);
    // Returning 0 answers the print dialog with Cancel, so no PDF may appear after the old one was
    // removed.
    prompter->dialogs.push_back([](QDialog&) { return 0; });
    button("PrintBtn").click();
    EXPECT_FALSE(fs::exists(pdf));
}

TEST_P(DataEditTextTest, ZoomAndTheClipboardCommands)
{
    // The text is shown larger and smaller (a rich text's own sizes too), the text itself untouched.
    const auto shownHeight = [&] { return ui.text->document()->documentLayout()->documentSize().height(); };
    // The laid-out height follows the zoom, including the rich text's own point size. content() is
    // kept to show that zooming changes only the display, never what is stored.
    const double height = shownHeight();
    const std::string stored = dialog.content();
    button("ZoomInBtn").click();
    EXPECT_GT(shownHeight(), height);
    button("ZoomOutBtn").click();
    button("ZoomOutBtn").click();
    EXPECT_LT(shownHeight(), height);
    EXPECT_EQ(dialog.content(), stored);

    select(6, 10);
    button("CopyBtn").click();
    EXPECT_EQ(QApplication::clipboard()->text(), "beta");
    // Cutting "alpha " (0 to 6) leaves "beta alpha"; the caret at 5 then sits after "beta", so
    // pasting "gamma " gives "beta gamma alpha".
    select(0, 6);
    button("CutBtn").click();
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha ");
    EXPECT_EQ(text(), "beta alpha");
    QApplication::clipboard()->setText("gamma ");
    select(5, 5);
    button("PasteBtn").click();
    EXPECT_EQ(text(), "beta gamma alpha");
    // Only the plain bar has Undo, and it takes back the paste alone.
    if (!rich()) {
        button("UndoBtn").click();
        EXPECT_EQ(text(), "beta alpha");
    }
}

TEST_P(DataEditTextTest, ClipboardDataWithoutFormatsIsPastedNowhere)
{
    EXPECT_GE(apptest::pasteFormatlessData(dialog), 1);
    EXPECT_EQ(text(), "alpha beta alpha");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_P(DataEditTextTest, FindAndReplaceInTheText)
{
    // The selected first "alpha" fills the find box; Find Next starts after the selection and
    // stops on the second "alpha", which begins at 11.
    select(0, 5);
    button("FindBtn").click();
    widgets::FindReplaceDialog& find = *ui.find;
    const widgetstest::FindReplaceControls controls(find);
    EXPECT_TRUE(find.isVisible());
    EXPECT_FALSE(controls.replace->isVisible());
    EXPECT_EQ(controls.find->text(), "alpha");
    controls.findNext->click();
    EXPECT_EQ(ui.text->textCursor().selectionStart(), 11);

    // Replace reuses the same dialog and shows its replace field; Replace All changes both
    // "alpha"s, and the count is reported through the prompter.
    button("ReplaceBtn").click();
    EXPECT_TRUE(controls.replace->isVisible());
    controls.replace->setText("omega");
    controls.replaceAll->click();
    EXPECT_EQ(text(), "omega beta omega");
    EXPECT_EQ(prompter->lastText(), "2 replaced");
}

// The name generator turns the bool into Rich or Plain, which gives the test names SetUp uses for
// its folders.
INSTANTIATE_TEST_SUITE_P(PlainAndRich, DataEditTextTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Rich" : "Plain"; });

// Rich text of two paragraphs, "first paragraph" and "second", with "first" selected before each
// test. The dialog is sized before it is shown, so the ruler's geometry does not depend on a
// default size.
class DataEditRichTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.prepareText("NOTE", "{\\rtf1 first paragraph\\par second}", true);
        dialog.resize(600, 400);
        dialog.show();
        select(0, 5); // "first"
    }
    void select(int from, int to)
    {
        QTextCursor c = ui.text->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        ui.text->setTextCursor(c);
    }
    // Looks only on the format bar. T defaults to QToolButton, and other controls such as the font
    // combo and the size box name their type explicitly.
    template <class T = QToolButton>
    T& control(const char* name)
    {
        auto* w = ui.formatBar->findChild<T*>(name);
        if (!w) throw std::runtime_error(std::string("no control ") + name);
        return *w;
    }
    // Position 2 reports the character at index 1, inside the selected "first", so it shows what
    // the tools applied.
    QTextCharFormat formatOfFirst() const
    {
        QTextCursor c(ui.text->document());
        c.setPosition(2);
        return c.charFormat();
    }
    // The paragraph holding the selection; the tests compare it with the last block to show that
    // paragraph tools touch only the caret's paragraph.
    QTextBlockFormat firstParagraph() const { return ui.text->document()->firstBlock().blockFormat(); }
    // The colour is captured by value because the queued answer runs only when a colour button
    // opens its dialog, after this function has returned.
    void answerColour(QColor colour)
    {
        prompter->dialogs.push_back([colour](QDialog& d) {
            dynamic_cast<QColorDialog&>(d).setCurrentColor(colour);
            return 1;
        });
    }

    platform::ScopedScriptedPrompter prompter;
    DataEditDialog dialog;
    const apptest::DataEditControls ui{dialog};
};

TEST_F(DataEditRichTest, TheFormattingToolsChangeTheSelectionAndItsParagraph)
{
    // Each tool acts on the selection "first" set in SetUp; the three style buttons each toggle on
    // once.
    control<QFontComboBox>("FontName").setCurrentFont(QFont("DejaVu Serif"));
    control<QSpinBox>("FontSize").setValue(18);
    answerColour(QColor(200, 0, 0));
    control("FontColorBtn").click();
    for (const char* style : {"BoldBtn", "ItalicBtn", "UnderlineBtn"}) control(style).click();
    const QTextCharFormat f = formatOfFirst();
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), "DejaVu Serif");
    EXPECT_EQ(f.fontPointSize(), 18);
    EXPECT_EQ(f.foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_TRUE(f.fontItalic());
    EXPECT_TRUE(f.fontUnderline());
    // The rest of the text is as it was.
    QTextCursor after(ui.text->document());
    // Position 8 reports index 7, inside "paragraph" and outside the selection.
    after.setPosition(8);
    EXPECT_FALSE(after.charFormat().fontItalic());

    // The paragraph's colour and alignment, the second paragraph untouched.
    answerColour(QColor(255, 255, 170));
    control("ParaColorBtn").click();
    EXPECT_EQ(firstParagraph().background().color(), QColor(255, 255, 170));
    const std::vector<std::pair<const char*, Qt::Alignment>> alignments = {{"RightBtn", Qt::AlignRight},
                                                                           {"JustifyBtn", Qt::AlignJustify},
                                                                           {"CentreBtn", Qt::AlignHCenter},
                                                                           {"LeftBtn", Qt::AlignLeft}};
    // Each click must set the alignment and leave its own button checked. The mask drops vertical
    // flags, and Left comes last, so the paragraph ends up left-aligned.
    for (const auto& [name, alignment] : alignments) {
        control(name).click();
        EXPECT_EQ(firstParagraph().alignment() & Qt::AlignHorizontal_Mask, alignment) << name;
        EXPECT_TRUE(control(name).isChecked()) << name;
    }
    // The second paragraph must carry no background property at all, not merely a different
    // colour.
    EXPECT_FALSE(ui.text->document()->lastBlock().blockFormat().hasProperty(QTextFormat::BackgroundBrush));

    // What OK hands back keeps it all.
    QTextDocument stored;
    // Parses the RTF that content() returns into a separate document, so the checks see what would
    // be stored rather than the editor's own formats.
    platform::rtf::readRtfInto(dialog.content(), stored);
    QTextCursor c(&stored);
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(c.blockFormat().background().color(), QColor(255, 255, 170));

    // The buttons follow the caret.
    select(8, 8);
    EXPECT_FALSE(control("BoldBtn").isChecked());
    select(2, 2);
    EXPECT_TRUE(control("BoldBtn").isChecked());
}

TEST_F(DataEditRichTest, DraggingTheRulersMarkersSetsTheIndentsInQuarterCentimetres)
{
    app::TextRuler& ruler = *ui.ruler;
    EXPECT_TRUE(ruler.isVisible());
    // Indents are kept in pixels at the ruler's logical DPI. At 96 dpi a centimetre is about 37.8
    // pixels and a quarter about 9.4, so the 3-pixel overshoot below still snaps to exactly 2 cm.
    const double cm = ruler.logicalDpiX() / 2.54; // pixels per centimetre
    const int zero = ruler.markerX(app::TextRuler::Marker::Left);
    // The left and right markers are grabbed near the bottom row and the first-line marker at y =
    // 2, near the top.
    const int bottom = ruler.height() - 3;
    const auto drag = [&](int fromX, int y, int toX) {
        const auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(x, y), ruler.mapToGlobal(QPointF(x, y)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
            QApplication::sendEvent(&ruler, &e);
        };
        // Press, a move halfway, a move to the end, then a release with no buttons held, as a real
        // drag sends them.
        send(QEvent::MouseButtonPress, fromX, Qt::LeftButton);
        send(QEvent::MouseMove, (fromX + toX) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, toX, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, toX, Qt::NoButton);
    };
    // The left indent to 2 cm (the pointer a little off: it snaps), then the first line back to 1 cm.
    drag(zero, bottom, zero + static_cast<int>(2 * cm) + 3);
    EXPECT_NEAR(firstParagraph().leftMargin(), 2 * cm, 1e-6);
    EXPECT_EQ(ruler.markerX(app::TextRuler::Marker::Left), zero + static_cast<int>(std::lround(2 * cm)));
    // The first-line marker moved along with the left indent and is dragged back to 1 cm. The left
    // margin stays 2 cm, and the first line is stored as an indent of -1 cm relative to it.
    drag(ruler.markerX(app::TextRuler::Marker::FirstLine), 2, zero + static_cast<int>(std::lround(1 * cm)));
    EXPECT_NEAR(firstParagraph().textIndent(), -1 * cm, 1e-6);
    EXPECT_NEAR(firstParagraph().leftMargin(), 2 * cm, 1e-6);
    // The right indent 1.5 cm in from the right edge.
    const int rightEdge = ruler.markerX(app::TextRuler::Marker::Right);
    // Dragging the right marker 1.5 cm leftwards gives a right margin of 1.5 cm measured from the
    // right edge.
    drag(rightEdge, bottom, rightEdge - static_cast<int>(std::lround(1.5 * cm)));
    EXPECT_NEAR(firstParagraph().rightMargin(), 1.5 * cm, 1e-6);
    // Only the paragraph at the caret; the markers follow the caret.
    EXPECT_EQ(ui.text->document()->lastBlock().blockFormat().leftMargin(), 0);
    // Position 20 lies inside "second", which starts at 16 and has no indents, so the left marker
    // returns to zero.
    select(20, 20);
    EXPECT_EQ(ruler.markerX(app::TextRuler::Marker::Left), zero);
    // Away from the markers nothing is dragged.
    drag(zero + static_cast<int>(4 * cm), bottom, zero + static_cast<int>(6 * cm));
    EXPECT_EQ(ui.text->document()->lastBlock().blockFormat().leftMargin(), 0);
    EXPECT_FALSE(ruler.grab().toImage().isNull());
}

} // namespace
