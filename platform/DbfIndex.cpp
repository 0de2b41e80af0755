/*
 * Reads and writes the text index files and keeps one tag's entries in memory. readIndexFile
 * splits the file into lines, checks the first against kMagic and parses each
 * TAG/KEY/FOR/CUSTOM/END group into an IndexFileTag; writeIndexFile builds the same layout as one
 * string and hands it to an atomic file write. IndexTag compiles its key and condition against the
 * table's fields, turns a record into a Key, and keeps entries_ ordered by key and then by record
 * number. insert and locate rely on that order, while appendUnsorted leaves it broken until sort()
 * is called.
 */
#include "platform/DbfIndex.h"

#include "platform/DbfFormat.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace platform::dbf {
namespace {

constexpr std::string_view kMagic = "LEXITRAK INDEX 1";
// 256 MiB; a larger file is refused as a whole.
constexpr std::size_t kMaxIndexFile = 256u << 20;

// Every parse error goes through here, so the messages share one form and name a 1-based line.
[[noreturn]] void damaged(const std::filesystem::path& file, std::size_t line, const std::string& what)
{
    throw DbfError("The index file " + file.string() + " is damaged (line " + std::to_string(line) + "): " + what);
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

void checkOneLine(const std::string& text, const char* what)
{
    // A CR or LF would split the value across lines, and the reader would then take the rest for
    // the next keyword.
    if (text.find_first_of("\r\n") != std::string::npos)
        throw DbfError(std::string("An index ") + what + " cannot hold a line break");
}

} // namespace

std::vector<IndexFileTag> readIndexFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DbfError("Cannot open the index file " + file.string());
    std::ostringstream all;
    all << in.rdbuf();
    const std::string content = all.str();
    if (content.size() > kMaxIndexFile) throw DbfError("The index file " + file.string() + " is too large");

    std::vector<std::string> lines;
    // Splits on LF. A final LF yields no empty last line because the loop stops at content.size():
    // "a\n" gives only "a", while "a\n\n" gives "a" and "".
    for (std::size_t start = 0; start < content.size();) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        // One CR is stripped, so files with CRLF ends read the same as LF ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    // An empty file has no lines and is refused here as well.
    if (lines.empty() || lines[0] != kMagic) throw DbfError(file.string() + " is not an index file of this program");

    std::vector<IndexFileTag> tags;
    std::size_t i = 1;
    // Takes the current line when it begins with prefix, advances i and returns the rest of the
    // line. Otherwise the error names line i + 1, the 1-based number of the line that did not
    // match, or one past the last line.
    auto next = [&](std::string_view prefix) -> std::string {
        if (i >= lines.size() || !startsWith(lines[i], prefix)) damaged(file, i + 1, "expected " + std::string(prefix));
        return lines[i++].substr(prefix.size());
    };
    while (i < lines.size()) {
        // Blank lines between tags are skipped. Blank lines inside a tag are not, because next()
        // sees them and fails.
        if (lines[i].empty()) {
            ++i;
            continue;
        }
        IndexFileTag tag;
        tag.definition.tag = next("TAG ");
        tag.definition.key = next("KEY ");
        // Here i is one past the KEY line's index, so it is that line's 1-based number.
        if (tag.definition.tag.empty() || tag.definition.key.empty()) damaged(file, i, "a tag without a name or key");
        // FOR and CUSTOM are optional and must come in this order. A FOR after CUSTOM is reported
        // as a missing END.
        if (i < lines.size() && startsWith(lines[i], "FOR ")) tag.definition.condition = next("FOR ");
        if (i < lines.size() && startsWith(lines[i], "CUSTOM ")) {
            tag.definition.custom = true;
            const std::string countText = next("CUSTOM ");
            std::size_t count = 0;
            const auto [p, ec] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
            // The count must be a whole decimal number with nothing after it. It cannot exceed the
            // file's byte count, since each record number takes at least one byte, and that bounds
            // the reserve below.
            if (ec != std::errc() || p != countText.data() + countText.size() || count > content.size())
                damaged(file, i, "a bad count of records");
            tag.records.reserve(count);
            // Record numbers may spread over any number of lines. Whole lines are consumed until
            // count numbers are read, so a last line holding extra numbers overshoots and is
            // caught after the loop.
            while (tag.records.size() < count) {
                if (i >= lines.size()) damaged(file, i, "fewer records than counted");
                const std::string& line = lines[i++];
                const char* s = line.data();
                const char* e = s + line.size();
                while (s < e) {
                    // Spaces separate numbers; a blank line adds nothing.
                    if (*s == ' ') {
                        ++s;
                        continue;
                    }
                    std::uint32_t r = 0;
                    const auto [q, ec2] = std::from_chars(s, e, r);
                    // A value that is not digits, exceeds 32 bits or is 0 is refused. For "12x",
                    // 12 is taken and the next parse then fails on "x".
                    if (ec2 != std::errc() || r == 0) damaged(file, i, "a bad record number");
                    tag.records.push_back(r);
                    s = q;
                }
            }
            if (tag.records.size() != count) damaged(file, i, "more records than counted");
        }
        // The line must be exactly "END". next() has already checked the prefix, so any text after
        // END leaves a nonempty rest.
        if (next("END") != "") damaged(file, i, "text after END");
        tags.push_back(std::move(tag));
    }
    // A file holding only the magic line, or only blank lines after it, has no tag and is refused.
    if (tags.empty()) damaged(file, lines.size(), "no tag");
    return tags;
}

