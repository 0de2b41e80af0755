#include "engine/Tokenizer.h"

#include "engine/Lemmatizer.h"
#include "engine/Options.h"
#include "foundation/WordFold.h"
#include "platform/TextCodec.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

// ---- case folding -------------------------------------------------------

void upperCaseInto(std::string_view s, std::string& out) { foundation::foldWordInto(s, true, out); }
void lowerCaseInto(std::string_view s, std::string& out) { foundation::lowerCaseInto(s, out); }

std::string upperCase(std::string_view s) { return foundation::foldWord(s, true); }

std::string lowerCase(std::string_view s) { return foundation::lowerCase(s); }

std::string FoldCase(std::string_view s, bool foldToUpper) { return foundation::foldWord(s, foldToUpper); }

void FoldInto(std::string_view s, bool foldToUpper, std::string& out) { foundation::foldWordInto(s, foldToUpper, out); }

std::string_view FoldText(std::string_view s, bool foldToUpper, std::string& buffer)
{
    return foundation::foldText(s, foldToUpper, buffer);
}

std::string FoldCaseChar(std::string_view ch, bool foldToUpper) { return FoldCase(ch, foldToUpper); }

// ---- tokenizer ---------------------------------------------------------

namespace {

bool isWhiteSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' ||
           (c >= 0x80 && u_isUWhiteSpace(static_cast<UChar32>(c)));
}

} // namespace

TokenizerOptions tokenizerOptions(const Options& o)
{
    TokenizerOptions t;
    t.processNumeric = o.ProcessNumeric;
    t.extraChars = o.ValidChar2;
    t.inBracket = o.InBracket;
    t.ignoreBracket = o.IgnoreBracket;
    t.inBraces = o.InBraces;
    t.foldToUpper = o.FoldToUpper;
    return t;
}

Tokenizer::Tokenizer(TokenizerOptions options, const TLemmatizer* lemmatizer)
    : options_(std::move(options)), lemmatizer_(lemmatizer), wideClasses_(foundation::wordClassTable())
{
    for (int c = 'A'; c <= 'Z'; ++c) bytes_[c] |= kStart | kCont;
    for (int c = 'a'; c <= 'z'; ++c) bytes_[c] |= kStart | kCont;
    if (options_.processNumeric)
        for (int c = '0'; c <= '9'; ++c) bytes_[c] |= kStart | kCont;
    const std::string_view extra = options_.extraChars;
    for (std::size_t i = 0; i < extra.size();) {
        char32_t cp;
        i += decodeUtf8(extra, i, cp);
        if (cp < 0x80) {
            bytes_[cp] |= kCont;
            if (extraAscii_.find(static_cast<char>(cp)) == std::string::npos) extraAscii_ += static_cast<char>(cp);
        } else if (cp != 0xFFFD) extraWide_.push_back(cp);
    }
    // The typographic apostrophes are "'" (the fold writes them so): where one
    // of the three joins words, all of them do.
    const auto listed = [&](char32_t c) {
        return std::find(extraWide_.begin(), extraWide_.end(), c) != extraWide_.end();
    };
    if (extraAscii_.find('\'') != std::string::npos || listed(0x2019) || listed(0x02BC)) {
        for (const char32_t c : {char32_t{0x2019}, char32_t{0x02BC}})
            if (!listed(c)) extraWide_.push_back(c);
        if (extraAscii_.find('\'') == std::string::npos) {
            extraAscii_ += '\'';
            bytes_['\''] |= kCont;
        }
    }
    for (const char c : extraAscii_)
        if (!(bytes_[static_cast<unsigned char>(c)] & kStart)) extraCont_ += c;
    for (std::size_t c = 0; c < extraCont_.size() && c < extraBytes_.size(); ++c) extraBytes_[c].fill(extraCont_[c]);
    regions_ = options_.inBracket || options_.inBraces || options_.ignoreBracket;
    // The 64-byte path takes blanks and commas for separators: not when the
    // user made either of them a word character.
    blocks_ = !(bytes_[' '] & kCont) && !(bytes_[','] & kCont);
    for (const char c : std::string_view("\r\n.!?/[]{}")) bytes_[static_cast<unsigned char>(c)] |= kSpecial;
    for (int b = 0x80; b < 0x100; ++b) bytes_[b] = kWide;
}

