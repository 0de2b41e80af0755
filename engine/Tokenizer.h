#pragma once
// Splitting record text into words.
//
// A TextCursor walks the whole text of one field; NextToken takes the next word
// and moves the cursor past it, counting paragraphs, sentences and
// user-defined sections on the way and honouring the bracket and brace
// options. Words are returned as views into the text (or into the tokenizer's
// own buffer when they were stemmed), so taking a word allocates nothing.
//
// Word characters: the letters of every script, and the digits of every script
// when numbers are accepted; combining marks carry on a word but do not begin
// one. The extra characters of the options ("-", "'", "_") join word
// characters: one stays in a word only between two of them, the second a
// letter (or digit), so "well-known", "don't" and "o'clock" are one word each,
// while "--", and an extra character at either end of a word ("said--",
// "sisters'", "-x"), separate.
// The typographic apostrophes U+2019 and U+02BC are "'" (the fold writes them
// so): they join where "'" does, and separate where it does not.

#include "platform/Utf8Chars.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TLemmatizer;

namespace engine {

struct Options;

struct TokenizerOptions {
    bool processNumeric = false;    // "Accept numeric characters"
    std::string extraChars = "_-'"; // "Characters" (ValidChar2), UTF-8
    bool inBracket = false;         // "Process only text within brackets"
    bool ignoreBracket = false;     // "Don't process text within brackets"
    bool inBraces = false;          // "Don't process text within braces"
    bool foldToUpper = true;        // not "Case sensitive"
};

// The tokenizer options of an analysis's options.
TokenizerOptions tokenizerOptions(const Options& o);

// Bracket and brace states; they carry from one field to the next within a
// case and are cleared at the start of each case.
struct BracketState {
    bool InBracketState = false;
    bool InBraceState = false;
};

// Position counters of a case (the counting run resets them to 1 per case).
struct TokenizerState {
    BracketState brackets;
    int ParagraphNo = 1;
    int SentenceNo = 1;
    int SectionNo = 1;

    void startCase() { *this = TokenizerState{}; }
};

// A word taken by Tokenizer::NextWords: where it stands in the text, and the
// bracket states and counters right after it.
struct WordSpan {
    std::uint32_t start;
    std::uint32_t length;
    BracketState brackets;
    int ParagraphNo;
    int SentenceNo;
    int SectionNo;
};

// A position in the text of one field.
struct TextCursor {
    std::string_view text;
    std::size_t pos = 0;

    TextCursor() = default;
    explicit TextCursor(std::string_view t) : text(t) {}
    bool atEnd() const { return pos >= text.size(); }
    std::string_view remaining() const { return text.substr(pos); }
};

// What phrase matching reads ahead with: a copy of the cursor and of the
// bracket states, so that reading ahead never disturbs the real tokenizer.
struct Lookahead {
    TextCursor cursor;
    BracketState brackets;
    // The first words after the word, when the caller has taken them from the
    // text already, as a lookahead takes them (folded like it; no stemming):
    // the cursor and bracket states are then those after the last of them.
    std::span<const std::string_view> taken{};
};

class Tokenizer {
public:
    // `lemmatizer` (optional, not owned) stems every word NextToken returns.
    explicit Tokenizer(TokenizerOptions options = {}, const TLemmatizer* lemmatizer = nullptr);

    const TokenizerOptions& options() const { return options_; }
    const TLemmatizer* lemmatizer() const { return lemmatizer_; }
    // Whether an option skips regions of the text (brackets or braces).
    bool skipsRegions() const { return regions_; }
    void setLemmatizer(const TLemmatizer* lemmatizer) { lemmatizer_ = lemmatizer; }

    // Takes the next word at the cursor; false when the text holds no more.
    // `word` is the folded stem when stemming, else the text's own run of
    // characters; it stays valid until the next call. RawWord() is the word
    // as it stands in the text.
    bool NextToken(TextCursor& cursor, TokenizerState& state, std::string_view& word);
    // The same, the word returned (empty when there is none).
    std::string_view NextWord(TextCursor& cursor, TokenizerState& state);
    // Takes up to `max` words as NextToken does but without stemming, for a
    // caller that works on words by the batch; returns how many were taken.
    // Texts of 4 GB or more are not taken this way.
    std::size_t NextWords(TextCursor& cursor, TokenizerState& state, WordSpan* out, std::size_t max);
    std::string_view RawWord() const { return rawWord_; }
    // Byte offset in the text where the last word of NextToken began.
    std::size_t lastWordStart() const { return lastStart_; }

    // The same reading without counters and without stemming, for phrase
    // matching; brackets are skipped before braces.
    bool NextLookaheadWord(Lookahead& ahead, std::string_view& word) const;

    // The last words of `text` in reverse order, each preceded by a blank, at
    // most 16 (the sort key of left contexts).
    std::string ReverseWords(std::string_view text) const;

    bool isWordStart(char32_t c) const;
    bool isWordChar(char32_t c) const;

    // The last word of text[0, end): {start, end} in bytes; start == end when
    // there is none. Words are those the tokenizer takes (no region skipped).
    std::pair<std::size_t, std::size_t> LastWord(std::string_view text, std::size_t end) const;

private:
    enum ByteClass : std::uint8_t { kStart = 1, kCont = 2, kSpecial = 4, kWide = 8 };

