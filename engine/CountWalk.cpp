#include "engine/CountRun.h"

#include "engine/CaseSample.h"
#include "platform/Cores.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <span>
#include <thread>

namespace engine {
using namespace counting;

namespace {

// Whether sums of the weights come out the same whatever the grouping: whole
// sixteenths up to 65536 add up exactly far beyond any count of words.
bool weightsAddExactly(const std::vector<double>& weights)
{
    return std::all_of(weights.begin(), weights.end(),
                       [](double w) { return std::fabs(w) <= 65536 && std::floor(w * 16) == w * 16; });
}

} // namespace

int WordCounter::Run::workerCount() const
{
    int n = w_.threads_;
    if (n <= 0) {
        // Small tables are not worth the threads.
        if (src_.recordCount() < 1000) return 1;
        // As many workers as cores are free of other processes' work, less
        // one for the reading, merging and storing threads when three or more
        // are free. Threads beyond the free cores would take turns with the
        // other processes and spend more on their bookkeeping than they count.
        const int cores = platform::idleCores();
        n = std::min(16, cores >= 3 ? cores - 1 : cores);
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
    // The cases' entries go straight into the chunk.
    if (!o_.CrossInfo) counter.collectInto(&c.entries);
    bool stopped = false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < c.recNos.size() && !stopped; ++i) {
        counter.beginCase(c.recNos[i]);
        for (int k = 0; k < fields; ++k) {
            const std::size_t end = c.fieldEnds[i * static_cast<std::size_t>(fields) + static_cast<std::size_t>(k)];
            counter.countField(k, fields, std::string_view(c.text).substr(at, end - at));
            at = end;
        }
        stopped = control_.stopRequested();
        c.caseWords.push_back(static_cast<std::uint32_t>(counter.caseWords()));
        c.entryEnds.push_back(c.entries.size());
    }
    counter.collectInto(nullptr);
    if (stopped) return; // the chunk is left incomplete
    for (std::uint32_t id = firstNew; id < words.size(); ++id) {
        c.newWords.append(words.text(id));
        c.newWordEnds.push_back(static_cast<std::uint32_t>(c.newWords.size()));
    }
    counter.countedWords(c.counted);
    c.totals = counter.totals();
    c.complete = true;
}

void WordCounter::Run::mergeCounts(Chunk& c, WordMap& map)
{
    std::size_t from = 0;
    for (const std::uint32_t end : c.newWordEnds) {
        map.push_back(intern(std::string_view(c.newWords).substr(from, end - from)));
        from = end;
    }
    merge(c.counted, c.totals, &map);
    if (!packApart())
        for (CaseEntry& e : c.entries) e.word = map[e.word];
}

void WordCounter::Run::storeCases(Chunk& c)
{
    if (o_.CrossInfo) return;
    if (packApart()) {
        w_.memoryStore_.addPackedCases(c.recNos, c.caseWords, c.values, c.entries, c.entryEnds,
                                       std::move(c.packedCases));
        return;
    }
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

// The walk with worker threads. This thread reads the cases into chunks of
// about a megabyte of text: large enough that a chunk's bookkeeping is small
// beside its counting, small enough that the workers share the work evenly
// and few chunks wait in memory. The workers count the chunks; a merging
// thread takes them into the run's counts in the order of the walk, and a
// storing thread adds their cases to the per-case data in the same order.
class WordCounter::Run::WorkerWalk {
public:
    WorkerWalk(Run& run, int workerCount);
    // However the walk ends, the threads are told and waited for.
    ~WorkerWalk();
    WorkerWalk(const WorkerWalk&) = delete;
    WorkerWalk& operator=(const WorkerWalk&) = delete;

    // Reads the cases and hands them on until every chunk is stored; raises
    // the first error of any thread.
    void walk(CaseSample* sample);

private:
    // A worker: packs the merged chunks and counts the chunks read, the
    // merged ones first (they hold up the stored ones).
    void work(int me);
    // Merges the counts of the chunks in order as they are done, up to the
    // first one that was not counted to its end (the run was stopped), and
    // passes them on to be stored.
    void mergeAll();
    // Adds the cases of the merged chunks to the per-case data, in order.
    void storeAll();
    void submit(std::unique_ptr<Chunk> c);
    void recycle(std::unique_ptr<Chunk> c);
    void fail(std::exception_ptr e);
    // Waits up to 5 ms for `ready`, then lets messages through.
    template <class Ready>
    bool waitFor(Ready ready);
    void progress() { run_.showProgress(mergedWords_); }

    Run& run_;
    const int workerCount_;
    const std::size_t chunkBytes_;
    const std::size_t maxWaiting_;
    const int fields_;

    std::mutex m_;
    std::condition_variable toWorkers_;
    std::condition_variable toMerger_;
    std::condition_variable toReader_;
    std::condition_variable toStorer_;
    std::deque<Chunk*> queue_;                   // to be counted
    std::deque<Chunk*> packing_;                 // merged, to be packed (before any counting)
    std::deque<std::unique_ptr<Chunk>> waiting_; // not merged yet, in walk order
    std::vector<std::unique_ptr<Chunk>> spare_;  // merged, to be filled again
    bool closed_ = false;                        // no more chunks to come
    std::deque<std::unique_ptr<Chunk>> storing_; // merged, their cases not stored yet
    std::size_t merging_ = 0;                    // taken by the merging thread
    bool countsDone_ = false;                    // every chunk merged
    bool mergerDone_ = false;                    // every chunk stored
    std::atomic<bool> abandon_{false};           // an error: the walk ends
    std::exception_ptr failure_;
    std::atomic<std::int64_t> mergedWords_{0};

    // Every worker numbers new words in a copy of the run's table; `maps_`
    // gives their numbers in the run's table as the merges learn them.
    std::vector<std::unique_ptr<WordTable>> tables_;
    std::vector<WordMap> maps_;
    std::vector<std::thread> threads_;
};

WordCounter::Run::WorkerWalk::WorkerWalk(Run& run, int workerCount)
    : run_(run), workerCount_(workerCount),
      chunkBytes_(run.w_.chunkBytes_ > 0 ? run.w_.chunkBytes_ : std::size_t{1} << 20),
      maxWaiting_(static_cast<std::size_t>(workerCount) * 2),
      // The workers and the merging thread do not call on the record source.
      fields_(run.fields_ = run.src_.textFieldCount()), maps_(static_cast<std::size_t>(workerCount))
{
    run.crosstab_ = run.src_.crosstabFields().size();
    for (WordMap& map : maps_) {
        tables_.push_back(std::make_unique<WordTable>(run.w_.words_));
        for (std::uint32_t id = 0; id < run.w_.words_.size(); ++id) map.push_back(id);
    }
}

WordCounter::Run::WorkerWalk::~WorkerWalk()
{
    {
        std::lock_guard lock(m_);
        closed_ = true;
        if (std::uncaught_exceptions()) abandon_ = true;
        // Without a merging thread (it could not be started) nothing more is merged.
        if (threads_.size() < static_cast<std::size_t>(workerCount_) + 1) countsDone_ = true;
    }
    toWorkers_.notify_all();
    toMerger_.notify_all();
    toStorer_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WordCounter::Run::WorkerWalk::fail(std::exception_ptr e)
{
    std::lock_guard lock(m_);
    if (!failure_) failure_ = e;
    abandon_ = true;
}

void WordCounter::Run::WorkerWalk::work(int me)
{
    std::unique_ptr<CaseCounter> counter;
    try {
        counter =
            std::make_unique<CaseCounter>(run_.setup_, *tables_[static_cast<std::size_t>(me)], run_.control_, true);
    } catch (...) {
        fail(std::current_exception());
    }
    for (;;) {
        Chunk* c = nullptr;
        {
            std::unique_lock lock(m_);
            // Merged chunks may come until the merging thread is done.
            toWorkers_.wait(lock, [&] { return !packing_.empty() || !queue_.empty() || (closed_ && countsDone_); });
            if (!packing_.empty()) {
                c = packing_.front();
                packing_.pop_front();
            } else if (!queue_.empty()) {
                c = queue_.front();
                queue_.pop_front();
            } else {
                return;
            }
        }
        if (c->done) { // merged: its entries are packed
            if (!abandon_) {
                try {
                    const WordMap& map = maps_[static_cast<std::size_t>(c->worker)];
                    for (CaseEntry& e : c->entries) e.word = map[e.word];
                    run_.w_.memoryStore_.packCases(c->entries, c->entryEnds, c->packedCases);
                } catch (...) {
                    fail(std::current_exception());
                }
            }
            {
                std::lock_guard lock(m_);
                c->packed = true;
            }
            toStorer_.notify_one();
            continue;
        }
        c->worker = me;
        if (counter && !abandon_ && !run_.control_.stopRequested()) {
            try {
                run_.countChunk(*counter, *c);
            } catch (...) {
                fail(std::current_exception());
            }
        }
        {
            std::lock_guard lock(m_);
            c->done = true;
        }
        toMerger_.notify_one();
    }
}

void WordCounter::Run::WorkerWalk::recycle(std::unique_ptr<Chunk> c)
{
    c->reuse();
    {
        std::lock_guard lock(m_);
        spare_.push_back(std::move(c));
    }
    toReader_.notify_one();
}

void WordCounter::Run::WorkerWalk::mergeAll()
{
    bool whole = true;
    for (;;) {
        std::unique_ptr<Chunk> c;
        {
            std::unique_lock lock(m_);
            toMerger_.wait(
                lock, [&] { return (!waiting_.empty() && waiting_.front()->done) || (closed_ && waiting_.empty()); });
            if (waiting_.empty()) break;
            c = std::move(waiting_.front());
            waiting_.pop_front();
            ++merging_;
        }
        whole = whole && c->complete && !abandon_;
        if (whole) {
            try {
                run_.mergeCounts(*c, maps_[static_cast<std::size_t>(c->worker)]);
                mergedWords_ = run_.st_.WordsProcessed;
            } catch (...) {
                fail(std::current_exception());
                whole = false;
            }
        }
        if (whole) {
            const bool pack = run_.packApart();
            {
                std::lock_guard lock(m_);
                c->packed = !pack;
                if (pack) packing_.push_back(c.get());
                storing_.push_back(std::move(c));
                --merging_;
            }
            if (pack) toWorkers_.notify_one();
            else toStorer_.notify_one();
        } else {
            {
                std::lock_guard lock(m_);
                --merging_;
            }
            recycle(std::move(c));
        }
    }
    {
        std::lock_guard lock(m_);
        countsDone_ = true;
    }
    toStorer_.notify_one();
    toWorkers_.notify_all();
}

void WordCounter::Run::WorkerWalk::storeAll()
{
    for (;;) {
        std::unique_ptr<Chunk> c;
        {
            std::unique_lock lock(m_);
            toStorer_.wait(lock, [&] {
                return (!storing_.empty() && storing_.front()->packed) || (countsDone_ && storing_.empty());
            });
            if (storing_.empty()) break;
            c = std::move(storing_.front());
            storing_.pop_front();
        }
        if (!abandon_) {
            try {
                run_.storeCases(*c);
            } catch (...) {
                fail(std::current_exception());
            }
        }
        recycle(std::move(c));
    }
    {
        std::lock_guard lock(m_);
        mergerDone_ = true;
    }
    toReader_.notify_one();
}

void WordCounter::Run::WorkerWalk::submit(std::unique_ptr<Chunk> c)
{
    {
        std::lock_guard lock(m_);
        queue_.push_back(c.get());
        waiting_.push_back(std::move(c));
    }
    toWorkers_.notify_one();
}

template <class Ready>
bool WordCounter::Run::WorkerWalk::waitFor(Ready ready)
{
    bool met;
    {
        std::unique_lock lock(m_);
        met = toReader_.wait_for(lock, std::chrono::milliseconds(5), ready);
    }
    run_.control_.processEvents();
    return met;
}

void WordCounter::Run::WorkerWalk::walk(CaseSample* sample)
{
    for (int i = 0; i < workerCount_; ++i) threads_.emplace_back([this, i] { work(i); });
    threads_.emplace_back([this] { mergeAll(); });
    threads_.emplace_back([this] { storeAll(); });

    Run& r = run_;
    std::size_t next = 0;
    auto chunk = std::make_unique<Chunk>();
    walkCases(r.src_, sample, [&] {
        r.readCaseHeader();
        chunk->recNos.push_back(r.recNo_);
        for (int k = 0; k < fields_; ++k) {
            chunk->text += r.src_.recordTextView(k, r.raw_);
            chunk->fieldEnds.push_back(chunk->text.size());
        }
        chunk->values.insert(chunk->values.end(), r.values_.begin(), r.values_.end());
        if (chunk->text.size() >= chunkBytes_) {
            chunk->index = next++;
            submit(std::move(chunk));
            progress();
            while (!waitFor([&] { return waiting_.size() + merging_ + storing_.size() < maxWaiting_ || abandon_; }) &&
                   !r.control_.stopRequested()) {}
            std::lock_guard lock(m_);
            if (spare_.empty()) {
                chunk = std::make_unique<Chunk>();
            } else {
                chunk = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        return !r.control_.stopRequested() && !abandon_;
    });
    if (!chunk->recNos.empty() && !r.control_.stopRequested() && !abandon_) {
        chunk->index = next++;
        submit(std::move(chunk));
    }
    {
        std::lock_guard lock(m_);
        closed_ = true;
    }
    toWorkers_.notify_all();
    toMerger_.notify_all();
    while (!waitFor([&] { return mergerDone_; })) progress();
    progress();
    if (failure_) std::rethrow_exception(failure_);
}

void WordCounter::Run::walkOnWorkers(CaseSample* sample, int workerCount)
{
    WorkerWalk walk(*this, workerCount);
    walk.walk(sample);
}

void WordCounter::Run::merge(const std::vector<CountedWord>& counted, const WalkTotals& totals, const WordMap* map)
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
} // namespace engine
