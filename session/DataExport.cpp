/*
 * Exports keyword counts to dBASE tables and keeps their .STR description files in step. A
 * description file is read into lines together with each line's original bytes, so unchanged lines
 * are written back byte for byte; new lines are written in the file's code page, and characters
 * the caller has not accepted are refused. KeywordVariableNames names the keyword fields,
 * WalkCaseValues sums each case's word weights per keyword, and NumberField turns the values into
 * field bytes. WriteKeywordTable builds a new table, AppendKeywordFields widens an existing one
 * from an AppendPlan, and KwicTableWriter collects KWIC rows until Commit. Each writes a temporary
 * sibling and swaps it in together with the description.
 */
#include "session/DataExport.h"

#include "engine/CaseData.h"
#include "engine/KwicList.h"
#include "foundation/Utf8.h"
#include "platform/Folders.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "platform/Utf8Chars.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <unordered_map>

namespace session {
namespace fs = std::filesystem;
using platform::DbfError;
using platform::DbfFieldDef;
using platform::DbfTable;

namespace {

// Width of the numeric CASENO field in both the keyword table and the KWIC table.
constexpr int kCaseNoWidth = 10;

std::string upperAscii(std::string s)
{
    // Each byte is cast to unsigned char first, as std::toupper requires for bytes above 0x7F.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Field k (0-based) of a tab-separated line.
std::string tabField(const std::string& line, int k)
{
    // Fewer than k tabs gives an empty string, the same as an empty field. Field 13 is the
    // description column that the functions below read.
    std::size_t start = 0;
    for (int i = 0; i < k; ++i) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos) return {};
        start = tab + 1;
    }
    const std::size_t end = line.find('\t', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool isNumericType(char t) { return t == 'N' || t == 'F' || t == 'B' || t == 'I' || t == 'Y'; }

// Case, '-' and '_' are ignored, so "utf-8", "UTF_8" and "Utf8" all match.
bool isUtf8Name(std::string_view codePage)
{
    std::string n = upperAscii(std::string(codePage));
    std::erase(n, '-');
    std::erase(n, '_');
    return n == "UTF8";
}

// Throws DbfError (`what` + the characters) when `lost` holds a character
// that is not in `accepted`.
void requireAccepted(const std::string& lost, const std::string& accepted, const std::string& what)
{
    // Steps through lost one UTF-8 sequence at a time and looks each one up as a substring of
    // accepted. The first character that is not there aborts, and the message names the whole lost
    // text.
    for (std::size_t k = 0; k < lost.size();) {
        const std::size_t len = foundation::utf8SequenceLength(lost, k);
        if (accepted.find(lost.substr(k, len)) == std::string::npos) throw DbfError(what + lost);
        k += len;
    }
}

// A text as a description file in `codePage` stores it: what the code page
// cannot hold as the code page writes it ("?"). Empty or UTF-8: the text.
std::string storedForm(const std::string& text, std::string_view codePage)
{
    // ASCII text needs no round trip. Otherwise, encoding and then decoding gives exactly what a
    // later read of the file would return, and MadeByExport and PlanAppend compare against that
    // form.
    if (codePage.empty() || isUtf8Name(codePage) || platform::utf8::isAscii(text)) return text;
    return platform::dbf::decode(platform::dbf::encode(text, codePage), codePage);
}

} // namespace

KeywordField KeywordFieldOf(ExportData kind, bool appendToTable)
{
    // Percent fields are 10 wide with 4 decimals. Count fields are 6 wide in a new table but 5
    // wide when appended to an existing one.
    if (kind == ExportData::Percent) return {10, 4};
    return {appendToTable ? 5 : 6, 0};
}

// ---------------------------------------------------------------- descriptions

std::string KeywordDescription(ExportData kind, const std::string& keyword)
{
    switch (kind) {
    case ExportData::Frequency: return "Frequency of " + keyword;
    case ExportData::Occurrence: return "Occurrence of " + keyword;
    case ExportData::Percent: return "Percent of " + keyword;
    }
    // Any value of kind outside the three cases gives the bare keyword.
    return keyword;
}

std::string KeywordLineStart(const std::string& name, ExportData kind)
{
    // The name followed by fields 1 to 12 of a description line, with 13 tabs in all, so the
    // description that callers append lands in field 13. Percent and count lines differ only in
    // fields 3 and 4.
    const char* layout =
        kind == ExportData::Percent ? "\t1\t0\t5\t2\t\t1\t\t1\t\t-1\t0\t0\t" : "\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\t";
    return name + layout;
}

int FindDescriptionLine(const std::vector<std::string>& lines, const std::string& name)
{
    const std::string head = name + "\t";
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].compare(0, head.size(), head) == 0) return static_cast<int>(i);
    return -1;
}

std::string FindVariableDescription(const std::vector<std::string>& descriptionLines, const std::string& name,
                                    ExportData kind)
{
    const int at = FindDescriptionLine(descriptionLines, name);
    // A name without a line gets a fresh keyword-style line without a description.
    return at >= 0 ? descriptionLines[static_cast<std::size_t>(at)] : KeywordLineStart(name, kind);
}

void PutAppendedDescription(std::vector<std::string>& lines, const std::string& name, ExportData kind,
                            const std::string& description)
{
    // An empty file first gets the header line that every description written here starts with.
    if (lines.empty()) lines.push_back("1111111");
    const int at = FindDescriptionLine(lines, name);
    if (at < 0) {
        // A new name gets a complete line: the layout, the description and four empty trailing
        // fields. An existing line with only 3 tabs gets 10 more tabs before its description.
        lines.push_back(KeywordLineStart(name, kind) + description + "\t\t\t\t");
        return;
    }
    // Keep fields 1 to 13 as they are (padding a short line), replace the rest.
    std::string& line = lines[static_cast<std::size_t>(at)];
    std::size_t cut = 0;
    int tabs = 0;
    for (; tabs < 13; ++tabs) {
        const std::size_t tab = line.find('\t', cut);
        if (tab == std::string::npos) break;
        cut = tab + 1;
    }
    if (tabs < 13) {
        line.append(static_cast<std::size_t>(13 - tabs), '\t');
        cut = line.size();
    }
    line.resize(cut);
    line += description + "\t\t\t\t";
}

