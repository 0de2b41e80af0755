#include "engine/KwicContext.h"

#include "engine/Tokenizer.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace engine {

namespace {

bool isBlankLike(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The start of the UTF-8 character that ends just before byte `end` (> 0).
std::size_t charBefore(std::string_view s, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    char32_t cp;
    if (decodeUtf8(s, start, cp) != end - start) start = end - 1; // a stray continuation byte
    return start;
}

char32_t codeAt(std::string_view s, std::size_t pos)
{
    char32_t cp;
    decodeUtf8(s, pos, cp);
    return cp;
}

std::size_t charLength(std::string_view s, std::size_t pos)
{
    char32_t cp;
    return decodeUtf8(s, pos, cp);
}

bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }
bool isLower(char32_t c) { return u_islower(static_cast<UChar32>(c)); }

bool isDelimiter(char c, std::string_view delims) { return delims.find(c) != std::string_view::npos; }

// Whether the character after byte `p` (or the end of S) fits Follow.
bool followFits(std::string_view s, std::size_t p, std::string_view follow)
{
    if (follow.empty()) return true;
    const std::size_t next = p + 1;
    if (follow == " ") return next >= s.size() || isBlankLike(s[next]);
    return s.substr(next, follow.size()) == follow;
}

bool isBoundary(std::string_view s, std::size_t p, std::string_view delims, std::string_view follow)
{
    return isDelimiter(s[p], delims) && followFits(s, p, follow) && !(s[p] == '.' && IsAbbreviationDot(s, p));
}

// Raw text taken on each side of an occurrence before the contexts are cut:
// enough for any context of KwicContextMax characters, so that a long field
// is not copied whole for every occurrence.
constexpr std::size_t kSourceWindow = 4 * KwicContextMax;

} // namespace

std::string_view TrimContext(std::string_view S)
{
    std::size_t a = 0, b = S.size();
    while (a < b && isBlankLike(S[a])) ++a;
    while (b > a && isBlankLike(S[b - 1])) --b;
    return S.substr(a, b - a);
}

bool IsAbbreviationDot(std::string_view S, std::size_t P)
{
    if (P >= S.size() || S[P] != '.') return false;
    // A single-letter initial: a letter before the period, no letter before that.
    if (P > 0) {
        const std::size_t letter = charBefore(S, P);
        if (isLetter(codeAt(S, letter)) && (letter == 0 || !isLetter(codeAt(S, charBefore(S, letter))))) return true;
    }
    // A period, a blank and a lower-case letter: the sentence goes on.
    return P + 2 < S.size() && S[P + 1] == ' ' && isLower(codeAt(S, P + 2));
}

std::string ShowParagraphMarks(std::string_view S, bool marks)
{
    const std::string_view mark = marks ? " \xC2\xB6 " : " ";
    std::string out;
    out.reserve(S.size());
    const char* p = S.data();
    const char* const end = p + S.size();
    while (p < end) {
        // Copies the run up to the next line break or tab whole.
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n' && *q != '\t') ++q;
        out.append(p, static_cast<std::size_t>(q - p));
        if (q == end) break;
        if (*q == '\t') {
            out += ' ';
        } else {
            // CR LF, a lone CR and a lone LF all end a line.
            if (*q == '\r' && q + 1 < end && q[1] == '\n') ++q;
            out += mark;
        }
        p = q + 1;
    }
    return out;
}

std::string ContextBefore(std::string_view S, std::string_view Delims, std::string_view Follow)
{
    for (std::size_t p = S.size(); p-- > 0;)
        if (isBoundary(S, p, Delims, Follow)) return std::string(TrimContext(S.substr(p + 1)));
    return std::string(TrimContext(S));
}

std::string ContextAfter(std::string_view S, std::string_view Delims, std::string_view Follow)
{
    for (std::size_t p = 0; p + 1 < S.size(); ++p)
        if (isBoundary(S, p, Delims, Follow)) return std::string(TrimContext(S.substr(0, Follow.empty() ? p : p + 1)));
    return std::string(TrimContext(S));
}

