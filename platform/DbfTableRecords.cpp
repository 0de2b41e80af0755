/*
 * Handles record storage and cursor logic for the table. That covers buffered appends, conversion
 * of each field kind's fixed-width bytes to text, numbers and values and back, moves through the
 * active order, and the Browse, Edit and Append cycle. The current record lives in Impl::row.
 * Edits touch only that buffer and pendingMemos, and cancel restores savedRow. post writes memos
 * first, then the row, then the index changes, and returns to Browse. Appended rows collect in
 * `pending` and reach the file in one write, and row writes keep both that buffer and the read
 * cache current.
 */
#include "platform/DbfTableImpl.h"

#include "platform/TextCodec.h"
#include "platform/Utf8Chars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

namespace {

template <typename T>
void storeLE(char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace

void DbfTable::Impl::appendRow(const std::string& bytes)
{
    // pendingFirst is the record number of the first buffered row. count rises at once, so the new
    // record number is in use before it reaches the file.
    if (pending.empty()) pendingFirst = count + 1;
    pending.append(bytes.data(), recordLength);
    ++count;
    // The buffer is written once it reaches 1 MiB, that is 1048576 bytes.
    if (pending.size() >= (1u << 20)) flushAppends();
}

void DbfTable::Impl::flushAppends(bool writeCount)
{
    if (pending.empty()) return;
    // The 0x1A end marker follows the last buffered row. With header 321, record length 50 and
    // first buffered record 11, the write starts at offset 821.
    pending += '\x1A';
    try {
        file.writeAt(pending.data(), pending.size(),
                     headerLength + static_cast<std::uint64_t>(pendingFirst - 1) * recordLength);
    } catch (...) {
        // The marker is removed on failure, so the buffer still holds only rows and a later flush
        // writes them again correctly.
        pending.pop_back();
        throw;
    }
    pending.clear();
    if (writeCount) writeCountField();
}

void DbfTable::Impl::writeRow(std::uint32_t r, const std::string& bytes)
{
    // A row still in the append buffer is patched there, because writing it to the file now would
    // be overwritten by the later flush.
    if (!pending.empty() && r >= pendingFirst) {
        std::memcpy(pending.data() + static_cast<std::size_t>(r - pendingFirst) * recordLength, bytes.data(),
                    recordLength);
        return;
    }
    file.writeAt(bytes.data(), recordLength, headerLength + static_cast<std::uint64_t>(r - 1) * recordLength);
    // A row held in the read cache is updated too, so later reads see the new bytes.
    if (r >= cacheFirst && r < cacheFirst + cacheCount)
        std::memcpy(cache.data() + static_cast<std::size_t>(r - cacheFirst) * recordLength, bytes.data(), recordLength);
}

void DbfTable::Impl::blankInto(std::string& r) const
{
    r.assign(recordLength, ' ');
    // Binary fields, including 4-byte memo pointers, are zero-filled so they read as 0 or as no
    // memo block. Every other field is left as spaces.
    for (const Field& f : fields)
        if (f.kind == Kind::Double || f.kind == Kind::Integer || f.kind == Kind::Currency || f.kind == Kind::DateTime ||
            (isMemoKind(f.kind) && f.def.length == 4))
            std::fill_n(r.begin() + f.offset, f.def.length, '\0');
}

std::optional<double> DbfTable::Impl::number(std::string_view row, int index) const
{
    const Field& f = fields[static_cast<std::size_t>(index)];
    const std::string_view b = raw(row, f);
    switch (f.kind) {
    case Kind::Numeric:
    case Kind::Character:
    case Kind::Raw: return dbf::parseNumber(b);
    case Kind::Double: return loadLE<double>(b.data());
    case Kind::Integer: return loadLE<std::int32_t>(b.data());
    // Currency is a 64-bit count of ten-thousandths: 123450 reads as 12.345.
    case Kind::Currency: return static_cast<double>(loadLE<std::int64_t>(b.data())) / 10000.0;
    case Kind::Logical: {
        const auto l = logicalOf(b[0]);
        if (!l) return std::nullopt;
        return *l ? 1.0 : 0.0;
    }
    case Kind::Date: {
        const auto d = dbf::parseStoredDate(b);
        if (!d) return std::nullopt;
        // A date becomes its Julian day number, which is the form putNumber takes back.
        return static_cast<double>(dbf::julianDay(*d));
    }
    case Kind::DateTime: return dateTimeOf(b);
    case Kind::Memo:
    case Kind::Blob: return std::nullopt;
    }
    return std::nullopt;
}

std::string DbfTable::Impl::text(std::string_view row, int index, const std::map<int, std::string>* memos,
                                 std::uint32_t recNo) const
{
    const Field& f = fields[static_cast<std::size_t>(index)];
    const std::string_view b = raw(row, f);
    switch (f.kind) {
    // Character text drops trailing spaces; Numeric text is trimmed on both sides.
    case Kind::Character: return dbf::decode(characters(trimRight(b)), codePage);
    case Kind::Raw: return dbf::decode(trimRight(b), codePage);
    case Kind::Numeric: return dbf::decode(trim(b), codePage);
    case Kind::Logical: {
        const auto l = logicalOf(b[0]);
        return l ? (*l ? "T" : "F") : "";
    }
    case Kind::Date: {
        const auto d = dbf::parseStoredDate(b);
        // A date that does not parse is returned as its own text rather than dropped.
        return d ? dbf::dateText(*d) : dbf::decode(trim(b), codePage); // a damaged date as its text
    }
    case Kind::Memo:
    case Kind::Blob: return dbf::decode(memoBytes(row, index, memos, recNo), codePage);
    case Kind::Double: return dbf::shortestNumber(loadLE<double>(b.data()));
    case Kind::Integer: return std::to_string(loadLE<std::int32_t>(b.data()));
    // number always has a value for Currency, so the dereference holds.
    case Kind::Currency: return dbf::shortestNumber(*number(row, index));
    case Kind::DateTime: {
        const auto v = dateTimeOf(b);
        if (!v) return {};
        // The first 4 bytes are the day number and the next 4 are milliseconds: 45296000 formats
        // as " 12:34:56".
        const auto ms = loadLE<std::int32_t>(b.data() + 4);
        char buf[16];
        std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", ms / 3600000 % 24, ms / 60000 % 60, ms / 1000 % 60);
        return dbf::dateText(dbf::civilDate(loadLE<std::int32_t>(b.data()))) + buf;
    }
    }
    return {};
}

xbase::Value DbfTable::Impl::value(std::string_view row, int index, const std::map<int, std::string>* memos,
                                   std::uint32_t recNo) const
{
    // at() makes a bad index throw here, where the other readers index without a check.
    const Field& f = fields.at(static_cast<std::size_t>(index));
    const std::string_view b = raw(row, f);
    switch (f.kind) {
    case Kind::Character: return xbase::Value::ofString(dbf::decode(characters(b), codePage));
    case Kind::Raw: return xbase::Value::ofString(dbf::decode(b, codePage));
    case Kind::Memo: return xbase::Value::ofString(dbf::decode(memoBytes(row, index, memos, recNo), codePage));
    // Blob bytes are returned without code-page decoding.
    case Kind::Blob: return xbase::Value::ofString(memoBytes(row, index, memos, recNo));
    case Kind::Logical: return xbase::Value::ofLogical(logicalOf(b[0]).value_or(false));
    case Kind::Date:
    // Blank dates and numbers become 0, and an unset logical becomes false.
    case Kind::DateTime: return xbase::Value::ofDate(number(row, index).value_or(0));
    default: return xbase::Value::ofNumber(number(row, index).value_or(0));
    }
}

bool DbfTable::Impl::isBlank(std::string_view row, int index) const
{
    const Field& f = fields[static_cast<std::size_t>(index)];
    const std::string_view b = raw(row, f);
    switch (f.kind) {
    case Kind::Memo:
    case Kind::Blob:
        // Pending memo contents, when present, decide blankness. Otherwise the field is blank when
        // it has no memo block.
        return pendingMemos.count(index) ? pendingMemos.at(index).empty() : memoPointer(row, f, recno) == 0;
    case Kind::Double:
    case Kind::Integer:
    // Binary numbers have no blank form.
    case Kind::Currency: return false;
    case Kind::DateTime: return !dateTimeOf(b);
    case Kind::Logical: return !logicalOf(b[0]);
    // Both "00000000" and an all-space date count as blank.
    case Kind::Date: return trim(b).find_first_not_of('0') == std::string_view::npos;
    default: return trim(b).empty();
    }
}

void DbfTable::Impl::putBytes(const Field& f, std::string_view bytes)
{
    const std::size_t length = static_cast<std::size_t>(f.def.length);
    // The value is cut to the field length. In UTF-8 tables the cut falls on a whole-character
    // boundary, and the rest of the field is padded with spaces.
    const std::size_t n = utf8 ? dbf::wholeCharacterBytes(bytes, length, codePage) : std::min(bytes.size(), length);
    char* p = row.data() + f.offset;
    std::memcpy(p, bytes.data(), n);
    std::memset(p + n, ' ', length - n);
}

void DbfTable::Impl::badValue(const Field& f, std::string_view value) const
{
    throw DbfError("\"" + std::string(value) + "\" is not a valid value for the field " + f.def.name);
}

void DbfTable::Impl::putNumber(int index, double v)
{
    const Field& f = fields[static_cast<std::size_t>(index)];
    char* p = row.data() + f.offset;
    // NaN and infinities are rejected for every kind.
    if (!std::isfinite(v)) badValue(f, dbf::shortestNumber(v));
    switch (f.kind) {
    case Kind::Numeric: {
        const auto s = dbf::formatNumber(v, f.def.length, f.def.decimals);
        // formatNumber gives nothing when the value cannot fit the field's length and decimals.
        if (!s)
            throw DbfError("The value " + dbf::shortestNumber(v) + " does not fit the field " + f.def.name + " (N " +
                           std::to_string(f.def.length) + "," + std::to_string(f.def.decimals) + ")");
        putBytes(f, *s);
        break;
    }
    case Kind::Double: storeLE(p, v); break;
    case Kind::Integer: {
        // Rounds to the nearest integer before the range check, so 2147483647.4 still fits.
        const double r = std::nearbyint(v);
        if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
            throw DbfError("The value " + dbf::shortestNumber(v) + " does not fit the integer field " + f.def.name);
        storeLE(p, static_cast<std::int32_t>(r));
        break;
    }
    case Kind::Currency: {
        const double r = std::nearbyint(v * 10000.0);
        // 9.2e18 sits just below the int64 maximum, so the cast cannot overflow.
        if (std::fabs(r) > 9.2e18)
            throw DbfError("The value " + dbf::shortestNumber(v) + " does not fit the field " + f.def.name);
        storeLE(p, static_cast<std::int64_t>(r));
        break;
    }
    case Kind::Logical: row[static_cast<std::size_t>(f.offset)] = v != 0 ? 'T' : 'F'; break;
    case Kind::Date:
        // Zero or a negative day number blanks the date.
        if (v <= 0) {
            putBytes(f, "");
        } else {
            const dbf::Date date = dbf::civilDate(static_cast<std::int64_t>(v));
            if (!dbf::isValidDate(date)) badValue(f, dbf::shortestNumber(v));
            putBytes(f, dbf::storedDate(date));
        }
        break;
    case Kind::DateTime: {
        // The whole part is the day and the fraction becomes milliseconds: 2460000.5 stores day
        // 2460000 and 43200000 ms.
        const double day = std::floor(v);
        storeLE(p, static_cast<std::int32_t>(day));
        storeLE(p + 4, static_cast<std::int32_t>(std::llround((v - day) * 86400000.0)));
        break;
    }
    // Character, Raw and memo kinds receive the shortest text form of the number.
    default: putText(index, dbf::shortestNumber(v)); break;
    }
}

void DbfTable::Impl::putText(int index, std::string_view utf8)
{
    const Field& f = fields[static_cast<std::size_t>(index)];
    // Parsing uses the trimmed text, while Character and Raw fields store the input as given.
    const std::string_view t = trim(utf8);
    switch (f.kind) {
    case Kind::Character:
    case Kind::Raw: putBytes(f, dbf::encode(utf8, codePage)); break;
    case Kind::Memo:
    // Memo contents wait in pendingMemos until post writes them to the memo file.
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
        // Case-insensitive: "yes", ".t." and "1" all store T, and empty input stores a space,
        // which reads as unset.
        const std::string u = upperAscii(t);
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
        // The first 10 characters are the date. An optional time after them must give at least
        // hours and minutes, and seconds default to 0, so "... 06:00" adds 0.25 day.
        const auto d = dbf::parseDateText(t.substr(0, std::min<std::size_t>(t.size(), 10)));
        int hh = 0, mm = 0, ss = 0;
        if (!d || (t.size() > 10 && std::sscanf(std::string(t.substr(10)).c_str(), " %d:%d:%d", &hh, &mm, &ss) < 2))
            badValue(f, utf8);
        putNumber(index, static_cast<double>(dbf::julianDay(*d)) + (hh * 3600 + mm * 60 + ss) / 86400.0);
        break;
    }
    }
}

void DbfTable::Impl::putBlank(int index)
{
    const Field& f = fields[static_cast<std::size_t>(index)];
    // An empty pending memo makes post write empty contents for the field.
    if (isMemoKind(f.kind)) {
        pendingMemos[index].clear();
        return;
    }
    // Copies only this field's span from a blank row, which gives each kind its own blank bytes.
    const std::string blank = blankRow();
    row.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.def.length), blank,
                static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.def.length));
}

