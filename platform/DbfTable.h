#pragma once
// A dBase / FoxPro table (".DBF") with its memo file and indexes, walked
// record by record the way a data-aware program does: an active order (the
// physical order, or an index tag whose condition filters the records), a
// current record, and edits that are posted or cancelled.
//
// Headers of dBase III and IV, FoxPro and Visual FoxPro are read; field types
// C, N, F, L, D, M, B (double; with 10 bytes a dBase binary memo), I, G, P, W
// (memo blobs, kept as bytes), Y and T. Texts are UTF-8; the table's bytes are
// in the code page of its language-driver byte (cp1252 by default), or UTF-8
// when that byte names none and a ".CPG" file beside the table names UTF-8
// (see dbf::codePageOfTable). A character field of a UTF-8 table holds its
// length in bytes; a text too long is cut before the first character that
// does not fit whole.
//
// The table is opened under an advisory lock on the file: exclusive for
// writing, shared for reading. Damaged files give DbfError, never a read
// outside the file. A move to another record posts a pending edit; close()
// cancels it.

#include "platform/DbfFormat.h"
#include "platform/DbfIndex.h"
#include "platform/XBaseExpr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DbfFieldDef {
    // 1 to 10 characters: a letter, then letters, digits or "_". A table's
    // name with letters outside ASCII is read through its code page (UTF-8
    // here); a new table's names are ASCII.
    std::string name;
    char type = 'C';
    int length = 0; // fixed for L (1), D (8), B (8), I (4), Y (8), T (8) and memo fields
    int decimals = 0;
};

enum class DbfFormat {
    Auto,        // Visual FoxPro when a field needs it (B, I, Y, T, W), else FoxPro
    DBase3,      // memos in a ".DBT" of the dBase III layout
    DBase4,      // memos in a ".DBT" of the dBase IV layout
    FoxPro,      // memos in a ".FPT"
    VisualFoxPro // memos in a ".FPT", four-byte memo pointers
};

enum class DbfOpenMode { Exclusive, ReadOnly };
enum class DbfState { Inactive, Browse, Edit, Append };

class DbfTable final : public xbase::FieldCatalog, public xbase::RecordView {
public:
    static constexpr int kMaxFields = 2046;

    DbfTable();
    ~DbfTable() override;
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    // Creates an empty table (and its memo file when a field needs one),
    // replacing files of the same names unless the table is in use.
    // `codePage` "utf-8" (dbf::kUtf8) makes a table whose texts are UTF-8,
    // with its ".CPG" file; any other code page is named in the header.
    static void create(const std::filesystem::path& file, const std::vector<DbfFieldDef>& fields,
                       DbfFormat format = DbfFormat::Auto, std::string_view codePage = "cp1252");

    void open(const std::filesystem::path& file, DbfOpenMode mode = DbfOpenMode::Exclusive);
    void close(); // a pending edit is cancelled; custom index keys are saved
    bool isOpen() const;
    const std::filesystem::path& path() const;
    std::uint8_t version() const;
    const std::string& codePage() const;
    bool readOnly() const;
    // A number that changes when the table is opened and with every record
    // posted, and that no other table of the process has had: while it stays,
    // the records read as they did (the table is never written by another
    // program while it is open).
    std::uint64_t changeStamp() const;

    // Fields
    int fieldCount() const;
    const DbfFieldDef& fieldDef(int index) const;
    int fieldIndex(std::string_view name) const override; // -1 when absent; case is ignored (of any letter)
    const xbase::FieldInfo& field(int index) const override;
    bool isMemoField(int index) const; // M, G, P, W and dBase binary memos
    bool isBlobField(int index) const; // memo fields that hold bytes rather than text

