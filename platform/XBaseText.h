#pragma once
// Text, number and date helpers of the xBase expression evaluator. Strings are
// UTF-8; positions and lengths count characters (code points).

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::xbase::detail {

// Longest string an expression builds (SPACE, REPLICATE, PADL, "+", ...).
inline constexpr std::size_t kMaxStringBytes = std::size_t{16} << 20;

std::size_t charCount(std::string_view s);
// Byte offset of character `index` (0-based); s.size() when past the end.
std::size_t byteOffset(std::string_view s, std::size_t index);
// Characters [start, start + count) (0-based), clamped to the string.
std::string_view charSlice(std::string_view s, std::size_t start, std::size_t count);
// The last `count` characters.
std::string_view lastChars(std::string_view s, std::size_t count);
// 1-based character position of the byte offset `offset`.
double charPosition(std::string_view s, std::size_t offset);

std::string_view trimRight(std::string_view s); // blanks only, as xBase does
std::string_view trimLeft(std::string_view s);
// Blanks, tabs, carriage returns and line feeds only (EMPTY()).
bool isBlank(std::string_view s);

std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);

// `piece` repeated `times` times, cut at kMaxStringBytes.
std::string repeat(std::string_view piece, double times);
// Appends `tail` to `head`, cut at kMaxStringBytes.
void appendCapped(std::string& head, std::string_view tail);

// String comparison as SET EXACT OFF does it: the right operand without its
// trailing blanks against as much of the left one (blank-padded).
int compareOff(std::string_view left, std::string_view right);

// Rounds half away from zero to `decimals` places (negative: tens, hundreds).
double roundHalfAway(double value, int decimals);
// STR(): right-aligned in `width` characters with `decimals` places, padded
// with `pad` ('0' for STRZERO); asterisks when the number does not fit.
std::string formatNumber(double value, int width, int decimals, char pad = ' ');
// Shortest plain form of a number (TRANSFORM without a picture).
std::string plainNumber(double value);
// VAL(): the number at the start of `s` (after blanks), 0 when there is none.
double parseNumber(std::string_view s);

// "MM/DD/YYYY"; "  /  /    " for the empty date.
std::string dateToDtoc(double julianDay);
// Reads "MM/DD/YYYY", "MM/DD/YY", "YYYY-MM-DD" ("/", "-" or "." between the
// parts); 0 when blank or not a valid date.
double dateFromText(std::string_view text);
double today();
std::string timeOfDay(); // "HH:MM:SS"

} // namespace platform::xbase::detail
