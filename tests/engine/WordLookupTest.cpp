#include "engine/WordLookup.h"
#include "common/ScopedDecisionLog.h"

#include "engine/Lemmatizer.h"
#include "foundation/WordList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>

using namespace engine;

namespace {

// A dictionary as the build leaves it: sorted, equal entries side by side,
// each entry carrying its category.
std::unique_ptr<TN_StringList> entries(std::initializer_list<std::pair<const char*, const char*>> items)
{
    auto list = std::make_unique<TN_StringList>(true, TDuplicates::dupAccept);
    for (const auto& [word, category] : items) {
        ItemTypeS rec;
        rec.Field[0] = 1;
        rec.Text = category;
        list->AddObject(word, rec);
    }
    return list;
}

struct Hit {
    std::string entry; // "" when nothing matched
    std::string category;
    int words = 1;
};

// Tokenizes `text` (already folded) and looks its first word up.
Hit lookupFirst(const TN_StringList& list, const Tokenizer& tok, std::string_view text, LookupResult* out = nullptr,
                TN_StringList* highlight = nullptr)
{
    WordLookup lookup(list, tok, true);
    Tokenizer reader = tok;
    TextCursor cur(text);
    TokenizerState state;
    std::string_view word;
    EXPECT_TRUE(reader.NextToken(cur, state, word));
    const Lookahead ahead{cur, state.brackets};
    LookupResult r;
    const int index = lookup.LookupWord(word, reader.RawWord(), &ahead, r, highlight);
    if (out) *out = r;
    if (index < 0) return {};
    return {list[index], list.GetItemText(index), r.PhraseWordCount};
}

} // namespace

