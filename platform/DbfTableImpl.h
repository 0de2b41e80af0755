#pragma once
// The inside of a DbfTable, shared by the files that make it up: the
// fields as laid out in a record, the open files, the current record and
// the orders. Only the table's own sources include this.

#include "platform/DbfMemo.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <cstring>
#include <map>

namespace platform {
namespace fs = std::filesystem;
using dbf::RawFile;

namespace dbftable {

enum class Kind { Character, Numeric, Logical, Date, Memo, Blob, Double, Integer, Currency, DateTime, Raw };

struct Field {
    DbfFieldDef def;
    Kind kind = Kind::Raw;
    int offset = 0; // from the start of the record; byte 0 is the deletion flag
    xbase::FieldInfo info;
};

constexpr std::size_t kCacheBytes = 64 * 1024;

inline std::string upperAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Field and tag names, ASCII letters alike in either case (compared without copies).
inline bool sameNoCase(std::string_view a, std::string_view b) { return folders::sameNameNoCase(a, b); }

inline std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

inline std::string_view trim(std::string_view s)
{
    s = trimRight(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

inline bool isMemoKind(Kind k) { return k == Kind::Memo || k == Kind::Blob; }

template <typename T>
T loadLE(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A stamp no table of the process has had yet (see DbfTable::changeStamp).
std::uint64_t nextChangeStamp();

} // namespace dbftable
using namespace dbftable;

struct DbfTable::Impl {
    fs::path path;
    RawFile file;
    bool writable = false;
    std::uint8_t version = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::uint32_t count = 0;
    std::string codePage = "cp1252";
    bool utf8 = false; // the code page is UTF-8
    std::vector<Field> fields;
    std::unique_ptr<dbf::MemoFile> memo;
    bool headerTouched = false;

    mutable std::vector<char> cache;
    mutable std::uint32_t cacheFirst = 0;
    mutable std::uint32_t cacheCount = 0;

    std::uint32_t recno = 0;
    std::string row;      // the current record; the edit buffer while editing
    std::string savedRow; // the record as it was before the edit
    std::uint32_t savedRecno = 0;
    std::map<int, std::string> pendingMemos; // field -> new memo bytes
    DbfState state = DbfState::Inactive;
    std::uint64_t stamp = 0; // see changeStamp()
    bool eof = true;
    bool bof = true;

    struct IndexFile {
        fs::path file;
        std::vector<std::unique_ptr<dbf::IndexTag>> tags;
        bool dirty = false;
    };
    std::vector<IndexFile> indexFiles;
    dbf::IndexTag* active = nullptr;
    std::size_t pos = 0; // place in the active order; the insertion point when !inOrder
    bool inOrder = false;

    // A record as the expression evaluator sees it.
    class RowView final : public xbase::RecordView {
    public:
        RowView(const Impl& t, std::string_view row, std::uint32_t recNo, const std::map<int, std::string>* memos)
            : t_(t), row_(row), recNo_(recNo), memos_(memos)
        {
        }
        xbase::Value fieldValue(int index) const override { return t_.value(row_, index, memos_, recNo_); }
        std::int64_t recNo() const override { return recNo_; }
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
        throw DbfError("The table " + path.string() + " is damaged: " + what);
    }

    void requireOpen() const
    {
        if (state == DbfState::Inactive) throw DbfError("The table is not open");
    }

    void requireWritable() const
    {
        requireOpen();
        if (!writable) throw DbfError("The table " + path.string() + " is open for reading only");
    }

    const Field& fieldAt(int index) const
    {
        requireOpen();
        if (index < 0 || index >= static_cast<int>(fields.size()))
            throw DbfError("The table " + path.filename().string() + " has no field number " +
                           std::to_string(index + 1));
        return fields[static_cast<std::size_t>(index)];
    }

    void readHeader();

    // Computes the offsets; `wideCharacters` reads the decimals of a C field
    // as the high byte of its length (a FoxPro and Clipper extension).
    bool layOut(bool wideCharacters);

    void openMemo();

    // Appended records not yet written: they follow the last record on disk
    // and are written together, when about a megabyte has gathered and when
    // the table is closed, so that a long run of appends costs few writes.
    std::string pending;
    std::uint32_t pendingFirst = 0;
    std::uint32_t onDisk() const { return pending.empty() ? count : pendingFirst - 1; }

    void appendRow(const std::string& bytes);

    // Without `writeCount` the header keeps its old record count, for a
    // writer that sets it once at the end.
    void flushAppends(bool writeCount = true);

    void writeCountField();

    std::string_view readRow(std::uint32_t r) const
    {
        if (!pending.empty() && r >= pendingFirst)
            return std::string_view(pending).substr(static_cast<std::size_t>(r - pendingFirst) * recordLength,
                                                    recordLength);
        if (r < cacheFirst || r >= cacheFirst + cacheCount) {
            const std::uint32_t n = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(std::max<std::size_t>(1, kCacheBytes / recordLength), onDisk() - r + 1));
            cache.resize(static_cast<std::size_t>(n) * recordLength);
            cacheCount = 0;
            const std::uint64_t offset = headerLength + static_cast<std::uint64_t>(r - 1) * recordLength;
            if (file.readAt(cache.data(), cache.size(), offset) != cache.size()) damaged("it is truncated");
            cacheFirst = r;
            cacheCount = n;
        }
        return {cache.data() + static_cast<std::size_t>(r - cacheFirst) * recordLength, recordLength};
    }

    void writeRow(std::uint32_t r, const std::string& bytes);

    void touchHeader();

    std::string blankRow() const
    {
        std::string r;
        blankInto(r);
        return r;
    }

    // The same into `r`, reusing its memory.
    void blankInto(std::string& r) const;

    // ---- field values ----

    // A character field's bytes as read: in UTF-8 without a character that
    // another program cut in half at the end.
    std::string_view characters(std::string_view bytes) const { return utf8 ? dbf::withoutCutCharacter(bytes) : bytes; }

    static std::string_view raw(std::string_view row, const Field& f)
    {
        return row.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.def.length));
    }