    // Navigation in the active order. first() on an empty order sets both
    // eof() and bof(); next() past the end sets eof() and stays.
    void first();
    void last();
    void next();
    void prior();
    void moveBy(std::int64_t n);
    bool go(std::int64_t recNo); // false (and no move) when there is no such record
    bool eof() const;
    bool bof() const;
    std::int64_t recNo() const override; // physical number of the current record, 0 for none
    std::int64_t recordCount() const;    // physical records, deleted ones included
    std::int64_t recCount() const override { return recordCount(); }
    std::int64_t keyCount() const;    // records in the active order
    std::int64_t keyPosition() const; // 1-based place of the current record in the order; 0 when not in it
    bool deleted() const override;
    std::string orderName() const override; // tag of the active order, empty for the physical order

    // Reading the current record
    std::string text(int index) const; // trailing blanks of C fields trimmed; numbers as stored
    std::string text(std::string_view name) const;
    // text(index) into `out`, whose memory a memo reuses.
    void textInto(int index, std::string& out) const;
    // The same without a copy where it can: a memo that needs no decoding is
    // a view of the memo file's window, valid until the next read of the
    // table or a change of the record. Any other text is written into
    // `scratch` and viewed there.
    std::string_view textView(int index, std::string& scratch) const;
    std::optional<double> number(int index) const;
    std::optional<double> number(std::string_view name) const;
    std::optional<bool> logical(int index) const;
    std::optional<dbf::Date> date(int index) const;
    std::string bytes(int index) const; // memo and blob contents, or the raw field bytes
    bool isBlank(int index) const;
    xbase::Value fieldValue(int index) const override;

    // Editing. A setter puts the current record into edit mode when needed.
    DbfState state() const;
    void edit();
    void append();
    void setText(int index, std::string_view utf8);
    void setText(std::string_view name, std::string_view utf8);
    void setNumber(int index, double value);
    void setNumber(std::string_view name, double value);
    void setLogical(int index, bool value);
    void setDate(int index, const dbf::Date& value);
    void setBytes(int index, std::string_view bytes);
    void setBlank(int index);
    void post();
    void cancel();
    void deleteRecord(); // marks the current record deleted
    void recallRecord(); // clears the deleted mark

    // Indexes. Opening or creating an index file keeps the current record.
    void openIndex(const std::filesystem::path& file);
    // Writes `file` with the one tag `definition` (replacing the file), builds it and
    // makes it the active order. A custom tag starts empty.
    void createIndex(const std::filesystem::path& file, const DbfIndexSpec& definition);
    void reindex();
    void closeIndexes();
    // 1-based number of an open tag in the order the files were opened; 0 for the physical order.
    void setOrder(int order);
    bool setOrder(std::string_view tag);
    int order() const;
    std::vector<DbfIndexSpec> indexTags() const;
    const DbfIndexSpec* activeIndex() const;
    // Adds the current record to the custom tag named `tag` (the active tag
    // when empty), e.g. while walking the records in physical order.
    void addKey(std::string_view tag = {});
    // Saves the record lists of changed custom tags.
    void flushIndexes();

    // Parses an expression against this table's fields.
    std::unique_ptr<xbase::Expression> compile(std::string_view text, xbase::ParseError* error = nullptr) const;

    // The field index, or DbfError naming the missing field.
    int requireField(std::string_view name) const;

private:
    friend class DbfRecordWriter;
    friend class DbfRecordLayout;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Where each field stands in a table's records, for laying records out in
// memory, on any thread, byte for byte as the table's setters would: only C,
// I and B fields are set. A copy holds all it needs; the table may be closed.
class DbfRecordLayout {
public:
    explicit DbfRecordLayout(const DbfTable& table);

    std::size_t recordLength() const { return blank_.size(); }
    // A record that is not deleted, with every field blank.
    const std::string& blankRecord() const { return blank_; }

