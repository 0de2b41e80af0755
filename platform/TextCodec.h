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

// Any code page ICU knows ("cp1252", "cp437", "cp850", "windows-1251", ...),
// and "utf-8" (see isUtf8Name). Falls back to cp1252 when the name is unknown.
// In "utf-8", toUtf8 reads each byte that is no character as U+FFFD, and
// fromUtf8 writes it as `replacement`.
std::string toUtf8(std::string_view bytes, std::string_view codePage);
std::string fromUtf8(std::string_view utf8, std::string_view codePage, char replacement = '?');

// "utf-8", "UTF8", "utf_8": the code page of tables whose texts are UTF-8.
bool isUtf8Name(std::string_view codePage);

bool isValidUtf8(std::string_view bytes);
// Valid UTF-8 kept as it is; each byte that is no character becomes `replacement`.
std::string validUtf8(std::string_view bytes, std::string_view replacement = "\xEF\xBF\xBD");

// The line and column of the next character of a text walked a character at
// a time: CR, LF and CR LF each end a line; the column counts characters.
class TextPosition {
public:
    explicit TextPosition(std::size_t line = 1) : line_(line) {}
    void advance(char32_t cp)
    {
        if (cp == '\n' && afterCr_) {
            afterCr_ = false;
            return;
        }
        afterCr_ = cp == '\r';
        if (cp == '\n' || cp == '\r') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
    }
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }

private:
    std::size_t line_ = 1;
    std::size_t column_ = 1;
    bool afterCr_ = false;
};

// A byte (or a pair of bytes in UTF-16) of a text file that is no character
// in the encoding it was read in. Line and column count from 1; the column
// counts characters.
struct StrayBytes {
    std::size_t line = 0;
    std::size_t column = 0;
    std::string bytes;
};

// A text file's bytes read as UTF-8.
struct DecodedText {
    std::string text;
    std::string encoding;       // "utf-8", "utf-16le", "utf-16be", "cp1252" or the code page asked for
    bool byteOrderMark = false; // the encoding was named by a byte-order mark
    // Bytes that are no character in `encoding`: in UTF-8 each is read as its
    // cp1252 character, elsewhere as U+FFFD.
    std::vector<StrayBytes> strays;
    // Characters of two bytes or more read as UTF-8; in a text read as cp1252
    // on evidence, the bytes that would have been such characters.
    std::size_t utf8Sequences = 0;
};

// Decides the encoding on the evidence of the bytes: a byte-order mark names
// UTF-8, UTF-16 LE or UTF-16 BE; bytes with characters of several UTF-8 bytes
// are UTF-8 (and any bytes that do not fit are strays), unless every such
// character would be a rare one of two bytes (as "\u00DF\u201C", DF 93,
// would be U+07D3): a cp1252 letter and punctuation are far likelier; other
// bytes above 0x7F are cp1252.
DecodedText decodeTextDetecting(std::string_view bytes);

// Reads the bytes in the encoding named: "utf-8", "utf-16" (its byte-order
// mark tells the byte order, little-endian without one), "utf-16le",
// "utf-16be", or a code page of one byte a character ("cp1252", "latin1",
// "iso-8859-1", "cp437", "cp850", "windows-1250", ...). A byte-order mark of
// the encoding named is dropped. std::nullopt for any other name.
std::optional<DecodedText> decodeTextAs(std::string_view bytes, std::string_view encoding);

// The characters of `utf8` that the code page cannot hold: their positions
// (in characters from 0) and code points.
struct Unstorable {
    std::size_t index = 0;
    char32_t codePoint = 0;
};
std::vector<Unstorable> charactersNotIn(std::string_view utf8, std::string_view codePage);

// Bytes of a text file to UTF-8: a byte-order mark decides, as in
// decodeTextDetecting(); otherwise valid UTF-8 is kept, and anything else is
// cp1252 as a whole (the program writes such files back in cp1252).
std::string decodeText(std::string_view bytes);

// Reads a whole text file (see decodeText). std::nullopt when it cannot be read.
std::optional<std::string> readTextFile(const std::filesystem::path& file);

// Splits at CR LF, CR or LF. A final line ending does not add an empty line.
std::vector<std::string> splitLines(std::string_view text);

// Joins lines, each followed by CR LF.
std::string joinLinesCrLf(const std::vector<std::string>& lines);

} // namespace platform::text
