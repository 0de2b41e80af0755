#pragma once
// The lemmatisation test bench's work: lemmatise lines of text keeping the
// letter case, mark the words that change, count each word (or word=lemma
// pair), and time the run.

#include <functional>
#include <string>
#include <vector>

class TLemmatizer;

namespace engine {

struct LemmaBenchRange {
    std::size_t line = 0;  // 0-based
    std::size_t start = 0; // byte offset in the output line
    std::size_t length = 0;
};

struct LemmaBenchRow {
    std::string original;
    std::string substituted; // empty for words left unchanged
    std::size_t length = 0;  // of the original, in characters
    int freq = 0;
    std::string inverted; // the original written backwards
};

struct LemmaBenchResult {
    std::vector<std::string> lines;       // the lemmatised text
    std::vector<LemmaBenchRange> changed; // the lemmas that replaced a word
    std::vector<LemmaBenchRow> rows;      // sorted: word, or word=lemma
    long words = 0;                       // words processed
    double seconds = 0;
    bool stopped = false;
};

// Lemmatises `lines`. `clock` gives seconds (any origin); `progress` is
// called after each line with (lines done, total) and returns true to stop.
LemmaBenchResult LemmatiseLines(const std::vector<std::string>& lines, const TLemmatizer& lemmatizer,
                                const std::function<double()>& clock,
                                const std::function<bool(std::size_t, std::size_t)>& progress = {});

// The status text: "<words> in <seconds>" with two decimals, or for more than
// 1000 words the rate "<n> words per minute" with thousands separators (`group`).
std::string LemmaBenchRateText(long words, double seconds, char group = ',');

// Exception list lines ("word=lemma"): whether `word` has an entry, its index.
int FindException(const std::vector<std::string>& lines, const std::string& word);

} // namespace engine
