/*
 * Converts between byte encodings and the program's UTF-8 text, with cp1252 as a built-in table
 * and ICU converters for other code pages. The plain converters (toUtf8, fromUtf8, validUtf8) do
 * not fail: an unknown code page or an ICU error falls back to cp1252, and invalid bytes become a
 * replacement. The file readers fill a DecodedText through decodeUtf8, decodeUtf16 or
 * decodeSingleByte, each walking the bytes with a TextPosition so that every stray carries the
 * line and column where it was met. decodeTextDetecting and decodeText choose the encoding from a
 * byte-order mark or from what the bytes hold, while decodeTextAs takes it by name.
 */
#include "platform/TextCodec.h"

#include "platform/Utf8Chars.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace platform::text {
namespace {

// 0x80..0x9F of cp1252; the other bytes equal their Unicode code point.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t cp) { utf8::append(out, cp); }

// Decodes one UTF-8 sequence at s[i]; returns the length, 0 when invalid.
size_t decodeOne(std::string_view s, size_t i, char32_t& cp)
{
    const size_t len = utf8::decode(s, i, cp);
    // utf8::decode reports an invalid byte as length 1 with U+FFFD, while a real U+FFFD in the
    // text is three bytes long, so only the invalid case becomes 0 here.
    return len == 1 && cp == 0xFFFD ? 0 : len;
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// A code page's name without case, "-", "_" or blanks ("windows1252").
std::string nameKey(std::string_view name)
{
    std::string n;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ') n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

// An empty name counts as cp1252, so toUtf8 and fromUtf8 given no code page use the built-in table
// without ICU.
bool isCp1252Name(std::string_view name)
{
    const std::string n = nameKey(name);
    return n.empty() || n == "cp1252" || n == "windows1252" || n == "1252";
}

// Null when ICU does not know the name; the converter is closed when the pointer goes.
ConverterPtr openConverter(std::string_view codePage)
{
    UErrorCode err = U_ZERO_ERROR;
    ConverterPtr conv(ucnv_open(std::string(codePage).c_str(), &err));
    if (U_FAILURE(err)) return nullptr;
    return conv;
}

} // namespace

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Bytes below 0x80 stay one byte and the others grow to two or three, so the extra eighth is
    // only a first guess at the growth.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes 0x80..0x9F go through kHigh; 0xA0..0xFF are their own code point, written as two
        // UTF-8 bytes, e.g. 0xE9 becomes C3 A9.
        if (b < 0x80) out += ch;
        else if (b < 0xA0) appendUtf8(out, kHigh[b - 0x80]);
        else appendUtf8(out, b);
    }
    return out;
}

std::string utf8ToCp1252(std::string_view utf8, char replacement)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        size_t len = decodeOne(utf8, i, cp);
        // An invalid byte costs one replacement and the walk resumes at the next byte, so a bad
        // lead byte followed by continuation bytes yields a replacement for each of them.
        if (len == 0) {
            out += replacement;
            ++i;
            continue;
        }
        i += len;
        // Code points that are one byte in cp1252 are written as that byte; the C1 controls
        // 0x80..0x9F fall through to the table search, which keeps only those kHigh holds as
        // themselves.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = replacement;
        // A linear search of the 32 entries; the index k found gives the byte 0x80 + k, and
        // anything not found stays the replacement.
        for (size_t k = 0; k < kHigh.size(); ++k)
            if (kHigh[k] == cp) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        out += mapped;
    }
    return out;
}

