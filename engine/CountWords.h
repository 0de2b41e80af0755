#pragma once
// The counting run: walks every case of the data table (in index order, under
// the case filter, optionally a random sample), splits its text fields into
// words, drops excluded words, assigns words to dictionary categories and
// counts them three ways at once: all words (WordList), the keywords the
// analysis reports (KeywordList) and the words per case (CaseRecords, in
// memory or in the work table WORDREC.DBF). At the end it trims the keyword
// list, sorts the word list and makes the frequency table.
//
// WordCounter owns the shared lists that the other parts of the program read
// between runs. A run takes a snapshot of the options when it starts, a
// record source and the run control (progress, status, stop flag, message
// pump), so it runs with or without a window.

#include "engine/CaseData.h"
#include "engine/FrequencyTable.h"
#include "engine/Options.h"
#include "engine/RecordSource.h"
#include "engine/RunControl.h"
#include "engine/WordTable.h"
#include "foundation/WordList.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Run state of the last count (the engine-wide variables of the run).
struct CountState {
    std::int64_t WordsProcessed = 0; // words read in the run
    std::int64_t CaseWordCount = 0;  // words read in the current case
    double NonExcludedTotal = 0;     // occurrences counted that were not excluded
    double IncludedTotal = 0;        // occurrences counted as keywords
    std::int64_t ExcludedCount = 0;  // occurrences whose category is excluded
    std::int64_t ChangedCount = 0;   // occurrences replaced by a category
    int DistinctWordCount = 0;
    std::int64_t CaseCount = 0;   // cases counted
    std::uint32_t SampleSeed = 0; // seed of the random sample, for the KWIC search
    bool DictHasWildcards = false;
    bool DictHasPhrases = false;
    bool ExclHasWildcards = false;
    bool ExclHasPhrases = false;
    bool StatsValid = false;
    bool CrosstabReady = false;
    bool TreeButtonEnabled = true; // fewer than 10000 cases or keywords
    std::chrono::system_clock::time_point StartTime;
    std::chrono::system_clock::time_point EndTime;

    double elapsedSeconds() const { return std::chrono::duration<double>(EndTime - StartTime).count(); }
};

// What a run is given besides the options.
struct CountRequest {
    // 0-based number of the first text field in the data table; -1 when that
    // field does not exist (nothing is counted).
    int FirstField = 0;
    // Builds DictionaryEntries, KeywordList and ExclusionWords for the run
    // (the dictionaries' BuildDictionary). It gets the run's options and may
    // change them (tick Overlap); false stops the run (Abort, or a damaged
    // dictionary). Without it the lists are used as they stand (KeywordList
    // emptied when categorisation is off).
    std::function<bool(Options&)> buildDictionary;
    // The seed of the random sample; a seed from the clock when not given.
    std::optional<std::uint32_t> sampleSeed;
};

enum class CountResult {
    NotRun,    // nothing was counted (FirstField -1, a run already going, no work table, Abort)
    Stopped,   // stopped before the end: the counts so far, end steps skipped
    Completed, // counted, trimmed and sorted
};

class WordCounter {
public:
    explicit WordCounter(RunControl& control = runControl());
    ~WordCounter();
    WordCounter(const WordCounter&) = delete;
    WordCounter& operator=(const WordCounter&) = delete;

    // ---- the shared lists -----------------------------------------------
    TN_StringList WordList{true};                                   // every word or category counted
    TN_StringList KeywordList{true};                                // the keywords reported
    TN_StringList DictionaryEntries{false, TDuplicates::dupAccept}; // entry -> category (item text), weight
    TN_StringList ExclusionWords{true};
    TN_StringList WildcardEntries{false};                      // dictionary entries with "*", "?" or "_"
    TN_StringList PhraseEntries{true, TDuplicates::dupAccept}; // dictionary entries with "_"
    TN_StringList PhraseHeads{true};                           // their first words
    TN_StringList ExclusionPatterns{false};
    TN_StringList ExclusionPhrases{true, TDuplicates::dupAccept};
    TN_StringList ExclusionPhraseHeads{true};
    TN_StringList HighlightForms{true};  // word forms matched by a keyword filter scan
    TN_StringList CrosstabValues{false}; // crosstab column values (filled by the crosstab)

    CountState state;

    // The per-case data of the last run (memory or disk, as that run chose).
    const CaseData& CaseRecords() const;
    // The words of the last run, numbered as the per-case data refers to them.
    const WordTable& words() const { return words_; }

    // The frequency table of the last run.
    const FrequencyGrid& frequencyGrid() const { return grid_; }
    // Remakes it after a change of what is shown or of the decimals.
    void FillFrequencyGrid(const Options& options);

    // Where the work table WORDREC.DBF is written: unless set, a folder of
    // this counter's own in the run's private temporary folder.
    void setWorkFolder(std::filesystem::path folder) { workFolder_ = std::move(folder); }
    std::filesystem::path workFolder() const;

    bool running() const { return running_; }
    // Numbers the runs: every run that starts replaces the lists, so results
    // made from the lists (a KWIC list, ...) belong to the run of this number.
    std::uint64_t countNumber() const { return runs_; }

    // How many threads count: 0 (the default) one per core free of other
    // processes' work (platform::idleCores()) for a table of a thousand
    // records or more, else 1; n > 1 that many workers, each
    // counting chunks of about `chunkBytes` of text (0: a megabyte). The
    // word lists and the frequency table are made on as many threads when
    // they are long. Every result is the same whatever the number.
    void setThreads(int threads, std::size_t chunkBytes = 0)
    {
        threads_ = threads;
        chunkBytes_ = chunkBytes;
    }

    // The run. `options` is the main window's: switches for missing
    // dictionary or exclusion files are unticked in it; the rest of the run
    // works on a copy taken after the dictionary is built. Errors of the
    // table engine end the run after its closing steps and are raised again.
    CountResult CountWords(Options& options, RecordSource& source, const CountRequest& request);

    // Splits ExclusionWords into ExclusionPatterns, ExclusionPhrases and
    // ExclusionPhraseHeads (and the two flags).
    void BuildExclusionPatterns();

    // The total of a keyword over the per-case data: its frequency (Column 0)
    // or its number of case entries (any other Column).
    double KeywordFrequency(std::string_view Word, int Column) const
    {
        return CaseRecords().KeywordFrequency(Word, Column);
    }

private:
    class Run;

    // Threads for making lists of `items` words.
    int listThreads(std::size_t items) const;

    RunControl& control_;
    WordTable words_;
    MemoryCaseStore memoryStore_;
    std::unique_ptr<DiskCaseStore> diskStore_;
    CaseStore* store_ = &memoryStore_;
    FrequencyGrid grid_;
    mutable std::filesystem::path workFolder_;
    bool running_ = false;
    std::uint64_t runs_ = 0;
    int threads_ = 0;
    std::size_t chunkBytes_ = 0;
};

// The case key of an entry: TAB record number, TAB and the value of each
// crosstab variable, and with several text fields TAB the field number.
std::string CaseKeyText(std::string_view Prefix, std::int64_t recNo, const std::vector<std::string>& crosstabValues,
                        int FieldNo, int textFieldCount);

// The unit key of an occurrence for the Occurrence choice (0 by case, 1 same
// paragraph, 2 same sentence, 3 user-defined section, 4 window of n words).
std::uint32_t CaseUnitKey(int occurrence, int paragraphNo, int sentenceNo, int sectionNo, std::int64_t wordNo);

} // namespace engine