// Sixteen bytes at a time where the text allows: the scans stop at the first
// byte of another kind, found by a bit mask rather than a test per byte.
inline const char* Tokenizer::skipBlanks(const char* p, const char* end) const
{
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i comma = _mm_set1_epi8(',');
    for (; end - p >= 16; p += 16) { // (never past a null pointer)
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned m =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, blank), _mm_cmpeq_epi8(x, comma))));
        if (m != 0xFFFF) return p + __builtin_ctz(~m);
    }
#endif
    while (p < end && (*p == ' ' || *p == ',')) ++p;
    return p;
}

inline const char* Tokenizer::asciiWordEnd(const char* p, const char* end) const
{
#if defined(__SSE2__)
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i a = _mm_set1_epi8('a');
    const __m128i letters = _mm_set1_epi8(static_cast<char>(0x80 + 26)); // unsigned < 26, compared signed
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i digits = _mm_set1_epi8(static_cast<char>(0x80 + 10));
    const bool numeric = options_.processNumeric;
    // Letters (and digits) are found sixteen at a time; the extra characters,
    // rare inside words, are passed one by one where a run of letters stops.
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lower = _mm_or_si128(x, caseBit);
        __m128i word = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(lower, a), flip), letters);
        if (numeric) word = _mm_or_si128(word, _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(x, zero), flip), digits));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(word));
        if (m == 0xFFFF) {
            p += 16;
            continue;
        }
        p += __builtin_ctz(~m);
        // An extra character goes on with the word only before a letter (or digit).
        if (!joinsAscii(p, end)) return p;
        p += 2;
    }
#endif
    for (;;) {
        while (p < end && (bytes_[static_cast<unsigned char>(*p)] & kStart)) ++p;
        if (p == end || !joinsAscii(p, end)) return p;
        p += 2;
    }
}

bool Tokenizer::isWordStart(char32_t c) const { return c < 0x80 ? (bytes_[c] & kStart) != 0 : wideStart(c); }

bool Tokenizer::wideStart(char32_t c) const
{
    const unsigned cls = foundation::wordClass(c);
    return (cls & foundation::kWordLetter) || (options_.processNumeric && (cls & foundation::kWordDigit));
}

bool Tokenizer::isWordBody(char32_t c) const
{
    if (c < 0x80) return (bytes_[c] & kStart) != 0;
    const unsigned cls = foundation::wordClass(c);
    return (cls & (foundation::kWordLetter | foundation::kWordMark)) ||
           (options_.processNumeric && (cls & foundation::kWordDigit));
}

bool Tokenizer::isJoiner(char32_t c) const
{
    if (c < 0x80) return (bytes_[c] & (kStart | kCont)) == kCont;
    return !isWordBody(c) && std::find(extraWide_.begin(), extraWide_.end(), c) != extraWide_.end();
}

bool Tokenizer::startsWord(std::string_view text, std::size_t pos) const
{
    if (pos >= text.size()) return false;
    const std::uint8_t cls = bytes_[static_cast<unsigned char>(text[pos])];
    if (cls & kStart) return true;
    if (!(cls & kWide)) return false;
    char32_t cp;
    decodeUtf8(text, pos, cp);
    return wideStart(cp);
}

bool Tokenizer::isWordChar(char32_t c) const
{
    if (c < 0x80) return (bytes_[c] & kCont) != 0;
    return isWordBody(c) || std::find(extraWide_.begin(), extraWide_.end(), c) != extraWide_.end();
}