std::string toUtf8(std::string_view bytes, std::string_view codePage)
{
    // cp1252 and UTF-8 names are handled without ICU; for other names the converter opened below
    // is only a probe, closed at once, and an unknown name falls back to cp1252.
    if (isCp1252Name(codePage)) return cp1252ToUtf8(bytes);
    if (isUtf8Name(codePage)) return validUtf8(bytes);
    if (!openConverter(codePage)) return cp1252ToUtf8(bytes);
    // The buffer allows four UTF-8 bytes per input byte plus four; any ICU error, an overflow
    // included, returns the cp1252 reading instead.
    std::string out(bytes.size() * 4 + 4, '\0');
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_convert("UTF-8", std::string(codePage).c_str(), out.data(), static_cast<int32_t>(out.size()),
                                   bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err)) return cp1252ToUtf8(bytes);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string fromUtf8(std::string_view utf8, std::string_view codePage, char replacement)
{
    if (isCp1252Name(codePage)) return utf8ToCp1252(utf8, replacement);
    // In UTF-8 the replacement is a single byte, so each invalid byte becomes that one character
    // rather than U+FFFD.
    if (isUtf8Name(codePage)) return validUtf8(utf8, std::string_view(&replacement, 1));
    auto conv = openConverter(codePage);
    if (!conv) return utf8ToCp1252(utf8, replacement);
    UErrorCode err = U_ZERO_ERROR;
    const char sub[1] = {replacement};
    // ICU's substitute for characters the code page lacks becomes `replacement`; err is reset
    // afterwards because ICU calls do nothing when handed a failure code, and a rejected
    // substitute must not stop the conversion.
    ucnv_setSubstChars(conv.get(), sub, 1, &err);
    err = U_ZERO_ERROR;
    // ucnv_convertEx needs a source converter as well; reset and flush are both true so the whole
    // input is converted in one call and nothing stays buffered.
    auto from = openConverter("UTF-8");
    std::string out(utf8.size() * 4 + 4, '\0');
    char* target = out.data();
    const char* source = utf8.data();
    ucnv_convertEx(conv.get(), from.get(), &target, out.data() + out.size(), &source, utf8.data() + utf8.size(),
                   nullptr, nullptr, nullptr, nullptr, true, true, &err);
    // On any failure the text is written with the cp1252 writer instead.
    if (U_FAILURE(err)) return utf8ToCp1252(utf8, replacement);
    // target was advanced past the last byte written, so its distance from the start is the
    // length.
    out.resize(static_cast<size_t>(target - out.data()));
    return out;
}

bool isUtf8Name(std::string_view codePage)
{
    const std::string n = nameKey(codePage);
    // Only names that reduce to "utf8" count, e.g. "UTF-8", "utf_8" or "Utf 8".
    return n == "utf8";
}

bool isValidUtf8(std::string_view bytes)
{
    // The rules of utf8::decode (no overlong forms, no surrogates, nothing
    // above U+10FFFF), written out for speed: every memo of a UTF-8 table is
    // checked before it is counted.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    // A continuation byte has the bits 10xxxxxx.
    const auto follows = [&](size_t k) { return (p[k] & 0xC0) == 0x80; };
    for (size_t i = 0; i < size;) {
        if (p[i] < 0x80) {
            // Runs of ASCII eight bytes at a time: the blanks and punctuation of any text.
            ++i;
            // After the first ASCII byte, whole eight-byte words are skipped while none of their
            // bytes has the top bit set; the first word that has one drops back to the checks byte
            // by byte.
            while (i + 8 <= size) {
                std::uint64_t w;
                std::memcpy(&w, p + i, 8);
                if (w & 0x8080808080808080ULL) break;
                i += 8;
            }
            continue;
        }
        const unsigned char b = p[i];
        // Leads C0 and C1 could only encode overlong forms of ASCII, so two-byte leads start at
        // C2.
        if (b >= 0xC2 && b <= 0xDF) {
            // i + 1 >= size means the sequence would run past the end.
            if (i + 1 >= size || !follows(i + 1)) return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (i + 2 >= size || !follows(i + 1) || !follows(i + 2)) return false;
            // E0 with a second byte below A0 is an overlong form; ED with A0 or above encodes
            // U+D800..U+DFFF, e.g. ED A0 80 is U+D800.
            if ((b == 0xE0 && p[i + 1] < 0xA0) || (b == 0xED && p[i + 1] >= 0xA0)) return false;
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (i + 3 >= size || !follows(i + 1) || !follows(i + 2) || !follows(i + 3)) return false;
            // F0 with a second byte below 90 is overlong; F4 with 90 or above lies beyond
            // U+10FFFF.
            if ((b == 0xF0 && p[i + 1] < 0x90) || (b == 0xF4 && p[i + 1] >= 0x90)) return false;
            i += 4;
        } else {
            // A continuation byte in lead position, C0, C1 or F5..FF.
            return false;
        }
    }
    return true;
}

