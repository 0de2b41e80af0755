/*
 * Builds and widens dBase-family table files. Field lists for a new table travel as one text:
 * AddFieldDef appends to it, ParseFieldDefs splits it into platform::DbfFieldDef records, and
 * ApplyFieldDefs creates the table and empties the text. Widening works on the raw file, not
 * through DbfTable. readTableHeader checks the header, WriteWidenedTable copies the header and
 * records in chunks into a sibling file with the new fields appended to each record and then
 * rereads it, and AddDbfFields renames that file over the table. ReadDbfLayout uses the same
 * header reader to give field offsets.
 */
#include "engine/XBaseHelpers.h"

#include "platform/Folders.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>

namespace engine {
namespace fs = std::filesystem;
using platform::DbfError;
using platform::dbf::RawFile;

void ClearFieldDefs(FieldDefs& defs) { defs.text.clear(); }

// Only the first letter of the type is tested, so "INTEGER" also becomes N,6,0. For example,
// ("AGE", "I", 10, 2) appends "AGE,N,6,0;".
void AddFieldDef(FieldDefs& defs, std::string_view name, std::string_view typeText, int length, int decimals)
{
    std::string type(typeText);
    if (!type.empty() && (type[0] == 'B' || type[0] == 'b')) {
        type = "DOUBLE";
        length = 8;
        decimals = 0;
    } else if (!type.empty() && (type[0] == 'I' || type[0] == 'i')) {
        type = "N";
        length = 6;
        decimals = 0;
    }
    defs.text += std::string(name) + "," + type + "," + std::to_string(length) + "," + std::to_string(decimals) + ";";
}

std::vector<platform::DbfFieldDef> ParseFieldDefs(std::string_view text)
{
    static const std::pair<const char*, char> kTypeNames[] = {
        {"CHARACTER", 'C'}, {"CHAR", 'C'},     {"NUMERIC", 'N'},   {"FLOAT", 'F'},   {"LOGICAL", 'L'},
        {"DATE", 'D'},      {"MEMO", 'M'},     {"DOUBLE", 'B'},    {"INTEGER", 'I'}, {"BLOB", 'W'},
        {"BINARY", 'W'},    {"CURRENCY", 'Y'}, {"TIMESTAMP", 'T'}, {"GENERAL", 'G'},
    };
    std::vector<platform::DbfFieldDef> fields;
    // Each definition must end with ";" or DbfError is raised, and an empty text gives an empty
    // list. For "NAME,char,20,0;" the parts are "NAME", "char", "20" and "0", and the fourth part
    // takes everything after the third comma.
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        if (end == std::string_view::npos) throw DbfError("A field definition does not end with \";\"");
        const std::string_view def = text.substr(0, end);
        text.remove_prefix(end + 1);
        std::string_view parts[4];
        std::string_view rest = def;
        for (int i = 0; i < 4; ++i) {
            const std::size_t comma = i < 3 ? rest.find(',') : std::string_view::npos;
            if (i < 3 && comma == std::string_view::npos)
                throw DbfError("The field definition \"" + std::string(def) + "\" is incomplete");
            parts[i] = rest.substr(0, comma);
            rest = i < 3 ? rest.substr(comma + 1) : std::string_view();
        }
        platform::DbfFieldDef f;
        f.name = std::string(parts[0]);
        std::string type(parts[1]);
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
        // A one-letter type is taken as it is after upper-casing, whatever the letter. A longer
        // name must match kTypeNames exactly, so "char" becomes 'C' but "CHARS" raises DbfError.
        if (type.size() == 1) {
            f.type = type[0];
        } else {
            const auto* it = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                          [&](const auto& t) { return type == t.first; });
            if (it == std::end(kTypeNames))
                throw DbfError("Unknown field type \"" + type + "\" of the field " + f.name);
            f.type = it->second;
        }
        // Length and decimals must be decimal numbers that fill their whole part, so "20 " or ""
        // fails because from_chars does not reach the part's end.
        for (int i = 2; i < 4; ++i) {
            int& target = i == 2 ? f.length : f.decimals;
            const auto [p, ec] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), target);
            if (ec != std::errc() || p != parts[i].data() + parts[i].size())
                throw DbfError("The field definition \"" + std::string(def) + "\" has a bad length");
        }
        fields.push_back(std::move(f));
    }
    return fields;
}

