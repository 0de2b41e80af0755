#pragma once
// Trimming blanks from both ends of a text. Which characters count as blanks
// is the caller's: names and numbers typed into a form drop spaces only, lines
// of a rule or settings file drop tabs too, text read from a file any white
// space.

#include <string_view>

namespace foundation {

inline constexpr std::string_view kSpaces = " ";
inline constexpr std::string_view kSpacesAndTabs = " \t";
inline constexpr std::string_view kWhiteSpace = " \t\r\n";

// `s` without the leading and trailing characters that are in `blanks`; empty
// when `s` holds nothing else. The result views `s`.
constexpr std::string_view trimBlanks(std::string_view s, std::string_view blanks = kSpaces)
{
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

} // namespace foundation
