#include "foundation/WordFold.h"

#include "platform/Utf8Chars.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace foundation {

namespace {

enum class Mapping { Upper, Keep, Lower };

unsigned classOf(char32_t c)
{
    if (c == 0x02BC) return 0; // an apostrophe
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return ((mask & U_GC_L_MASK) ? kWordLetter : 0u) | ((mask & U_GC_ND_MASK) ? kWordDigit : 0u) |
           ((mask & (U_GC_MN_MASK | U_GC_MC_MASK)) ? kWordMark : 0u);
}

// The characters of two bytes in UTF-8 (Latin, Greek, Cyrillic, Hebrew,
// Arabic...) are looked up here rather than in ICU's tries.
constexpr char32_t kTabled = kWordClassTableSize;

struct Tables {
    std::array<std::uint8_t, kTabled> wordClass{};
    std::array<char32_t, kTabled> upper{};
    // In normal form C, and composed with no character before it: the normal
    // form of a text is the same before such a character and from it on.
    std::array<bool, kTabled> starter{};
};

const Tables& tables()
{
    static const Tables t = [] {
        Tables made;
        UErrorCode err = U_ZERO_ERROR;
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
        for (char32_t c = 0; c < kTabled; ++c) {
            made.wordClass[c] = static_cast<std::uint8_t>(classOf(c));
            made.upper[c] = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
            made.starter[c] = c < 0x300 || (U_SUCCESS(err) && nfc->hasBoundaryBefore(static_cast<UChar32>(c)));
        }
        return made;
    }();
    return t;
}

struct CaseMapCloser {
    void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

UCaseMap* rootCaseMap()
{
    thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode err = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, CaseMapCloser>(ucasemap_open("", 0, &err));
    }();
    return map.get();
}

// Lower-cases a run of non-ASCII text through ICU, appending at out[pos...].
void lowerWithIcu(std::string_view s, std::string& out, std::size_t& pos)
{
    std::size_t room = s.size() * 3 + 16;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (out.size() < pos + room) out.resize(pos + room);
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n = ucasemap_utf8ToLower(rootCaseMap(), out.data() + pos, static_cast<int32_t>(room), s.data(),
                                               static_cast<int32_t>(s.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            room = static_cast<std::size_t>(n);
            continue;
        }
        if (U_FAILURE(err)) break;
        pos += static_cast<std::size_t>(n);
        return;
    }
    if (out.size() < pos + s.size()) out.resize(pos + s.size());
    std::memcpy(out.data() + pos, s.data(), s.size()); // unmappable: kept as it is
    pos += s.size();
}

// Writes `cp` as UTF-8 at `to`; returns the number of bytes (1 to 4).
std::size_t encodeUtf8(char32_t cp, char* to)
{
    if (cp < 0x80) {
        to[0] = static_cast<char>(cp);
        return 1;
    }
    const std::size_t n = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    for (std::size_t k = n - 1; k > 0; --k, cp >>= 6) to[k] = static_cast<char>(0x80 | (cp & 0x3F));
    to[0] = static_cast<char>((n == 2 ? 0xC0 : n == 3 ? 0xE0 : 0xF0) | cp);
    return n;
}

// Folds a run of non-ASCII text one character at a time: the typographic
// apostrophes become "'", and when upper-casing every character becomes its
// simple upper case (one character, so "ß" stays "ß" and a word keeps the
// same number of characters); appends at out[pos...]. Invalid bytes are kept
// as they are.
void foldRun(std::string_view s, std::string& out, std::size_t& pos, bool upper)
{
    const Tables& t = tables();
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        const std::size_t len = platform::utf8::decode(s, i, cp);
        char32_t to = cp;
        if (isTypographicApostrophe(cp)) to = '\'';
        else if (upper) to = cp < kTabled ? t.upper[cp] : static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp)));
        if (out.size() < pos + 4) out.resize(pos + (s.size() - i) + 16);
        char* o = out.data() + pos;
        if (to == cp || cp == 0xFFFD) {
            for (std::size_t k = 0; k < len; ++k) o[k] = s[i + k];
            pos += len;
        } else {
            pos += encodeUtf8(to, o);
        }
        i += len;
    }
}

