/*
 * Formats and parses numbers with the locale's decimal separator, writes line files, reads the
 * exchange files and gives row-by-row access to "CROSS.DAT". writeGeneral prints at most 15
 * significant digits, with trailing zeros dropped, in fixed notation for decimal exponents -4 to
 * 14 and in E notation otherwise; parseNumber reads such text back. LineFileWriter collects lines
 * in a buffer and writes them to a temporary file beside the target. commit() replaces the target
 * with it, and a writer destroyed without a commit removes the temporary file. CrossDatFile reads
 * the whole file once to find the count, the labels, where each row starts and the diagonal, then
 * reads single rows on demand.
 */
#include "analysis/ClusterFiles.h"

#include "foundation/Locale.h"
#include "platform/Folders.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace analysis {

namespace fs = std::filesystem;

// Both folders are the temporary folder.
ClusterFolders ClusterFolders::standard() { return {platform::folders::tempFolder(), platform::folders::tempFolder()}; }

// ---- numbers -------------------------------------------------------------

namespace {

// The 15 significant digits of `value` (from 1E-4 to below 1E15) as a whole
// number of 15 digits, rounded half to even as the exact binary value gives
// them, and the decimal exponent of the first digit; false outside that range.
bool fifteenDigits(double value, std::uint64_t& digits, int& exponent)
{
    // Index k holds 10^(k-4), so TenTo[e + 4] is 10^e for exponents e from -4 to 15.
    static constexpr double TenTo[] = {1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,
                                       1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static constexpr std::uint64_t Scale[] = {1ull,
                                              10ull,
                                              100ull,
                                              1000ull,
                                              10000ull,
                                              100000ull,
                                              1000000ull,
                                              10000000ull,
                                              100000000ull,
                                              1000000000ull,
                                              10000000000ull,
                                              100000000000ull,
                                              1000000000000ull,
                                              10000000000000ull,
                                              100000000000000ull,
                                              1000000000000000ull,
                                              10000000000000000ull,
                                              100000000000000000ull,
                                              1000000000000000000ull};
    // The comparison is written negated so that NaN, for which both comparisons are false, also
    // returns false.
    if (!(value >= TenTo[0] && value < TenTo[19])) return false;
    // 10^e <= value < 10^(e + 1). The doubles nearest 1E-1 .. 1E-4 lie above
    // those powers, so the comparisons give the exact decimal exponent.
    int e = -4;
    while (value >= TenTo[e + 5]) ++e;
    // value = m 2^q exactly; value 10^(14 - e) = m 10^(14 - e) / 2^-q, a whole
    // number below 10^15 and a fraction, both exact in 128 bits.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // Every value in range is a normal double, so the mantissa gets its implicit leading bit. For
    // example, 1.0 has m = 2^52.
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    // value = m * 2^(biased - 1075). For 1.0 the biased exponent is 1023, so shift = 52 and m >>
    // 52 = 1.
    const int shift = 1075 - static_cast<int>(bits >> 52); // -q: 3 to 66 in this range
    // m is below 2^53 and the scale is at most 10^18, below 2^60, so the product fits in 128 bits.
    // For 1.0: e = 0, product = 2^52 * 10^14, whole = 10^14, rest = 0.
    const unsigned __int128 product = static_cast<unsigned __int128>(m) * Scale[14 - e];
    std::uint64_t whole = static_cast<std::uint64_t>(product >> shift);
    const unsigned __int128 rest = product - (static_cast<unsigned __int128>(whole) << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    // Rounds half to even. Above half always rounds up; an exact half rounds up only when whole is
    // odd.
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    // A value just below 10^(e + 1) can round to 10^15. The digits then become 10^14 with the
    // exponent raised by one, and an exponent of 15 is out of range, so the caller falls back to
    // to_chars.
    if (whole == Scale[15]) { // rounded up to the next power of ten
        whole = Scale[14];
        if (++e >= 15) return false;
    }
    // Any result that is not exactly 15 digits sends the caller to the fallback path.
    if (whole < Scale[14] || whole >= Scale[15]) return false;
    digits = whole;
    exponent = e;
    return true;
}

} // namespace

// Writes into a caller's buffer, which must hold GeneralTextMax characters plus the separator, and
// returns the end of the text. For example, 12345.6 gives digits "123456" with exponent 4, printed
// as "12345", the separator, then "6".
char* writeGeneral(char* out, double value, std::string_view sep)
{
    const auto put = [&out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    if (std::isnan(value)) {
        put("NAN");
        return out;
    }
    if (std::isinf(value)) {
        put(value < 0 ? "-INF" : "INF");
        return out;
    }
    // Also catches -0, which compares equal to 0 and prints as "0".
    if (value == 0 || value == 1) {
        *out++ = value == 0 ? '0' : '1';
        return out;
    }
    char digits[32];
    std::size_t count = 0;
    int exponent = 0;
    // The sign is written once here; everything after this works on the magnitude.
    if (value < 0) {
        *out++ = '-';
        value = -value;
    }
    // to_chars of a 15-digit whole number gives exactly 15 digit characters, with exponent holding
    // the power of the first digit.
    if (std::uint64_t whole = 0; fifteenDigits(value, whole, exponent)) {
        count = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
    } else {
        // 15 significant digits: d.dddddddddddddde[+-]x
        char buf[64];
        // Values below 1E-4 or from 1E15 up: scientific notation with 14 decimals gives 15
        // significant digits. The loop drops the '.' and the text after 'e' gives the exponent.
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
        const char* p = buf;
        const char* const end = res.ptr;
        for (; p < end && *p != 'e'; ++p)
            if (*p != '.') digits[count++] = *p;
        ++p; // past 'e'
        if (p < end && *p == '+') ++p;
        std::from_chars(p, end, exponent);
    }
    while (count > 1 && digits[count - 1] == '0') --count;

    // Large or tiny values, for example 1.5e20, print as "1.5E20"; a single digit gets no
    // separator.
    if (exponent < -4 || exponent >= 15) {
        *out++ = digits[0];
        if (count > 1) {
            put(sep);
            put({digits + 1, count - 1});
        }
        *out++ = 'E';
        if (exponent < 0) *out++ = '-';
        return std::to_chars(out, out + 8, std::abs(exponent)).ptr;
    }
    // Example: 0.00012 has digits "12" and exponent -4, giving "0", the separator, three zeros and
    // "12".
    if (exponent < 0) {
        *out++ = '0';
        put(sep);
        for (int z = -exponent - 1; z > 0; --z) *out++ = '0';
        put({digits, count});
        return out;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // Whole numbers are padded with zeros. Digits "15" with exponent 3 give "1500".
    if (count <= whole) {
        put({digits, count});
        for (std::size_t z = whole - count; z > 0; --z) *out++ = '0';
        return out;
    }
    put({digits, whole});
    put(sep);
    put({digits + whole, count - whole});
    return out;
}

void appendGeneral(std::string& out, double value)
{
    const std::string& sep = foundation::decimalSeparator();
    // The buffer is sized to what writeGeneral may write; only the written part is appended.
    std::string buffer(GeneralTextMax + sep.size(), '\0');
    out.append(buffer.data(), writeGeneral(buffer.data(), value, sep));
}

std::string formatGeneral(double value)
{
    std::string out;
    appendGeneral(out, value);
    return out;
}

// Uses printf rounding with the given number of decimals. The '.' is then swapped for the locale
// separator.
std::string formatFixed(double value, int decimals)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string text(buf);
    // A negative value that rounds to zero, for example -0.0001 with 3 decimals, prints as "0.000"
    // rather than "-0.000".
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1); // no "-0.000"
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos) text.replace(dot, 1, foundation::decimalSeparator());
    return text;
}

// Trims blanks, turns the locale separator into '.', and drops a leading '+', which from_chars
// does not accept. Empty text, or text not wholly consumed, gives nullopt.
std::optional<double> parseNumber(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string s(text);
    const std::string& sep = foundation::decimalSeparator();
    if (!sep.empty() && sep != ".")
        for (std::size_t p = s.find(sep); p != std::string::npos; p = s.find(sep, p + 1)) s.replace(p, sep.size(), ".");
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Returns tab field k, counted from 0. With fewer than k tabs the last field is returned: for
// "a\tb\tc", k = 1 gives "b" and k = 5 gives "c".
std::string FieldAfter(std::string_view s, int k)
{
    for (int i = 0; i < k; ++i) {
        const std::size_t tab = s.find('\t');
        if (tab == std::string_view::npos) break;
        s.remove_prefix(tab + 1);
    }
    return std::string(s.substr(0, s.find('\t')));
}

// ---- writing -------------------------------------------------------------

LineFileWriter::LineFileWriter(fs::path target) : target_(std::move(target))
{
    // The data goes to a temporary sibling, so the target keeps its old content until commit()
    // succeeds.
    temporary_ = platform::files::temporarySibling(target_);
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (!file_) throw ClusterFileError("Unable to create " + target_.string());
}

// file_ is still open only when commit() was never reached or failed before closing. The partial
// temporary file is then removed and the target is left as it was.
LineFileWriter::~LineFileWriter()
{
    if (file_) {
        std::fclose(file_);
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

// Lines end in CR LF. The buffer is written out once it reaches 64 KiB.
void LineFileWriter::line(std::string_view text)
{
    buffer_.append(text);
    buffer_.append("\r\n");
    if (buffer_.size() >= (1 << 16)) flush();
}

// Appends text as given, so the caller supplies the line ends. The buffer is flushed first so that
// large text, written directly, stays in order after the earlier lines.
void LineFileWriter::lines(std::string_view text)
{
    if (buffer_.size() + text.size() >= (1 << 16)) flush();
    if (text.size() >= (1 << 16)) {
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
            throw ClusterFileError("Unable to write " + target_.string());
        return;
    }
    buffer_.append(text);
}

void LineFileWriter::flush()
{
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        throw ClusterFileError("Unable to write " + target_.string());
    buffer_.clear();
}

// Flushes the buffer, then the stream, and closes the file. Only when all of these succeed does
// the temporary file replace the target.
void LineFileWriter::commit()
{
    flush();
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        throw ClusterFileError("Unable to write " + target_.string());
    }
    const auto result = platform::files::commitReplace(temporary_, target_);
    if (!result.ok) throw ClusterFileError(result.error);
}

// ---- reading -------------------------------------------------------------

std::vector<std::string> readFileLines(const fs::path& file)
{
    const auto text = platform::text::readTextFile(file);
    if (!text) throw ClusterFileError("Unable to read " + file.string());
    return platform::text::splitLines(*text);
}

namespace {

// The first line must be a whole, non-negative count n, and at least n lines must follow it.
int countLine(const std::vector<std::string>& lines, const fs::path& file)
{
    const auto n = lines.empty() ? std::nullopt : parseNumber(lines[0]);
    if (!n || *n < 0 || *n != std::floor(*n) || lines.size() < static_cast<std::size_t>(*n) + 1)
        throw ClusterFileError("Invalid file " + file.string());
    return static_cast<int>(*n);
}

ClusterFileError invalid(const fs::path& file) { return ClusterFileError("Invalid file " + file.string()); }

} // namespace

DataMap readDataMap(const fs::path& file, bool withValues)
{
    const auto lines = readFileLines(file);
    const int n = countLine(lines, file);
    DataMap map;
    map.labels.assign(lines.begin() + 1, lines.begin() + 1 + n);
    if (withValues) {
        const std::size_t pairs = static_cast<std::size_t>(n) * static_cast<std::size_t>(n > 0 ? n - 1 : 0) / 2;
        if (lines.size() < 1 + static_cast<std::size_t>(n) + pairs) throw invalid(file);
        map.dissimilarities.reserve(pairs);
        for (std::size_t k = 0; k < pairs; ++k) {
            const auto v = parseNumber(lines[1 + static_cast<std::size_t>(n) + k]);
            if (!v) throw invalid(file);
            map.dissimilarities.push_back(*v);
        }
    }
    return map;
}

// Layout: the count, n leaf lines, then n - 1 merge lines of the form "l r", both from 1 to n.
// That makes 2n lines in all, which the size check requires.
DataClu readDataClu(const fs::path& file)
{
    DataClu tree;
    tree.lines = readFileLines(file);
    const int n = countLine(tree.lines, file);
    if (tree.lines.size() < static_cast<std::size_t>(2 * n) || n < 1) throw invalid(file);
    tree.leaves.assign(tree.lines.begin() + 1, tree.lines.begin() + 1 + n);
    for (int s = 1; s < n; ++s) {
        const std::string& line = tree.lines[static_cast<std::size_t>(n + s)];
        const std::size_t blank = line.find(' ');
        const auto l = parseNumber(line.substr(0, blank));
        const auto r = blank == std::string::npos ? std::nullopt : parseNumber(line.substr(blank + 1));
        if (!l || !r || *l < 1 || *r < 1 || *l > n || *r > n) throw invalid(file);
        tree.merges.emplace_back(static_cast<int>(*l), static_cast<int>(*r));
    }
    return tree;
}

// Expects two text fields and a number. Everything after the second tab is parsed as the number.
std::optional<MergeLine> parseMergeLine(std::string_view line)
{
    const std::size_t t1 = line.find('\t');
    if (t1 == std::string_view::npos) return std::nullopt;
    const std::size_t t2 = line.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) return std::nullopt;
    const auto value = parseNumber(line.substr(t2 + 1));
    if (!value) return std::nullopt;
    return MergeLine{std::string(line.substr(0, t1)), std::string(line.substr(t1 + 1, t2 - t1 - 1)), *value};
}

// ---- CROSS.DAT -----------------------------------------------------------

namespace {

// A row line is a label, a tab and a similarity.
std::optional<CrossDatFile::Pair> parsePair(std::string_view line)
{
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    const auto similarity = parseNumber(line.substr(tab + 1));
    if (!similarity) return std::nullopt;
    return CrossDatFile::Pair{std::string(line.substr(0, tab)), *similarity};
}

std::string_view chopCr(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

} // namespace

CrossDatFile::CrossDatFile(const fs::path& file)
{
    file_ = std::fopen(file.c_str(), "rb");
    if (!file_) throw ClusterFileError("Unable to read " + file.string());
    try {
        // One pass over the file: the count, the labels, where each row
        // starts, and the diagonal lines.
        std::int64_t lineNo = 0;
        // Byte offset at which the current line starts; it is stored for the first cell of each
        // row.
        std::int64_t lineStart = 0;
        std::int64_t offset = 0;
        std::int64_t n = -1;
        std::string line;
        // A line can span two reads. Its text keeps accumulating in `line` until its '\n' arrives.
        bool pending = false; // a last line without its line end
        std::vector<char> buffer(1 << 20);
        const auto lineDone = [&]() {
            const std::string_view text = chopCr(line);
            if (lineNo == 0) {
                const auto count = parseNumber(text);
                if (!count || *count < 0 || *count != std::floor(*count)) throw invalid(file);
                n = static_cast<std::int64_t>(*count);
            } else if (lineNo <= n) {
                labels_.emplace_back(platform::text::decodeText(text));
            } else if (lineNo <= n + n * n) {
                // i is the row and j the column, both from 1; j == 1 marks the start of a row.
                const std::int64_t i = (lineNo - 1) / n;
                const std::int64_t j = (lineNo - 1) % n + 1;
                if (j == 1) rowOffsets_.push_back(lineStart);
                if (i == j) {
                    const auto pair = parsePair(text);
                    if (!pair) throw invalid(file);
                    diagonal_.push_back(*pair);
                }
            }
            ++lineNo;
            line.clear();
        };
        for (;;) {
            const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file_);
            if (got == 0) break;
            std::size_t from = 0;
            while (from < got) {
                const void* nl = std::memchr(buffer.data() + from, '\n', got - from);
                const std::size_t end =
                    nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - buffer.data()) : got;
                // Only the lines that are kept need their text.
                if (n < 0 || lineNo <= n || (n > 0 && (lineNo - 1) % n + 1 == (lineNo - 1) / n))
                    line.append(buffer.data() + from, end - from);
                pending = true;
                if (!nl) break;
                pending = false;
                lineDone();
                // The offset advances past the '\n' as well, so lineStart is the first byte of the
                // next line.
                offset += static_cast<std::int64_t>(end + 1 - from);
                lineStart = offset;
                from = end + 1;
            }
            // The bytes of a line still unfinished at the end of the buffer also count toward the
            // offset.
            if (from < got) offset += static_cast<std::int64_t>(got - from);
        }
        if (pending) lineDone();
        // A missing count or fewer than 1 + n + n * n lines means the file is rejected.
        if (n < 0 || lineNo < 1 + n + n * n) throw invalid(file);
    } catch (...) {
        std::fclose(file_);
        throw;
    }
}

CrossDatFile::~CrossDatFile()
{
    if (file_) std::fclose(file_);
}

// Rows are kept in a list ordered by last use. A hit is moved to the front without reading the
// file.
const std::vector<CrossDatFile::Pair>& CrossDatFile::row(int i) const
{
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->first == i) {
            cache_.splice(cache_.begin(), cache_, it);
            return cache_.front().second;
        }
    const int n = size();
    if (i < 1 || i > n) throw std::out_of_range("CROSS.DAT row");
    std::vector<Pair> pairs;
    pairs.reserve(static_cast<std::size_t>(n));
    // A miss seeks to the row's recorded start and reads its n lines.
    if (std::fseek(file_, static_cast<long>(rowOffsets_[static_cast<std::size_t>(i - 1)]), SEEK_SET) != 0)
        throw ClusterFileError("Unable to read CROSS.DAT");
    std::string line;
    char buffer[1 << 14];
    // fgets reads at most 16 KiB at a time, so longer lines are joined until their '\n' arrives.
    while (static_cast<int>(pairs.size()) < n && std::fgets(buffer, sizeof buffer, file_)) {
        line += buffer;
        if (line.back() != '\n') continue;
        line.pop_back();
        const auto pair = parsePair(chopCr(line));
        if (!pair) throw ClusterFileError("Invalid file CROSS.DAT");
        pairs.push_back(*pair);
        line.clear();
    }
    if (static_cast<int>(pairs.size()) < n) throw ClusterFileError("Invalid file CROSS.DAT");
    cache_.emplace_front(i, std::move(pairs));
    // At most 64 rows stay cached; the least recently used row is dropped.
    if (cache_.size() > 64) cache_.pop_back();
    return cache_.front().second;
}

} // namespace analysis
