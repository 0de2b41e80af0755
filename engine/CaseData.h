#pragma once
// Per-case word data of the last counting run: for every stored case, in case
// order, a header (record number, words read, crosstab values) and then the
// case's entries: a counted word or category, the text field it came from
// (with several text fields), its unit key (paragraph, sentence, section or
// word number, or 1 by case) and the sum of the weights of its occurrences.
//
// Entries stand in the order of their item texts (word + case key + unit
// key) in the program's word order; the header always comes first. The item
// texts of the tab-separated layout are given by headerText and entryText:
//   header  "!!!!!!" TAB recno [TAB value]... [TAB 1]          column 1 = words read
//   entry   word     TAB recno [TAB value]... [TAB field] TAB unit  column 1 = frequency
// (the field number only when several text fields were analysed).
//
// The data is kept in memory ("Memory (faster)") or in the work table
// WORDREC.DBF ("Disk (slower)"); both give the same cases and entries.

#include "engine/RecordSource.h"
#include "engine/WordTable.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

struct CaseEntry {
    double weight = 0;       // column 1: the sum of the weights
    std::uint32_t word = 0;  // number in the run's WordTable
    std::uint32_t unit = 1;  // unit key
    std::uint16_t field = 0; // text field number (1-based); 0 with one text field
};

struct CaseView {
    std::int64_t recNo = 0;
    int wordCount = 0; // words read in the case (all its text fields)
    const std::vector<std::string>* crosstabValues = nullptr;
    std::span<const CaseEntry> entries;
};

// Puts the entries of one case into the order of their item texts; `order`
// holds the places of their words in the word order.
void sortCaseEntries(std::span<CaseEntry> entries, const WordTable::Order& order);
// The same for several cases at once, standing one after another in
// `entries`: case k ends before caseEnds[k]. The cases that are put in order
// by their words alone (the usual ones) are sorted together, by a radix sort
// on (case, place in the word order); the result is what sortCaseEntries
// gives each case.
void sortCaseEntries(std::span<CaseEntry> entries, std::span<const std::size_t> caseEnds,
                     const WordTable::Order& order);
// The order the same gives, as places in `entries` (the cases that are not
// sorted together are sorted where they stand).
void orderCaseEntries(std::span<CaseEntry> entries, std::span<const std::size_t> caseEnds,
                      const WordTable::Order& order, std::vector<std::uint32_t>& out);

// The reading side, for the crosstab, clustering, export and discriminant code.
class CaseData {
public:
    virtual ~CaseData() = default;

    const WordTable& words() const { return *words_; }
    int textFieldCount() const { return textFields_; }
    int crosstabCount() const { return static_cast<int>(crosstab_.size()); }
    const std::vector<CrosstabField>& crosstabFields() const { return crosstab_; }

    virtual std::int64_t caseCount() const = 0;
    // Headers and entries stored (the rows of the work table), for progress.
    virtual std::int64_t itemCount() const = 0;
    // Visits the cases in order; `visit` returns false to stop.
    virtual void forEachCase(const std::function<bool(const CaseView&)>& visit) const = 0;

    // The total of `word` over all cases: the sum of its frequencies
    // (column 0, "Keyword frequency") or the number of its entries (any other
    // column, "Case occurrence"). The totals of all words are gathered in one
    // pass on the first call after a change.
    double KeywordFrequency(std::string_view word, int column) const;

    std::string headerText(const CaseView& c) const;
    std::string entryText(const CaseView& c, const CaseEntry& e) const;
    std::string_view word(const CaseEntry& e) const { return words_->text(e.word); }

protected:
    void changed() { totalsValid_ = false; }

    const WordTable* words_ = nullptr;
    int textFields_ = 1;
    std::vector<CrosstabField> crosstab_;

private:
    mutable bool totalsValid_ = false;
    mutable std::vector<double> frequencies_; // by word number
    mutable std::vector<double> occurrences_;
};

// The writing side, used by the counting run.
class CaseStore : public CaseData {
public:
    // Starts a run: drops what is stored. May throw (a work table that cannot
    // be created).
    virtual void beginRun(const WordTable& words, int textFieldCount, std::vector<CrosstabField> crosstab,
                          const std::string& codePage);
    // A case with its entries in any order (readers get them in order).
    virtual void addCase(std::int64_t recNo, int wordCount, const std::vector<std::string>& crosstabValues,
                         std::span<const CaseEntry> entries) = 0;
    // Keeps only the entries whose word is marked in `keep` (by word number).
    // Every case stays, with its header, also one left with no entry: it was
    // counted, and the statistics over the cases take it with frequency 0.
    virtual void keepOnly(std::vector<bool> keep) = 0;
    // No case and no cleaning step follow before endRun(): the store may do
    // its closing work (writing the work table) from now on, beside the
    // caller's; endRun() waits for it and raises its errors. The run's words
    // may be read but not changed meanwhile.
    virtual void casesDone() {}
    // Ends the run (also a stopped or failed one).
    virtual void endRun() = 0;
    // Drops everything.
    virtual void clear() = 0;

protected:
    void noteWords(std::span<const CaseEntry> entries);
    // The word order of the words met in entries.
    WordTable::Order wordOrder() const;
    // Whether `word` was met in an entry.
    bool wordUsed(std::uint32_t word) const { return word < used_.size() && used_[word]; }

private:
    std::vector<std::uint8_t> used_; // by word number: 1 when met in an entry
};

