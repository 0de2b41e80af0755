#include "tools/lexitrak-host/HostImport.h"

#include "foundation/Blanks.h"
#include "platform/DbfTable.h"
#include "platform/FileSet.h"
#include "platform/Folders.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "platform/Utf8Chars.h"
#include "tools/lexitrak-host/Csv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace host {
namespace fs = std::filesystem;

namespace {

// Where a cell of the data begins: a file of a folder (empty for the one file
// read), and the line of that file (0: the cell is the file's name).
struct Origin {
    std::string file;
    std::size_t line = 1;
};

struct Data {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<Origin>> origins; // of each cell of `rows`
    std::string encoding;                     // that the data was read in (one file)
    bool utf8OnEvidence = false;              // read as UTF-8 for its bytes, not by a mark or a name
};

// The table's code page: cp1252, or UTF-8 when the user asks for it.
std::string codePageOf(const ImportOptions& options)
{
    return options.utf8Table ? std::string(platform::dbf::kUtf8) : std::string("cp1252");
}
// Problems listed by place before "and N more".
constexpr std::size_t kListed = 5;

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string hexBytes(std::string_view bytes)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        (out += out.empty() ? "" : " ") += {digits[b >> 4], digits[b & 15]};
    }
    return out;
}

std::string plural(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "a; b; c; d; e and 4 more": the first kListed of `items`, of `total` in all.
std::string listed(const std::vector<std::string>& items, std::size_t total)
{
    std::string out;
    for (std::size_t i = 0; i < items.size() && i < kListed; ++i) out += (i ? "; " : "") + items[i];
    if (total > kListed) out += " and " + std::to_string(total - kListed) + " more";
    return out;
}

std::vector<std::string> strayPlaces(const platform::text::DecodedText& d)
{
    std::vector<std::string> places;
    for (std::size_t i = 0; i < d.strays.size() && i < kListed; ++i) {
        const platform::text::StrayBytes& s = d.strays[i];
        places.push_back("line " + std::to_string(s.line) + ", column " + std::to_string(s.column) + " (" +
                         hexBytes(s.bytes) + ")");
    }
    return places;
}

// What a stray is called: a byte, or in UTF-16 a unit of two bytes.
std::string strays(const platform::text::DecodedText& d, const char* verbOne, const char* verbMany)
{
    const bool units = d.encoding.starts_with("utf-16");
    return plural(d.strays.size(), units ? "unit of two bytes" : "byte", units ? "units of two bytes" : "bytes") + " " +
           (d.strays.size() == 1 ? verbOne : verbMany);
}

// How a data file was read.
struct Reading {
    std::string encoding;
    bool onEvidence = false;      // decided by its bytes, with no byte-order mark
    bool pairsOutweighed = false; // read as cp1252 though some bytes pair as UTF-8 characters
};

// The text of a data file in the encoding named, or decided on the evidence
// of its bytes. Throws when the evidence does not decide it; `notes` tells
// what the user should know of the reading.
std::string readText(const fs::path& file, const std::string& encoding, Reading& reading,
                     std::vector<std::string>& notes)
{
    namespace text = platform::text;
    const std::string bytes = readBytes(file);
    text::DecodedText d;
    if (encoding.empty()) {
        d = text::decodeTextDetecting(bytes);
        reading.onEvidence = !d.byteOrderMark;
        reading.pairsOutweighed = d.encoding == "cp1252" && d.utf8Sequences > 0;
        if (!d.strays.empty()) {
            const std::vector<std::string> places = strayPlaces(d);
            const bool utf8 = d.encoding == "utf-8";
            throw std::runtime_error(
                file.string() + " is " + d.encoding + (d.byteOrderMark ? " (by its byte-order mark)" : "") +
                " but for " + strays(d, "that is", "that are") + " not: " + listed(places, d.strays.size()) +
                ". Nothing was written. Correct " + (d.strays.size() == 1 ? "it" : "them") +
                ", or name the file's encoding: " +
                (utf8 ? "--encoding utf-8 reads each such byte as its cp1252 character, --encoding cp1252 reads "
                        "the whole file as cp1252"
                      : "--encoding " + d.encoding + " reads each such byte as the character U+FFFD") +
                ".");
        }
        if (!d.byteOrderMark && bytes.find('\0') != std::string::npos)
            throw std::runtime_error(file.string() +
                                     " holds NUL bytes: it may be UTF-16 without a byte-order mark. Name its "
                                     "encoding with --encoding utf-16le or --encoding utf-16be.");
    } else {
        std::optional<text::DecodedText> r = text::decodeTextAs(bytes, encoding);
        if (!r)
            throw std::runtime_error("Unknown encoding " + encoding +
                                     " (known: utf-8, utf-16, utf-16le, utf-16be, cp1252, latin1, cp437, cp850 "
                                     "and the other code pages of one byte a character, as windows-1250)");
        d = std::move(*r);
        if (!d.strays.empty()) {
            notes.push_back(file.string() + ": " + strays(d, "is", "are") + " not " + d.encoding + " and " +
                            (d.strays.size() == 1 ? "was" : "were") + " read as " +
                            (d.encoding == "utf-8" ? "cp1252 characters" : "U+FFFD") + ": " +
                            listed(strayPlaces(d), d.strays.size()) + ".");
        }
    }
    reading.encoding = d.encoding;
    return std::move(d.text);
}

// For a refusal of characters the table cannot hold: those of a file read
// as UTF-8 on the evidence of its bytes came from bytes that may as well be
// cp1252 characters.
std::string readingHint(const Data& data)
{
    if (!data.utf8OnEvidence) return {};
    return " The data was read as UTF-8 for its bytes, and each of these characters came from several of them: if "
           "the file is in cp1252, import it again with --encoding cp1252.";
}

// Why a file was read as cp1252 (a note), when it was decided by its bytes.
std::string cp1252Reason(const Reading& reading)
{
    return reading.pairsOutweighed
               ? "the only pairs of its bytes that UTF-8 would read as one character would be rare ones"
               : "it holds no UTF-8 character";
}

Data readFolder(const fs::path& folder, const std::vector<std::string>& textColumns, const std::string& encoding,
                std::vector<std::string>& notes)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && upper(entry.path().extension().string()) == ".TXT")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error("The folder " + folder.string() + " holds no .txt files");
    Data data;
    data.columns = {"FILE", textColumns.empty() ? std::string("TEXT") : textColumns.front()};
    std::vector<std::string> legacy; // files read as cp1252 for want of UTF-8
    bool outweighed = false;
    for (const fs::path& f : files) {
        Reading read;
        data.rows.push_back({f.stem().string(), readText(f, encoding, read, notes)});
        const std::string name = f.filename().string();
        data.origins.push_back({{name, 0}, {name, 1}});
        if (encoding.empty() && read.encoding == "cp1252") legacy.push_back(name);
        outweighed = outweighed || read.pairsOutweighed;
        data.utf8OnEvidence = data.utf8OnEvidence || (read.onEvidence && read.encoding == "utf-8");
    }
    if (!legacy.empty())
        notes.push_back(
            plural(legacy.size(), "file was", "files were") + " read as cp1252: " + listed(legacy, legacy.size()) +
            (outweighed ? " (the only pairs of their bytes that UTF-8 would read as one character would be rare ones)"
                        : " (no UTF-8 character in them)") +
            ". If they are in another encoding, import again with --encoding NAME.");
    return data;
}

