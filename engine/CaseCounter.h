#pragma once
// The counter of cases the counting run uses, with what it keeps per word
// and per stretch of cases. Used by the run only (CountWords.cpp,
// CountWalk.cpp, CaseCounter.cpp).

#include "engine/CountWords.h"
#include "engine/FormTable.h"
#include "engine/Lemmatizer.h"
#include "engine/Tokenizer.h"
#include "engine/WordLookup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::counting {

// What a counter keeps per word: its counts in the current stretch of cases,
// where its entry of the current case stands, and what is needed of it now
// and then. 32 bytes on a 32-byte boundary, so that counting a word touches
// one cache line.
struct alignas(32) CounterSlot {
    double freq = 0;
    std::uint32_t cases = 0;
    std::uint32_t last = 0;    // record number of the last case
    std::uint32_t stretch = 0; // the stretch in which freq, cases and last are valid
    std::uint32_t stamp = 0;   // the case in which caseSlot is valid
    std::uint32_t caseSlot = 0;
    std::int8_t excluded = -1; // a category found in the exclusion list: -1 not yet known
    bool keyword = false;      // a keyword before the walk began
};
static_assert(sizeof(CounterSlot) == 32);

// A word counted in a stretch of cases, in the order the stretch first
// counted it, with its counts there.
struct CountedWord {
    std::uint32_t word;
    std::uint32_t cases;
    std::uint32_t last;
    double freq;
};

// The occurrences a stretch of cases counted.
struct WalkTotals {
    std::int64_t words = 0; // words read
    std::int64_t cases = 0;
    std::int64_t nonExcluded = 0; // occurrences counted that were not excluded
    std::int64_t included = 0;    // occurrences counted as keywords
    std::int64_t excluded = 0;    // occurrences whose category is excluded
    std::int64_t changed = 0;     // occurrences replaced by a category
    std::int64_t lastCaseWords = 0;
};

// A word as it stands in the text (a form: "The" and "THE" are two forms of
// THE), with what its lookups gave, worked out at its first occurrence
// without the text that follows it: the entry found (or -1), the number of
// its overlaps (the equal entries right after it), and whether a phrase may
// start with the word (then every occurrence is looked up with the text that
// follows it).
struct Form {
    enum Kind : std::uint8_t {
        kLookup, // looked up at each occurrence (processWord())
        kPlain,  // counted as itself: no entry, no phrase may start with it
        kSkip,   // excluded, and no phrase may start with it
        kEntry,  // an entry's word, counted as its category: no overlap, phrase or exclusion
    };
    std::uint32_t word = 0; // the folded word
    union {
        std::int32_t exclusionIndex = -1;
        std::uint32_t category; // kEntry: the category of its entry (it has no exclusion entry)
    };
    std::int32_t dictionaryIndex = -1;
    std::uint16_t overlaps = 0;
    bool exclusionPhrase : 1 = false;
    bool dictionaryPhrase : 1 = false;
    bool categoryExcluded : 1 = false; // kEntry: the category stands in the exclusion list
    Kind kind = kLookup;               // a byte of its own: read once per word
};
static_assert(sizeof(Form) == 16);

// What the lookups of a word taken from the text gave: its key and form (the
// word itself is in the counter's batchWords_, where it stands in the text
// and the counters after it in spans_). Words are taken a batch at a time, so
// that the memory their lookups need is fetched ahead.
struct Token {
    FormTable<Form>::Key key;
    Form form;
};

// What every counter of a run shares, fixed before the walk begins.
struct WalkSetup {
    const Options* options = nullptr;
    const TLemmatizer* lemmatizer = nullptr;
    const WordLookup* dictionaryLookup = nullptr;
    const WordLookup* exclusionLookup = nullptr;
    bool allWords = false;
    bool exclusionOn = false;
    bool dropUncoded = false;             // "Don't process uncoded words" with categorisation
    std::vector<std::uint32_t> entryWord; // category of each dictionary entry
    std::vector<double> entryWeight;
    std::vector<bool> keyword; // by word number: a keyword before the walk
};

// Counts cases one after another: splits their texts, looks the words up and
// counts them, numbering new words in `words`. The run has one counter that
// numbers words in the run's own table, or one per worker thread, each with
// a table of its own that begins as a copy of the run's; then the counter
// owns copies of the lookups and of the lemmatizer, whose scratch space is
// not shared. Counts are kept per stretch of cases (a chunk of the walk):
// the words a stretch counted, in the order it first counted them, with
// their counts there.
class CaseCounter {
    static constexpr std::size_t kBatch = 128; // words taken at a time

public:
    CaseCounter(const WalkSetup& setup, WordTable& words, RunControl& control, bool ownLookups);