// ASCII and the accented letters of Latin-1 are mapped here; the rest of
// Unicode a run of non-ASCII text at a time.
void mapText(std::string_view s, std::string& out, Mapping mapping)
{
    const bool upper = mapping == Mapping::Upper;
    const bool keep = mapping == Mapping::Keep;
    const std::size_t n = s.size();
    out.resize(n);
    std::size_t pos = 0;
    std::size_t i = 0;
    const char from = upper ? 'a' : 'A';
    const char delta = upper ? 'A' - 'a' : 'a' - 'A';
    while (i < n) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (out.size() < pos + (n - i)) out.resize(pos + (n - i) + 16);
            char* o = out.data() + pos;
            std::size_t end = i;
#if defined(__SSE2__)
            // 64 bytes at a time while they are all ASCII, then 16. Bytes
            // below 0x80 compare alike signed and unsigned.
            if (!keep) {
                const __m128i before = _mm_set1_epi8(static_cast<char>(from - 1));
                const __m128i after = _mm_set1_epi8(static_cast<char>(from + 26));
                const __m128i shift = _mm_set1_epi8(0x20);
                const auto map = [&](__m128i x) {
                    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(x, before), _mm_cmplt_epi8(x, after));
                    const __m128i d = _mm_and_si128(letter, shift);
                    return upper ? _mm_sub_epi8(x, d) : _mm_add_epi8(x, d);
                };
                for (; end + 64 <= n; end += 64, o += 64) {
                    const auto* p = reinterpret_cast<const __m128i*>(s.data() + end);
                    const __m128i x0 = _mm_loadu_si128(p);
                    const __m128i x1 = _mm_loadu_si128(p + 1);
                    const __m128i x2 = _mm_loadu_si128(p + 2);
                    const __m128i x3 = _mm_loadu_si128(p + 3);
                    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(x0, x1), _mm_or_si128(x2, x3))) != 0) break;
                    auto* q = reinterpret_cast<__m128i*>(o);
                    _mm_storeu_si128(q, map(x0));
                    _mm_storeu_si128(q + 1, map(x1));
                    _mm_storeu_si128(q + 2, map(x2));
                    _mm_storeu_si128(q + 3, map(x3));
                }
                for (; end + 16 <= n; end += 16, o += 16) {
                    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + end));
                    if (_mm_movemask_epi8(x) != 0) break;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), map(x));
                }
            }
            const std::size_t vectored = end;
#else
            const std::size_t vectored = i;
#endif
            while (end < n && static_cast<unsigned char>(s[end]) < 0x80) ++end;
            if (keep) {
                std::memcpy(o, s.data() + vectored, end - vectored);
            } else {
                for (std::size_t k = vectored; k < end; ++k) {
                    const char c = s[k];
                    *o++ = (static_cast<unsigned char>(c - from) < 26) ? static_cast<char>(c + delta) : c;
                }
            }
            pos += end - i;
            i = end;
            continue;
        }
        if (b == 0xC3 && i + 1 < n) { // U+00C0..U+00FF
            const auto t = static_cast<unsigned char>(s[i + 1]);
            const bool lowerLetter = t >= 0xA0 && t <= 0xBE && t != 0xB7; // à..þ without ÷
            const bool upperLetter = t >= 0x80 && t <= 0x9E && t != 0x97; // À..Þ without ×
            if (lowerLetter || upperLetter) {
                if (out.size() < pos + 2) out.resize(pos + (n - i) + 16);
                out[pos++] = static_cast<char>(0xC3);
                out[pos++] = static_cast<char>(upper  ? (lowerLetter ? t - 0x20 : t)
                                               : keep ? t
                                                      : (upperLetter ? t + 0x20 : t));
                i += 2;
                continue;
            }
        }
        std::size_t end = i + 1;
        while (end < n && static_cast<unsigned char>(s[end]) >= 0x80) ++end;
        if (mapping == Mapping::Lower) lowerWithIcu(s.substr(i, end - i), out, pos);
        else foldRun(s.substr(i, end - i), out, pos, upper);
        i = end;
    }
    out.resize(pos);
}

