#pragma once
// The suggestion run: for the words of a categorisation dictionary, other
// forms of them from the spelling dictionaries ("Inflected Forms") and, per
// category, synonyms of its words from the thesaurus ("Synonyms", each with
// the number of the category's words that led to it). The run reads the
// dictionary through plain inputs and hands its results to a sink, so that it
// runs without a window.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One item of the dictionary tree, in tree order.
struct SuggestItem {
    std::string text;       // without its weight
    std::string parentPath; // full path of the parent ("" at the top level)
    bool isCategory = false;
};

struct SuggestSources {
    // The words of the first spelling dictionary that begin with a prefix, in upper case.
    std::function<std::vector<std::string>(std::string_view)> prefixWords;
    // The synonyms of a word (empty function: the thesaurus is disabled).
    std::function<std::vector<std::string>(std::string_view)> synonyms;
    // Whether a word (folded as the analysis folds) is already an entry of
    // the dictionary (wildcard entries included).
    std::function<bool(std::string_view)> inDictionary;
    // The word as the analysis folds it (upper case unless case-sensitive).
    std::function<std::string(std::string_view)> fold;
};

class SuggestSink {
public:
    virtual ~SuggestSink() = default;
    // A category's synonym candidates, "word (n)", most frequent first.
    virtual void addSynonymGroup(const std::string& category, const std::vector<std::string>& entries) = 0;
    // A new group of inflected forms under `parent`, then its words.
    virtual void addInflectedGroup(const std::string& parent) = 0;
    virtual void addInflectedWord(const std::string& word) = 0;
    // Called once per item (done of total): the caller lets events through and
    // shows progress. Returns true when the run is to stop.
    virtual bool progress(int done, int total) = 0;
};

// How many characters of a word of `length` characters are dropped for its prefix.
int SuggestPrefixCut(std::size_t length);

// Runs the suggestions over `items`. Stopping ends the run after the current
// item and keeps what was found, the last category's synonyms included.
void SuggestWords(const std::vector<SuggestItem>& items, const SuggestSources& sources, SuggestSink& sink);

} // namespace engine