    // The next word (empty when the text holds no more); returned by value,
    // so that the caller reads it from registers.
    std::string_view next(TextCursor& cursor, BracketState& brackets, TokenizerState* counters, bool lookahead) const;
    void skipSeparators(TextCursor& c, BracketState& b, TokenizerState* counters) const;
    std::size_t wordEnd(std::string_view text, std::size_t pos) const;
    // The characters a word goes on over: letters, digits when accepted,
    // combining marks; not the extra characters.
    bool isWordBody(char32_t c) const;
    // Whether a character beyond ASCII begins a word: a letter of any script,
    // or a digit of any script when numbers are accepted.
    bool wideStart(char32_t c) const;
    // An extra character (neither letter, digit nor mark): it stays in a word
    // only between two word characters, the second a letter (or digit), as
    // in "well-known" and "don't"; elsewhere it separates words.
    bool isJoiner(char32_t c) const;
    // Whether a word can begin at text[pos] (false at the end).
    bool startsWord(std::string_view text, std::size_t pos) const;
    // Whether the ASCII extra character at p goes on with a word: an ASCII
    // letter (or digit) follows it before `end`.
    bool joinsAscii(const char* p, const char* end) const
    {
        return (bytes_[static_cast<unsigned char>(*p)] & kCont) && end - p > 1 &&
               (bytes_[static_cast<unsigned char>(p[1])] & kStart);
    }
    // The fast path's scans: past blanks and commas; to the end of a run of
    // ASCII word characters.
    const char* skipBlanks(const char* p, const char* end) const;
    const char* asciiWordEnd(const char* p, const char* end) const;
    // The fast path: a word after plain separators, beginning with an ASCII
    // letter, when no region is being skipped. False (the cursor moved past
    // the plain separators) when the general way must go on.
    bool plainWord(TextCursor& cursor, const BracketState& brackets, std::size_t& start, std::size_t& end) const;
    // The fastest path, for NextWords: the words of the next 64 bytes of
    // ASCII text that are runs of letters (and digits), with the separators
    // before them; each goes to out[n...] (up to `max`). Returns how many.
    std::size_t plainBlock(TextCursor& cursor, TokenizerState& state, WordSpan* out, std::size_t max) const;
    static bool plainSpecial(unsigned char b, std::string_view text, std::size_t at, TokenizerState& state);

    TokenizerOptions options_;
    const TLemmatizer* lemmatizer_ = nullptr;
    std::array<std::uint8_t, 256> bytes_{}; // class of each byte; kWide: starts a non-ASCII character
    const std::uint8_t* wideClasses_;       // foundation::wordClass of the characters below U+0800
    std::vector<char32_t> extraWide_;       // extra characters beyond ASCII
    std::string extraAscii_;                // the ASCII ones
    std::string extraCont_;                 // the ASCII ones that are not letters (nor digits, when accepted)
    struct alignas(16) Sixteen : std::array<char, 16> {};
    std::array<Sixteen, 4> extraBytes_{}; // the first of them, each sixteen times
    bool regions_ = false;                // an option skips brackets or braces
    bool blocks_ = true;                  // plainBlock may run: neither blank nor comma is a word character
    std::string_view rawWord_;
    std::size_t lastStart_ = 0;
    std::string stem_;
    std::string stemFolded_;
};

// ---- case folding -------------------------------------------------------

// Words are folded by foundation::foldWord (normal form C, typographic
// apostrophes as "'", simple upper-casing when folding to upper case): these
// are its names in the engine.

// The fold with upper-casing. `out` must not hold `s`.
std::string upperCase(std::string_view s);
void upperCaseInto(std::string_view s, std::string& out);
// Full Unicode lower-casing (one character may become several).
std::string lowerCase(std::string_view s);
void lowerCaseInto(std::string_view s, std::string& out);

// The fold of a word, upper-cased when `foldToUpper`: how every word that
// enters is made comparable with the words of the count.
std::string FoldCase(std::string_view s, bool foldToUpper);
void FoldInto(std::string_view s, bool foldToUpper, std::string& out);
// The fold of a whole text before it is split into words: `s` itself when
// the fold leaves it as it is, else the fold kept in `buffer`.
std::string_view FoldText(std::string_view s, bool foldToUpper, std::string& buffer);
// The same for one character (a UTF-8 sequence).
std::string FoldCaseChar(std::string_view ch, bool foldToUpper);

// ---- small text helpers ------------------------------------------------

// Field `n` (1-based) of a tab-separated line; empty when it has fewer.
std::string_view TabField(std::string_view line, int n);
// 1 + the number of tab characters anywhere in the line.
int TabLevel(std::string_view line);
// The first `n` characters (UTF-8 characters, not bytes), or all of `s`.
std::string_view LeftChars(std::string_view s, std::size_t n);
// The blank-separated words of `text` after trimming (runs of blanks count as
// one); an empty text gives one empty item.
std::vector<std::string> SplitWords(std::string_view text);
// Text in an OEM code page (437 unless another is named) to UTF-8.
std::string OemToAnsiText(std::string_view oemBytes, std::string_view codePage = "cp437");

// ---- UTF-8 -------------------------------------------------------------

// Decodes the character at `pos`; returns its length in bytes (1 for an
// invalid byte, which decodes as U+FFFD).
inline std::size_t decodeUtf8(std::string_view s, std::size_t pos, char32_t& cp)
{
    return platform::utf8::decode(s, pos, cp);
}

} // namespace engine
