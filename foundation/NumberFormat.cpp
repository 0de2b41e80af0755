#include "foundation/NumberFormat.h"

#include "foundation/Locale.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string padLeft(std::string s, int width)
{
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
    return s;
}

// Blank (or "-"), one digit, ".", k - 1 digits, "E", the exponent's sign and
// four exponent digits, k = width - 8 within 2..18; blanks on the left up to
// width.
std::string scientific(double x, int width)
{
    const int k = std::clamp(width - 8, 2, 18);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*E", k - 1, std::fabs(x));
    std::string s = buf; // d.dddE+XX
    const auto e = s.find('E');
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::snprintf(buf, sizeof buf, "%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
    s = (x < 0 ? "-" : " ") + s.substr(0, e + 1) + buf;
    return padLeft(s, width);
}

// x rounded to `decimals` decimals, "-" for a negative x even when it rounds
// to zero, "." and the decimals when there are any; blanks on the left up to
// width. 1E36 and more in magnitude: scientific notation.
std::string fixed(double x, int decimals, int width)
{
    if (std::isnan(x)) return padLeft("NAN", width);
    if (std::isinf(x)) return padLeft(x < 0 ? "-INF" : "INF", width);
    if (std::fabs(x) >= 1e36) return scientific(x, width);
    if (x == 0) x = 0; // no sign for a negative zero
    std::vector<char> buf(400);
    std::snprintf(buf.data(), buf.size(), "%.*f", std::clamp(decimals, 0, 340), x);
    return padLeft(buf.data(), width);
}

void replaceFirstDot(std::string& s, const std::string& separator)
{
    if (const auto dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, separator);
}

int length(const std::string& s) { return static_cast<int>(s.size()); }

// Byte offsets of the characters of s, and s.size() at the end.
std::vector<std::size_t> characterStarts(std::string_view s)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); i += foundation::utf8SequenceLength(s, i)) starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

} // namespace

std::string FormatNumber(double value, int width, int decimals, bool dropLeadingZero)
{
    if (IsMissing(value)) return std::string(std::max(width, 0), ' ');
    const std::string& sep = foundation::decimalSeparator();
    const int room = width - 1;

    std::string s = fixed(value, decimals, room);
    if (sep != "." && decimals > 0) replaceFirstDot(s, sep);

    // An exponent: no leading zeros, no "+"; when still too long, the
    // mantissa is rewritten with fewer decimals.
    if (auto e = s.find('E'); e != std::string::npos) {
        std::size_t digits = e + 1 + (e + 1 < s.size() && (s[e + 1] == '+' || s[e + 1] == '-'));
        while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
        if (s[e + 1] == '+') s.erase(e + 1, 1);
        if (length(s) > room) {
            std::string mantissa = s.substr(0, e);
            if (const auto p = mantissa.find(sep); p != std::string::npos) mantissa.replace(p, sep.size(), ".");
            const double m = std::strtod(mantissa.c_str(), nullptr);
            const std::string tail = s.substr(e);
            const int w = width - 2 - length(tail);
            std::string head = fixed(m, std::max(m < 0 ? w - 2 : w - 1, 0), w);
            replaceFirstDot(head, sep);
            s = head + tail;
        }
    }

    if (std::fabs(value) > 1 && length(s) > room) {
        // First the decimals go, from the last one (the one before "E").
        while (length(s) > room && s.find(sep) != std::string::npos) {
            const auto e = s.find('E');
            if (e == 0) break;
            s.erase(e == std::string::npos ? s.size() - 1 : e - 1, 1);
        }
        // Then scientific notation, shortened three characters: leading
        // zeros of the exponent first, else digits of the mantissa.
        if (length(s) > room) {
            s = scientific(value, width + 3);
            replaceFirstDot(s, sep);
            if (!s.empty() && s[0] == ' ') s.erase(0, 1);
            for (int n = 0; n < 3; ++n) {
                const auto e = s.find('E');
                if (e == std::string::npos || e == 0) break;
                if (e + 2 < s.size() && s[e + 2] == '0') s.erase(e + 2, 1);
                else s.erase(e - 1, 1);
            }
        }
    }

    if (dropLeadingZero && std::fabs(value) < 1) {
        if (const auto p = s.find("0" + sep); p != std::string::npos) s.erase(p, 1);
    }
    if (s.size() >= sep.size() && s.compare(s.size() - sep.size(), sep.size(), sep) == 0)
        s.erase(s.size() - sep.size());
    return padLeft(s, width);
}

std::string LeftJustify(std::string_view s, int width)
{
    width = std::max(width, 0);
    const auto starts = characterStarts(s);
    const int n = static_cast<int>(starts.size()) - 1;
    if (n >= width) return std::string(s.substr(0, starts[width]));
    return std::string(s) + std::string(width - n, ' ');
}

std::string RightJustify(std::string_view s, int width)
{
    width = std::max(width, 0);
    const auto starts = characterStarts(s);
    const int n = static_cast<int>(starts.size()) - 1;
    if (n >= width) return std::string(s.substr(0, starts[width]));
    return std::string(width - n, ' ') + std::string(s);
}

std::string CenterText(std::string_view s, int width)
{
    width = std::max(width, 0);
    const auto starts = characterStarts(s);
    const int n = static_cast<int>(starts.size()) - 1;
    if (n <= width) {
        const int left = (width - n) / 2;
        return std::string(left, ' ') + std::string(s) + std::string(width - n - left, ' ');
    }
    const int from = (n - width) / 2;
    return std::string(s.substr(starts[from], starts[from + width] - starts[from]));
}
