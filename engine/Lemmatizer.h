#pragma once
// Reduces words to a base form from a rule file (".lem") and the exception
// file beside it (".lex").
//
// Rule file: sections started by lines beginning with "[" (their text does not
// matter, only their order):
//   1 irregular forms   "word=lemma"
//   2 rule set A        "suffix=replacement" (suffix in lower case)
//   3 rule set B        the same; works on the output of set A
//   4 base forms        names of word-list files: words left as they are
//   5 valid words       names of word-list files: what a rule's result must be
// Exception file: "word=lemma" lines, taking precedence over section 1.
// Word-list files are looked for as named, in the program folder, in its Proof
// folder and beside the rule file. A word-list file holds one word a line (anything from a "/" or a tab on is
// ignored, so spelling-dictionary files can be named too).
//
// A rule file whose first line that is not blank does not begin with "[" is
// stored scrambled (see scrambleRuleLine).

#include "engine/RunControl.h"
#include "engine/SnowballStemmer.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// A set of words compared without regard to letter case.
class WordSet {
public:
    // Adds the words of a word-list file; false when it cannot be read.
    bool open(const std::filesystem::path& file);
    void add(std::string_view word);
    bool contains(std::string_view word) const;
    std::size_t size() const { return words_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> words_;
    mutable std::string key_;
};

// One line of a scrambled rule file, and back. `lineIndex` is the 0-based
// index of the line in the file. Characters from "!" to "~" are shifted within
// that range; a TAB is stored as "~" (so a scrambled file holds no "~").
std::string scrambleRuleLine(std::string_view line, int lineIndex);
std::string unscrambleRuleLine(std::string_view line, int lineIndex);

} // namespace engine

class TLemmatizer {
public:
    struct Rule {
        std::string suffix; // lower case
        std::string replacement;
    };

    // Loads `FileName` (a bare name is looked for in the program folder) and
    // the ".lex" file beside it. A rule file or word-list file that cannot be
    // found is reported ("File <name> not found") and leaves the lemmatizer
    // not Usable; callers then switch stemming off. An unusable lemmatizer
    // returns every word unchanged.
    // Files that cannot be read are reported to `decisions`.
    explicit TLemmatizer(const std::string& FileName, engine::Decisions& decisions = engine::runControl().decisions());

    // A lemmatiser that stems with the Snowball stemmer of `algorithm` instead of
    // rule files. The words of `baseForms` (a word-list file: the language's
    // exclusion list, when there is one) are left as they are, so that the
    // exclusion list takes them before they are stemmed. Not Usable (and
    // reported) when the library has no such stemmer.
    static std::unique_ptr<TLemmatizer> snowball(const std::string& algorithm, const std::filesystem::path& baseForms,
                                                 engine::Decisions& decisions = engine::runControl().decisions());

    bool HasBaseForms = false;
    bool HasValidation = false;
    bool Usable = true;
    // What decided the last call: 0 kept, 100 exception, n > 0 the n-th rule of
    // the last set tried, -1 no rule of that set applied.
    mutable int LastMatch = 0;

    // The base form of Word: an exception's lemma as written, a rule's result
    // in upper case, or Word unchanged.
    void GetStem(std::string_view Word, std::string& Stem) const;
    // The base form in the letter case of Word (capitalised words give a
    // capitalised stem; all-capitals words the stem as GetStem gives it).
    void GetStemCase(std::string_view Word, std::string& Stem) const;
    std::string stem(std::string_view word) const;

    const std::vector<Rule>& RulesA() const { return rulesA_.rules; }
    const std::vector<Rule>& RulesB() const { return rulesB_.rules; }
    std::size_t exceptionCount() const { return exceptions_.size(); }

private:
    TLemmatizer() = default;

    struct RuleSet {
        std::vector<Rule> rules;
        // Rule numbers by the last byte of their suffix (empty suffixes in all).
        std::array<std::vector<int>, 256> byLastByte;
        void add(Rule r);
        bool empty() const { return rules.empty(); }
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct CachedStem {
        std::string stem;
        int lastMatch = 0;
    };

    bool load(const std::filesystem::path& ruleFile); // false when the rule file cannot be read
    bool openWordList(const std::string& name, engine::WordSet& into);
    void applyRules(const RuleSet& set, std::string& stem) const;
    void computeStem(std::string_view word, std::string& stem) const;

    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> exceptions_; // lower-cased word -> lemma
    RuleSet rulesA_;
    RuleSet rulesB_;
    engine::WordSet baseForms_;
    engine::WordSet validation_;
    std::filesystem::path folder_;                    // of the rule file: word lists are also looked for there
    std::vector<std::string> missingLists_;           // word lists named but not found, reported once
    std::optional<engine::SnowballStemmer> snowball_; // stems in place of the rules when set

    // Words repeat a great deal in text; their stems are remembered.
    mutable std::unordered_map<std::string, CachedStem, Hash, std::equal_to<>> cache_;
    mutable std::string lower_;
    mutable std::string candidate_;
};

namespace engine {

struct Options;

// The lemmatizer the options ask for: the rule file named by the chosen entry of
// StemmingList in the program folder's "Proof" folder ("<entry>.lem"), or for
// an entry "<Language> (Snowball)" that language's Snowball stemmer, with the
// words of the exclusion list "Dict/<Language>.exc" (when there is one) left
// as they are. nullptr when stemming is off, or when the rule file or a word
// list it names is missing (the lemmatizer has reported that to `decisions`;
// the run goes on without stemming).
std::unique_ptr<TLemmatizer> makeLemmatizer(const Options& options,
                                            engine::Decisions& decisions = engine::runControl().decisions());

// The stemming choices: the rule files of the program folder's "Proof" folder
// by name, then one "<Language> (Snowball)" entry for each Snowball stemmer,
// English first.
std::vector<std::string> stemmingChoices(const std::filesystem::path& programFolder);

} // namespace engine
