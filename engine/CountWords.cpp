#include "engine/CountWords.h"

#include "platform/Utf8Chars.h"

#include "engine/CaseSample.h"
#include "engine/FormTable.h"
#include "engine/Lemmatizer.h"
#include "engine/Tokenizer.h"
#include "engine/WordLookup.h"
#include "platform/Cores.h"
#include "platform/Folders.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <numeric>
#include <span>
#include <thread>

namespace engine {
namespace fs = std::filesystem;

std::string CaseKeyText(std::string_view Prefix, std::int64_t recNo, const std::vector<std::string>& crosstabValues,
                        int FieldNo, int textFieldCount)
{
    std::string key(Prefix);
    (key += '\t') += std::to_string(recNo);
    for (const std::string& v : crosstabValues) (key += '\t') += v;
    if (textFieldCount > 1) (key += '\t') += std::to_string(FieldNo);
    return key;
}

std::uint32_t CaseUnitKey(int occurrence, int paragraphNo, int sentenceNo, int sectionNo, std::int64_t wordNo)
{
    switch (occurrence) {
    case 1: return static_cast<std::uint32_t>(paragraphNo);
    case 2: return static_cast<std::uint32_t>(sentenceNo);
    case 3: return static_cast<std::uint32_t>(sectionNo);
    case 4: return static_cast<std::uint32_t>(wordNo);
    default: return 1;
    }
}

namespace {

bool fileExists(const std::string& name)
{
    if (name.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(platform::folders::resolveNoCase(name), ec);
}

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

struct KeywordSlot {
    std::uint32_t word;
    int listIndex;   // its item in KeywordList when the run started; -1 for a word the run added
    double inserted; // column 4 of a word the run added
    bool kept = true;
};

// The entries holding "*", "?" or "_" (in matching order), those holding "_"
// and their first words (none when a first word holds a wildcard: it cannot
// be found by an exact search).
void splitPatterns(const TN_StringList& list, TN_StringList& patterns, TN_StringList& phrases, TN_StringList& heads,
                   bool& hasWildcards, bool& hasPhrases)
{
    patterns.Clear();
    phrases.Clear();
    phrases.SetSorted(false);
    heads.Clear();
    heads.SetSorted(false);
    hasWildcards = hasPhrases = false;
    bool wildHead = false;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& e = list[i];
        const bool wild = hasWildcard(e);
        const bool phrase = e.find('_') != std::string::npos;
        hasWildcards |= wild;
        if (wild || phrase) patterns.Add(e);
        if (phrase) {
            hasPhrases = true;
            phrases.Add(e);
            heads.Add(PhraseHead(e));
            wildHead |= hasWildcard(PhraseHead(e));
        }
    }
    if (wildHead) heads.Clear();
    phrases.SetSorted(true);
    heads.SetSorted(true);
    ReverseList(patterns);
}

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

    const std::vector<CaseEntry>& caseEntries() const { return caseEntries_; }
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
    std::vector<CaseEntry> entries;     // numbered in the worker's table
    std::string newWords;               // the words the worker numbered for the stretch, in that order
    std::vector<std::uint32_t> newWordEnds;
    std::vector<CountedWord> counted;
    WalkTotals totals;
};

// Whether sums of the weights come out the same whatever the grouping: whole
// sixteenths up to 65536 add up exactly far beyond any count of words.
bool weightsAddExactly(const std::vector<double>& weights)
{
    return std::all_of(weights.begin(), weights.end(),
                       [](double w) { return std::fabs(w) <= 65536 && std::floor(w * 16) == w * 16; });
}

} // namespace

// ---- one run ---------------------------------------------------------------------

class WordCounter::Run {
public:
    Run(WordCounter& owner, const Options& options, RecordSource& source)
        : w_(owner), o_(options), src_(source), control_(owner.control_), st_(owner.state)
    {
    }

    CountResult execute(const CountRequest& request);

private:
    void setUp();
    int workerCount() const;
    // The walk on this thread, with one counter.
    void walkHere(CaseSample* sample);
    // The walk with `workers` worker threads counting chunks of cases that
    // this thread reads and merges in case order.
    void walkOnWorkers(CaseSample* sample, int workers);
    void countChunk(CaseCounter& counter, Chunk& chunk);
    // Takes a counted chunk into the run's counts, numbering its words in
    // the run's table (`map` numbers the words of the worker that counted it).
    void mergeCounts(Chunk& chunk, std::vector<std::uint32_t>& map);
    // Adds the chunk's cases to the per-case data.
    void storeCases(const Chunk& chunk);
    // Takes what a chunk counted into the run's counts and per-case data;
    // `map` numbers the worker's words in the run's table (nullptr: the same).
    void merge(const std::vector<CountedWord>& counted, const WalkTotals& totals,
               const std::vector<std::uint32_t>* map);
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
    WalkSetup setup_;

    std::vector<WordSlot, HugePageAllocator<WordSlot>> slots_;
    std::vector<bool> category_; // by word number: the item text of a dictionary entry
    std::vector<KeywordSlot> keywords_;
    std::vector<std::uint32_t> wordListIds_; // in order of first insertion
    std::vector<CountedWord> counted_;

    std::vector<std::string> values_;
    std::string raw_;
    std::int64_t recNo_ = 0;
    std::int64_t caseNumber_ = 0;
    int fields_ = 1;           // text fields of the source
    std::size_t crosstab_ = 0; // crosstab variables of the source
    double progressStep_ = 100;
    bool listsMade_ = false;
};

