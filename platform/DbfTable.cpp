/*
 * Reads and writes xBase tables: a 32-byte header, 32-byte field descriptors ended by 0x0D, then
 * fixed-length records whose first byte is the deletion flag. Memo and blob fields hold a block
 * number into a separate memo file. DbfTable keeps all its state in an Impl and works as a cursor:
 * it walks records in physical order or in the order of the active index tag, and it holds a copy
 * of the current record in row. Setters change that row and pendingMemos. post then writes the
 * memos, then the record, then updates every open tag. New records gather in a pending buffer
 * before they reach the disk. DbfRecordWriter adds records in bulk through the same Impl, outside
 * the edit states.
 */
#include "platform/DbfTable.h"

#include "platform/DbfMemo.h"
#include "platform/Folders.h"
#include "platform/SafeFile.h"
#include "platform/Utf8Chars.h"

#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>

namespace platform {
namespace fs = std::filesystem;
using dbf::RawFile;

// loadLE and storeLE copy native integers and doubles byte for byte, so the stored little-endian
// values only come out right on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "the table layout is written for little-endian machines");

namespace {

// The stamps of the tables' states: one count for every table of the process.
std::atomic<std::uint64_t> lastStamp{0};

// How a field's bytes are read and written; Raw covers unknown types and fixed-size types stored
// with a length they do not allow, and is handled as plain text.
enum class Kind { Character, Numeric, Logical, Date, Memo, Blob, Double, Integer, Currency, DateTime, Raw };

// One field as laid out by readHeader and layOut: the stored definition, its decoded kind, its
// byte offset and its description for the expression evaluator.
struct Field {
    DbfFieldDef def;
    Kind kind = Kind::Raw;
    int offset = 0; // from the start of the record; byte 0 is the deletion flag
    // The expression evaluator's view of the field; layOut gives memo kinds width 0 and only
    // Numeric fields their decimals.
    xbase::FieldInfo info;
};

// Size of the block of consecutive records that readRow reads at once; with a 100-byte record that
// is 655 records per read.
constexpr std::size_t kCacheBytes = 64 * 1024;
// Extra bytes that create reserves after the descriptor end mark in a VisualFoxPro header; they
// are counted in the header length it writes.
constexpr int kVisualFoxProBacklink = 263;

// The version bytes that openMemo treats as VisualFoxPro, which leads it to prefer an .FPT memo
// file.
bool isVisualFoxPro(std::uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32; }

// The version bytes readHeader accepts; any other byte is rejected with its value shown in hex.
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

// Two upper-case hex digits with an "h" suffix; 0x8B becomes "8Bh".
std::string hexByte(std::uint8_t v)
{
    static const char* digits = "0123456789ABCDEF";
    return std::string{digits[v >> 4], digits[v & 15]} + "h";
}

// Only a to z change, so the bytes of names in other code pages pass through unchanged.
std::string upperAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Field and tag names, ASCII letters alike in either case (compared without copies).
bool sameNoCase(std::string_view a, std::string_view b) { return folders::sameNameNoCase(a, b); }

// Strips the trailing spaces and NUL bytes that pad fields.
std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// Strips trailing spaces and NULs, then leading spaces only; a leading NUL is kept.
std::string_view trim(std::string_view s)
{
    s = trimRight(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// Fixed-size types are checked against their length: a 'D' field that is not 8 bytes becomes Raw,
// a 'B' field that is not 8 bytes is read as a Blob pointer, and 'I' or '+' is an Integer only at
// 4 bytes.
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

// Every kind that is not a number, logical or date, including Memo, Blob and Raw, reaches
// expressions as a String.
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

bool isMemoKind(Kind k) { return k == Kind::Memo || k == Kind::Blob; }

// memcpy lets a value be read from any byte offset inside a record, where a cast would need
// alignment.
template <typename T>
T loadLE(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void storeLE(char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Three header bytes: tm_year (years since 1900) modulo 256, month 1 to 12, day of month.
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
    // The extension counts as lower-case only if it has a lower-case letter and no upper-case one,
    // so a mixed "Dbf" gets an upper-case memo extension.
    const bool lower = std::any_of(ext.begin(), ext.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                       std::none_of(ext.begin(), ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    fs::path p = table;
    p.replace_extension(kind == dbf::MemoKind::FoxPro ? (lower ? ".fpt" : ".FPT") : (lower ? ".dbt" : ".DBT"));
    return p;
}

} // namespace

// All the state of an open table; DbfTable swaps in a fresh Impl on open and close, so a closed
// table always has default values.
struct DbfTable::Impl {
    fs::path path;
    RawFile file;
    // True only for Exclusive opens; it also sets the kind of lock open asks for.
    bool writable = false;
    // Header byte 0, checked by readHeader and used by openMemo to pick the memo format.
    std::uint8_t version = 0;
    // Bytes before record 1; record r starts at headerLength + (r - 1) * recordLength.
    std::uint32_t headerLength = 0;
    // The length of one record including its deletion flag byte; layOut checks that the field
    // lengths add up to it.
    std::uint32_t recordLength = 0;
    // The number of records, including appended ones still in the pending buffer and not yet on
    // disk.
    std::uint32_t count = 0;
    // Set from header byte 29; used to decode field names, text and memos, and to encode what is
    // written.
    std::string codePage = "cp1252";
    std::vector<Field> fields;
    std::unique_ptr<dbf::MemoFile> memo;
    // The header date is written at most once per open, by the first write.
    bool headerTouched = false;

    // Copies of records cacheFirst to cacheFirst + cacheCount - 1; a cacheCount of 0 means nothing
    // is cached. Mutable, because reading fills it.
    mutable std::vector<char> cache;
    mutable std::uint32_t cacheFirst = 0;
    mutable std::uint32_t cacheCount = 0;

    // Zero means there is no current record: the table or the order is empty.
    std::uint32_t recno = 0;
    std::string row;      // the current record; the edit buffer while editing
    std::string savedRow; // the record as it was before the edit
    // The record that cancel returns to; append saves the old current record here.
    std::uint32_t savedRecno = 0;
    // A memo edited but not yet written; an empty string marks a memo that was cleared.
    std::map<int, std::string> pendingMemos; // field -> new memo bytes
    // Inactive until open; Edit and Append hold unposted changes in row and pendingMemos.
    DbfState state = DbfState::Inactive;
    std::uint64_t stamp = 0; // see changeStamp()
    // After first, last and moveBy these mark that the cursor stands on an end of the order, not
    // past it.
    bool eof = true;
    bool bof = true;

    // One opened or created index file and its tags; dirty marks that a custom tag's record list
    // changed and must be written.
    struct IndexFile {
        fs::path file;
        std::vector<std::unique_ptr<dbf::IndexTag>> tags;
        bool dirty = false;
    };
    std::vector<IndexFile> indexFiles;
    // The tag that navigation follows; null means physical order. It points into a tag owned by
    // indexFiles, so dropIndexFile and closeIndexes reset it.
    dbf::IndexTag* active = nullptr;
    std::size_t pos = 0; // place in the active order; the insertion point when !inOrder
    // False when there is no current record, or when the current record is not in the active order
    // (the tag does not accept it); pos is then an insertion point.
    bool inOrder = false;

    // A record as the expression evaluator sees it.
    class RowView final : public xbase::RecordView {
    public:
        // Sees `row` without copying it, so the row must outlive the view. When `memos` is null,
        // memo fields read only their stored contents.
        RowView(const Impl& t, std::string_view row, std::uint32_t recNo, const std::map<int, std::string>* memos)
            : t_(t), row_(row), recNo_(recNo), memos_(memos)
        {
        }
        // Goes through Impl::value, so memos that are edited but not posted show when memos_ is
        // given.
        xbase::Value fieldValue(int index) const override { return t_.value(row_, index, memos_, recNo_); }
        std::int64_t recNo() const override { return recNo_; }
        // An empty row, as in a closed table, counts as not deleted.
        bool deleted() const override { return !row_.empty() && row_[0] == '*'; }
        std::int64_t recCount() const override { return t_.count; }
        std::string orderName() const override { return t_.active ? t_.active->definition().tag : std::string(); }

    private:
        const Impl& t_;
        std::string_view row_;
        std::uint32_t recNo_;
        const std::map<int, std::string>* memos_;
    };

    // ---- file level ----

    [[noreturn]] void damaged(const std::string& what) const
    {
        // Every reading check that finds the file's structure inconsistent ends here, so the
        // message always names the file.
        throw DbfError("The table " + path.string() + " is damaged: " + what);
    }

    void requireOpen() const
    {
        // Only open moves the state out of Inactive, and close resets it.
        if (state == DbfState::Inactive) throw DbfError("The table is not open");
    }

    // A table opened without Exclusive refuses every change.
    void requireWritable() const
    {
        requireOpen();
        if (!writable) throw DbfError("The table " + path.string() + " is open for reading only");
    }

    // Checks an index from 0; the message counts fields from 1, so index 5 is reported as "field
    // number 6".
    const Field& fieldAt(int index) const
    {
        requireOpen();
        if (index < 0 || index >= static_cast<int>(fields.size()))
            throw DbfError("The table " + path.filename().string() + " has no field number " +
                           std::to_string(index + 1));
        return fields[static_cast<std::size_t>(index)];
    }

    // Reads the record count (bytes 4 to 7), the header length (8 to 9), the record length (10 to
    // 11) and the driver byte (29), then the field descriptors, and checks them all against the
    // file's size.
    void readHeader()
    {
        const std::uint64_t size = file.size();
        unsigned char h[32];
        if (size < 32 || file.readAt(h, 32, 0) != 32) damaged("its header is incomplete");
        version = h[0];
        // Version bytes whose low three bits are 4 are rejected with their own message, before the
        // list of known versions is checked.
        if ((version & 0x07) == 0x04)
            throw DbfError("The table " + path.string() + " has the dBase 7 layout, which is not supported");
        if (!isSupportedVersion(version))
            throw DbfError("The table " + path.string() + " has an unsupported version byte " + hexByte(version));
        count = dbf::readU32(h + 4);
        headerLength = dbf::readU16(h + 8);
        recordLength = dbf::readU16(h + 10);
        codePage = dbf::codePageOfDriver(h[29]);
        // The smallest header is the 32-byte prefix, one descriptor and the end mark: 65 bytes.
        if (headerLength < 32 + 32 + 1) damaged("its header length " + std::to_string(headerLength) + " is too small");
        if (headerLength > size) damaged("its header is truncated");
        if (recordLength < 2) damaged("its record length " + std::to_string(recordLength) + " is too small");

        std::vector<unsigned char> header(headerLength);
        if (file.readAt(header.data(), headerLength, 0) != headerLength) damaged("its header is truncated");
        std::uint32_t off = 32;
        std::vector<std::array<unsigned char, 32>> descriptors;
        // Descriptors follow one another in 32-byte steps until a 0x0D byte starts the next slot.
        while (off < headerLength && header[off] != 0x0D) {
            // A descriptor cut off by the end of the header means the end mark was never found.
            if (off + 32 > headerLength) damaged("its field descriptors have no end mark");
            std::array<unsigned char, 32> d{};
            std::copy(header.begin() + off, header.begin() + off + 32, d.begin());
            descriptors.push_back(d);
            off += 32;
        }
        // The loop also ends when it runs off the header; only a 0x0D inside the header counts as
        // the end mark.
        if (off >= headerLength) damaged("its field descriptors have no end mark");
        if (descriptors.empty()) damaged("it has no fields");
        if (descriptors.size() > static_cast<std::size_t>(kMaxFields)) damaged("it has too many fields");

        fields.clear();
        for (const auto& d : descriptors) {
            Field f;
            // A name takes at most 11 bytes and ends at the first NUL.
            const auto* nameEnd = std::find(d.begin(), d.begin() + 11, 0);
            // A name with letters outside ASCII is in the table's code page.
            f.def.name = dbf::decode(upperAscii(trim(std::string_view(reinterpret_cast<const char*>(d.data()),
                                                                      static_cast<std::size_t>(nameEnd - d.begin())))),
                                     codePage);
            if (f.def.name.empty()) damaged("a field has no name");
            // d holds unsigned bytes, so toupper gets a valid argument; lower-case types such as
            // 'c' become 'C'.
            f.def.type = static_cast<char>(std::toupper(d[11]));
            // Byte 16 is the length and byte 17 the decimals; the offsets stored in descriptors
            // are ignored, and layOut computes its own.
            f.def.length = d[16];
            f.def.decimals = d[17];
            fields.push_back(std::move(f));
        }
        // The plain layout is tried first; if the lengths do not add up to recordLength, the wide
        // reading of C fields is tried.
        if (!layOut(false) && !layOut(true))
            damaged("its record length " + std::to_string(recordLength) + " does not match its fields");

        // Worked in 64 bits so that a huge count cannot overflow; with a 65-byte header, 10
        // records of 20 bytes need 265 bytes.
        const std::uint64_t needed = headerLength + static_cast<std::uint64_t>(count) * recordLength;
        if (needed > size) {
            // Reports how many whole records the file does hold; with 250 bytes and the numbers
            // above that is (250 - 65) / 20 = 9.
            const std::uint64_t held = (size - headerLength) / recordLength;
            damaged("it is truncated: its header counts " + std::to_string(count) + " records, the file holds " +
                    std::to_string(held));
        }
    }

    // Computes the offsets; `wideCharacters` reads the decimals of a C field
    // as the high byte of its length (a FoxPro and Clipper extension).
    bool layOut(bool wideCharacters)
    {
        // Fields start at byte 1; byte 0 is the deletion flag.
        int offset = 1;
        for (Field& f : fields) {
            if (wideCharacters && f.def.type == 'C') {
                // A C field with length byte 4 and decimals byte 1 becomes 4 + 1 * 256 = 260 bytes
                // long.
                f.def.length += f.def.decimals * 256;
                f.def.decimals = 0;
            }
            f.offset = offset;
            offset += f.def.length;
            f.kind = kindOf(f.def.type, f.def.length);
            // A zero-length field ends this layout as a failure; the offsets already set are
            // redone by the next try.
            if (f.def.length == 0) return false;
            f.info.name = f.def.name;
            f.info.type = valueTypeOf(f.kind);
            f.info.width = isMemoKind(f.kind) ? 0 : f.def.length;
            f.info.decimals = f.kind == Kind::Numeric ? f.def.decimals : 0;
        }
        if (offset == static_cast<int>(recordLength)) return true;
        if (wideCharacters) // undo, so the error names the stored lengths
            for (Field& f : fields)
                if (f.def.type == 'C') {
                    // Splits the wide length back, so 260 becomes length 4 and decimals 1.
                    f.def.decimals = f.def.length / 256;
                    f.def.length %= 256;
                }
        return false;
    }

    // Only tables with a memo or blob field get a memo file, and the file must exist; it is opened
    // with the table's own write access.
    void openMemo()
    {
        if (std::none_of(fields.begin(), fields.end(), [](const Field& f) { return isMemoKind(f.kind); })) return;
        // A bare file name is looked for in the current folder.
        const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
        const std::string stem = path.stem().string();
        // The memo file is found regardless of the case of its name, so "DATA.FPT" serves
        // "data.dbf".
        const auto fpt = folders::findNoCase(folder, stem + ".FPT");
        const auto dbt = folders::findNoCase(folder, stem + ".DBT");
        const bool foxPro = isVisualFoxPro(version) || version == 0xF5 || version == 0xFB || version == 0x02;
        dbf::MemoKind kind = dbf::MemoKind::DBase4;
        std::optional<fs::path> file;
        // A FoxPro version, or a missing .DBT, picks an existing .FPT; otherwise an existing .DBT
        // is used, read as DBase3 only for version 0x83.
        if ((foxPro || !dbt) && fpt) {
            kind = dbf::MemoKind::FoxPro;
            file = fpt;
        } else if (dbt) {
            kind = version == 0x83 ? dbf::MemoKind::DBase3 : dbf::MemoKind::DBase4;
            file = dbt;
        }
        // The message names the extension the version asks for, even when the other one is the
        // file that was searched.
        if (!file)
            throw DbfError("The memo file of the table " + path.string() + " (" + stem + (foxPro ? ".FPT" : ".DBT") +
                           ") is missing");
        memo = std::make_unique<dbf::MemoFile>(*file, kind, writable);
    }

    // Appended records not yet written: they follow the last record on disk
    // and are written together, when about a megabyte has gathered and when
    // the table is closed, so that a long run of appends costs few writes.
    std::string pending;
    // Number of the first pending record; it is only meaningful while pending is not empty.
    std::uint32_t pendingFirst = 0;
    // Records already on disk; with count 12 and pendingFirst 10 that is 9, the last record
    // readRow may read from the file.
    std::uint32_t onDisk() const { return pending.empty() ? count : pendingFirst - 1; }

    // Copies exactly recordLength bytes of `bytes`, so the caller's buffer must be at least one
    // record long.
    void appendRow(const std::string& bytes)
    {
        // The first record in an empty buffer follows every record counted so far.
        if (pending.empty()) pendingFirst = count + 1;
        pending.append(bytes.data(), recordLength);
        ++count;
        // About a megabyte gathered triggers a write, so the buffer's memory stays bounded.
        if (pending.size() >= (1u << 20)) flushAppends();
    }

    // Without `writeCount` the header keeps its old record count, for a
    // writer that sets it once at the end.
    void flushAppends(bool writeCount = true)
    {
        // The end-of-file mark 0x1A goes after the last record and is written in the same call; on
        // a failure it is removed again, so the buffer keeps holding whole records.
        if (pending.empty()) return;
        pending += '\x1A';
        try {
            // The pending records start where record pendingFirst belongs, right after the last
            // record on disk.
            file.writeAt(pending.data(), pending.size(),
                         headerLength + static_cast<std::uint64_t>(pendingFirst - 1) * recordLength);
        } catch (...) {
            pending.pop_back();
            throw;
        }
        pending.clear();
        if (writeCount) writeCountField();
    }

    // Stores count in header bytes 4 to 7; this is the only place the record count reaches the
    // file.
    void writeCountField()
    {
        unsigned char n[4];
        dbf::writeU32(n, count);
        file.writeAt(n, 4, 4);
    }

    // Records still pending are served from the buffer, so a record can be read back before it
    // reaches the disk.
    std::string_view readRow(std::uint32_t r) const
    {
        if (!pending.empty() && r >= pendingFirst)
            return std::string_view(pending).substr(static_cast<std::size_t>(r - pendingFirst) * recordLength,
                                                    recordLength);
        // On a miss the cache is refilled starting at r, holding up to kCacheBytes of records but
        // none past the last one on disk; with 100-byte records, 1000 on disk and r = 990 it reads
        // min(655, 11) = 11 records.
        if (r < cacheFirst || r >= cacheFirst + cacheCount) {
            // max makes at least one record be read even when a single record is larger than
            // kCacheBytes.
            const std::uint32_t n = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(std::max<std::size_t>(1, kCacheBytes / recordLength), onDisk() - r + 1));
            cache.resize(static_cast<std::size_t>(n) * recordLength);
            // cacheCount is cleared before the read, so a short read that throws leaves an empty
            // cache rather than wrong contents.
            cacheCount = 0;
            const std::uint64_t offset = headerLength + static_cast<std::uint64_t>(r - 1) * recordLength;
            if (file.readAt(cache.data(), cache.size(), offset) != cache.size()) damaged("it is truncated");
            cacheFirst = r;
            cacheCount = n;
        }
        // The view points into the cache and lasts only until the next miss refills it; moveTo and
        // go copy it into row.
        return {cache.data() + static_cast<std::size_t>(r - cacheFirst) * recordLength, recordLength};
    }

    // A record still in the pending buffer is changed there only; a record on disk is written in
    // place and its cached copy, if any, updated so later reads agree.
    void writeRow(std::uint32_t r, const std::string& bytes)
    {
        if (!pending.empty() && r >= pendingFirst) {
            std::memcpy(pending.data() + static_cast<std::size_t>(r - pendingFirst) * recordLength, bytes.data(),
                        recordLength);
            return;
        }
        file.writeAt(bytes.data(), recordLength, headerLength + static_cast<std::uint64_t>(r - 1) * recordLength);
        if (r >= cacheFirst && r < cacheFirst + cacheCount)
            std::memcpy(cache.data() + static_cast<std::size_t>(r - cacheFirst) * recordLength, bytes.data(),
                        recordLength);
    }

    // Header bytes 1 to 3 receive today's date, once per open, at the first write.
    void touchHeader()
    {
        if (headerTouched) return;
        const std::string today = todayBytes();
        file.writeAt(today.data(), 3, 1);
        headerTouched = true;
    }

    std::string blankRow() const
    {
        std::string r;
        blankInto(r);
        return r;
    }

    // The same into `r`, reusing its memory.
    void blankInto(std::string& r) const
    {
        // Text kinds are spaces, and the deletion flag is a space (not deleted); binary kinds and
        // 4-byte memo pointers are zeros, which their readers take as empty.
        r.assign(recordLength, ' ');
        for (const Field& f : fields)
            if (f.kind == Kind::Double || f.kind == Kind::Integer || f.kind == Kind::Currency ||
                f.kind == Kind::DateTime || (isMemoKind(f.kind) && f.def.length == 4))
                std::fill_n(r.begin() + f.offset, f.def.length, '\0');
    }

    // ---- field values ----

    static std::string_view raw(std::string_view row, const Field& f)
    {
        // A view into `row`; it is valid only while `row` is.
        return row.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.def.length));
    }

    // A 4-byte field holds the block number in binary; any other length holds it in decimal ASCII,
    // padded with spaces, and an all-blank field gives block 0, meaning no memo.
    std::uint32_t memoPointer(std::string_view row, const Field& f, std::uint32_t recNo) const
    {
        const std::string_view bytes = raw(row, f);
        if (f.def.length == 4) return dbf::readU32(reinterpret_cast<const unsigned char*>(bytes.data()));
        const std::string_view digits = trim(bytes);
        std::uint64_t block = 0;
        for (const char c : digits) {
            // Checks before multiplying: 429496730 times 10 would already be past 32 bits; any
            // byte that is not a digit is also refused.
            if (c < '0' || c > '9' || block > 0xFFFFFFFFull / 10)
                damaged("record " + std::to_string(recNo) + " holds no memo block number in field " + f.def.name);
            block = block * 10 + static_cast<std::uint64_t>(c - '0');
        }
        // Catches the last digit pushing past 32 bits: 429496729 followed by 6 gives 4294967296.
        if (block > 0xFFFFFFFFull)
            damaged("record " + std::to_string(recNo) + " has a bad memo block in field " + f.def.name);
        return static_cast<std::uint32_t>(block);
    }

    // Block 0 writes an all-space field; otherwise the number is right-aligned, so block 512 in a
    // 10-byte field becomes seven spaces and "512".
    void setMemoPointer(std::string& row, const Field& f, std::uint32_t block) const
    {
        char* p = row.data() + f.offset;
        if (f.def.length == 4) {
            dbf::writeU32(reinterpret_cast<unsigned char*>(p), block);
            return;
        }
        std::string digits = block == 0 ? std::string() : std::to_string(block);
        // A block number with more digits than the field holds cannot be stored.
        if (static_cast<int>(digits.size()) > f.def.length)
            throw DbfError("The memo file of " + path.string() + " is full");
        digits.insert(0, static_cast<std::size_t>(f.def.length) - digits.size(), ' ');
        std::memcpy(p, digits.data(), digits.size());
    }

    std::string memoBytes(std::string_view row, int index, const std::map<int, std::string>* memos,
                          std::uint32_t recNo) const
    {
        std::string out;
        memoBytesInto(row, index, memos, recNo, out);
        return out;
    }

    // The memo's bytes: pending ones (in `memos`, when given) as they are
    // kept, the stored ones as MemoFile::view() gives them.
    std::string_view memoBytesView(std::string_view row, int index, const std::map<int, std::string>* memos,
                                   std::uint32_t recNo, std::string& scratch) const
    {
        // A pending entry wins over the stored memo, even when it is empty because the memo was
        // cleared.
        if (memos) {
            const auto it = memos->find(index);
            if (it != memos->end()) return it->second;
        }
        const Field& f = fields[static_cast<std::size_t>(index)];
        const std::uint32_t block = memoPointer(row, f, recNo);
        // Block 0 means no memo, so nothing is read from the memo file.
        if (block == 0) return {};
        try {
            // MemoFile::view may return a view into scratch or into other storage; callers only
            // rely on the view it returns.
            return memo->view(block, scratch);
        } catch (const DbfError& e) {
            // The memo file's message gets the record and field appended, so a damaged block can
            // be traced.
            throw DbfError(std::string(e.what()) + "; record " + std::to_string(recNo) + ", field " + f.def.name);
        }
    }

    void memoBytesInto(std::string_view row, int index, const std::map<int, std::string>* memos, std::uint32_t recNo,
                       std::string& out) const
    {
        const std::string_view bytes = memoBytesView(row, index, memos, recNo, out);
        // Copies only when the view is not already scratch itself, saving a copy for stored memos
        // read into `out`.
        if (bytes.data() != out.data() || bytes.size() != out.size()) out.assign(bytes);
    }

    // Any other byte, such as a space, gives no value, which isBlank counts as blank.
    static std::optional<bool> logicalOf(char c)
    {
        switch (c) {
        case 'T':
        case 't':
        case 'Y':
        case 'y': return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n': return false;
        default: return std::nullopt;
        }
    }

    // Eight bytes: a 32-bit day number and 32-bit milliseconds into the day; day 2460000 with
    // 43200000 ms gives 2460000.5. Both zero means empty.
    static std::optional<double> dateTimeOf(std::string_view bytes)
    {
        const auto day = loadLE<std::int32_t>(bytes.data());
        const auto ms = loadLE<std::int32_t>(bytes.data() + 4);
        if (day == 0 && ms == 0) return std::nullopt;
        return day + ms / 86400000.0;
    }

    // Converts each kind to a double: text kinds are parsed, logicals give 1 or 0, dates give
    // their Julian day number; memo kinds and unparsable text give no value.
    std::optional<double> number(std::string_view row, int index) const
    {
        const Field& f = fields[static_cast<std::size_t>(index)];
        const std::string_view b = raw(row, f);
        switch (f.kind) {
        case Kind::Numeric:
        case Kind::Character:
        case Kind::Raw: return dbf::parseNumber(b);
        case Kind::Double: return loadLE<double>(b.data());
        case Kind::Integer: return loadLE<std::int32_t>(b.data());
        // Currency is a 64-bit integer in ten-thousandths, so 123450 stored gives 12.345.
        case Kind::Currency: return static_cast<double>(loadLE<std::int64_t>(b.data())) / 10000.0;
        case Kind::Logical: {
            const auto l = logicalOf(b[0]);
            if (!l) return std::nullopt;
            return *l ? 1.0 : 0.0;
        }
        case Kind::Date: {
            const auto d = dbf::parseStoredDate(b);
            if (!d) return std::nullopt;
            return static_cast<double>(dbf::julianDay(*d));
        }
        case Kind::DateTime: return dateTimeOf(b);
        case Kind::Memo:
        case Kind::Blob: return std::nullopt;
        }
        return std::nullopt;
    }

    std::string text(std::string_view row, int index, const std::map<int, std::string>* memos,
                     std::uint32_t recNo) const
    {
        const Field& f = fields[static_cast<std::size_t>(index)];
        const std::string_view b = raw(row, f);
        switch (f.kind) {
        case Kind::Character:
        // Character text keeps leading spaces and loses trailing padding; Numeric text is trimmed
        // on both sides.
        case Kind::Raw: return dbf::decode(trimRight(b), codePage);
        case Kind::Numeric: return dbf::decode(trim(b), codePage);
        case Kind::Logical: {
            const auto l = logicalOf(b[0]);
            return l ? (*l ? "T" : "F") : "";
        }
        case Kind::Date: {
            const auto d = dbf::parseStoredDate(b);
            return d ? dbf::dateText(*d) : dbf::decode(trim(b), codePage); // a damaged date as its text
        }
        case Kind::Memo:
        case Kind::Blob: return dbf::decode(memoBytes(row, index, memos, recNo), codePage);
        case Kind::Double: return dbf::shortestNumber(loadLE<double>(b.data()));
        case Kind::Integer: return std::to_string(loadLE<std::int32_t>(b.data()));
        // A Currency field always has a number, so the dereference cannot fail.
        case Kind::Currency: return dbf::shortestNumber(*number(row, index));
        case Kind::DateTime: {
            const auto v = dateTimeOf(b);
            if (!v) return {};
            const auto ms = loadLE<std::int32_t>(b.data() + 4);
            char buf[16];
            // The time of day comes from the milliseconds: 45296000 gives " 12:34:56".
            std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", ms / 3600000 % 24, ms / 60000 % 60, ms / 1000 % 60);
            return dbf::dateText(dbf::civilDate(loadLE<std::int32_t>(b.data()))) + buf;
        }
        }
        return {};
    }

    // The evaluator's value of a field. fields.at checks the index with std::out_of_range rather
    // than DbfError. Character text is not trimmed here, unlike text(), and blob bytes are not
    // decoded.
    xbase::Value value(std::string_view row, int index, const std::map<int, std::string>* memos,
                       std::uint32_t recNo) const
    {
        const Field& f = fields.at(static_cast<std::size_t>(index));
        const std::string_view b = raw(row, f);
        switch (f.kind) {
        case Kind::Character:
        case Kind::Raw: return xbase::Value::ofString(dbf::decode(b, codePage));
        case Kind::Memo: return xbase::Value::ofString(dbf::decode(memoBytes(row, index, memos, recNo), codePage));
        case Kind::Blob: return xbase::Value::ofString(memoBytes(row, index, memos, recNo));
        // An unset logical reads as false; an unset date or number reads as 0.
        case Kind::Logical: return xbase::Value::ofLogical(logicalOf(b[0]).value_or(false));
        case Kind::Date:
        case Kind::DateTime: return xbase::Value::ofDate(number(row, index).value_or(0));
        default: return xbase::Value::ofNumber(number(row, index).value_or(0));
        }
    }

    bool isBlank(std::string_view row, int index) const
    {
        const Field& f = fields[static_cast<std::size_t>(index)];
        const std::string_view b = raw(row, f);
        switch (f.kind) {
        case Kind::Memo:
        case Kind::Blob:
            // Memo blankness reads the table's own pendingMemos and recno rather than a parameter,
            // so it is only meaningful for the current row.
            return pendingMemos.count(index) ? pendingMemos.at(index).empty() : memoPointer(row, f, recno) == 0;
        case Kind::Double:
        case Kind::Integer:
        case Kind::Currency: return false;
        case Kind::DateTime: return !dateTimeOf(b);
        case Kind::Logical: return !logicalOf(b[0]);
        // A date of all zeros or all spaces counts as blank.
        case Kind::Date: return trim(b).find_first_not_of('0') == std::string_view::npos;
        default: return trim(b).empty();
        }
    }

    // ---- writing fields into the edit buffer ----

    void ensureEditing(DbfTable& t)
    {
        // The first setter call in Browse begins an edit of the current record; in Edit or Append
        // the change joins the one under way.
        if (state == DbfState::Browse) t.edit();
    }

    // Bytes beyond the field's length are cut off, and a shorter value is padded with spaces.
    void putBytes(const Field& f, std::string_view bytes)
    {
        const std::size_t length = static_cast<std::size_t>(f.def.length);
        const std::size_t n = std::min(bytes.size(), length);
        char* p = row.data() + f.offset;
        std::memcpy(p, bytes.data(), n);
        std::memset(p + n, ' ', length - n);
    }

    [[noreturn]] void badValue(const Field& f, std::string_view value) const
    {
        throw DbfError("\"" + std::string(value) + "\" is not a valid value for the field " + f.def.name);
    }

    void putNumber(int index, double v)
    {
        const Field& f = fields[static_cast<std::size_t>(index)];
        char* p = row.data() + f.offset;
        // NaN and infinite values are refused for every kind before anything is written.
        if (!std::isfinite(v)) badValue(f, dbf::shortestNumber(v));
        switch (f.kind) {
        case Kind::Numeric: {
            const auto s = dbf::formatNumber(v, f.def.length, f.def.decimals);
            if (!s)
                throw DbfError("The value " + dbf::shortestNumber(v) + " does not fit the field " + f.def.name +
                               " (N " + std::to_string(f.def.length) + "," + std::to_string(f.def.decimals) + ")");
            putBytes(f, *s);
            break;
        }
        case Kind::Double: storeLE(p, v); break;
        case Kind::Integer: {
            // Rounds to the nearest integer and checks the range before the cast; 2147483648 is
            // refused.
            const double r = std::nearbyint(v);
            if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
                throw DbfError("The value " + dbf::shortestNumber(v) + " does not fit the integer field " + f.def.name);
            storeLE(p, static_cast<std::int32_t>(r));
            break;
        }
        case Kind::Currency: {
            // Scales to ten-thousandths, so 1.5 is stored as 15000; the 9.2e18 bound keeps the
            // cast inside the 64-bit range.
            const double r = std::nearbyint(v * 10000.0);
            if (std::fabs(r) > 9.2e18)
                throw DbfError("The value " + dbf::shortestNumber(v) + " does not fit the field " + f.def.name);
            storeLE(p, static_cast<std::int64_t>(r));
            break;
        }
        case Kind::Logical: row[static_cast<std::size_t>(f.offset)] = v != 0 ? 'T' : 'F'; break;
        case Kind::Date:
            // A day number of zero or below clears the date.
            if (v <= 0) {
                putBytes(f, "");
            } else {
                const dbf::Date date = dbf::civilDate(static_cast<std::int64_t>(v));
                if (!dbf::isValidDate(date)) badValue(f, dbf::shortestNumber(v));
                putBytes(f, dbf::storedDate(date));
            }
            break;
        case Kind::DateTime: {
            // The whole day and the fraction are stored apart: 2460000.25 becomes day 2460000 and
            // 21600000 ms.
            const double day = std::floor(v);
            storeLE(p, static_cast<std::int32_t>(day));
            storeLE(p + 4, static_cast<std::int32_t>(std::llround((v - day) * 86400000.0)));
            break;
        }
        // Character, Raw, Memo and Blob fields receive the number as text.
        default: putText(index, dbf::shortestNumber(v)); break;
        }
    }

    void putText(int index, std::string_view utf8)
    {
        const Field& f = fields[static_cast<std::size_t>(index)];
        // Parsing uses the trimmed text, while character and memo fields keep the value exactly as
        // given.
        const std::string_view t = trim(utf8);
        switch (f.kind) {
        case Kind::Character:
        case Kind::Raw: putBytes(f, dbf::encode(utf8, codePage)); break;
        case Kind::Memo:
        case Kind::Blob: pendingMemos[index] = dbf::encode(utf8, codePage); break;
        case Kind::Numeric:
        case Kind::Double:
        case Kind::Integer:
        case Kind::Currency: {
            if (t.empty()) {
                putBlank(index);
                break;
            }
            const auto v = dbf::parseNumber(t);
            if (!v) badValue(f, utf8);
            putNumber(index, *v);
            break;
        }
        case Kind::Logical: {
            // Accepts these spellings in any case and refuses all others.
            const std::string u = upperAscii(t);
            // An empty value stores a space, the unset state logicalOf does not read.
            if (u.empty()) row[static_cast<std::size_t>(f.offset)] = ' ';
            else if (u == "T" || u == "Y" || u == ".T." || u == "TRUE" || u == "YES" || u == "1")
                row[static_cast<std::size_t>(f.offset)] = 'T';
            else if (u == "F" || u == "N" || u == ".F." || u == "FALSE" || u == "NO" || u == "0")
                row[static_cast<std::size_t>(f.offset)] = 'F';
            else badValue(f, utf8);
            break;
        }
        case Kind::Date: {
            if (t.empty()) {
                putBlank(index);
                break;
            }
            const auto d = dbf::parseDateText(t);
            if (!d) badValue(f, utf8);
            putBytes(f, dbf::storedDate(*d));
            break;
        }
        case Kind::DateTime: {
            if (t.empty()) {
                putBlank(index);
                break;
            }
            // The first ten characters are the date; an optional time follows, needing hours and
            // minutes, so " 08:30" adds (8 * 3600 + 30 * 60) / 86400 = 0.3541... days.
            const auto d = dbf::parseDateText(t.substr(0, std::min<std::size_t>(t.size(), 10)));
            int hh = 0, mm = 0, ss = 0;
            if (!d || (t.size() > 10 && std::sscanf(std::string(t.substr(10)).c_str(), " %d:%d:%d", &hh, &mm, &ss) < 2))
                badValue(f, utf8);
            putNumber(index, static_cast<double>(dbf::julianDay(*d)) + (hh * 3600 + mm * 60 + ss) / 86400.0);
            break;
        }
        }
    }

    void putBlank(int index)
    {
        const Field& f = fields[static_cast<std::size_t>(index)];
        if (isMemoKind(f.kind)) {
            // A cleared memo is marked with an empty pending entry, which post passes to the memo
            // file like any other contents.
            pendingMemos[index].clear();
            return;
        }
        // Copies the field's bytes from a blank record, so binary kinds get zeros and text kinds
        // spaces.
        const std::string blank = blankRow();
        row.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.def.length), blank,
                    static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.def.length));
    }