// Whether each non-empty cell is a number, and some are written with a
// decimal comma: "3,5", "-12", "0,25".
bool decimalCommaColumn(const std::vector<std::vector<std::string>>& rows, std::size_t c)
{
    bool comma = false, any = false;
    for (const auto& row : rows) {
        std::string_view v = row[c];
        if (v.empty()) continue;
        any = true;
        if (v.front() == '-' || v.front() == '+') v.remove_prefix(1);
        const std::size_t at = v.find(',');
        const auto digits = [](std::string_view d) {
            return !d.empty() && std::all_of(d.begin(), d.end(), [](char x) { return x >= '0' && x <= '9'; });
        };
        if (at == std::string_view::npos ? !digits(v) : !digits(v.substr(0, at)) || !digits(v.substr(at + 1)))
            return false;
        comma = comma || at != std::string_view::npos;
    }
    return any && comma;
}

Data readDelimited(const ImportOptions& options, std::vector<std::string>& notes)
{
    const fs::path& file = options.source;
    const std::string& encoding = options.encoding;
    Data data;
    Reading read;
    const std::string text = readText(file, encoding, read, notes);
    data.encoding = read.encoding;
    data.utf8OnEvidence = read.onEvidence && read.encoding == "utf-8";
    if (encoding.empty() && data.encoding == "cp1252")
        notes.push_back(file.string() + " was read as cp1252: " + cp1252Reason(read) +
                        ". If it is in another encoding, import it again with --encoding NAME.");
    if (text.starts_with("\xEF\xBB\xBF"))
        notes.push_back(file.string() + " begins with a second byte-order mark (U+FEFF), which was dropped from the "
                                        "first column's name.");
    const std::string ext = upper(file.extension().string());
    const char delimiter = options.delimiter                ? options.delimiter
                           : ext == ".TSV" || ext == ".TAB" ? '\t'
                                                            : guessDelimiter(text);
    notes.push_back(file.string() + ": the fields were taken as separated by " + delimiterName(delimiter) +
                    (options.delimiter                ? " (as named)"
                     : ext == ".TSV" || ext == ".TAB" ? " (by the file's extension)"
                                                      : " (found in the first row; name another with --delimiter)") +
                    ".");
    std::vector<std::vector<std::size_t>> lines;
    std::vector<CsvRow> rows = parseCsv(text, delimiter, &lines);
    for (std::size_t r = rows.size(); r-- > 0;)
        if (rows[r].empty()) {
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r));
        }
    if (rows.empty()) throw std::runtime_error(file.string() + " holds no data");
    for (std::size_t i = 0; i < rows[0].size(); ++i) {
        std::string name = rows[0][i];
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        data.columns.push_back(name.empty() ? "COLUMN" + std::to_string(i + 1) : name);
    }
    for (std::size_t r = 1; r < rows.size(); ++r) {
        CsvRow& row = rows[r];
        if (row.size() > data.columns.size()) {
            if (std::any_of(row.begin() + static_cast<std::ptrdiff_t>(data.columns.size()), row.end(),
                            [](const std::string& s) { return !s.empty(); }))
                throw std::runtime_error("Record " + std::to_string(r) + " of " + file.string() + " has " +
                                         std::to_string(row.size()) + " fields; the first row names " +
                                         std::to_string(data.columns.size()));
        }
        row.resize(data.columns.size());
        data.rows.push_back(std::move(row));
        std::vector<Origin> origins;
        for (std::size_t c = 0; c < data.columns.size(); ++c)
            origins.push_back({std::string(), c < lines[r].size() ? lines[r][c] : lines[r].back()});
        data.origins.push_back(std::move(origins));
    }
    // Where a semicolon separates the fields, a comma may mark the decimals:
    // a column of such numbers is read as numbers (text columns as they are).
    if (delimiter == ';')
        for (std::size_t c = 0; c < data.columns.size(); ++c) {
            const bool text = std::any_of(options.textColumns.begin(), options.textColumns.end(),
                                          [&](const std::string& t) { return upper(t) == upper(data.columns[c]); });
            if (text || !decimalCommaColumn(data.rows, c)) continue;
            for (auto& row : data.rows) std::replace(row[c].begin(), row[c].end(), ',', '.');
            notes.push_back("The column " + data.columns[c] + " holds numbers with a decimal comma: read as numbers.");
        }
    return data;
}