CountResult WordCounter::Run::execute(const CountRequest& request)
{
    RunScope scope(control_); // Stop button shown; the command buttons come back at the end, whatever happens
    const std::uint64_t startedAt = control_.changeNumber();

    // Switches and lemmatizer.
    lemmatizer_ = makeLemmatizer(o_, control_.decisions());

    // Counters.
    st_ = CountState{};
    setup_.exclusionOn = o_.ExclusionActive;

    // Per-case storage.
    w_.memoryStore_.clear();
    if (w_.diskStore_) w_.diskStore_->clear();
    w_.words_.clear();
    if (o_.WorkOnDisk) {
        if (!w_.diskStore_) w_.diskStore_ = std::make_unique<DiskCaseStore>(w_.workFolder());
        store_ = w_.diskStore_.get();
    } else {
        store_ = &w_.memoryStore_;
    }
    w_.store_ = store_;
    try {
        store_->beginRun(w_.words_, src_.textFieldCount(), src_.crosstabFields(), src_.codePage());
    } catch (const std::exception& e) {
        control_.decisions().error("Unable to create " + (w_.workFolder() / "WORDREC.DBF").string() + "\n" + e.what());
        store_->clear();
        return CountResult::NotRun;
    }

    // Lists.
    w_.WordList.Clear();
    w_.WordList.SetSorted(true);
    if (request.buildDictionary) {
        if (!request.buildDictionary(o_)) control_.requestStop();
    } else if (!o_.SubstitutionActive) {
        w_.KeywordList.Clear(); // no categories: every word counts
    }
    w_.KeywordList.SetSorted(true);
    setup_.allWords = w_.KeywordList.Empty() || o_.ForceInclude;
    if (request.FirstField == -1) {
        store_->clear();
        return CountResult::NotRun;
    }
    st_.StartTime = std::chrono::system_clock::now();
    src_.startRun(o_);

    try {
        setUp();
        progressStep_ = src_.recordCount() > 0 ? 100.0 / static_cast<double>(src_.recordCount()) : 100.0;
        st_.SampleSeed = request.sampleSeed.value_or(CaseSample::clockSeed());
        CaseSample sample(st_.SampleSeed, o_.SkipSize);
        if (!control_.stopRequested()) {
            if (const int workers = workerCount(); workers > 1)
                walkOnWorkers(o_.SampleOnly ? &sample : nullptr, workers);
            else walkHere(o_.SampleOnly ? &sample : nullptr);
        }

        const bool stopped = control_.stopRequested();
        if (!stopped) trimKeywords();
        if (!stopped && setup_.allWords && !o_.CrossInfo) {
            // The per-case data keeps the keywords left after trimming only.
            control_.showInfo("Cleaning word list");
            std::vector<bool> keep(slots_.size());
            for (const KeywordSlot& k : keywords_) keep[k.word] = k.kept;
            store_->keepOnly(std::move(keep));
        }
        if (!stopped) store_->casesDone(); // the work table is written beside the lists
        makeLists();
        if (!stopped) {
            control_.showInfo("Sorting word list");
            SortWordList(w_.WordList, w_.KeywordList, o_.SortWordList);
            control_.countCompleted(startedAt);
        }
    } catch (...) {
        try {
            closingSteps();
        } catch (...) {
            // the first error is the one to report
        }
        throw;
    }
    closingSteps();
    return control_.stopRequested() ? CountResult::Stopped : CountResult::Completed;
}

void WordCounter::Run::setUp()
{
    // Pattern lists, for the parts of the program that read them.
    splitPatterns(w_.DictionaryEntries, w_.WildcardEntries, w_.PhraseEntries, w_.PhraseHeads, st_.DictHasWildcards,
                  st_.DictHasPhrases);
    w_.BuildExclusionPatterns();

    // Lookups.
    tokenizer_ = std::make_unique<Tokenizer>(tokenizerOptions(o_), lemmatizer_.get());
    dictionary_.build(w_.DictionaryEntries, *tokenizer_, o_.Overlap);
    exclusion_.build(w_.ExclusionWords, *tokenizer_, false);
    WalkSetup& s = setup_;
    s.options = &o_;
    s.lemmatizer = lemmatizer_.get();
    s.dictionaryLookup = &dictionary_;
    s.exclusionLookup = &exclusion_;
    s.exclusionOn = s.exclusionOn && !w_.ExclusionWords.Empty();
    s.dropUncoded = o_.UncodedInfo && o_.SubstitutionActive;

    // Categories of the entries, and the keywords the dictionary made.
    const TN_StringList& entries = w_.DictionaryEntries;
    s.entryWord.resize(static_cast<std::size_t>(entries.Count()));
    s.entryWeight.resize(s.entryWord.size());
    for (int i = 0; i < entries.Count(); ++i) {
        const std::string& category = entries.GetItemText(i);
        const std::uint32_t id = intern(category.empty() ? entries[i] : category);
        category_[id] = true;
        s.entryWord[static_cast<std::size_t>(i)] = id;
        s.entryWeight[static_cast<std::size_t>(i)] = entries.GetField(i, 1);
    }
    const TN_StringList& kw = w_.KeywordList;
    keywords_.reserve(static_cast<std::size_t>(kw.Count()));
    for (int i = 0; i < kw.Count(); ++i) {
        const std::uint32_t id = intern(kw[i]);
        slots_[id].keyword = static_cast<std::int32_t>(keywords_.size());
        keywords_.push_back({id, i, 0});
    }
    s.keyword.assign(slots_.size(), false);
    for (const KeywordSlot& k : keywords_) s.keyword[k.word] = true;
}

std::uint32_t WordCounter::Run::intern(std::string_view word)
{
    const std::uint32_t id = w_.words_.intern(word);
    if (id == slots_.size()) {
        slots_.emplace_back();
        category_.push_back(false);
    }
    return id;
}

int WordCounter::Run::workerCount() const
{
    int n = w_.threads_;
    if (n <= 0) {
        // Small tables are not worth the threads.
        if (src_.recordCount() < 1000) return 1;
        // The reading thread and the merging and storing threads keep about
        // two cores busy between them: counting workers on every core would
        // take turns with them (an eighth slower on eight cores).
        const int cores = platform::availableCores();
        n = std::min(16, cores >= 6 ? cores - 2 : cores);
    }
    // With weights whose sums depend on the order they are added in, every
    // total must be added up in the order of the walk.
    if (!weightsAddExactly(setup_.entryWeight)) return 1;
    return n;
}

void WordCounter::Run::readCaseHeader()
{
    recNo_ = src_.recNo();
    const std::int64_t position = src_.position();
    caseNumber_ = position > 0 ? position : caseNumber_ + 1;
    const int crosstab = static_cast<int>(src_.crosstabFields().size());
    values_.resize(static_cast<std::size_t>(crosstab));
    for (int j = 0; j < crosstab; ++j) values_[static_cast<std::size_t>(j)] = src_.crosstabValue(j);
    if (caseNumber_ % 10 == 0) {
        control_.setProgress(progressStep_ * static_cast<double>(caseNumber_));
        control_.processEvents();
    }
}

