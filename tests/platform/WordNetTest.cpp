/*
 * Tests looking up words. findSortedLine bisects a stream of sorted lines for the line whose first
 * word is the key. WordNet gives the senses of a word from the installed database, and each of its
 * tests is skipped when no database is open. SpellWordList loads the stems of a .dic file and
 * lists the words that start with a prefix.
 */
#include "platform/WordNet.h"
#include "platform/SpellWordList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using platform::PartOfSpeech;

namespace {

// The header lines begin with spaces, which sort before every letter, so the bisection has to pass
// over them. A key matches only a whole first word followed by a space. That is why "appl",
// "apples" and the empty key are all missing.
TEST(SortedLines, BisectionFindsEveryLineAndNoOther)
{
    const std::string text = "  1 a licence header line\n  2 another one\napple 1\nbanana 2\ncherry 3 x\ndate 4\n";
    std::istringstream file(text);
    for (const char* key : {"apple", "banana", "cherry", "date"}) {
        // The stream's total size bounds the search; the one stream is searched again for every
        // key.
        const auto line = platform::findSortedLine(file, text.size(), key);
        ASSERT_TRUE(line) << key;
        EXPECT_TRUE(line->starts_with(std::string(key) + " "));
    }
    for (const char* key : {"a", "appl", "apples", "blueberry", "zebra", ""})
        EXPECT_FALSE(platform::findSortedLine(file, text.size(), key)) << key;
}

class WordNetLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the body of every test in this fixture.
        if (!wordnet.isOpen()) GTEST_SKIP() << "no WordNet database in " << platform::WordNet::defaultFolder();
    }
    platform::WordNet wordnet;
};

TEST_F(WordNetLookup, SensesOfAFewWords)
{
    // The lookup ignores case: "House" finds the headword "house".
    const std::vector<platform::WordSense> house = wordnet.lookup("House");
    // Nouns come first and verbs after them, so front() and back() test that order.
    ASSERT_GE(house.size(), 14u); // 12 nouns and 2 verbs
    EXPECT_EQ(house.front().pos, PartOfSpeech::Noun);
    EXPECT_EQ(house.front().headword, "house");
    EXPECT_TRUE(house.front().gloss.starts_with("a dwelling that serves as living quarters")) << house.front().gloss;
    EXPECT_EQ(house.back().pos, PartOfSpeech::Verb);

    // Inflected forms give the senses of their base form.
    const std::vector<platform::WordSense> houses = wordnet.lookup("houses");
    // "houses" is reduced to "house" and gives the very same list.
    ASSERT_EQ(houses.size(), house.size());
    EXPECT_EQ(houses.front().gloss, house.front().gloss);
    const std::vector<platform::WordSense> ran = wordnet.lookup("ran");
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.front().pos, PartOfSpeech::Verb);
    EXPECT_EQ(ran.front().headword, "run");

    // Compounds, adjectives and adverbs.
    const std::vector<platform::WordSense> lake = wordnet.lookup("lake superior");
    ASSERT_FALSE(lake.empty());
    // The headword keeps the database's capitals even though the query was all lower case with a
    // space.
    EXPECT_EQ(lake.front().headword, "Lake Superior");
    bool adjective = false, adverb = false;
    for (const auto& s : wordnet.lookup("fast")) {
        adjective |= s.pos == PartOfSpeech::Adjective;
        adverb |= s.pos == PartOfSpeech::Adverb;
    }
    EXPECT_TRUE(adjective && adverb);

    EXPECT_TRUE(wordnet.lookup("qzxvbn").empty());
    // Input of blanks alone finds nothing, the same as an unknown word.
    EXPECT_TRUE(wordnet.lookup("  ").empty());
}

TEST(SpellWordList, StemsOfADicFileAndPrefixSearch)
{
    const auto file = std::filesystem::temp_directory_path() / "lexitrak_words_test.dic";
    // The first line holds the count. Flags after '/' and fields after a tab are not part of the
    // word. The escaped slash keeps "hou\/se" as a word of its own, and the second "house" is a
    // duplicate.
    std::ofstream(file) << "6\nhouse/MSG\nHousehold/M\nhousing\nhou\\/se\nhot\tpo:adj\nhouse\n";
    platform::SpellWordList words;
    ASSERT_TRUE(words.load(file));
    // Six entries give five words because the duplicate is stored once.
    EXPECT_EQ(words.size(), 5u);
    // Results are in capitals and sorted. "HOU/SE" is left out because it does not start with
    // HOUS.
    EXPECT_EQ(words.PrefixWords("hous"), (std::vector<std::string>{"HOUSE", "HOUSEHOLD", "HOUSING"}));
    EXPECT_EQ(words.PrefixWords("HO").size(), 5u);
    EXPECT_TRUE(words.PrefixWords("x").empty());
    std::filesystem::remove(file);
    // A failed load leaves the list empty, not holding the words of the previous file.
    EXPECT_FALSE(words.load(file));
    EXPECT_EQ(words.size(), 0u);

    // The installed English list.
    const auto english = platform::SpellWordList::fileFor("no such dictionary");
    if (words.load(english)) {
        const std::vector<std::string> h = words.PrefixWords("househol");
        EXPECT_NE(std::find(h.begin(), h.end(), "HOUSEHOLD"), h.end());
    }
}

} // namespace