// ---- navigation ----

void DbfTable::first()
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    // An empty order leaves no record to stand on.
    if (d->orderSize() == 0) {
        d->setEmpty();
        return;
    }
    d->moveTo(0);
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
    // Reaching the last entry this way sets eof while keeping a current record.
    d->moveTo(d->orderSize() - 1);
    d->bof = false;
    d->eof = true;
}

void DbfTable::next() { moveBy(1); }
void DbfTable::prior() { moveBy(-1); }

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
    // When the current record is outside the order, pos already names the entry after it, so a
    // forward move subtracts 1. For example, pos 3 with n = 1 lands on 3.
    std::int64_t target = n > 0 ? here + n - (d->inOrder || d->recno == 0 ? 0 : 1) : here + n;
    // With no current record, moving forward n lands on entry n - 1.
    if (d->recno == 0 && n > 0) target = n - 1;
    d->eof = d->bof = false;
    // An overshoot clamps to the last entry and sets eof. An undershoot clamps to the first entry
    // and sets bof.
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
    // An out-of-range number returns false and leaves the cursor unchanged.
    if (recNo < 1 || recNo > d->count) return false;
    d->recno = static_cast<std::uint32_t>(recNo);
    d->row.assign(d->readRow(d->recno));
    d->locateCurrent();
    d->eof = d->bof = false;
    return true;
}