void WordCounter::Run::showProgress(std::int64_t wordsProcessed)
{
    if (control_.view())
        control_.showInfo("Words processed: " + std::to_string(wordsProcessed) + "  Case #" +
                          std::to_string(caseNumber_) + " ");
    control_.processEvents();
    control_.setProgress(progressStep_ * static_cast<double>(caseNumber_));
}

void WordCounter::Run::walkHere(CaseSample* sample)
{
    CaseCounter counter(setup_, w_.words_, control_, false);
    // The words and cases so far are in the run state while the walk goes
    // on, for the status line and for whoever watches the run.
    counter.onProgress([&] {
        st_.WordsProcessed = counter.totals().words;
        st_.CaseCount = counter.totals().cases;
        showProgress(st_.WordsProcessed);
    });
    counter.beginStretch();
    // Whatever ends the walk (a stop, an error of the table), the counts so
    // far are kept.
    const auto takeCounts = [&] {
        counter.countedWords(counted_);
        st_.WordsProcessed = 0;
        st_.CaseCount = 0;
        merge(counted_, counter.totals(), nullptr);
    };
    const int fields = src_.textFieldCount();
    try {
        walkCases(src_, sample, [&] {
            readCaseHeader();
            counter.beginCase(recNo_);
            st_.CaseCount = counter.totals().cases;
            for (int k = 0; k < fields && !control_.stopRequested(); ++k)
                counter.countField(k, fields, src_.recordTextView(k, raw_));
            if (!o_.CrossInfo)
                store_->addCase(recNo_, static_cast<int>(counter.caseWords()), values_, counter.caseEntries());
            return !control_.stopRequested();
        });
    } catch (...) {
        takeCounts();
        throw;
    }
    takeCounts();
}

void WordCounter::Run::countChunk(CaseCounter& counter, Chunk& c)
{
    WordTable& words = counter.words();
    const std::uint32_t firstNew = words.size();
    const int fields = fields_;
    counter.beginStretch();
    std::size_t at = 0;
    for (std::size_t i = 0; i < c.recNos.size(); ++i) {
        counter.beginCase(c.recNos[i]);
        for (int k = 0; k < fields; ++k) {
            const std::size_t end = c.fieldEnds[i * static_cast<std::size_t>(fields) + static_cast<std::size_t>(k)];
            counter.countField(k, fields, std::string_view(c.text).substr(at, end - at));
            at = end;
        }
        if (control_.stopRequested()) return; // the chunk is left incomplete
        c.caseWords.push_back(static_cast<std::uint32_t>(counter.caseWords()));
        if (!o_.CrossInfo)
            c.entries.insert(c.entries.end(), counter.caseEntries().begin(), counter.caseEntries().end());
        c.entryEnds.push_back(c.entries.size());
    }
    for (std::uint32_t id = firstNew; id < words.size(); ++id) {
        c.newWords.append(words.text(id));
        c.newWordEnds.push_back(static_cast<std::uint32_t>(c.newWords.size()));
    }
    counter.countedWords(c.counted);
    c.totals = counter.totals();
    c.complete = true;
}

void WordCounter::Run::mergeCounts(Chunk& c, std::vector<std::uint32_t>& map)
{
    std::size_t from = 0;
    for (const std::uint32_t end : c.newWordEnds) {
        map.push_back(intern(std::string_view(c.newWords).substr(from, end - from)));
        from = end;
    }
    merge(c.counted, c.totals, &map);
    for (CaseEntry& e : c.entries) e.word = map[e.word];
}

void WordCounter::Run::storeCases(const Chunk& c)
{
    if (o_.CrossInfo) return;
    const auto crosstab = static_cast<std::ptrdiff_t>(crosstab_);
    std::vector<std::string> values;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < c.recNos.size(); ++i) {
        const std::size_t end = c.entryEnds[i];
        const auto first = c.values.begin() + static_cast<std::ptrdiff_t>(i) * crosstab;
        values.assign(first, first + crosstab);
        store_->addCase(c.recNos[i], static_cast<int>(c.caseWords[i]), values,
                        std::span<const CaseEntry>(c.entries.data() + begin, end - begin));
        begin = end;
    }
}