std::string LeftContextWords(std::string_view S, int words, const Tokenizer& tokenizer)
{
    if (words <= 0) return std::string(TrimContext(S));
    std::size_t end = S.size();
    for (int found = 0; found < words; ++found) {
        const auto [start, last] = tokenizer.LastWord(S, end);
        if (start == last) return std::string(TrimContext(S)); // fewer words than asked for
        end = start;
    }
    // From the character before the word on.
    return std::string(TrimContext(S.substr(end > 0 ? charBefore(S, end) : 0)));
}

std::string RightContextWords(std::string_view S, int words, const Tokenizer& tokenizer)
{
    Lookahead ahead{TextCursor(S), {}};
    std::string_view word;
    for (int found = 0; found < words; ++found)
        if (!tokenizer.NextLookaheadWord(ahead, word)) return std::string(TrimContext(S));
    const std::size_t end = ahead.cursor.pos;
    const std::size_t keep = end < S.size() ? end + charLength(S, end) : end;
    return std::string(TrimContext(S.substr(0, keep)));
}

std::string_view LastChars(std::string_view S, std::size_t n)
{
    if (S.size() <= n) return S; // every character takes a byte at least
    std::size_t start = S.size();
    for (std::size_t k = 0; k < n && start > 0; ++k) start = charBefore(S, start);
    return S.substr(start);
}

std::string_view FirstChars(std::string_view S, std::size_t n) { return LeftChars(S, n); }

std::string CutContextBefore(std::string_view text, std::size_t start, bool memo, const KwicContextSettings& settings,
                             const Tokenizer& tokenizer)
{
    start = std::min(start, text.size());
    const std::string_view left(TrimContext(LastChars(text.substr(0, start), kSourceWindow)));
    const bool marks = settings.paragraphMarks;
    std::string before;
    switch (settings.delimiter) {
    case KwicDelimiter::Paragraph:
        if (memo) {
            // A paragraph ends at any line break: CR LF, CR or LF.
            before = ContextBefore(left, "\r\n", "");
            break;
        }
        [[fallthrough]];
    case KwicDelimiter::None: before = left; break;
    case KwicDelimiter::Sentences: before = ContextBefore(ShowParagraphMarks(left, marks), ".?!", " "); break;
    case KwicDelimiter::UserDefined: before = ContextBefore(ShowParagraphMarks(left, marks), "/", ""); break;
    case KwicDelimiter::WordWindow:
        before = LeftContextWords(ShowParagraphMarks(left, marks), settings.windowWords, tokenizer);
        if (settings.withinSentence) before = ContextBefore(before, ".?!", " ");
        break;
    }
    // A context is one line: every line break is shown as the mark, a tab as a blank.
    std::string line = ShowParagraphMarks(before, marks);
    if (line.size() > KwicContextMax) line = std::string(LastChars(line, KwicContextMax));
    return line;
}

std::string CutContextAfter(std::string_view text, std::size_t start, std::size_t end, bool memo,
                            const KwicContextSettings& settings, const Tokenizer& tokenizer)
{
    start = std::min(start, text.size());
    end = std::clamp(end, start, text.size());
    const std::string_view right = FirstChars(text.substr(end), kSourceWindow);
    std::string after;
    switch (settings.delimiter) {
    case KwicDelimiter::Paragraph:
        if (memo) {
            after = ContextAfter(right, "\r\n", "");
            break;
        }
        [[fallthrough]];
    case KwicDelimiter::None: after = TrimContext(right); break;
    case KwicDelimiter::Sentences: after = ContextAfter(right, ".?!", " "); break;
    case KwicDelimiter::UserDefined: after = ContextAfter(right, "/", ""); break;
    case KwicDelimiter::WordWindow:
        after = RightContextWords(right, settings.windowWords, tokenizer);
        if (settings.withinSentence) after = ContextAfter(after, ".?!", " ");
        break;
    }
    std::string line = ShowParagraphMarks(after, settings.paragraphMarks);
    if (line.size() > KwicContextMax) line = std::string(FirstChars(line, KwicContextMax));
    return line;
}

KwicContexts CutContexts(std::string_view text, std::size_t start, std::size_t end, bool memo,
                         const KwicContextSettings& settings, const Tokenizer& tokenizer)
{
    return {CutContextBefore(text, start, memo, settings, tokenizer),
            CutContextAfter(text, start, end, memo, settings, tokenizer)};
}

} // namespace engine