bool DbfTable::eof() const { return d->eof; }
bool DbfTable::bof() const { return d->bof; }

std::int64_t DbfTable::recNo() const
{
    // While appending, this reports the number the new record will get.
    return d->state == DbfState::Append ? static_cast<std::int64_t>(d->count) + 1 : d->recno;
}

std::int64_t DbfTable::recordCount() const { return d->count; }
std::int64_t DbfTable::keyCount() const { return static_cast<std::int64_t>(d->orderSize()); }

std::int64_t DbfTable::keyPosition() const
{
    // 1-based position; 0 when appending, when there is no record, or when the record is outside
    // the order.
    if (d->state == DbfState::Append || !d->inOrder || d->recno == 0) return 0;
    return static_cast<std::int64_t>(d->pos) + 1;
}

// A '*' in the first byte marks a deleted record.
bool DbfTable::deleted() const { return !d->row.empty() && d->row[0] == '*'; }

std::string DbfTable::orderName() const { return d->active ? d->active->definition().tag : std::string(); }

// ---- reading ----

std::string DbfTable::text(int index) const
{
    d->fieldAt(index);
    return d->text(d->row, index, &d->pendingMemos, d->recno);
}

std::string DbfTable::text(std::string_view name) const { return text(requireField(name)); }

void DbfTable::textInto(int index, std::string& out) const
{
    const Field& f = d->fieldAt(index);
    // Only Memo fields take the in-place path, which avoids a second copy; Blob and other kinds go
    // through text().
    if (f.kind != Kind::Memo) {
        out = d->text(d->row, index, &d->pendingMemos, d->recno);
        return;
    }
    d->memoBytesInto(d->row, index, &d->pendingMemos, d->recno, out);
    dbf::decodeInPlace(out, d->codePage);
}

