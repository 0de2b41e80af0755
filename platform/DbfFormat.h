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
// The language-driver byte for a code page name (cp1252 when unknown).
std::uint8_t driverOfCodePage(std::string_view codePage);

// Table bytes <-> UTF-8; pure ASCII is passed through untouched.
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
