// Rich text written from a document reads back as the same text, with the
// characters outside plain ASCII escaped as the format requires.
#include "platform/RtfWriter.h"

#include "platform/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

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

} // namespace