    // ---- orders ----

    std::size_t orderSize() const { return active ? active->size() : count; }
    // Without an active order, position p is record p + 1.
    std::uint32_t orderAt(std::size_t p) const { return active ? active->recNo(p) : static_cast<std::uint32_t>(p + 1); }

    // Copies the record into row so that later cache refills cannot change the current record.
    void moveTo(std::size_t p)
    {
        pos = p;
        inOrder = true;
        recno = orderAt(p);
        row.assign(readRow(recno));
    }

    // A blank row gives empty field values while the table or order has no records.
    void setEmpty()
    {
        recno = 0;
        row = blankRow();
        pos = 0;
        inOrder = false;
        eof = bof = true;
    }

    // Finds pos for the current record: in physical order it is recno - 1; in an index it is the
    // record's key place, with inOrder false when the tag does not hold it.
    void locateCurrent()
    {
        if (recno == 0) {
            pos = 0;
            inOrder = false;
            return;
        }
        if (!active) {
            pos = recno - 1;
            inOrder = true;
            return;
        }
        // The key is built from stored values only, with no pending memos, matching the keys the
        // tag was built from.
        const RowView view(*this, row, recno, nullptr);
        const auto [p, found] = active->locate(active->key(view), recno);
        pos = p;
        inOrder = found;
    }