std::size_t findColumn(const Data& data, const std::string& name)
{
    for (std::size_t i = 0; i < data.columns.size(); ++i)
        if (data.columns[i] == name) return i;
    for (std::size_t i = 0; i < data.columns.size(); ++i)
        if (upper(data.columns[i]) == upper(name)) return i;
    std::string all;
    for (const std::string& c : data.columns) all += (all.empty() ? "" : ", ") + c;
    throw std::runtime_error("The data has no column " + name + " (its columns: " + all + ")");
}

// Integer digits (with the sign) and decimals of a plain decimal number;
// false for anything else.
bool plainNumber(std::string_view s, int& intDigits, int& decimals)
{
    std::size_t i = 0;
    intDigits = 0;
    decimals = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        intDigits += s[i] == '-';
        ++i;
    }
    int digits = 0;
    if (i + 1 < s.size() && s[i] == '0' && s[i + 1] >= '0' && s[i + 1] <= '9')
        return false; // "007" is a code whose zeros matter, not the number 7
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++digits;
    intDigits += std::max(digits, 1);
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++decimals;
        digits += decimals;
    }
    return i == s.size() && digits > 0;
}

// A plain decimal number cut into its sign, its integer digits without
// leading zeros and its decimals without trailing zeros; false for anything else.
struct Decimal {
    bool negative = false;
    std::string_view whole, decimals;
};

