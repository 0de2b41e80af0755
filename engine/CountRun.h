#pragma once
// One counting run (WordCounter::Run) and the chunks of cases its worker
// threads count. Used by the run only.

#include "engine/CaseCounter.h"
#include "engine/CaseSample.h"
#include "engine/CountWords.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace counting {

// What the run counts per distinct word or category: WordList columns 1 to 3
// (a keyword's columns in KeywordList are the same, since every occurrence
// counted as a keyword is counted in WordList too), its place in WordList and
// its slot in the keyword table.
struct WordSlot {
    double freq = 0;
    std::uint32_t cases = 0;
    std::uint32_t last = 0;    // record number of the last case
    std::int32_t order = -1;   // place of first insertion into WordList; -1: not in it
    std::int32_t keyword = -1; // slot in the keyword table; -1: no keyword
};

struct KeywordSlot {
    std::uint32_t word;
    int listIndex;   // its item in KeywordList when the run started; -1 for a word the run added
    double inserted; // column 4 of a word the run added
    bool kept = true;
};

// The numbers in the run's table of a worker's words, learnt by the merging
// thread as it merges the worker's chunks and read by the workers that pack
// the merged chunks. Kept in blocks that never move (their list has its full
// room from the start), so that the numbers of a merged chunk's words are
// read safely while those of later chunks are added.
class WordMap {
public:
    WordMap() { blocks_.reserve(kMaxBlocks); }
    void push_back(std::uint32_t id)
    {
        if ((size_ & kMask) == 0) {
            if (blocks_.size() == kMaxBlocks) throw std::length_error("too many words");
            blocks_.push_back(std::make_unique<std::uint32_t[]>(kBlock));
        }
        blocks_[size_ >> kShift][size_ & kMask] = id;
        ++size_;
    }
    std::uint32_t operator[](std::uint32_t i) const { return blocks_[i >> kShift][i & kMask]; }

private:
    static constexpr unsigned kShift = 16;
    static constexpr std::size_t kBlock = std::size_t{1} << kShift;
    static constexpr std::size_t kMask = kBlock - 1;
    static constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kShift); // 2^32 words
    std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
    std::size_t size_ = 0;
};

// A stretch of consecutive cases of the walk, as the reader took them from
// the table and as a worker counted them.
struct Chunk {
    // Empties the chunk for the next stretch, keeping its memory: the pages
    // of a new one would be faulted in and cleared anew.
    void reuse()
    {
        recNos.clear();
        text.clear();
        fieldEnds.clear();
        values.clear();
        worker = -1;
        done = complete = false;
        error = nullptr;
        caseWords.clear();
        entryEnds.clear();
        entries.clear();
        newWords.clear();
        newWordEnds.clear();
        counted.clear();
        totals = {};
        packed = false;
    }

    std::size_t index = 0;
    // Taken by the reader.
    std::vector<std::int64_t> recNos;
    std::string text;                   // the texts of every case and field, one after another
    std::vector<std::size_t> fieldEnds; // per case and field: where its text ends
    std::vector<std::string> values;    // per case: the crosstab values
    // Given by the worker.
    int worker = -1;
    bool done = false;
    bool complete = false; // every case counted (not stopped)
    std::exception_ptr error;
    std::vector<std::uint32_t> caseWords;
    std::vector<std::size_t> entryEnds; // per case: where its entries end
    std::vector<CaseEntry> entries;     // numbered in the worker's table, then (merged, packed) in the run's
    std::string newWords;               // the words the worker numbered for the stretch, in that order
    std::vector<std::uint32_t> newWordEnds;
    std::vector<CountedWord> counted;
    WalkTotals totals;
    // Once merged, its entries packed by a worker for the memory store.
    MemoryCaseStore::PackedCases packedCases;
    bool packed = false; // packedCases made (or not to be made)
};

} // namespace counting

// ---- one run ---------------------------------------------------------------------

class WordCounter::Run {
public:
    Run(WordCounter& owner, const Options& options, RecordSource& source)
        : w_(owner), o_(options), src_(source), control_(owner.control_), st_(owner.state)
    {
    }

    CountResult execute(const CountRequest& request);

private:
    class WorkerWalk;

    void setUp();
    int workerCount() const;
    // The walk on this thread, with one counter.
    void walkHere(CaseSample* sample);
    // The walk with `workers` worker threads counting chunks of cases that
    // this thread reads and merges in case order (WorkerWalk).
    void walkOnWorkers(CaseSample* sample, int workers);
    void countChunk(counting::CaseCounter& counter, counting::Chunk& chunk);
    // Takes a counted chunk into the run's counts, numbering its words in
    // the run's table (`map` numbers the words of the worker that counted it);
    // its entries too, unless packApart() (then the worker that packs them).
    void mergeCounts(counting::Chunk& chunk, counting::WordMap& map);
    // Whether merged chunks are packed for the memory store by the workers.
    bool packApart() const { return !o_.CrossInfo && store_ == &w_.memoryStore_; }
    // Adds the chunk's cases to the per-case data (packed ahead when packApart()).
    void storeCases(counting::Chunk& chunk);
    // Takes what a chunk counted into the run's counts and per-case data;
    // `map` numbers the worker's words in the run's table (nullptr: the same).
    void merge(const std::vector<counting::CountedWord>& counted, const counting::WalkTotals& totals,
               const counting::WordMap* map);
    void readCaseHeader();
    void showProgress(std::int64_t wordsProcessed);
    std::uint32_t intern(std::string_view word);
    void trimKeywords();
    void makeLists();
    void closingSteps();

    WordCounter& w_;
    Options o_;
    RecordSource& src_;
    RunControl& control_;
    CountState& st_;
    CaseStore* store_ = nullptr;

    std::unique_ptr<TLemmatizer> lemmatizer_;
    std::unique_ptr<Tokenizer> tokenizer_;
    WordLookup dictionary_;
    WordLookup exclusion_;
    counting::WalkSetup setup_;

    std::vector<counting::WordSlot, HugePageAllocator<counting::WordSlot>> slots_;
    std::vector<bool> category_; // by word number: the item text of a dictionary entry
    std::vector<counting::KeywordSlot> keywords_;
    std::vector<std::uint32_t> wordListIds_; // in order of first insertion
    std::vector<counting::CountedWord> counted_;

    std::vector<std::string> values_;
    std::string raw_;
    std::int64_t recNo_ = 0;
    std::int64_t caseNumber_ = 0;
    int fields_ = 1;           // text fields of the source
    std::size_t crosstab_ = 0; // crosstab variables of the source
    double progressStep_ = 100;
    bool listsMade_ = false;
};

} // namespace engine