    // Fills the tag from scratch: keys of accepted records are added unsorted and sorted once,
    // instead of each being inserted in place.
    void build(dbf::IndexTag& tag, const std::vector<std::uint32_t>* customRecords) const
    {
        tag.clear();
        auto consider = [&](std::uint32_t r) {
            const RowView view(*this, readRow(r), r, nullptr);
            if (tag.accepts(view)) tag.appendUnsorted(tag.key(view), r);
        };
        // A custom tag is rebuilt only from its own record list; numbers outside 1 to count are
        // skipped.
        if (customRecords) {
            for (const std::uint32_t r : *customRecords)
                if (r >= 1 && r <= count) consider(r);
        } else {
            for (std::uint32_t r = 1; r <= count; ++r) consider(r);
        }
        tag.sort();
    }

    // Searches every open file for the one owning the tag; null if none does.
    IndexFile* fileOf(const dbf::IndexTag* tag)
    {
        for (IndexFile& f : indexFiles)
            for (const auto& t : f.tags)
                if (t.get() == tag) return &f;
        return nullptr;
    }

    // Matches by path or by pointing at the same file on disk; ec swallows the errors of
    // equivalent, such as a missing file. Only the first match is removed, and active is reset if
    // it pointed into it.
    void dropIndexFile(const fs::path& file)
    {
        std::error_code ec;
        for (auto it = indexFiles.begin(); it != indexFiles.end(); ++it) {
            if (it->file == file || fs::equivalent(it->file, file, ec)) {
                for (const auto& t : it->tags)
                    if (t.get() == active) active = nullptr;
                indexFiles.erase(it);
                return;
            }
        }
    }