std::string_view DbfTable::textView(int index, std::string& scratch) const
{
    const Field& f = d->fieldAt(index);
    if (f.kind != Kind::Memo) {
        textInto(index, scratch);
        return scratch;
    }
    const std::string_view bytes = d->memoBytesView(d->row, index, &d->pendingMemos, d->recno, scratch);
    // Stored memo bytes already valid in the output encoding (UTF-8 for UTF-8 tables, ASCII
    // otherwise) are returned as they are. The view then may point into memo storage rather than
    // scratch.
    if (d->utf8 ? text::isValidUtf8(bytes) : utf8::isAscii(bytes)) return bytes;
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

std::optional<bool> DbfTable::logical(int index) const
{
    const Field& f = d->fieldAt(index);
    // For a non-logical field, any nonzero number counts as true.
    if (f.kind != Kind::Logical) {
        const auto n = number(index);
        if (!n) return std::nullopt;
        return *n != 0;
    }
    return Impl::logicalOf(d->row[static_cast<std::size_t>(f.offset)]);
}

std::optional<dbf::Date> DbfTable::date(int index) const
{
    const Field& f = d->fieldAt(index);
    if (f.kind == Kind::Date) return dbf::parseStoredDate(Impl::raw(d->row, f));
    if (f.kind == Kind::DateTime) {
        const auto v = d->number(d->row, index);
        if (!v) return std::nullopt;
        // A DateTime's day part is floored, dropping the time of day.
        return dbf::civilDate(static_cast<std::int64_t>(std::floor(*v)));
    }
    return dbf::parseDateText(text(index));
}

std::string DbfTable::bytes(int index) const
{
    const Field& f = d->fieldAt(index);
    // Memo bytes include unposted edits; other fields give their raw stored bytes.
    if (isMemoKind(f.kind)) return d->memoBytes(d->row, index, &d->pendingMemos, d->recno);
    return std::string(Impl::raw(d->row, f));
}

bool DbfTable::isBlank(int index) const
{
    d->fieldAt(index);
    return d->isBlank(d->row, index);
}

xbase::Value DbfTable::fieldValue(int index) const { return d->value(d->row, index, &d->pendingMemos, d->recno); }

// ---- editing ----

DbfState DbfTable::state() const { return d->state; }

void DbfTable::edit()
{
    d->requireWritable();
    // Calling this while already editing or appending does nothing. savedRow supplies both cancel
    // and the old index keys that post needs.
    if (d->state != DbfState::Browse) return;
    if (d->recno == 0) throw DbfError("There is no current record to edit in " + d->path.filename().string());
    d->savedRow = d->row;
    d->savedRecno = d->recno;
    d->pendingMemos.clear();
    d->state = DbfState::Edit;
}

void DbfTable::append()
{
    d->requireWritable();
    if (d->state != DbfState::Browse) post();
    // Refuses the append once the record count or the resulting file size would pass these limits.
    if (d->count >= 0xFFFFFFFEu ||
        d->headerLength + (static_cast<std::uint64_t>(d->count) + 1) * d->recordLength > 0x7FFFFFFFFFFFull)
        throw DbfError("The table " + d->path.string() + " is full");
    d->savedRow = d->row;
    d->savedRecno = d->recno;
    // The new record starts from a blank row; savedRow lets cancel restore the record that was
    // current.
    d->blankInto(d->row);
    d->pendingMemos.clear();
    d->state = DbfState::Append;
}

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
    // An invalid date is rejected before any kind-specific store.
    if (!dbf::isValidDate(value)) d->badValue(f, dbf::storedDate(value));
    if (f.kind == Kind::Date) d->putBytes(f, dbf::storedDate(value));
    else if (f.kind == Kind::DateTime || f.kind == Kind::Numeric || f.kind == Kind::Double || f.kind == Kind::Integer)
        d->putNumber(index, static_cast<double>(dbf::julianDay(value)));
    else d->putText(index, dbf::dateText(value));
}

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

