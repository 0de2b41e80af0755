#pragma once
// What the text editor marks in a text: the words of the categorisation
// dictionary in their colours, text within braces and text within square
// brackets. A HighlightPlan is built once from the dictionary's entries and
// the keyword list, then asked for the marks of one block (paragraph) of
// text at a time, so that an edit costs only the block it changed.
//
// Words are looked up folded to upper case: exact entries in a hash table,
// entries with "*" or "?" only for the words the hash misses (grouped by
// their literal first character, with a per-word cache), phrases ("_"
// between their words) by their first word. With a lemmatizer a word the
// entries miss is tried again by its base form.

#include "engine/Tokenizer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TN_StringList;
class TLemmatizer;

namespace engine {

// A colour pair as Windows colour values (0x00BBGGRR, system colours with
// the top bit set).
struct HighlightColours {
    int text = 0;
    int background = -2147483643; // the window colour
    bool operator==(const HighlightColours&) const = default;
};

enum class MarkKind : std::uint8_t { Keyword, Braces, Brackets };

struct HighlightMark {
    std::size_t start = 0;  // byte offset in the block's UTF-8 text
    std::size_t length = 0; // bytes
    MarkKind kind = MarkKind::Keyword;
    int style = -1; // Keyword: index into HighlightPlan::styles()
    bool operator==(const HighlightMark&) const = default;
};

// Whether a block begins inside braces or brackets (carried from the block before).
struct BlockState {
    bool inBraces = false;
    bool inBrackets = false;
    int toInt() const { return (inBraces ? 1 : 0) | (inBrackets ? 2 : 0); }
    static BlockState fromInt(int v) { return {v > 0 && (v & 1) != 0, v > 0 && (v & 2) != 0}; }
};

struct HighlightChoice {
    // "<all categories>": each word in its category's colours (categories of
    // the keyword list only); else the words of `category` in blue and every
    // other dictionary word in black.
    bool allCategories = true;
    std::string category;
    TokenizerOptions words;                  // word characters (brackets are not skipped)
    const TLemmatizer* lemmatizer = nullptr; // stemming on: base forms are looked up too
};

class HighlightPlan {
public:
    static constexpr int kSelectedStyle = 0; // one category: blue on the window colour
    static constexpr int kOtherStyle = 1;    // one category: black on the window colour

    HighlightPlan();
    // `entries`: DictionaryEntries (the word, its item text the category);
    // `keywords`: KeywordList, column 3 the background and column 4 the text
    // colour of each category (used with all categories).
    void build(const TN_StringList& entries, const TN_StringList& keywords, const HighlightChoice& choice);
    void clear();

    // The marks of one block, in text order; returns the state after it.
    BlockState highlight(std::string_view block, BlockState state, std::vector<HighlightMark>& out) const;
    // The state after a block without its marks (what highlight() returns).
    static BlockState stateAfter(std::string_view block, BlockState state);
    const std::vector<HighlightColours>& styles() const { return styles_; }
    bool empty() const { return exact_.empty() && patterns_.empty() && phrases_.empty(); }

private:
    struct Pattern {
        std::string text;
        int style;
    };
    struct Phrase {
        std::vector<std::string> parts; // folded, "*" and "?" as wildcards
        int style;
    };
    int styleOf(const std::string& category) const;
    int lookupWord(const std::string& folded) const; // -1 when no entry matches
    int matchPattern(const std::string& folded) const;
    static bool partMatches(const std::string& part, const std::string& word);

    mutable Tokenizer tokenizer_;
    HighlightChoice choice_;
    std::vector<HighlightColours> styles_;
    std::unordered_map<std::string, int> categoryStyle_; // category -> style
    std::unordered_map<std::string, int> exact_;         // folded entry -> style
    std::vector<Pattern> patterns_;                      // in dictionary order
    std::unordered_map<unsigned char, std::vector<int>> patternsByFirst_;
    std::vector<int> wildFirst_; // patterns beginning with "*" or "?"
    std::vector<Phrase> phrases_;
    std::unordered_map<std::string, std::vector<int>> phrasesByHead_;
    std::vector<int> wildHeadPhrases_;
    mutable std::unordered_map<std::string, int> missCache_;
    mutable std::vector<WordSpan> spans_;
    mutable std::vector<std::string> folded_;
};

// The word at a position of a text: in the run of letters and word characters
// around `pos`, the word the tokenizer takes there (or the next one, or the
// one before; with `lettersOnly` the run of letters itself), at most
// `maxChars` characters. Returns {start, length} in bytes; length 0 when
// there is no word there.
std::pair<std::size_t, std::size_t> wordAround(std::string_view text, std::size_t pos, const Tokenizer& words,
                                               std::size_t maxChars = 99, bool lettersOnly = false);

// The start position for a text opened from a KWIC row: the byte offset
// right after the first occurrence of `word` (exact, case-sensitive) that is
// followed by the letters and hyphens of `context` in order (other characters
// of both skipped); -1 when there is none. An empty `word` gives -1.
long long startPosition(std::string_view text, std::string_view word, std::string_view context);

} // namespace engine