// A growing array kept in blocks of 2^Shift (64 Ki) elements, so that growing
// it never copies what it holds nor needs the memory twice.
template <class T, unsigned Shift = 16>
class BlockArray {
public:
    void push_back(const T& v)
    {
        if ((size_ & kMask) == 0 && size_ >> kShift == blocks_.size()) blocks_.push_back(std::make_unique<T[]>(kBlock));
        (*this)[size_++] = v;
    }
    T& operator[](std::uint64_t i) { return blocks_[i >> kShift][i & kMask]; }
    const T& operator[](std::uint64_t i) const { return blocks_[i >> kShift][i & kMask]; }
    std::uint64_t size() const { return size_; }
    // Shrinks to `n` elements, freeing the blocks no longer used.
    void shrink(std::uint64_t n)
    {
        size_ = n;
        blocks_.resize((n + kBlock - 1) >> kShift);
    }
    void clear() { shrink(0); }

private:
    static constexpr unsigned kShift = Shift;
    static constexpr std::uint64_t kBlock = std::uint64_t(1) << kShift;
    static constexpr std::uint64_t kMask = kBlock - 1;
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::uint64_t size_ = 0;
};

class MemoryCaseStore final : public CaseStore {
public:
    void beginRun(const WordTable& words, int textFieldCount, std::vector<CrosstabField> crosstab,
                  const std::string& codePage) override;
    void addCase(std::int64_t recNo, int wordCount, const std::vector<std::string>& crosstabValues,
                 std::span<const CaseEntry> entries) override;
    void keepOnly(std::vector<bool> keep) override;
    void endRun() override;
    void clear() override;
    std::int64_t caseCount() const override
    {
        settle();
        return static_cast<std::int64_t>(cases_.size());
    }
    std::int64_t itemCount() const override
    {
        settle();
        return static_cast<std::int64_t>(cases_.size()) + entryCount_;
    }
    void forEachCase(const std::function<bool(const CaseView&)>& visit) const override;

    // The entries of consecutive cases packed apart from the store, so that
    // the packing of many stretches of a walk runs side by side: packCases()
    // on any thread (it reads nothing the store changes during a run), then
    // addPackedCases() in the order of the cases, as addCase() would add
    // them one by one.
    struct PackedCases {
        std::unique_ptr<unsigned char[]> data;
        std::size_t room = 0;            // bytes of `data` before its readable slack
        std::vector<std::uint32_t> ends; // per case: where its bytes end
    };
    // `entryEnds`: per case, where its entries in `entries` end.
    void packCases(std::span<const CaseEntry> entries, std::span<const std::size_t> entryEnds, PackedCases& out) const;
    // `crosstabValues`: those of every case, one after another.
    void addPackedCases(std::span<const std::int64_t> recNos, std::span<const std::uint32_t> wordCounts,
                        std::span<const std::string> crosstabValues, std::span<const CaseEntry> entries,
                        std::span<const std::size_t> entryEnds, PackedCases&& packed);

private:
    // Each case's entries are packed into bytes, one after another in large
    // chunks (never zero-filled, never copied to grow): per entry the word
    // number and a flag, then for the usual entry (unit 1, a whole weight)
    // the weight as a whole number, else the unit and the weight as it is;
    // with several text fields the field number. Numbers take 7 bits a byte.
    struct Case {
        std::int64_t recNo;
        std::int32_t wordCount;
        std::uint32_t values; // in valueSets_
        std::uint32_t chunk;  // in chunks_
        std::uint32_t offset; // of its first byte in the chunk
        std::uint32_t bytes;
        std::uint32_t count;
    };
    struct Chunk {
        std::unique_ptr<unsigned char[]> data;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    void entriesOf(const Case& c, std::vector<CaseEntry>& out) const;
    // The number of a case's crosstab values in valueSets_.
    std::uint32_t valueSet(const std::vector<std::string>& crosstabValues);
    // Packs `entries` at the end of the chunks; the case's place.
    void pack(std::span<const CaseEntry> entries, Case& c);
    // Drops the entries the cleaning step left out and puts the entries of
    // every case in order, in one pass over the chunks, when they are first
    // read (or counted).
    void settle() const
    {
        if (!ordered_) putInOrder();
    }
    void putInOrder() const;

