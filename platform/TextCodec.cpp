#include "platform/TextCodec.h"

#include "platform/Utf8Chars.h"

#include <unicode/ucnv.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>

namespace platform::text {
namespace {

// 0x80..0x9F of cp1252; the other bytes equal their Unicode code point.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t cp) { utf8::append(out, cp); }

// Decodes one UTF-8 sequence at s[i]; returns the length, 0 when invalid.
size_t decodeOne(std::string_view s, size_t i, char32_t& cp)
{
    const size_t len = utf8::decode(s, i, cp);
    return len == 1 && cp == 0xFFFD ? 0 : len;
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

bool isCp1252Name(std::string_view name)
{
    std::string n;
    for (char c : name) if (c != '-' && c != '_' && c != ' ') n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n.empty() || n == "cp1252" || n == "windows1252" || n == "1252";
}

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
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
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
        if (len == 0) { out += replacement; ++i; continue; }
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) { out += static_cast<char>(cp); continue; }
        char mapped = replacement;
        for (size_t k = 0; k < kHigh.size(); ++k)
            if (kHigh[k] == cp) { mapped = static_cast<char>(0x80 + k); break; }
        out += mapped;
    }
    return out;
}

std::string toUtf8(std::string_view bytes, std::string_view codePage)
{
    if (isCp1252Name(codePage)) return cp1252ToUtf8(bytes);
    if (!openConverter(codePage)) return cp1252ToUtf8(bytes);
    std::string out(bytes.size() * 4 + 4, '\0');
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_convert("UTF-8", std::string(codePage).c_str(), out.data(),
                                   static_cast<int32_t>(out.size()), bytes.data(),
                                   static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err)) return cp1252ToUtf8(bytes);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string fromUtf8(std::string_view utf8, std::string_view codePage, char replacement)
{
    if (isCp1252Name(codePage)) return utf8ToCp1252(utf8, replacement);
    auto conv = openConverter(codePage);
    if (!conv) return utf8ToCp1252(utf8, replacement);
    UErrorCode err = U_ZERO_ERROR;
    const char sub[1] = {replacement};
    ucnv_setSubstChars(conv.get(), sub, 1, &err);
    err = U_ZERO_ERROR;
    auto from = openConverter("UTF-8");
    std::string out(utf8.size() * 4 + 4, '\0');
    char* target = out.data();
    const char* source = utf8.data();
    ucnv_convertEx(conv.get(), from.get(), &target, out.data() + out.size(), &source,
                   utf8.data() + utf8.size(), nullptr, nullptr, nullptr, nullptr, true, true, &err);
    if (U_FAILURE(err)) return utf8ToCp1252(utf8, replacement);
    out.resize(static_cast<size_t>(target - out.data()));
    return out;
}

bool isValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) { ++i; continue; }
        char32_t cp = 0;
        size_t len = decodeOne(bytes, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string decodeText(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (isValidUtf8(bytes)) return std::string(bytes);
    return cp1252ToUtf8(bytes);
}

std::optional<std::string> readTextFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return decodeText(bytes);
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string joinLinesCrLf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines) { out += l; out += "\r\n"; }
    return out;
}

} // namespace platform::text