    // Custom tags are saved with their record lists, other tags with their definitions only.
    void saveIndexFile(IndexFile& f)
    {
        std::vector<dbf::IndexFileTag> out;
        for (const auto& t : f.tags)
            out.push_back({t->definition(), t->custom() ? t->records() : std::vector<std::uint32_t>{}});
        dbf::writeIndexFile(f.file, out);
        f.dirty = false;
    }
};

// ---------------------------------------------------------------------------

DbfTable::DbfTable() : d(std::make_unique<Impl>()) {}

// A destructor must not throw, so errors from close are swallowed here.
DbfTable::~DbfTable()
{
    try {
        close();
    } catch (...) {
        // closing must not throw from a destructor; the table file is already consistent
    }
}

// Writes a new empty table, and a memo file when a field needs one, replacing any table of the
// same name that is not in use.
void DbfTable::create(const fs::path& file, const std::vector<DbfFieldDef>& defs, DbfFormat format,
                      std::string_view codePage)
{
    if (defs.empty()) throw DbfError("A table needs at least one field");
    if (defs.size() > static_cast<std::size_t>(kMaxFields))
        throw DbfError("Too many fields for a table (" + std::to_string(defs.size()) + ")");

    // Both flags read every definition before the format is chosen, so one 'I' field anywhere
    // makes Auto choose VisualFoxPro.
    bool needsVfp = false;
    bool hasMemo = false;
    for (const DbfFieldDef& f : defs) {
        const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        needsVfp |= t == 'B' || t == 'I' || t == 'Y' || t == 'T' || t == 'W';
        hasMemo |= t == 'M' || t == 'G' || t == 'P' || t == 'W';
    }
    if (format == DbfFormat::Auto) format = needsVfp ? DbfFormat::VisualFoxPro : DbfFormat::FoxPro;
    const bool vfp = format == DbfFormat::VisualFoxPro;
    std::uint8_t version = 0x03;
    dbf::MemoKind memoKind = dbf::MemoKind::FoxPro;
    // Sets the version byte and memo format; FoxPro and VisualFoxPro keep the FoxPro memo kind,
    // and VisualFoxPro always gets version 0x30.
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

    std::vector<DbfFieldDef> fields;
    int recordLength = 1;
    // Each definition is copied, so normalizing its name, type and length leaves the caller's list
    // untouched.
    for (DbfFieldDef f : defs) {
        f.name = upperAscii(f.name);
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        const std::string what = "The field " + f.name;
        // Checked after upper-casing: 1 to 10 characters, a letter first, then letters, digits or
        // underscores.
        if (f.name.empty() || f.name.size() > 10 || f.name[0] < 'A' || f.name[0] > 'Z' ||
            f.name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
            throw DbfError("\"" + f.name + "\" is not a valid field name");
        for (const DbfFieldDef& g : fields)
            if (g.name == f.name) throw DbfError(what + " is defined twice");
        switch (f.type) {
        case 'C':
            if (f.length < 1 || f.length > 254) throw DbfError(what + " needs a length from 1 to 254");
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            // With decimals, two places are left for the point and a digit: length 10 allows up to
            // 8 decimals.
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
            // Only a 'B' field keeps decimals, held to 0 to 15.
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
            // Memo pointers are 4 binary bytes in VisualFoxPro tables and 10 digits otherwise.
            f.length = vfp ? 4 : 10;
            f.decimals = 0;
            break;
        default: throw DbfError(what + " has the unknown type " + std::string(1, f.type));
        }
        recordLength += f.length;
        fields.push_back(f);
    }
    // The record length must fit the 16-bit header field.
    if (recordLength > 65535)
        throw DbfError("The fields are too long for one record (" + std::to_string(recordLength) + " bytes)");

    // Three fields give 32 + 96 + 1 = 129 bytes, or 392 in VisualFoxPro format.
    const std::size_t headerLength = 32 + 32 * fields.size() + 1 + (vfp ? kVisualFoxProBacklink : 0);
    // One more byte holds the end-of-file mark that follows the zero records.
    std::string header(headerLength + 1, '\0');
    auto* h = reinterpret_cast<unsigned char*>(header.data());
    h[0] = version;
    const std::string today = todayBytes();
    std::memcpy(h + 1, today.data(), 3);
    dbf::writeU16(h + 8, static_cast<std::uint16_t>(headerLength));
    dbf::writeU16(h + 10, static_cast<std::uint16_t>(recordLength));
    // Header byte 28 gets 0x02 only for a VisualFoxPro table with memo fields.
    h[28] = vfp && hasMemo ? 0x02 : 0x00;
    h[29] = dbf::driverOfCodePage(codePage);
    int offset = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        unsigned char* fd = h + 32 + 32 * i;
        std::memcpy(fd, fields[i].name.data(), fields[i].name.size());
        fd[11] = static_cast<unsigned char>(fields[i].type);
        // Field offsets go into the descriptors only for FoxPro and VisualFoxPro tables;
        // readHeader does not use them.
        if (format == DbfFormat::FoxPro || vfp) dbf::writeU32(fd + 12, static_cast<std::uint32_t>(offset));
        fd[16] = static_cast<unsigned char>(fields[i].length);
        fd[17] = static_cast<unsigned char>(fields[i].decimals);
        offset += fields[i].length;
    }
    // The end mark after the last descriptor; readHeader stops at it.
    h[32 + 32 * fields.size()] = 0x0D;
    header[headerLength] = '\x1A';

    // An existing table of that name must not be in use.
    RawFile existing;
    // Errors of the checks below are ignored through ec.
    std::error_code ec;
    // An existing table is locked before being replaced; the lock lasts until create returns, when
    // `existing` goes out of scope.
    if (fs::exists(file, ec)) {
        existing = RawFile::open(file, false);
        if (!existing.tryLock(true)) throw DbfError("The table " + file.string() + " is in use");
    }
    // The memo file is made first, under a temporary sibling name, and then moved over the final
    // name by commitReplace; a failure while writing removes the temporary file.
    if (hasMemo) {
        const fs::path memoFile = memoPathFor(file, memoKind);
        const fs::path tmp = files::temporarySibling(memoFile);
        try {
            dbf::MemoFile::create(tmp, memoKind, upperAscii(file.stem().string()));
        } catch (...) {
            fs::remove(tmp, ec);
            throw;
        }
        if (const auto r = files::commitReplace(tmp, memoFile); !r.ok) throw DbfError(r.error);
    }
    // The table file follows the same path, synced before it is put in place.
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
}