std::size_t Tokenizer::wordEnd(std::string_view text, std::size_t pos) const
{
    const std::size_t n = text.size();
    while (pos < n) {
        const std::uint8_t cls = bytes_[static_cast<unsigned char>(text[pos])];
        if (cls & kStart) {
            ++pos;
            continue;
        }
        if (cls & kCont) { // an extra character, kept only between word characters
            if (!startsWord(text, pos + 1)) break;
            ++pos;
            continue;
        }
        if (!(cls & kWide)) break;
        // A letter (or mark) of two bytes, the most common beyond ASCII, from the table.
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (lead >= 0xC2 && lead < 0xE0 && pos + 1 < n && (static_cast<unsigned char>(text[pos + 1]) & 0xC0) == 0x80) {
            const unsigned k = wideClasses_[(static_cast<unsigned>(lead & 0x1F) << 6) |
                                            (static_cast<unsigned char>(text[pos + 1]) & 0x3F)];
            if ((k & (foundation::kWordLetter | foundation::kWordMark)) ||
                (options_.processNumeric && (k & foundation::kWordDigit))) {
                pos += 2;
                continue;
            }
        }
        char32_t cp;
        const std::size_t len = decodeUtf8(text, pos, cp);
        if (!isWordBody(cp) && !(isJoiner(cp) && startsWord(text, pos + len))) break;
        pos += len;
    }
    return pos;
}

void Tokenizer::skipSeparators(TextCursor& cur, BracketState& br, TokenizerState* counters) const
{
    const std::string_view t = cur.text;
    const std::size_t n = t.size();
    std::size_t pos = cur.pos;
    while (pos < n) {
        const auto b = static_cast<unsigned char>(t[pos]);
        const std::uint8_t cls = bytes_[b];
        if (cls & kStart) break;
        if (cls & kWide) {
            char32_t cp;
            const std::size_t len = decodeUtf8(t, pos, cp);
            if (wideStart(cp)) break;
            pos += len;
            continue;
        }
        if (cls & kSpecial) {
            switch (b) {
            case '\r':
                if (counters) ++counters->ParagraphNo;
                break;
            case '\n': // a line feed ends a line unless it completes CR LF
                if (counters && (pos == 0 || t[pos - 1] != '\r')) ++counters->ParagraphNo;
                break;
            case '.':
            case '!':
            case '?':
                if (counters) {
                    if (pos + 1 >= n) {
                        ++counters->SentenceNo;
                    } else {
                        char32_t next;
                        decodeUtf8(t, pos + 1, next);
                        if (isWhiteSpace(next)) ++counters->SentenceNo;
                    }
                }
                break;
            case '/':
                if (counters) ++counters->SectionNo;
                break;
            case '[': br.InBracketState = true; break;
            case ']': br.InBracketState = false; break;
            case '{': br.InBraceState = true; break;
            case '}': br.InBraceState = false; break;
            default: break;
            }
        }
        ++pos;
    }
    cur.pos = pos;
}

namespace {

// Moves the cursor past the next `c` (true), or to the end when there is none.
bool skipPast(TextCursor& cur, char c)
{
    const std::size_t at = cur.text.find(c, cur.pos);
    cur.pos = at == std::string_view::npos ? cur.text.size() : at + 1;
    return at != std::string_view::npos;
}

} // namespace

// Plain ASCII separators and a word that begins with an ASCII letter, the
// common case, are taken here; anything else (line breaks, sentence ends,
// brackets, other characters) goes the general way from where this stopped.
[[gnu::always_inline]] inline bool Tokenizer::plainWord(TextCursor& cur, const BracketState& br, std::size_t& start,
                                                        std::size_t& end) const
{
    const TokenizerOptions& o = options_;
    if (regions_ && (o.inBracket || (o.inBraces && br.InBraceState) || (o.ignoreBracket && br.InBracketState)))
        return false;
    const char* const base = cur.text.data();
    const char* const e = base + cur.text.size();
    const char* p = skipBlanks(base + cur.pos, e);
    std::uint8_t cls = 0;
    while (p < e && !((cls = bytes_[static_cast<unsigned char>(*p)]) & (kStart | kWide | kSpecial))) ++p;
    cur.pos = static_cast<std::size_t>(p - base);
    if (p == e || !(cls & kStart)) return false;
    const char* q = asciiWordEnd(p + 1, e);
    start = cur.pos;
    end = static_cast<std::size_t>(q - base);
    // A character beyond ASCII, or an extra character before one, may go on with the word.
    if (q < e && (bytes_[static_cast<unsigned char>(*q)] & (kWide | kCont))) end = wordEnd(cur.text, end);
    cur.pos = end;
    return true;
}