void WordCounter::Run::walkOnWorkers(CaseSample* sample, int workerCount)
{
    // This thread reads the cases into chunks of about a megabyte of text:
    // large enough that a chunk's bookkeeping is small beside its counting,
    // small enough that the workers share the work evenly and few chunks
    // wait in memory. The workers count the chunks; a merging thread takes
    // them into the run's counts in the order of the walk, and a storing
    // thread adds their cases to the per-case data in the same order.
    const std::size_t chunkBytes = w_.chunkBytes_ > 0 ? w_.chunkBytes_ : std::size_t{1} << 20;
    const std::size_t maxWaiting = static_cast<std::size_t>(workerCount) * 2;
    // The workers and the merging thread do not call on the record source.
    const int fields = fields_ = src_.textFieldCount();
    crosstab_ = src_.crosstabFields().size();

    std::mutex m;
    std::condition_variable toWorkers;
    std::condition_variable toMerger;
    std::condition_variable toReader;
    std::condition_variable toStorer;
    std::deque<Chunk*> queue;                   // to be counted
    std::deque<std::unique_ptr<Chunk>> waiting; // not merged yet, in walk order
    std::vector<std::unique_ptr<Chunk>> spare;  // merged, to be filled again
    bool closed = false;                        // no more chunks to come
    std::deque<std::unique_ptr<Chunk>> storing; // merged, their cases not stored yet
    std::size_t merging = 0;                    // taken by the merging thread
    bool countsDone = false;                    // every chunk merged
    bool mergerDone = false;                    // every chunk stored
    std::atomic<bool> abandon{false};           // an error: the walk ends
    std::exception_ptr failure;
    std::atomic<std::int64_t> mergedWords{0};

    // Every worker numbers new words in a copy of the run's table; `maps`
    // gives their numbers in the run's table as the merges learn them.
    std::vector<std::unique_ptr<WordTable>> tables;
    std::vector<std::vector<std::uint32_t>> maps(static_cast<std::size_t>(workerCount));
    for (std::vector<std::uint32_t>& map : maps) {
        tables.push_back(std::make_unique<WordTable>(w_.words_));
        map.resize(w_.words_.size());
        std::iota(map.begin(), map.end(), 0u);
    }
    const auto fail = [&](std::exception_ptr e) {
        std::lock_guard lock(m);
        if (!failure) failure = e;
        abandon = true;
    };

    const auto work = [&](int me) {
        std::unique_ptr<CaseCounter> counter;
        try {
            counter = std::make_unique<CaseCounter>(setup_, *tables[static_cast<std::size_t>(me)], control_, true);
        } catch (...) {
            fail(std::current_exception());
        }
        for (;;) {
            Chunk* c = nullptr;
            {
                std::unique_lock lock(m);
                toWorkers.wait(lock, [&] { return !queue.empty() || closed; });
                if (queue.empty()) return;
                c = queue.front();
                queue.pop_front();
            }
            c->worker = me;
            if (counter && !abandon && !control_.stopRequested()) {
                try {
                    countChunk(*counter, *c);
                } catch (...) {
                    fail(std::current_exception());
                }
            }
            {
                std::lock_guard lock(m);
                c->done = true;
            }
            toMerger.notify_one();
        }
    };

    const auto recycle = [&](std::unique_ptr<Chunk> c) {
        c->reuse();
        {
            std::lock_guard lock(m);
            spare.push_back(std::move(c));
        }
        toReader.notify_one();
    };
    // Merges the counts of the chunks in order as they are done, up to the
    // first one that was not counted to its end (the run was stopped), and
    // passes them on to be stored.
    const auto mergeAll = [&] {
        bool whole = true;
        for (;;) {
            std::unique_ptr<Chunk> c;
            {
                std::unique_lock lock(m);
                toMerger.wait(
                    lock, [&] { return (!waiting.empty() && waiting.front()->done) || (closed && waiting.empty()); });
                if (waiting.empty()) break;
                c = std::move(waiting.front());
                waiting.pop_front();
                ++merging;
            }
            whole = whole && c->complete && !abandon;
            if (whole) {
                try {
                    mergeCounts(*c, maps[static_cast<std::size_t>(c->worker)]);
                    mergedWords = st_.WordsProcessed;
                } catch (...) {
                    fail(std::current_exception());
                    whole = false;
                }
            }
            if (whole) {
                {
                    std::lock_guard lock(m);
                    storing.push_back(std::move(c));
                    --merging;
                }
                toStorer.notify_one();
            } else {
                {
                    std::lock_guard lock(m);
                    --merging;
                }
                recycle(std::move(c));
            }
        }
        {
            std::lock_guard lock(m);
            countsDone = true;
        }
        toStorer.notify_one();
    };
    // Adds the cases of the merged chunks to the per-case data, in order.
    const auto storeAll = [&] {
        for (;;) {
            std::unique_ptr<Chunk> c;
            {
                std::unique_lock lock(m);
                toStorer.wait(lock, [&] { return !storing.empty() || countsDone; });
                if (storing.empty()) break;
                c = std::move(storing.front());
                storing.pop_front();
            }
            if (!abandon) {
                try {
                    storeCases(*c);
                } catch (...) {
                    fail(std::current_exception());
                }
            }
            recycle(std::move(c));
        }
        {
            std::lock_guard lock(m);
            mergerDone = true;
        }
        toReader.notify_one();
    };

    std::vector<std::thread> threads;
    // However the walk ends, the threads are told and waited for.
    struct Joiner {
        std::vector<std::thread>& threads;
        std::mutex& m;
        bool& closed;
        std::atomic<bool>& abandon;
        std::condition_variable& toWorkers;
        std::condition_variable& toMerger;
        std::condition_variable& toStorer;
        ~Joiner()
        {
            {
                std::lock_guard lock(m);
                closed = true;
                if (std::uncaught_exceptions()) abandon = true;
            }
            toWorkers.notify_all();
            toMerger.notify_all();
            toStorer.notify_all();
            for (std::thread& t : threads) t.join();
        }
    } joiner{threads, m, closed, abandon, toWorkers, toMerger, toStorer};
    for (int i = 0; i < workerCount; ++i) threads.emplace_back(work, i);
    threads.emplace_back(mergeAll);
    threads.emplace_back(storeAll);

    const auto submit = [&](std::unique_ptr<Chunk> c) {
        {
            std::lock_guard lock(m);
            queue.push_back(c.get());
            waiting.push_back(std::move(c));
        }
        toWorkers.notify_one();
    };
    // Waits up to 5 ms for `ready`, then lets messages through.
    const auto waitFor = [&](auto ready) {
        bool met;
        {
            std::unique_lock lock(m);
            met = toReader.wait_for(lock, std::chrono::milliseconds(5), ready);
        }
        control_.processEvents();
        return met;
    };
    const auto progress = [&] { showProgress(mergedWords); };

    std::size_t next = 0;
    auto chunk = std::make_unique<Chunk>();
    walkCases(src_, sample, [&] {
        readCaseHeader();
        chunk->recNos.push_back(recNo_);
        for (int k = 0; k < fields; ++k) {
            chunk->text += src_.recordTextView(k, raw_);
            chunk->fieldEnds.push_back(chunk->text.size());
        }
        chunk->values.insert(chunk->values.end(), values_.begin(), values_.end());
        if (chunk->text.size() >= chunkBytes) {
            chunk->index = next++;
            submit(std::move(chunk));
            progress();
            while (!waitFor([&] { return waiting.size() + merging + storing.size() < maxWaiting || abandon; }) &&
                   !control_.stopRequested()) {}
            std::lock_guard lock(m);
            if (spare.empty()) {
                chunk = std::make_unique<Chunk>();
            } else {
                chunk = std::move(spare.back());
                spare.pop_back();
            }
        }
        return !control_.stopRequested() && !abandon;
    });
    if (!chunk->recNos.empty() && !control_.stopRequested() && !abandon) {
        chunk->index = next++;
        submit(std::move(chunk));
    }
    {
        std::lock_guard lock(m);
        closed = true;
    }
    toWorkers.notify_all();
    toMerger.notify_all();
    while (!waitFor([&] { return mergerDone; })) progress();
    progress();
    if (failure) std::rethrow_exception(failure);
}