// The new Impl is moved into d only after the lock, header and memo have all succeeded, so any
// failure leaves the table closed. Non-exclusive opens are read-only.
void DbfTable::open(const fs::path& file, DbfOpenMode mode)
{
    close();
    auto impl = std::make_unique<Impl>();
    impl->path = file;
    impl->writable = mode == DbfOpenMode::Exclusive;
    impl->file = RawFile::open(file, impl->writable);
    if (!impl->file.tryLock(impl->writable))
        throw DbfError("The table " + file.string() + " is in use by another program or window");
    impl->readHeader();
    impl->openMemo();
    impl->state = DbfState::Browse;
    impl->stamp = ++lastStamp;
    d = std::move(impl);
    // Leaves the cursor on the first record, or on no record for an empty table.
    first();
}

// An unposted edit is discarded, not written. Pending appends are flushed with the record count,
// and index files are saved only after d has been replaced, so the table counts as closed even if
// a save throws.
void DbfTable::close()
{
    if (d->state == DbfState::Inactive) return;
    if (d->state != DbfState::Browse) cancel();
    d->flushAppends();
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
// open and each post take a new value from the process-wide counter, so a changed value tells a
// caller to reread.
std::uint64_t DbfTable::changeStamp() const { return d->stamp; }

int DbfTable::fieldCount() const { return static_cast<int>(d->fields.size()); }
const DbfFieldDef& DbfTable::fieldDef(int index) const { return d->fieldAt(index).def; }
const xbase::FieldInfo& DbfTable::field(int index) const { return d->fieldAt(index).info; }
bool DbfTable::isMemoField(int index) const { return isMemoKind(d->fieldAt(index).kind); }
bool DbfTable::isBlobField(int index) const { return d->fieldAt(index).kind == Kind::Blob; }

// ASCII letters are compared in either case first; only a name with other characters gets the
// second pass, which compares through Qt's case-insensitive Unicode comparison.
int DbfTable::fieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < d->fields.size(); ++i)
        if (sameNoCase(d->fields[i].def.name, name)) return static_cast<int>(i);
    // A pure-ASCII name cannot match differently in the second pass.
    if (utf8::isAscii(name)) return -1;
    // Letters outside ASCII ("Größe" for GRÖßE), one character for another.
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (std::size_t i = 0; i < d->fields.size(); ++i)
        if (QString::compare(QString::fromStdString(d->fields[i].def.name), wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Like fieldIndex, but a missing name throws instead of returning -1.
int DbfTable::requireField(std::string_view name) const
{
    const int i = fieldIndex(name);
    if (i < 0) throw DbfError("The table " + d->path.filename().string() + " has no field " + std::string(name));
    return i;
}

// ---- navigation ----

void DbfTable::first()
{
    // Like every move, this first posts any edit under way.
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    if (d->orderSize() == 0) {
        d->setEmpty();
        return;
    }
    d->moveTo(0);
    // Standing on the first record sets bof; eof is set only when the order is empty.
    d->bof = true;
    d->eof = false;
}

void DbfTable::last()
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    if (d->orderSize() == 0) {
        d->setEmpty();
        return;
    }
    d->moveTo(d->orderSize() - 1);
    d->bof = false;
    // eof is true while standing on the last record: it marks reaching the end, not passing it.
    d->eof = true;
}

void DbfTable::next() { moveBy(1); }
void DbfTable::prior() { moveBy(-1); }

// Moves n places in the current order, stopping at either end: the cursor then stands on the last
// or first record with eof or bof set.
void DbfTable::moveBy(std::int64_t n)
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    if (n == 0) return;
    const auto size = static_cast<std::int64_t>(d->orderSize());
    if (size == 0) {
        d->setEmpty();
        return;
    }
    const auto here = static_cast<std::int64_t>(d->pos);
    // When the current record is out of the order, pos already points at the record that follows
    // it, so a step forward of 1 lands on pos itself, while a step back of 1 lands on pos - 1.
    std::int64_t target = n > 0 ? here + n - (d->inOrder || d->recno == 0 ? 0 : 1) : here + n;
    // With no current record, counting starts before the first: n = 1 gives position 0.
    if (d->recno == 0 && n > 0) target = n - 1;
    d->eof = d->bof = false;
    // Past the end: stay on the last record and set eof.
    if (target >= size) {
        d->moveTo(static_cast<std::size_t>(size - 1));
        d->eof = true;
    } else if (target < 0) {
        d->moveTo(0);
        d->bof = true;
    } else {
        d->moveTo(static_cast<std::size_t>(target));
    }
}