// ClearFieldDefs runs only after create returns, so when create throws DbfError the collected list
// is kept.
void ApplyFieldDefs(FieldDefs& defs, const fs::path& fileName)
{
    platform::DbfTable::create(fileName, ParseFieldDefs(defs.text), platform::DbfFormat::Auto, "cp1252");
    ClearFieldDefs(defs);
}

void CloseIndexes(platform::DbfTable& table)
{
    try {
        table.closeIndexes();
    } catch (...) {
        // closing is best effort: the indexes are rebuilt when opened again
    }
}

// At most ten characters are read, and a lead byte of 0xC0 or more carries the next one to three
// bytes with it. The first character is kept whatever it is, so "né 2" gives "n__2" and false,
// while "NÉ 2" gives "N__2" and true. Lower-case letters after the first also become "_".
bool ValidDbfFieldName(std::string& name)
{
    // Works on characters, not bytes: a UTF-8 letter becomes one "_".
    std::string out;
    int chars = 0;
    for (std::size_t i = 0; i < name.size() && chars < 10; ++chars) {
        std::size_t len = 1;
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        // A lead byte near the end of a short text takes only the bytes that remain, so i never
        // passes name.size().
        len = std::min(len, name.size() - i);
        const bool keep = chars == 0 || (len == 1 && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')));
        out += keep ? name.substr(i, len) : "_";
        i += len;
    }
    name = out;
    return !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
}

void SetRecordFields(platform::DbfTable& table, const std::vector<std::string>& names, int value)
{
    // If setting or posting fails, cancel drops the edit that was begun before the error is passed
    // on.
    table.edit();
    try {
        for (const std::string& n : names) table.setNumber(table.requireField(n), value);
        table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
}

namespace {

struct TableHeader {
    std::string fixed; // the first 32 bytes
    std::vector<std::string> descriptors;
    std::uint32_t count = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
};

// The checks run in this order: 32 readable bytes, a listed version byte, a header length between
// 33 and the file size, descriptors ending at an 0x0D byte, a record length equal to 1 plus the
// field lengths (byte 16 of each descriptor), and a file long enough for every counted record. For
// example, fields of 10 and 5 bytes need a record length of 16.
TableHeader readTableHeader(const RawFile& in, const fs::path& fileName)
{
    const auto damaged = [&](const std::string& what) {
        return DbfError("The table " + fileName.string() + " is damaged: " + what);
    };
    TableHeader h;
    h.fixed.resize(32);
    if (in.readAt(h.fixed.data(), 32, 0) != 32) throw damaged("its header is incomplete");
    const auto* p = reinterpret_cast<const unsigned char*>(h.fixed.data());
    const std::uint8_t version = p[0];
    // dBase III with or without memos (03h, 83h), dBase IV with memos (8Bh),
    // FoxPro (E5h, F5h): the same header and the same records; memo block
    // numbers stay as they are, so the memo file is not touched.
    if (version != 0x03 && version != 0x83 && version != 0x8B && version != 0xE5 && version != 0xF5) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02Xh", version);
        throw DbfError("Fields can only be added to dBase III, dBase IV and FoxPro tables; " + fileName.string() +
                       " is of another kind (version byte " + hex + ")");
    }
    h.count = platform::dbf::readU32(p + 4);
    h.headerLength = platform::dbf::readU16(p + 8);
    h.recordLength = platform::dbf::readU16(p + 10);
    const std::uint64_t size = in.size();
    if (h.headerLength < 33 || h.headerLength > size) throw damaged("its header length is wrong");
    std::string rest(h.headerLength - 32, '\0');
    if (in.readAt(rest.data(), rest.size(), 32) != rest.size()) throw damaged("its header is truncated");
    std::uint32_t sum = 1;
    std::size_t off = 0;
    // A descriptor is taken only when all its 32 bytes lie inside the header. A header with no
    // 0x0D at a descriptor start raises DbfError through one of the two checks.
    for (; off < rest.size() && rest[off] != '\x0D'; off += 32) {
        if (off + 32 > rest.size()) throw damaged("its field descriptors have no end mark");
        h.descriptors.push_back(rest.substr(off, 32));
        sum += static_cast<unsigned char>(rest[off + 16]);
    }
    if (off >= rest.size()) throw damaged("its field descriptors have no end mark");
    // Because the sum starts at 1, any table that passes has a record length of at least 1, and
    // WriteWidenedTable divides by that length.
    if (sum != h.recordLength) throw damaged("its record length does not match its fields");
    if (h.headerLength + static_cast<std::uint64_t>(h.count) * h.recordLength > size)
        throw damaged("it holds fewer records than its header counts");
    return h;
}

// Bytes 0 to 10 hold the name, which is cut at the first NUL and upper-cased. When there is no
// NUL, all eleven bytes are kept.
std::string fieldNameOf(const std::string& descriptor)
{
    std::string n = descriptor.substr(0, 11);
    n.resize(std::strlen(n.c_str()));
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
    return n;
}

} // namespace

void WriteWidenedTable(const fs::path& fileName, const fs::path& target, const std::vector<std::string>& names,
                       char typeLetter, std::uint8_t length, std::uint8_t decimals, const ProgressSink& progress)
{
    // Binary types get fixed widths whatever `length` says: "I" takes 4 bytes and "B" takes 8.
    // Other letters use `length`, which must not be 0 when names are given.
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(typeLetter)));
    const bool binary = type == 'I' || type == 'B';
    const std::uint32_t fieldLength = type == 'I' ? 4 : type == 'B' ? 8 : length;
    if (!names.empty() && fieldLength == 0) throw DbfError("A new field needs a length");

    RawFile in = RawFile::open(fileName, false);
    // The source is locked before its header is read. If the lock cannot be taken, DbfError is
    // raised and nothing is written.
    if (!in.tryLock(true)) throw DbfError("The table " + fileName.string() + " is in use");
    const TableHeader old = readTableHeader(in, fileName);

    std::set<std::string> taken;
    for (const std::string& d : old.descriptors) taken.insert(fieldNameOf(d));
    // Each name must already have the form ValidDbfFieldName gives it. It must also not repeat an
    // existing field (compared upper-cased) or another new name.
    for (const std::string& n : names) {
        std::string valid = n;
        if (!ValidDbfFieldName(valid) || valid != n) throw DbfError("\"" + n + "\" is not a valid field name");
        if (!taken.insert(n).second) throw DbfError("The table " + fileName.string() + " already has a field " + n);
    }
    const std::size_t fieldCount = old.descriptors.size() + names.size();
    // A new header is rebuilt from its parts. For example, 2 old fields plus 3 new "I" fields give
    // 32 + 32 * 5 + 1 = 193 header bytes and a record length 12 bytes longer.
    const std::uint64_t headerLength = names.empty() ? old.headerLength : 32 + 32 * fieldCount + 1;
    const std::uint64_t recordLength = old.recordLength + fieldLength * names.size();
    if (fieldCount > static_cast<std::size_t>(platform::DbfTable::kMaxFields) || headerLength > 0xFFFF ||
        recordLength > 0xFFFF)
        throw DbfError("Too many fields for the table " + fileName.string());

    std::string header;
    if (names.empty()) {
        header.resize(old.headerLength);
        if (in.readAt(header.data(), header.size(), 0) != header.size())
            throw DbfError("The table " + fileName.string() + " could not be read whole");
    } else {
        // Only the header and record lengths in the fixed 32 bytes change; the version byte and
        // record count are kept.
        header = old.fixed;
        auto* h = reinterpret_cast<unsigned char*>(header.data());
        platform::dbf::writeU16(h + 8, static_cast<std::uint16_t>(headerLength));
        platform::dbf::writeU16(h + 10, static_cast<std::uint16_t>(recordLength));
        for (const std::string& d : old.descriptors) header += d;
        for (const std::string& n : names) {
            std::string d(32, '\0');
            // The name is copied without a terminator. The rest of the descriptor stays zero apart
            // from type, length and decimals.
            std::memcpy(d.data(), n.data(), n.size());
            d[11] = type;
            d[16] = static_cast<char>(fieldLength);
            d[17] = static_cast<char>(decimals);
            header += d;
        }
        header += '\x0D';
    }

    try {
        RawFile out = RawFile::create(target);
        out.writeAt(header.data(), header.size(), 0);
        const std::string added(fieldLength * names.size(), binary ? '\0' : ' ');
        // Records are read about 1 MiB at a time. With 100-byte records that is 10485 records per
        // read, and it is at least one record when a record is longer.
        const std::uint32_t perChunk = std::max<std::uint32_t>(1, (1u << 20) / old.recordLength);
        std::string chunk;
        std::string widened;
        std::uint64_t written = header.size();
        for (std::uint32_t first = 1; first <= old.count; first += perChunk) {
            const std::uint32_t n = std::min(perChunk, old.count - first + 1);
            chunk.resize(static_cast<std::size_t>(n) * old.recordLength);
            const std::uint64_t from = old.headerLength + static_cast<std::uint64_t>(first - 1) * old.recordLength;
            if (in.readAt(chunk.data(), chunk.size(), from) != chunk.size())
                throw DbfError("The table " + fileName.string() + " could not be read whole");
            widened.clear();
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t record = first + i;
                // Progress is reported every tenth record as record * 100 / count. With 250
                // records, record 10 reports 4.
                if (progress && record % 10 == 0)
                    progress(static_cast<int>(static_cast<std::uint64_t>(record) * 100 / old.count));
                widened.append(chunk, static_cast<std::size_t>(i) * old.recordLength, old.recordLength).append(added);
            }
            out.writeAt(widened.data(), widened.size(), written);
            written += widened.size();
        }
        // One byte follows the last record, and the check below expects a file size of written +
        // 1.
        out.writeAt("\x1A", 1, written);
        out.sync();
        out.close();

        // Check the new file before anyone uses it.
        const RawFile check = RawFile::open(target, false);
        const TableHeader now = readTableHeader(check, target);
        if (now.count != old.count || now.recordLength != recordLength || now.headerLength != headerLength ||
            now.descriptors.size() != fieldCount || check.size() != written + 1)
            throw DbfError("The widened copy of " + fileName.string() + " did not come out as written");
        std::error_code ec;
        // The table's permission bits are copied to the new file, and failures to read or set them
        // are ignored.
        fs::permissions(target, fs::status(fileName, ec).permissions(), ec);
    } catch (...) {
        // Any error, including one thrown by `progress`, removes the partial copy before it is
        // rethrown.
        std::error_code ec;
        fs::remove(target, ec);
        throw;
    }
}

