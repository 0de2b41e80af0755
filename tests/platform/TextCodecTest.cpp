/*
 * Checks the conversions between UTF-8 and the one-byte code pages, and the reading of a file's
 * bytes into text. decodeTextDetecting picks the encoding from a byte-order mark or from whether
 * the bytes are valid UTF-8, and reports each byte that did not fit as a stray with a one-based
 * line and column. decodeTextAs uses the encoding it is given and returns nothing for a name it
 * cannot handle. decodeText is the plain reading that every file gets. charactersNotIn lists the
 * characters a code page cannot store, with their positions.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

using namespace platform::text;

// Byte 0 is left out of the string; every byte from 1 to 255, including those cp1252 gives no
// character, has to come back unchanged after the trip through UTF-8.
TEST(TextCodec, Cp1252RoundTripOfEveryByte)
{
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = cp1252ToUtf8(all);
    EXPECT_TRUE(isValidUtf8(utf8));
    EXPECT_EQ(utf8ToCp1252(utf8), all);
}

TEST(TextCodec, KnownCharacters)
{
    EXPECT_EQ(cp1252ToUtf8("\x80"), "\u20AC");
    EXPECT_EQ(cp1252ToUtf8("caf\xE9"), "caf\u00E9");
    EXPECT_EQ(utf8ToCp1252("\u201Cq\u201D"), "\x93q\x94");
    // A character with no cp1252 byte is written as a single '?'.
    EXPECT_EQ(utf8ToCp1252("\u4E2D"), "?");
    EXPECT_EQ(toUtf8("\x82", "cp437"), "\u00E9");
    EXPECT_EQ(fromUtf8("\u00E9", "cp437"), "\x82");
}

TEST(TextCodec, DecodeTextFallsBackToCp1252)
{
    // The byte-order mark is dropped from the text.
    EXPECT_EQ(decodeText("\xEF\xBB\xBFnaive"), "naive");
    EXPECT_EQ(decodeText("na\xC3\xAFve"), "na\u00EFve");
    // One byte that is not valid UTF-8 makes the whole input read as cp1252, where that byte is
    // the same ï.
    EXPECT_EQ(decodeText("na\xEFve"), "na\u00EFve");
}

TEST(TextCodec, SplitLinesAcceptsEveryLineEnding)
{
    using V = std::vector<std::string>;
    // CR LF, a lone CR and a lone LF each end one line.
    EXPECT_EQ(splitLines("a\r\nb\rc\nd"), (V{"a", "b", "c", "d"}));
    // A terminator at the very end gives no empty last line, but an empty line in the middle is
    // kept.
    EXPECT_EQ(splitLines("a\n\nb\n"), (V{"a", "", "b"}));
    EXPECT_EQ(splitLines(""), V{});
    // Unlike splitLines, the join puts CR LF after the last line too.
    EXPECT_EQ(joinLinesCrLf({"x", "y"}), "x\r\ny\r\n");
}

TEST(TextCodec, DecidesTheEncodingOnEvidenceOrAsNamed)
{
    using Places = std::vector<std::pair<std::size_t, std::size_t>>; // line, column of each stray
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding; // nullptr: decided from the bytes
        std::string text;
        // The encoding name that was used, in lower case, whatever case it was named in.
        std::string read;
        Places strays;
    } cases[] = {
        {"clean UTF-8", "The caf\xC3\xA9", nullptr, "The caf\u00E9", "utf-8", {}},
        {"UTF-8 with a stray byte",
         "ID\r\n1,caf\xC3\xA9\r\n2,Na\xEFve",
         nullptr,
         "ID\r\n1,caf\u00E9\r\n2,Na\u00EFve",
         "utf-8",
         {{3, 5}}},
        {"stray bytes after CR, LF and CR LF",
         "\xC3\xA9\r\xFF\nx\xFF\r\n\xFF",
         nullptr,
         "\u00E9\r\u00FF\nx\u00FF\r\n\u00FF",
         "utf-8",
         {{2, 1}, {3, 2}, {4, 1}}},
        {"cp1252 without a UTF-8 character",
         "caf\xE9 \x93q\x94 \x80",
         nullptr,
         "caf\u00E9 \u201Cq\u201D \u20AC",
         "cp1252",
         {}},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFna\xC3\xAFve", nullptr, "na\u00EFve", "utf-8", {}},
        {"UTF-16 LE byte-order mark",
         std::string("\xFF\xFEI\0D\0\n\0\xE9\0\x41\x01", 12),
         nullptr,
         "ID\n\u00E9\u0141",
         "utf-16le",
         {}},
        {"UTF-16 BE byte-order mark and a pair",
         std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8),
         nullptr,
         "a\U0001F600",
         "utf-16be",
         {}},
        {"UTF-16 with a lone surrogate and an odd byte",
         std::string("\xFF\xFE"
                     "a\0\x00\xD8\x62\0z",
                     9),
         nullptr,
         "a\uFFFDb\uFFFD",
         "utf-16le",
         {{1, 2}, {1, 4}}},
        {"named utf-8: strays read as cp1252", "\xC3\xA9t\xE9", "UTF-8", "\u00E9t\u00E9", "utf-8", {{1, 3}}},
        {"named cp1252 over UTF-8 bytes", "caf\xC3\xA9", "cp1252", "caf\u00C3\u00A9", "cp1252", {}},
        {"named latin1", "\x80\xE9", "latin1", "\u0080\u00E9", "latin1", {}},
        {"named iso-8859-1", "\xE9", "iso-8859-1", "\u00E9", "iso-8859-1", {}},
        {"named cp437", "\x82\x9B", "cp437", "\u00E9\u00A2", "cp437", {}},
        {"named cp850", "\x82\x9B", "cp850", "\u00E9\u00F8", "cp850", {}},
        {"named utf-16 without a mark is little-endian", std::string("h\0i\0", 4), "utf-16", "hi", "utf-16le", {}},
        {"named utf-16 with a big-endian mark", std::string("\xFE\xFF\0h", 4), "utf-16", "h", "utf-16be", {}},
    };
    // Cases with an encoding go through decodeTextAs; the others go through detection.
    for (const Case& c : cases) {
        const std::optional<DecodedText> d =
            c.encoding ? decodeTextAs(c.bytes, c.encoding) : decodeTextDetecting(c.bytes);
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->text, c.text) << c.name;
        EXPECT_EQ(d->encoding, c.read) << c.name;
        Places strays;
        for (const StrayBytes& s : d->strays) strays.emplace_back(s.line, s.column);
        EXPECT_EQ(strays, c.strays) << c.name;
        // Only clean, detected inputs are compared with decodeText. A UTF-8 file with strays reads
        // differently there, as the check below the loop shows.
        if (!c.encoding && d->strays.empty()) {
            EXPECT_EQ(decodeText(c.bytes), c.text) << c.name; // the reading every file gets
        }
    }
    // Every other file that is not UTF-8 throughout is cp1252 as a whole, as
    // the program's writers of such files write it back.
    EXPECT_EQ(decodeText("\xC3\xA9t\xE9"), "\u00C3\u00A9t\u00E9");
    // An unknown name, an encoding that uses more than one byte per character, and an empty name
    // all give no result instead of a guess.
    EXPECT_FALSE(decodeTextAs("x", "klingon"));
    EXPECT_FALSE(decodeTextAs("x", "shift-jis")); // not one byte a character
    EXPECT_FALSE(decodeTextAs("x", ""));
}

TEST(TextCodec, FindsTheCharactersACodePageCannotHold)
{
    struct Case {
        const char* codePage;
        std::string text;
        std::vector<std::pair<std::size_t, char32_t>> lost;
    } cases[] = {
        {"cp1252", "\u0141ukasz caf\u00E9 \u20AC\u201C \U0001F600!", {{0, 0x141}, {15, 0x1F600}}},
        {"cp1252",
         "\u0080\u0081\u009D\u00FF",
         {{0, 0x80}}}, // the five bytes without a character keep their C1 controls
        {"cp437", "\u00E9\u20AC\u00A2", {{1, 0x20AC}}},
        {"cp850", "\u00F8\u0141", {{1, 0x141}}},
        {"cp1252", "plain ASCII", {}},
    };
    // The results come in text order, and text that fits the page gives none.
    for (const Case& c : cases) {
        std::vector<std::pair<std::size_t, char32_t>> lost;
        for (const Unstorable& u : charactersNotIn(c.text, c.codePage)) lost.emplace_back(u.index, u.codePoint);
        EXPECT_EQ(lost, c.lost) << c.codePage << " " << c.text;
    }
}