bool DbfTable::go(std::int64_t recNo)
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    // A number outside 1 to count leaves the cursor where it was.
    if (recNo < 1 || recNo > d->count) return false;
    d->recno = static_cast<std::uint32_t>(recNo);
    d->row.assign(d->readRow(d->recno));
    // The record is found in the active order, if any; it may not be in it.
    d->locateCurrent();
    d->eof = d->bof = false;
    return true;
}

bool DbfTable::eof() const { return d->eof; }
bool DbfTable::bof() const { return d->bof; }

// While appending, the record being built reports the number it will get.
std::int64_t DbfTable::recNo() const
{
    return d->state == DbfState::Append ? static_cast<std::int64_t>(d->count) + 1 : d->recno;
}

std::int64_t DbfTable::recordCount() const { return d->count; }
std::int64_t DbfTable::keyCount() const { return static_cast<std::int64_t>(d->orderSize()); }

// Position counted from 1 in the active order; 0 while appending, when there is no current record,
// or when it is outside the order.
std::int64_t DbfTable::keyPosition() const
{
    if (d->state == DbfState::Append || !d->inOrder || d->recno == 0) return 0;
    return static_cast<std::int64_t>(d->pos) + 1;
}

bool DbfTable::deleted() const { return !d->row.empty() && d->row[0] == '*'; }

std::string DbfTable::orderName() const { return d->active ? d->active->definition().tag : std::string(); }

// ---- reading ----

std::string DbfTable::text(int index) const
{
    // Only checks the index; text itself does not.
    d->fieldAt(index);
    return d->text(d->row, index, &d->pendingMemos, d->recno);
}

std::string DbfTable::text(std::string_view name) const { return text(requireField(name)); }

// A memo field is decoded in place, reusing out's memory instead of building a second string.
void DbfTable::textInto(int index, std::string& out) const
{
    const Field& f = d->fieldAt(index);
    if (f.kind != Kind::Memo) {
        out = d->text(d->row, index, &d->pendingMemos, d->recno);
        return;
    }
    d->memoBytesInto(d->row, index, &d->pendingMemos, d->recno, out);
    dbf::decodeInPlace(out, d->codePage);
}

// A memo made only of ASCII bytes comes back as a view into wherever memoBytesView found it, with
// no copy; any other value is decoded into scratch.
std::string_view DbfTable::textView(int index, std::string& scratch) const
{
    const Field& f = d->fieldAt(index);
    if (f.kind != Kind::Memo) {
        textInto(index, scratch);
        return scratch;
    }
    const std::string_view bytes = d->memoBytesView(d->row, index, &d->pendingMemos, d->recno, scratch);
    // ASCII bytes read the same in every code page this code decodes, so no decoding is needed.
    if (utf8::isAscii(bytes)) return bytes;
    // Bytes outside scratch are copied in first, because decoding works in place.
    if (bytes.data() != scratch.data()) scratch.assign(bytes);
    dbf::decodeInPlace(scratch, d->codePage);
    return scratch;
}

std::optional<double> DbfTable::number(int index) const
{
    d->fieldAt(index);
    return d->number(d->row, index);
}

std::optional<double> DbfTable::number(std::string_view name) const { return number(requireField(name)); }

// A non-logical field is true when its number is not 0 and has no value when it has no number.
std::optional<bool> DbfTable::logical(int index) const
{
    const Field& f = d->fieldAt(index);
    if (f.kind != Kind::Logical) {
        const auto n = number(index);
        if (!n) return std::nullopt;
        return *n != 0;
    }
    return Impl::logicalOf(d->row[static_cast<std::size_t>(f.offset)]);
}

// Date fields are parsed from storage, date-time fields give their day part, and any other field
// parses its text as a date.
std::optional<dbf::Date> DbfTable::date(int index) const
{
    const Field& f = d->fieldAt(index);
    if (f.kind == Kind::Date) return dbf::parseStoredDate(Impl::raw(d->row, f));
    if (f.kind == Kind::DateTime) {
        const auto v = d->number(d->row, index);
        if (!v) return std::nullopt;
        return dbf::civilDate(static_cast<std::int64_t>(std::floor(*v)));
    }
    return dbf::parseDateText(text(index));
}

// Stored bytes with no decoding: the raw field, or the memo's contents for memo kinds.
std::string DbfTable::bytes(int index) const
{
    const Field& f = d->fieldAt(index);
    if (isMemoKind(f.kind)) return d->memoBytes(d->row, index, &d->pendingMemos, d->recno);
    return std::string(Impl::raw(d->row, f));
}

// The row is the current record or the edit buffer.
bool DbfTable::isBlank(int index) const
{
    d->fieldAt(index);
    return d->isBlank(d->row, index);
}

// Has no fieldAt check; value() checks the index with fields.at.
xbase::Value DbfTable::fieldValue(int index) const { return d->value(d->row, index, &d->pendingMemos, d->recno); }

// ---- editing ----

DbfState DbfTable::state() const { return d->state; }

// Saves the record for cancel and for post, which computes the old index keys from it.
void DbfTable::edit()
{
    d->requireWritable();
    // While an edit or append is under way this does nothing.
    if (d->state != DbfState::Browse) return;
    if (d->recno == 0) throw DbfError("There is no current record to edit in " + d->path.filename().string());
    d->savedRow = d->row;
    d->savedRecno = d->recno;
    d->pendingMemos.clear();
    d->state = DbfState::Edit;
}