bool decimalOf(std::string_view s, Decimal& d)
{
    int intDigits = 0, decimalCount = 0;
    if (!plainNumber(s, intDigits, decimalCount)) return false;
    d = {};
    if (s[0] == '-' || s[0] == '+') {
        d.negative = s[0] == '-';
        s.remove_prefix(1);
    }
    const std::size_t point = s.find('.');
    d.whole = s.substr(0, point);
    d.decimals = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
    while (!d.whole.empty() && d.whole.front() == '0') d.whole.remove_prefix(1);
    while (!d.decimals.empty() && d.decimals.back() == '0') d.decimals.remove_suffix(1);
    if (d.whole.empty() && d.decimals.empty()) d.negative = false; // -0 is 0
    return true;
}

// -1, 0 or 1 as a is below, equal to or above b, compared exactly.
int compareDecimals(const Decimal& a, const Decimal& b)
{
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    int c = a.whole.size() != b.whole.size() ? (a.whole.size() < b.whole.size() ? -1 : 1) : a.whole.compare(b.whole);
    if (c == 0) c = a.decimals.compare(b.decimals);
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
    return a.negative ? -c : c;
}

// The order of the values of a coded column: numbers by their value (the
// same value written otherwise, as "1.0" and "1", by its text), before any
// other text, which goes in byte order.
bool codeOrder(const std::string& a, const std::string& b)
{
    Decimal x, y;
    const bool na = decimalOf(a, x), nb = decimalOf(b, y);
    if (na != nb) return na;
    if (na) {
        if (const int c = compareDecimals(x, y); c != 0) return c < 0;
    }
    return a < b;
}

// A cell as typed, without the spaces and tabs around it.
std::string_view trimmedCell(std::string_view cell) { return foundation::trimBlanks(cell, foundation::kSpacesAndTabs); }

