// The language data shipped in Dict/: the default exclusion list and the
// sample categorisation dictionary for the table of fortunes.

#include "engine/Dictionary.h"
#include "engine/Tokenizer.h"
#include "engine/WordLookup.h"
#include "foundation/OutlineModel.h"
#include "foundation/WordList.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Found from the source tree, so the test reads the same files that ship, not copies.
const fs::path kDict = fs::path(LEXITRAK_SOURCE_DIR) / "data" / "Dict";

// Everything a Dictionaries object is built from; dict is declared last so that every member it is
// given is constructed before it.
struct Shipped {
    Options options;
    foundation::OutlineModel tree, exclusionTree;
    TN_StringList entries, keywords, exclusions;
    DecisionLog told;
    RunControl run;
    Dictionaries dict{options, tree, exclusionTree, entries, keywords, exclusions, run};

    explicit Shipped(int level)
    {
        // Set before loading, so whatever the loads and the build report lands in told, which the
        // first test expects to stay empty.
        run.setDecisions(&told);
        options.ChangeL = (kDict / "Fortunes.cat").string();
        options.ExclusionL = (kDict / "Default.exc").string();
        options.IncludeLevel = level;
        options.CatOnly = true;
        dict.LoadDictionary(false);
        dict.LoadExclusionList(false);
    }

    // The category each word of `text` counts for ("" excluded, "-" uncoded).
    std::vector<std::string> categories(const std::string& text)
    {
        Tokenizer tok;
        const WordLookup excl(exclusions, tok), cat(entries, tok);
        const std::string folded = upperCase(text);
        TextCursor cur(folded);
        TokenizerState st;
        std::string_view w;
        LookupResult r;
        std::vector<std::string> out;
        // The exclusion list is asked first, so a word it holds counts as excluded even when the
        // dictionary also codes it.
        while (tok.NextToken(cur, st, w)) {
            const Lookahead ahead{cur, st.brackets};
            if (excl.LookupWord(w, w, &ahead, r) >= 0) {
                out.emplace_back();
            } else if (cat.LookupWord(w, w, &ahead, r) >= 0) {
                out.push_back(entries.GetItemText(r.index));
            } else {
                out.emplace_back("-");
            }
            // A matched phrase yields one result, so its remaining words are skipped: in the first
            // sample the twelve words give ten results, with "New York" as PLACES and "happy hour"
            // as FOOD.
            for (int k = 1; k < r.PhraseWordCount; ++k) tok.NextToken(cur, st, w);
        }
        return out;
    }
};

} // namespace

TEST(BundledData, FortunesDictionaryBuildsCleanly)
{
    platform::ScopedScriptedPrompter prompts;
    Shipped s(1);
    EXPECT_TRUE(s.options.SubstitutionActive);
    ASSERT_TRUE(s.dict.BuildDictionary());
    EXPECT_TRUE(s.told.shown.empty()); // no overlaps, no damaged line
    EXPECT_GE(s.keywords.Count(), 10);
    EXPECT_LE(s.keywords.Count(), 20);
    EXPECT_GE(s.entries.Count(), 300);
    int patterns = 0, phrases = 0, weighted = 0;
    for (int i = 0; i < s.entries.Count(); ++i) {
        // Tallies wildcard patterns, phrases (words joined by '_') and entries whose second field
        // holds a weight other than 1.
        patterns += hasWildcard(s.entries[i]);
        phrases += s.entries[i].find('_') != std::string::npos;
        weighted += s.entries.GetField(i, 1) != 1.0;
    }
    EXPECT_GT(patterns, 50);
    EXPECT_GT(phrases, 10);
    EXPECT_GT(weighted, 20);
    EXPECT_GT(s.exclusions.Count(), 250);
}

TEST(BundledData, SampleTextIsCategorised)
{
    platform::ScopedScriptedPrompter prompts;
    Shipped top(1);
    ASSERT_TRUE(top.dict.BuildDictionary());
    using V = std::vector<std::string>;
    EXPECT_EQ(top.categories("The monkey and the monk met in New York at happy hour."),
              (V{"", "ANIMALS", "", "", "RELIGION", "-", "", "PLACES", "", "FOOD"}));

    // The same data at include level 2: eight words give five results, as "fall in love" and "free
    // software" each count once.
    Shipped sub(2);
    ASSERT_TRUE(sub.dict.BuildDictionary());
    EXPECT_EQ(sub.categories("Happy programmers fall in love with free software"),
              (V{"POSITIVE", "SOFTWARE", "LOVE", "", "SOFTWARE"}));
}
