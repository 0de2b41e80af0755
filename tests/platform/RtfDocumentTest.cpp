// Rich text read into a document: a formatted document written and read back
// keeps its paragraphs, alignment, fonts, sizes, styles and colours; a text
// that is not rich text is read as plain text. And the colour values of the
// options files, both ways.
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "platform/WindowsColour.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One fragment of a paragraph, with its character format reduced to the properties the tests
// compare.
struct TextRun {
    QString text;
    bool bold, italic, underline, strike;
    QString family;
    double points;
    QColor colour; // invalid: automatic
};

// Walks the blocks and then their fragments in document order, one inner vector per paragraph;
// when given, alignments receives each block's alignment, masked to its horizontal part so that
// vertical flags do not disturb comparisons.
std::vector<std::vector<TextRun>> runsOf(const QTextDocument& doc, std::vector<Qt::Alignment>* alignments = nullptr)
{
    std::vector<std::vector<TextRun>> blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (alignments) alignments->push_back(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
        std::vector<TextRun> runs;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            // Only the first family is compared; a format without families gives an empty name.
            const QStringList families = cf.fontFamilies().toStringList();
            runs.push_back({f.text(), cf.fontWeight() >= QFont::Bold, cf.fontItalic(), cf.fontUnderline(),
                            cf.fontStrikeOut(), families.isEmpty() ? QString() : families.front(), cf.fontPointSize(),
                            cf.hasProperty(QTextFormat::ForegroundBrush) ? cf.foreground().color() : QColor()});
        }
        blocks.push_back(runs);
    }
    return blocks;
}

TEST(RtfDocument, AFormattedDocumentSurvivesWriteThenRead)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont("DejaVu Sans", 10));
    QTextCursor c(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies(QStringList{"DejaVu Sans"});
    plain.setFontPointSize(10);
    // Each format is a copy of plain, so it differs from plain only in what is set after the copy.
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat fancy = plain;
    fancy.setFontFamilies(QStringList{"DejaVu Serif"});
    fancy.setFontPointSize(14);
    fancy.setFontItalic(true);
    fancy.setFontUnderline(true);
    fancy.setForeground(QColor(0, 128, 255));
    QTextCharFormat struck = plain;
    struck.setFontStrikeOut(true);

    c.insertText("Plain ", plain);
    c.insertText("bold", bold);
    // The accented letter and the braces must be escaped when written and still come back as the
    // same text.
    c.insertText(" caf\u00e9 {x}", plain);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // insertBlock gives the new paragraph its alignment; the first block keeps the default, which
    // reads back as AlignLeft.
    c.insertBlock(centred, plain);
    c.insertText("Fancy \u0416", fancy);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right, plain);
    c.insertText("gone", struck);
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    // The document ends up with four blocks, and the last holds no fragments, so blocks[3] must be
    // empty.
    c.insertBlock(justified, plain); // an empty last paragraph

    QTextDocument back;
    // Writes the document with writeRtf and reads it back into a fresh document.
    platform::rtf::readRtfInto(platform::rtf::writeRtf(doc), back);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    std::vector<Qt::Alignment> alignments;
    const auto blocks = runsOf(back, &alignments);
    EXPECT_EQ(alignments,
              (std::vector<Qt::Alignment>{Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify}));
    ASSERT_EQ(blocks.size(), 4u);
    ASSERT_EQ(blocks[0].size(), 3u);
    EXPECT_EQ(blocks[0][0].text, "Plain ");
    EXPECT_FALSE(blocks[0][0].bold);
    EXPECT_EQ(blocks[0][1].text, "bold");
    EXPECT_TRUE(blocks[0][1].bold);
    EXPECT_EQ(blocks[0][2].text, " caf\u00e9 {x}");
    EXPECT_EQ(blocks[0][0].family, "DejaVu Sans");
    EXPECT_DOUBLE_EQ(blocks[0][0].points, 10);
    // plain sets no foreground, so the run read back must carry no colour at all, not black.
    EXPECT_FALSE(blocks[0][0].colour.isValid());

    ASSERT_EQ(blocks[1].size(), 1u);
    const TextRun& f = blocks[1][0];
    EXPECT_EQ(f.text, "Fancy \u0416");
    EXPECT_TRUE(f.italic);
    EXPECT_TRUE(f.underline);
    EXPECT_FALSE(f.bold);
    EXPECT_EQ(f.family, "DejaVu Serif");
    EXPECT_DOUBLE_EQ(f.points, 14);
    EXPECT_EQ(f.colour, QColor(0, 128, 255));

    ASSERT_EQ(blocks[2].size(), 1u);
    EXPECT_TRUE(blocks[2][0].strike);
    EXPECT_TRUE(blocks[3].empty());
}