// A character field's length is the bytes of its longest value in the
// table's code page.
ImportedField typeColumn(const Data& data, std::size_t c, bool text, bool coded, const std::string& codePage)
{
    ImportedField f;
    f.column = data.columns[c];
    if (text) {
        f.type = 'M';
        f.length = 10;
        return f;
    }
    if (coded) {
        std::set<std::string, decltype(&codeOrder)> distinct(&codeOrder);
        for (const auto& row : data.rows)
            if (const std::string_view v = trimmedCell(row[c]); !v.empty()) distinct.insert(std::string(v));
        f.labels.assign(distinct.begin(), distinct.end());
        f.type = 'N';
        f.length = static_cast<int>(std::to_string(std::max<std::size_t>(distinct.size(), 1)).size());
        return f;
    }
    bool numeric = true;
    bool any = false;
    int intDigits = 1;
    int decimals = 0;
    std::size_t bytes = 1;
    for (const auto& row : data.rows) {
        bytes = std::max(bytes, platform::text::fromUtf8(row[c], codePage).size());
        const std::string v(trimmedCell(row[c]));
        if (v.empty()) continue;
        any = true;
        int i = 0, d = 0;
        if (!plainNumber(v, i, d)) numeric = false;
        intDigits = std::max(intDigits, i);
        decimals = std::max(decimals, d);
    }
    const int width = intDigits + (decimals > 0 ? decimals + 1 : 0);
    if (any && numeric && width <= 20 && decimals <= 15) {
        f.type = 'N';
        f.length = width;
        f.decimals = decimals;
    } else if (bytes <= 254) {
        f.type = 'C';
        f.length = static_cast<int>(bytes);
    } else {
        f.type = 'M'; // too long for a character field
        f.length = 10;
    }
    return f;
}

fs::path withExtension(const fs::path& table, const char* upperExt)
{
    const std::string ext = table.extension().string();
    const bool lower = !ext.empty() && ext != upper(ext);
    std::string e = upperExt;
    if (lower)
        for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    fs::path p = table;
    p.replace_extension(e);
    return p;
}

std::string oneLine(std::string s)
{
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    return s;
}

// Where the character `index` of a cell is: "line 3 (ANSWER, character 1)",
// "a.txt line 2, character 5" or "the name of a.txt, character 1".
std::string placeOf(const Origin& origin, const std::string& column, std::string_view cell, std::size_t index)
{
    platform::text::TextPosition position(origin.line);
    for (std::size_t i = 0, k = 0; k < index && i < cell.size(); ++k) {
        char32_t cp = 0;
        i += platform::utf8::decode(cell, i, cp);
        position.advance(cp);
    }
    const std::size_t line = position.line(), character = position.column();
    const std::string at = ", character " + std::to_string(character);
    if (origin.file.empty()) return "line " + std::to_string(line) + " (" + column + at + ")";
    if (origin.line == 0) return "the name of " + origin.file + at;
    return origin.file + " line " + std::to_string(line) + at;
}

// The characters of the data that the table's code page cannot hold.
struct Loss {
    std::size_t characters = 0;
    std::size_t records = 0;
    std::vector<std::string> places; // the first kListed
};

Loss lossIn(const Data& data, const std::vector<ImportedField>& fields, const std::string& codePage)
{
    Loss loss;
    for (std::size_t r = 0; r < data.rows.size(); ++r) {
        bool any = false;
        for (std::size_t c = 0; c < fields.size(); ++c) {
            if (fields[c].type == 'N') continue; // codes and plain numbers
            const std::string& cell = data.rows[r][c];
            for (const auto& u : platform::text::charactersNotIn(cell, codePage)) {
                any = true;
                if (++loss.characters > kListed) continue;
                std::string character;
                platform::utf8::append(character, u.codePoint);
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u.codePoint));
                loss.places.push_back(placeOf(data.origins[r][c], data.columns[c], cell, u.index) + ": \"" + character +
                                      "\" " + code);
            }
        }
        loss.records += any;
    }
    return loss;
}

std::string lossText(const Loss& loss, const std::string& codePage)
{
    return plural(loss.characters, "character", "characters") + " in " + plural(loss.records, "record", "records") +
           " cannot be stored in the table's code page (" + codePage + "): " + listed(loss.places, loss.characters);
}

// Throws, naming the folder and the reason, when no table can be made in it.
void checkFolder(const fs::path& folder, const fs::path& table)
{
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (!fs::exists(status))
        throw std::runtime_error("Cannot write to the folder " + folder.string() + ": it does not exist");
    if (!fs::is_directory(status))
        throw std::runtime_error("Cannot write to the folder " + folder.string() + ": it is not a folder");
    // Whether the folder takes a new file shows best by making one.
    const fs::path probe = platform::files::temporarySibling(table);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string reason = std::strerror(errno);
        if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        throw std::runtime_error("Cannot write to the folder " + folder.string() + ": " + reason);
    }
    ::close(fd);
    fs::remove(probe, ec);
}

