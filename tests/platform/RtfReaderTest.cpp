/*
 * Checks readRtf and looksLikeRtf. readRtf turns RTF into plain text with CRLF paragraph ends,
 * bookmarks given as start and length in that text, and a font table of UTF-8 names. looksLikeRtf
 * tells rich text by its header after ASCII whitespace. The inputs cover code pages, Unicode
 * escapes with fallbacks, skipped destinations, and damaged or deeply nested input.
 */
#include "platform/RtfReader.h"

#include <gtest/gtest.h>

using namespace platform::rtf;

namespace {

// The font table, colour table, generator and bookmark groups add no text; the escapes use the
// document's code page and, under \f1 with \fcharset204, that font's.
const char* const kCoded =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fnil\\fcharset204 Times;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\lang1033\\f0\\fs20 "
    "The {\\*\\bkmkstart POS:1}happy dog{\\*\\bkmkend POS:1} ran.\\par\r\n"
    "Caf\\'e9 \\u8364?5 and {\\f1 \\'cf\\'f0\\'e8} done.\\par\r\n"
    "}";

} // namespace

TEST(RtfReader, PlainTextAndBookmarks)
{
    const RtfDocument doc = readRtf(kCoded);
    EXPECT_EQ(doc.text, "The happy dog ran.\r\nCaf\u00E9 \u20AC5 and \u041F\u0440\u0438 done.\r\n");
    ASSERT_EQ(doc.bookmarks.size(), 1u);
    EXPECT_EQ(doc.bookmarks[0].name, "POS:1");
    // The bookmark's start and length index doc.text directly, so substr yields the marked words.
    EXPECT_EQ(doc.text.substr(doc.bookmarks[0].start, doc.bookmarks[0].length), "happy dog");
}

TEST(RtfReader, TextOfControlWordsAndSymbols)
{
    struct Case {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1 a\\tab b\\line c}", "a\tb\r\nc"},
        {"{\\rtf1 \\ldblquote x\\rdblquote\\emdash y}", "\u201Cx\u201D\u2014y"},
        {"{\\rtf1 a\\~b\\-c\\_d \\{e\\}\\\\}", "a\u00A0bc-d {e}\\"},
        {"{\\rtf1\\uc2 \\u-3913\\'3f\\'3fx}", "\uF0B7x"},               // negative \u, two fallback bytes
        {"{\\rtf1\\uc1 \\u55357?\\u56832?!}", "\U0001F600!"},           // surrogate pair
        {"{\\rtf1\\uc1 a\\u7778877?b\\u1114112?c}", "a\uFFFDb\uFFFDc"}, // beyond Unicode
        {"{\\rtf1\\uc1 \\u1114111?\\u-99999?z}", "\U0010FFFF\uFFFDz"},
        {"{\\rtf1 {\\*\\unknowndest junk}{\\pict 0a0b}{\\info{\\title T}}ok}", "ok"},
        {"{\\rtf1 a\\bin3 {}}b}", "ab"}, // binary data is skipped
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt shown}}}", "shown"},
        {"{\\rtf1 one\\\r\ntwo}", "one\r\ntwo"}, // backslash newline is a paragraph
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(readRtf(c.rtf).text, c.text);
    }
}

TEST(RtfReader, DamagedInputNeverFails)
{
    // Unbalanced braces, a truncated hex byte, a bookmark that never ends.
    const RtfDocument doc = readRtf("{\\rtf1 x{\\*\\bkmkstart A}yz}} tail\\'4");
    // The extra "}" is ignored and the truncated \'4 adds nothing. The unclosed bookmark runs from
    // "y" at 1 to the end of "yz tail", seven characters.
    EXPECT_EQ(doc.text, "xyz tail");
    ASSERT_EQ(doc.bookmarks.size(), 1u);
    EXPECT_EQ(doc.bookmarks[0].start, 1u);
    EXPECT_EQ(doc.bookmarks[0].length, 7u);

    std::string deep(100000, '{'); // nesting far deeper than any document
    deep += "deep";
    // Only "deep" is text; the unclosed groups must neither fail nor lose it.
    EXPECT_EQ(readRtf(deep).text, "deep");
    EXPECT_EQ(readRtf("").text, "");
}

TEST(RtfReader, OverlappingAndNestedBookmarksKeepTheirRanges)
{
    const RtfDocument doc =
        readRtf("{\\rtf1 {\\*\\bkmkstart A:1}one {\\*\\bkmkstart B:2}two{\\*\\bkmkend A:1} three{\\*\\bkmkend B:2}}");
    EXPECT_EQ(doc.text, "one two three");
    ASSERT_EQ(doc.bookmarks.size(), 2u);
    EXPECT_EQ(doc.bookmarks[0].name, "A:1");
    EXPECT_EQ(doc.text.substr(doc.bookmarks[0].start, doc.bookmarks[0].length), "one two");
    EXPECT_EQ(doc.bookmarks[1].name, "B:2");
    EXPECT_EQ(doc.text.substr(doc.bookmarks[1].start, doc.bookmarks[1].length), "two three");
}

TEST(RtfReader, RecognisesRichText)
{
    EXPECT_TRUE(looksLikeRtf("  {\\rtf1\\ansi x}"));
    EXPECT_TRUE(looksLikeRtf("\r\n\t\v\f {\\rtf1 x}"));
    // Only ASCII whitespace may come before the header, and the byte 0xA0 is not whitespace.
    EXPECT_FALSE(looksLikeRtf("\xA0{\\rtf1 x}")); // a no-break space is text
    EXPECT_FALSE(looksLikeRtf("plain text"));
    EXPECT_FALSE(looksLikeRtf(""));
}

TEST(RtfReader, FontNamesAreTextInTheFontsCodePage)
{
    // 8-bit bytes and \'hh in the document's or the font's code page, \uN
    // with its fallback; every name UTF-8.
    const struct {
        const char* rtf;
        std::string name;
    } cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Zo\\'eb Sans;}}x}", "Zo\u00EB Sans"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Zo\xEB Sans;}}x}", "Zo\u00EB Sans"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 \\'cf\\'f0\\'e8;}}x}", "\u041F\u0440\u0438"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\uc1 A\\u8364?B \\u-10179?\\u-8704?;}}x}", "A\u20ACB \U0001F600"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 \x9D;}}x}", "\u009D"},
    };
    for (const auto& c : cases) {
        const RtfDocument doc = readRtf(c.rtf);
        ASSERT_EQ(doc.fonts.size(), 1u) << c.rtf;
        EXPECT_EQ(doc.fonts[0].second, c.name) << c.rtf;
        EXPECT_EQ(doc.text, "x") << c.rtf;
    }
}