void DbfTable::post()
{
    Impl& t = *d;
    if (t.state != DbfState::Edit && t.state != DbfState::Append) return;
    t.requireWritable();
    const bool appending = t.state == DbfState::Append;
    // An appended record gets the next number after count.
    const std::uint32_t target = appending ? t.count + 1 : t.recno;

    // Index changes are worked out before anything is written: the old memo
    // blocks may be reused by the new contents.
    struct Change {
        dbf::IndexTag* tag;
        bool wasIn = false;
        dbf::IndexTag::Key oldKey;
        bool isIn = false;
        dbf::IndexTag::Key newKey;
    };
    std::vector<Change> changes;
    // Pending memos are included so keys built from memo fields see the new contents.
    const Impl::RowView newView(t, t.row, target, &t.pendingMemos);
    for (auto& f : t.indexFiles) {
        for (auto& tag : f.tags) {
            Change c{tag.get(), false, {}, false, {}};
            if (!appending) {
                const Impl::RowView oldView(t, t.savedRow, target, nullptr);
                c.oldKey = tag->key(oldView);
                c.wasIn = tag->locate(c.oldKey, target).second;
            }
            // A custom tag keeps a record only if it was already a member and still accepts it; an
            // appended record never joins one.
            c.isIn = tag->custom() ? c.wasIn && tag->accepts(newView) : tag->accepts(newView);
            if (c.isIn) c.newKey = tag->key(newView);
            changes.push_back(std::move(c));
        }
    }

    for (auto& [index, data] : t.pendingMemos) {
        const Field& f = t.fields[static_cast<std::size_t>(index)];
        // The old block is passed so the memo file may reuse it; an appended record has none.
        const std::uint32_t old = appending ? 0 : t.memoPointer(t.savedRow, f, target);
        t.setMemoPointer(t.row, f, t.memo->write(data, f.kind == Kind::Blob, old));
    }
    t.touchHeader();
    if (appending) {
        t.appendRow(t.row);
    } else {
        t.writeRow(target, t.row);
    }

    for (Change& c : changes) {
        // An unchanged membership and key needs no index work.
        if (c.wasIn && c.isIn && c.tag->sameKey(c.oldKey, c.newKey)) continue;
        // The old key is located again to find the entry's current position before erasing it.
        if (c.wasIn) c.tag->eraseAt(c.tag->locate(c.oldKey, target).first);
        if (c.isIn) c.tag->insert(std::move(c.newKey), target);
        // Custom membership is saved only with its file, so that file is marked for flushing.
        if (c.tag->custom())
            if (auto* f = t.fileOf(c.tag)) f->dirty = true;
    }

    t.state = DbfState::Browse;
    t.stamp = dbftable::nextChangeStamp();
    t.pendingMemos.clear();
    t.savedRow.clear();
    // After posting, the cursor stands on the written record and its place in the order is
    // recomputed.
    t.recno = target;
    t.locateCurrent();
    t.eof = t.bof = false;
}

void DbfTable::cancel()
{
    Impl& t = *d;
    if (t.state != DbfState::Edit && t.state != DbfState::Append) return;
    // Nothing was written during editing, so restoring the row and record number is enough.
    t.row = t.savedRow;
    t.recno = t.savedRecno;
    t.pendingMemos.clear();
    t.savedRow.clear();
    t.state = DbfState::Browse;
}

void DbfTable::deleteRecord()
{
    d->requireWritable();
    if (d->state != DbfState::Browse) post();
    // Deletion goes through edit and post, so index keys and membership follow the deleted flag.
    edit();
    d->row[0] = '*';
    post();
    // If the deleted record left the order, the cursor moves to the entry that followed it, or to
    // the last entry with eof, or to no record when the order is empty.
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

void DbfTable::recallRecord()
{
    d->requireWritable();
    if (d->state != DbfState::Browse) post();
    // Clearing the flag goes through edit and post, like deletion.
    edit();
    d->row[0] = ' ';
    post();
}

} // namespace platform
