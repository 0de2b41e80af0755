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
// - patterns by the literal characters they begin with (one, or two when they
//   have two), so a word tries only the patterns that begin as it does and the
//   few that begin with "*" or "?", in the matching order of ReverseList (ABC*
//   before AB*); a pattern's literal beginning, end and least length are
//   checked before the full match;
// - phrases by their first word: literal first words in a hash table, first
//   words holding a wildcard by their literal beginning (HAPP*_DAY is tried
//   for HAPPY). Phrases are tried in list order; the first whose every part
//   accepts the next words of the text wins.
// With stemming, the literal parts of phrases (their first word included) are
// stemmed like the words of the text; parts holding a wildcard stay as written.
//
// The cost of a lookup grows only with the patterns and phrases that begin as
// the word does (and the few that begin with a wildcard), not with the size
// of the lists.

#include "engine/StringIndex.h"
#include "engine/Tokenizer.h"

#include <array>
#include <string>
#include <string_view>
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

    // The tokenizer to read ahead with, for a copy of this lookup used on
    // another thread.
    void setTokenizer(const Tokenizer& tokenizer) { tokenizer_ = &tokenizer; }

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
    int LookupWord(std::string_view Word, LookupResult& result) const
    {
        return LookupWord(Word, Word, nullptr, result);
    }
    // The phrase extension of LookupWord alone: when a phrase beginning with
    // `Word` matches the text after it, `result` gets that phrase (index,
    // words consumed, overlaps) and the answer is true; else `result` is left
    // as it was. For a caller that kept the rest of the word's lookup.
    bool LookupPhrase(std::string_view Word, std::string_view RawWord, const Lookahead* ahead, LookupResult& result,
                      TN_StringList* highlightForms = nullptr) const;
    // Whether a phrase may begin with `Word`: only then does LookupWord read
    // ahead, so a caller may keep the result of a lookup without the text
    // after the word for every other occurrence of the word.
    bool MayStartPhrase(std::string_view Word) const;

private:
    // A pattern (or a literal text) with what a word must show before the full
    // match is worth trying.
    struct Pattern {
        std::string text;
        std::size_t prefix = 0;  // literal bytes before the first wildcard
        std::size_t suffix = 0;  // literal bytes after the last wildcard
        std::size_t minSize = 0; // literal bytes and one per "?"
        bool literal = true;
        explicit Pattern(std::string t = {});
        bool accepts(std::string_view word) const;
    };
    // Positions (in matching order) grouped by the literal beginning of their
    // pattern, cut to one or two characters; those beginning with "*" or "?"
    // by the last byte of their literal end ("*NESS" can only match a word
    // ending in "S"), and those with neither are always tried.
    struct PrefixIndex {
        std::vector<int> ascii1; // bucket by an ASCII first character, or -1
        std::vector<int> ascii2; // by two ASCII characters (128 x 128), or -1
        StringIndex wide;        // keys holding other characters
        std::vector<int> ending; // by a last byte (256), or -1
        std::vector<std::vector<int>> buckets;
        std::vector<int> always;
        void add(const Pattern& p, int position);
        // The buckets for the beginning of `word`, then for its end (-1 when none).
        std::array<int, 3> find(std::string_view word) const;
        bool empty() const { return buckets.empty() && always.empty(); }
    };
    struct Phrase {
        std::vector<Pattern> parts; // stemmed where literal, with stemming
        int index;
    };
    struct AheadWord {
        std::string word;       // folded, and stemmed with stemming
        std::string raw;        // folded, not stemmed
        std::string_view taken; // instead of both: a word the caller had taken already
        std::string_view wordText() const { return taken.data() ? taken : std::string_view(word); }
        std::string_view rawText() const { return taken.data() ? taken : std::string_view(raw); }
    };

    void collectOverlaps(int index, LookupResult& result) const;
    bool matchPhrase(const Phrase& p, std::string_view word) const;
    // The k-th word after the current one (0-based), read once per lookup.
    const AheadWord* aheadWord(std::size_t k) const;
    // Calls f(position) for the candidates of `word` in ascending order until
    // f returns true.
    template <class F>
    void forCandidates(const PrefixIndex& idx, std::string_view word, F&& f) const;

    const TN_StringList* list_ = nullptr;
    const Tokenizer* tokenizer_ = nullptr;
    bool overlaps_ = false;
    bool hasWildcards_ = false;
    StringIndex exact_;             // entry -> its first index in the list
    std::vector<int> equalCount_;   // by first index: how many equal entries stand there
    std::vector<Pattern> patterns_; // in matching order
    std::vector<int> patternEntry_; // list index of each pattern
    PrefixIndex patternIndex_;
    std::vector<Phrase> phrases_; // in list order
    StringIndex literalHeads_;    // first word -> slot in headPhrases_
    std::vector<std::vector<int>> headPhrases_;
    PrefixIndex wildHeadIndex_; // phrases whose first word holds a wildcard

    // The words read ahead during one lookup, kept for the next phrase tried.
    mutable std::vector<AheadWord> ahead_;
    mutable const Lookahead* aheadSource_ = nullptr;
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