void WordCounter::Run::merge(const std::vector<CountedWord>& counted, const WalkTotals& totals,
                             const std::vector<std::uint32_t>* map)
{
    // The run's own counter numbers its new words in the run's table.
    slots_.resize(w_.words_.size());
    category_.resize(w_.words_.size());
    for (const CountedWord& c : counted) {
        const std::uint32_t id = map ? (*map)[c.word] : c.word;
        WordSlot& s = slots_[id];
        if (s.order < 0) {
            s.order = static_cast<std::int32_t>(wordListIds_.size());
            wordListIds_.push_back(id);
            s.freq = c.freq;
            s.cases = c.cases;
        } else {
            s.freq += c.freq;
            s.cases += c.cases;
        }
        s.last = c.last;
        if (setup_.allWords && s.keyword < 0) {
            s.keyword = static_cast<std::int32_t>(keywords_.size());
            keywords_.push_back({id, -1, static_cast<double>(keywords_.size())});
        }
    }
    st_.WordsProcessed += totals.words;
    st_.CaseCount += totals.cases;
    st_.NonExcludedTotal += static_cast<double>(totals.nonExcluded);
    st_.IncludedTotal += static_cast<double>(totals.included);
    st_.ExcludedCount += totals.excluded;
    st_.ChangedCount += totals.changed;
    if (totals.cases > 0) st_.CaseWordCount = totals.lastCaseWords;
}

// ---- counting cases ----------------------------------------------------------------

CaseCounter::CaseCounter(const WalkSetup& setup, WordTable& words, RunControl& control, bool ownLookups)
    : s_(setup), o_(*setup.options), words_(words), control_(control)
{
    const TLemmatizer* lemmatizer = setup.lemmatizer;
    if (ownLookups && lemmatizer) {
        lemmatizerCopy_ = std::make_unique<TLemmatizer>(*lemmatizer);
        lemmatizer = lemmatizerCopy_.get();
    }
    tokenizer_ = std::make_unique<Tokenizer>(tokenizerOptions(o_), lemmatizer);
    dictionary_ = setup.dictionaryLookup;
    exclusion_ = setup.exclusionLookup;
    if (ownLookups) {
        dictionaryCopy_ = std::make_unique<WordLookup>(*setup.dictionaryLookup);
        dictionaryCopy_->setTokenizer(*tokenizer_);
        exclusionCopy_ = std::make_unique<WordLookup>(*setup.exclusionLookup);
        exclusionCopy_->setTokenizer(*tokenizer_);
        dictionary_ = dictionaryCopy_.get();
        exclusion_ = exclusionCopy_.get();
    }
    underscores_ = o_.ExcludeCName && !s_.allWords;
    allWords_ = s_.allWords;
    crossInfo_ = o_.CrossInfo;
    occurrence_ = o_.OccIndicator;
    batchAhead_ = !lemmatizer && !tokenizer_->skipsRegions();
    slots_.resize(words_.size());
    for (std::size_t id = 0; id < setup.keyword.size() && id < slots_.size(); ++id)
        slots_[id].keyword = setup.keyword[id];
}

std::uint32_t CaseCounter::intern(std::string_view word)
{
    const std::uint32_t id = words_.intern(word);
    if (id == slots_.size()) slots_.emplace_back();
    return id;
}

void CaseCounter::countedWords(std::vector<CountedWord>& out) const
{
    out.clear();
    out.reserve(counted_.size());
    for (const std::uint32_t id : counted_) {
        const CounterSlot& s = slots_[id];
        out.push_back({id, s.cases, s.last, s.freq});
    }
}

void CaseCounter::beginCase(std::int64_t recNo)
{
    recNo_ = recNo;
    wordNo_ = 0;
    tok_.startCase(); // counters to 1, bracket and brace states cleared
    caseWords_ = 0;
    ++totals_.cases;
    ++stamp_;
    caseEntries_.clear();
    totals_.lastCaseWords = 0;
}

void CaseCounter::countField(int k, int fields, std::string_view raw)
{
    field_ = static_cast<std::uint16_t>(fields > 1 ? k + 1 : 0);
    // The text is folded before it is split (sixteen bytes at a time where
    // it is ASCII), so that the forms of a word met in the text are one
    // form: fewer to keep and look up. Stems are of folded words too.
    countText(FoldText(raw, o_.FoldToUpper, text_));
    totals_.lastCaseWords = caseWords_;
}

