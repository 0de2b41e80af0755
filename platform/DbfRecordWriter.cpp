/*
 * Appends records to an open table in bulk. DbfRecordLayout takes a copy of the table's field
 * offsets, lengths, kinds, names and blank row, so a record can be built without going through the
 * table. DbfRecordWriter adds records to the table's pending buffer, which is flushed at 1 MiB,
 * and writes large batches straight to the file. finish(), which the destructor runs if it was not
 * called, flushes the buffer, writes the record count and makes the last added record current.
 */
#include "platform/DbfTableImpl.h"

namespace platform {

// ---- DbfRecordLayout ----

DbfRecordLayout::DbfRecordLayout(const DbfTable& table)
{
    const DbfTable::Impl& t = *table.d;
    t.requireOpen();
    blank_ = t.blankRow();
    path_ = t.path.filename().string();
    for (const Field& f : t.fields) {
        // Each slot holds the field's offset, its length and a kind letter: 'C', 'I' and 'B' for
        // character, integer and double, and '\0' for any other kind.
        slots_.push_back({f.offset, f.def.length,
                          f.kind == Kind::Character ? 'C'
                          : f.kind == Kind::Integer ? 'I'
                          : f.kind == Kind::Double  ? 'B'
                                                    : '\0'});
        names_.push_back(f.def.name);
    }
    utf8_ = t.utf8;
}

std::size_t DbfRecordLayout::wholeCharacters(std::string_view bytes, std::size_t length) const
{
    // Counts with UTF-8 rules, whatever the table's code page.
    return dbf::wholeCharacterBytes(bytes, length, dbf::kUtf8);
}

void DbfRecordLayout::wrongField(int index, char kind) const
{
    // Out-of-range numbers are reported 1-based, so index 0 is field number 1.
    if (index < 0 || index >= static_cast<int>(names_.size()))
        throw DbfError("The table " + path_ + " has no field number " + std::to_string(index + 1));
    // kind is the kind that was asked for; any letter other than 'C' or 'I' is reported as double.
    throw DbfError("The field " + names_[static_cast<std::size_t>(index)] +
                   (kind == 'C'   ? " is not a character field"
                    : kind == 'I' ? " is not an integer field"
                                  : " is not a double field"));
}

void DbfRecordLayout::tooLarge(int index, std::int64_t value) const
{
    throw DbfError("The value " + std::to_string(value) + " does not fit the integer field " +
                   names_[static_cast<std::size_t>(index)]);
}

void DbfRecordLayout::notFinite(int index, double value) const
{
    throw DbfError("\"" + dbf::shortestNumber(value) + "\" is not a valid value for the field " +
                   names_[static_cast<std::size_t>(index)]);
}

// ---- DbfRecordWriter ----

DbfRecordWriter::DbfRecordWriter(DbfTable& table) : table_(table), layout_(table)
{
    DbfTable::Impl& t = *table.d;
    t.requireWritable();
    // The writer needs the table in Browse with no open indexes, since records appended here
    // update no index.
    if (t.state != DbfState::Browse) throw DbfError("The table " + t.path.string() + " has an edit pending");
    if (!t.indexFiles.empty()) throw DbfError("The table " + t.path.string() + " has indexes open");
    // row_ starts as a blank record and is what add() appends.
    row_ = layout_.blankRecord();
}

DbfRecordWriter::~DbfRecordWriter()
{
    // Errors from finish() are swallowed because a destructor must not throw; call finish()
    // directly to see them.
    try {
        finish();
    } catch (...) {
    }
}

std::string DbfRecordWriter::encode(std::string_view utf8) const { return dbf::encode(utf8, table_.d->codePage); }

void DbfRecordWriter::makeRoom(std::uint64_t records) const
{
    const DbfTable::Impl& t = *table_.d;
    if (finished_) throw DbfError("The records of " + t.path.string() + " are already finished");
    // Keeps the record count below 0xFFFFFFFF and the end of the data within 0x7FFFFFFFFFFF bytes.
    if (t.count + records > 0xFFFFFFFEu ||
        t.headerLength + (static_cast<std::uint64_t>(t.count) + records) * t.recordLength > 0x7FFFFFFFFFFFull)
        throw DbfError("The table " + t.path.string() + " is full");
}

void DbfRecordWriter::add()
{
    DbfTable::Impl& t = *table_.d;
    makeRoom(1);
    t.touchHeader();
    gather(row_, 1);
    ++added_;
}

void DbfRecordWriter::gather(std::string_view records, std::uint32_t n)
{
    DbfTable::Impl& t = *table_.d;
    // pendingFirst is the number of the first pending record: one past the count when the buffer
    // starts empty.
    if (t.pending.empty()) t.pendingFirst = t.count + 1;
    t.pending.append(records);
    t.count += n;
    // Pending bytes are written to the file once they reach 1 MiB.
    if (t.pending.size() >= (1u << 20)) t.flushAppends(false);
}

void DbfRecordWriter::addRecords(std::string_view records)
{
    DbfTable::Impl& t = *table_.d;
    if (records.size() % t.recordLength != 0)
        throw DbfError("The records given for " + t.path.string() + " are not whole records");
    const std::uint64_t n = records.size() / t.recordLength;
    if (n == 0) return;
    makeRoom(n);
    t.touchHeader();
    // A batch below 64 KiB joins the pending buffer. A larger one is written at once, after what
    // is pending has been flushed, so the records stay in order.
    if (records.size() < (1u << 16)) { // gathered with the others
        gather(records, static_cast<std::uint32_t>(n));
    } else { // written as it is, with the end mark after it as flushAppends() writes it
        t.flushAppends(false);
        const std::uint64_t at = t.headerLength + static_cast<std::uint64_t>(t.count) * t.recordLength;
        t.file.writeAt(records.data(), records.size(), at);
        t.file.writeAt("\x1A", 1, at + records.size());
        t.count += static_cast<std::uint32_t>(n);
    }
    added_ += static_cast<std::uint32_t>(n);
    // row_ keeps the last record given, so a later add() repeats it and finish() makes it current.
    row_.assign(records.substr(records.size() - t.recordLength));
}

void DbfRecordWriter::finish()
{
    if (finished_) return;
    finished_ = true;
    // With nothing added, the table is left as it was.
    if (added_ == 0) return;
    DbfTable::Impl& t = *table_.d;
    t.flushAppends(false);
    // The count goes to the header only after the pending records have been written.
    t.writeCountField();
    t.row = row_;
    // The last record added becomes current.
    t.recno = t.count;
    t.locateCurrent();
    t.eof = t.bof = false;
}

} // namespace platform
