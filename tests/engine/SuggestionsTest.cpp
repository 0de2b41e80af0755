#include "engine/Suggestions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using engine::SuggestItem;

// addInflectedWord appends to the last group, so the expectations rely on SuggestWords opening a
// group with addInflectedGroup before reporting its words. progress returns true to stop: with
// stopAfter = 2, calls 0 and 1 return false and call 2 returns true (2 >= 2); with stopAfter = -1
// the short-circuit never touches calls.
struct RecordingSink : engine::SuggestSink {
    std::vector<std::pair<std::string, std::vector<std::string>>> synonymGroups;
    std::vector<std::pair<std::string, std::vector<std::string>>> inflected;
    int stopAfter = -1; // items
    int calls = 0;
    void addSynonymGroup(const std::string& c, const std::vector<std::string>& e) override
    {
        synonymGroups.emplace_back(c, e);
    }
    void addInflectedGroup(const std::string& p) override { inflected.emplace_back(p, std::vector<std::string>{}); }
    void addInflectedWord(const std::string& w) override { inflected.back().second.push_back(w); }
    bool progress(int, int) override { return stopAfter >= 0 && calls++ >= stopAfter; }
};

struct Fakes {
    std::vector<std::string> prefixAsked;
    std::map<std::string, std::vector<std::string>> thesaurus;
    std::vector<std::string> spelling = {"WALK",    "WALKED", "WALKING",       "WALKS",           "RUN",
                                         "RUNNING", "RUNS",   "INTERNATIONAL", "INTERNATIONALLY", "INTERNAL",
                                         "HOUSE",   "HOUSES", "HOUSEHOLD"};
    std::set<std::string> dictionary = {"WALK", "RUN", "INTERNATIONAL", "HOUSE", "HAPPY", "GLAD"};
    // A word beginning with a prefix listed here counts as known, as a wildcard entry would.
    std::vector<std::string> wildcards = {"RUNN"}; // "RUNN*"

    engine::SuggestSources sources(bool withThesaurus = true)
    {
        engine::SuggestSources s;
        // Each prefix is recorded before the lookup, so prefixAsked shows the order and the cut of
        // every request; matches come back in the order of the spelling list.
        s.prefixWords = [this](std::string_view p) {
            prefixAsked.emplace_back(p);
            std::vector<std::string> out;
            for (const auto& w : spelling)
                if (w.starts_with(p)) out.push_back(w);
            return out;
        };
        // Without a thesaurus the synonyms lookup stays unset, and the first test expects no
        // synonym group at all.
        if (withThesaurus)
            s.synonyms = [this](std::string_view w) {
                // The lookup is exact and the keys are lower case while the items are upper case,
                // so the matches below depend on the form in which SuggestWords asks.
                const auto it = thesaurus.find(std::string(w));
                return it == thesaurus.end() ? std::vector<std::string>{} : it->second;
            };
        s.inDictionary = [this](std::string_view w) {
            if (dictionary.count(std::string(w))) return true;
            for (const auto& p : wildcards)
                if (w.starts_with(p)) return true;
            return false;
        };
        // Folding upper-cases byte by byte through unsigned char; it gives the upper-case synonyms
        // the expectations show.
        s.fold = [](std::string_view w) {
            std::string u(w);
            for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return u;
        };
        return s;
    }
};

TEST(SuggestWords, PrefixByWordLength)
{
    // Cuts by length: 4 and 5 letters lose nothing, 6 loses 1, 7 to 10 lose 2, 11 loses 3.
    EXPECT_EQ(engine::SuggestPrefixCut(4), 0);
    EXPECT_EQ(engine::SuggestPrefixCut(5), 0);
    EXPECT_EQ(engine::SuggestPrefixCut(6), 1);
    EXPECT_EQ(engine::SuggestPrefixCut(7), 2);
    EXPECT_EQ(engine::SuggestPrefixCut(8), 2);
    EXPECT_EQ(engine::SuggestPrefixCut(10), 2);
    EXPECT_EQ(engine::SuggestPrefixCut(11), 3);

    Fakes f;
    RecordingSink sink;
    const std::vector<SuggestItem> items = {{"MOTION", "", true},
                                            {"WALK", "MOTION", false},
                                            {"RUNNING*", "MOTION", false},
                                            {"ABSTRACT", "", true},
                                            {"INTERNATIONAL", "ABSTRACT", false}};
    // Head items such as MOTION and ABSTRACT are never asked for; the star of RUNNING* is dropped
    // before its 7 letters are cut.
    engine::SuggestWords(items, f.sources(false), sink);
    // 4 letters: all 4; "RUNNING" (7, wildcard cut): RUNNI; 13 letters: 10.
    EXPECT_EQ(f.prefixAsked, (std::vector<std::string>{"WALK", "RUNNI", "INTERNATIO"}));
    // Known forms (entries, and forms matching the wildcard RUNN*) are left out.
    ASSERT_EQ(sink.inflected.size(), 2u);
    EXPECT_EQ(sink.inflected[0].first, "MOTION");
    EXPECT_EQ(sink.inflected[0].second, (std::vector<std::string>{"WALKED", "WALKING", "WALKS"}));
    EXPECT_EQ(sink.inflected[1].first, "ABSTRACT");
    EXPECT_EQ(sink.inflected[1].second, (std::vector<std::string>{"INTERNATIONALLY"}));
    EXPECT_TRUE(sink.synonymGroups.empty()); // thesaurus disabled
}