// The first byte at `from` or after that is 0xCC or above, or the size.
std::size_t firstLeadFromU0300(std::string_view s, std::size_t from)
{
    std::size_t i = from;
#if defined(__SSE2__)
    // Unsigned order compared as signed: 0xCC and above, flipped, are above 0x4B.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i below = _mm_set1_epi8(0x4B);
    for (; i + 16 <= s.size(); i += 16) {
        const __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)), flip);
        if (const int m = _mm_movemask_epi8(_mm_cmpgt_epi8(x, below)))
            return i + static_cast<std::size_t>(__builtin_ctz(m));
    }
#endif
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0xCC) ++i;
    return i;
}

// `s` in normalisation form C: `s` itself when it is so already (ASCII text
// always is), else its normal form, kept in `buffer`.
std::string_view composed(std::string_view s, std::string& buffer)
{
    // Below U+0300 every character is in normal form and combines with no
    // character before it: only the text from the character before the first
    // other one (lead byte 0xCC or above) may change. Characters of two bytes
    // that are starters are passed over as well.
    const Tables& t = tables();
    std::size_t first = 0;
    for (;;) {
        first = firstLeadFromU0300(s, first);
        if (first == s.size()) return s;
        const auto lead = static_cast<unsigned char>(s[first]);
        if (lead >= 0xE0 || first + 1 == s.size() || (static_cast<unsigned char>(s[first + 1]) & 0xC0) != 0x80) break;
        const char32_t c =
            (static_cast<char32_t>(lead & 0x1F) << 6) | (static_cast<unsigned char>(s[first + 1]) & 0x3F);
        if (!t.starter[c]) break;
        first += 2;
    }
    std::size_t from = first;
    if (from > 0) {
        --from;
        while (from > 0 && first - from < 4 && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) --from;
    }
    const std::string_view rest = s.substr(from);
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
    if (U_FAILURE(err) || rest.size() > INT32_MAX) return s;
    const icu::StringPiece piece(rest.data(), static_cast<int32_t>(rest.size()));
    if (nfc->isNormalizedUTF8(piece, err) || U_FAILURE(err)) return s;
    buffer.assign(s.substr(0, from));
    icu::StringByteSink<std::string> sink(&buffer, static_cast<int32_t>(rest.size()));
    err = U_ZERO_ERROR;
    nfc->normalizeUTF8(0, piece, sink, nullptr, err); // invalid bytes are copied as they are
    return U_FAILURE(err) ? s : std::string_view(buffer);
}

} // namespace

void foldWordInto(std::string_view s, bool upperCase, std::string& out)
{
    thread_local std::string normal;
    mapText(composed(s, normal), out, upperCase ? Mapping::Upper : Mapping::Keep);
}

std::string foldWord(std::string_view s, bool upperCase)
{
    std::string out;
    foldWordInto(s, upperCase, out);
    return out;
}

std::string_view foldText(std::string_view s, bool upperCase, std::string& buffer)
{
    if (!upperCase && platform::utf8::isAscii(s)) return s;
    foldWordInto(s, upperCase, buffer);
    return buffer;
}

void lowerCaseInto(std::string_view s, std::string& out) { mapText(s, out, Mapping::Lower); }

std::string lowerCase(std::string_view s)
{
    std::string out;
    mapText(s, out, Mapping::Lower);
    return out;
}

const std::uint8_t* wordClassTable() { return tables().wordClass.data(); }

unsigned wordClass(char32_t c)
{
    if (c < kTabled) return tables().wordClass[c];
    return classOf(c);
}

} // namespace foundation