std::string_view Tokenizer::next(TextCursor& cur, BracketState& br, TokenizerState* counters, bool lookahead) const
{
    const TokenizerOptions& o = options_;
    std::size_t start = 0;
    std::size_t end = 0;
    if (plainWord(cur, br, start, end)) return cur.text.substr(start, end - start);
    if (!o.inBracket && !o.ignoreBracket && !o.inBraces) { // no region is skipped: any other text
        skipSeparators(cur, br, counters);
        if (cur.atEnd()) return {};
        start = cur.pos;
        cur.pos = wordEnd(cur.text, start); // a word character stopped the separators
        return cur.text.substr(start, cur.pos - start);
    }
    while (!cur.atEnd()) {
        if (o.inBracket && !br.InBracketState) {
            if (skipPast(cur, '[')) br.InBracketState = true;
            if (cur.atEnd()) break;
        }
        skipSeparators(cur, br, counters);
        const auto skipBraces = [&] {
            // An unclosed region carries its state into the next field.
            if (o.inBraces && br.InBraceState && skipPast(cur, '}')) br.InBraceState = false;
        };
        const auto skipBrackets = [&] {
            if (o.ignoreBracket && br.InBracketState && skipPast(cur, ']')) br.InBracketState = false;
        };
        if (lookahead) {
            skipBrackets();
            skipBraces();
        } else {
            skipBraces();
            skipBrackets();
        }
        if (cur.atEnd()) break;

        const std::size_t start = cur.pos;
        const std::size_t end = wordEnd(cur.text, start);
        if (end == start) continue; // a skipped region ended just before a separator
        cur.pos = end;
        // Only-within-brackets mode takes no word outside the brackets nor in
        // braces inside them; such a run is passed over.
        if (o.inBracket && !(br.InBracketState && !br.InBraceState)) continue;
        return cur.text.substr(start, end - start);
    }
    return {};
}

// A separator that changes the counters or the bracket states, at `at` in
// `text`, as skipSeparators() takes it; false (nothing changed) when the
// byte after a sentence end is beyond ASCII: the general way decodes it.
[[gnu::always_inline]] inline bool Tokenizer::plainSpecial(unsigned char b, std::string_view text, std::size_t at,
                                                           TokenizerState& state)
{
    switch (b) {
    case '\r': ++state.ParagraphNo; break;
    case '\n': // a line feed ends a line unless it completes CR LF
        if (at == 0 || text[at - 1] != '\r') ++state.ParagraphNo;
        break;
    case '.':
    case '!':
    case '?':
        if (at + 1 >= text.size()) {
            ++state.SentenceNo;
        } else {
            const auto next = static_cast<unsigned char>(text[at + 1]);
            if (next >= 0x80) return false;
            if (next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '\f' || next == '\v')
                ++state.SentenceNo;
        }
        break;
    case '/': ++state.SectionNo; break;
    case '[': state.brackets.InBracketState = true; break;
    case ']': state.brackets.InBracketState = false; break;
    case '{': state.brackets.InBraceState = true; break;
    case '}': state.brackets.InBraceState = false; break;
    default: break;
    }
    return true;
}