void writeText(const fs::path& file, const std::vector<std::string>& lines)
{
    if (const auto r = platform::files::writeFileAtomic(file, platform::text::joinLinesCrLf(lines)); !r.ok)
        throw std::runtime_error(r.error);
}

} // namespace

std::vector<std::string> fieldNamesFor(const std::vector<std::string>& columns)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const std::string& column : columns) {
        std::string base;
        for (std::size_t i = 0; i < column.size(); ++i) {
            const auto c = static_cast<unsigned char>(column[i]);
            if (c >= 0x80) { // one "_" for a whole UTF-8 character
                while (i + 1 < column.size() && (static_cast<unsigned char>(column[i + 1]) & 0xC0) == 0x80) ++i;
                base += '_';
            } else if (std::isalnum(c)) {
                base += static_cast<char>(std::toupper(c));
            } else {
                base += '_';
            }
        }
        if (base.empty() || base[0] < 'A' || base[0] > 'Z') base.insert(0, "F");
        base.resize(std::min<std::size_t>(base.size(), 10));
        std::string name = base;
        for (int n = 2; taken.count(name); ++n) {
            const std::string suffix = "_" + std::to_string(n);
            name = base.substr(0, 10 - suffix.size()) + suffix;
        }
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

ImportResult importTable(const ImportOptions& options)
{
    ImportResult result;
    const Data data = fs::is_directory(options.source)
                          ? readFolder(options.source, options.textColumns, options.encoding, result.notes)
                          : readDelimited(options, result.notes);
    result.encoding = data.encoding;
    std::set<std::size_t> textCols, codedCols;
    for (const std::string& t : options.textColumns)
        if (!fs::is_directory(options.source)) textCols.insert(findColumn(data, t));
    if (fs::is_directory(options.source)) textCols.insert(1);
    for (const std::string& c : options.codedColumns) {
        const std::size_t i = findColumn(data, c);
        if (textCols.count(i)) throw std::runtime_error("The column " + c + " cannot be both text and coded");
        codedCols.insert(i);
    }

    const std::string codePage = codePageOf(options);
    const std::vector<std::string> names = fieldNamesFor(data.columns);
    std::vector<platform::DbfFieldDef> defs;
    for (std::size_t c = 0; c < data.columns.size(); ++c) {
        ImportedField f = typeColumn(data, c, textCols.count(c) > 0, codedCols.count(c) > 0, codePage);
        f.name = names[c];
        defs.push_back({f.name, f.type, f.length, f.decimals});
        result.fields.push_back(std::move(f));
    }

    if (const Loss loss = lossIn(data, result.fields, codePage); loss.characters > 0) {
        if (!options.acceptLoss)
            throw std::runtime_error(lossText(loss, codePage) +
                                     ". Nothing was written. Add --utf8 to make a table whose texts are UTF-8, which "
                                     "holds every character, or --accept-loss to store each of them as \"?\"." +
                                     readingHint(data));
        result.notes.push_back(lossText(loss, codePage) + "; each was stored as \"?\".");
    }
    if (options.utf8Table)
        result.notes.push_back(
            "The table's texts are UTF-8, as " + platform::dbf::codePageFileFor(options.table).filename().string() +
            " beside it says: keep the two together, and name the encoding UTF-8 to a program that does not read it.");

    const fs::path table = options.table;
    const fs::path folder = table.parent_path().empty() ? fs::path(".") : table.parent_path();
    checkFolder(folder, table);
    platform::files::recoverFolder(folder); // a replacement an earlier import did not finish
    std::error_code ec;
    if (fs::exists(table, ec)) {
        if (!options.replace) throw std::runtime_error(table.string() + " exists; add --replace to replace it");
        platform::dbf::RawFile existing = platform::dbf::RawFile::open(table, false);
        if (!existing.tryLock(true)) throw std::runtime_error("The table " + table.string() + " is in use");
    }

    // The new table, its memo file and its description files are written
    // under temporary names, then replace the old ones as one group: an
    // interruption leaves the old group or the new one (see FileSet.h).
    const platform::files::TemporaryName name(table);
    const fs::path tmp = name.path(table.extension().string());
    const fs::path tmpMemo = withExtension(tmp, ".FPT"); // where the table's memo file is made
    const fs::path tmpStr = name.path(".STR");
    const fs::path tmpVlb = name.path(".VLB");
    const fs::path tmpCpg = platform::dbf::codePageFileFor(tmp); // where a UTF-8 table's .CPG file is made
    const bool hasMemo = std::any_of(defs.begin(), defs.end(), [](const auto& d) { return d.type == 'M'; });
    const auto removeTemporaries = [&] {
        std::error_code ec;
        for (const fs::path& p : {tmp, tmpMemo, tmpStr, tmpVlb, tmpCpg}) fs::remove(p, ec);
    };
    try {
        platform::DbfTable::create(tmp, defs, platform::DbfFormat::FoxPro, codePage);
        platform::DbfTable t;
        t.open(tmp);
        for (const auto& row : data.rows) {
            t.append();
            for (std::size_t c = 0; c < defs.size(); ++c) {
                const ImportedField& f = result.fields[c];
                if (codedCols.count(c)) {
                    const std::string v(trimmedCell(row[c]));
                    if (!v.empty())
                        t.setNumber(
                            static_cast<int>(c),
                            static_cast<double>(std::lower_bound(f.labels.begin(), f.labels.end(), v, codeOrder) -
                                                f.labels.begin() + 1));
                } else {
                    t.setText(static_cast<int>(c), f.type == 'N' ? std::string(trimmedCell(row[c])) : row[c]);
                }
            }
            t.post();
            ++result.records;
        }
        t.close();

        std::vector<std::string> str = {"1111111"};
        std::vector<std::string> vlb;
        for (const ImportedField& f : result.fields) {
            str.push_back(f.name + "\t" + (f.type == 'N' ? "1" : "2") + "\t0\t" + std::to_string(f.length) + "\t" +
                          std::to_string(f.decimals) + "\t\t0\t\t0\t\t-1\t0\t0\t" + oneLine(f.column));
            if (f.labels.empty()) continue;
            vlb.push_back(f.name + "\t" + std::to_string(f.labels.size()));
            for (std::size_t i = 0; i < f.labels.size(); ++i)
                vlb.push_back(std::to_string(i + 1) + " = '" + oneLine(f.labels[i]) + "'");
        }
        writeText(tmpStr, str);
        if (!vlb.empty()) writeText(tmpVlb, vlb);

        // Members found under another letter case are replaced under their own names.
        const auto existing = [&](const char* extension) {
            return platform::folders::findNoCase(folder, table.stem().string() + extension)
                .value_or(withExtension(table, extension));
        };
        const std::vector<platform::files::SetMember> group = {
            {table, tmp},
            {existing(".FPT"), hasMemo ? tmpMemo : fs::path()}, // a memo file of the old table goes with it
            {existing(".STR"), tmpStr},
            {existing(".VLB"), vlb.empty() ? fs::path() : tmpVlb}, // labels of the old table do not belong to this one
            {existing(".IDX"), fs::path()},                        // nor its indexes
            {existing(".CPG"), options.utf8Table ? tmpCpg : fs::path()}, // the code page: UTF-8, or the header's
        };
        if (const auto r = platform::files::replaceSet(group, options.beforeReplaceStep); !r.ok)
            throw std::runtime_error(r.error);
    } catch (...) {
        removeTemporaries();
        throw;
    }
    return result;
}

} // namespace host