// Starts a blank new record in the edit buffer; nothing is written until post.
void DbfTable::append()
{
    d->requireWritable();
    if (d->state != DbfState::Browse) post();
    // Refuses when the record count would reach 0xFFFFFFFE or the file's end would pass the byte
    // limit 0x7FFFFFFFFFFF.
    if (d->count >= 0xFFFFFFFEu ||
        d->headerLength + (static_cast<std::uint64_t>(d->count) + 1) * d->recordLength > 0x7FFFFFFFFFFFull)
        throw DbfError("The table " + d->path.string() + " is full");
    // Saved so that cancel returns to the record that was current.
    d->savedRow = d->row;
    d->savedRecno = d->recno;
    d->blankInto(d->row);
    d->pendingMemos.clear();
    d->state = DbfState::Append;
}

// Each setter checks the field before starting an edit, so a bad index never opens one.
void DbfTable::setText(int index, std::string_view utf8)
{
    d->fieldAt(index);
    d->ensureEditing(*this);
    d->putText(index, utf8);
}

void DbfTable::setText(std::string_view name, std::string_view utf8) { setText(requireField(name), utf8); }

void DbfTable::setNumber(int index, double value)
{
    d->fieldAt(index);
    d->ensureEditing(*this);
    d->putNumber(index, value);
}

void DbfTable::setNumber(std::string_view name, double value) { setNumber(requireField(name), value); }

// Logical fields get 'T' or 'F'; other fields get the number 1 or 0.
void DbfTable::setLogical(int index, bool value)
{
    const Field& f = d->fieldAt(index);
    d->ensureEditing(*this);
    if (f.kind == Kind::Logical) d->row[static_cast<std::size_t>(f.offset)] = value ? 'T' : 'F';
    else d->putNumber(index, value ? 1 : 0);
}

void DbfTable::setDate(int index, const dbf::Date& value)
{
    const Field& f = d->fieldAt(index);
    d->ensureEditing(*this);
    // An invalid date is refused before anything is stored, whatever the field's kind.
    if (!dbf::isValidDate(value)) d->badValue(f, dbf::storedDate(value));
    if (f.kind == Kind::Date) d->putBytes(f, dbf::storedDate(value));
    else if (f.kind == Kind::DateTime || f.kind == Kind::Numeric || f.kind == Kind::Double || f.kind == Kind::Integer)
        d->putNumber(index, static_cast<double>(dbf::julianDay(value)));
    else d->putText(index, dbf::dateText(value));
}

// Memo kinds take any bytes; other fields take exactly their length, written raw with no checks.
void DbfTable::setBytes(int index, std::string_view bytes)
{
    const Field& f = d->fieldAt(index);
    d->ensureEditing(*this);
    if (isMemoKind(f.kind)) d->pendingMemos[index] = std::string(bytes);
    else if (bytes.size() != static_cast<std::size_t>(f.def.length))
        throw DbfError("The field " + f.def.name + " takes exactly " + std::to_string(f.def.length) + " bytes");
    else d->row.replace(static_cast<std::size_t>(f.offset), bytes.size(), bytes);
}

void DbfTable::setBlank(int index)
{
    d->fieldAt(index);
    d->ensureEditing(*this);
    d->putBlank(index);
}

// Writes the record being edited or appended and brings every open index up to date; outside Edit
// and Append it does nothing.
void DbfTable::post()
{
    Impl& t = *d;
    if (t.state != DbfState::Edit && t.state != DbfState::Append) return;
    t.requireWritable();
    const bool appending = t.state == DbfState::Append;
    // A new record gets the number after the last one.
    const std::uint32_t target = appending ? t.count + 1 : t.recno;

    // Index changes are worked out before anything is written: the old memo
    // blocks may be reused by the new contents.
    struct Change {
        // The tag a change belongs to; the other members hold whether the record was in it before
        // and after, and its two keys.
        dbf::IndexTag* tag;
        bool wasIn = false;
        dbf::IndexTag::Key oldKey;
        bool isIn = false;
        dbf::IndexTag::Key newKey;
    };
    // One entry per open tag, built before any memo is written.
    std::vector<Change> changes;
    // The new keys see the pending memos, so keys built from memo fields use the edited text.
    const Impl::RowView newView(t, t.row, target, &t.pendingMemos);
    for (auto& f : t.indexFiles) {
        for (auto& tag : f.tags) {
            Change c{tag.get(), false, {}, false, {}};
            if (!appending) {
                // The old keys come from the saved record and its stored memos.
                const Impl::RowView oldView(t, t.savedRow, target, nullptr);
                c.oldKey = tag->key(oldView);
                // The tag is searched for the old key with this record number, to learn whether
                // the record was in it.
                c.wasIn = tag->locate(c.oldKey, target).second;
            }
            // A custom tag only keeps records already in it, so an appended record never enters
            // one here; other tags take every record they accept.
            c.isIn = tag->custom() ? c.wasIn && tag->accepts(newView) : tag->accepts(newView);
            if (c.isIn) c.newKey = tag->key(newView);
            changes.push_back(std::move(c));
        }
    }

    // Each memo is written with its old block number, which the memo file may reuse; that is why
    // the old keys had to be read first.
    for (auto& [index, data] : t.pendingMemos) {
        const Field& f = t.fields[static_cast<std::size_t>(index)];
        const std::uint32_t old = appending ? 0 : t.memoPointer(t.savedRow, f, target);
        t.setMemoPointer(t.row, f, t.memo->write(data, f.kind == Kind::Blob, old));
    }
    // The header date is written before the first record write of this open.
    t.touchHeader();
    if (appending) {
        t.appendRow(t.row);
    } else {
        t.writeRow(target, t.row);
    }

    for (Change& c : changes) {
        // An unchanged key in the same tag needs no work.
        if (c.wasIn && c.isIn && c.tag->sameKey(c.oldKey, c.newKey)) continue;
        // The old entry is located again, after the memo writes, and removed.
        if (c.wasIn) c.tag->eraseAt(c.tag->locate(c.oldKey, target).first);
        if (c.isIn) c.tag->insert(std::move(c.newKey), target);
        // Only custom tags mark their file dirty; openIndex rebuilds other tags from the table's
        // data.
        if (c.tag->custom())
            if (auto* f = t.fileOf(c.tag)) f->dirty = true;
    }

    // The edit ends only after every write succeeded; a throw before this point leaves the edit
    // open.
    t.state = DbfState::Browse;
    t.stamp = ++lastStamp;
    t.pendingMemos.clear();
    t.savedRow.clear();
    t.recno = target;
    // The record may have left the active order; inOrder then tells deleteRecord to move on.
    t.locateCurrent();
    t.eof = t.bof = false;
}

// Nothing has been written since edit or append began, so restoring the saved row and number is
// enough.
void DbfTable::cancel()
{
    Impl& t = *d;
    if (t.state != DbfState::Edit && t.state != DbfState::Append) return;
    t.row = t.savedRow;
    t.recno = t.savedRecno;
    t.pendingMemos.clear();
    t.savedRow.clear();
    t.state = DbfState::Browse;
}

// Sets the deletion flag through edit and post, so memos, indexes and the change stamp are handled
// as for any other change.
void DbfTable::deleteRecord()
{
    d->requireWritable();
    if (d->state != DbfState::Browse) post();
    edit();
    d->row[0] = '*';
    post();
    // When the deleted record is no longer in the active order, the cursor moves to the record
    // that followed it, or to the last one with eof set, or to none.
    if (!d->inOrder) {
        // The record has left the order: stand on the one that followed it.
        if (d->pos < d->orderSize()) d->moveTo(d->pos);
        else if (d->orderSize() > 0) {
            d->moveTo(d->orderSize() - 1);
            d->eof = true;
        } else {
            d->setEmpty();
        }
    }
}

// Clears the deletion flag the same way deleteRecord sets it.
void DbfTable::recallRecord()
{
    d->requireWritable();
    if (d->state != DbfState::Browse) post();
    edit();
    d->row[0] = ' ';
    post();
}

// ---- indexes ----

void DbfTable::openIndex(const fs::path& file)
{
    // Tags are rebuilt from the table's records rather than read; a custom tag starts from the
    // record list saved in the file.
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    Impl::IndexFile f{file, {}, false};
    // readIndexFile is called before anything changes, so a failure to read leaves the open
    // indexes as they were.
    for (const dbf::IndexFileTag& t : dbf::readIndexFile(file)) {
        auto tag = std::make_unique<dbf::IndexTag>(t.definition, *this, d->codePage);
        d->build(*tag, t.definition.custom ? &t.records : nullptr);
        f.tags.push_back(std::move(tag));
    }
    // Reopening a file replaces its earlier entry; the active order is kept unless it belonged to
    // that entry.
    d->dropIndexFile(file);
    d->indexFiles.push_back(std::move(f));
    d->locateCurrent();
}

// Writes a new index file with one tag, which becomes the active order; a custom tag starts empty
// and gets records only through addKey.
void DbfTable::createIndex(const fs::path& file, const DbfIndexSpec& definition)
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    auto tag = std::make_unique<dbf::IndexTag>(definition, *this, d->codePage);
    // The tag is filled before the file is written, so a failing key expression leaves no file
    // written.
    if (!definition.custom) d->build(*tag, nullptr);
    dbf::writeIndexFile(file, {{definition, {}}});
    d->dropIndexFile(file);
    d->active = tag.get();
    Impl::IndexFile f{file, {}, false};
    f.tags.push_back(std::move(tag));
    d->indexFiles.push_back(std::move(f));
    if (d->recno == 0) first();
    else d->locateCurrent();
}

