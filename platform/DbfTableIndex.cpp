/*
 * Keeps the table's index tags: it loads them from index files, builds their keys by scanning
 * records, keeps the cursor's place in the active order in step, and writes back files whose
 * custom tags changed. Each open file is an IndexFile that owns its tags. At most one tag,
 * `active`, drives navigation. Order numbers count tags from 1 across all files in the order the
 * files were added. Most public methods here first post any pending edit or append and finish with
 * locateCurrent, so that pos and inOrder match the order now in force.
 */
#include "platform/DbfTableImpl.h"

namespace platform {

// Puts the cursor on no record. The row is blank, recno is 0, and both ends are flagged.
// Navigation uses this when the order holds no entries.
void DbfTable::Impl::setEmpty()
{
    recno = 0;
    row = blankRow();
    pos = 0;
    inOrder = false;
    eof = bof = true;
}

// Recomputes pos and inOrder for recno. In natural order the position is recno - 1, so record 5
// sits at pos 4. With an active tag, the key is rebuilt from the in-memory row and looked up
// together with recno. When found is false, the record is outside the order and pos keeps whatever
// position locate gave; moveBy relies on that position.
void DbfTable::Impl::locateCurrent()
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
    // A null memo map makes the key read memo contents from the stored blocks, not from pending
    // edits.
    const RowView view(*this, row, recno, nullptr);
    const auto [p, found] = active->locate(active->key(view), recno);
    pos = p;
    inOrder = found;
}

// Clears the tag and refills it. With customRecords, only those records are considered, and
// numbers outside 1..count are skipped. Otherwise every record is considered. Accepted keys are
// appended unsorted and sorted once at the end.
void DbfTable::Impl::build(dbf::IndexTag& tag, const std::vector<std::uint32_t>* customRecords) const
{
    tag.clear();
    auto consider = [&](std::uint32_t r) {
        const RowView view(*this, readRow(r), r, nullptr);
        if (tag.accepts(view)) tag.appendUnsorted(tag.key(view), r);
    };
    if (customRecords) {
        for (const std::uint32_t r : *customRecords)
            if (r >= 1 && r <= count) consider(r);
    } else {
        for (std::uint32_t r = 1; r <= count; ++r) consider(r);
    }
    tag.sort();
}

// Linear search by tag address. Returns nullptr when the tag belongs to no open file.
DbfTable::Impl::IndexFile* DbfTable::Impl::fileOf(const dbf::IndexTag* tag)
{
    for (IndexFile& f : indexFiles)
        for (const auto& t : f.tags)
            if (t.get() == tag) return &f;
    return nullptr;
}

// Matches by path, or by the same file on disk. The error_code form keeps a missing file from
// throwing. active is cleared before erase destroys the tags, so it can never point at a freed
// tag.
void DbfTable::Impl::dropIndexFile(const fs::path& file)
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

// Non-custom tags are saved with an empty record list because they are rebuilt from the records on
// open. Custom tags save their members.
void DbfTable::Impl::saveIndexFile(IndexFile& f)
{
    std::vector<dbf::IndexFileTag> out;
    for (const auto& t : f.tags)
        out.push_back({t->definition(), t->custom() ? t->records() : std::vector<std::uint32_t>{}});
    dbf::writeIndexFile(f.file, out);
    f.dirty = false;
}

// ---- indexes ----

void DbfTable::openIndex(const fs::path& file)
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    Impl::IndexFile f{file, {}, false};
    // The whole file is read and built before the old entry is dropped, so a read failure leaves
    // any already-open copy in place.
    for (const dbf::IndexFileTag& t : dbf::readIndexFile(file)) {
        auto tag = std::make_unique<dbf::IndexTag>(t.definition, *this, d->codePage);
        d->build(*tag, t.definition.custom ? &t.records : nullptr);
        f.tags.push_back(std::move(tag));
    }
    // Reopening a file replaces its entry, which then moves to the end, so order numbers can
    // shift.
    d->dropIndexFile(file);
    d->indexFiles.push_back(std::move(f));
    d->locateCurrent();
}

void DbfTable::createIndex(const fs::path& file, const DbfIndexSpec& definition)
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    auto tag = std::make_unique<dbf::IndexTag>(definition, *this, d->codePage);
    // A custom tag starts with no members; records join only through addKey.
    if (!definition.custom) d->build(*tag, nullptr);
    dbf::writeIndexFile(file, {{definition, {}}});
    d->dropIndexFile(file);
    d->active = tag.get();
    Impl::IndexFile f{file, {}, false};
    f.tags.push_back(std::move(tag));
    d->indexFiles.push_back(std::move(f));
    // With no current record, the cursor goes to the first entry of the new order.
    if (d->recno == 0) first();
    else d->locateCurrent();
}

void DbfTable::reindex()
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    for (auto& f : d->indexFiles)
        for (auto& tag : f.tags) {
            if (tag->custom()) {
                // The member list is copied first because build clears the tag. Members that are
                // no longer accepted drop out, and that size change marks the file for saving.
                const std::vector<std::uint32_t> records = tag->records();
                d->build(*tag, &records);
                f.dirty |= tag->size() != records.size();
            } else {
                d->build(*tag, nullptr);
            }
        }
    d->locateCurrent();
}

void DbfTable::flushIndexes()
{
    // Only files whose custom tags changed are written.
    for (auto& f : d->indexFiles)
        if (f.dirty) d->saveIndexFile(f);
}

void DbfTable::closeIndexes()
{
    // On a closed table this does nothing. Otherwise dirty files are saved before all tags are
    // discarded and the table falls back to natural order.
    if (!isOpen()) return;
    if (d->state != DbfState::Browse) post();
    flushIndexes();
    d->indexFiles.clear();
    d->active = nullptr;
    d->locateCurrent();
}

void DbfTable::setOrder(int order)
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    dbf::IndexTag* chosen = nullptr;
    int n = 0;
    for (auto& f : d->indexFiles)
        for (auto& tag : f.tags)
            if (++n == order) chosen = tag.get();
    // Order 0 selects natural order. Any number above the tag count throws.
    if (order != 0 && !chosen)
        throw DbfError("The table " + d->path.filename().string() + " has no index order " + std::to_string(order));
    d->active = chosen;
    if (d->recno == 0) first();
    else d->locateCurrent();
}

// Case-insensitive match; the first tag with that name wins. Returns false, leaving the order
// unchanged, when no tag matches.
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

// Returns 0 in natural order.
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

std::vector<DbfIndexSpec> DbfTable::indexTags() const
{
    std::vector<DbfIndexSpec> r;
    for (auto& f : d->indexFiles)
        for (auto& t : f.tags) r.push_back(t->definition());
    return r;
}

const DbfIndexSpec* DbfTable::activeIndex() const { return d->active ? &d->active->definition() : nullptr; }

void DbfTable::addKey(std::string_view tag)
{
    d->requireOpen();
    if (d->state != DbfState::Browse) post();
    // An empty name targets the active tag. Otherwise the last tag whose name matches wins.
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
    // Custom membership lives only in the file, so the file is marked for the next flush.
    if (auto* f = d->fileOf(target)) f->dirty = true;
    d->locateCurrent();
}

} // namespace platform
