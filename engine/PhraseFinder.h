#pragma once
// The phrase finder: the runs of consecutive words (MinWords to MaxWords
// words) that recur in the text fields of the cases, counted over all cases,
// kept when frequent enough, with the shorter phrases that are only parts of
// longer ones removed.
//
// A run is a function of its inputs: the records (the table in its order,
// which the case filter has already limited), the settings, the exclusion
// test and the lemmatiser. The text is read once into word ids; the phrases
// are then counted length by length in a trie of word ids held in one hash
// table (a phrase is its prefix phrase plus one word), a run growing only
// while it is frequent enough, and no text is built until the end; the
// removal of shorter phrases looks every contained phrase up by its words.

#include "engine/RunControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TLemmatizer;
class TN_StringList;

namespace engine {

class RecordSource;
struct Options;

struct PhraseSettings {
    int MinWords = 2; // 2..100
    int MaxWords = 6; // 2..100, at least MinWords
    int MinFreq = 2;  // `MinFreqPhrase`
    bool ExclusionActive = true;
    bool RemoveEndWithStop = true;  // drop phrases whose last word is excluded
    bool InBraces = false;          // remove "{...}" spans
    bool ProcessNumeric = false;    // digits are word characters
    std::string ValidChars = "_'-"; // `ValidChar2` (UTF-8)
    bool FoldToUpper = true;        // not "Case sensitive"
    bool SampleOnly = false;
    int SkipSize = 5;
    std::uint32_t SampleSeed = 1;
};

// Whether a (folded, stemmed) word is in the exclusion list. May throw: a
// failing test counts as "not excluded".
using ExclusionTest = std::function<bool(std::string_view word)>;
// Whether a phrase, its blanks turned into "_", is a multi-word dictionary
// entry (for "Remove phrase in categorization dictionary"); empty: keep all.
using DictionaryPhraseTest = std::function<bool(std::string_view underscored)>;

struct Phrase {
    std::string Text; // the words joined by single blanks
    std::int64_t Frequency = 0;
    std::int64_t Cases = 0; // cases holding the phrase
    int Length = 0;         // words
};

struct PhraseResult {
    std::vector<Phrase> Phrases; // in the order of first occurrence
    std::int64_t CasesRead = 0;
    std::uint64_t Occurrences = 0; // phrase occurrences emitted
    std::uint64_t Distinct = 0;    // runs held while counting (not the pairs met once)
    // Stopped early: the phrases are those of the cases read and of the
    // lengths counted in full, with the shorter ones removed as usual.
    bool Stopped = false;
};

// Word ids in blocks that never move: the text grows without being copied.
// The blocks are pages mapped for them alone, so that the memory of a text
// let go goes back to the system at once, whatever else the heap holds.
class PhraseWords {
public:
    static constexpr std::uint32_t End = 0xFFFFFFFFu; // ends a segment

    std::size_t size() const { return size_; }
    std::uint32_t operator[](std::size_t i) const { return blocks_[i >> kBits][i & kMask]; }
    void push_back(std::uint32_t word);
    void clear(); // gives the memory back
    // Where the segment holding `i` ends: the first End from `i` on.
    std::size_t segmentEnd(std::size_t i) const;

private:
    static constexpr unsigned kBits = 18;
    static constexpr std::size_t kMask = (std::size_t(1) << kBits) - 1;
    static constexpr std::size_t kBlockBytes = (kMask + 1) * sizeof(std::uint32_t);
    struct Unmap {
        void operator()(std::uint32_t* block) const;
    };
    std::vector<std::unique_ptr<std::uint32_t[], Unmap>> blocks_;
    std::size_t size_ = 0;
};

// The text of a run as the finder reads it: every segment that can hold a
// phrase as word ids, each followed by End.
struct PhraseText {
    static constexpr std::uint32_t End = PhraseWords::End;
    PhraseSettings settings; // MinWords and MaxWords within 2..100
    PhraseWords words;
    std::vector<std::uint32_t> caseStart; // by case read: its first entry in `words`
    std::vector<std::string> wordText;    // by word id
    // By word id: whether it may begin, and end, a counted phrase (the
    // exclusion list, "-", and RemoveEndWithStop).
    std::vector<char> startable, endable;
    std::int64_t casesRead = 0;
    std::uint64_t occurrences = 0; // phrase occurrences to count
    bool stopped = false;
};

// Runs the finder over every record of `source` (with SampleOnly a random
// sample). `lemmatizer` (optional) replaces each word by its base form.
// Progress, status and the stop flag go through `control`.
PhraseResult FindPhrases(RecordSource& source, const PhraseSettings& settings, const ExclusionTest& excluded,
                         const TLemmatizer* lemmatizer, const DictionaryPhraseTest& inDictionary, RunControl& control);

// The two halves of FindPhrases: reading the text (a stop ends the reading),
// and counting its phrases.
PhraseText ReadPhraseText(RecordSource& source, const PhraseSettings& settings, const ExclusionTest& excluded,
                          const TLemmatizer* lemmatizer, RunControl& control);
PhraseResult FindPhrases(PhraseText text, const DictionaryPhraseTest& inDictionary, RunControl& control);

// The settings of a run from the analysis options (MaxWords is the page's own).
PhraseSettings PhraseSettingsFrom(const Options& o, int maxWords);
// The exclusion test over `exclusionWords` (words, wildcard patterns and
// phrases), with words folded and stemmed as the options say. The list and
// the lemmatizer must outlive the test.
ExclusionTest MakeExclusionTest(const TN_StringList& exclusionWords, const Options& o, const TLemmatizer* lemmatizer);

// Deletes every span from "{" to the next "}", both included; an opening
// brace without a closing one stays with everything after it.
void RemoveBracedText(std::string& text);
// Every blank becomes "_".
std::string BlanksToUnderscores(std::string_view text);

} // namespace engine