void CaseCounter::countText(std::string_view text)
{
    // Places in the text are kept in 32 bits; a field is read up to its
    // first 4 GB.
    text = text.substr(0, std::min<std::size_t>(text.size(), UINT32_MAX));
    WordSpan* const spans = spans_;
    std::uint32_t stemEnds[kBatch];
    TextCursor cursor(text);
    const TLemmatizer* lemmatizer = tokenizer_->lemmatizer();
    for (;;) {
        if (control_.stopRequested()) return;
        std::size_t n = 0;
        stems_.clear();
        if (!lemmatizer) {
            n = tokenizer_->NextWords(cursor, tok_, spans, kBatch);
        } else { // a stem lives in the tokenizer until its next word
            for (std::string_view stem; n < kBatch && !(stem = tokenizer_->NextWord(cursor, tok_)).empty(); ++n) {
                spans[n] = {static_cast<std::uint32_t>(tokenizer_->lastWordStart()),
                            static_cast<std::uint32_t>(tokenizer_->RawWord().size()),
                            tok_.brackets,
                            tok_.ParagraphNo,
                            tok_.SentenceNo,
                            tok_.SectionNo};
                stems_.append(stem);
                stemEnds[n] = static_cast<std::uint32_t>(stems_.size());
            }
        }
        if (n == 0) return;
        // The words stand in the text, or in stems_: bytes after them up to
        // the buffer's end may be read when a form is looked up.
        const char* const readable = lemmatizer ? stems_.data() + stems_.size() : text.data() + text.size();
        batchSize_ = n;
        Token* const tokens = batch_; // the batch stays until the next one
        std::string_view* const words = batchWords_;
        // The forms' slots are fetched for the whole batch before the first
        // is looked up, and the words' slots before the first is counted.
        const auto keyAll = [&](auto wordAt, auto keyOf) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::string_view w = words[i] = wordAt(i);
                Token& t = tokens[i];
                t.key = keyOf(w);
                forms_.prefetch(t.key.hash);
            }
        };
        const auto keys = [&](auto wordAt, const char* last) {
            // Words stand in order: when the last has sixteen bytes after
            // its start, every one has.
            if (readable - last >= 16)
                keyAll(wordAt, [](std::string_view w) { return FormTable<Form>::keyOfPadded(w); });
            else keyAll(wordAt, [readable](std::string_view w) { return FormTable<Form>::keyOf(w, readable); });
        };
        if (lemmatizer)
            keys(
                [&](std::size_t i) {
                    const std::uint32_t from = i ? stemEnds[i - 1] : 0;
                    return std::string_view(stems_.data() + from, stemEnds[i] - from);
                },
                stems_.data() + (n > 1 ? stemEnds[n - 2] : 0));
        else // a span lies in the text
            keys([&](std::size_t i) { return std::string_view(text.data() + spans[i].start, spans[i].length); },
                 text.data() + spans[n - 1].start);
        // Excluded words that start no phrase (kSkip: about half the words
        // of a usual text) need no more than to be counted as read; the
        // others are gathered, so that the loop that counts them neither
        // tests nor mispredicts the excluded ones.
        std::uint8_t live[kBatch];
        std::size_t m = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Token& t = tokens[i];
            if (const Form* known = forms_.find(words[i], t.key)) [[likely]]
                t.form = *known;
            else t.form = newForm(words[i], t.key.hash);
            __builtin_prefetch(&slots_[t.form.word]);
            live[m] = static_cast<std::uint8_t>(i);
            m += t.form.kind != Form::kSkip;
        }
        // The words a phrase takes after its first are not counted as words
        // read, nor numbered. Progress is reported at every hundredth word
        // read, before the word is counted, excluded ones too.
        const std::int64_t firstWordNo = wordNo_;
        const std::int64_t firstCaseWords = caseWords_;
        const std::int64_t firstWords = totals_.words;
        std::size_t taken = 0;                       // of the batch, by phrases
        std::size_t next = 0;                        // the first word not taken
        std::size_t read = n;                        // the words of the batch gone through
        std::size_t reports = 0;                     // progress reports in the batch
        const auto readUpTo = [&](std::size_t end) { // the words before `end` are gone through
            const auto c = static_cast<std::int64_t>(end - taken);
            wordNo_ = firstWordNo + c;
            caseWords_ = firstCaseWords + c;
            totals_.words = firstWords + c;
        };
        // The word of the batch at which progress is reported next.
        const auto progressAt = [&] { return static_cast<std::size_t>(untilProgress_) + 100 * reports - 1 + taken; };
        std::size_t reportAt = progressAt();
        // Through the words gathered, or when none is excluded (as in a count
        // of all words) through the batch as it stands.
        const auto walk = [&](auto wordAt) {
            for (std::size_t j = 0; j <= m; ++j) {
                const std::size_t i = j < m ? wordAt(j) : n;
                if (i < next) continue;
                if (reportAt <= i && reportAt < n) [[unlikely]] {
                    bool stopped = false;
                    do {
                        readUpTo(reportAt + 1);
                        ++reports;
                        if (progress_) progress_();
                        if (reportAt < i && control_.stopRequested()) { // after an excluded word
                            read = reportAt + 1;
                            stopped = true;
                        }
                        reportAt = progressAt();
                    } while (!stopped && reportAt <= i && reportAt < n);
                    if (stopped) return;
                }
                if (i == n) return;
                wordNo_ = firstWordNo + static_cast<std::int64_t>(i + 1 - taken);
                const Form& f = tokens[i].form;
                if (f.kind == Form::kPlain) {
                    current_ = &spans[i];
                    addWord(f.word, 1.0, false, -1);
                } else if (f.kind == Form::kEntry) { // as processWord() does with it
                    current_ = &spans[i];
                    ++totals_.changed;
                    addWord(f.category, s_.entryWeight[static_cast<std::size_t>(f.dictionaryIndex)], f.categoryExcluded,
                            f.dictionaryIndex);
                } else {
                    const std::size_t t = processWord(i, text, cursor);
                    taken += t;
                    next = i + 1 + t;
                    reportAt = progressAt();
                }
                if (control_.stopRequested()) {
                    read = std::max(next, i + 1);
                    return;
                }
            }
        };
        if (m == n) walk([](std::size_t j) { return j; });
        else walk([&](std::size_t j) { return static_cast<std::size_t>(live[j]); });
        readUpTo(read);
        untilProgress_ += static_cast<int>(100 * reports) - static_cast<int>(read - taken);
        if (read < n) return;
    }
}

// Takes the further words of a matched phrase: from the batch, and from the
// text when the phrase runs past it. Returns the words taken from the batch.
std::size_t CaseCounter::consume(std::size_t at, int words, TextCursor& cursor)
{
    const std::size_t inBatch = std::min<std::size_t>(static_cast<std::size_t>(words), batchSize_ - 1 - at);
    current_ = &spans_[at + inBatch];
    std::string_view skipped;
    for (std::size_t k = inBatch; k < static_cast<std::size_t>(words); ++k) {
        if (!tokenizer_->NextToken(cursor, tok_, skipped)) break;
        WordSpan& last = spans_[batchSize_ - 1]; // the counters after the last word taken
        last.ParagraphNo = tok_.ParagraphNo;
        last.SentenceNo = tok_.SentenceNo;
        last.SectionNo = tok_.SectionNo;
        current_ = &last;
    }
    return inBatch;
}