std::vector<std::string> KwicDescriptionLines()
{
    // The header plus one line for each fixed KWIC field, in the order KwicTableWriter creates
    // them. Crosstab fields added to that table get no line.
    return {
        "1111111",
        "CASENO\t2\t0\t10\t2\t\t1\t\t1\t\t-1\t0\t0\t",
        "CATEGORY\t2\t0\t12\t0\t\t1\t\t1\t\t-1\t0\t0\t",
        "VARIABLE\t2\t0\t10\t0\t\t1\t\t1\t\t-1\t0\t0\t",
        "BEFORE\t1\t0\t40\t0\t\t1\t\t1\t\t-1\t0\t0\t",
        "KEYWORD\t2\t0\t12\t0\t\t1\t\t1\t\t-1\t0\t0\t",
        "AFTER\t0\t0\t40\t0\t\t1\t\t1\t\t-1\t0\t0\t",
    };
}

StoredDescription NewDescription(std::string_view codePage)
{
    // A description with no stored lines, so DescriptionBytes writes every line afresh: as UTF-8
    // when the code page names UTF-8, encoded otherwise.
    StoredDescription d;
    d.codePage = std::string(codePage);
    d.utf8 = isUtf8Name(codePage);
    return d;
}

StoredDescription ReadStoredDescription(const fs::path& file, std::string_view codePage)
{
    // A missing or unreadable file gives an empty description with only the code page set.
    StoredDescription d;
    d.codePage = std::string(codePage);
    std::ifstream in(file, std::ios::binary);
    if (!in) return d;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return d;
    // The text ends at an end-of-file mark; the mark and what follows stay last.
    if (const std::size_t mark = bytes.find('\x1A'); mark != std::string::npos) {
        d.tail = bytes.substr(mark);
        bytes.resize(mark);
    }
    const std::size_t bom = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const std::string_view body = std::string_view(bytes).substr(bom);
    const bool valid = platform::text::isValidUtf8(body);
    // The file counts as UTF-8 only when it is valid UTF-8 and has either a byte-order mark or at
    // least one byte above 0x7F. Plain ASCII stays in the table's code page, so lines added later
    // are encoded there.
    d.utf8 = valid && (bom > 0 || std::any_of(body.begin(), body.end(), [](char c) { return (c & 0x80) != 0; }));
    // Lines end at CR LF, CR or LF, as the program's readers split them.
    for (std::size_t start = bom; start < bytes.size();) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        std::size_t next = end;
        if (end == std::string::npos) end = next = bytes.size();
        else next += bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
        const std::string_view text = std::string_view(bytes).substr(start, end - start);
        // Valid UTF-8 is taken as it is; any other text is decoded from the code page.
        d.lines.push_back(valid ? std::string(text) : platform::dbf::decode(text, d.codePage));
        const std::size_t from = d.stored.empty() ? 0 : start; // the first line holds the byte-order mark
        d.stored.push_back(bytes.substr(from, next - from));
        start = next;
    }
    // Trailing empty lines move, with their bytes, into rest, so a later write keeps them after
    // any added lines. A file ending "X\r\n\r\n" gives lines {X} and rest "\r\n".
    while (!d.lines.empty() && d.lines.back().empty()) {
        d.rest.insert(0, d.stored.back());
        d.lines.pop_back();
        d.stored.pop_back();
    }
    return d;
}

std::string TableCodePage(const fs::path& table) { return platform::dbf::codePageOfTable(table); }

StoredDescription ReadTableDescription(const fs::path& table)
{
    // The .STR file beside the table, read in the code page the table declares.
    return ReadStoredDescription(DescriptionFileOf(table), TableCodePage(table));
}

namespace {

// Whether line `i` of `lines` keeps its stored bytes.
bool keepsStoredLine(const StoredDescription& stored, const std::vector<std::string>& lines, std::size_t i)
{
    // A line keeps its bytes only when both its position and its decoded text match the stored
    // file. An inserted line shifts the later ones, which are then re-encoded.
    return i < stored.lines.size() && lines[i] == stored.lines[i];
}

} // namespace

std::string UnstorableCharacters(const StoredDescription& stored, const std::vector<std::string>& lines)
{
    // Only lines that will be re-encoded are checked, and a UTF-8 file can hold anything, so it
    // reports nothing. Each lost character appears once.
    UnstorableTexts lost;
    if (stored.utf8) return {};
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!keepsStoredLine(stored, lines, i)) lost.add(lines[i], stored.codePage);
    return lost.characters;
}

std::string DescriptionBytes(const StoredDescription& stored, const std::vector<std::string>& lines,
                             const std::string& accepted)
{
    // Throws before any bytes are built when a re-encoded character is missing from accepted.
    requireAccepted(UnstorableCharacters(stored, lines), accepted,
                    "The variable descriptions hold characters that their code page " + stored.codePage +
                        " cannot hold: ");
    // A kept line without a line end (the file's last line) gets lineEnd when more text follows
    // it. Changed and new lines are encoded unless the file is UTF-8, and rest and tail come last.
    const auto endsLine = [](const std::string& b) { return !b.empty() && (b.back() == '\n' || b.back() == '\r'); };
    // New lines end as the file's first line does.
    std::string lineEnd = "\r\n";
    if (!stored.stored.empty() && endsLine(stored.stored.front())) {
        const std::string& first = stored.stored.front();
        // The first line's own ending decides: "\r\n", or its single CR or LF. New files, and
        // files whose first line has no ending, use CR LF.
        lineEnd = first.ends_with("\r\n") ? "\r\n" : first.substr(first.size() - 1);
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (keepsStoredLine(stored, lines, i)) {
            out += stored.stored[i];
            if (!endsLine(stored.stored[i]) && (i + 1 < lines.size() || !stored.rest.empty())) out += lineEnd;
            continue;
        }
        // The byte-order mark lived in the first line's stored bytes, so a rewritten first line
        // puts it back.
        if (i == 0 && !stored.stored.empty() && stored.stored.front().starts_with("\xEF\xBB\xBF"))
            out += "\xEF\xBB\xBF";
        out += (stored.utf8 ? lines[i] : platform::dbf::encode(lines[i], stored.codePage)) + lineEnd;
    }
    return out + stored.rest + stored.tail;
}

std::vector<std::string> ReadDescriptionFile(const fs::path& file, std::string_view codePage)
{
    return ReadStoredDescription(file, codePage).lines;
}

void WriteDescriptionFile(const fs::path& file, const std::vector<std::string>& lines)
{
    // The lines go through a default StoredDescription, so none of them keeps stored bytes. The
    // file is written atomically, and a failed write becomes DbfError.
    if (const auto r = platform::files::writeFileAtomic(file, DescriptionBytes({}, lines)); !r.ok)
        throw DbfError(r.error);
}

fs::path DescriptionFileOf(const fs::path& table)
{
    fs::path str = table;
    str.replace_extension(".STR");
    // The result is passed through platform::folders::resolveNoCase.
    return platform::folders::resolveNoCase(str);
}

// ---------------------------------------------------------------- the data table's files