    std::uint32_t memoPointer(std::string_view row, const Field& f, std::uint32_t recNo) const;

    void setMemoPointer(std::string& row, const Field& f, std::uint32_t block) const;

    std::string memoBytes(std::string_view row, int index, const std::map<int, std::string>* memos,
                          std::uint32_t recNo) const;

    // The memo's bytes: pending ones (in `memos`, when given) as they are
    // kept, the stored ones as MemoFile::view() gives them.
    std::string_view memoBytesView(std::string_view row, int index, const std::map<int, std::string>* memos,
                                   std::uint32_t recNo, std::string& scratch) const;

    void memoBytesInto(std::string_view row, int index, const std::map<int, std::string>* memos, std::uint32_t recNo,
                       std::string& out) const;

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

    static std::optional<double> dateTimeOf(std::string_view bytes)
    {
        const auto day = loadLE<std::int32_t>(bytes.data());
        const auto ms = loadLE<std::int32_t>(bytes.data() + 4);
        if (day == 0 && ms == 0) return std::nullopt;
        return day + ms / 86400000.0;
    }

    std::optional<double> number(std::string_view row, int index) const;

    std::string text(std::string_view row, int index, const std::map<int, std::string>* memos,
                     std::uint32_t recNo) const;

    xbase::Value value(std::string_view row, int index, const std::map<int, std::string>* memos,
                       std::uint32_t recNo) const;

    bool isBlank(std::string_view row, int index) const;

    // ---- writing fields into the edit buffer ----

    void ensureEditing(DbfTable& t)
    {
        if (state == DbfState::Browse) t.edit();
    }

    void putBytes(const Field& f, std::string_view bytes);

    [[noreturn]] void badValue(const Field& f, std::string_view value) const;

    void putNumber(int index, double v);

    void putText(int index, std::string_view utf8);

    void putBlank(int index);

    // ---- orders ----

    std::size_t orderSize() const { return active ? active->size() : count; }
    std::uint32_t orderAt(std::size_t p) const { return active ? active->recNo(p) : static_cast<std::uint32_t>(p + 1); }

    void moveTo(std::size_t p)
    {
        pos = p;
        inOrder = true;
        recno = orderAt(p);
        row.assign(readRow(recno));
    }

    void setEmpty();

    void locateCurrent();

    void build(dbf::IndexTag& tag, const std::vector<std::uint32_t>* customRecords) const;

    IndexFile* fileOf(const dbf::IndexTag* tag);

    void dropIndexFile(const fs::path& file);

    void saveIndexFile(IndexFile& f);
};

} // namespace platform
