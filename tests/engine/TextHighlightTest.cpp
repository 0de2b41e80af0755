// The text editor's highlight plan: exact, wildcard and phrase entries, a
// lemmatised form, the two colour modes, braces and brackets carried from
// block to block; the word at the caret and the start position from a KWIC row.
#include "engine/TextHighlight.h"
#include "engine/Lemmatizer.h"
#include "foundation/WordList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using engine::HighlightMark;
using engine::MarkKind;

struct Entry {
    const char* word;
    const char* category;
};

class TextHighlightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In dictionary order, as DictionaryEntries holds them (folded).
        for (const Entry& e : {Entry{"FOOD", "MEAL"}, Entry{"WINE", "DRINK"}, Entry{"SERV*", "WORK"},
                               Entry{"GOOD_COMPANY", "SOCIAL"}, Entry{"MOUSE", "ANIMAL"}, Entry{"W?IT", "WORK"}}) {
            const int i = entries.Add(e.word);
            entries.SetItemText(i, e.category);
        }
        // Keyword colours (Windows values 0x00BBGGRR): MEAL red on yellow, the others black on the window colour.
        for (const char* k : {"MEAL", "DRINK", "WORK", "SOCIAL", "ANIMAL"}) {
            const int i = keywords.Add(k);
            keywords.SetField(i, 3, -2147483643);
            keywords.SetField(i, 4, 0);
        }
        keywords.SetField(keywords.IndexOf("MEAL"), 3, 0x0000FFFF);
        keywords.SetField(keywords.IndexOf("MEAL"), 4, 0x000000FF);
    }

    // The marked texts with their style, in text order.
    std::vector<std::pair<std::string, int>> marked(const engine::HighlightPlan& plan, const std::string& text)
    {
        std::vector<HighlightMark> marks;
        plan.highlight(text, {}, marks);
        std::vector<std::pair<std::string, int>> r;
        for (const auto& m : marks)
            if (m.kind == MarkKind::Keyword) r.emplace_back(text.substr(m.start, m.length), m.style);
        return r;
    }

    TN_StringList entries{false, TDuplicates::dupAccept};
    TN_StringList keywords{false};
};

TEST_F(TextHighlightTest, AllCategoriesMarkExactWildcardAndPhraseEntriesInTheirCategoryColours)
{
    engine::HighlightPlan plan;
    plan.build(entries, keywords, {});
    const int meal = keywords.IndexOf("MEAL"), work = keywords.IndexOf("WORK"), social = keywords.IndexOf("SOCIAL");
    using P = std::pair<std::string, int>;
    EXPECT_EQ(marked(plan, "Good food, slow Service and a long wait; good company, foodie"),
              (std::vector<P>{{"food", meal}, {"Service", work}, {"wait", work}, {"good company", social}}));
    // The colours come from the keyword list.
    ASSERT_EQ(plan.styles().size(), 5u);
    EXPECT_EQ(plan.styles()[static_cast<std::size_t>(meal)].text, 0x000000FF);
    EXPECT_EQ(plan.styles()[static_cast<std::size_t>(meal)].background, 0x0000FFFF);
    // A phrase needs all its words; "good" alone is no entry.
    EXPECT_TRUE(marked(plan, "good times").empty());
    // Without stemming an inflected form stays unmarked.
    EXPECT_TRUE(marked(plan, "mice").empty());
}

TEST_F(TextHighlightTest, WithStemmingTheLemmaOfAFormIsLookedUp)
{
    const std::filesystem::path rules = std::filesystem::path(LEXITRAK_TEST_DATA) / "lemma" / "Small.lem";
    const TLemmatizer lemmatizer(rules.string());
    ASSERT_TRUE(lemmatizer.Usable);
    engine::HighlightChoice choice;
    choice.lemmatizer = &lemmatizer;
    engine::HighlightPlan plan;
    plan.build(entries, keywords, choice);
    using P = std::pair<std::string, int>;
    EXPECT_EQ(marked(plan, "Two mice ate the food"),
              (std::vector<P>{{"mice", keywords.IndexOf("ANIMAL")}, {"food", keywords.IndexOf("MEAL")}}));
}

TEST_F(TextHighlightTest, OneCategoryMarksItsWordsBlueAndOtherDictionaryWordsBlack)
{
    engine::HighlightChoice choice;
    choice.allCategories = false;
    choice.category = "WORK";
    engine::HighlightPlan plan;
    plan.build(entries, keywords, choice);
    ASSERT_EQ(plan.styles().size(), 2u);
    EXPECT_EQ(plan.styles()[0].text, 0x00FF0000); // blue
    EXPECT_EQ(plan.styles()[1].text, 0);          // black
    using P = std::pair<std::string, int>;
    EXPECT_EQ(marked(plan, "service, wine, wait"), (std::vector<P>{{"service", 0}, {"wine", 1}, {"wait", 0}}));
}

