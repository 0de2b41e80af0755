/*
 * Date, text and number helpers for the xBase evaluator. Dates are held as Julian day numbers in
 * doubles, with 0 as the empty date. julianDay and calendarDate convert in both directions, and
 * every text form of a date (DTOS, DTOC, free text) goes through them, so an invalid date comes
 * out as 0 or as a blank text. Strings are UTF-8, and character positions are found by skipping
 * continuation bytes, so slicing valid input never splits a code point. repeat and appendCapped
 * stop strings at kMaxStringBytes, and numbers are rounded half away from zero before STR-style
 * formatting.
 */
#include "platform/XBaseText.h"

#include "platform/XBaseExpr.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace platform::xbase {

// Converts a Gregorian date to a Julian day number with integer arithmetic on a year that starts
// in March: a is 1 for January and February, which moves them to the end of the year before.
// Example: year 2000, month 1, day 1 gives a = 1, y = 6799, m = 10 and jd = 1 + 306 + 2481635 +
// 1699 - 67 + 16 - 32045 = 2451545.
double julianDay(int year, int month, int day)
{
    // Parts out of range give 0, the empty date. Allowing any day up to 31 is only a first filter;
    // the round trip below catches the rest.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    const long a = (14 - month) / 12;
    const long y = year + 4800 - a;
    const long m = month + 12 * a - 3;
    const long jd = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    int cy = 0, cm = 0, cd = 0;
    // Rejects 31 April, 29 February of a common year and the like.
    if (!calendarDate(static_cast<double>(jd), cy, cm, cd) || cm != month || cd != day) return 0;
    return static_cast<double>(jd);
}

// Reverses julianDay. b counts 400-year cycles, d counts 4-year cycles and e counts days within
// the March-based year, from which m is the month with 0 for March. Returns false outside the
// years 1 to 9999 and leaves the outputs untouched in that case.
bool calendarDate(double jdn, int& year, int& month, int& day)
{
    // The range test is written negated so that NaN fails it as well.
    if (!(jdn >= 1721426 && jdn <= 5373484)) // 0001-01-01 .. 9999-12-31
        return false;
    // A fractional day number is truncated toward zero.
    const long a = static_cast<long>(jdn) + 32044;
    const long b = (4 * a + 3) / 146097;
    const long c = a - 146097 * b / 4;
    const long d = (4 * c + 3) / 1461;
    const long e = c - 1461 * d / 4;
    const long m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    // m / 10 is 1 only for m = 10 or 11, which turns them into months 1 and 2 and adds one to the
    // year.
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
    return true;
}

// Gives "YYYYMMDD", or eight blanks for 0 or for any day number outside the supported years.
std::string dateToDtos(double jdn)
{
    int y = 0, m = 0, d = 0;
    if (!calendarDate(jdn, y, m, d)) return std::string(8, ' ');
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

namespace {

// Accepts 1 to 4 ASCII digits and nothing else: no sign, no blanks and no empty part. The result
// is at most 9999, so out cannot overflow.
bool readDigits(std::string_view s, int& out)
{
    if (s.empty() || s.size() > 4) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

} // namespace

// Requires exactly eight digits. A text such as month 02 with day 30 passes the digit checks, but
// julianDay rejects it and the result is 0.
double dateFromDtos(std::string_view text)
{
    int y = 0, m = 0, d = 0;
    if (text.size() != 8 || !readDigits(text.substr(0, 4), y) || !readDigits(text.substr(4, 2), m) ||
        !readDigits(text.substr(6, 2), d))
        return 0;
    return julianDay(y, m, d);
}

} // namespace platform::xbase

namespace platform::xbase::detail {

namespace {

// A UTF-8 continuation byte has the form 10xxxxxx. Every other byte starts a character, which is
// how the functions below count characters.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// Counts the lead bytes. An invalid sequence still counts one character for each byte that is not
// a continuation byte.
std::size_t charCount(std::string_view s)
{
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !isContinuation(c); }));
}

// Walks the lead bytes and counts index down to zero. When the string has no more than index
// characters the result is s.size(), so callers can slice with it without checking the range.
std::size_t byteOffset(std::string_view s, std::size_t index)
{
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        if (!isContinuation(s[i])) {
            if (index == 0) return i;
            --index;
        }
    }
    return s.size();
}