    // A C field: the bytes (in the table's code page) cut or padded with
    // blanks to the field's length; UTF-8 is cut before a character that
    // does not fit whole.
    void setEncoded(char* record, int index, std::string_view bytes) const
    {
        const Slot& f = slot(index, 'C');
        const std::size_t length = static_cast<std::size_t>(f.length);
        std::size_t n = std::min(bytes.size(), length);
        if (n < bytes.size() && utf8_) [[unlikely]]
            n = wholeCharacters(bytes, length);
        char* p = record + f.offset;
        if (n >= 16 && n <= 32) { // most texts of a work table: two fixed copies, no call
            std::memcpy(p, bytes.data(), 16);
            std::memcpy(p + n - 16, bytes.data() + n - 16, 16);
        } else {
            std::memcpy(p, bytes.data(), n);
        }
        if (n < length) std::memset(p + n, ' ', length - n);
    }
    // An I field: four bytes, least significant first.
    void setInteger(char* record, int index, std::int64_t value) const
    {
        const Slot& f = slot(index, 'I');
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            [[unlikely]]
            tooLarge(index, value);
        const auto v = static_cast<std::int32_t>(value);
        std::memcpy(record + f.offset, &v, sizeof v);
    }
    // A B field: the eight bytes of the double.
    void setDouble(char* record, int index, double value) const
    {
        const Slot& f = slot(index, 'B');
        if (!std::isfinite(value)) [[unlikely]]
            notFinite(index, value);
        std::memcpy(record + f.offset, &value, sizeof value);
    }

private:
    struct Slot {
        int offset;
        int length;
        char kind; // 'C', 'I' or 'B' for the fields set here, else 0
    };
    const Slot& slot(int index, char kind) const
    {
        if (index >= 0 && index < static_cast<int>(slots_.size()) &&
            slots_[static_cast<std::size_t>(index)].kind == kind) [[likely]]
            return slots_[static_cast<std::size_t>(index)];
        wrongField(index, kind);
    }
    std::size_t wholeCharacters(std::string_view bytes, std::size_t length) const;
    [[noreturn]] void wrongField(int index, char kind) const;
    [[noreturn]] void tooLarge(int index, std::int64_t value) const;
    [[noreturn]] void notFinite(int index, double value) const;

    std::vector<Slot> slots_;
    std::vector<std::string> names_;
    std::string path_;
    std::string blank_;
    bool utf8_ = false; // the table's code page is UTF-8
};

// Appends many records to a table open for writing, laying each record out in
// place rather than through the field setters: for filling a table this
// program has just created, in one go. Only C, I and B fields are set; the
// table must have no open index and no edit pending. The records and the
// header come out byte for byte as append(), the setters and post() would
// write them; the record count in the header is written once, by finish().
// Records may also be laid out elsewhere (with layout(), e.g. on other
// threads) and appended in blocks by addRecords().
class DbfRecordWriter {
public:
    explicit DbfRecordWriter(DbfTable& table);
    ~DbfRecordWriter(); // finishes; errors then are lost, so call finish()
    DbfRecordWriter(const DbfRecordWriter&) = delete;
    DbfRecordWriter& operator=(const DbfRecordWriter&) = delete;

    const DbfRecordLayout& layout() const { return layout_; }
    // Text in the table's code page, for setEncoded().
    std::string encode(std::string_view utf8) const;
    // A C field: the bytes cut or padded with blanks to the field's length.
    void setEncoded(int index, std::string_view bytes) { layout_.setEncoded(row_.data(), index, bytes); }
    void setText(int index, std::string_view utf8) { setEncoded(index, encode(utf8)); }
    // An I field: four bytes, least significant first.
    void setInteger(int index, std::int64_t value) { layout_.setInteger(row_.data(), index, value); }
    // A B field: the eight bytes of the double.
    void setDouble(int index, double value) { layout_.setDouble(row_.data(), index, value); }
    // Appends the record. Its fields keep their values: set every field of
    // the next record before adding it.
    void add();
    // Appends whole records laid out by layout() one after another, after
    // those added so far; a large block is written as it is, without a copy.
    // The fields then hold the last of them.
    void addRecords(std::string_view records);
    // Writes the gathered records and the record count. The last record
    // becomes the current one.
    void finish();

private:
    void makeRoom(std::uint64_t records) const;
    // Adds whole records to those waiting to be written (written once they
    // come to a megabyte).
    void gather(std::string_view records, std::uint32_t n);

    DbfTable& table_;
    DbfRecordLayout layout_;
    std::string row_;
    std::uint32_t added_ = 0;
    bool finished_ = false;
};

} // namespace platform