bool WritesDataTableFile(const fs::path& file, const fs::path& table, const fs::path& index)
{
    // Folders compare by fs::equivalent first, which needs both paths to exist, then by weakly
    // canonical path. An empty parent stands for the current folder.
    const auto sameFolder = [](fs::path a, fs::path b) {
        if (a.empty()) a = ".";
        if (b.empty()) b = ".";
        std::error_code ec;
        if (fs::equivalent(a, b, ec)) return true;
        return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
    };
    using platform::folders::sameNameNoCase;
    // The same stem in the same folder, in any case, means the export would overwrite the data
    // table or one of its companion files, whatever the extension.
    if (sameFolder(file.parent_path(), table.parent_path()) &&
        sameNameNoCase(file.stem().string(), table.stem().string()))
        return true;
    if (index.empty()) return false;
    fs::path description = file;
    description.replace_extension(".STR");
    // The export also writes its own .STR file, so a clash of either file with the index counts as
    // well.
    for (const fs::path& written : {file, description})
        if (sameFolder(written.parent_path(), index.parent_path()) &&
            sameNameNoCase(written.filename().string(), index.filename().string()))
            return true;
    return false;
}

namespace {

// Writes `bytes` to a new temporary file beside `target`, flushed to the disk,
// with the permissions of `target` when it exists.
fs::path writeTemporary(const fs::path& target, const std::string& bytes)
{
    const fs::path tmp = platform::files::temporarySibling(target);
    try {
        platform::dbf::RawFile f = platform::dbf::RawFile::create(tmp);
        f.writeAt(bytes.data(), bytes.size(), 0);
        f.sync();
        f.close();
        std::error_code ec;
        // Permissions are copied only after the data is on disk, and a failure to copy them is
        // ignored.
        if (const fs::file_status old = fs::status(target, ec); !ec && fs::exists(old))
            fs::permissions(tmp, old.permissions(), ec);
    } catch (...) {
        // Any failure removes the half-written temporary file before rethrowing.
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
    return tmp;
}

// Puts the finished table `newTable` in the place of `table`, and
// `descriptionBytes` in the place of the table's description file, as one
// set. DbfError on failure; the new files are gone then and the old ones
// are as they were.
void replaceTableAndDescription(const fs::path& table, const fs::path& newTable, const std::string& descriptionBytes,
                                const platform::files::StepHook& beforeStep)
{
    const fs::path description = DescriptionFileOf(table);
    fs::path newDescription;
    try {
        newDescription = writeTemporary(description, descriptionBytes);
    } catch (...) {
        // When the description's temporary cannot be written, newTable is removed here, because
        // replaceSet never sees it.
        std::error_code ec;
        fs::remove(newTable, ec);
        throw;
    }
    // Both pairs go to replaceSet together, and beforeStep is passed on to it.
    if (const auto r = platform::files::replaceSet({{table, newTable}, {description, newDescription}}, beforeStep);
        !r.ok)
        throw DbfError(r.error);
}

} // namespace

// ---------------------------------------------------------------- names

bool MadeByExport(const std::vector<std::string>& descriptionLines, const DbfFieldDef& field,
                  const std::string& keyword, ExportData kind, std::string_view codePage)
{
    // A table field counts as this export's own when field 13 of its description line equals the
    // stored form of any of the three descriptions for this keyword, and the field is numeric.
    const int at = FindDescriptionLine(descriptionLines, field.name);
    if (at < 0) return false;
    const std::string description = tabField(descriptionLines[static_cast<std::size_t>(at)], 13);
    const auto stored = [&](ExportData k) { return storedForm(KeywordDescription(k, keyword), codePage); };
    const bool ours = description == stored(ExportData::Frequency) || description == stored(ExportData::Occurrence) ||
                      description == stored(ExportData::Percent);
    if (!ours || !isNumericType(field.type)) return false;
    // Percent values need room for fractions: a B field or a field with decimals. So a count field
    // is never reused for percentages.
    if (kind == ExportData::Percent) return field.type == 'B' || field.decimals > 0;
    return true;
}

int FieldIndexIn(const std::vector<DbfFieldDef>& fields, std::string_view name)
{
    // ASCII case folding comes first. Only a name that is not pure ASCII goes on to Qt's
    // case-insensitive compare; the first match wins, and -1 means none.
    const std::string upper = upperAscii(std::string(name));
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (upperAscii(fields[i].name) == upper) return static_cast<int>(i);
    if (platform::utf8::isAscii(name)) return -1;
    // Letters outside ASCII ("größe" for GRÖßE), one character for another.
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (QString::compare(QString::fromStdString(fields[i].name), wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool UnstorableTexts::add(std::string_view utf8, std::string_view codePage)
{
    // ASCII text, and any code page naming UTF-8, lose nothing.
    if (platform::utf8::isAscii(utf8) || isUtf8Name(codePage)) return false;
    const std::vector<platform::text::Unstorable> lost = platform::text::charactersNotIn(utf8, codePage);
    if (lost.empty()) return false;
    // characters collects each distinct lost character once, in first-seen order. texts counts the
    // texts that lost any character.
    for (const platform::text::Unstorable& u : lost) {
        std::string c;
        platform::utf8::append(c, u.codePoint);
        if (characters.find(c) == std::string::npos) characters += c;
    }
    ++texts;
    return true;
}

std::string WithUnstorableAsQuestionMarks(std::string_view utf8, std::string_view codePage)
{
    if (platform::utf8::isAscii(utf8) || isUtf8Name(codePage)) return std::string(utf8);
    const std::vector<platform::text::Unstorable> lost = platform::text::charactersNotIn(utf8, codePage);
    if (lost.empty()) return std::string(utf8);
    std::string out;
    std::size_t index = 0, next = 0;
    for (std::size_t i = 0; i < utf8.size(); ++index) {
        const std::size_t n = foundation::utf8SequenceLength(utf8, i);
        if (next < lost.size() && lost[next].index == index) {
            out += '?';
            ++next;
        } else {
            out.append(utf8.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::vector<KeywordName> KeywordVariableNames(const NamingRequest& r)
{
    // Both sets hold upper-case names, so names clash in any case. used holds the names given to
    // earlier keywords in this call, so two keywords never share a name even when reusable would
    // accept it.
    std::set<std::string> taken; // upper case
    for (const std::string& t : r.taken) taken.insert(upperAscii(t));
    std::set<std::string> used;
    // Only an append passes reusable. Then a taken name is allowed when reusable says that field
    // belongs to this keyword.
    const bool appending = static_cast<bool>(r.reusable);

    std::vector<KeywordName> names;
    names.reserve(r.keywords.size());
    for (std::size_t i = 0; i < r.keywords.size(); ++i) {
        const int k = static_cast<int>(i);
        const auto usable = [&](const std::string& n) {
            const std::string u = upperAscii(n);
            if (used.count(u)) return false;
            return !taken.count(u) || (appending && r.reusable(n, k));
        };
        const auto digitRule = [&](std::string n) -> std::string {
            // Pad to ten characters (names are ASCII here), then vary the tenth.
            if (n.size() < 10) n.append(10 - n.size(), '_');
            n.resize(10);
            for (char d = '1'; d <= '9'; ++d) {
                n[9] = d;
                if (usable(n)) return n;
            }
            return {};
        };

        // The prefix name uses the keyword's 1-based position: prefix "KW" and keyword 3 give
        // "KW3".
        const std::string prefixName = r.prefix + std::to_string(i + 1);
        std::string candidate = prefixName;
        if (!r.usePrefix) {
            std::string word = r.keywords[i];
            if (engine::ValidDbfFieldName(word)) candidate = word;
        }
        std::string chosen;
        // The tries run in order: the candidate, the prefix name when appending, the candidate
        // with the digit rule, the prefix name, the prefix name with the digit rule, then K1, K2
        // and so on. "KW3" under the digit rule becomes "KW3______1".
        if (usable(candidate)) {
            chosen = candidate;
        } else if (appending && candidate != prefixName && usable(prefixName)) {
            // a field of the data table the export did not make for this
            // keyword, or the name of an earlier keyword
            chosen = prefixName;
        } else if (std::string d = digitRule(candidate); !d.empty()) {
            chosen = d;
        } else if (usable(prefixName)) {
            chosen = prefixName;
        } else if (std::string p = digitRule(prefixName); !p.empty()) {
            chosen = p;
        } else {
            // The K names are tried without limit, each checked against used and taken like every
            // other try.
            for (int n = 1; chosen.empty(); ++n)
                if (const std::string c = "K" + std::to_string(n); usable(c)) chosen = c;
        }
        used.insert(upperAscii(chosen));
        KeywordName kn;
        // A chosen name can be a taken one only by passing usable, which requires appending and
        // reusable; that is what replaces records.
        kn.replaces = taken.count(upperAscii(chosen)) > 0;
        kn.name = std::move(chosen);
        names.push_back(std::move(kn));
    }
    return names;
}

// ---------------------------------------------------------------- crosstab fields

std::vector<std::string> CrosstabFieldNames(const std::vector<DbfFieldDef>& crosstab,
                                            const std::vector<std::string>& taken)
{
    // A name counts as valid only when ValidDbfFieldName accepts it and leaves it unchanged.
    const auto valid = [](const std::string& name) {
        std::string v = name;
        return engine::ValidDbfFieldName(v) && v == name;
    };
    std::set<std::string> used; // upper case
    for (const std::string& t : taken) used.insert(upperAscii(t));
    // Every valid upper-case crosstab name is reserved first, so a name derived later cannot take
    // it.
    for (const DbfFieldDef& f : crosstab)
        if (valid(upperAscii(f.name))) used.insert(upperAscii(f.name));
    std::vector<std::string> names;
    int next = 1;
    for (const DbfFieldDef& f : crosstab) {
        std::string name = upperAscii(f.name);
        // A field whose upper-cased name is valid keeps its own spelling.
        if (valid(name)) {
            names.push_back(f.name);
            continue;
        }
        // name, as the check left it, is used when it is free. After that comes the ten-character
        // digit rule, then VAR1, VAR2 and so on.
        const bool derived = engine::ValidDbfFieldName(name);
        std::string chosen = derived && !used.count(name) ? name : std::string();
        if (chosen.empty() && derived) {
            // Pad to ten characters (the name is ASCII now), then vary the tenth.
            name.append(10 - name.size(), '_');
            for (char d = '1'; d <= '9' && chosen.empty(); ++d) {
                name[9] = d;
                if (!used.count(name)) chosen = name;
            }
        }
        while (chosen.empty())
            if (const std::string v = "VAR" + std::to_string(next++); !used.count(v)) chosen = v;
        used.insert(chosen);
        names.push_back(chosen);
    }
    return names;
}

DbfFieldDef CrosstabFieldFor(const DbfFieldDef& f)
{
    DbfFieldDef out;
    out.name = f.name;
    switch (f.type) {
    case 'C':
        out.type = 'C';
        out.length = std::clamp(f.length, 1, 254);
        break;
    case 'L':
        out.type = 'L';
        out.length = 1;
        break;
    case 'B':
        out.type = 'B';
        out.length = 8;
        out.decimals = f.decimals;
        break;
    case 'D':
    case 'T':
        out.type = 'D';
        out.length = 8;
        break;
    case 'N':
    case 'F':
        out.type = 'N';
        out.length = f.length;
        out.decimals = f.decimals;
        break;
    case 'I':
        out.type = 'N';
        out.length = 11;
        break;
    case 'Y':
        out.type = 'N';
        out.length = 20;
        out.decimals = 4;
        break;
    default:
        out.type = 'C';
        out.length = 254;
        break;
    }
    return out;
}

void PutCrosstabText(DbfTable& table, int index, const std::string& text)
{
    // Falls back in steps: the text as given; for a D field, its first ten characters; otherwise a
    // blank field. One bad value never stops the export.
    try {
        table.setText(index, text);
    } catch (const DbfError&) {
        try {
            // A date and time ("YYYY-MM-DD hh:mm:ss") in a date field: its date.
            if (table.fieldDef(index).type == 'D' && text.size() > 10) {
                table.setText(index, text.substr(0, 10));
                return;
            }
        } catch (const DbfError&) {
        }
        table.setBlank(index);
    }
}

void CopyFieldValue(const DbfTable& from, int fromIndex, DbfTable& to, int index)
{
    // Copies through a typed read that matches the target's type. An empty optional from the
    // source, or any DbfError, leaves the target blank, and C and other targets take the source's
    // text.
    try {
        if (from.isBlank(fromIndex)) {
            to.setBlank(index);
            return;
        }
        switch (to.fieldDef(index).type) {
        case 'L':
            if (const auto v = from.logical(fromIndex)) to.setLogical(index, *v);
            else to.setBlank(index);
            break;
        case 'D':
            if (const auto v = from.date(fromIndex)) to.setDate(index, *v);
            else to.setBlank(index);
            break;
        case 'B':
        case 'N':
            if (const auto v = from.number(fromIndex)) to.setNumber(index, *v);
            else to.setBlank(index);
            break;
        default: to.setText(index, from.text(fromIndex)); break;
        }
    } catch (const DbfError&) {
        to.setBlank(index);
    }
}

// ---------------------------------------------------------------- the walk

void WalkCaseValues(const engine::CaseData& data, const std::vector<std::string>& keywords, ExportData kind,
                    const std::function<void(const CaseValues&)>& visit, const ExportProgress& progress)
{
    // The keyword of every word number of the count.
    const engine::WordTable& words = data.words();
    // A keyword listed twice keeps its first index, so the second copy's value stays 0. Keywords
    // that are not in the word table are never matched.
    std::vector<int> keywordOf(words.size(), -1);
    for (std::size_t k = 0; k < keywords.size(); ++k) {
        const std::int64_t id = words.find(keywords[k]);
        if (id >= 0 && keywordOf[static_cast<std::size_t>(id)] < 0)
            keywordOf[static_cast<std::size_t>(id)] = static_cast<int>(k);
    }
    // The per-keyword vectors are reused from case to case. touched lists the keywords set in the
    // previous case, so only those are reset, and each case costs time in proportion to its
    // entries rather than to the number of keywords.
    std::vector<double> sums(keywords.size(), 0.0);
    std::vector<char> present(keywords.size(), 0);
    std::vector<double> values(keywords.size(), 0.0);
    std::vector<int> touched;
    // total is at least 1, so the percent never divides by zero. Progress is reported every 50
    // cases.
    const std::int64_t total = std::max<std::int64_t>(1, data.caseCount());
    std::int64_t done = 0;
    data.forEachCase([&](const engine::CaseView& c) {
        if (progress && done % 50 == 0) progress(static_cast<int>(done * 100 / total));
        ++done;
        for (int k : touched) {
            sums[static_cast<std::size_t>(k)] = 0;
            present[static_cast<std::size_t>(k)] = 0;
            values[static_cast<std::size_t>(k)] = 0;
        }
        touched.clear();
        for (const engine::CaseEntry& e : c.entries) {
            // Word numbers beyond the table are ignored.
            const int k = e.word < keywordOf.size() ? keywordOf[e.word] : -1;
            if (k < 0) continue;
            if (!present[static_cast<std::size_t>(k)]) {
                present[static_cast<std::size_t>(k)] = 1;
                touched.push_back(k);
            }
            sums[static_cast<std::size_t>(k)] += e.weight;
        }
        for (int k : touched) {
            const double s = sums[static_cast<std::size_t>(k)];
            double& v = values[static_cast<std::size_t>(k)];
            // Frequency rounds the weight sum to a whole number, and Occurrence is 1 for any
            // keyword present. Percent is the sum over the case's word count times 100: weights 2
            // and 1 in a 60-word case give 5.
            switch (kind) {
            case ExportData::Frequency: v = std::nearbyint(s); break;
            case ExportData::Occurrence: v = 1; break;
            case ExportData::Percent: v = c.wordCount > 0 ? s / c.wordCount * 100.0 : 0.0; break;
            }
        }
        CaseValues cv;
        cv.recNo = c.recNo;
        cv.words = c.wordCount;
        cv.crosstab = c.crosstabValues;
        // values points at this function's buffer and is valid only during visit. Keywords absent
        // from the case read 0.
        cv.values = &values;
        visit(cv);
        return true;
    });
}

// ---------------------------------------------------------------- numbers as field bytes

namespace {

// Writes numbers into numeric fields of fixed layout quickly: zeros from a
// prepared text, whole numbers without the general formatter.
class NumberField {
public:
    // The zero text for N and F fields is formatted once here, so a field too narrow even for 0
    // throws at construction.
    NumberField(char type, int length, int decimals, std::string name)
        : type_(type), length_(length), decimals_(decimals), name_(std::move(name))
    {
        if (type_ == 'N' || type_ == 'F') zero_ = format(0.0);
    }
    int length() const { return length_; }

    void put(char* p, double v) const
    {
        switch (type_) {
        case 'B': std::memcpy(p, &v, 8); return; // little-endian hosts
        case 'I': {
            const auto i = static_cast<std::int32_t>(std::nearbyint(v));
            std::memcpy(p, &i, 4);
            return;
        }
        case 'Y': {
            const auto i = static_cast<std::int64_t>(std::nearbyint(v * 10000.0));
            std::memcpy(p, &i, 8);
            return;
        }
        default: break;
        }
        if (v == 0) {
            std::memcpy(p, zero_.data(), static_cast<std::size_t>(length_));
            return;
        }
        // The 1e15 bound keeps the value exact and within long long. Longer digit strings fall
        // through to format.
        if (decimals_ == 0 && v == std::nearbyint(v) && std::fabs(v) < 1e15) {
            char buf[24];
            const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
            const auto n = static_cast<int>(end - buf);
            if (ec == std::errc() && n <= length_) {
                std::memset(p, ' ', static_cast<std::size_t>(length_ - n));
                std::memcpy(p + (length_ - n), buf, static_cast<std::size_t>(n));
                return;
            }
        }
        const std::string s = format(v);
        std::memcpy(p, s.data(), static_cast<std::size_t>(length_));
    }

private:
    std::string format(double v) const
    {
        // Any result other than exactly length_ characters throws DbfError naming the value and
        // the field, so no number is ever written cut short.
        const auto s = platform::dbf::formatNumber(v, length_, decimals_);
        if (!s || static_cast<int>(s->size()) != length_)
            throw DbfError("The value " + platform::dbf::shortestNumber(v) + " does not fit the field " + name_);
        return *s;
    }

    char type_;
    int length_;
    int decimals_;
    std::string name_;
    std::string zero_;
};

} // namespace

// ---------------------------------------------------------------- the keyword table

namespace {

// The fields of the new keyword table: CASENO, the crosstab variables, the keywords.
struct KeywordTableLayout {
    // fields, description and keywordNames line up by position: keyword k is field 1 + (number of
    // crosstab fields) + k.
    std::vector<DbfFieldDef> fields;
    std::vector<std::string> description;
    std::vector<std::string> keywordNames;
};

KeywordTableLayout keywordTableLayout(const KeywordExport& what, const std::vector<std::string>& hostDescription)
{
    KeywordTableLayout l;
    // CASENO is reserved when naming both the crosstab and the keyword fields. The crosstab names
    // are reserved before the keywords are named, so no keyword takes a crosstab field's name.
    const std::vector<std::string> crosstabNames = CrosstabFieldNames(what.crosstab, {"CASENO"});
    NamingRequest naming;
    naming.keywords = what.keywords;
    naming.usePrefix = what.usePrefix;
    naming.prefix = what.prefix;
    naming.taken.push_back("CASENO");
    naming.taken.insert(naming.taken.end(), crosstabNames.begin(), crosstabNames.end());
    for (const KeywordName& n : KeywordVariableNames(naming)) l.keywordNames.push_back(n.name);

    l.description = {"1111111"};
    l.fields.push_back({"CASENO", 'N', kCaseNoWidth, 0});
    for (std::size_t d = 0; d < what.crosstab.size(); ++d) {
        const DbfFieldDef& f = what.crosstab[d];
        DbfFieldDef field = CrosstabFieldFor(f);
        field.name = crosstabNames[d];
        l.fields.push_back(field);
        // The data table's line, under the variable's name in the new table.
        const std::string line = FindVariableDescription(hostDescription, f.name, what.kind);
        // Replaces the source name at the start of the host line with the new name. Both results
        // of FindVariableDescription start with f.name, which this relies on.
        l.description.push_back(field.name + line.substr(f.name.size()));
    }
    const KeywordField kf = KeywordFieldOf(what.kind, false);
    for (std::size_t k = 0; k < l.keywordNames.size(); ++k) {
        l.fields.push_back({l.keywordNames[k], 'N', kf.length, kf.decimals});
        l.description.push_back(KeywordLineStart(l.keywordNames[k], what.kind) +
                                KeywordDescription(what.kind, what.keywords[k]));
    }
    return l;
}

} // namespace

std::vector<std::string> KeywordTableDescription(const KeywordExport& what,
                                                 const std::vector<std::string>& hostDescription)
{
    return keywordTableLayout(what, hostDescription).description;
}

UnstorableTexts KeywordTableUnstorable(const KeywordExport& what, const engine::CaseData& data,
                                       const std::vector<std::string>& hostDescription)
{
    UnstorableTexts lost;
    // Gathers everything the new table would lose in its code page: the description lines and each
    // case's crosstab values. Keyword values are numbers and lose nothing.
    for (const std::string& line : keywordTableLayout(what, hostDescription).description) lost.add(line, what.codePage);
    if (what.crosstab.empty()) return lost;
    data.forEachCase([&](const engine::CaseView& c) {
        if (c.crosstabValues)
            for (const std::string& value : *c.crosstabValues) lost.add(value, what.codePage);
        return true;
    });
    return lost;
}

std::vector<std::string> WriteKeywordTable(const fs::path& file, const KeywordExport& what,
                                           const engine::CaseData& data,
                                           const std::vector<std::string>& hostDescription,
                                           const ExportProgress& progress)
{
    // Builds the table in a temporary sibling, one record per case in the walk's order, then swaps
    // it in together with its description. Any failure removes the temporary file.
    const KeywordTableLayout layout = keywordTableLayout(what, hostDescription);
    const std::vector<DbfFieldDef>& fields = layout.fields;
    const std::vector<std::string>& names = layout.keywordNames;
    const KeywordField kf = KeywordFieldOf(what.kind, false);
    // Checked before anything is written.
    const std::string descriptionBytes =
        DescriptionBytes(NewDescription(what.codePage), layout.description, what.acceptedLoss);

    const fs::path tmp = platform::files::temporarySibling(file);
    try {
        DbfTable::create(tmp, fields, platform::DbfFormat::Auto, what.codePage);
        {
            DbfTable t;
            t.open(tmp);
            const int firstKeyword = 1 + static_cast<int>(what.crosstab.size());
            std::vector<NumberField> numbers;
            for (std::size_t k = 0; k < names.size(); ++k) numbers.emplace_back('N', kf.length, kf.decimals, names[k]);
            std::string bytes;
            WalkCaseValues(
                data, what.keywords, what.kind,
                [&](const CaseValues& c) {
                    t.append();
                    t.setNumber(0, static_cast<double>(c.recNo));
                    for (std::size_t d = 0; d < what.crosstab.size(); ++d) {
                        const std::string value =
                            c.crosstab && d < c.crosstab->size() ? (*c.crosstab)[d] : std::string();
                        UnstorableTexts lost;
                        // A crosstab value with characters the code page lacks is written with '?'
                        // for them, but only after requireAccepted confirms those characters are
                        // in acceptedLoss. Otherwise the export throws part way, and the catch
                        // below removes the temporary file.
                        if (lost.add(value, what.codePage)) {
                            requireAccepted(lost.characters, what.acceptedLoss,
                                            "The crosstab values hold characters that the code page " + what.codePage +
                                                " cannot hold: ");
                            PutCrosstabText(t, 1 + static_cast<int>(d),
                                            WithUnstorableAsQuestionMarks(value, what.codePage));
                        } else {
                            PutCrosstabText(t, 1 + static_cast<int>(d), value);
                        }
                    }
                    for (std::size_t k = 0; k < numbers.size(); ++k) {
                        // bytes is reused for each keyword and sized to its field, and put fills
                        // all of it, so no earlier value shows through.
                        bytes.resize(static_cast<std::size_t>(numbers[k].length()));
                        numbers[k].put(bytes.data(), (*c.values)[k]);
                        t.setBytes(firstKeyword + static_cast<int>(k), bytes);
                    }
                    t.post();
                },
                progress);
            t.close();
        }
        // Runs only after the table is closed, so the swap takes the finished file.
        replaceTableAndDescription(file, tmp, descriptionBytes, {});
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }

    // The new table's field names in field order: CASENO, the crosstab fields, then the keywords.
    std::vector<std::string> fieldNames;
    for (const DbfFieldDef& f : fields) fieldNames.push_back(f.name);
    return fieldNames;
}

// ---------------------------------------------------------------- appending

std::string AppendPlan::Question() const
{
    // A long list would make the question taller than the screen.
    const auto join = [](const std::vector<std::string>& v) {
        // At most kQuestionNames names are listed, and the rest are summed up as "and N more".
        const std::size_t shown = std::min(v.size(), kQuestionNames);
        std::string s;
        for (std::size_t i = 0; i < shown; ++i) s += (i ? ", " : "") + v[i];
        if (v.size() > shown) s += " and " + std::to_string(v.size() - shown) + " more";
        return s;
    };
    std::string q =
        "Add " + std::to_string(newFields.size()) + " and replace " + std::to_string(replaced.size()) + " variables?";
    if (!newFields.empty()) q += "\n\nAdded: " + join(newFields);
    if (!replaced.empty()) q += "\n\nReplaced: " + join(replaced);
    if (!unstorable.empty())
        q += "\n\nThe description file's code page " + descriptionCodePage + " cannot hold " + unstorable +
             ": these characters are written as \"?\".";
    return q;
}

AppendPlan PlanAppend(const KeywordExport& what, const std::vector<DbfFieldDef>& tableFields,
                      const std::vector<std::string>& description, std::string_view descriptionCodePage)
{
    // A keyword may reuse a table field only when reusable confirms MadeByExport for that field
    // and keyword. Every other table name is taken.
    AppendPlan plan;
    plan.tableFields = static_cast<int>(tableFields.size());
    plan.description = description;
    NamingRequest naming;
    naming.keywords = what.keywords;
    naming.usePrefix = what.usePrefix;
    naming.prefix = what.prefix;
    std::unordered_map<std::string, const DbfFieldDef*> byName;
    for (const DbfFieldDef& f : tableFields) {
        naming.taken.push_back(f.name);
        byName.emplace(upperAscii(f.name), &f);
    }
    // The lambda refers to locals of this function and is called only inside KeywordVariableNames
    // below.
    naming.reusable = [&](const std::string& name, int k) {
        const auto it = byName.find(upperAscii(name));
        return it != byName.end() && MadeByExport(description, *it->second, what.keywords[static_cast<std::size_t>(k)],
                                                  what.kind, descriptionCodePage);
    };
    const std::vector<KeywordName> names = KeywordVariableNames(naming);
    for (std::size_t k = 0; k < names.size(); ++k) {
        std::string name = names[k].name;
        if (names[k].replaces) {
            // The replaced name takes the table's own spelling, so later lookups in the files
            // match it.
            name = byName.at(upperAscii(name))->name; // as the table spells it
            plan.replaced.push_back(name);
        } else {
            plan.newFields.push_back(name);
        }
        plan.keywordFields.push_back(name);
        std::string description = KeywordDescription(what.kind, what.keywords[k]);
        // A line that holds the description as the file stores it stays as it is.
        if (const int at = FindDescriptionLine(plan.description, name);
            at >= 0 && tabField(plan.description[static_cast<std::size_t>(at)], 13) ==
                           storedForm(description, descriptionCodePage))
            description = tabField(plan.description[static_cast<std::size_t>(at)], 13);
        // Writes each keyword's line into the copied description, in keyword order.
        PutAppendedDescription(plan.description, name, what.kind, description);
    }
    return plan;
}

AppendPlan PlanTableAppend(const KeywordExport& what, const std::vector<DbfFieldDef>& tableFields,
                           const StoredDescription& description)
{
    // For a UTF-8 description the code page is passed as empty, so storedForm compares plain
    // texts. unstorable lists what the rewritten lines will lose, for Question to mention.
    AppendPlan plan =
        PlanAppend(what, tableFields, description.lines, description.utf8 ? std::string() : description.codePage);
    plan.descriptionCodePage = description.utf8 ? "UTF-8" : description.codePage;
    plan.unstorable = UnstorableCharacters(description, plan.description);
    return plan;
}

void AppendKeywordFields(const fs::path& table, const AppendPlan& plan, ExportData kind, const engine::CaseData& data,
                         const std::vector<std::string>& keywords, const std::vector<bool>* initialise,
                         const ExportProgress& progress, const platform::files::StepHook& beforeReplaceStep)
{
    // Values are written by position, so the plan and keywords must match one to one.
    if (plan.keywordFields.size() != keywords.size()) throw std::invalid_argument("One field per keyword");
    const KeywordField kf = KeywordFieldOf(kind, true);
    const fs::path tmp = platform::files::temporarySibling(table);
    try {
        // Works on a widened copy: WriteWidenedTable adds the new fields, the keyword fields'
        // offsets come from the copy's header, and values are patched straight into the record
        // bytes.
        engine::WriteWidenedTable(table, tmp, plan.newFields, 'N', static_cast<std::uint8_t>(kf.length),
                                  static_cast<std::uint8_t>(kf.decimals));
        const engine::DbfLayout layout = engine::ReadDbfLayout(tmp);
        std::vector<NumberField> numbers;
        std::vector<std::uint32_t> offsets;
        for (const std::string& name : plan.keywordFields) {
            const int i = layout.fieldIndex(name);
            if (i < 0) throw DbfError("The table " + table.string() + " has no field " + name);
            const auto& f = layout.fields[static_cast<std::size_t>(i)];
            if (!isNumericType(f.type)) throw DbfError("The field " + f.name + " is not numeric");
            numbers.emplace_back(f.type, f.length, f.decimals, f.name);
            offsets.push_back(f.offset);
        }
        const auto fill = [&](char* record, const std::vector<double>* values) {
            for (std::size_t k = 0; k < numbers.size(); ++k)
                numbers[k].put(record + offsets[k], values ? (*values)[k] : 0.0);
        };

        platform::dbf::RawFile out = platform::dbf::RawFile::open(tmp, true);
        const std::uint64_t recordLength = layout.recordLength;
        // Byte offset of 1-based record recNo: with a header of 600 bytes and records of 50 bytes,
        // record 3 starts at 700.
        const auto at = [&](std::uint64_t recNo) { return layout.headerLength + (recNo - 1) * recordLength; };

        // The count's cases, each record read and written once.
        std::vector<bool> analysed(static_cast<std::size_t>(layout.count) + 1, false);
        std::string record(recordLength, '\0');
        WalkCaseValues(
            data, keywords, kind,
            [&](const CaseValues& c) {
                // Case numbers outside the table's records are skipped without error.
                if (c.recNo < 1 || c.recNo > layout.count) return;
                analysed[static_cast<std::size_t>(c.recNo)] = true;
                if (out.readAt(record.data(), record.size(), at(static_cast<std::uint64_t>(c.recNo))) != record.size())
                    throw DbfError("The table " + table.string() + " could not be read whole");
                fill(record.data(), c.values);
                out.writeAt(record.data(), record.size(), at(static_cast<std::uint64_t>(c.recNo)));
            },
            progress ? ExportProgress([&](int p) { progress(p / 2); }) : ExportProgress());

        // 0 on the other records in the table's order, a chunk at a time.
        const std::uint32_t perChunk = std::max<std::uint32_t>(1, (1u << 20) / layout.recordLength);
        std::string chunk;
        for (std::uint32_t first = 1; first <= layout.count; first += perChunk) {
            if (progress) progress(50 + static_cast<int>(static_cast<std::uint64_t>(first) * 50 / layout.count));
            const std::uint32_t n = std::min(perChunk, layout.count - first + 1);
            bool any = false;
            for (std::uint32_t r = first; r < first + n && !any; ++r)
                any = !analysed[r] && (!initialise || (r < initialise->size() && (*initialise)[r]));
            if (!any) continue;
            chunk.resize(static_cast<std::size_t>(n) * recordLength);
            if (out.readAt(chunk.data(), chunk.size(), at(first)) != chunk.size())
                throw DbfError("The table " + table.string() + " could not be read whole");
            for (std::uint32_t r = first; r < first + n; ++r)
                if (!analysed[r] && (!initialise || (r < initialise->size() && (*initialise)[r])))
                    fill(chunk.data() + static_cast<std::size_t>(r - first) * recordLength, nullptr);
            out.writeAt(chunk.data(), chunk.size(), at(first));
        }
        out.sync();
        out.close();

        // The copy's record count and record length are read back and must match before the swap.
        const engine::DbfLayout check = engine::ReadDbfLayout(tmp);
        if (check.count != layout.count || check.recordLength != layout.recordLength)
            throw DbfError("The new copy of " + table.string() + " did not come out as written");
        // The description is read again from the table's current file, and plan.unstorable is
        // passed as accepted, so only the losses the plan announced are allowed.
        replaceTableAndDescription(table, tmp,
                                   DescriptionBytes(ReadTableDescription(table), plan.description, plan.unstorable),
                                   beforeReplaceStep);
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);
        // progress(0) resets the caller's display. An exception from it is swallowed, so the
        // original error is the one rethrown.
        if (progress) try {
                progress(0);
            } catch (...) {
            }
        throw;
    }
    if (progress) progress(0);
}

// ---------------------------------------------------------------- the KWIC table

std::string LastChars(const std::string& text, std::size_t n)
{
    // Notes where each character starts. With n or fewer characters the whole text is returned;
    // otherwise the tail starts at the n-th start counted from the end, so n = 2 of "abc" gives
    // "bc".
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); i += foundation::utf8SequenceLength(text, i)) starts.push_back(i);
    if (starts.size() <= n) return text;
    return text.substr(starts[starts.size() - n]);
}

std::string FirstChars(const std::string& text, std::size_t n)
{
    std::size_t i = 0;
    // Counts characters, not bytes, so the result can be longer than n bytes.
    for (std::size_t chars = 0; i < text.size() && chars < n; ++chars) i += foundation::utf8SequenceLength(text, i);
    return text.substr(0, i);
}

KwicTableWriter::KwicTableWriter(fs::path file, std::vector<DbfFieldDef> crosstab, std::string codePage)
    : file_(std::move(file)), codePage_(std::move(codePage)), crosstab_(std::move(crosstab))
{
    // The fixed KWIC fields come first, then the crosstab fields whose upper-cased names differ
    // from the fixed names and from each other. Dropped fields are also removed from crosstab_, so
    // the indexes 6 + d used in AddRows line up.
    std::vector<DbfFieldDef> fields = {
        {"CASENO", 'N', kCaseNoWidth, 0}, {"CATEGORY", 'C', 20, 0}, {"VARIABLE", 'C', 10, 0},
        {"BEFORE", 'C', 200, 0},          {"KEYWORD", 'C', 30, 0},  {"AFTER", 'C', 200, 0},
    };
    const std::vector<std::string> fixed = {"CASENO", "CATEGORY", "VARIABLE", "BEFORE", "KEYWORD", "AFTER"};
    std::set<std::string> names(fixed.begin(), fixed.end());
    std::vector<DbfFieldDef> kept;
    for (const DbfFieldDef& f : crosstab_)
        if (names.insert(upperAscii(f.name)).second) kept.push_back(f);
    crosstab_ = std::move(kept);
    const std::vector<std::string> crosstabNames = CrosstabFieldNames(crosstab_, fixed);
    for (std::size_t d = 0; d < crosstab_.size(); ++d) {
        fields.push_back(CrosstabFieldFor(crosstab_[d]));
        fields.back().name = crosstabNames[d];
    }
    // The table is created and opened in a temporary sibling at once. A failure removes it and
    // rethrows.
    tmp_ = platform::files::temporarySibling(file_);
    try {
        DbfTable::create(tmp_, fields, platform::DbfFormat::Auto, codePage_);
        table_ = std::make_unique<DbfTable>();
        table_->open(tmp_);
    } catch (...) {
        table_.reset();
        std::error_code ec;
        fs::remove(tmp_, ec);
        throw;
    }
}

KwicTableWriter::~KwicTableWriter()
{
    // Without Commit, the temporary table is closed and deleted. Errors on close are ignored so
    // that the file is still removed.
    if (committed_) return;
    try {
        if (table_) table_->close();
    } catch (...) {
    }
    std::error_code ec;
    fs::remove(tmp_, ec);
}

void KwicTableWriter::AddRows(const engine::KwicList& list, const std::string& category, DbfTable* host)
{
    DbfTable& t = *table_;
    std::vector<int> hostFields;
    // When host is open, the host record of each row supplies the crosstab values, and the host's
    // current record is restored at the end.
    const bool fromHost = host && host->isOpen();
    if (fromHost)
        for (const DbfFieldDef& f : crosstab_) hostFields.push_back(host->fieldIndex(f.name));
    const std::int64_t current = fromHost ? host->recNo() : 0;
    for (int i = 0; i < list.RowCount(); ++i) {
        const engine::KwicRow& row = list.Row(i);
        t.append();
        t.setNumber(0, static_cast<double>(row.RecNo));
        put(1, category);
        put(2, list.FieldName(i));
        // Before keeps its last 200 characters and After its first 200, the widths of their
        // fields.
        put(3, LastChars(row.Before, 200));
        put(4, row.Keyword);
        put(5, FirstChars(row.After, 200));
        // A row whose record cannot be reached in the host keeps its crosstab fields empty.
        if (fromHost && host->go(row.RecNo))
            for (std::size_t d = 0; d < crosstab_.size(); ++d) {
                if (hostFields[d] < 0) continue;
                const int index = 6 + static_cast<int>(d);
                // Non-blank character values go through put, so lost characters become '?' and are
                // counted. Other types are copied by value.
                if (t.fieldDef(index).type == 'C' && !host->isBlank(hostFields[d]))
                    put(index, host->text(hostFields[d]));
                else CopyFieldValue(*host, hostFields[d], t, index);
            }
        t.post();
        ++rows_;
    }
    if (fromHost && current > 0) host->go(current);
}

void KwicTableWriter::put(int index, std::string_view utf8)
{
    // Every text goes through unstorable_, which gathers the characters lost across all rows.
    if (unstorable_.add(utf8, codePage_)) table_->setText(index, WithUnstorableAsQuestionMarks(utf8, codePage_));
    else table_->setText(index, utf8);
}

void KwicTableWriter::Commit()
{
    // The table is closed before the swap so that its file is complete. committed_ is set only
    // after the swap succeeds, so after a failed Commit the destructor still removes the temporary
    // file.
    table_->close();
    table_.reset();
    replaceTableAndDescription(file_, tmp_, DescriptionBytes(NewDescription(codePage_), KwicDescriptionLines()), {});
    committed_ = true;
}

} // namespace session
