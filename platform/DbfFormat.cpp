/*
 * Shared helpers of the table engine: code-page names are resolved from the language-driver byte
 * via kDrivers or from a ".CPG" file beside the table, and table bytes are converted to and from
 * UTF-8 with a pass-through for pure ASCII. Dates are checked through Julian day numbers from
 * xbase, and numeric fields go through strict parsing and width-bounded formatting. Little-endian
 * and big-endian integer helpers read and write header fields. RawFile wraps a POSIX descriptor
 * whose positioned reads and writes retry on EINTR and turn every failure into a DbfError naming
 * the file.
 */
#include "platform/DbfFormat.h"

#include "platform/Folders.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "platform/Utf8Chars.h"
#include "platform/XBaseExpr.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::dbf {
namespace fs = std::filesystem;

namespace {

// One pairing of a language-driver byte with the code-page name it selects; both lookup directions
// scan kDrivers in order, so the first match wins.
struct DriverCodePage {
    std::uint8_t driver;
    const char* codePage;
};

// The first entry for a code page is the one written for it.
constexpr std::array<DriverCodePage, 50> kDrivers = {{
    {0x03, "cp1252"},       {0x01, "cp437"},        {0x02, "cp850"},        {0x04, "macintosh"},
    {0x08, "cp865"},        {0x09, "cp437"},        {0x0A, "cp850"},        {0x0B, "cp437"},
    {0x0D, "cp437"},        {0x0E, "cp850"},        {0x0F, "cp437"},        {0x10, "cp850"},
    {0x11, "cp437"},        {0x12, "cp850"},        {0x13, "cp932"},        {0x14, "cp850"},
    {0x15, "cp437"},        {0x16, "cp850"},        {0x17, "cp865"},        {0x18, "cp437"},
    {0x19, "cp437"},        {0x1A, "cp850"},        {0x1B, "cp437"},        {0x1C, "cp863"},
    {0x1D, "cp850"},        {0x1F, "cp852"},        {0x24, "cp860"},        {0x25, "cp850"},
    {0x26, "cp866"},        {0x57, "cp1252"},       {0x58, "cp1252"},       {0x59, "cp1252"},
    {0x64, "cp852"},        {0x65, "cp866"},        {0x66, "cp865"},        {0x67, "cp861"},
    {0x6A, "cp737"},        {0x6B, "cp857"},        {0x78, "cp950"},        {0x79, "cp949"},
    {0x7A, "cp936"},        {0x7B, "cp932"},        {0x7C, "cp874"},        {0x7D, "windows-1255"},
    {0x7E, "windows-1256"}, {0xC8, "windows-1250"}, {0xC9, "windows-1251"}, {0xCA, "windows-1254"},
    {0xCB, "windows-1253"}, {0xCC, "windows-1257"},
}};

// Empty input yields false, so callers also reject blank fields and empty suffixes through this
// test.
bool allDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Callers pass only strings that allDigits accepted and that are at most five digits long; if
// from_chars fails, v stays 0.
int toInt(std::string_view s)
{
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// The code page a ".CPG" file names: "UTF-8", "65001", "1252", "ANSI 1251",
// "CP850", "windows-1250", "ISO-8859-2" (in any letter case, blanks around).
std::optional<std::string> codePageNamed(std::string_view text)
{
    // A leading UTF-8 byte order mark is dropped before the name is read.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // The key is upper-cased with blanks, hyphens and underscores removed: " ANSI 1251 " becomes
    // "ANSI1251" and "windows-1250" becomes "WINDOWS1250".
    std::string key;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '-' && c != '_')
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (key == "UTF8" || key == "65001") return std::string(kUtf8);
    // One or two digits after "ISO8859" are accepted: "iso-8859-2" gives key "ISO88592", which
    // returns "ISO-8859-2" without consulting kDrivers.
    if (key.rfind("ISO8859", 0) == 0 && allDigits(key.substr(7)) && key.size() <= 9) return "ISO-8859-" + key.substr(7);
    // Only the first matching prefix is removed, so "CP850" leaves "850".
    for (const std::string_view prefix : {"ANSI", "CP", "WINDOWS", "OEM"})
        if (key.rfind(prefix, 0) == 0) {
            key.erase(0, prefix.size());
            break;
        }
    // What is left must be one to five digits, so names such as "LATIN1" yield std::nullopt.
    if (!allDigits(key) || key.size() > 5) return std::nullopt;
    // Four-digit numbers starting with "125" map to the "windows-" names used in kDrivers, except
    // 1252, which the table spells "cp1252"; "1250" gives "windows-1250" and "850" gives "cp850".
    const std::string name = (key.size() == 4 && key.rfind("125", 0) == 0 && key != "1252" ? "windows-" : "cp") + key;
    // Only names present in kDrivers are accepted: "1258" builds "windows-1258", which is absent,
    // so std::nullopt follows.
    for (const auto& d : kDrivers)
        if (name == d.codePage) return name;
    return std::nullopt;
}

} // namespace