TEST(WordLookup, ExactPatternsAndPhrases)
{
    const auto dict = entries({
        {"HAPP*", "MOOD"},
        {"HAPPY", "JOY"},
        {"AB*", "SHORT"},
        {"ABC*", "LONG"},
        {"*ING", "VERB"},
        {"X*", "EX"},
        {"NEW", "A"},
        {"NEW_YORK", "B"},
        {"HAPP*_DAY", "FEAST"},
        {"?OG", "THREE"},
        {"CAF\u00C9*", "DRINK"},
        {"GOOD_*_DAY", "GREETING"},
        {"\u00C9*", "E-ACUTE"},
        {"\u00C9C\u00D4*", "SCHOOL"},
        {"A\u00EF*", "AI"},
        {"A?D", "ODD"},
        {"*WISE", "MANNER"},
        {"*AT?", "CATLIKE"},
    });
    const Tokenizer tok;
    const struct {
        const char* text;
        Hit hit;
    } cases[] = {
        {"HAPPY", {"HAPPY", "JOY", 1}}, // exact beats a pattern
        {"HAPPINESS", {"HAPP*", "MOOD", 1}},
        {"ABCD", {"ABC*", "LONG", 1}}, // the longer pattern first
        {"ABD", {"AB*", "SHORT", 1}},  // candidates by one and by two first letters, in matching order
        {"AXD", {"A?D", "ODD", 1}},
        {"ABDING", {"*ING", "VERB", 1}},  // and those tried for every word before them
        {"SINGING", {"*ING", "VERB", 1}}, // a leading star is tried for every word ending so
        {"OTHERWISE", {"*WISE", "MANNER", 1}},
        {"XWISE", {"*WISE", "MANNER", 1}}, // before a pattern found by the first letter
        {"SKATE", {"*AT?", "CATLIKE", 1}}, // no literal end: tried for every word
        {"ABATE", {"*AT?", "CATLIKE", 1}},
        {"XYZ", {"X*", "EX", 1}},
        {"DOG", {"?OG", "THREE", 1}},
        {"CAF\u00C9S", {"CAF\u00C9*", "DRINK", 1}},
        {"ABSENT", {"AB*", "SHORT", 1}},
        {"\u00C9T\u00C9", {"\u00C9*", "E-ACUTE", 1}}, // patterns beginning with other characters
        {"\u00C9C\u00D4LE", {"\u00C9C\u00D4*", "SCHOOL", 1}},
        {"A\u00EFOLI", {"A\u00EF*", "AI", 1}},
        {"QUIET", {}},
        {"NEW YORK", {"NEW_YORK", "B", 2}}, // a phrase replaces the word found
        {"NEW JERSEY", {"NEW", "A", 1}},
        {"NEW", {"NEW", "A", 1}},                 // no words left to read ahead
        {"HAPPY DAY", {"HAPP*_DAY", "FEAST", 2}}, // a phrase whose first word is a pattern
        {"HAPPIEST DAY!", {"HAPP*_DAY", "FEAST", 2}},
        {"GOOD OLD DAY", {"GOOD_*_DAY", "GREETING", 3}},
        {"GOOD DAY", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Hit h = lookupFirst(*dict, tok, c.text);
        EXPECT_EQ(h.entry, c.hit.entry);
        EXPECT_EQ(h.category, c.hit.category);
        EXPECT_EQ(h.words, c.hit.words);
    }
}

TEST(WordLookup, FailedPhraseLeavesTheTextAsItWas)
{
    const auto dict = entries({{"NEW_YORK", "B"}, {"NEW_YORK_CITY", "C"}});
    const Tokenizer tok;
    WordLookup lookup(*dict, tok);
    EXPECT_TRUE(lookup.HasPhrases());
    const Lookahead ahead{TextCursor(" JERSEY CITY"), {}};
    LookupResult r;
    EXPECT_EQ(lookup.LookupWord("NEW", "NEW", &ahead, r), -1);
    EXPECT_EQ(r.PhraseWordCount, 1);
    EXPECT_EQ(ahead.cursor.pos, 0u);

    // The first phrase in list order that matches wins.
    EXPECT_EQ(lookupFirst(*dict, tok, "NEW YORK CITY").entry, "NEW_YORK");
}

TEST(WordLookup, OverlapsListTheEqualEntries)
{
    const auto dict = entries({{"WAR", "CONFLICT"}, {"WAR", "HISTORY"}, {"WAR*", "PATTERN"}, {"PEACE", "CALM"}});
    const Tokenizer tok;
    LookupResult r;
    const std::string first = lookupFirst(*dict, tok, "WAR", &r).category;
    ASSERT_EQ(r.OverlapMatches.size(), 1u);
    EXPECT_EQ(r.OverlapMatches[0], r.index + 1); // the first of the equal entries matched
    const std::string both = first + " " + dict->GetItemText(r.OverlapMatches[0]);
    EXPECT_TRUE(both == "CONFLICT HISTORY" || both == "HISTORY CONFLICT") << both;
    lookupFirst(*dict, tok, "PEACE", &r);
    EXPECT_TRUE(r.OverlapMatches.empty());

    // Without "Allow overlaps" nothing is collected.
    WordLookup plain(*dict, tok, false);
    EXPECT_EQ(plain.LookupWord("WAR", r), dict->IndexOf("WAR"));
    EXPECT_TRUE(r.OverlapMatches.empty());
}

TEST(WordLookup, StemmingAppliesToEveryLiteralPhrasePart)
{
    ScopedDecisionLog prompts;
    const TLemmatizer lem((std::filesystem::path(LEXITRAK_TEST_DATA) / "lemma" / "Small.lem").string());
    // Dictionary entries are written as the user thinks of them; their literal
    // parts, the first included, are stemmed like the text.
    const auto dict = entries({{"RUNNING_CATS", "SPORT"}, {"STUD*_CATS", "SCHOOL"}});
    Tokenizer tok(TokenizerOptions{}, &lem);
    auto highlight = std::make_unique<TN_StringList>(true);
    EXPECT_EQ(lookupFirst(*dict, tok, "RUNNING CATS", nullptr, highlight.get()).category, "SPORT");
    EXPECT_EQ(highlight->Lines(), (std::vector<std::string>{"RUN_CAT", "RUNNING_CATS"}));
    EXPECT_EQ(lookupFirst(*dict, tok, "STUDIES CATS").category, "SCHOOL"); // STUDY matches STUD*
}

TEST(WordLookup, CaseSensitiveAnalysisReadsAheadUnfolded)
{
    TokenizerOptions o;
    o.foldToUpper = false;
    const Tokenizer tok(o);
    const auto dict = entries({{"New_York", "CITY"}});
    EXPECT_EQ(lookupFirst(*dict, tok, "New York").category, "CITY");
    EXPECT_EQ(lookupFirst(*dict, tok, "New YORK").category, "");
}

TEST(WordLookup, HighlightFormsOfPatternsAndStems)
{
    const auto dict = entries({{"HAPP*", "MOOD"}, {"RUN", "SPORT"}});
    const Tokenizer tok;
    WordLookup lookup(*dict, tok);
    auto highlight = std::make_unique<TN_StringList>(true);
    LookupResult r;
    lookup.LookupWord("HAPPIER", "HAPPIER", nullptr, r, highlight.get());
    lookup.LookupWord("RUN", "RUNNING", nullptr, r, highlight.get()); // found exactly: its raw form
    lookup.LookupWord("RUN", "RUN", nullptr, r, highlight.get());     // nothing new
    EXPECT_EQ(highlight->Count(), 2);
    EXPECT_GE(highlight->IndexOf("HAPPIER"), 0);
    EXPECT_GE(highlight->IndexOf("RUNNING"), 0);
}

TEST(WordLookup, ListHelpers)
{
    TN_StringList patterns;
    for (const char* p : {"*ING", "?OG", "AB*", "ABC*", "X*"}) patterns.Add(p);
    ReverseList(patterns);
    EXPECT_EQ(patterns.Lines(), (std::vector<std::string>{"*ING", "?OG", "X*", "ABC*", "AB*"}));
    EXPECT_EQ(PhraseHead("NEW_YORK_CITY"), "NEW");
    EXPECT_EQ(PhraseHead("NEW"), "");
    EXPECT_EQ(PhrasePart("NEW_YORK_CITY", 2), "YORK");
    EXPECT_EQ(PhrasePart("NEW_YORK_CITY", 4), "");
    EXPECT_EQ(PrefixKey("\u00C9COLE", 2), "\u00C9C");
}
