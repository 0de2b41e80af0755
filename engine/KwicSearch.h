#pragma once
// The keyword-in-context search: walks the cases of the last count again
// (same case filter, same random sample through the count's seed, same
// exclusion list, dictionary, phrases and stemming) and lists every
// occurrence of one keyword, category or typed word with its contexts.
//
// A search works on its own lookup lists and its own lemmatizer; the count's
// shared lists are only read. No search starts while a count runs, nor while
// another search runs (a request from an event handled during a search).

#include "engine/KwicContext.h"
#include "engine/KwicList.h"
#include "engine/Options.h"
#include "engine/RunControl.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class RecordSource;
class VariableInfos;
class WordCounter;

enum class KwicChoice { Included = 0, Leftover = 1, UserDefined = 2 }; // the `KWICList` entries

struct KwicRequest {
    KwicChoice List = KwicChoice::Included;
    // The chosen `KWICWord` entry, or for UserDefined the typed word or
    // pattern ("*", "?"; "_" or blanks join the words of a phrase).
    std::string Word;
    // Stop button, case numbers in the status text and the progress meter;
    // without it only the word counts show (the export searches so).
    bool ShowProgress = true;
    // "Show paragraph marks as ¶ (KWIC list)".
    bool ParagraphMarks = false;
    // The names of the text fields, in command-line order.
    std::vector<std::string> TextFields;
    // Value labels of the crosstab variables (optional).
    const VariableInfos* Descriptions = nullptr;
};

enum class KwicOutcome {
    NotRun,  // a search or a count was running
    Stopped, // stopped: the rows found so far are listed
    Completed,
};

class KwicSearch {
public:
    explicit KwicSearch(RunControl& control = runControl());

    // Runs the search over `source` with the options `o` (a snapshot), the
    // count's lists and seed from `counter`, and fills List(). Errors of the
    // table engine end the search after its closing steps and are raised again.
    KwicOutcome BuildKwicList(const Options& o, RecordSource& source, const WordCounter& counter,
                              const KwicRequest& request);

    // True while a search runs.
    bool KwicBusy() const { return busy_; }
    // A KWIC list exists: the last search ran to its end.
    bool KwicReady = false;
    // The `KWICSort` choice of the last search, and its keyword (the typed
    // word, possibly stemmed, or the chosen entry).
    int KwicSortIndex = 0;
    std::string KwicKeyword;
    // The count whose cases and lists the last search walked (its countNumber()).
    std::uint64_t CountNumber = 0;
    // The context settings of the last search.
    KwicContextSettings Context;
    std::chrono::system_clock::time_point StartTime;
    std::chrono::system_clock::time_point EndTime;

    const KwicList& List() const { return list_; }
    KwicList& List() { return list_; }

private:
    class Run;

    RunControl& control_;
    KwicList list_;
    bool busy_ = false;
};

// The keyword a search looks for: a typed word folded (upper case unless the
// analysis is case sensitive), trimmed, its blanks turned into "_".
std::string KwicUserKeyword(std::string_view typed, bool foldToUpper);

} // namespace engine