// Bytes missing from kDrivers, 0 among them, fall back to cp1252.
std::string codePageOfDriver(std::uint8_t driver)
{
    for (const auto& d : kDrivers)
        if (d.driver == driver) return d.codePage;
    return "cp1252";
}

// UTF-8 is written as driver 0, and the ".CPG" file names it. For code pages with several bytes,
// the first listed is chosen (cp437 gives 0x01), and unknown names give 0x03.
std::uint8_t driverOfCodePage(std::string_view codePage)
{
    if (isUtf8(codePage)) return 0x00;
    for (const auto& d : kDrivers)
        if (codePage == d.codePage) return d.driver;
    return 0x03;
}

bool isUtf8(std::string_view codePage) { return text::isUtf8Name(codePage); }

// The lower-case form is chosen only when the extension has lower-case letters and no capitals:
// ".dbf" gives ".cpg", while ".Dbf" or an extension without letters gives ".CPG".
fs::path codePageFileFor(const fs::path& table)
{
    const std::string ext = table.extension().string();
    const bool lower = std::any_of(ext.begin(), ext.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                       std::none_of(ext.begin(), ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    fs::path p = table;
    p.replace_extension(lower ? ".cpg" : ".CPG");
    return p;
}

// The companion file is looked up in any letter case, and only its first 64 bytes are read; a
// longer file's tail is ignored.
std::optional<std::string> codePageOfFile(const fs::path& table)
{
    const fs::path folder = table.parent_path().empty() ? fs::path(".") : table.parent_path();
    const auto file = folders::findNoCase(folder, table.stem().string() + ".CPG");
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    std::string text(64, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return codePageNamed(text);
}

// Byte 29 of the 32-byte header is the language driver. A file too short to hold a header reads as
// cp1252, and driver 0 without a usable ".CPG" also ends at cp1252 through codePageOfDriver.
std::string codePageOfTable(const fs::path& table)
{
    std::ifstream in(table, std::ios::binary);
    char header[32];
    if (!in.read(header, sizeof header)) return "cp1252";
    const auto driver = static_cast<std::uint8_t>(header[29]);
    if (driver == 0)
        if (auto named = codePageOfFile(table)) return *named;
    return codePageOfDriver(driver);
}

// For a non-UTF-8 code page, only a ".CPG" naming UTF-8 is removed; one naming another code page
// is left in place. fs::remove reports an absent file as false without an error code, so only real
// failures throw.
void writeCodePageFile(const fs::path& table, std::string_view codePage)
{
    const fs::path file = codePageFileFor(table);
    std::error_code ec;
    if (!isUtf8(codePage)) {
        // A file naming UTF-8 would have other programs read this table so.
        const auto named = codePageOfFile(table);
        const fs::path folder = table.parent_path().empty() ? fs::path(".") : table.parent_path();
        if (named && isUtf8(*named))
            if (const auto old = folders::findNoCase(folder, table.stem().string() + ".CPG"))
                if (!fs::remove(*old, ec) && ec) throw DbfError("Cannot remove " + old->string() + ": " + ec.message());
        return;
    }
    if (const auto r = files::writeFileAtomic(file, "UTF-8"); !r.ok) throw DbfError(r.error);
}

// bytes[limit] exists because the size exceeds limit. The loop steps back over continuation bytes
// (10xxxxxx): for "ab" followed by the two bytes of "é", a limit of 3 lands on the second byte and
// n becomes 2.
std::size_t wholeCharacterBytes(std::string_view bytes, std::size_t limit, std::string_view codePage)
{
    if (bytes.size() <= limit) return bytes.size();
    if (!isUtf8(codePage)) return limit;
    // Back from the cut to the first byte of the character it falls in.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
    return n;
}

// At most the last four bytes are inspected. If they hold only continuation bytes, the input is
// returned unchanged.
std::string_view withoutCutCharacter(std::string_view bytes)
{
    // The last byte that starts a character, and whether all of it is there.
    std::size_t start = bytes.size();
    for (std::size_t k = 0; k < 4 && start > 0; ++k) {
        const auto b = static_cast<unsigned char>(bytes[start - 1]);
        --start;
        if ((b & 0xC0) != 0x80) {
            // The lead byte gives the character's length. For "a" followed by a lone 0xC3, start
            // is 1, needed is 2 and only one byte is present, so "a" remains.
            const std::size_t needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (bytes.size() - start < needed) bytes.remove_suffix(bytes.size() - start);
            break;
        }
    }
    return bytes;
}

// The ASCII check spares a conversion call for the common case.
std::string decode(std::string_view bytes, std::string_view codePage)
{
    if (utf8::isAscii(bytes)) return std::string(bytes);
    return text::toUtf8(bytes, codePage);
}

std::string decode(std::string&& bytes, std::string_view codePage)
{
    decodeInPlace(bytes, codePage);
    return std::move(bytes);
}

// A UTF-8 table's bytes are left as they are when already valid; otherwise they are converted, as
// are non-ASCII bytes in other code pages.
void decodeInPlace(std::string& bytes, std::string_view codePage)
{
    if (isUtf8(codePage) ? text::isValidUtf8(bytes) : utf8::isAscii(bytes)) return;
    bytes = text::toUtf8(bytes, codePage);
}

std::string encode(std::string_view utf8, std::string_view codePage)
{
    if (platform::utf8::isAscii(utf8)) return std::string(utf8);
    return text::fromUtf8(utf8, codePage, '?');
}

std::int64_t julianDay(const Date& d) { return static_cast<std::int64_t>(xbase::julianDay(d.year, d.month, d.day)); }

// If xbase rejects the day number, every part of the result is zero, which isValidDate also
// rejects.
Date civilDate(std::int64_t jdn)
{
    Date r;
    if (!xbase::calendarDate(static_cast<double>(jdn), r.year, r.month, r.day)) r = {};
    return r;
}

// Validity rests on xbase::julianDay returning 0 for impossible dates such as month 13.
bool isValidDate(const Date& d) { return julianDay(d) != 0; }

// Exactly eight digits are required, so a blank field of eight spaces gives std::nullopt.
std::optional<Date> parseStoredDate(std::string_view s)
{
    if (s.size() != 8 || !allDigits(s)) return std::nullopt;
    const Date d{toInt(s.substr(0, 4)), toInt(s.substr(4, 2)), toInt(s.substr(6, 2))};
    if (!isValidDate(d)) return std::nullopt;
    return d;
}

std::optional<Date> parseDateText(std::string_view t)
{
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    Date d;
    // Eight characters are treated as the stored form; a ten-character text must match one of the
    // two separator layouts below.
    if (t.size() == 8) return parseStoredDate(t);
    if (t.size() == 10 && t[4] == '-' && t[7] == '-' && allDigits(t.substr(0, 4)) && allDigits(t.substr(5, 2)) &&
        allDigits(t.substr(8, 2)))
        d = {toInt(t.substr(0, 4)), toInt(t.substr(5, 2)), toInt(t.substr(8, 2))};
    else if (t.size() == 10 && t[2] == '/' && t[5] == '/' && allDigits(t.substr(0, 2)) && allDigits(t.substr(3, 2)) &&
             allDigits(t.substr(6, 4)))
        d = {toInt(t.substr(6, 4)), toInt(t.substr(0, 2)), toInt(t.substr(3, 2))};
    else return std::nullopt;
    if (!isValidDate(d)) return std::nullopt;
    return d;
}

std::string storedDate(const Date& d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
    return buf;
}

std::string dateText(const Date& d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

// Numeric fields may be padded with spaces or NULs on either side. A '+' is removed because
// from_chars accepts only '-'.
std::optional<double> parseNumber(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\0')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    // from_chars does not take ".5" or "5." in every library version: spell them out.
    std::string buf(t);
    // ".5" becomes "0.5", and the next line turns "-.5" into "-0.5".
    if (buf.front() == '.') buf.insert(0, "0");
    if (buf.size() > 1 && buf[0] == '-' && buf[1] == '.') buf.insert(1, "0");
    double v = 0;
    const auto [end, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), v);
    // The whole text must be consumed, so "12abc" and infinities give std::nullopt.
    if (ec != std::errc() || end != buf.data() + buf.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Decimals are dropped one at a time until the text fits: 123.456 in width 6 with 3 decimals
// prints "123.456" (7 characters), then "123.46", which fits.
std::optional<std::string> formatNumber(double value, int width, int decimals)
{
    if (!std::isfinite(value) || width <= 0) return std::nullopt;
    for (int dec = std::max(decimals, 0); dec >= 0; --dec) {
        char buf[400];
        const int n = std::snprintf(buf, sizeof buf, "%.*f", dec, value);
        // An output that would fill the 400-byte buffer, such as a huge value with many decimals,
        // ends the attempt with std::nullopt.
        if (n <= 0 || n >= static_cast<int>(sizeof buf)) return std::nullopt;
        std::string s(buf, static_cast<size_t>(n));
        // Text made only of '-', '0' and '.' loses its minus: -0.001 with 2 decimals prints
        // "-0.00" and becomes "0.00".
        if (s.find_first_not_of("-0.") == std::string::npos) s.erase(0, s[0] == '-' ? 1 : 0); // no "-0.00"
        if (static_cast<int>(s.size()) <= width) return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
    }
    return std::nullopt;
}

// to_chars without a precision gives the shortest text that round-trips; "0" is returned only if
// it fails.
std::string shortestNumber(double value)
{
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

// Little-endian: p[0] is the low byte, as in the header fields.
std::uint16_t readU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t readU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t readU32BigEndian(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

void writeU16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void writeU32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void writeU32BigEndian(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}

RawFile::~RawFile() { close(); }

// The source is left at -1 so that its destructor closes nothing.
RawFile::RawFile(RawFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

// The self-move guard keeps close() from shutting the descriptor about to be kept.
RawFile& RawFile::operator=(RawFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

RawFile RawFile::open(const std::filesystem::path& file, bool writable)
{
    RawFile f;
    f.path_ = file;
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    f.fd_ = ::open(file.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (f.fd_ < 0) throw DbfError("Cannot open " + file.string() + ": " + std::strerror(errno));
    struct stat st {};
    // A directory or device is refused; f's destructor closes the descriptor during the throw.
    if (::fstat(f.fd_, &st) == 0 && !S_ISREG(st.st_mode)) throw DbfError(file.string() + " is not a file");
    return f;
}

RawFile RawFile::create(const std::filesystem::path& file)
{
    RawFile f;
    f.path_ = file;
    // Mode 0644 is further narrowed by the process umask.
    f.fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (f.fd_ < 0) throw DbfError("Cannot create " + file.string() + ": " + std::strerror(errno));
    return f;
}

std::uint64_t RawFile::size() const
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw DbfError("Cannot read " + path_.string() + ": " + std::strerror(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

// pread leaves the descriptor's file position untouched. EINTR is retried, and a zero return means
// end of file, so the count can fall short only there.
std::size_t RawFile::readAt(void* buffer, std::size_t n, std::uint64_t offset) const
{
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < n) {
        const ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw DbfError("Cannot read " + path_.string() + ": " + std::strerror(errno));
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void RawFile::writeAt(const void* buffer, std::size_t n, std::uint64_t offset)
{
    // A large write goes in pieces: a kernel that takes it into large pages
    // of its file cache may have to gather that memory first (a 700 MB table
    // was written three to four times slower in 1 MB writes than in 128 KB
    // ones); a piece costs a call more and no copy.
    constexpr std::size_t kPiece = std::size_t{128} << 10;
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < n) {
        const ssize_t r = ::pwrite(fd_, in + done, std::min(kPiece, n - done), static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw DbfError("Cannot write " + path_.string() + ": " + std::strerror(errno));
        }
        // Partial writes are continued from where they stopped.
        done += static_cast<std::size_t>(r);
    }
}

void RawFile::sync()
{
    // A closed RawFile makes this a no-op.
    if (fd_ >= 0 && ::fsync(fd_) != 0) throw DbfError("Cannot write " + path_.string() + ": " + std::strerror(errno));
}

// The lock is non-blocking: EINTR is retried, and any other error, a held lock among them, returns
// false. flock locks belong to the open file description and end when it is closed.
bool RawFile::tryLock(bool exclusive)
{
    while (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return false;
    }
    return true;
}

void RawFile::close()
{
    // Resetting fd_ makes repeated calls and the destructor harmless.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace platform::dbf
