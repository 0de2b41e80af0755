/*
 * Keeps an INI settings file as its original lines, so that writing a value rewrites only that
 * line and saving keeps comments, blank lines and order. The constructor reads the bytes,
 * remembers a UTF-8 byte order mark or cp1252 encoding, and parses them into sections;
 * sections_[0] holds the lines before the first header and has no name. Each section maps folded
 * key names to line positions, and sectionIndex_ maps folded section names to section positions;
 * each edit must keep both maps in step with the vectors. Every change calls touch(), save()
 * writes the file atomically once per change, and the destructor saves anything left unsaved and
 * reports a failure through the prompter.
 */
#include "platform/IniFile.h"

#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "platform/TextCodec.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Only spaces and tabs count as blanks here.
std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A ']' in the name would end the header early, and a line break would split the written line.
bool validSection(std::string_view name)
{
    return !name.empty() && name.find(']') == std::string_view::npos && !hasLineBreak(name);
}

// An '=' would move part of the key into the value, and a leading '[' or ';' would read back as a
// header or a comment.
bool validKey(std::string_view key)
{
    return !key.empty() && key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';' &&
           !hasLineBreak(key);
}

// A section header "[name]" (blanks around it allowed); the name trimmed.
bool parseHeader(std::string_view line, std::string& name)
{
    // Text after the first ']' is ignored, so "[Chart] ; note" gives "Chart", and "[ ]" gives an
    // empty name.
    const std::string_view t = trimmed(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = std::string(trimmed(t.substr(1, close - 1)));
    return true;
}

// Accepts an optional sign and '$' or 0x hexadecimal: "$FFFFFFFF" gives -1 and "-$10" gives -16.
std::optional<long long> parseInteger(std::string_view text)
{
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    unsigned long long magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    if (base == 16) {
        // Hexadecimal spells the 32 bits of the value ($FFFFFFFF is -1).
        if (magnitude > 0xFFFFFFFFull) return std::nullopt;
        const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        return negative ? -static_cast<long long>(bits) : bits;
    }
    // A magnitude up to 2^31 lets "-2147483648" through; "2147483648" passes here and
    // readInteger() then rejects it as out of range.
    if (magnitude > 0x80000000ull) return std::nullopt;
    return negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
}

std::optional<double> parseFloat(std::string_view text)
{
    std::string s(trimmed(text));
    if (s.empty()) return std::nullopt;
    if (s.front() == '+') s.erase(0, 1);
    // A single comma with no dot is taken as the decimal point, so "1,5" reads as 1.5 while
    // "1,000,5" fails.
    if (s.find('.') == std::string::npos && std::count(s.begin(), s.end(), ',') == 1) s[s.find(',')] = '.';
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also parses "inf" and "nan"; isfinite turns those into no value, so the caller's
    // default applies.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool readBytes(const fs::path& file, std::string& bytes, std::string& error)
{
    std::error_code ec;
    const auto status = fs::status(file, ec);
    // A status error also counts as missing, so no read error is recorded and a later save() may
    // create the file.
    if (ec || !fs::exists(status)) return true; // a missing file reads as empty
    // A folder or other non-file under the name sets the read error, which later stops save() from
    // writing.
    if (!fs::is_regular_file(status)) {
        error = "Cannot read " + file.string() + ": not a file";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "Cannot read " + file.string();
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "Cannot read " + file.string();
        return false;
    }
    return true;
}

} // namespace

// ASCII names only fold A–Z; any other name is case-folded by Qt over the whole of Unicode, so "Ä"
// and "ä" fold alike.
std::string iniFoldName(std::string_view name)
{
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string out(name);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

// resolveNoCase() lets an existing file whose name differs in case be read and later saved under
// its name on disk.
IniFile::IniFile(fs::path file) : file_(folders::resolveNoCase(file))
{
    std::string bytes;
    // After a failed read the object still works on an empty file, while readError_ keeps save()
    // from overwriting the file it could not read.
    if (!readBytes(file_, bytes, readError_)) {
        parse({});
        return;
    }
    bom_ = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::string text = text::decodeText(bytes);
    // A file without a mark that is not valid UTF-8 is taken as cp1252, so bytes() writes it back
    // in cp1252.
    cp1252_ = !bom_ && !text::isValidUtf8(bytes);
    parse(text);
}

IniFile::~IniFile()
{
    // save() clears this flag even when it fails, so a failure already returned to a caller is not
    // retried or reported again here.
    if (!unsavedSinceAttempt_) return;
    const files::WriteResult r = save();
    if (!r.ok) prompter().error(r.error);
}

void IniFile::parse(const std::string& text)
{
    // The headerless first section always exists, so sections_.back() is valid for every line that
    // follows.
    sections_.clear();
    sections_.emplace_back();
    sections_.back().hasHeader = false;
    for (std::string& raw : text::splitLines(text)) {
        std::string name;
        if (parseHeader(raw, name)) {
            Section s;
            s.fold = iniFoldName(name);
            s.name = std::move(name);
            // The header line is kept as the first line of its section, so text() writes it out
            // again unchanged.
            s.lines.push_back({std::move(raw), {}, {}});
            sections_.push_back(std::move(s));
            continue;
        }
        Line line{std::move(raw), {}, {}};
        const std::string_view t = trimmed(line.raw);
        const size_t eq = t.find('=');
        // A line starting with '=' or ';', or without an '=', gets no key and is kept only as raw
        // text.
        if (!t.empty() && t.front() != ';' && eq != std::string_view::npos && eq > 0) {
            const std::string_view key = trimmed(t.substr(0, eq));
            if (!key.empty()) {
                line.key = std::string(key);
                line.value = std::string(trimmed(t.substr(eq + 1)));
            }
        }
        sections_.back().lines.push_back(std::move(line));
    }
    for (Section& s : sections_) reindex(s);
    reindexSections();
}

void IniFile::reindex(Section& s)
{
    s.index.clear();
    // emplace keeps an existing entry, so with duplicate keys the first occurrence is the one read
    // and written.
    for (size_t i = 0; i < s.lines.size(); ++i)
        if (!s.lines[i].key.empty()) s.index.emplace(iniFoldName(s.lines[i].key), i);
}

void IniFile::reindexSections()
{
    sectionIndex_.clear();
    // Starts at 1, so keys before the first header cannot be reached by section name; for
    // duplicate sections the first one wins.
    for (size_t i = 1; i < sections_.size(); ++i) sectionIndex_.emplace(sections_[i].fold, i);
}

const IniFile::Section* IniFile::findSection(std::string_view section) const
{
    // The name is trimmed and folded, so " chart " finds "[Chart]".
    const auto it = sectionIndex_.find(iniFoldName(trimmed(section)));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

IniFile::Section* IniFile::findSection(std::string_view section)
{
    return const_cast<Section*>(std::as_const(*this).findSection(section));
}

const IniFile::Line* IniFile::findLine(std::string_view section, std::string_view key) const
{
    const Section* s = findSection(section);
    if (!s) return nullptr;
    const auto it = s->index.find(iniFoldName(trimmed(key)));
    return it == s->index.end() ? nullptr : &s->lines[it->second];
}

void IniFile::touch()
{
    // modified_ decides whether save() writes; unsavedSinceAttempt_ decides whether the destructor
    // saves.
    modified_ = true;
    unsavedSinceAttempt_ = true;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    const Line* line = findLine(section, key);
    return line ? line->value : std::string(def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const
{
    const Line* line = findLine(section, key);
    if (!line) return def;
    const auto v = parseInteger(line->value);
    // A value outside int, or text that is not an integer, gives the default; "2147483648" does.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(*v);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const
{
    // Any nonzero integer reads as true, and text that is not an integer gives the default.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(std::string_view section, std::string_view key, double def) const
{
    const Line* line = findLine(section, key);
    if (!line) return def;
    return parseFloat(line->value).value_or(def);
}

bool IniFile::sectionExists(std::string_view section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(std::string_view section, std::string_view key) const
{
    return findLine(section, key) != nullptr;
}

std::vector<std::string> IniFile::sectionNames() const
{
    std::vector<std::string> names;
    for (size_t i = 1; i < sections_.size(); ++i)
        if (sectionIndex_.at(sections_[i].fold) == i) names.push_back(sections_[i].name);
    return names;
}

std::vector<std::string> IniFile::keyNames(std::string_view section) const
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : sectionValues(section)) keys.push_back(key);
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::sectionValues(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> out;
    const Section* s = findSection(section);
    if (!s) return out;
    for (size_t i = 0; i < s->lines.size(); ++i) {
        const Line& l = s->lines[i];
        // A duplicate key is skipped unless it is the line that the index points to.
        if (!l.key.empty() && s->index.at(iniFoldName(l.key)) == i) out.emplace_back(l.key, l.value);
    }
    return out;
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    section = trimmed(section);
    key = trimmed(key);
    // Rejected input returns false and changes nothing.
    if (!validSection(section) || !validKey(key) || hasLineBreak(value)) return false;
    // The line holds the value as given; reading it back trims it.
    const std::string raw = std::string(key) + "=" + std::string(value);
    value = trimmed(value);

    Section* s = findSection(section);
    if (!s) {
        // A new section goes at the end, after a blank line.
        Section& last = sections_.back();
        // A blank separator is added to the previous section only when its last line is not blank
        // already.
        if (!last.lines.empty() && !trimmed(last.lines.back().raw).empty()) last.lines.push_back({});
        Section fresh;
        fresh.name = std::string(section);
        fresh.fold = iniFoldName(section);
        fresh.lines.push_back({"[" + fresh.name + "]", {}, {}});
        sections_.push_back(std::move(fresh));
        // The new section is appended, so adding its one entry keeps sectionIndex_ right without
        // reindexSections().
        sectionIndex_.emplace(sections_.back().fold, sections_.size() - 1);
        s = &sections_.back();
    }

    const std::string fold = iniFoldName(key);
    if (const auto it = s->index.find(fold); it != s->index.end()) {
        Line& line = s->lines[it->second];
        // An unchanged trimmed value does not call touch(), so the file is not rewritten for it.
        if (line.value == value) return true;
        line.value = std::string(value);
        // The key keeps its spelling from the file, while any spacing around its '=' is replaced,
        // since raw.substr(key.size()) is "=" followed by the value.
        line.raw = line.key + raw.substr(key.size());
        touch();
        return true;
    }
    // A new key goes after the last key of its section, before any trailing
    // blank or comment lines.
    size_t at = s->lines.size();
    while (at > 1 && s->lines[at - 1].key.empty()) --at;
    Line line{raw, std::string(key), std::string(value)};
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    // Only lines without keys follow `at`, so shifting them leaves every index entry valid.
    s->index.emplace(fold, at);
    touch();
    return true;
}

bool IniFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    return writeString(section, key, std::to_string(value));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    return writeString(section, key, value ? "1" : "0");
}

bool IniFile::writeFloat(std::string_view section, std::string_view key, double value)
{
    char buf[64];
    // to_chars writes the shortest form that reads back to the same double, with a '.' as decimal
    // point, such as "0.1".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return false;
    return writeString(section, key, std::string_view(buf, static_cast<size_t>(end - buf)));
}

void IniFile::deleteKey(std::string_view section, std::string_view key)
{
    Section* s = findSection(section);
    if (!s) return;
    const std::string fold = iniFoldName(trimmed(key));
    const auto before = s->lines.size();
    // Every line with the key goes, duplicates included, before the index is rebuilt.
    std::erase_if(s->lines, [&](const Line& l) { return !l.key.empty() && iniFoldName(l.key) == fold; });
    if (s->lines.size() == before) return;
    reindex(*s);
    touch();
}

void IniFile::eraseSection(std::string_view section)
{
    const std::string fold = iniFoldName(trimmed(section));
    if (!sectionIndex_.contains(fold)) return;
    // Removes every section of that folded name, duplicates included; the headerless section has
    // no header and is never removed.
    std::erase_if(sections_, [&](const Section& s) { return s.hasHeader && s.fold == fold; });
    reindexSections();
    touch();
}

std::string IniFile::text() const
{
    std::vector<std::string> lines;
    for (const Section& s : sections_)
        for (const Line& l : s.lines) lines.push_back(l.raw);
    // Lines are always joined with CRLF, whatever line endings the file had.
    return text::joinLinesCrLf(lines);
}

std::string IniFile::bytes() const
{
    std::string out = text();
    if (cp1252_) {
        // Stay in cp1252 while every character fits.
        std::string narrow = text::utf8ToCp1252(out, '\x01');
        if (narrow.find('\x01') == std::string::npos && out.find('\x01') == std::string::npos) out = std::move(narrow);
    }
    if (bom_) out.insert(0, "\xEF\xBB\xBF");
    return out;
}

files::WriteResult IniFile::save()
{
    // Cleared first, so an attempt that writes nothing or fails still counts for the destructor.
    unsavedSinceAttempt_ = false;
    if (!modified_) return {true, {}};
    // modified_ stays set, so the changes remain pending in memory.
    if (!readError_.empty()) return {false, readError_ + "; it was not overwritten"};
    files::WriteResult r = files::writeFileAtomic(file_, bytes());
    if (r.ok) modified_ = false;
    return r;
}

} // namespace platform
