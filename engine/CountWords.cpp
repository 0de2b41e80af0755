#include "engine/CountWords.h"

#include "engine/CaseSample.h"
#include "engine/CountRun.h"
#include "platform/Cores.h"
#include "platform/Folders.h"

#include <algorithm>
#include <atomic>

namespace engine {
namespace fs = std::filesystem;
using namespace counting;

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
} // namespace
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
    return threads_ > 0 ? threads_ : std::min(16, platform::idleCores());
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