void writeIndexFile(const std::filesystem::path& file, const std::vector<IndexFileTag>& tags)
{
    // out collects the whole file. Each tag's fields are checked before its text is added, so a
    // bad field throws before anything is written.
    std::string out(kMagic);
    out += '\n';
    for (const IndexFileTag& t : tags) {
        checkOneLine(t.definition.tag, "name");
        checkOneLine(t.definition.key, "key");
        checkOneLine(t.definition.condition, "condition");
        out += "TAG " + t.definition.tag + "\nKEY " + t.definition.key + '\n';
        // An empty condition writes no FOR line, which matches the reader's default of an empty
        // condition.
        if (!t.definition.condition.empty()) out += "FOR " + t.definition.condition + '\n';
        if (t.definition.custom) {
            out += "CUSTOM " + std::to_string(t.records.size()) + '\n';
            for (std::size_t k = 0; k < t.records.size(); ++k)
                out += std::to_string(t.records[k]) + ((k % 20 == 19 || k + 1 == t.records.size()) ? '\n' : ' ');
        }
        out += "END\n";
    }
    const auto result = files::writeFileAtomic(file, out);
    // The error text reported by writeFileAtomic is rethrown as a DbfError.
    if (!result.ok) throw DbfError(result.error);
}

IndexTag::IndexTag(DbfIndexSpec definition, const xbase::FieldCatalog& fields, std::string codePage)
    : definition_(std::move(definition)), codePage_(std::move(codePage))
{
    // keyType_, taken from the parsed key, decides whether less() and sameKey() compare text or
    // numbers. A key of Null type could be ordered neither way and is refused.
    if (definition_.tag.empty()) throw DbfError("An index needs a tag name");
    xbase::ParseError error;
    key_ = xbase::Expression::parse(definition_.key, fields, &error);
    if (!key_)
        throw DbfError("Invalid index key \"" + definition_.key + "\" of tag " + definition_.tag + ": " +
                       error.describe(definition_.key));
    keyType_ = key_->resultType();
    if (keyType_ == xbase::ValueType::Null)
        throw DbfError("The index key \"" + definition_.key + "\" of tag " + definition_.tag + " has no type");
    if (!definition_.condition.empty()) {
        condition_ = xbase::Expression::parse(definition_.condition, fields, &error);
        if (!condition_)
            throw DbfError("Invalid index condition \"" + definition_.condition + "\" of tag " + definition_.tag +
                           ": " + error.describe(definition_.condition));
        // The condition must give a logical value because accepts() uses it as a test.
        if (condition_->resultType() != xbase::ValueType::Logical)
            throw DbfError("The index condition \"" + definition_.condition + "\" of tag " + definition_.tag +
                           " is not a logical expression");
    }
}

// With no condition, every record is accepted.
bool IndexTag::accepts(const xbase::RecordView& record) const { return !condition_ || condition_->test(record); }

IndexTag::Key IndexTag::key(const xbase::RecordView& record) const
{
    const xbase::Value v = key_->evaluate(record);
    Key k;
    switch (v.type) {
    // Text is encoded to the table's code page, so the byte comparison in less() follows that
    // page. Logical values become 1 and 0, numbers and dates keep their number, and a Null value
    // leaves the default Key (0 and empty text).
    case xbase::ValueType::String: k.text = encode(v.text, codePage_); break;
    case xbase::ValueType::Logical: k.number = v.logical ? 1 : 0; break;
    case xbase::ValueType::Number:
    case xbase::ValueType::Date: k.number = v.number; break;
    case xbase::ValueType::Null: break;
    }
    return k;
}

bool IndexTag::less(const Key& a, std::uint32_t ra, const Key& b, std::uint32_t rb) const
{
    // Entries compare by the key of the tag's type and then by record number. Records with equal
    // keys therefore keep record order, and each (key, recNo) pair has exactly one place.
    if (keyType_ == xbase::ValueType::String) {
        const int c = a.text.compare(b.text);
        if (c != 0) return c < 0;
    } else if (a.number != b.number) {
        return a.number < b.number;
    }
    return ra < rb;
}

bool IndexTag::sameKey(const Key& a, const Key& b) const
{
    return keyType_ == xbase::ValueType::String ? a.text == b.text : a.number == b.number;
}

std::vector<std::uint32_t> IndexTag::records() const
{
    std::vector<std::uint32_t> r;
    r.reserve(entries_.size());
    for (const Entry& e : entries_) r.push_back(e.recNo);
    return r;
}

std::pair<std::size_t, bool> IndexTag::locate(const Key& key, std::uint32_t recNo) const
{
    // lower_bound's value argument is a dummy: the lambda compares each entry with the captured
    // (key, recNo), which gives the first entry not before that pair. found then checks only the
    // record number at that position.
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), 0,
                                     [&](const Entry& e, int) { return less(e.key, e.recNo, key, recNo); });
    const bool found = it != entries_.end() && it->recNo == recNo;
    return {static_cast<std::size_t>(it - entries_.begin()), found};
}

void IndexTag::insert(Key key, std::uint32_t recNo)
{
    const auto [pos, found] = locate(key, recNo);
    // An entry already present is not added twice.
    if (found) return;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(pos), Entry{std::move(key), recNo});
}

void IndexTag::eraseAt(std::size_t position)
{
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
}

void IndexTag::appendUnsorted(Key key, std::uint32_t recNo) { entries_.push_back(Entry{std::move(key), recNo}); }

void IndexTag::sort()
{
    // Sorts, then drops consecutive entries of the same record and keeps the first. Entries
    // appended twice for one record with equal keys end up adjacent and collapse to one.
    std::sort(entries_.begin(), entries_.end(),
              [&](const Entry& a, const Entry& b) { return less(a.key, a.recNo, b.key, b.recNo); });
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const Entry& a, const Entry& b) { return a.recNo == b.recNo; }),
                   entries_.end());
}

} // namespace platform::dbf
