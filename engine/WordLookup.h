#pragma once
// Word lookup: whether a word of the text belongs to a list of entries (the
// categorisation dictionary's entries or the exclusion list). An entry is a
// word, a wildcard pattern ("*" any run of characters, "?" one character) or a
// phrase whose words are joined by "_" (each part may be a pattern).
//
// A WordLookup indexes one sorted list once per run:
// - exact entries in a hash table (equal entries, one per category, stand
//   next to each other in the sorted list; the first of them is the match and
//   the others are its overlaps);
// - patterns by their first character, so a word tries only the patterns that
//   begin with its own first character and the few that begin with "*" or
//   "?", in the matching order of ReverseList (ABC* before AB*);
// - phrases by their first word: literal first words in a hash table, first
//   words holding a wildcard by their first character (HAPP*_DAY is tried for
//   HAPPY). Phrases are tried in list order; the first whose every part
//   accepts the next words of the text wins.
// With stemming, the literal parts of phrases (their first word included) are
// stemmed like the words of the text; parts holding a wildcard stay as written.
//
// The cost of a lookup does not grow with the number of patterns or phrases
// that cannot match the word.

#include "engine/StringIndex.h"
#include "engine/Tokenizer.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TN_StringList;

namespace engine {

struct LookupResult {
    int index = -1;                  // the matched entry's index in the list, -1 when none
    int PhraseWordCount = 1;         // words of the text the match consumed
    std::vector<int> OverlapMatches; // with overlaps: the further entries equal to the match
};

class WordLookup {
public:
    WordLookup() = default;
    // See build.
    WordLookup(const TN_StringList& list, const Tokenizer& tokenizer, bool collectOverlaps = false);

    // Indexes `list`, which must stay unchanged while this lookup is used.
    // `tokenizer` (kept by reference) reads ahead for phrases, and gives the
    // case folding and the lemmatizer. `collectOverlaps`: the "Allow overlaps"
    // option.
    void build(const TN_StringList& list, const Tokenizer& tokenizer, bool collectOverlaps = false);

    bool HasWildcards() const { return hasWildcards_; }
    bool HasPhrases() const { return !phrases_.empty(); }
    bool empty() const { return exact_.size() == 0; }

    // Looks `Word` (folded, and stemmed with stemming) up: exactly, then among
    // the patterns when not found, then among the phrases when `ahead` (the
    // text after the word) is given; a matching phrase replaces what was found
    // before. `RawWord` is the word before stemming. With `highlightForms`
    // (the dictionary, or a keyword filter that asks) the forms of the text
    // that matched are added to it. Returns result.index.
    int LookupWord(std::string_view Word, std::string_view RawWord, const Lookahead* ahead, LookupResult& result,
                   TN_StringList* highlightForms = nullptr) const;
    // The same for a word that is its own raw form.
    int LookupWord(std::string_view Word, LookupResult& result) const { return LookupWord(Word, Word, nullptr, result); }

private:
    // Positions (in matching order) grouped by the first character of the text
    // they start with; those starting with "*" or "?" are always tried.
    struct FirstCharIndex {
        std::array<std::vector<int>, 128> ascii;
        std::unordered_map<char32_t, std::vector<int>> other;
        std::vector<int> always;
        void add(std::string_view text, int position);
        const std::vector<int>* bucket(char32_t first) const;
    };
    struct Pattern {
        std::string text;
        int index; // in the list
    };
    struct Phrase {
        std::vector<std::string> parts; // stemmed where literal, with stemming
        int index;
    };
    struct AheadWord {
        std::string word; // folded, and stemmed with stemming
        std::string raw;  // folded, not stemmed
    };

    void collectOverlaps(int index, LookupResult& result) const;
    bool matchPhrase(const Phrase& p, std::string_view word) const;
    // The k-th word after the current one (0-based), read once per lookup.
    const AheadWord* aheadWord(std::size_t k) const;
    template <class F> static void forCandidates(const FirstCharIndex& idx, char32_t first, F&& f);

    const TN_StringList* list_ = nullptr;
    const Tokenizer* tokenizer_ = nullptr;
    bool overlaps_ = false;
    bool hasWildcards_ = false;
    StringIndex exact_;               // entry -> its first index in the list
    std::vector<int> equalCount_;     // by first index: how many equal entries stand there
    std::vector<Pattern> patterns_;   // in matching order
    FirstCharIndex patternIndex_;
    std::vector<Phrase> phrases_;     // in list order
    StringIndex literalHeads_;        // first word -> slot in headPhrases_
    std::vector<std::vector<int>> headPhrases_;
    FirstCharIndex wildHeadIndex_;    // phrases whose first word holds a wildcard

    // The words read ahead during one lookup, kept for the next phrase tried.
    mutable std::vector<AheadWord> ahead_;
    mutable Lookahead aheadCursor_;
    mutable std::string scratch_;
};

// Puts a pattern list into matching order: the leading entries that begin with
// "*" or "?" keep their places, the order of all others is reversed.
void ReverseList(TN_StringList& list);
// The text of an entry before its first "_" (empty when it has none).
std::string_view PhraseHead(std::string_view entry);
// The k-th "_"-separated part of a phrase (1-based), empty past the last part.
// With a stemming tokenizer, a part without wildcards is stemmed and folded
// like the words of the text.
std::string PhrasePart(std::string_view entry, int k, const Tokenizer* stemming = nullptr);
// The key of a word in the speller's prefix map of the given depth.
std::string_view PrefixKey(std::string_view word, std::size_t depth);

bool hasWildcard(std::string_view entry);

} // namespace engine
