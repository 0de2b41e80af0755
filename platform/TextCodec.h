#pragma once
// Text conversion between the 8-bit code pages of data tables and files and
// the UTF-8 used everywhere inside the program.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// Windows-1252 <-> UTF-8. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no
// character in cp1252; they map to the C1 controls of the same value so that
// a round trip keeps them.
std::string cp1252ToUtf8(std::string_view bytes);
// Characters that cp1252 cannot hold become `replacement`.
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');

// Any code page ICU knows ("cp1252", "cp437", "cp850", "windows-1251", ...).
// Falls back to cp1252 when the name is unknown.
std::string toUtf8(std::string_view bytes, std::string_view codePage);
std::string fromUtf8(std::string_view utf8, std::string_view codePage, char replacement = '?');

bool isValidUtf8(std::string_view bytes);

// Bytes of a text file to UTF-8: a UTF-8 byte-order mark is dropped; valid
// UTF-8 is kept; anything else is read as cp1252.
std::string decodeText(std::string_view bytes);

// Reads a whole text file (see decodeText). std::nullopt when it cannot be read.
std::optional<std::string> readTextFile(const std::filesystem::path& file);

// Splits at CR LF, CR or LF. A final line ending does not add an empty line.
std::vector<std::string> splitLines(std::string_view text);

// Joins lines, each followed by CR LF.
std::string joinLinesCrLf(const std::vector<std::string>& lines);

} // namespace platform::text