// Works in two passes: the start offset in s, then the length offset inside the rest. Both clamp
// to the end, so start 5 of a 3-character string gives an empty view.
std::string_view charSlice(std::string_view s, std::size_t start, std::size_t count)
{
    const std::size_t from = byteOffset(s, start);
    const std::string_view rest = s.substr(from);
    return rest.substr(0, byteOffset(rest, count));
}

// count 0 looks up the offset of character total, which is s.size(), so the result is an empty
// view.
std::string_view lastChars(std::string_view s, std::size_t count)
{
    const std::size_t total = charCount(s);
    return count >= total ? s : s.substr(byteOffset(s, total - count));
}

// offset is a byte offset, such as a find result. The characters before it, plus one, give the
// 1-based position, so a match at byte 0 is position 1.
double charPosition(std::string_view s, std::size_t offset)
{
    return static_cast<double>(charCount(s.substr(0, offset)) + 1);
}

std::string_view trimRight(std::string_view s)
{
    // Only spaces are removed. An empty or all-blank string gives an empty view.
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

std::string_view trimLeft(std::string_view s)
{
    const auto start = s.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view{} : s.substr(start);
}

// An empty string counts as blank.
bool isBlank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

namespace {

// Pure ASCII text changes byte by byte. Any byte of 0x80 or above sends the whole string through
// QString, which maps letters outside ASCII by Unicode rules.
std::string changeCase(std::string_view s, bool upper)
{
    if (!isAscii(s)) {
        const QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
        return (upper ? q.toUpper() : q.toLower()).toStdString();
    }
    const char from = upper ? 'a' : 'A';
    const char to = upper ? 'A' : 'a';
    std::string out(s);
    // from + 25 is the last letter of the alphabet, so only a to z (or A to Z) change.
    for (char& c : out)
        if (c >= from && c <= from + 25) c = static_cast<char>(c - from + to);
    return out;
}

} // namespace

std::string toUpper(std::string_view s) { return changeCase(s, true); }
std::string toLower(std::string_view s) { return changeCase(s, false); }

// Builds the string by doubling and then copies the rest from its own front. times below 1 or NaN,
// and an empty piece, give an empty string. times is floored and capped so that total never
// exceeds kMaxStringBytes. Example: "ab" 5 times gives total 10; "ab" becomes "abab", then
// "abababab", and 2 more bytes are appended.
std::string repeat(std::string_view piece, double times)
{
    if (piece.empty() || !(times >= 1)) return {};
    const double most = static_cast<double>(kMaxStringBytes / piece.size());
    const std::size_t total = static_cast<std::size_t>(std::min(std::floor(times), most)) * piece.size();
    std::string out(piece);
    out.reserve(total);
    while (out.size() * 2 <= total) out += out;
    out.append(out, 0, total - out.size());
    return out;
}

void appendCapped(std::string& head, std::string_view tail)
{
    if (head.size() < kMaxStringBytes) head.append(tail.substr(0, kMaxStringBytes - head.size()));
}

// Only the right operand loses its trailing blanks, and left is compared over the shared length.
// So "ABC" against "AB " gives 0, while "AB" against "ABC" gives -1, because the 'C' past the end
// of left is compared to a blank.
int compareOff(std::string_view left, std::string_view right)
{
    right = trimRight(right);
    const std::size_t common = std::min(left.size(), right.size());
    const int c = left.substr(0, common).compare(right.substr(0, common));
    if (c != 0) return c < 0 ? -1 : 1;
    // A shorter left operand counts as padded with blanks.
    for (std::size_t i = common; i < right.size(); ++i) {
        const auto ch = static_cast<unsigned char>(right[i]);
        if (ch != ' ') return ch > ' ' ? -1 : 1;
    }
    return 0;
}

// decimals is clamped to -15..15. Negative decimals divide first: 1234 with -2 becomes 12.34,
// rounds to 12 and returns 1200.
double roundHalfAway(double value, int decimals)
{
    if (!std::isfinite(value)) return value;
    decimals = std::clamp(decimals, -15, 15);
    const double scale = std::pow(10.0, std::abs(decimals));
    double scaled = decimals >= 0 ? value * scale : value / scale;
    // A half within a hair (relative) counts as a half, so that 1.005
    // (stored as 1.00499...) rounds up; a whole number stays as it is (a
    // nudge of it would turn 1 with 15 decimals into 1.000000000000001).
    const double whole = std::trunc(scaled);
    const double fraction = std::abs(scaled - whole);
    // The tolerance is four units of epsilon relative to the size of scaled. Outside it,
    // std::round already rounds exact halves away from zero.
    if (fraction != 0 && std::abs(fraction - 0.5) <= 4 * std::numeric_limits<double>::epsilon() * std::abs(scaled))
        scaled = whole + std::copysign(1.0, scaled);
    else scaled = std::round(scaled);
    const double result = decimals >= 0 ? scaled / scale : scaled * scale;
    if (!std::isfinite(result)) return value; // too large to scale: it has no decimals left to round
    return result == 0 ? 0.0 : result;        // no negative zero
}

// Width is clamped to 0..255 and decimals to 0..15. When the %f text is longer than width, the
// whole field becomes asterisks: 123.4 in width 4 with 1 decimal needs five characters and shows
// "****". With pad '0' the minus sign stays in front of the zeros, so -5 in width 4 gives "-005".
std::string formatNumber(double value, int width, int decimals, char pad)
{
    width = std::clamp(width, 0, 255);
    decimals = std::clamp(decimals, 0, 15);
    if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(width), '*');
    const double rounded = roundHalfAway(value, decimals);
    if (!std::isfinite(rounded)) return std::string(static_cast<std::size_t>(width), '*');
    char buf[400]; // holds the largest double with 15 decimals
    const int needed = std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
    if (needed < 0 || needed >= static_cast<int>(sizeof buf) || needed > width)
        return std::string(static_cast<std::size_t>(width), '*');
    const std::string digits(buf, static_cast<std::size_t>(needed));
    const std::size_t fill = static_cast<std::size_t>(width - needed);
    if (pad == '0' && !digits.empty() && digits[0] == '-') return "-" + std::string(fill, '0') + digits.substr(1);
    return std::string(fill, pad) + digits;
}