[[gnu::always_inline]] inline std::size_t Tokenizer::plainBlock(TextCursor& cur, TokenizerState& state, WordSpan* out,
                                                                std::size_t max) const
{
#if defined(__SSE2__)
    // The words of the next 64 bytes of ASCII text, found by bit masks. A
    // word begins with a letter (or a digit when numbers are accepted) and
    // goes on over letters, digits and extra characters; extra characters
    // before it are separators. The separators between words are passed
    // over, and those that change the counters or the bracket states (line
    // breaks, sentence ends, slashes, brackets) are taken in order. The
    // cursor stands after a word or separator (never inside a word), so a
    // letter at the block's first byte begins a word. The block ends at its
    // first byte beyond ASCII, and before a word that goes on past the block
    // or up to that byte: from there the general way goes on.
    const std::size_t pos = cur.pos;
    const std::size_t size = cur.text.size();
    if (regions_ || !blocks_ || pos >= size) return 0;
    const std::size_t rest = size - pos;
    const char* p = cur.text.data() + pos;
    alignas(16) char tail[64];
    if (rest < 64) { // the last bytes, followed by zeros
        std::memset(tail, 0, sizeof tail);
        std::memcpy(tail, p, rest);
        p = tail;
    }
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i a = _mm_set1_epi8('a');
    const __m128i letters = _mm_set1_epi8(static_cast<char>(0x80 + 26));
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i digits = _mm_set1_epi8(static_cast<char>(0x80 + 10));
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i comma = _mm_set1_epi8(',');
    const bool numeric = options_.processNumeric;
    const std::size_t extras = extraCont_.size();
    const std::size_t kept = std::min(extras, extraBytes_.size());
    const auto mask = [](__m128i m0, __m128i m1, __m128i m2, __m128i m3) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m0))) |
               static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m1))) << 16 |
               static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m2))) << 32 |
               static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m3))) << 48;
    };
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    const auto isWord = [&](__m128i x) {
        const __m128i letter = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(_mm_or_si128(x, caseBit), a), flip), letters);
        return numeric ? _mm_or_si128(letter, _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(x, zero), flip), digits))
                       : letter;
    };
    const auto isSeparator = [&](__m128i x) {
        return _mm_or_si128(_mm_cmpeq_epi8(x, blank), _mm_cmpeq_epi8(x, comma));
    };
    std::uint64_t word =
        mask(isWord(x0), isWord(x1), isWord(x2), isWord(x3)); // letters, and digits when numbers are accepted
    std::uint64_t separator =
        mask(isSeparator(x0), isSeparator(x1), isSeparator(x2), isSeparator(x3)); // blanks and commas
    std::uint64_t wide = mask(x0, x1, x2, x3);                                    // bytes beyond ASCII
    std::uint64_t extra = 0; // the extra characters that go on with a word
    if (extras) {
        __m128i e0 = _mm_setzero_si128(), e1 = e0, e2 = e0, e3 = e0;
        for (std::size_t c = 0; c < extras; ++c) {
            const __m128i v = c < kept ? _mm_load_si128(reinterpret_cast<const __m128i*>(extraBytes_[c].data()))
                                       : _mm_set1_epi8(extraCont_[c]);
            e0 = _mm_or_si128(e0, _mm_cmpeq_epi8(x0, v));
            e1 = _mm_or_si128(e1, _mm_cmpeq_epi8(x1, v));
            e2 = _mm_or_si128(e2, _mm_cmpeq_epi8(x2, v));
            e3 = _mm_or_si128(e3, _mm_cmpeq_epi8(x3, v));
        }
        extra = mask(e0, e1, e2, e3);
    }
    if (rest < 64) wide &= (std::uint64_t{1} << rest) - 1;
    // Bytes [0, stop) are looked at.
    const unsigned stop =
        wide ? static_cast<unsigned>(__builtin_ctzll(wide)) : static_cast<unsigned>(std::min<std::size_t>(rest, 64));
    const std::uint64_t seen = stop == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << stop) - 1;
    word &= seen;
    extra &= seen & ~word;
    // The extra characters inside words: each between two letters.
    const std::uint64_t inner = extra & (word << 1) & (word >> 1);
    std::uint64_t starts = word & ~(word << 1) & ~(inner << 1);
    const std::uint64_t ends = ~(word | inner) & ((word | inner) << 1); // the byte after a word (at most `stop`)
    // A word that reaches a byte beyond ASCII, or an extra character before
    // one or before the next block, may go on: it is taken the general way,
    // and so are the words after it.
    const std::uint64_t last = seen & ~(seen >> 1); // the last byte looked at
    const std::uint64_t goesOn = (ends & wide & ~seen & (seen + 1)) | (stop < rest ? ends & extra & last : 0);
    std::uint64_t whole = goesOn ? ends & (goesOn - 1) : ends;
    std::uint64_t others = ~(word | inner | separator) & seen;
    // The counters and states in a local: the words' stores leave it be.
    TokenizerState st = state;
    std::size_t done = 0; // bytes of the block taken
    std::size_t n = 0;
    // Where the first of the other separators stands (64: none is left).
    unsigned firstOther = others ? static_cast<unsigned>(__builtin_ctzll(others)) : 64;
    // A word's bracket states and counters, stored after its place in one
    // go: put together in a register (loaded from a struct just written
    // field by field, they would wait for those stores).
    static_assert(sizeof(WordSpan) == 24 && offsetof(WordSpan, brackets) == 8 &&
                  offsetof(WordSpan, ParagraphNo) == 12 && offsetof(WordSpan, SentenceNo) == 16 &&
                  offsetof(WordSpan, SectionNo) == 20 && sizeof(BracketState) == 2);
    const auto counters = [](const TokenizerState& t) {
        const int brackets = static_cast<int>(t.brackets.InBracketState) | static_cast<int>(t.brackets.InBraceState)
                                                                               << 8;
        return _mm_set_epi32(t.SectionNo, t.SentenceNo, t.ParagraphNo, brackets);
    };
    __m128i after = counters(st);
    for (; whole && n < max; ++n, starts &= starts - 1, whole &= whole - 1) {
        const auto s = static_cast<unsigned>(__builtin_ctzll(starts));
        const auto e = static_cast<unsigned>(__builtin_ctzll(whole));
        if (firstOther < s) [[unlikely]] {
            // Separators other than blanks and commas before the word.
            for (; others && static_cast<unsigned>(__builtin_ctzll(others)) < s; others &= others - 1) {
                const auto o = static_cast<unsigned>(__builtin_ctzll(others));
                const auto b = static_cast<unsigned char>(p[o]);
                if (!(bytes_[b] & kSpecial)) continue;
                if (!plainSpecial(b, cur.text, pos + o, st)) {
                    whole = 0; // the general way from here
                    break;
                }
                done = o + 1;
            }
            if (!whole) break;
            firstOther = others ? static_cast<unsigned>(__builtin_ctzll(others)) : 64;
            after = counters(st);
        }
        const std::uint64_t place = static_cast<std::uint32_t>(pos + s) | static_cast<std::uint64_t>(e - s)
                                                                              << 32; // start, then length
        char* const to = reinterpret_cast<char*>(out + n);
        std::memcpy(to, &place, sizeof place);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), after);
        done = e;
    }
    state = st;
    cur.pos = pos + done;
    return n;