std::string validUtf8(std::string_view bytes, std::string_view replacement)
{
    // Valid input is copied whole, without the walk character by character.
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        // Each invalid byte gets one replacement; valid sequences are copied byte for byte.
        const size_t len = decodeOne(bytes, i, cp);
        if (len == 0) {
            out += replacement;
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// The place of a stray at a position.
StrayBytes strayAt(const TextPosition& at, std::string_view bytes)
{
    return {at.line(), at.column(), std::string(bytes)};
}

// UTF-8, each byte that is not part of a character read as its cp1252 character.
void decodeUtf8(std::string_view bytes, DecodedText& out)
{
    out.text.reserve(bytes.size());
    TextPosition at;
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        // ASCII bytes skip decoding; decodeOne returns at least 2 for a valid non-ASCII character,
        // so len 1 here means ASCII and 0 means a stray.
        size_t len = static_cast<unsigned char>(bytes[i]) < 0x80 ? 1 : decodeOne(bytes, i, cp);
        if (len == 1) {
            cp = static_cast<unsigned char>(bytes[i]);
            out.text += bytes[i];
        } else if (len > 1) {
            out.utf8Sequences++;
            out.text.append(bytes.substr(i, len));
        } else {
            // A stray byte is kept as its cp1252 character, and that character's code point is
            // decoded back so the column advances by exactly one character.
            len = 1;
            out.strays.push_back(strayAt(at, bytes.substr(i, 1)));
            const std::string c = cp1252ToUtf8(bytes.substr(i, 1));
            utf8::decode(c, 0, cp);
            out.text += c;
        }
        // advance sees each decoded character, so CR LF counts as one line end.
        at.advance(cp);
        i += len;
    }
}

void decodeUtf16(std::string_view bytes, bool bigEndian, DecodedText& out)
{
    out.text.reserve(bytes.size());
    TextPosition at;
    // Reads the 16-bit unit at i in the chosen byte order; callers make sure i + 1 is in range.
    const auto unit = [&](size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? a << 8 | b : b << 8 | a);
    };
    for (size_t i = 0; i < bytes.size();) {
        size_t len = 2;
        char32_t cp = 0xFFFD;
        // A trailing odd byte becomes one stray of one byte, read as U+FFFD.
        if (i + 1 >= bytes.size()) {
            len = 1; // an odd byte at the end
        } else if (const char32_t u = unit(i); u < 0xD800 || u > 0xDFFF) {
            cp = u;
        } else if (u < 0xDC00 && i + 3 < bytes.size()) {
            if (const char32_t low = unit(i + 2); low >= 0xDC00 && low <= 0xDFFF) {
                // E.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                len = 4;
            }
        }
        // A unit that is itself U+FFFD decodes to that character and is no stray; len == 2 is
        // tested first, so unit(i) is never read for the odd final byte.
        if (cp == 0xFFFD && !(len == 2 && unit(i) == 0xFFFD)) out.strays.push_back(strayAt(at, bytes.substr(i, len)));
        appendUtf8(out.text, cp);
        at.advance(cp);
        i += len;
    }
}

// A code page of one byte a character; false when ICU does not know it as one.
bool decodeSingleByte(std::string_view bytes, std::string_view codePage, DecodedText& out)
{
    if (isCp1252Name(codePage)) {
        // cp1252 needs no ICU, and cp1252ToUtf8 gives every byte a character, so no strays are
        // recorded.
        out.text = cp1252ToUtf8(bytes);
        return true;
    }
    auto conv = openConverter(codePage);
    // Multi-byte code pages are refused, since the table below has one entry per byte.
    if (!conv || ucnv_getMaxCharSize(conv.get()) != 1) return false;
    UErrorCode err = U_ZERO_ERROR;
    // The STOP callback makes an unmapped byte an error instead of ICU's substitute, so its table
    // entry can stay empty.
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    std::array<std::string, 256> chars; // empty: no character
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        std::array<UChar, 4> u{};
        err = U_ZERO_ERROR;
        // Reset clears any state left by the previous byte before each byte is converted alone.
        ucnv_reset(conv.get());
        const int32_t n = ucnv_toUChars(conv.get(), u.data(), static_cast<int32_t>(u.size()), &in, 1, &err);
        // Bytes that fail, give more than one UTF-16 unit or give a surrogate are left without a
        // character.
        if (U_FAILURE(err) || n != 1 || (u[0] >= 0xD800 && u[0] <= 0xDFFF)) continue;
        appendUtf8(chars[static_cast<size_t>(b)], u[0]);
    }
    out.text.reserve(bytes.size());
    TextPosition at;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const std::string& c = chars[static_cast<unsigned char>(bytes[i])];
        char32_t cp = 0xFFFD;
        // A byte without a character is a stray, written as U+FFFD.
        if (c.empty()) {
            out.strays.push_back(strayAt(at, bytes.substr(i, 1)));
            appendUtf8(out.text, cp);
        } else {
            utf8::decode(c, 0, cp);
            out.text += c;
        }
        at.advance(cp);
    }
    return true;
}