TEST_F(TextHighlightTest, CategoriesOutsideTheKeywordListAreNotMarked)
{
    TN_StringList few{false};
    few.Add("MEAL");
    engine::HighlightPlan plan;
    plan.build(entries, few, {});
    using P = std::pair<std::string, int>;
    EXPECT_EQ(marked(plan, "food and wine"), (std::vector<P>{{"food", 0}}));
}

TEST_F(TextHighlightTest, BracesAndBracketsAreMarkedAcrossBlocks)
{
    engine::HighlightPlan plan;
    plan.build(entries, keywords, {});
    std::vector<HighlightMark> marks;
    const engine::BlockState after = plan.highlight("a {note", {}, marks);
    EXPECT_TRUE(after.inBraces);
    EXPECT_FALSE(after.inBrackets);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0], (HighlightMark{2, 5, MarkKind::Braces, -1}));
    // The next block begins inside the braces; the state survives the int round trip.
    const engine::BlockState next = plan.highlight("ends} [x] food", engine::BlockState::fromInt(after.toInt()), marks);
    EXPECT_FALSE(next.inBraces);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0], (HighlightMark{0, 5, MarkKind::Braces, -1}));
    EXPECT_EQ(marks[1], (HighlightMark{6, 3, MarkKind::Brackets, -1}));
    EXPECT_EQ(marks[2].kind, MarkKind::Keyword);
    EXPECT_EQ(marks[2].start, 10u);
}

// The state a block leaves without its marks (what a long text's blocks far
// from view get at first) is the one its marks leave.
TEST_F(TextHighlightTest, TheStateAloneIsTheStateTheMarksLeave)
{
    engine::HighlightPlan plan;
    plan.build(entries, keywords, {});
    std::vector<HighlightMark> marks;
    const char* blocks[] = {"",   "plain food", "a {note", "ends} here", "{a} {b",
                            "[x", "y] [z] {",   "}}]] {[", "{{ [[ }"};
    for (int start = 0; start < 4; ++start) {
        for (const char* block : blocks) {
            const engine::BlockState before = engine::BlockState::fromInt(start);
            EXPECT_EQ(engine::HighlightPlan::stateAfter(block, before).toInt(),
                      plan.highlight(block, before, marks).toInt())
                << start << " " << block;
        }
    }
}

TEST(WordAroundTest, FindsTheWordAtACaretPosition)
{
    const engine::Tokenizer words;
    const std::string text = "well-known caf\xC3\xA9 owner's  end";
    // The word at the caret is a word of the count: the one there, else the
    // next in the run of word characters, else the one before.
    const std::string ends = "IT--BUT said-- 'quoted' --";
    const struct {
        const std::string& text;
        std::size_t pos;
        std::string word;
    } cases[] = {
        {text, 0, "well-known"},
        {text, 4, "well-known"},
        {text, 10, "well-known"},
        {text, 11, "caf\xC3\xA9"},
        {text, 16, "caf\xC3\xA9"},
        {text, 18, "owner's"},
        {text, 25, ""},
        {text, 26, "end"},
        {text, 29, "end"},
        {ends, 0, "IT"},
        {ends, 2, "IT"},
        {ends, 3, "BUT"},
        {ends, 4, "BUT"},
        {ends, 7, "BUT"},
        {ends, 12, "said"},
        {ends, 13, "said"},
        {ends, 14, "said"},
        {ends, 15, "quoted"},
        {ends, 22, "quoted"},
        {ends, 23, "quoted"},
        {ends, 25, ""},
    };
    for (const auto& c : cases) {
        const auto [start, length] = engine::wordAround(c.text, c.pos, words);
        EXPECT_EQ(c.text.substr(start, length), c.word) << c.text << " at " << c.pos;
    }
    // Letters only (the rich-text editor): the hyphen ends the word.
    const auto [s, n] = engine::wordAround(text, 2, words, 99, true);
    EXPECT_EQ(text.substr(s, n), "well");
    // At most 99 characters.
    const std::string longWord(150, 'a');
    EXPECT_EQ(engine::wordAround(longWord, 0, words).second, 99u);
}

TEST(StartPositionTest, PutsTheCaretAfterTheOccurrenceWhoseContextFollows)
{
    const std::string text = "good food, good-natured staff; good wine";
    const struct {
        const char* word;
        const char* context;
        long long at;
    } cases[] = {
        {"good", "", 4},                   // the first occurrence
        {"good", "wine", 35},              // not merely the first
        {"good", "-natured staff", 15},    // hyphens count, blanks are skipped
        {"good", "  natured; staff!", -1}, // the hyphen is missing from the context
        {"good", "wine and more", -1},     // the context runs past the end
        {"Good", "", -1},                  // exact comparison
        {"", "food", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::startPosition(text, c.word, c.context), c.at) << c.word << "|" << c.context;
}

} // namespace
