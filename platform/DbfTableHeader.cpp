/*
 * Reads and checks a table file's header into DbfTable::Impl, creates new table files, and opens,
 * closes and describes tables. open() builds a fresh Impl, locks the file, then runs readHeader
 * and openMemo, and only then swaps the Impl in. readHeader parses the 32-byte header and the
 * 32-byte field descriptors, then calls layOut to place each field in the record. close() cancels
 * an edit, flushes pending appends, swaps in an empty Impl and then saves dirty index files.
 * create() checks the definitions with checkedFields, builds the whole header in memory, and
 * commits it and any memo file through a temporary sibling.
 */
#include "platform/DbfTableImpl.h"

#include "platform/SafeFile.h"
#include "platform/Utf8Chars.h"

#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <ctime>

namespace platform {

// Hands out stamps shared by all DbfTable objects of the process, so two tables never get the same
// stamp.
std::uint64_t dbftable::nextChangeStamp()
{
    // One count for every table of the process.
    static std::atomic<std::uint64_t> last{0};
    // The pre-increment makes the first stamp 1, so the 0 an unopened Impl starts with is never
    // handed out.
    return ++last;
}

namespace {

// Extra header bytes reserved after the field terminator in Visual FoxPro tables; create adds them
// to the header length.
constexpr int kVisualFoxProBacklink = 263;

// Only these version bytes are accepted by readHeader; any other byte is reported with hexByte.
bool isSupportedVersion(std::uint8_t v)
{
    switch (v) {
    case 0x02:
    case 0x03:
    case 0x05:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x8B:
    case 0xCB:
    case 0xE5:
    case 0xF5:
    case 0xFB: return true;
    default: return false;
    }
}

std::string hexByte(std::uint8_t v)
{
    static const char* digits = "0123456789ABCDEF";
    // Takes the high then low nibble, for example 0xAB gives "ABh".
    return std::string{digits[v >> 4], digits[v & 15]} + "h";
}

// A length other than the fixed one for its type gives Raw instead of a typed kind. For example,
// 'I' with length 8 is Raw, and 'B' with length 8 is Double but with any other length is Blob.
Kind kindOf(char type, int length)
{
    switch (type) {
    case 'C': return Kind::Character;
    case 'N':
    case 'F': return Kind::Numeric;
    case 'L': return Kind::Logical;
    case 'D': return length == 8 ? Kind::Date : Kind::Raw;
    case 'M': return Kind::Memo;
    case 'G':
    case 'P':
    case 'W': return Kind::Blob;
    case 'B': return length == 8 ? Kind::Double : Kind::Blob;
    case 'O': return length == 8 ? Kind::Double : Kind::Raw;
    case 'I':
    case '+': return length == 4 ? Kind::Integer : Kind::Raw;
    case 'Y': return length == 8 ? Kind::Currency : Kind::Raw;
    case 'T':
    case '@': return length == 8 ? Kind::DateTime : Kind::Raw;
    default: return Kind::Raw;
    }
}

// Character, Memo, Blob and Raw all fall to String.
xbase::ValueType valueTypeOf(Kind k)
{
    switch (k) {
    case Kind::Numeric:
    case Kind::Double:
    case Kind::Integer:
    case Kind::Currency: return xbase::ValueType::Number;
    case Kind::Logical: return xbase::ValueType::Logical;
    case Kind::Date:
    case Kind::DateTime: return xbase::ValueType::Date;
    default: return xbase::ValueType::String;
    }
}

// tm_year counts years since 1900 and tm_mon counts from 0, hence the +1. These three bytes fill
// header offsets 1 to 3 in create and touchHeader.
std::string todayBytes()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return std::string{static_cast<char>(tm.tm_year % 256), static_cast<char>(tm.tm_mon + 1),
                       static_cast<char>(tm.tm_mday)};
}

fs::path memoPathFor(const fs::path& table, dbf::MemoKind kind)
{
    // "data.dbf" gets "data.fpt", "DATA.DBF" gets "DATA.FPT".
    const std::string ext = table.extension().string();
    // The extension counts as lower case only if it has a lowercase letter and no uppercase one.
    // ".Dbf" gives upper case, and a table with no extension gets ".FPT" or ".DBT".
    const bool lower = std::any_of(ext.begin(), ext.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                       std::none_of(ext.begin(), ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    fs::path p = table;
    p.replace_extension(kind == dbf::MemoKind::FoxPro ? (lower ? ".fpt" : ".FPT") : (lower ? ".dbt" : ".DBT"));
    return p;
}

// The fields of a new table as stored: names in upper case, the fixed
// lengths set; DbfError for a field that cannot be. Adds their lengths to
// `recordLength`.
std::vector<DbfFieldDef> checkedFields(const std::vector<DbfFieldDef>& defs, bool vfp, int& recordLength)
{
    std::vector<DbfFieldDef> fields;
    // `f` is a copy, so the normalised values go into the result and `defs` stays untouched.
    for (DbfFieldDef f : defs) {
        f.name = upperAscii(f.name);
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        const std::string what = "The field " + f.name;
        // A name has 1 to 10 characters and starts with a letter, so byte 10 of the 11-byte name
        // slot in a descriptor always stays zero.
        if (f.name.empty() || f.name.size() > 10 || f.name[0] < 'A' || f.name[0] > 'Z' ||
            f.name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
            throw DbfError("\"" + f.name + "\" is not a valid field name");
        // Duplicate names are caught after upper-casing, so "Qty" and "QTY" clash.
        for (const DbfFieldDef& g : fields)
            if (g.name == f.name) throw DbfError(what + " is defined twice");
        switch (f.type) {
        case 'C':
            if (f.length < 1 || f.length > 254) throw DbfError(what + " needs a length from 1 to 254");
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            // With decimals the length must leave two more bytes. For example, length 5 allows up
            // to 3 decimals and rejects 4.
            if (f.length < 1 || f.length > 20 || f.decimals < 0 || f.decimals > 15 ||
                (f.decimals > 0 && f.decimals > f.length - 2))
                throw DbfError(what + " has an invalid numeric length " + std::to_string(f.length) + "," +
                               std::to_string(f.decimals));
            break;
        case 'L':
            f.length = 1;
            f.decimals = 0;
            break;
        case 'D':
            f.length = 8;
            f.decimals = 0;
            break;
        case 'B':
        case 'Y':
        case 'T':
            f.length = 8;
            f.decimals = f.type == 'B' ? std::clamp(f.decimals, 0, 15) : 0;
            break;
        case 'I':
            f.length = 4;
            f.decimals = 0;
            break;
        case 'M':
        case 'G':
        case 'P':
        case 'W':
            // Memo-like fields hold a 4-byte pointer in Visual FoxPro records and 10 bytes
            // otherwise.
            f.length = vfp ? 4 : 10;
            f.decimals = 0;
            break;
        // Types readHeader can read but this switch omits, such as 'O', '+' or '@', cannot be
        // created.
        default: throw DbfError(what + " has the unknown type " + std::string(1, f.type));
        }
        recordLength += f.length;
        fields.push_back(f);
    }
    return fields;
}

} // namespace

// loadLE and the file's little-endian fields are copied with memcpy in native byte order.
static_assert(std::endian::native == std::endian::little, "the table layout is written for little-endian machines");

void DbfTable::Impl::readHeader()
{
    const std::uint64_t size = file.size();
    unsigned char h[32];
    if (size < 32 || file.readAt(h, 32, 0) != 32) damaged("its header is incomplete");
    version = h[0];
    // This check comes before the version list, so such a file gets a specific message.
    if ((version & 0x07) == 0x04)
        throw DbfError("The table " + path.string() + " has the dBase 7 layout, which is not supported");
    if (!isSupportedVersion(version))
        throw DbfError("The table " + path.string() + " has an unsupported version byte " + hexByte(version));
    count = dbf::readU32(h + 4);
    headerLength = dbf::readU16(h + 8);
    recordLength = dbf::readU16(h + 10);
    codePage = dbf::codePageOfDriver(h[29]);
    // When the driver byte is nonzero, its code page stands even if a ".CPG" file exists.
    if (h[29] == 0) // no code page named in the header: a ".CPG" file beside the table may name one
        if (auto named = dbf::codePageOfFile(path)) codePage = std::move(*named);
    utf8 = dbf::isUtf8(codePage);
    // At least the 32-byte header, one 32-byte descriptor and the terminator byte.
    if (headerLength < 32 + 32 + 1) damaged("its header length " + std::to_string(headerLength) + " is too small");
    if (headerLength > size) damaged("its header is truncated");
    if (recordLength < 2) damaged("its record length " + std::to_string(recordLength) + " is too small");

    std::vector<unsigned char> header(headerLength);
    if (file.readAt(header.data(), headerLength, 0) != headerLength) damaged("its header is truncated");
    std::uint32_t off = 32;
    std::vector<std::array<unsigned char, 32>> descriptors;
    // Descriptors are collected up to the 0x0D byte; running past headerLength first means the
    // header is damaged.
    while (off < headerLength && header[off] != 0x0D) {
        if (off + 32 > headerLength) damaged("its field descriptors have no end mark");
        std::array<unsigned char, 32> d{};
        std::copy(header.begin() + off, header.begin() + off + 32, d.begin());
        descriptors.push_back(d);
        off += 32;
    }
    if (off >= headerLength) damaged("its field descriptors have no end mark");
    if (descriptors.empty()) damaged("it has no fields");
    if (descriptors.size() > static_cast<std::size_t>(kMaxFields)) damaged("it has too many fields");

    fields.clear();
    for (const auto& d : descriptors) {
        Field f;
        // The name ends at the first zero within the 11-byte slot, or after all 11 bytes.
        const auto* nameEnd = std::find(d.begin(), d.begin() + 11, 0);
        // A name with letters outside ASCII is in the table's code page.
        f.def.name = dbf::decode(upperAscii(trim(std::string_view(reinterpret_cast<const char*>(d.data()),
                                                                  static_cast<std::size_t>(nameEnd - d.begin())))),
                                 codePage);
        if (f.def.name.empty()) damaged("a field has no name");
        f.def.type = static_cast<char>(std::toupper(d[11]));
        // Stored length and decimals are single bytes, so a C field longer than 255 is only
        // recovered by layOut(true).
        f.def.length = d[16];
        f.def.decimals = d[17];
        fields.push_back(std::move(f));
    }
    // The plain layout is tried first; only if its lengths do not add up to recordLength are C
    // decimals read as a high length byte.
    if (!layOut(false) && !layOut(true))
        damaged("its record length " + std::to_string(recordLength) + " does not match its fields");

    const std::uint64_t needed = headerLength + static_cast<std::uint64_t>(count) * recordLength;
    if (needed > size) {
        // Reports whole records present. For example, size 1000, header 97 and record length 50
        // give 18.
        const std::uint64_t held = (size - headerLength) / recordLength;
        damaged("it is truncated: its header counts " + std::to_string(count) + " records, the file holds " +
                std::to_string(held));
    }
}

bool DbfTable::Impl::layOut(bool wideCharacters)
{
    // Offset 0 holds the deletion flag, so fields start at byte 1.
    int offset = 1;
    for (Field& f : fields) {
        if (wideCharacters && f.def.type == 'C') {
            // For example, length 44 with decimals 1 becomes 300.
            f.def.length += f.def.decimals * 256;
            f.def.decimals = 0;
        }
        f.offset = offset;
        offset += f.def.length;
        f.kind = kindOf(f.def.type, f.def.length);
        // A zero-length field stops the layout at once, with later fields left as they were.
        if (f.def.length == 0) return false;
        f.info.name = f.def.name;
        f.info.type = valueTypeOf(f.kind);
        f.info.width = isMemoKind(f.kind) ? 0 : f.def.length;
        f.info.decimals = f.kind == Kind::Numeric ? f.def.decimals : 0;
    }
    // The sum of lengths plus the flag byte must equal the header's record length exactly.
    if (offset == static_cast<int>(recordLength)) return true;
    if (wideCharacters) // undo, so the error names the stored lengths
        for (Field& f : fields)
            if (f.def.type == 'C') {
                // Splits 300 back into decimals 1 and length 44.
                f.def.decimals = f.def.length / 256;
                f.def.length %= 256;
            }
    return false;
}

void DbfTable::Impl::writeCountField()
{
    unsigned char n[4];
    dbf::writeU32(n, count);
    // Offset 4 is where readHeader reads the record count.
    file.writeAt(n, 4, 4);
}

void DbfTable::Impl::touchHeader()
{
    // The date bytes are written at most once per open, since open starts from a fresh Impl with
    // the flag false.
    if (headerTouched) return;
    const std::string today = todayBytes();
    file.writeAt(today.data(), 3, 1);
    headerTouched = true;
}

// ---------------------------------------------------------------------------

DbfTable::DbfTable() : d(std::make_unique<Impl>()) {}

DbfTable::~DbfTable()
{
    try {
        // close() may throw from cancel, flushAppends or saving index files.
        close();
    } catch (...) {
        // closing must not throw from a destructor; the table file is already consistent
    }
}

void DbfTable::create(const fs::path& file, const std::vector<DbfFieldDef>& defs, DbfFormat format,
                      std::string_view codePage)
{
    // The count checks use `defs`, before checkedFields can reject any of them.
    if (defs.empty()) throw DbfError("A table needs at least one field");
    if (defs.size() > static_cast<std::size_t>(kMaxFields))
        throw DbfError("Too many fields for a table (" + std::to_string(defs.size()) + ")");

    bool needsVfp = false;
    bool hasMemo = false;
    for (const DbfFieldDef& f : defs) {
        const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        // Computed on the raw types so Auto can choose the format before any field is checked.
        needsVfp |= t == 'B' || t == 'I' || t == 'Y' || t == 'T' || t == 'W';
        hasMemo |= t == 'M' || t == 'G' || t == 'P' || t == 'W';
    }
    // Auto picks Visual FoxPro only when a field type needs it.
    if (format == DbfFormat::Auto) format = needsVfp ? DbfFormat::VisualFoxPro : DbfFormat::FoxPro;
    const bool vfp = format == DbfFormat::VisualFoxPro;
    std::uint8_t version = 0x03;
    dbf::MemoKind memoKind = dbf::MemoKind::FoxPro;
    switch (format) {
    case DbfFormat::DBase3:
        version = hasMemo ? 0x83 : 0x03;
        memoKind = dbf::MemoKind::DBase3;
        break;
    case DbfFormat::DBase4:
        version = hasMemo ? 0x8B : 0x03;
        memoKind = dbf::MemoKind::DBase4;
        break;
    case DbfFormat::FoxPro: version = hasMemo ? 0xF5 : 0x03; break;
    default: version = 0x30; break;
    }

    // Starts at 1 for the deletion flag; checkedFields adds each field's length.
    int recordLength = 1;
    const std::vector<DbfFieldDef> fields = checkedFields(defs, vfp, recordLength);
    if (recordLength > 65535)
        throw DbfError("The fields are too long for one record (" + std::to_string(recordLength) + " bytes)");

    const std::size_t headerLength = 32 + 32 * fields.size() + 1 + (vfp ? kVisualFoxProBacklink : 0);
    // The string is one byte longer than the header, so a new empty table file is headerLength + 1
    // bytes, and readHeader's size checks pass.
    std::string header(headerLength + 1, '\0');
    auto* h = reinterpret_cast<unsigned char*>(header.data());
    h[0] = version;
    const std::string today = todayBytes();
    std::memcpy(h + 1, today.data(), 3);
    dbf::writeU16(h + 8, static_cast<std::uint16_t>(headerLength));
    dbf::writeU16(h + 10, static_cast<std::uint16_t>(recordLength));
    h[28] = vfp && hasMemo ? 0x02 : 0x00;
    h[29] = dbf::driverOfCodePage(codePage);
    int offset = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        unsigned char* fd = h + 32 + 32 * i;
        // The buffer is zero-filled, so unused name bytes stay zero as readHeader expects.
        std::memcpy(fd, fields[i].name.data(), fields[i].name.size());
        fd[11] = static_cast<unsigned char>(fields[i].type);
        // Field offsets are stored only for FoxPro and Visual FoxPro formats; other formats leave
        // those bytes zero.
        if (format == DbfFormat::FoxPro || vfp) dbf::writeU32(fd + 12, static_cast<std::uint32_t>(offset));
        fd[16] = static_cast<unsigned char>(fields[i].length);
        fd[17] = static_cast<unsigned char>(fields[i].decimals);
        offset += fields[i].length;
    }
    h[32 + 32 * fields.size()] = 0x0D;
    header[headerLength] = '\x1A';

    // An existing table of that name must not be in use.
    RawFile existing;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        // `existing` lives until create returns, so its lock is held while the new files replace
        // the old ones.
        existing = RawFile::open(file, false);
        if (!existing.tryLock(true)) throw DbfError("The table " + file.string() + " is in use");
    }
    if (hasMemo) {
        const fs::path memoFile = memoPathFor(file, memoKind);
        // Writing to a sibling and committing means a failure never leaves a half-written memo
        // file under the real name.
        const fs::path tmp = files::temporarySibling(memoFile);
        try {
            dbf::MemoFile::create(tmp, memoKind, upperAscii(file.stem().string()));
        } catch (...) {
            fs::remove(tmp, ec);
            throw;
        }
        if (const auto r = files::commitReplace(tmp, memoFile); !r.ok) throw DbfError(r.error);
    }
    // A UTF-8 table's ".CPG" file is in place before the table; a stale one
    // naming UTF-8 goes once a table in another code page has replaced it.
    const bool utf8 = dbf::isUtf8(codePage);
    if (utf8) dbf::writeCodePageFile(file, codePage);
    const fs::path tmp = files::temporarySibling(file);
    try {
        RawFile out = RawFile::create(tmp);
        out.writeAt(header.data(), header.size(), 0);
        out.sync();
    } catch (...) {
        fs::remove(tmp, ec);
        throw;
    }
    if (const auto r = files::commitReplace(tmp, file); !r.ok) throw DbfError(r.error);
    // Written only once the table is committed, so the table is in place before a non-UTF-8 code
    // page file.
    if (!utf8) dbf::writeCodePageFile(file, codePage);
}

void DbfTable::open(const fs::path& file, DbfOpenMode mode)
{
    // close() leaves `d` as a fresh inactive Impl, so if any later step throws, the table stays
    // closed.
    close();
    auto impl = std::make_unique<Impl>();
    impl->path = file;
    impl->writable = mode == DbfOpenMode::Exclusive;
    impl->file = RawFile::open(file, impl->writable);
    if (!impl->file.tryLock(impl->writable))
        throw DbfError("The table " + file.string() + " is in use by another program or window");
    // The header and memo are read into the local Impl, which replaces `d` only when both succeed.
    impl->readHeader();
    impl->openMemo();
    impl->state = DbfState::Browse;
    impl->stamp = dbftable::nextChangeStamp();
    d = std::move(impl);
    first();
}

void DbfTable::close()
{
    if (d->state == DbfState::Inactive) return;
    // An unfinished edit is dropped, not saved.
    if (d->state != DbfState::Browse) cancel();
    d->flushAppends();
    // `d` is replaced before the index files are saved, so the table reads as closed even if
    // saving throws.
    auto impl = std::move(d);
    d = std::make_unique<Impl>();
    for (auto& f : impl->indexFiles)
        if (f.dirty) impl->saveIndexFile(f);
}

bool DbfTable::isOpen() const { return d->state != DbfState::Inactive; }
const fs::path& DbfTable::path() const { return d->path; }
std::uint8_t DbfTable::version() const { return d->version; }
const std::string& DbfTable::codePage() const { return d->codePage; }
bool DbfTable::readOnly() const { return !d->writable; }
std::uint64_t DbfTable::changeStamp() const { return d->stamp; }

// Field accessors go through fieldAt, which throws when the table is closed or the index is out of
// range. The message numbers fields from 1.
int DbfTable::fieldCount() const { return static_cast<int>(d->fields.size()); }
const DbfFieldDef& DbfTable::fieldDef(int index) const { return d->fieldAt(index).def; }
const xbase::FieldInfo& DbfTable::field(int index) const { return d->fieldAt(index).info; }
bool DbfTable::isMemoField(int index) const { return isMemoKind(d->fieldAt(index).kind); }
bool DbfTable::isBlobField(int index) const { return d->fieldAt(index).kind == Kind::Blob; }

int DbfTable::fieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < d->fields.size(); ++i)
        if (sameNoCase(d->fields[i].def.name, name)) return static_cast<int>(i);
    // An ASCII name that missed the first pass cannot match in the second.
    if (utf8::isAscii(name)) return -1;
    // Letters outside ASCII ("Größe" for GRÖßE), one character for another.
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // The slower Qt comparison runs only for names with non-ASCII letters.
    for (std::size_t i = 0; i < d->fields.size(); ++i)
        if (QString::compare(QString::fromStdString(d->fields[i].def.name), wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int DbfTable::requireField(std::string_view name) const
{
    const int i = fieldIndex(name);
    if (i < 0) throw DbfError("The table " + d->path.filename().string() + " has no field " + std::string(name));
    return i;
}

std::unique_ptr<xbase::Expression> DbfTable::compile(std::string_view text, xbase::ParseError* error) const
{
    // The table is passed as the source the parser resolves names against.
    return xbase::Expression::parse(text, *this, error);
}

} // namespace platform
