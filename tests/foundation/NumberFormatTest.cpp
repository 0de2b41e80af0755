/*
 * Tests FormatNumber, which right-aligns a number in a fixed width with the current decimal
 * separator, and the justify and center helpers that pad or cut text by characters.
 */
#include "foundation/NumberFormat.h"
#include "foundation/Locale.h"

#include <gtest/gtest.h>

namespace {

// dropZero leaves out the 0 before the separator; a value too wide for its width switches to
// exponent form, and MissingValue gives blanks only.
struct Case {
    double value;
    int width, decimals;
    bool dropZero;
    const char* separator;
    const char* expected;
};

const Case cases[] = {
    {25.0, 10, 1, false, ".", "      25.0"},
    {0.5, 9, 3, false, ".", "    0.500"},
    {0.5, 9, 3, true, ".", "     .500"},
    {-0.5, 9, 3, true, ".", "    -.500"},
    {123456789.0, 9, 3, false, ".", " 1.235E+8"},
    {-123456789.0, 9, 3, false, ".", "-1.235E+8"},
    {1.5E40, 7, 2, false, ".", " 1.5E40"},
    {0.0000123456, 5, 8, false, ".", "0.00001235"},
    {0.0000123456, 5, 8, true, ".", ".00001235"},
    {MissingValue, 9, 2, false, ".", "         "},
    {2.5, 6, 2, false, ",", "  2,50"},
    {2.0, 4, 0, false, ",", "   2"},
    {1234.5678, 7, 3, false, ".", " 1234.5"}, // decimals cut (not rounded) to fit
    {12345.678, 6, 2, false, ".", " 12345"},
    {12345.678, 7, 2, false, ".", "  12345"}, // the separator left at the end goes
    {-0.001, 7, 2, false, ".", "  -0.00"},
    {0.0, 6, 2, true, ".", "   .00"},
    {7.0, 3, 0, false, ".", "  7"},
    {1e36, 12, 2, false, ".", "     1.00E36"},
    {-2.5e38, 8, 1, false, ",", " -2,5E38"},
    {1.5E40, 7, 2, false, ",", " 1,5E40"}, // the rewritten mantissa keeps the separator
};

} // namespace

TEST(NumberFormat, FormatNumberTable)
{
    for (const auto& c : cases) {
        foundation::setDecimalSeparator(c.separator);
        EXPECT_EQ(FormatNumber(c.value, c.width, c.decimals, c.dropZero), c.expected)
            << c.value << " width " << c.width << " decimals " << c.decimals;
    }
    // The separator is set per case, so it is set back after the table for later tests.
    foundation::setDecimalSeparator("");
}

TEST(NumberFormat, JustifyAndCenter)
{
    // An odd padding puts the extra blank on the right; too long a text loses characters from both
    // ends, one each for 12 cut to 10.
    EXPECT_EQ(CenterText("abc", 6), " abc  ");
    EXPECT_EQ(CenterText("abcdefghijkl", 10), "bcdefghijk");
    EXPECT_EQ(LeftJustify("abcdef", 3), "abc");
    // RightJustify cuts too long a text on the right, just as LeftJustify does.
    EXPECT_EQ(RightJustify("abcdef", 3), "abc");
    EXPECT_EQ(RightJustify("ab", 4), "  ab");
    EXPECT_EQ(LeftJustify("ab", 4), "ab  ");
    EXPECT_EQ(LeftJustify("\u00E9t\u00E9", 2), "\u00E9t"); // characters, not bytes
    EXPECT_EQ(RightJustify("\u00E9", 3), "  \u00E9");
}