#else
    return 0;
#endif
}

std::size_t Tokenizer::NextWords(TextCursor& cursor, TokenizerState& state, WordSpan* out, std::size_t max)
{
    if (cursor.text.size() > UINT32_MAX) return 0;
    std::size_t n = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view w;
    while (n < max) {
        if (const std::size_t taken = plainBlock(cursor, state, out + n, max - n)) {
            n += taken;
            w = cursor.text.substr(out[n - 1].start, out[n - 1].length);
            continue;
        }
        if (plainWord(cursor, state.brackets, start, end)) {
            w = cursor.text.substr(start, end - start);
        } else {
            w = next(cursor, state.brackets, &state, false);
            if (w.empty()) break;
            start = static_cast<std::size_t>(w.data() - cursor.text.data());
        }
        out[n++] = {static_cast<std::uint32_t>(start),
                    static_cast<std::uint32_t>(w.size()),
                    state.brackets,
                    state.ParagraphNo,
                    state.SentenceNo,
                    state.SectionNo};
    }
    rawWord_ = w;
    if (n) lastStart_ = out[n - 1].start;
    return n;
}

bool Tokenizer::NextToken(TextCursor& cursor, TokenizerState& state, std::string_view& word)
{
    word = NextWord(cursor, state);
    return !word.empty();
}

