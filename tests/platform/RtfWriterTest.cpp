// Rich text written from a document reads back as the same text, with the
// characters outside plain ASCII escaped as the format requires.
#include "platform/RtfWriter.h"

#include "platform/RtfReader.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RtfWriter, TextParagraphsAndEscapesRoundTrip)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("Caf\u00e9 {braces} back\\slash");
    QTextBlockFormat indented;
    indented.setLeftMargin(20);
    indented.setTextIndent(-10);
    indented.setAlignment(Qt::AlignHCenter);
    c.insertBlock(indented);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontItalic(true);
    c.insertText("\u0416 \u20ac", red); // Cyrillic (not in cp1252), euro (cp1252 0x80)

    const std::string rtf = platform::rtf::writeRtf(doc, {12240, 15840, 720, 720, 720, 720});
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
    EXPECT_NE(rtf.find("Caf\\'e9 \\{braces\\} back\\\\slash"), std::string::npos);
    EXPECT_NE(rtf.find("\\u1046?"), std::string::npos);
    EXPECT_NE(rtf.find("\\'80"), std::string::npos);
    EXPECT_NE(rtf.find("\\qc\\li300\\fi-150"), std::string::npos);
    EXPECT_NE(rtf.find("{\\colortbl;\\red255\\green0\\blue0;}"), std::string::npos);
    EXPECT_NE(rtf.find("\\i\\cf1 "), std::string::npos);
    EXPECT_NE(rtf.find("\\paperw12240\\paperh15840\\margl720"), std::string::npos);

    const std::string text = platform::rtf::readRtf(rtf).text;
    EXPECT_EQ(text, "Caf\u00e9 {braces} back\\slash\r\n\u0416 \u20ac");
}

// The runs of a document: text, background (invalid: none) and vertical alignment.
struct FormattedRun {
    QString text;
    QColor background;
    QTextCharFormat::VerticalAlignment vertical;
    bool operator==(const FormattedRun&) const = default;
};

std::vector<FormattedRun> runs(const QTextDocument& doc)
{
    std::vector<FormattedRun> r;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            r.push_back({it.fragment().text(),
                         f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : QColor(),
                         f.verticalAlignment()});
        }
    return r;
}

TEST(RtfWriter, BackgroundSuperscriptAndSubscriptAreReadAndWrittenBack)
{
    using V = QTextCharFormat;
    const std::vector<FormattedRun> expected = {
        {"E=mc", QColor(), V::AlignNormal}, {"2", QColor(), V::AlignSuperScript},
        {" H", QColor(), V::AlignNormal},   {"2", QColor(), V::AlignSubScript},
        {"O ", QColor(), V::AlignNormal},   {"marked", QColor(255, 255, 0), V::AlignNormal},
        {" ", QColor(), V::AlignNormal},    {"both", QColor(0, 255, 0), V::AlignSuperScript},
        {" end", QColor(), V::AlignNormal}};
    // As another program writes them: \highlight, \cb and \chcbpat name the
    // background in the colour table; \nosupersub and \super0 end a raised run.
    const std::string written =
        "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue0;\\red0\\green255\\blue0;}"
        "E=mc\\super 2\\nosupersub  H{\\sub 2}O {\\highlight2 marked} {\\cb3\\super both\\super0\\chcbpat0  end}}";
    QTextDocument read;
    platform::rtf::readRtfInto(written, read);
    EXPECT_EQ(runs(read), expected);

    // What the writer makes of it reads back the same.
    QTextDocument again;
    platform::rtf::readRtfInto(platform::rtf::writeRtf(read), again);
    EXPECT_EQ(runs(again), expected);
    EXPECT_EQ(again.toPlainText(), "E=mc2 H2O marked both end");
}

TEST(RtfWriter, ParagraphColourAndIndentsAreReadAndWrittenBack)
{
    // Paragraph shading (\\cbpat) and indents in twips; \\pard resets them.
    const std::string written = "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;\\red255\\green255\\blue170;}"
                                "\\pard\\cbpat2\\li720\\fi-360\\ri1440 shaded\\par\\pard plain\\par\\cbpat1 blue}";
    struct Paragraph {
        QColor background;
        double left, first, right; // pixels at 96 per inch
        bool operator==(const Paragraph&) const = default;
    };
    const auto paragraphs = [](const QTextDocument& doc) {
        std::vector<Paragraph> r;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const QTextBlockFormat f = b.blockFormat();
            r.push_back({f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : QColor(),
                         f.leftMargin(), f.textIndent(), f.rightMargin()});
        }
        return r;
    };
    // 720 twips = half an inch = 48 pixels.
    const std::vector<Paragraph> expected = {
        {QColor(255, 255, 170), 48, -24, 96}, {QColor(), 0, 0, 0}, {QColor(0, 0, 255), 0, 0, 0}};
    QTextDocument read;
    platform::rtf::readRtfInto(written, read);
    EXPECT_EQ(read.toPlainText(), "shaded\nplain\nblue");
    EXPECT_EQ(paragraphs(read), expected);
    QTextDocument again;
    platform::rtf::readRtfInto(platform::rtf::writeRtf(read), again);
    EXPECT_EQ(paragraphs(again), expected);
}

} // namespace

// A picture in the text (one object character in the document) is left out:
// neither a stray character nor a "?" stands in its place.
TEST(RtfWriter, PicturesAreLeftOut)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("Before");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    doc.addResource(QTextDocument::ImageResource, QUrl("mem:red"), picture);
    QTextImageFormat image;
    image.setName("mem:red");
    c.insertImage(image);
    c.insertText("After");
    ASSERT_EQ(doc.toPlainText(), QString("Before") + QChar(QChar::ObjectReplacementCharacter) + "After");

    const std::string rtf = platform::rtf::writeRtf(doc);
    EXPECT_NE(rtf.find(" Before}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(" After}"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\u-4"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find('?'), std::string::npos) << rtf;
    QTextDocument read;
    platform::rtf::readRtfInto(rtf, read);
    EXPECT_EQ(read.toPlainText(), "BeforeAfter");
}
