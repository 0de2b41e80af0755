#include "foundation/Blanks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TrimCase {
    std::string text;
    std::string_view blanks;
    std::string trimmed;
};

TEST(Blanks, TrimsOnlyTheGivenCharactersAndOnlyAtTheEnds)
{
    using foundation::kSpaces;
    using foundation::kSpacesAndTabs;
    using foundation::kWhiteSpace;
    const TrimCase cases[] = {
        {"", kSpaces, ""},
        {"   ", kSpaces, ""},
        {"word", kSpaces, "word"},
        {"  two words  ", kSpaces, "two words"}, // blanks inside stay
        {"\tword \t", kSpaces, "\tword \t"},     // a tab is no blank here: nothing goes
        {"\tword \t", kSpacesAndTabs, "word"},
        {" \t\r\n", kSpacesAndTabs, "\r\n"},
        {" \t\r\n", kWhiteSpace, ""},
        {"\r\nline\r\n", kWhiteSpace, "line"},
        {" a", kSpaces, "a"}, // one character left
        {"b ", kSpaces, "b"},
        {std::string("\0 x \0", 5), kSpaces, std::string("\0 x \0", 5)}, // NUL is not a blank
        {" caf\xC3\xA9 ", kSpaces, "caf\xC3\xA9"},                       // bytes of a UTF-8 letter are kept
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" blanks \"" << c.blanks << '"');
        EXPECT_EQ(foundation::trimBlanks(c.text, c.blanks), c.trimmed);
    }
    EXPECT_EQ(foundation::trimBlanks(" default "), "default"); // spaces unless told
}

} // namespace
