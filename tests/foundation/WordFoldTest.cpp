// The fold of words against an independent computation: Python's unicodedata
// (normal form C) and str.upper taken where it maps a character to one
// character (the simple case mapping; where the full mapping gives several, as
// for "ß" and "ﬁ", the character stays), run by the test.

#include "foundation/WordFold.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace foundation;

namespace {

// Writes each byte as two lowercase hex digits, high half first, so the Python script can read a
// line back with bytes.fromhex whatever bytes the word holds; a two-byte character comes out as
// four digits.
std::string hex(std::string_view s)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads the digits two at a time, so a trailing odd digit is dropped and an empty field gives an
// empty string.
std::string unhex(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16));
    return out;
}

// Each text folded by Python: upper-cased (when `upper`) and as it is. The
// texts go as hexadecimal, one a line.
std::vector<std::pair<std::string, std::string>> pythonFolds(const std::vector<std::string>& texts)
{
    // The script prints one line per input line, upper-cased fold first and kept fold second, in
    // input order; this lets the caller pair output line i with texts[i].
    const std::string script = ::testing::TempDir() + "word_fold.py";
    std::ofstream(script)
        << "import sys, unicodedata\n"
           "def fold(s, upper):\n"
           "    s = unicodedata.normalize('NFC', s).replace('\\u2019', \"'\").replace('\\u02bc', \"'\")\n"
           "    return ''.join(c.upper() if upper and len(c.upper()) == 1 else c for c in s)\n"
           "for line in sys.stdin:\n"
           "    s = bytes.fromhex(line.strip()).decode('utf-8')\n"
           "    print(fold(s, True).encode('utf-8').hex(), fold(s, False).encode('utf-8').hex())\n";
    // The stream lives in its own block so the file is closed and flushed before python3 reads it
    // through the shell below.
    const std::string input = ::testing::TempDir() + "word_fold.in";
    {
        std::ofstream in(input);
        for (const std::string& t : texts) in << hex(t) << '\n';
    }
    std::vector<std::pair<std::string, std::string>> out;
    FILE* pipe = popen(("python3 " + script + " < " + input).c_str(), "r");
    // With no pipe the result stays empty, and the caller's size check reports it instead of
    // comparing against nothing.
    if (!pipe) return out;
    char line[8192];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string upper, kept;
        // Fields are split on whitespace; the hex digits hold none, so each field is one whole
        // encoded string.
        fields >> upper >> kept;
        out.emplace_back(unhex(upper), unhex(kept));
    }
    pclose(pipe);
    return out;
}

} // namespace

// Both entry points are checked in both modes, and foldText gets the same buffer twice, so its
// second result must not depend on what the first call left there.
TEST(WordFold, WordsOfManyLanguagesFoldAsPythonFoldsThem)
{
    // The words cover final and medial sigma, dotted and dotless i, ligatures, decomposed accents,
    // both apostrophe characters, titlecase digraphs, Arabic-Indic digits, a sentence with spaces,
    // and an ASCII run past sixty-four bytes.
    const std::vector<std::string> words = {
        "straße",
        "STRAẞE",
        "ﬁnal",
        "σοφός",
        "ΣΟΦΌΣ",
        "İstanbul",
        "ılık",
        "istanbul",
        "café",
        "cafe\u0301",
        "Łódź",
        "Ελλάδα",
        "Москва",
        "őszi",
        "Ångström",
        "don’t",
        "donʼt",
        "L’ÉQUIPE",
        "naïve",
        "o\u0308l",
        "año",
        "Ça",
        "ÿ",
        "ŉ",
        "Ǆ ǅ ǆ",
        "well-known",
        "abc123",
        "٣٤",
        "Die Straße ist gesperrt",
        "A long ASCII run of text that goes past sixty-four bytes, twice: the quick brown fox.",
    };
    const auto folds = pythonFolds(words);
    // ASSERT stops here, so a missing interpreter fails once rather than indexing past the end of
    // folds.
    ASSERT_EQ(folds.size(), words.size()) << "python3 did not run";
    for (std::size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i]);
        EXPECT_EQ(foldWord(words[i], true), folds[i].first);
        EXPECT_EQ(foldWord(words[i], false), folds[i].second);
        std::string buffer;
        EXPECT_EQ(foldText(words[i], true, buffer), folds[i].first);
        EXPECT_EQ(foldText(words[i], false, buffer), folds[i].second);
    }
}

TEST(WordFold, TheFormsOfAWordAreOneWord)
{
    // Each group is one word as written in different ways.
    const std::vector<std::vector<std::string>> groups = {
        {"straße", "STRAßE", "Straße"},
        {"café", "cafe\u0301", "CAFÉ", "CAFE\u0301"},
        {"don't", "don’t", "donʼt", "DON’T"},
        {"σοφός", "ΣΟΦΌΣ", "ΣΟΦΟ\u0301Σ"},
        {"ılık", "ILIK"},
    };
    // Every form is compared with the group's first form, so one form that folds apart fails on
    // its own line.
    for (const auto& group : groups)
        for (const std::string& form : group) EXPECT_EQ(foldWord(form, true), foldWord(group.front(), true)) << form;
    // Simple case mapping keeps these apart.
    EXPECT_NE(foldWord("straße", true), foldWord("strasse", true));
    EXPECT_NE(foldWord("İstanbul", true), foldWord("istanbul", true));
}

// Invalid or cut-off sequences pass through byte for byte, while the valid characters around them
// are still folded.
TEST(WordFold, InvalidBytesAreKept)
{
    const std::string cases[] = {"a\xFF"
                                 "b",
                                 "\xC3", "x\xE2\x80",
                                 "\xCC\x81"
                                 "b",
                                 "e\xCC\x81\xFF"};
    const std::string expected[] = {"A\xFF"
                                    "B",
                                    "\xC3", "X\xE2\x80",
                                    "\xCC\x81"
                                    "B",
                                    "\xC3\x89\xFF"};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(foldWord(cases[i], true), expected[i]) << hex(cases[i]);
}

// Letters of any script count as letters; digits, apostrophes, combining marks, symbols and spaces
// do not; only decimal digits of any script, fullwidth included, count as digits, and
// superscripts, numerals and fractions do not.
TEST(WordFold, LettersAndDigitsOfEveryScript)
{
    for (const char32_t c : {U'a', U'Z', U'ß', U'Ł', U'ő', U'ı', U'İ', U'Σ', U'ς', U'Ж', U'ل', U'中'})
        EXPECT_TRUE(isWordLetter(c)) << static_cast<unsigned>(c);
    for (const char32_t c : {U'0', U'\'', U'’', U'ʼ', U'٣', U'×', U' ', U'\u0301'})
        EXPECT_FALSE(isWordLetter(c)) << static_cast<unsigned>(c);
    for (const char32_t c : {U'0', U'9', U'٣', U'५', U'０'}) EXPECT_TRUE(isWordDigit(c)) << static_cast<unsigned>(c);
    for (const char32_t c : {U'a', U'²', U'Ⅻ', U'½'}) EXPECT_FALSE(isWordDigit(c)) << static_cast<unsigned>(c);
}