Form CaseCounter::newForm(std::string_view token, std::uint64_t hash)
{
    // The text was folded before it was split (countField()), and so were
    // stems: the form is the word.
    Form f;
    f.word = intern(token);
    const std::string_view word = words_.text(f.word);
    LookupResult r;
    if (s_.exclusionOn) {
        f.exclusionIndex = exclusion_->LookupWord(word, r);
        f.exclusionPhrase = exclusion_->MayStartPhrase(word);
    }
    if (o_.SubstitutionActive) {
        f.dictionaryIndex = dictionary_->LookupWord(word, r);
        // A word with more overlaps than kept here (0xFFFF) is looked up every time.
        f.overlaps = static_cast<std::uint16_t>(std::min<std::size_t>(r.OverlapMatches.size(), 0xFFFF));
        f.dictionaryPhrase = dictionary_->MayStartPhrase(word);
    }
    // What the walk does with most words, worked out once.
    if (f.exclusionIndex >= 0 && !f.exclusionPhrase) {
        f.kind = Form::kSkip;
    } else if (f.dictionaryIndex < 0 && !f.dictionaryPhrase && !f.exclusionPhrase && !s_.dropUncoded) {
        f.kind = Form::kPlain;
    } else if (f.dictionaryIndex >= 0 && f.exclusionIndex < 0 && !f.exclusionPhrase && !f.dictionaryPhrase &&
               f.overlaps == 0) {
        // The usual entry: the category alone.
        const std::uint32_t category = s_.entryWord[static_cast<std::size_t>(f.dictionaryIndex)];
        f.categoryExcluded = s_.exclusionOn && categoryExcluded(category);
        f.category = category;
        f.kind = Form::kEntry;
    }
    return forms_.add(token, hash, f);
}

std::size_t CaseCounter::processWord(std::size_t at, std::string_view text, TextCursor& cursor)
{
    // Words repeat: each form was looked up once (newForm()), and is looked
    // up again only where a phrase may start with it.
    const std::string_view word = batchWords_[at];
    const WordSpan& span = spans_[at];
    const Form& f = batch_[at].form;
    const std::uint32_t id = f.word;
    current_ = &span;
    Lookahead ahead;
    const auto following = [&] {
        if (batchAhead_) { // the rest of the batch, then the text after it
            ahead.cursor = cursor;
            ahead.brackets = tok_.brackets;
            ahead.taken = std::span<const std::string_view>(batchWords_ + at + 1, batchSize_ - at - 1);
        } else {
            ahead.cursor = TextCursor(text);
            ahead.cursor.pos = span.start + span.length;
            ahead.brackets = span.brackets;
        }
        return &ahead;
    };

    if (s_.exclusionOn) {
        int found = f.exclusionIndex;
        int words = 1;
        if (f.exclusionPhrase && exclusion_->LookupPhrase(words_.text(id), word, following(), exclResult_)) {
            found = exclResult_.index;
            words = exclResult_.PhraseWordCount;
        }
        if (found >= 0) return words > 1 ? consume(at, words - 1, cursor) : 0;
    }

    // The entry found, the words it takes, and its overlaps: the equal entries
    // right after it.
    int dictIndex = f.dictionaryIndex;
    int words = 1;
    int overlaps = f.overlaps;
    if (f.overlaps == 0xFFFF) { // more overlaps than a form keeps
        dictionary_->LookupWord(words_.text(id), dictResult_);
        overlaps = static_cast<int>(dictResult_.OverlapMatches.size());
    }
    if (f.dictionaryPhrase && dictionary_->LookupPhrase(words_.text(id), word, following(), dictResult_)) {
        dictIndex = dictResult_.index;
        words = dictResult_.PhraseWordCount;
        overlaps = static_cast<int>(dictResult_.OverlapMatches.size());
    }
    if (dictIndex < 0) {
        if (!s_.dropUncoded) addWord(id, 1.0, false, -1);
        return 0;
    }

    ++totals_.changed;
    const std::size_t taken = words > 1 ? consume(at, words - 1, cursor) : 0;
    // The word's category, then each further category of an overlap, each
    // tested against the exclusion list on its own.
    for (int index = dictIndex; index <= dictIndex + overlaps; ++index) {
        const std::uint32_t category = s_.entryWord[static_cast<std::size_t>(index)];
        addWord(category, s_.entryWeight[static_cast<std::size_t>(index)], s_.exclusionOn && categoryExcluded(category),
                index);
    }
    return taken;
}

std::uint32_t CaseCounter::underscored(std::uint32_t id)
{
    if (underscore_.size() <= id) underscore_.resize(slots_.size(), -1);
    if (underscore_[id] < 0) underscore_[id] = static_cast<std::int32_t>(intern("_" + std::string(words_.text(id))));
    return static_cast<std::uint32_t>(underscore_[id]);
}

bool CaseCounter::categoryExcluded(std::uint32_t id)
{
    std::int8_t& known = slots_[id].excluded;
    if (known < 0) {
        LookupResult r;
        known = exclusion_->LookupWord(words_.text(id), r) >= 0 ? 1 : 0;
    }
    return known == 1;
}

// Inlined into the loop over the words: it runs once per word counted.
[[gnu::always_inline]] inline void CaseCounter::addWord(std::uint32_t id, double weight, bool excluded, int dictIndex)
{
    CounterSlot* slot = &slots_[id];
    if (underscores_ && slot->keyword && dictIndex == -1) [[unlikely]] {
        id = underscored(id);
        slot = &slots_[id]; // (the slots may have moved)
    }
    if (excluded) {
        ++totals_.excluded;
        return;
    }
    ++totals_.nonExcluded;
    const auto recNo = static_cast<std::uint32_t>(recNo_);
    CounterSlot& s = *slot;
    if (s.stretch != stretch_) {
        s.stretch = stretch_;
        counted_.push_back(id);
        s.freq = weight;
        s.cases = 1;
        s.last = recNo;
    } else {
        s.freq += weight;
        if (s.last != recNo) s.cases += 1;
        s.last = recNo;
    }
    if (!allWords_ && !s.keyword) return;
    ++totals_.included;
    if (!crossInfo_) addCaseEntry(id, weight, s);
}

[[gnu::always_inline]] inline void CaseCounter::addCaseEntry(std::uint32_t id, double weight, CounterSlot& s)
{
    const std::uint32_t unit = occurrence_ == 0 ? 1u // by case, the usual choice
                                                : CaseUnitKey(occurrence_, current_->ParagraphNo, current_->SentenceNo,
                                                              current_->SectionNo, wordNo_);
    // Fields and units only grow within a case, so an entry with the same key
    // can only be the word's latest one.
    if (s.stamp == stamp_) {
        CaseEntry& e = caseEntries_[s.caseSlot];
        if (e.field == field_ && e.unit == unit) {
            e.weight += weight;
            return;
        }
    }
    s.stamp = stamp_;
    s.caseSlot = static_cast<std::uint32_t>(caseEntries_.size());
    caseEntries_.push_back({weight, id, unit, field_});
}