std::string_view Tokenizer::NextWord(TextCursor& cursor, TokenizerState& state)
{
    const std::string_view w = next(cursor, state.brackets, &state, false);
    rawWord_ = w;
    if (w.empty()) return w;
    lastStart_ = cursor.pos - w.size();
    if (!lemmatizer_) return w;
    lemmatizer_->GetStem(w, stem_);
    if (!options_.foldToUpper) return stem_;
    upperCaseInto(stem_, stemFolded_);
    return stemFolded_;
}

bool Tokenizer::NextLookaheadWord(Lookahead& ahead, std::string_view& word) const
{
    word = next(ahead.cursor, ahead.brackets, nullptr, true);
    return !word.empty();
}

namespace {

// The start of the UTF-8 character that ends just before byte `end` (> 0),
// and that character (U+FFFD for a stray byte).
std::size_t charBefore(std::string_view text, std::size_t end, char32_t& cp)
{
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    if (decodeUtf8(text, start, cp) != end - start) {
        cp = 0xFFFD;
        start = end - 1;
    }
    return start;
}

} // namespace

std::pair<std::size_t, std::size_t> Tokenizer::LastWord(std::string_view text, std::size_t end) const
{
    end = std::min(end, text.size());
    char32_t cp;
    while (end > 0) {
        // A word ends with a word character: what follows the last one is passed over.
        while (end > 0) {
            const std::size_t at = charBefore(text, end, cp);
            if (isWordBody(cp)) break;
            end = at;
        }
        if (end == 0) break;
        std::size_t begin = end;
        while (begin > 0) {
            const std::size_t at = charBefore(text, begin, cp);
            if (!isWordBody(cp)) {
                // An extra character stays only between a word character and a letter.
                if (!isJoiner(cp) || at == 0 || !startsWord(text, begin)) break;
                char32_t before;
                charBefore(text, at, before);
                if (!isWordBody(before)) break;
            }
            begin = at;
        }
        // The word begins at its first letter (or digit).
        std::size_t start = begin;
        while (start < end && !startsWord(text, start)) start += decodeUtf8(text, start, cp);
        if (start < end) return {start, end};
        end = begin; // only marks: no word
    }
    return {0, 0};
}

std::string Tokenizer::ReverseWords(std::string_view text) const
{
    std::string result;
    std::size_t end = text.size();
    for (int words = 0; words < 16; ++words) {
        const auto [begin, last] = LastWord(text, end);
        if (begin == last) break;
        result += ' ';
        result.append(text.substr(begin, last - begin));
        end = begin;
    }
    return result;
}

// ---- small text helpers ------------------------------------------------

std::string_view TabField(std::string_view line, int n)
{
    if (n < 1) return {};
    std::size_t start = 0;
    for (int k = 1; k < n; ++k) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) return {};
        start = tab + 1;
    }
    const std::size_t tab = line.find('\t', start);
    return line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
}

int TabLevel(std::string_view line) { return 1 + static_cast<int>(std::count(line.begin(), line.end(), '\t')); }

std::string_view LeftChars(std::string_view s, std::size_t n)
{
    if (s.size() <= n) return s; // every character takes a byte at least
    std::size_t pos = 0;
    for (std::size_t k = 0; k < n && pos < s.size(); ++k) {
        char32_t cp;
        pos += decodeUtf8(s, pos, cp);
    }
    return s.substr(0, pos);
}

std::vector<std::string> SplitWords(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    std::size_t end = text.size();
    while (end > pos && text[end - 1] == ' ') --end;
    if (pos == end) return {std::string()};
    while (pos < end) {
        const std::size_t blank = std::min(text.find(' ', pos), end);
        words.emplace_back(text.substr(pos, blank - pos));
        pos = blank;
        while (pos < end && text[pos] == ' ') ++pos;
    }
    return words;
}

std::string OemToAnsiText(std::string_view oemBytes, std::string_view codePage)
{
    return platform::text::toUtf8(oemBytes, codePage);
}

} // namespace engine
