#pragma once
// The record filter: a case filter (a condition in the table's expression
// language) and a keyword filter (the records whose text contains, or does not
// contain, keyword 1, optionally joined with keyword 2 by OR, AND or NOT).
// Both are applied through the table's index: the records that pass are the
// keys of the index that every walk over the cases follows (the count, the
// KWIC search, the crosstab's data, the export and the phrase finder all read
// the table in its active order), so one rebuild of the index filters them all.
//
// The index is written so that the start-up reads back exactly the same case
// filter from its condition (app::caseFilterFromCondition).

#include "engine/Options.h"
#include "engine/RunControl.h"
#include "engine/Tokenizer.h"
#include "engine/WordLookup.h"
#include "foundation/WordList.h"
#include "platform/FileSet.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TLemmatizer;

namespace platform {
class DbfTable;
}

namespace engine {

// How keyword 2 joins keyword 1 (`CodeBoolean`).
enum class CodeBoolean { Or = 0, And = 1, Not = 2 };

// The keyword filter as the dialog leaves it. An empty code is "no keyword".
struct KeywordFilterChoice {
    std::string FilterCode1;
    std::string FilterCode2;
    CodeBoolean Combine = CodeBoolean::Or;
    bool DoNotContains = false; // "Does not contain"
};

// Everything the filter index is rebuilt from.
struct RecordFilter {
    bool CaseFilterActive = false;
    std::string CaseFilterText; // empty: no condition
    KeywordFilterChoice Codes;
};

// The condition of the filter index: "!DELETED()" without a case filter (or
// with an empty one), else "(" + text + ") AND !DELETED()".
std::string FilterIndexCondition(bool caseFilterActive, std::string_view caseFilterText);
// Its tag: "MAIN" without a case filter, else the table's name without its extension.
std::string FilterIndexTag(const std::filesystem::path& table, bool caseFilterActive);

// The keyword text of the status line: "K1", "K1 OR K2", "K1 AND K2",
// "K1 NOT K2", wrapped in "NOT(...)" for "Does not contain"; empty without
// keyword 1.
std::string KeywordFilterDescription(const KeywordFilterChoice& choice);

// The search sets of one scan: K1 and K2 (keyword 1 and 2 and, with
// categorisation, every dictionary entry of that category, wildcards and
// phrases included), the exclusion list when it is in use, and the
// tokenizer that cuts the record texts.
class KeywordSearchSets {
public:
    // `DictionaryEntries`: entry -> category (item text); used when
    // `categorization`. `ExclusionWords` (folded, sorted): skipped words;
    // nullptr when the exclusion list is off. `lemmatizer` (optional, not
    // owned) stems the words as the count does. The lists must outlive this.
    KeywordSearchSets(const KeywordFilterChoice& choice, bool categorization, const TN_StringList& DictionaryEntries,
                      const TN_StringList* ExclusionWords, const TokenizerOptions& words,
                      const TLemmatizer* lemmatizer = nullptr);
    KeywordSearchSets(const KeywordSearchSets&) = delete;
    KeywordSearchSets& operator=(const KeywordSearchSets&) = delete;

    const TN_StringList& K1() const { return k1_; }
    const TN_StringList& K2() const { return k2_; }
    bool K1HasWildcards() const { return lookup1_.HasWildcards(); }
    bool K1HasPhrases() const { return lookup1_.HasPhrases(); }
    bool K2HasWildcards() const { return lookup2_.HasWildcards(); }
    bool K2HasPhrases() const { return lookup2_.HasPhrases(); }

    // The keyword test of one record, from the texts of its text fields in
    // command-line order. Each text is case-folded (unless the analysis is
    // case-sensitive) and cut into words until the outcome is settled or the
    // texts are used up; an excluded word (or phrase) never counts. Matched
    // word forms go to `highlightForms` when given.
    bool RecordMatchesFilter(const std::vector<std::string>& texts, TN_StringList* highlightForms = nullptr);

    // Words read by the tests so far (to see that a test stops early).
    std::int64_t wordsRead() const { return wordsRead_; }

private:
    bool settled(bool found1, bool found2) const;

    KeywordFilterChoice choice_;
    bool foldToUpper_;
    TN_StringList k1_{true};
    TN_StringList k2_{true};
    Tokenizer tokenizer_;
    WordLookup lookup1_;
    WordLookup lookup2_;
    std::optional<WordLookup> exclusion_;
    LookupResult result_;
    std::string folded_;
    std::int64_t wordsRead_ = 0;
};

// The shared lists the keyword filter reads (the count's).
struct KeywordFilterLists {
    const TN_StringList& DictionaryEntries;
    const TN_StringList& ExclusionWords;
    TN_StringList* HighlightForms = nullptr; // the forms a scan matched, for the text editor
};

enum class FilterOutcome {
    Applied,
    // The keyword scan was stopped: the index holds the records of the case
    // filter alone, and no keyword filter is in force.
    Stopped,
};

struct FilterResult {
    FilterOutcome outcome = FilterOutcome::Applied;
    std::string KeywordFilterText; // empty when no keyword filter is in force
};

// Rebuilds the filter index `indexFile` of `table` (replacing the file) and
// makes it the table's order, at its first record:
// - the tag and condition of FilterIndexTag and FilterIndexCondition, key
//   "RECNO()" (record order);
// - without keyword 1 an ordinary conditional index that the table fills;
// - with keyword 1 a custom index filled by a scan of every record in
//   physical order that satisfies the condition and passes the keyword test
//   (`textFields` give the texts, read as the count reads them under
//   `options`). The scan moves the meter and lets messages through every 10
//   records, and a Stop ends it (see FilterOutcome::Stopped).
// The scanned index is built under a temporary name beside `indexFile` and
// renamed over it only when it is complete, so the old index holds until then
// (an interrupted run leaves it, and the next start's folder recovery removes
// the temporary file). `beforeStep` (tests) is called before each step of that
// replacement: 0 the new file is made, 1 its keys are written, 2 it replaces
// the old one; returning false ends the run there as if it had been killed.
// Errors of the table engine (an invalid condition, an index that cannot be
// written) are raised to the caller; the old index file is then unchanged.
FilterResult ApplyKeywordFilter(platform::DbfTable& table, const std::filesystem::path& indexFile,
                                const RecordFilter& filter, const Options& options,
                                const std::vector<std::string>& textFields, const KeywordFilterLists& lists,
                                RunControl& control, const platform::files::StepHook& beforeStep = {});

// The record status of the main window: `caption` as the panel holds it
// ("120/500 records (AGE > 12 && GOOD)": a doubled "&&" between the case
// filter and the keyword filter, which a caption shows as one "&"), and its
// hint (" " + the caption with "&&" as "&" + " ").
struct RecordStatus {
    std::string caption;
    std::string hint;
};
RecordStatus RecordStatusText(std::int64_t keys, std::int64_t records, bool caseFilterActive,
                              std::string_view caseFilterText, std::string_view keywordFilterText);

} // namespace engine
