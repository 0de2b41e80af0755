#pragma once
// Indexes of a table: orders of its records by a key expression, limited to
// the records that satisfy a condition. An index file (".IDX" beside the
// table) holds one or more tags; each tag keeps its name, key expression and
// condition. An ordinary tag is built from the table when its file is opened,
// so it always matches the table. A custom tag holds only the records that
// were added to it one by one; its file keeps their record numbers.
//
// File layout (text, LF line ends):
//   LEXITRAK INDEX 1
//   TAG <name>
//   KEY <key expression>
//   FOR <condition>             (absent: every record)
//   CUSTOM <n>                  (custom tags only, then n record numbers,
//   <recno> <recno> ...          up to 20 a line)
//   END                         (closes the tag)

#include "platform/DbfFormat.h"
#include "platform/XBaseExpr.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct DbfIndexSpec {
    std::string tag;       // name of the order
    std::string key;       // key expression, e.g. "RECNO()" or "WORDS"
    std::string condition; // empty: every record
    bool custom = false;   // keys are added one by one (DbfTable::addKey)
};

namespace dbf {

struct IndexFileTag {
    DbfIndexSpec definition;
    std::vector<std::uint32_t> records; // custom tags: the records added, in key order
};

// DbfError when the file cannot be read or is not an index file of this form.
std::vector<IndexFileTag> readIndexFile(const std::filesystem::path& file);
// Replaces the file as a whole; DbfError when it cannot be written.
void writeIndexFile(const std::filesystem::path& file, const std::vector<IndexFileTag>& tags);

// One tag in memory: its compiled expressions and its entries in key order.
class IndexTag {
public:
    struct Key {
        double number = 0;
        std::string text;
    };

    // Compiles the key and the condition against the table's fields;
    // DbfError for an invalid expression or a condition that is not logical.
    // Character keys are kept in the table's code page and ordered by those
    // bytes, as xBase engines order them (not by their UTF-8 form).
    IndexTag(DbfIndexSpec definition, const xbase::FieldCatalog& fields, std::string codePage = "cp1252");

    const DbfIndexSpec& definition() const { return definition_; }
    bool custom() const { return definition_.custom; }

    bool accepts(const xbase::RecordView& record) const;
    Key key(const xbase::RecordView& record) const;

    std::size_t size() const { return entries_.size(); }
    std::uint32_t recNo(std::size_t position) const { return entries_[position].recNo; }
    std::vector<std::uint32_t> records() const;

    // Where (key, recNo) stands in the order, and whether it is there.
    std::pair<std::size_t, bool> locate(const Key& key, std::uint32_t recNo) const;
    void insert(Key key, std::uint32_t recNo);
    void eraseAt(std::size_t position);
    void clear() { entries_.clear(); }
    // Adds entries in any order and sorts once.
    void appendUnsorted(Key key, std::uint32_t recNo);
    void sort();

    bool sameKey(const Key& a, const Key& b) const;

private:
    struct Entry {
        Key key;
        std::uint32_t recNo;
    };
    bool less(const Key& a, std::uint32_t ra, const Key& b, std::uint32_t rb) const;

    DbfIndexSpec definition_;
    std::unique_ptr<xbase::Expression> key_;
    std::unique_ptr<xbase::Expression> condition_;
    xbase::ValueType keyType_ = xbase::ValueType::Number;
    std::string codePage_;
    std::vector<Entry> entries_;
};

} // namespace dbf
} // namespace platform