    // Called every hundred words, on the run's own counter only.
    void onProgress(std::function<void()> progress) { progress_ = std::move(progress); }

    void beginStretch()
    {
        ++stretch_;
        counted_.clear();
        totals_ = {};
    }
    void beginCase(std::int64_t recNo);
    // Text field `k` (0-based) of `fields` of the current case, as the table gives it.
    void countField(int k, int fields, std::string_view raw);

    // The entries of the current case.
    std::span<const CaseEntry> caseEntries() const { return std::span<const CaseEntry>(*entries_).subspan(caseBegin_); }
    // Where the entries of the cases that follow go, one case after another
    // (nullptr: a vector of the counter's own, holding one case at a time).
    void collectInto(std::vector<CaseEntry>* entries) { entries_ = entries ? entries : &caseEntries_; }
    std::int64_t caseWords() const { return caseWords_; }
    const WalkTotals& totals() const { return totals_; }
    WordTable& words() { return words_; }
    // The words the stretch counted, with their counts.
    void countedWords(std::vector<CountedWord>& out) const;

private:
    void countText(std::string_view text);
    std::size_t processWord(std::size_t at, std::string_view text, TextCursor& cursor);
    std::size_t consume(std::size_t at, int words, TextCursor& cursor);
    void addWord(std::uint32_t id, double weight, bool excluded, int dictIndex);
    // `s` is the slot of `id`.
    void addCaseEntry(std::uint32_t id, double weight, CounterSlot& s);
    bool categoryExcluded(std::uint32_t id);
    // The word a text word spelled like a category is counted as: "_" and the word.
    // (This and newForm() run seldom, and are kept out of the loop over the
    // words: inlined there, they slowed every word.)
    [[gnu::noinline]] std::uint32_t underscored(std::uint32_t id);
    // Numbers a form met for the first time and looks it up.
    [[gnu::noinline]] Form newForm(std::string_view token, std::uint64_t hash);
    std::uint32_t intern(std::string_view word);

    const WalkSetup& s_;
    const Options& o_;
    WordTable& words_;
    RunControl& control_;
    std::function<void()> progress_;

    std::unique_ptr<TLemmatizer> lemmatizerCopy_;
    std::unique_ptr<Tokenizer> tokenizer_;
    std::unique_ptr<WordLookup> dictionaryCopy_;
    std::unique_ptr<WordLookup> exclusionCopy_;
    const WordLookup* dictionary_ = nullptr;
    const WordLookup* exclusion_ = nullptr;
    LookupResult dictResult_;
    LookupResult exclResult_;

    std::vector<CounterSlot, HugePageAllocator<CounterSlot>> slots_;
    std::vector<std::int32_t> underscore_; // by word number: "_" + the word, once needed (-1: not yet)
    FormTable<Form> forms_;
    std::vector<std::uint32_t> counted_; // the stretch's words in the order first counted

    TokenizerState tok_;
    Token batch_[kBatch];
    std::string_view batchWords_[kBatch]; // as taken: the text's own characters, or with stemming the stem
    std::size_t batchSize_ = 0;
    bool batchAhead_ = false; // the batch's words are those a phrase lookup would take after a word
    std::string stems_;
    WordSpan spans_[kBatch];            // of the batch's words: in the text, and the counters after them
    const WordSpan* current_ = nullptr; // the word whose counters give the unit key
    std::vector<CaseEntry> caseEntries_;
    std::vector<CaseEntry>* entries_ = &caseEntries_;
    std::size_t caseBegin_ = 0; // where the current case's entries begin in *entries_
    std::string text_;
    WalkTotals totals_;
    std::int64_t recNo_ = 0;
    std::int64_t wordNo_ = 0;
    std::int64_t caseWords_ = 0;
    std::uint16_t field_ = 0;
    std::uint32_t stamp_ = 0;
    std::uint32_t stretch_ = 0;
    int untilProgress_ = 100; // words until the next progress report
    // Options read once per word, kept here.
    bool underscores_ = false; // a text word spelled like a keyword is counted as "_" + the word
    bool allWords_ = false;
    bool crossInfo_ = false;
    int occurrence_ = 0;
};

} // namespace engine::counting