// std::to_chars without a format gives the shortest text that reads back as the same double.
// Negative zero prints as 0, and infinities and NaN print as a single asterisk.
std::string plainNumber(double value)
{
    if (!std::isfinite(value)) return "*";
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value == 0 ? 0.0 : value);
    return std::string(buf, result.ptr);
}

// Skips leading blanks and tabs, takes one sign, then digits with at most one decimal point;
// anything after that ends the number, and no exponent is read. "12.5kg" gives 12.5. When no digit
// was read, from_chars leaves value at 0.
double parseNumber(std::string_view s)
{
    std::size_t i = s.find_first_not_of(" \t");
    if (i == std::string_view::npos) return 0;
    bool negative = false;
    // negative is true only for '-'. i moves past either sign.
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    const std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {}
    double value = 0;
    std::from_chars(s.data() + start, s.data() + i, value, std::chars_format::fixed);
    return negative ? -value : value;
}

// Month comes first. A day number outside the supported years gives the blank mask.
std::string dateToDtoc(double jdn)
{
    int y = 0, m = 0, d = 0;
    if (!calendarDate(jdn, y, m, d)) return "  /  /    ";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
    return buf;
}

// Splits the trimmed text at '/', '-' or '.' into exactly three parts, each trimmed and read as 1
// to 4 digits. A four-character first part means year, month, day; otherwise the order is month,
// day, year. A year of one or two digits below 50 goes to the 2000s and any other to the 1900s, so
// "1/2/49" is year 2049 and "1/2/50" is year 1950.
double dateFromText(std::string_view text)
{
    std::string_view parts[3];
    int count = 0;
    std::size_t start = 0;
    const auto trimmed = trimRight(trimLeft(text));
    // i runs one past the end so that the end of the text closes the last part.
    for (std::size_t i = 0; i <= trimmed.size(); ++i) {
        if (i == trimmed.size() || trimmed[i] == '/' || trimmed[i] == '-' || trimmed[i] == '.') {
            // A fourth separator means more than three parts, so the text is rejected at once.
            if (count == 3) return 0;
            parts[count++] = trimRight(trimLeft(trimmed.substr(start, i - start)));
            start = i + 1;
        }
    }
    int a = 0, b = 0, c = 0;
    if (count != 3 || !readDigits(parts[0], a) || !readDigits(parts[1], b) || !readDigits(parts[2], c)) return 0;
    if (parts[0].size() == 4) return julianDay(a, b, c); // year first
    if (parts[2].size() <= 2) c += c < 50 ? 2000 : 1900;
    return julianDay(c, a, b);
}

double today()
{
    // localtime_r is POSIX. tm_year counts from 1900 and tm_mon from 0, hence the corrections
    // below.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return julianDay(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string timeOfDay()
{
    // Reads the local wall-clock time, the same way today() reads the local date.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

} // namespace platform::xbase::detail