// Rebuilds every open tag from the current records.
void DbfTable::reindex()
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    for (auto& f : d->indexFiles)
        for (auto& tag : f.tags) {
            // Custom tags are rebuilt from their own record lists; the file becomes dirty when any
            // of those records are no longer accepted.
            if (tag->custom()) {
                const std::vector<std::uint32_t> records = tag->records();
                d->build(*tag, &records);
                f.dirty |= tag->size() != records.size();
            } else {
                d->build(*tag, nullptr);
            }
        }
    d->locateCurrent();
}

// Saves only the files whose custom tags changed since they were last written.
void DbfTable::flushIndexes()
{
    for (auto& f : d->indexFiles)
        if (f.dirty) d->saveIndexFile(f);
}

// Saves any changed custom tags, then returns to physical order.
void DbfTable::closeIndexes()
{
    if (!isOpen()) return;
    if (d->state != DbfState::Browse) post();
    flushIndexes();
    d->indexFiles.clear();
    d->active = nullptr;
    d->locateCurrent();
}

// Orders are numbered from 1 across all tags, in the order the files were opened; 0 means physical
// order.
void DbfTable::setOrder(int order)
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    dbf::IndexTag* chosen = nullptr;
    int n = 0;
    // The count goes on past a match, but a number matches only one tag.
    for (auto& f : d->indexFiles)
        for (auto& tag : f.tags)
            if (++n == order) chosen = tag.get();
    // A number with no tag throws and leaves the current order as it is.
    if (order != 0 && !chosen)
        throw DbfError("The table " + d->path.filename().string() + " has no index order " + std::to_string(order));
    d->active = chosen;
    if (d->recno == 0) first();
    else d->locateCurrent();
}

// Finds the tag by name in either case and sets it by number; false when no open tag has that
// name.
bool DbfTable::setOrder(std::string_view tag)
{
    int n = 0;
    for (auto& f : d->indexFiles)
        for (auto& t : f.tags) {
            ++n;
            if (sameNoCase(t->definition().tag, tag)) {
                setOrder(n);
                return true;
            }
        }
    return false;
}

// The active tag's number in the same numbering setOrder uses; 0 in physical order.
int DbfTable::order() const
{
    int n = 0;
    for (auto& f : d->indexFiles)
        for (auto& t : f.tags) {
            ++n;
            if (t.get() == d->active) return n;
        }
    return 0;
}

// The definitions of every open tag, in order number.
std::vector<DbfIndexSpec> DbfTable::indexTags() const
{
    std::vector<DbfIndexSpec> r;
    for (auto& f : d->indexFiles)
        for (auto& t : f.tags) r.push_back(t->definition());
    return r;
}

// Null in physical order; the pointer is valid while the tag stays open.
const DbfIndexSpec* DbfTable::activeIndex() const { return d->active ? &d->active->definition() : nullptr; }

// Adds the current record to a custom tag, the active one when no name is given.
void DbfTable::addKey(std::string_view tag)
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    // A named tag overrides the active order; with several tags of the same name the last one
    // wins.
    dbf::IndexTag* target = tag.empty() ? d->active : nullptr;
    for (auto& f : d->indexFiles)
        for (auto& t : f.tags)
            if (!tag.empty() && sameNoCase(t->definition().tag, tag)) target = t.get();
    if (!target || !target->custom())
        throw DbfError("The index " + (tag.empty() ? std::string("order") : std::string(tag)) + " of " +
                       d->path.filename().string() + " is not a custom index");
    if (d->recno == 0) throw DbfError("There is no current record to add to the index");
    const Impl::RowView view(*d, d->row, d->recno, nullptr);
    target->insert(target->key(view), d->recno);
    if (auto* f = d->fileOf(target)) f->dirty = true;
    d->locateCurrent();
}

// The expression is parsed against this table, which resolves its field names.
std::unique_ptr<xbase::Expression> DbfTable::compile(std::string_view text, xbase::ParseError* error) const
{
    return xbase::Expression::parse(text, *this, error);
}

// ---- DbfRecordLayout ----

DbfRecordLayout::DbfRecordLayout(const DbfTable& table)
{
    // Copies what a writer needs to build records without the table: a blank record and, per
    // field, its offset, length and a type letter.
    const DbfTable::Impl& t = *table.d;
    t.requireOpen();
    blank_ = t.blankRow();
    path_ = t.path.filename().string();
    for (const Field& f : t.fields) {
        // Only Character, Integer and Double fields get a type letter; every other kind gets '\0'.
        slots_.push_back({f.offset, f.def.length,
                          f.kind == Kind::Character ? 'C'
                          : f.kind == Kind::Integer ? 'I'
                          : f.kind == Kind::Double  ? 'B'
                                                    : '\0'});
        names_.push_back(f.def.name);
    }
}

// `kind` is the letter that was asked for, so the message names the type the field is not.
void DbfRecordLayout::wrongField(int index, char kind) const
{
    if (index < 0 || index >= static_cast<int>(names_.size()))
        throw DbfError("The table " + path_ + " has no field number " + std::to_string(index + 1));
    throw DbfError("The field " + names_[static_cast<std::size_t>(index)] +
                   (kind == 'C'   ? " is not a character field"
                    : kind == 'I' ? " is not an integer field"
                                  : " is not a double field"));
}

// Names the field by index; the index must already be valid.
void DbfRecordLayout::tooLarge(int index, std::int64_t value) const
{
    throw DbfError("The value " + std::to_string(value) + " does not fit the integer field " +
                   names_[static_cast<std::size_t>(index)]);
}

// Names the field by index; the index must already be valid.
void DbfRecordLayout::notFinite(int index, double value) const
{
    throw DbfError("\"" + dbf::shortestNumber(value) + "\" is not a valid value for the field " +
                   names_[static_cast<std::size_t>(index)]);
}

// ---- DbfRecordWriter ----

DbfRecordWriter::DbfRecordWriter(DbfTable& table) : table_(table), layout_(table)
{
    // The table must be open for writing, with no pending edit and no open indexes, because
    // records added here bypass post and the index updates it does.
    DbfTable::Impl& t = *table.d;
    t.requireWritable();
    if (t.state != DbfState::Browse) throw DbfError("The table " + t.path.string() + " has an edit pending");
    if (!t.indexFiles.empty()) throw DbfError("The table " + t.path.string() + " has indexes open");
    row_ = layout_.blankRecord();
}

// Destructors must not throw, so errors from finish are swallowed here.
DbfRecordWriter::~DbfRecordWriter()
{
    try {
        finish();
    } catch (...) {
    }
}

// Encodes text in the table's code page, for filling record bytes.
std::string DbfRecordWriter::encode(std::string_view utf8) const { return dbf::encode(utf8, table_.d->codePage); }

// Refuses a batch once finish has run, or when the new count or file size would pass the same
// limits append checks.
void DbfRecordWriter::makeRoom(std::uint64_t records) const
{
    const DbfTable::Impl& t = *table_.d;
    if (finished_) throw DbfError("The records of " + t.path.string() + " are already finished");
    // The count is added in 64 bits, so a large batch cannot wrap around.
    if (t.count + records > 0xFFFFFFFEu ||
        t.headerLength + (static_cast<std::uint64_t>(t.count) + records) * t.recordLength > 0x7FFFFFFFFFFFull)
        throw DbfError("The table " + t.path.string() + " is full");
}

// Adds one copy of the writer's current record bytes.
void DbfRecordWriter::add()
{
    DbfTable::Impl& t = *table_.d;
    makeRoom(1);
    t.touchHeader();
    gather(row_, 1);
    ++added_;
}

// Like appendRow, but a flush leaves the header's count alone; finish writes it once at the end.
void DbfRecordWriter::gather(std::string_view records, std::uint32_t n)
{
    DbfTable::Impl& t = *table_.d;
    if (t.pending.empty()) t.pendingFirst = t.count + 1;
    t.pending.append(records);
    t.count += n;
    if (t.pending.size() >= (1u << 20)) t.flushAppends(false);
}

// Takes any number of whole records already in table format, unchecked.
void DbfRecordWriter::addRecords(std::string_view records)
{
    DbfTable::Impl& t = *table_.d;
    if (records.size() % t.recordLength != 0)
        throw DbfError("The records given for " + t.path.string() + " are not whole records");
    const std::uint64_t n = records.size() / t.recordLength;
    if (n == 0) return;
    makeRoom(n);
    t.touchHeader();
    if (records.size() < (1u << 16)) { // gathered with the others
        gather(records, static_cast<std::uint32_t>(n));
    } else { // written as it is, with the end mark after it as flushAppends() writes it
        // Pending records are flushed first so that the direct write lands after them.
        t.flushAppends(false);
        const std::uint64_t at = t.headerLength + static_cast<std::uint64_t>(t.count) * t.recordLength;
        t.file.writeAt(records.data(), records.size(), at);
        t.file.writeAt("\x1A", 1, at + records.size());
        t.count += static_cast<std::uint32_t>(n);
    }
    added_ += static_cast<std::uint32_t>(n);
    // The last record given becomes the writer's current record, which finish makes the table's
    // current record.
    row_.assign(records.substr(records.size() - t.recordLength));
}

// Runs once: writes the remaining records and the header count, then stands the table on the last
// record added. Without added records nothing happens.
void DbfRecordWriter::finish()
{
    if (finished_) return;
    finished_ = true;
    if (added_ == 0) return;
    DbfTable::Impl& t = *table_.d;
    t.flushAppends(false);
    t.writeCountField();
    t.row = row_;
    // The cursor stands on the last record, whose bytes are those of row_.
    t.recno = t.count;
    t.locateCurrent();
    t.eof = t.bof = false;
}

} // namespace platform