std::string encodingKey(std::string_view name)
{
    std::string n;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ') n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

bool cp1252Holds(char32_t cp)
{
    // The same set that utf8ToCp1252 writes without using the replacement.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return true;
    return std::find(kHigh.begin(), kHigh.end(), cp) != kHigh.end();
}

} // namespace

namespace {

// Whether a character of two UTF-8 bytes is one that text is likely to hold:
// Latin letters, Greek, Cyrillic, Armenian, Hebrew, Arabic, combining marks.
// The C1 controls, phonetic letters and the scripts from Syriac on are rare,
// while a cp1252 letter followed by cp1252 punctuation makes such pairs
// ("\u00DF\u201C" is DF 93, U+07D3).
bool likelyPair(char32_t cp) { return (cp >= 0xA0 && cp < 0x250) || (cp >= 0x300 && cp < 0x700); }

// Weighs the evidence of bytes without a byte-order mark that hold pairs
// of bytes that are UTF-8 characters: a character of three or four bytes, or
// a pair that is a likely one, makes them UTF-8 (a stray byte among them is
// a fault to report); pairs that are only rare characters are taken for the
// cp1252 letters and punctuation they are there.
bool moreLikeCp1252(std::string_view bytes)
{
    // likely counts characters of three or four bytes and likely pairs; rare counts the other
    // two-byte characters.
    std::size_t likely = 0, rare = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t len = static_cast<unsigned char>(bytes[i]) < 0x80 ? 1 : decodeOne(bytes, i, cp);
        if (len > 2 || (len == 2 && likelyPair(cp))) ++likely;
        else if (len == 2) ++rare;
        // Invalid and ASCII bytes step by one, so a stray byte does not hide the pairs after it.
        i += len > 1 ? len : 1;
    }
    // E.g. C3 A9 decodes to U+00E9, a likely pair, so a single one keeps the bytes UTF-8 however
    // many rare pairs there are; bytes with no pairs at all give false.
    return likely == 0 && rare > 0;
}

} // namespace

DecodedText decodeTextDetecting(std::string_view bytes)
{
    DecodedText out;
    // True for both mark branches; the branch without a mark clears it.
    out.byteOrderMark = true;
    if (bytes.substr(0, 3) == kUtf8Mark) {
        out.encoding = "utf-8";
        decodeUtf8(bytes.substr(3), out);
    } else if (bytes.substr(0, 2) == kUtf16LeMark || bytes.substr(0, 2) == kUtf16BeMark) {
        const bool bigEndian = bytes.substr(0, 2) == kUtf16BeMark;
        out.encoding = bigEndian ? "utf-16be" : "utf-16le";
        decodeUtf16(bytes.substr(2), bigEndian, out);
    } else {
        out.byteOrderMark = false;
        out.encoding = "utf-8";
        // Without a mark the bytes are read as UTF-8 first, and that reading is kept unless the
        // evidence below says cp1252.
        decodeUtf8(bytes, out);
        // cp1252 when there are strays but not one multi-byte character, or when only rare pairs
        // are found; the new result has no strays, since every byte has a cp1252 character, but
        // keeps the count of sequences.
        if ((out.utf8Sequences == 0 && !out.strays.empty()) || moreLikeCp1252(bytes))
            out = {cp1252ToUtf8(bytes), "cp1252", false, {}, out.utf8Sequences};
    }
    return out;
}