TEST(Suggestions, PrefixesAreCutByCharacters)
{
    // Words with letters of two bytes: counted and cut by characters, never
    // in the middle of one.
    const struct {
        const char* word;
        const char* prefix;
    } cases[] = {
        {"GR\u00DCSSE", "GR\u00DCSS"},          // 6 characters in 7 bytes: 1 cut, not 2
        {"GR\u00DC\u00DFE", "GR\u00DC\u00DFE"}, // 5 characters: nothing cut
        {"CAF\u00C9S", "CAF\u00C9S"},           // 5 characters in 6 bytes
        {"R\u00C9SUM\u00C9S", "R\u00C9SUM"},    // 7 characters: 2 cut, not 2 bytes
        {"\u00C9T\u00C9", "\u00C9T\u00C9"},     // 3 characters
        {"WALKING", "WALKI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Fakes f;
        RecordingSink sink;
        // A category with a single entry, so exactly one prefix is asked.
        engine::SuggestWords({{"TOP", "", true}, {c.word, "TOP", false}}, f.sources(false), sink);
        EXPECT_EQ(f.prefixAsked, (std::vector<std::string>{c.prefix}));
    }
}

TEST(SuggestWords, SynonymsCountedPerCategoryMostFrequentFirst)
{
    Fakes f;
    f.thesaurus = {
        {"happy", {"cheerful", "content", "glad", "joyful"}},
        {"glad", {"cheerful", "happy", "pleased"}},
        {"joy", {"cheerful", "delight", "pleased"}},
        {"house", {"home", "dwelling"}},
    };
    const std::vector<SuggestItem> items = {{"EMOTION", "", true},      {"HAPPY", "EMOTION", false},
                                            {"GLAD", "EMOTION", false}, {"JOY", "EMOTION", false},
                                            {"PLACES", "", true},       {"HOUSE", "PLACES", false}};
    RecordingSink sink;
    // Trace for EMOTION: CHEERFUL comes from happy, glad and joy (3); PLEASED from glad and joy
    // (2); CONTENT and JOYFUL from happy, DELIGHT from joy (1 each); glad and happy are proposed
    // but dropped as entries.
    engine::SuggestWords(items, f.sources(), sink);
    ASSERT_EQ(sink.synonymGroups.size(), 2u);
    EXPECT_EQ(sink.synonymGroups[0].first, "EMOTION");
    // "(3)" first, then (2), then the ones proposed once, alphabetically;
    // GLAD and HAPPY are dictionary entries.
    EXPECT_EQ(sink.synonymGroups[0].second,
              (std::vector<std::string>{"CHEERFUL (3)", "PLEASED (2)", "CONTENT (1)", "DELIGHT (1)", "JOYFUL (1)"}));
    // The last word's synonyms are in the last category's group.
    EXPECT_EQ(sink.synonymGroups[1].first, "PLACES");
    // With equal counts the order is alphabetical, so DWELLING comes before HOME.
    EXPECT_EQ(sink.synonymGroups[1].second, (std::vector<std::string>{"DWELLING (1)", "HOME (1)"}));
}

TEST(SuggestWords, StopKeepsWhatWasFoundAndFlushesTheCategory)
{
    Fakes f;
    f.thesaurus = {{"walk", {"stroll", "hike"}}, {"run", {"sprint"}}, {"house", {"home"}}};
    const std::vector<SuggestItem> items = {{"MOTION", "", true},
                                            {"WALK", "MOTION", false},
                                            {"RUN", "MOTION", false},
                                            {"PLACES", "", true},
                                            {"HOUSE", "PLACES", false}};
    RecordingSink sink;
    sink.stopAfter = 2; // items 0 and 1 run, then stop
    // RUN is never processed, so SPRINT is missing, yet the MOTION group found so far is still
    // reported; PLACES is never reached.
    engine::SuggestWords(items, f.sources(), sink);
    ASSERT_EQ(sink.synonymGroups.size(), 1u);
    EXPECT_EQ(sink.synonymGroups[0].first, "MOTION");
    EXPECT_EQ(sink.synonymGroups[0].second, (std::vector<std::string>{"HIKE (1)", "STROLL (1)"}));
    ASSERT_EQ(sink.inflected.size(), 1u);
    EXPECT_EQ(sink.inflected[0].second, (std::vector<std::string>{"WALKED", "WALKING", "WALKS"}));
}

} // namespace
