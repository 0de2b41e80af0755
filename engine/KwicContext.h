#pragma once
// The context cutters of the keyword-in-context list: what part of the text
// before and after an occurrence is shown, by the chosen context delimiter
// (none, paragraph, sentence, user-defined section, or a window of words).
//
// Positions are byte offsets into UTF-8 text; letters and letter case are
// judged on whole characters. "Trimmed" removes blanks, tabs and line breaks
// (every character up to the blank) at both ends.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

class Tokenizer;

enum class KwicDelimiter { None = 0, Paragraph = 1, Sentences = 2, UserDefined = 3, WordWindow = 4 };

// What decides the contexts of a search, fixed when the search starts.
struct KwicContextSettings {
    KwicDelimiter delimiter = KwicDelimiter::None;
    bool paragraphMarks = false; // line breaks shown as " ¶ " (else as one blank)
    int windowWords = 5;         // words on each side for WordWindow
    bool withinSentence = false; // the word window stops at sentence ends
};

// Longest context kept on either side, in characters.
inline constexpr std::size_t KwicContextMax = 1000;

// S without the characters up to the blank (blanks, tabs, line breaks) at both ends.
std::string_view TrimContext(std::string_view S);

// Whether the period at byte `P` of S ends an abbreviation rather than a
// sentence: a single-letter initial ("J. Smith": a letter before it that
// follows no letter, or stands at the start of the text), or a period
// followed by a blank and a lower-case letter ("approx. two").
bool IsAbbreviationDot(std::string_view S, std::size_t P);

// Every line break of S (CR LF, a lone CR, a lone LF) as " ¶ " when `marks`,
// else as one blank; every tab as a blank.
std::string ShowParagraphMarks(std::string_view S, bool marks);

// The part of S after its last boundary: a character of Delims followed by
// Follow (an empty Follow always fits; a blank Follow is met by any blank,
// tab or line break, and by the end of S) that is not an abbreviation
// period. Without a boundary, all of S. Trimmed.
std::string ContextBefore(std::string_view S, std::string_view Delims, std::string_view Follow);
// The part of S up to its first boundary (the same test; the end of S is no
// boundary): with a Follow the boundary character is kept, without one it
// is not. Trimmed.
std::string ContextAfter(std::string_view S, std::string_view Delims, std::string_view Follow);

// The last `words` words of S, with the character before the first of them;
// trimmed. Words are runs of the tokenizer's word characters.
std::string LeftContextWords(std::string_view S, int words, const Tokenizer& tokenizer);
// The first `words` words of S with what separates them and the character
// after the last; trimmed. Words are read as the tokenizer reads them
// (bracket and brace regions skipped as the options say, from a clear state).
std::string RightContextWords(std::string_view S, int words, const Tokenizer& tokenizer);

// The last / first `n` characters of S (whole UTF-8 characters).
std::string_view LastChars(std::string_view S, std::size_t n);
std::string_view FirstChars(std::string_view S, std::size_t n);

// The left and right contexts of an occurrence standing at bytes
// [start, end) of the field text `text`. `memo`: the field is a memo or blob
// (only those are cut at paragraphs). Each side is at most KwicContextMax
// characters: the last ones on the left, the first ones on the right.
struct KwicContexts {
    std::string before;
    std::string after;
};
KwicContexts CutContexts(std::string_view text, std::size_t start, std::size_t end, bool memo,
                         const KwicContextSettings& settings, const Tokenizer& tokenizer);
// Each of the two on its own.
std::string CutContextBefore(std::string_view text, std::size_t start, bool memo, const KwicContextSettings& settings,
                             const Tokenizer& tokenizer);
std::string CutContextAfter(std::string_view text, std::size_t start, std::size_t end, bool memo,
                            const KwicContextSettings& settings, const Tokenizer& tokenizer);

} // namespace engine