void AddDbfFields(const fs::path& fileName, const std::vector<std::string>& names, char typeLetter, std::uint8_t length,
                  std::uint8_t decimals, const ProgressSink& progress)
{
    // Sends 0 on every way out of AddDbfFields, including the early return and errors. An error
    // thrown by the sink here is swallowed because it would arise inside a destructor.
    struct ProgressEnd {
        const ProgressSink& sink;
        ~ProgressEnd()
        {
            if (sink) try {
                    sink(0);
                } catch (...) {
                }
        }
    } progressEnd{progress};
    if (names.empty()) return;
    // The table is replaced only after WriteWidenedTable has written and checked the copy. A
    // failure of commitReplace comes back as a result and is turned into DbfError.
    const fs::path tmp = platform::files::temporarySibling(fileName);
    WriteWidenedTable(fileName, tmp, names, typeLetter, length, decimals, progress);
    if (const auto r = platform::files::commitReplace(tmp, fileName); !r.ok) throw DbfError(r.error);
}

DbfLayout ReadDbfLayout(const fs::path& fileName)
{
    const RawFile in = RawFile::open(fileName, false);
    const TableHeader h = readTableHeader(in, fileName);
    DbfLayout layout;
    layout.count = h.count;
    layout.headerLength = h.headerLength;
    layout.recordLength = h.recordLength;
    // Offsets start at 1, past the deletion mark, so fields of 10 and 5 bytes get offsets 1 and
    // 11.
    std::uint32_t offset = 1;
    for (const std::string& d : h.descriptors) {
        DbfLayout::Field f;
        f.name = fieldNameOf(d);
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d[11])));
        f.length = static_cast<unsigned char>(d[16]);
        f.decimals = static_cast<unsigned char>(d[17]);
        f.offset = offset;
        offset += f.length;
        layout.fields.push_back(f);
    }
    return layout;
}

int DbfLayout::fieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (platform::folders::sameNameNoCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

} // namespace engine