std::optional<DecodedText> decodeTextAs(std::string_view bytes, std::string_view encoding)
{
    DecodedText out;
    // Names are compared without case, "-", "_" or blanks, so "UTF-16LE" and "utf16le" match.
    const std::string key = encodingKey(encoding);
    // Sets byteOrderMark and skips the mark only when the bytes begin with it.
    const auto dropMark = [&](std::string_view mark) {
        out.byteOrderMark = bytes.substr(0, mark.size()) == mark;
        if (out.byteOrderMark) bytes.remove_prefix(mark.size());
    };
    if (key == "utf8") {
        out.encoding = "utf-8";
        dropMark(kUtf8Mark);
        decodeUtf8(bytes, out);
    } else if (key == "utf16" || key == "utf16le" || key == "utf16be") {
        bool bigEndian = key == "utf16be";
        // Plain "utf16" is little-endian unless the bytes begin with FE FF.
        if (key == "utf16" && bytes.substr(0, 2) == kUtf16BeMark) bigEndian = true;
        out.encoding = bigEndian ? "utf-16be" : "utf-16le";
        dropMark(bigEndian ? kUtf16BeMark : kUtf16LeMark);
        decodeUtf16(bytes, bigEndian, out);
    } else {
        out.encoding = std::string(encoding);
        // An empty name, or one that is not a single-byte code page, gives nullopt; encoding keeps
        // the name as it was given.
        if (key.empty() || !decodeSingleByte(bytes, encoding, out)) return std::nullopt;
    }
    return out;
}

std::vector<Unstorable> charactersNotIn(std::string_view utf8, std::string_view codePage)
{
    std::vector<Unstorable> lost;
    if (isUtf8Name(codePage)) return lost; // every character
    if (isCp1252Name(codePage)) {
        // index counts characters, not bytes: in "aé→" the arrow U+2192 has index 2 and is the one
        // lost.
        size_t index = 0;
        for (size_t i = 0; i < utf8.size(); ++index) {
            char32_t cp = 0;
            i += utf8::decode(utf8, i, cp);
            if (!cp1252Holds(cp)) lost.push_back({index, cp});
        }
        return lost;
    }
    // Another code page: the characters that do not come back unchanged from it.
    const std::string back = toUtf8(fromUtf8(utf8, codePage, '\x1A'), codePage);
    // 0x1A stands for lost characters in the code page, and back is walked in step with the input,
    // so a character that does not come back unchanged differs; when back ends early, kept stays 0
    // and every character left counts as lost.
    size_t index = 0;
    for (size_t i = 0, j = 0; i < utf8.size(); ++index) {
        char32_t cp = 0, kept = 0;
        i += utf8::decode(utf8, i, cp);
        j += j < back.size() ? utf8::decode(back, j, kept) : 0;
        if (cp != kept) lost.push_back({index, cp});
    }
    return lost;
}

std::string decodeText(std::string_view bytes)
{
    const bool utf8Mark = bytes.substr(0, 3) == kUtf8Mark;
    const std::string_view rest = utf8Mark ? bytes.substr(3) : bytes;
    const bool utf16Mark = !utf8Mark && (bytes.substr(0, 2) == kUtf16LeMark || bytes.substr(0, 2) == kUtf16BeMark);
    // A UTF-16 mark goes through decodeTextDetecting, and only its text is kept.
    if (utf16Mark) return decodeTextDetecting(bytes).text;
    // A UTF-8 mark is dropped before the check, and valid text is returned as it is.
    if (isValidUtf8(rest)) return std::string(rest);
    // Not UTF-8 throughout: the whole file is cp1252, as the program's own
    // writers of such files write it back (a mixed reading would not come
    // back the same). The import, which can report, decides on evidence.
    return cp1252ToUtf8(rest);
}

std::optional<std::string> readTextFile(const std::filesystem::path& file)
{
    // Binary mode, so CR LF and any byte-order mark reach decodeText unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only a failed read (badbit) makes the file unreadable; an empty file reads as empty text.
    if (in.bad()) return std::nullopt;
    return decodeText(bytes);
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // E.g. "a\r\nb\rc\n" gives "a", "b", "c", and "a\n\nb" gives "a", "", "b".
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF ends a single line, so its LF is skipped.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Text after the last line ending is a line of its own; an empty text gives no lines.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string joinLinesCrLf(const std::vector<std::string>& lines)
{
    std::string out;
    // Every line, the last included, ends with CR LF; no lines give an empty string.
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

} // namespace platform::text
