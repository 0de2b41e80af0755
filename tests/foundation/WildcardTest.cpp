#include "foundation/Wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* pattern;
    const char* text;
    int code;
};

const Case cases[] = {
    // Backtracking: the first place of the anchor is not the only one tried.
    {"*ING", "SINGING", wmMatch},
    {"*S", "SONS", wmMatch},
    {"un*able", "unbearable", wmMatch},
    {"*?", "X", wmMatch},
    {"*ab", "aab", wmMatch},
    {"*a*b", "xaxaxb", wmMatch},
    {"te*t", "tet", wmMatch},
    {"*ING", "SINGER", wmTextLeft},
    {"*ing", "SINGING", wmPatternLeft},
    // Empty parts and stars.
    {"", "", wmMatch},
    {"", "A", wmTextLeft},
    {"*", "", wmMatch},
    {"*", "ANY", wmMatch},
    {"**", "", wmMatch},
    {"AB*", "AB", wmMatch},
    {"AB**", "AB", wmMatch},
    {"*?", "", wmPatternLeft},
    // Plain text and question marks.
    {"ABC", "ABC", wmMatch},
    {"AB", "ABC", wmTextLeft},
    {"ABC", "AB", wmPatternLeft},
    {"A?C", "ABC", wmMatch},
    {"A?", "A", wmPatternLeft},
    {"ABC", "ABD", wmMismatch},
    {"abc", "ABC", wmMismatch},
    {"WO*RD", "WOXYZRD", wmMatch},
    {"WO*RD", "WORD", wmMatch},
    // A question mark is one character, however many bytes it takes.
    {"?", "\u00E9", wmMatch},
    {"??", "\u00E9", wmPatternLeft},
    {"caf?", "caf\u00E9", wmMatch},
    {"*\u00E9", "caf\u00E9", wmMatch},
    {"c?f\u00E9", "cafe", wmMismatch},
    {"?*\u20AC", "\u20AC\u20AC", wmMatch},
};

} // namespace

TEST(Wildcard, Cases)
{
    for (const auto& c : cases) {
        EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.code) << c.pattern << " / " << c.text;
        EXPECT_EQ(IsWildcardMatch(c.pattern, c.text), c.code == wmMatch) << c.pattern << " / " << c.text;
    }
}

TEST(Wildcard, ManyStarsStayCheap)
{
    const std::string text(400, 'a');
    EXPECT_FALSE(IsWildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*b", text));
    EXPECT_TRUE(IsWildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*a", text));
}