    // The entries of each case stand in order, and those the cleaning step
    // left out are dropped, only at the first reading, so a count that is
    // never read does not spend time on it.
    mutable BlockArray<Case, 12> cases_; // blocks of 128 KB: little room kept beyond the cases
    mutable std::vector<Chunk> chunks_;
    mutable std::int64_t entryCount_ = 0;
    mutable std::vector<unsigned char> packBuffer_;
    mutable bool ordered_ = true;
    mutable std::vector<bool> keep_; // of keepOnly(), not yet applied; empty: none
    std::vector<std::vector<std::string>> valueSets_;
    StringIndex valueIndex_;
};

// The work table WORDREC.DBF in `folder`: one row per header and entry.
// Fields: CASENO (record number), WORDS (the word as far as it fits; the
// header "!!!!!!"), FREQ, one field per crosstab variable (its value as
// text), WORDNO (the unit key, or the text field number with several text
// fields), UNITNO (the unit key, with several text fields only) and KEYNO
// (the word's number in the run's WordTable + 1; 0 for a header), so that no
// word is lost to the width of WORDS. A crosstab variable whose name is taken
// by these fields, or is no valid field name, is stored as VAR1, VAR2, ...
// The index file WORDREC.CDX holds the tag "ONWORDS" on WORDS.
//
// During the run the cases are spooled to a private file; the table is
// written in one pass when the run ends, so that entries left out by the
// cleaning step never reach it. That pass is a pipeline: one thread reads the
// spool a batch of cases at a time, worker threads put each batch's entries
// in order and lay out its rows, and one thread appends the rows to the table
// in batch order; the table comes out the same with any number of threads and
// any batch size. It runs in endRun(), or from casesDone() on, beside the
// caller's closing steps.
class DiskCaseStore final : public CaseStore {
public:
    explicit DiskCaseStore(std::filesystem::path folder);
    ~DiskCaseStore() override;

    const std::filesystem::path& tablePath() const { return table_; }
    // The work table's field of each crosstab variable.
    const std::vector<std::string>& crosstabFieldNames() const { return fieldNames_; }

    void beginRun(const WordTable& words, int textFieldCount, std::vector<CrosstabField> crosstab,
                  const std::string& codePage) override;
    void addCase(std::int64_t recNo, int wordCount, const std::vector<std::string>& crosstabValues,
                 std::span<const CaseEntry> entries) override;
    void keepOnly(std::vector<bool> keep) override;
    // Starts writing the work table on a thread of its own.
    void casesDone() override;
    void endRun() override;
    void clear() override;
    // These wait for the work table when it is being written.
    std::int64_t caseCount() const override
    {
        waitForTable();
        return cases_;
    }
    std::int64_t itemCount() const override
    {
        waitForTable();
        return rows_;
    }
    void forEachCase(const std::function<bool(const CaseView&)>& visit) const override;

    // How the table is written: by `threads` threads (1: all on one; n: one
    // reads the spool, n - 1 lay out rows and one appends them to the table,
    // the one of endRun() or casesDone(); 0: as many as suit the cores this
    // process may run on) in batches of about `batchEntries` entries (0: the
    // usual; a batch holds whole cases, so it may hold more).
    void setTableWriting(int threads, std::size_t batchEntries = 0)
    {
        tableThreads_ = threads;
        batchEntries_ = batchEntries;
    }

private:
    struct TableWrite;
    void removeFiles() const;
    // Writing the table: the part that reads the run's words and the spool's
    // crosstab values, on the calling thread; then the rows, on any thread.
    std::unique_ptr<TableWrite> prepareTable();
    void writeRows(TableWrite& w);
    void waitForTable() const
    {
        if (closer_.joinable()) closer_.join();
    }
    // Drops a table being written (its error too).
    void dropTableWrite();

    std::filesystem::path folder_;
    std::filesystem::path table_;
    std::vector<std::string> fieldNames_;
    std::string codePage_ = "cp1252";
    std::int64_t cases_ = 0;
    std::int64_t rows_ = 0;
    struct Spool;
    std::unique_ptr<Spool> spool_;
    std::vector<bool> keep_; // empty: every entry
    int tableThreads_ = 0;
    std::size_t batchEntries_ = 0;
    std::unique_ptr<TableWrite> tableWrite_;
    bool rowsStarted_ = false;      // by casesDone()
    mutable std::thread closer_;    // writing the rows
    std::exception_ptr closeError_; // of prepareTable() or writeRows() there
};

// The work table's name for each crosstab variable: its own name when that is
// a valid field name of at most 10 characters not taken by the table's fixed
// fields or an earlier variable, else VAR1, VAR2, ...
std::vector<std::string> workTableFieldNames(const std::vector<CrosstabField>& crosstab);

} // namespace engine
