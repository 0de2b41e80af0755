#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace platform::text;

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
    EXPECT_EQ(utf8ToCp1252("\u4E2D"), "?");
    EXPECT_EQ(toUtf8("\x82", "cp437"), "\u00E9");
    EXPECT_EQ(fromUtf8("\u00E9", "cp437"), "\x82");
}

TEST(TextCodec, DecodeTextFallsBackToCp1252)
{
    EXPECT_EQ(decodeText("\xEF\xBB\xBFnaive"), "naive");
    EXPECT_EQ(decodeText("na\xC3\xAFve"), "na\u00EFve");
    EXPECT_EQ(decodeText("na\xEFve"), "na\u00EFve");
}

TEST(TextCodec, SplitLinesAcceptsEveryLineEnding)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(splitLines("a\r\nb\rc\nd"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\n\nb\n"), (V{"a", "", "b"}));
    EXPECT_EQ(splitLines(""), V{});
    EXPECT_EQ(joinLinesCrLf({"x", "y"}), "x\r\ny\r\n");
}