void WordCounter::Run::trimKeywords()
{
    const auto value = [this](const KeywordSlot& k, bool byFrequency) {
        const WordSlot& s = slots_[k.word];
        return byFrequency ? s.freq : s.cases;
    };
    if (!o_.SubstitutionActive || o_.ForceInclude) {
        control_.showInfo("Adjusting word list");
        for (KeywordSlot& k : keywords_)
            if (value(k, o_.MinStatF) < o_.MinStat && !category_[k.word]) k.kept = false;
    }
    control_.showInfo("Removing words");
    for (KeywordSlot& k : keywords_) {
        if (o_.ForceExclude ? value(k, o_.MinStatF2) < o_.MinStat2 : slots_[k.word].freq == 0) k.kept = false;
    }
}

void WordCounter::Run::makeLists()
{
    const int threads = w_.listThreads(wordListIds_.size());
    // The word list, in the order the words were met, then sorted.
    TN_StringList words(false);
    const auto addWords = [&] {
        words.AddObjects(wordListIds_.size(), [&](std::size_t i, ItemRecord& record) {
            const std::uint32_t id = wordListIds_[i];
            const WordSlot& s = slots_[id];
            ItemValues v;
            v.Field = {
                s.freq, static_cast<double>(s.cases), static_cast<double>(s.last), static_cast<double>(s.order), 0, 0};
            record = v;
            return w_.words_.text(id);
        });
    };
    // The keywords kept: the dictionary's with their counts, then the words
    // the run added.
    TN_StringList keywords(false);
    const auto addKeywords = [&] {
        const TN_StringList& old = w_.KeywordList;
        std::vector<std::pair<std::string_view, ItemRecord>> items;
        for (const KeywordSlot& k : keywords_) {
            if (!k.kept) continue;
            ItemRecord record = ItemValues{};
            if (k.listIndex >= 0 && !std::holds_alternative<std::monostate>(old.Objects(k.listIndex)))
                record = old.Objects(k.listIndex);
            double* columns = nullptr;
            if (auto* v = std::get_if<ItemValues>(&record)) columns = v->Field.data();
            else columns = std::get<ItemTypeS>(record).Field.data();
            const WordSlot& s = slots_[k.word];
            columns[0] = s.freq;
            columns[1] = s.cases;
            columns[2] = s.last;
            if (k.listIndex < 0) columns[3] = k.inserted;
            items.emplace_back(w_.words_.text(k.word), std::move(record));
        }
        keywords.AddObjects(std::move(items));
    };
    // With several threads the two lists are made side by side: the keyword
    // list takes the keys of the words the word list has (so after them), and
    // is sorted while the word list is.
    const int beside = threads > 1 ? 2 : 1;
    platform::onThreads(beside, [&](int t) {
        if (t == 1) return addKeywords();
        addWords();
        words.MakeKeys(threads);
        if (beside == 1) addKeywords();
    });
    platform::onThreads(beside, [&](int t) {
        if (t == 0) words.SetSorted(true);
        if (t == 1 || beside == 1) {
            keywords.MakeKeys(threads, &words); // mostly words of the word list
            keywords.SetSorted(true);
        }
    });
    w_.WordList = std::move(words);
    w_.KeywordList = std::move(keywords);
    listsMade_ = true;
}

void WordCounter::Run::closingSteps()
{
    if (!listsMade_) makeLists();
    st_.TreeButtonEnabled = !(st_.CaseCount >= 10000 && w_.KeywordList.Count() >= 10000);
    st_.EndTime = std::chrono::system_clock::now();
    control_.setProgress(0);
    w_.FillFrequencyGrid(o_);
    lemmatizer_.reset();
    store_->endRun(); // the work table and its index "ONWORDS"
    control_.processEvents();
}

// ---- the counter -------------------------------------------------------------------

WordCounter::WordCounter(RunControl& control) : control_(control) {}

WordCounter::~WordCounter() = default;

const CaseData& WordCounter::CaseRecords() const { return *store_; }

fs::path WordCounter::workFolder() const
{
    if (workFolder_.empty()) {
        // A folder of this counter's own in the run's private temporary
        // folder: another instance, or another counter, never shares it.
        static std::atomic<unsigned> next{0};
        workFolder_ = platform::folders::tempFolder() / ("work" + std::to_string(next++));
        std::error_code ec;
        fs::create_directories(workFolder_, ec);
    }
    return workFolder_;
}

int WordCounter::listThreads(std::size_t items) const
{
    // Lists of a few thousand words are made in a blink on one thread.
    if (items < 20000) return 1;
    return threads_ > 0 ? threads_ : std::min(16, platform::availableCores());
}

void WordCounter::FillFrequencyGrid(const Options& options)
{
    const FrequencyInput in{WordList,
                            KeywordList,
                            options.Show,
                            static_cast<double>(state.WordsProcessed),
                            static_cast<double>(state.CaseCount),
                            state.elapsedSeconds(),
                            FrequencyFormats::withDecimals(options.PctDecimals, options.FreqDecimals),
                            listThreads(static_cast<std::size_t>(WordList.Count()))};
    FrequencyTotals totals;
    grid_ = engine::FillFrequencyGrid(in, totals);
    state.NonExcludedTotal = totals.NonExcludedTotal;
    state.IncludedTotal = totals.IncludedTotal;
    state.DistinctWordCount = totals.DistinctWordCount;
    control_.showInfo(grid_.status);
}

void WordCounter::BuildExclusionPatterns()
{
    splitPatterns(ExclusionWords, ExclusionPatterns, ExclusionPhrases, ExclusionPhraseHeads, state.ExclHasWildcards,
                  state.ExclHasPhrases);
}

CountResult WordCounter::CountWords(Options& options, RecordSource& source, const CountRequest& request)
{
    if (running_) return CountResult::NotRun; // a page change while counting starts no second run
    running_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running_};

    if (!fileExists(options.ChangeL)) options.SubstitutionActive = false;
    if (!fileExists(options.ExclusionL)) options.ExclusionActive = false;
    ++runs_;
    Run run(*this, options, source);
    return run.execute(request);
}

} // namespace engine
