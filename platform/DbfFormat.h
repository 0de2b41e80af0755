#pragma once
// Small pieces of the dBase / FoxPro file layout shared by the table, memo and
// helper code: code pages from the language-driver byte, dates as Julian day
// numbers, and the text form of numbers in numeric fields.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Every failure of the table engine: a short English sentence naming the file.
class DbfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace dbf {

// The code page that a header's language-driver byte names; cp1252 when the
// byte is 0 or unknown.
std::string codePageOfDriver(std::uint8_t driver);
// The language-driver byte for a code page name (cp1252 when unknown; 0,
// "no code page named", for UTF-8).
std::uint8_t driverOfCodePage(std::string_view codePage);

// A table whose character and memo fields hold UTF-8 has the code page
// "utf-8": its language-driver byte is 0 and a file beside it, named as the
// table with the extension ".CPG", holds "UTF-8" (as other programs read it).
inline constexpr std::string_view kUtf8 = "utf-8";
bool isUtf8(std::string_view codePage);
// "TABLE.CPG" for "TABLE.DBF", "table.cpg" for "table.dbf".
std::filesystem::path codePageFileFor(const std::filesystem::path& table);
// The code page named by the ".CPG" file beside a table (found in any letter
// case): "utf-8" for "UTF-8" (or "UTF8", "65001"), "cp1252" for "1252" or
// "ANSI 1252", and so on; std::nullopt when there is none or it names no
// code page known here.
std::optional<std::string> codePageOfFile(const std::filesystem::path& table);
// The code page of a table: its language-driver byte, or, when the byte names
// none (0), its ".CPG" file; cp1252 when neither says.
std::string codePageOfTable(const std::filesystem::path& table);
// Writes the ".CPG" file of a table in `codePage` whole (UTF-8 only: other
// code pages are named by the language-driver byte), or removes one that
// names UTF-8 beside a table in another code page. DbfError on failure.
void writeCodePageFile(const std::filesystem::path& table, std::string_view codePage);

// How many of the first `limit` bytes of `bytes` (in `codePage`) to keep so
// that no character is cut in half: in UTF-8 the cut moves back to the start
// of a character; in other code pages, a byte a character, it is `limit`.
std::size_t wholeCharacterBytes(std::string_view bytes, std::size_t limit, std::string_view codePage);
// UTF-8 bytes without a character cut in half at their end (as a character
// field that another program filled byte by byte may hold).
std::string_view withoutCutCharacter(std::string_view bytes);

// Table bytes <-> UTF-8; pure ASCII is passed through untouched. In UTF-8, a
// byte that is no character is read as U+FFFD.
std::string decode(std::string_view bytes, std::string_view codePage);
// The same for bytes the caller no longer needs: ASCII is kept without a copy.
std::string decode(std::string&& bytes, std::string_view codePage);
// The same in place.
void decodeInPlace(std::string& bytes, std::string_view codePage);
std::string encode(std::string_view utf8, std::string_view codePage);

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Julian day number of a Gregorian date (2000-01-01 is 2451545); 0 when the
// date is not valid.
std::int64_t julianDay(const Date& d);
// The date of a Julian day number; all zero outside the years 1 to 9999.
Date civilDate(std::int64_t julianDay);
bool isValidDate(const Date& d);

// "YYYYMMDD" as stored in a date field; std::nullopt when blank or invalid.
std::optional<Date> parseStoredDate(std::string_view stored);
// Accepts "YYYYMMDD", "YYYY-MM-DD" and "MM/DD/YYYY".
std::optional<Date> parseDateText(std::string_view text);
std::string storedDate(const Date& d); // "YYYYMMDD"
std::string dateText(const Date& d);   // "YYYY-MM-DD"

// A number written as text ("12", "-3.5", " 1e3 "); blanks around are allowed.
std::optional<double> parseNumber(std::string_view text);
// A number right-aligned in `width` characters with `decimals` decimals. When
// it does not fit, fewer decimals are tried; std::nullopt when even the
// integer part does not fit.
std::optional<std::string> formatNumber(double value, int width, int decimals);
// Shortest text that reads back as the same double ("12.5", "3", "1e+300").
std::string shortestNumber(double value);

std::uint16_t readU16(const unsigned char* p);
std::uint32_t readU32(const unsigned char* p);
std::uint32_t readU32BigEndian(const unsigned char* p);
void writeU16(unsigned char* p, std::uint16_t v);
void writeU32(unsigned char* p, std::uint32_t v);
void writeU32BigEndian(unsigned char* p, std::uint32_t v);

// A file descriptor with positioned reads and writes that report failures as
// DbfError naming the file.
class RawFile {
public:
    RawFile() = default;
    ~RawFile();
    RawFile(RawFile&& other) noexcept;
    RawFile& operator=(RawFile&& other) noexcept;
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Throws DbfError when the file cannot be opened.
    static RawFile open(const std::filesystem::path& file, bool writable);
    // Creates (or truncates) a file for writing.
    static RawFile create(const std::filesystem::path& file);

    bool valid() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    std::uint64_t size() const;
    // Reads up to n bytes at `offset`; fewer only at the end of the file.
    std::size_t readAt(void* buffer, std::size_t n, std::uint64_t offset) const;
    void writeAt(const void* buffer, std::size_t n, std::uint64_t offset);
    void sync();
    // An advisory lock on the whole file; false when another holder has it.
    bool tryLock(bool exclusive);
    void close();

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

} // namespace dbf
} // namespace platform