TEST(RtfDocument, FontFamiliesOutsideAsciiSurviveWriteThenRead)
{
    // Also the characters that are control words in text (tab, line breaks, no-break space).
    for (const QString& family : {QString("Zo\u00EB Sans"), QString("\u041C\u043E\u0439"), QString("\U0001F600 Emoji"),
                                  QString("Tab\tName"), QString("No\u00A0Break\u2028Line"), QString("\\{x}")}) {
        QTextDocument doc;
        QTextCharFormat f;
        f.setFontFamilies(QStringList{family});
        // One run per document; its family must come back exactly as given, character for
        // character.
        QTextCursor(&doc).insertText("text", f);
        QTextDocument back;
        platform::rtf::readRtfInto(platform::rtf::writeRtf(doc), back);
        const auto blocks = runsOf(back);
        ASSERT_EQ(blocks.size(), 1u);
        ASSERT_EQ(blocks[0].size(), 1u);
        EXPECT_EQ(blocks[0][0].family, family);
    }
}

TEST(RtfDocument, ReadsGroupsPlainResetsAndTextThatIsNotRich)
{
    QTextDocument doc;
    // The leading ";" leaves colour entry 0 empty, so cf1 is the red-200 entry. Closing the group
    // ends the bold, \plain resets the run formats, and \pard returns the second paragraph to left
    // alignment.
    platform::rtf::readRtfInto(
        "{\\rtf1{\\colortbl;\\red200\\green10\\blue20;}\\qc {\\b\\cf1 hot} \\plain cold\\par\\pard next}", doc);
    EXPECT_EQ(doc.toPlainText(), "hot cold\nnext");
    std::vector<Qt::Alignment> alignments;
    const auto blocks = runsOf(doc, &alignments);
    EXPECT_EQ(alignments, (std::vector<Qt::Alignment>{Qt::AlignHCenter, Qt::AlignLeft}));
    ASSERT_EQ(blocks[0].size(), 2u);
    EXPECT_TRUE(blocks[0][0].bold);
    EXPECT_EQ(blocks[0][0].colour, QColor(200, 10, 20));
    EXPECT_FALSE(blocks[0][1].bold);

    // Reading into the same document replaces its content. Text without an RTF header is read as
    // plain text, and CRLF splits it into two blocks.
    platform::rtf::readRtfInto("just text\r\nsecond", doc);
    EXPECT_EQ(doc.blockCount(), 2);
    EXPECT_EQ(doc.begin().text(), "just text");
}

TEST(RtfDocument, OutOfRangeUnicodeAndBrokenInputReadSafely)
{
    // The escape that once gave invalid UTF-8, inside and outside a document;
    // unbalanced groups and a truncated colour table.
    for (const char* input : {"\\u7778877", "{\\rtf1 a\\u7778877 b}", "{\\rtf1 {\\b {\\i x",
                              "{\\rtf1{\\colortbl;\\red300", "{\\rtf1 \\cf99 \\f77 \\fs999999999 text}}}}"}) {
        QTextDocument doc;
        platform::rtf::readRtfInto(input, doc);
        const QString text = doc.toPlainText();
        // A QString survives a UTF-8 round trip unchanged only if it holds no unpaired surrogates,
        // so this checks that the text is valid.
        EXPECT_EQ(QString::fromUtf8(text.toUtf8()), text) << input;
    }
    QTextDocument doc;
    platform::rtf::readRtfInto("{\\rtf1 a\\u7778877?b}", doc);
    // The "?" after the escape is its fallback and is skipped, while the code point beyond Unicode
    // becomes U+FFFD.
    EXPECT_EQ(doc.toPlainText(), QString("a\uFFFDb"));
}

// The cases put red in the low byte and blue in the third; for example, 0x00EFBF9F gives red 0x9F,
// green 0xBF and blue 0xEF.
TEST(WindowsColour, ConvertsBothWays)
{
    namespace colour = platform::colour;
    const struct {
        long long value;
        QColor colour;
    } cases[] = {
        {0x000000FF, QColor(255, 0, 0)},
        {0x0000FF00, QColor(0, 255, 0)},
        {0x00FF0000, QColor(0, 0, 255)},
        {0x00EFBF9F, QColor(0x9F, 0xBF, 0xEF)},
        {0, QColor(0, 0, 0)},
        {0x00FFFFFF, QColor(255, 255, 255)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(colour::fromWindowsValue(c.value), c.colour) << c.value;
        // Each case is checked both ways, so both conversions must be exact.
        EXPECT_EQ(colour::toWindowsValue(c.colour), c.value) << c.value;
    }
    // The window colour as a system-colour value, in the old and the newer form,
    // signed or not, reads as the palette's window (base) colour.
    const QColor window = QGuiApplication::palette().color(QPalette::Base);
    // The pairs are the same 32-bit values, signed and unsigned: 0x80000005 is -2147483643, and
    // 0xFF000005 is -16777211.
    for (long long v : {-2147483643LL, 0x80000005LL, -16777211LL, 0xFF000005LL}) {
        EXPECT_TRUE(colour::isWindowColour(v)) << v;
        EXPECT_EQ(colour::fromWindowsValue(v), window) << v;
    }
    // A plain white value is an ordinary colour, not a system colour.
    EXPECT_FALSE(colour::isWindowColour(0x00FFFFFF));
    EXPECT_EQ(colour::fromWindowsValue(-2147483640LL), QGuiApplication::palette().color(QPalette::Text)); // window text
}

} // namespace
