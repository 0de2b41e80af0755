#include "engine/CaseData.h"

#include "engine/RunControl.h"
#include "engine/XBaseHelpers.h"
#include "platform/Cores.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace engine {
namespace fs = std::filesystem;

// ---- reading -------------------------------------------------------------------

double CaseData::KeywordFrequency(std::string_view word, int column) const
{
    if (!words_) return 0;
    if (!totalsValid_) {
        frequencies_.assign(words_->size(), 0.0);
        occurrences_.assign(words_->size(), 0.0);
        forEachCase([&](const CaseView& c) {
            for (const CaseEntry& e : c.entries) {
                frequencies_[e.word] += e.weight;
                occurrences_[e.word] += 1;
            }
            return true;
        });
        totalsValid_ = true;
    }
    const std::int64_t id = words_->find(word);
    if (id < 0 || static_cast<std::size_t>(id) >= frequencies_.size()) return 0;
    return (column == 0 ? frequencies_ : occurrences_)[static_cast<std::size_t>(id)];
}

namespace {

void appendCaseKey(std::string& out, const CaseView& c)
{
    out += '\t';
    out += std::to_string(c.recNo);
    if (c.crosstabValues)
        for (const std::string& v : *c.crosstabValues) (out += '\t') += v;
}

} // namespace

std::string CaseData::headerText(const CaseView& c) const
{
    std::string s = "!!!!!!";
    appendCaseKey(s, c);
    if (textFields_ > 1) s += "\t1";
    return s;
}

std::string CaseData::entryText(const CaseView& c, const CaseEntry& e) const
{
    std::string s(words_->text(e.word));
    appendCaseKey(s, c);
    if (textFields_ > 1) (s += '\t') += std::to_string(e.field);
    (s += '\t') += std::to_string(e.unit);
    return s;
}

void CaseStore::noteWords(std::span<const CaseEntry> entries)
{
    // One pass: the table grows (doubling) when a word lies past it, which
    // is rare after the first cases. Its place and size are kept in locals:
    // a byte stored through the vector's pointer could change the vector
    // itself, as far as the compiler knows, and they would be read again
    // at every entry.
    std::uint8_t* used = used_.data();
    std::size_t size = used_.size();
    for (const CaseEntry& e : entries) {
        if (e.word >= size) [[unlikely]] {
            used_.resize(std::max<std::size_t>(e.word + std::size_t{1}, size * 2));
            used = used_.data();
            size = used_.size();
        }
        used[e.word] = 1;
    }
}

WordTable::Order CaseStore::wordOrder() const
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < used_.size(); ++i)
        if (used_[i]) ids.push_back(i);
    return words_->order(std::move(ids));
}

void CaseStore::beginRun(const WordTable& words, int textFieldCount, std::vector<CrosstabField> crosstab,
                         const std::string& /*codePage*/)
{
    clear();
    changed();
    used_.clear();
    words_ = &words;
    textFields_ = std::max(1, textFieldCount);
    crosstab_ = std::move(crosstab);
}

// ---- in memory -------------------------------------------------------------------

namespace {

// Value sets are kept once: most cases share them with others.
std::string joinValues(const std::vector<std::string>& values)
{
    std::string key;
    for (const std::string& v : values) (key += v) += '\t';
    return key;
}

} // namespace

void MemoryCaseStore::beginRun(const WordTable& words, int textFieldCount, std::vector<CrosstabField> crosstab,
                               const std::string& codePage)
{
    CaseStore::beginRun(words, textFieldCount, std::move(crosstab), codePage);
}

void MemoryCaseStore::clear()
{
    changed();
    cases_.clear();
    chunks_.clear();
    chunks_.shrink_to_fit();
    entryCount_ = 0;
    ordered_ = true;
    keep_.clear();
    valueSets_.clear();
    valueIndex_.clear();
}

namespace {

constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

inline unsigned char* putVarint(unsigned char* out, std::uint64_t v)
{
    if (v < (std::uint64_t{1} << 21)) {
        // Up to three bytes laid out at once; four are stored, so the buffer
        // has room after the entries (see kPackedEntryMax).
        const auto a = static_cast<std::uint32_t>(v);
        const std::uint32_t more0 = a >= 0x80;
        const std::uint32_t more1 = a >= 0x4000;
        const std::uint32_t x = (a & 0x7F) | more0 << 7 | ((a >> 7) & 0x7F) << 8 | more1 << 15 | (a >> 14) << 16;
        std::memcpy(out, &x, sizeof x);
        return out + 1 + more0 + more1;
    }
    while (v >= 0x80) {
        *out++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<unsigned char>(v);
    return out;
}

[[gnu::always_inline]] inline const unsigned char* getVarint(const unsigned char* in, std::uint64_t& v)
{
    // Up to three bytes taken at once (the buffers hold kPackedReadSlack
    // bytes more than the entries).
    std::uint32_t x;
    std::memcpy(&x, in, sizeof x);
    const std::uint32_t more0 = (x >> 7) & 1;
    const std::uint32_t more1 = more0 & (x >> 15);
    if (!(more1 & (x >> 23))) [[likely]] {
        static constexpr std::uint32_t keep[3] = {0x7F, 0x3FFF, 0x1FFFFF};
        v = ((x & 0x7F) | ((x >> 1) & 0x3F80) | ((x >> 2) & 0x1FC000)) & keep[more0 + more1];
        return in + 1 + more0 + more1;
    }
    v = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned char b = *in++;
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return in;
    }
}

// A whole weight, kept as a whole number.
bool wholeWeight(double w)
{
    return w >= 0 && w < 4294967296.0 && static_cast<double>(static_cast<std::uint32_t>(w)) == w && !std::signbit(w);
}

// The most bytes one packed entry takes (and room for the last stores).
constexpr std::size_t kPackedEntryMax = 10 + 10 + sizeof(double) + 3 + 3;
// Bytes a reader may look at past the packed entries.
constexpr std::size_t kPackedReadSlack = 8;

// How an entry is packed, in the two low bits after its word number.
enum : unsigned {
    kGeneral = 0,   // the unit, then the weight as it is (8 bytes)
    kOne = 1,       // unit 1 and weight 1 (the usual entry): nothing more
    kWholeUnit = 2, // the unit, then a whole weight
    kWhole = 3,     // unit 1, then a whole weight
};

// Packs `entries` at `out`, which has room for kPackedEntryMax bytes an
// entry; returns the bytes written.
std::size_t packEntries(std::span<const CaseEntry> entries, int textFields, unsigned char* out)
{
    unsigned char* const start = out;
    for (const CaseEntry& e : entries) {
        // The usual entries, unit 1 and a small whole weight, at once.
        if (e.unit == 1 && textFields <= 1) [[likely]] {
            if (e.weight == 1.0) {
                out = putVarint(out, (static_cast<std::uint64_t>(e.word) << 2) | kOne);
                continue;
            }
            if (e.weight > 1.0 && e.weight < 2097152.0) { // (never NaN)
                const auto w = static_cast<std::uint32_t>(e.weight);
                if (static_cast<double>(w) == e.weight) {
                    out = putVarint(out, (static_cast<std::uint64_t>(e.word) << 2) | kWhole);
                    out = putVarint(out, w);
                    continue;
                }
            }
        }
        const bool whole = wholeWeight(e.weight);
        const unsigned how = !whole ? kGeneral : e.unit != 1 ? kWholeUnit : e.weight == 1 ? kOne : kWhole;
        out = putVarint(out, (static_cast<std::uint64_t>(e.word) << 2) | how);
        if (how == kGeneral || how == kWholeUnit) out = putVarint(out, e.unit);
        if (how == kGeneral) {
            std::memcpy(out, &e.weight, sizeof(double));
            out += sizeof(double);
        } else if (how != kOne) {
            out = putVarint(out, static_cast<std::uint32_t>(e.weight));
        }
        if (textFields > 1) out = putVarint(out, e.field);
    }
    return static_cast<std::size_t>(out - start);
}

// The `count` entries packed at `in` (followed by kPackedReadSlack readable
// bytes), into out[0...count).
void unpackInto(const unsigned char* in, std::uint32_t count, int textFields, CaseEntry* out)
{
    for (CaseEntry& e : std::span<CaseEntry>(out, count)) {
        std::uint64_t v = 0;
        in = getVarint(in, v);
        e.word = static_cast<std::uint32_t>(v >> 2);
        const auto how = static_cast<unsigned>(v & 3);
        e.unit = 1;
        e.weight = 1;
        if (how == kGeneral || how == kWholeUnit) {
            in = getVarint(in, v);
            e.unit = static_cast<std::uint32_t>(v);
        }
        if (how == kGeneral) {
            std::memcpy(&e.weight, in, sizeof(double));
            in += sizeof(double);
        } else if (how != kOne) {
            in = getVarint(in, v);
            e.weight = static_cast<double>(v);
        }
        e.field = 0;
        if (textFields > 1) {
            in = getVarint(in, v);
            e.field = static_cast<std::uint16_t>(v);
        }
    }
}

void unpack(const unsigned char* in, std::uint32_t count, int textFields, std::vector<CaseEntry>& out)
{
    out.resize(count);
    unpackInto(in, count, textFields, out.data());
}

} // namespace

void MemoryCaseStore::pack(std::span<const CaseEntry> entries, Case& c)
{
    // Packed at the end of the last chunk when the most it can take fits,
    // else into a buffer first.
    const std::size_t most = entries.size() * kPackedEntryMax;
    const bool fits = !chunks_.empty() && chunks_.back().size - chunks_.back().used >= most;
    if (!fits) packBuffer_.resize(most);
    unsigned char* at = fits ? chunks_.back().data.get() + chunks_.back().used : packBuffer_.data();
    const std::size_t bytes = packEntries(entries, textFields_, at);
    if (!fits) {
        if (chunks_.empty() || chunks_.back().size - chunks_.back().used < bytes) {
            Chunk chunk;
            chunk.size = std::max(kChunkBytes, bytes);
            chunk.data.reset(new unsigned char[chunk.size + kPackedReadSlack]); // not zero-filled
            std::memset(chunk.data.get() + chunk.size, 0, kPackedReadSlack);
            chunks_.push_back(std::move(chunk));
        }
        if (bytes) std::memcpy(chunks_.back().data.get() + chunks_.back().used, packBuffer_.data(), bytes);
    }
    Chunk& chunk = chunks_.back();
    c.chunk = static_cast<std::uint32_t>(chunks_.size() - 1);
    c.offset = static_cast<std::uint32_t>(chunk.used);
    c.bytes = static_cast<std::uint32_t>(bytes);
    c.count = static_cast<std::uint32_t>(entries.size());
    chunk.used += bytes;
}

std::uint32_t MemoryCaseStore::valueSet(const std::vector<std::string>& crosstabValues)
{
    const int values = valueIndex_.insert(joinValues(crosstabValues), static_cast<int>(valueSets_.size()));
    if (values == static_cast<int>(valueSets_.size())) valueSets_.push_back(crosstabValues);
    return static_cast<std::uint32_t>(values);
}

void MemoryCaseStore::addCase(std::int64_t recNo, int wordCount, const std::vector<std::string>& crosstabValues,
                              std::span<const CaseEntry> entries)
{
    changed();
    const std::uint32_t values = valueSet(crosstabValues);
    noteWords(entries);
    ordered_ = false;
    Case c{recNo, wordCount, values, 0, 0, 0, 0};
    pack(entries, c);
    cases_.push_back(c);
    entryCount_ += static_cast<std::int64_t>(entries.size());
}

void MemoryCaseStore::packCases(std::span<const CaseEntry> entries, std::span<const std::size_t> entryEnds,
                                PackedCases& out) const
{
    // Room for the most the entries can take; the pages past what they take
    // are never touched.
    out.room = std::max<std::size_t>(entries.size() * kPackedEntryMax, 1);
    out.data.reset(new unsigned char[out.room + kPackedReadSlack]); // not zero-filled
    out.ends.clear();
    out.ends.reserve(entryEnds.size());
    std::size_t begin = 0;
    std::size_t bytes = 0;
    for (const std::size_t end : entryEnds) {
        bytes += packEntries(entries.subspan(begin, end - begin), textFields_, out.data.get() + bytes);
        out.ends.push_back(static_cast<std::uint32_t>(bytes));
        begin = end;
    }
    std::memset(out.data.get() + bytes, 0, kPackedReadSlack);
    std::memset(out.data.get() + out.room, 0, kPackedReadSlack); // as after every chunk's room
}

void MemoryCaseStore::addPackedCases(std::span<const std::int64_t> recNos, std::span<const std::uint32_t> wordCounts,
                                     std::span<const std::string> crosstabValues, std::span<const CaseEntry> entries,
                                     std::span<const std::size_t> entryEnds, PackedCases&& packed)
{
    changed();
    noteWords(entries);
    ordered_ = false;
    const std::size_t crosstab = recNos.empty() ? 0 : crosstabValues.size() / recNos.size();
    std::vector<std::string> values;
    const auto chunk = static_cast<std::uint32_t>(chunks_.size());
    std::uint32_t offset = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < recNos.size(); ++i) {
        values.assign(crosstabValues.begin() + static_cast<std::ptrdiff_t>(i * crosstab),
                      crosstabValues.begin() + static_cast<std::ptrdiff_t>((i + 1) * crosstab));
        const std::uint32_t end = packed.ends[i];
        const auto count = static_cast<std::uint32_t>(entryEnds[i] - begin);
        cases_.push_back({recNos[i], static_cast<std::int32_t>(wordCounts[i]), valueSet(values), chunk, offset,
                          end - offset, count});
        offset = end;
        begin = entryEnds[i];
    }
    entryCount_ += static_cast<std::int64_t>(entries.size());
    // The packed bytes become a chunk of their own: its room after them stays
    // for the cases added one by one after these.
    Chunk c;
    c.data = std::move(packed.data);
    c.size = packed.room;
    c.used = offset;
    chunks_.push_back(std::move(c));
    packed.ends.clear();
}

void MemoryCaseStore::keepOnly(std::vector<bool> keep)
{
    changed();
    if (!keep_.empty()) putInOrder(); // an earlier cleaning first
    keep_ = std::move(keep);
    ordered_ = false;
}

void MemoryCaseStore::endRun() {}

void MemoryCaseStore::entriesOf(const Case& c, std::vector<CaseEntry>& out) const
{
    unpack(chunks_[c.chunk].data.get() + c.offset, c.count, textFields_, out);
}

void MemoryCaseStore::putInOrder() const
{
    if (ordered_) return;
    ordered_ = true;
    const WordTable::Order order = wordOrder();
    const std::vector<bool> keep = std::move(keep_);
    keep_.clear();
    const bool cleaning = !keep.empty();
    // Cases are read a batch at a time and put in order together (as the
    // work table's are). Each case is then packed again at a write place
    // that never passes its own (the kept entries take no more bytes than
    // all of them did, and the whole batch was read before), so the chunks
    // are rewritten in place and those left empty are let go.
    constexpr std::size_t kBatchEntries = std::size_t{1} << 15;
    std::vector<CaseEntry> batch;
    std::vector<std::size_t> ends;
    std::vector<std::uint64_t> batchCases; // their numbers in cases_
    std::vector<std::uint32_t> places;
    std::vector<CaseEntry> entries;
    std::size_t caseOut = 0;
    std::size_t chunkOut = 0;
    std::size_t usedOut = 0;
    entryCount_ = 0;
    const auto writeBatch = [&] {
        orderCaseEntries(batch, ends, order, places);
        std::size_t begin = 0;
        for (std::size_t k = 0; k < batchCases.size(); begin = ends[k++]) {
            Case c = cases_[batchCases[k]];
            entries.clear();
            for (std::size_t i = begin; i < ends[k]; ++i) entries.push_back(batch[places[i]]);
            packBuffer_.resize(entries.size() * kPackedEntryMax);
            const std::size_t bytes = packEntries(entries, textFields_, packBuffer_.data());
            if (cleaning) {
                // On to the next chunk with room (at most this case's own;
                // chunks of cases packed apart may be smaller than this case).
                while (chunks_[chunkOut].size - usedOut < bytes) {
                    chunks_[chunkOut].used = usedOut;
                    ++chunkOut;
                    usedOut = 0;
                }
                if (bytes > 0) // a case left with no entries has nothing to move (and no buffer)
                    std::memmove(chunks_[chunkOut].data.get() + usedOut, packBuffer_.data(), bytes);
                c.chunk = static_cast<std::uint32_t>(chunkOut);
                c.offset = static_cast<std::uint32_t>(usedOut);
                c.bytes = static_cast<std::uint32_t>(bytes);
                c.count = static_cast<std::uint32_t>(entries.size());
                usedOut += bytes;
            } else if (bytes) {
                // The same entries take the same bytes: packed again in their place.
                std::memcpy(chunks_[c.chunk].data.get() + c.offset, packBuffer_.data(), bytes);
            }
            entryCount_ += static_cast<std::int64_t>(entries.size());
            cases_[caseOut++] = c;
        }
        batch.clear();
        ends.clear();
        batchCases.clear();
    };
    for (std::uint64_t i = 0; i < cases_.size(); ++i) {
        const Case& c = cases_[i];
        const std::size_t before = batch.size();
        batch.resize(before + c.count);
        unpackInto(chunks_[c.chunk].data.get() + c.offset, c.count, textFields_, batch.data() + before);
        if (cleaning) {
            std::size_t n = before;
            for (std::size_t k = before; k < batch.size(); ++k)
                if (batch[k].word < keep.size() && keep[batch[k].word]) batch[n++] = batch[k];
            batch.resize(n); // a case left with no entry keeps its header: it was counted
        }
        batchCases.push_back(i);
        ends.push_back(batch.size());
        if (batch.size() >= kBatchEntries) writeBatch();
    }
    writeBatch();
    cases_.shrink(caseOut);
    if (cleaning) {
        if (caseOut == 0) {
            chunks_.clear();
        } else {
            chunks_[chunkOut].used = usedOut;
            chunks_.resize(chunkOut + 1);
        }
    }
}

void MemoryCaseStore::forEachCase(const std::function<bool(const CaseView&)>& visit) const
{
    putInOrder();
    std::vector<CaseEntry> entries;
    for (std::uint64_t i = 0; i < cases_.size(); ++i) {
        const Case& c = cases_[i];
        entriesOf(c, entries);
        const CaseView view{c.recNo, c.wordCount, &valueSets_[c.values], entries};
        if (!visit(view)) return;
    }
}

// ---- on disk -----------------------------------------------------------------------

namespace {

const char* const kFixedFields[] = {"CASENO", "WORDS", "FREQ", "WORDNO", "UNITNO", "KEYNO"};
constexpr int kWordsWidth = 30;
const char* const kHeaderWord = "!!!!!!";

// Characters a crosstab value of the field needs as text.
int textWidth(const CrosstabField& f)
{
    int width = 254;
    switch (f.type) {
    case 'C':
    case 'N':
    case 'F': width = f.length; break;
    case 'L': width = 1; break;
    case 'D': width = 10; break;
    case 'T': width = 19; break;
    case 'I': width = 11; break;
    case 'B':
    case 'Y': width = 24; break;
    default: break;
    }
    return std::clamp(width, 1, 254);
}

} // namespace

std::vector<std::string> workTableFieldNames(const std::vector<CrosstabField>& crosstab)
{
    // Names that can stay are kept first, so that a mapped name never takes
    // the name of a later variable.
    std::set<std::string> taken(std::begin(kFixedFields), std::end(kFixedFields));
    std::vector<std::string> names;
    for (const CrosstabField& f : crosstab) {
        std::string name = f.name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        std::string valid = name;
        const bool keep = name.size() <= 10 && ValidDbfFieldName(valid) && valid == name && taken.insert(name).second;
        names.push_back(keep ? name : std::string());
    }
    int next = 1;
    for (std::string& name : names) {
        if (!name.empty()) continue;
        do name = "VAR" + std::to_string(next++);
        while (!taken.insert(name).second);
    }
    return names;
}

namespace {

// A case in the spool, followed by its entries packed as the memory store
// packs them.
struct SpoolCase {
    std::int64_t recNo;
    std::int32_t wordCount;
    std::uint32_t values;
    std::uint32_t count;
    std::uint32_t bytes;
};

} // namespace

struct DiskCaseStore::Spool {
    fs::path path;
    std::FILE* file = nullptr;
    std::vector<std::vector<std::string>> valueSets;
    StringIndex valueIndex;
    std::vector<unsigned char> packed; // of the case being written

    ~Spool() { close(); }
    void close()
    {
        if (file) std::fclose(file);
        file = nullptr;
        std::error_code ec;
        if (!path.empty()) fs::remove(path, ec);
    }
    void write(const void* p, std::size_t n)
    {
        if (n == 0) return; // (a case without entries: nothing, and no buffer)
        if (std::fwrite(p, 1, n, file) != n)
            throw platform::DbfError("The work data could not be written to " + path.string());
    }
    bool read(void* p, std::size_t n) { return std::fread(p, 1, n, file) == n; }
};

DiskCaseStore::DiskCaseStore(fs::path folder) : folder_(std::move(folder)), table_(folder_ / "WORDREC.DBF") {}

void DiskCaseStore::removeFiles() const
{
    for (const char* name : {"WORDREC.DBF", "WORDREC.IDX", "WORDREC.CDX", "WORDREC.FPT", "WORDREC.CPG"})
        if (const auto found = platform::folders::findNoCase(folder_, name)) {
            std::error_code ec;
            fs::remove(*found, ec);
        }
}

void DiskCaseStore::beginRun(const WordTable& words, int textFieldCount, std::vector<CrosstabField> crosstab,
                             const std::string& codePage)
{
    CaseStore::beginRun(words, textFieldCount, std::move(crosstab), codePage);
    codePage_ = codePage;
    fieldNames_ = workTableFieldNames(crosstab_);
    removeFiles();

    std::vector<platform::DbfFieldDef> defs = {
        {"CASENO", 'I', 4, 0}, {"WORDS", 'C', kWordsWidth, 0}, {"FREQ", 'B', 8, 0}};
    for (std::size_t j = 0; j < crosstab_.size(); ++j)
        defs.push_back({fieldNames_[j], 'C', textWidth(crosstab_[j]), 0});
    defs.push_back({"WORDNO", 'I', 4, 0});
    if (textFields_ > 1) defs.push_back({"UNITNO", 'I', 4, 0});
    defs.push_back({"KEYNO", 'I', 4, 0});
    platform::DbfTable::create(table_, defs, platform::DbfFormat::VisualFoxPro, codePage_);

    spool_ = std::make_unique<Spool>();
    spool_->path = platform::folders::tempFolder() /
                   ("wordrec-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".spool");
    spool_->file = std::fopen(spool_->path.c_str(), "w+b");
    if (!spool_->file) throw platform::DbfError("The work data could not be written to " + spool_->path.string());
    std::setvbuf(spool_->file, nullptr, _IOFBF, 1 << 20);
}

void DiskCaseStore::addCase(std::int64_t recNo, int wordCount, const std::vector<std::string>& crosstabValues,
                            std::span<const CaseEntry> entries)
{
    changed();
    noteWords(entries);
    Spool& s = *spool_;
    const int values = s.valueIndex.insert(joinValues(crosstabValues), static_cast<int>(s.valueSets.size()));
    if (values == static_cast<int>(s.valueSets.size())) s.valueSets.push_back(crosstabValues);
    s.packed.resize(entries.size() * kPackedEntryMax);
    s.packed.resize(packEntries(entries, textFields_, s.packed.data()));
    const SpoolCase c{recNo, wordCount, static_cast<std::uint32_t>(values), static_cast<std::uint32_t>(entries.size()),
                      static_cast<std::uint32_t>(s.packed.size())};
    s.write(&c, sizeof c);
    s.write(s.packed.data(), s.packed.size());
    ++cases_;
}

namespace {

// A batch of the work table's rows: whole cases as read from the spool, then
// their rows laid out. Its memory is kept from batch to batch.
struct TableBatch {
    std::vector<SpoolCase> spooled;
    std::vector<unsigned char> packed; // their entries, one case after another
    std::size_t packedBytes = 0;
    std::string rows;
    std::size_t caseCount = 0; // of cases left with rows
    std::size_t rowCount = 0;
};

// The working memory of a thread that lays out batches: the entries of a
// batch unpacked (the cleaning step applied) and their order. Grown without
// being filled first, and kept from batch to batch.
struct TableScratch {
    std::vector<SpoolCase> cases; // those left with rows
    std::vector<CaseEntry> entryRoom;
    std::size_t entryCount = 0;
    std::vector<std::size_t> ends; // case k's entries end before ends[k]
    std::vector<std::uint32_t> places;
    std::string caseRow;
};

// What lays out the rows of a batch: read only while the batches are laid
// out, so shared by every thread that lays them out.
struct TableRows {
    platform::DbfRecordLayout layout;
    int caseNo = 0, words = 0, freq = 0, wordNo = 0, unitNo = -1, keyNo = 0;
    std::vector<int> valueFields;
    int textFields = 1;
    std::string headerWord;
    // Each word's field as it is written (encoded, cut or padded with blanks
    // to the field's width), one after another.
    std::string images;
    std::vector<std::uint32_t> imageOf;           // by word number
    std::vector<std::vector<std::string>> values; // encoded, by value set
    WordTable::Order order;
    const std::vector<bool>* keep = nullptr; // of the cleaning step; null: every entry

    explicit TableRows(const platform::DbfTable& table) : layout(table) {}

    std::string_view image(std::uint32_t word) const
    {
        return std::string_view(images).substr(std::size_t{imageOf[word]} * kWordsWidth, kWordsWidth);
    }

    // Unpacks the batch's entries, puts them in order and lays out its rows.
    void make(TableBatch& b, TableScratch& w) const
    {
        w.cases.clear();
        w.ends.clear();
        w.entryCount = 0;
        const unsigned char* in = b.packed.data();
        for (const SpoolCase& c : b.spooled) {
            const std::size_t before = w.entryCount;
            if (w.entryRoom.size() < before + c.count)
                w.entryRoom.resize(std::max(before + c.count, 2 * w.entryRoom.size()));
            CaseEntry* const to = w.entryRoom.data() + before;
            unpackInto(in, c.count, textFields, to);
            in += c.bytes;
            std::size_t n = c.count;
            if (keep) {
                const std::vector<bool>& k = *keep;
                n = 0;
                for (std::size_t i = 0; i < c.count; ++i)
                    if (to[i].word < k.size() && k[to[i].word]) to[n++] = to[i];
            }
            w.entryCount = before + n;
            w.cases.push_back(c);
            w.ends.push_back(w.entryCount);
        }
        const std::span<CaseEntry> entries(w.entryRoom.data(), w.entryCount);
        orderCaseEntries(entries, w.ends, order, w.places);
        b.caseCount = w.cases.size();
        b.rowCount = w.cases.size() + w.entryCount;
        const std::size_t length = layout.recordLength();
        b.rows.resize(b.rowCount * length);
        char* out = b.rows.data();
        // The case's own fields are the same on all its rows.
        w.caseRow = layout.blankRecord();
        char* const caseRow = w.caseRow.data();
        const auto row = [&](std::string_view word, double frequency, std::int64_t unit, std::int64_t field,
                             std::int64_t key) {
            std::memcpy(out, caseRow, length);
            layout.setEncoded(out, words, word);
            layout.setDouble(out, freq, frequency);
            layout.setInteger(out, wordNo, textFields > 1 ? field : unit);
            if (unitNo >= 0) layout.setInteger(out, unitNo, unit);
            layout.setInteger(out, keyNo, key);
            out += length;
        };
        std::size_t begin = 0;
        for (std::size_t k = 0; k < w.cases.size(); begin = w.ends[k++]) {
            const SpoolCase& c = w.cases[k];
            layout.setInteger(caseRow, caseNo, c.recNo);
            const std::vector<std::string>& caseValues = values[c.values];
            for (std::size_t j = 0; j < valueFields.size(); ++j)
                layout.setEncoded(caseRow, valueFields[j], caseValues[j]);
            row(headerWord, c.wordCount, 1, 1, 0);
            const std::size_t end = w.ends[k];
            for (std::size_t i = begin; i < end; ++i) {
                // The words' fields are far apart: fetched a few rows ahead.
                if (i + 16 < end) __builtin_prefetch(&imageOf[entries[w.places[i + 16]].word]);
                if (i + 6 < end) {
                    const char* ahead =
                        images.data() + std::size_t{imageOf[entries[w.places[i + 6]].word]} * kWordsWidth;
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead + kWordsWidth - 1);
                }
                const CaseEntry& e = entries[w.places[i]];
                row(image(e.word), e.weight, e.unit, e.field, e.word + std::int64_t{1});
            }
        }
    }
};

// Runs read(batch) (false: no more) on a thread of its own, make(batch) on
// `workers` threads and write(batch) on the calling thread, which gets the
// batches in the order they were read; at most `slots` batches are under way.
// An error stops the batches after the one it came from; the batches before
// it are all written, as one thread would, and after every thread is joined
// the error of the first batch that failed is raised.
template <class ReadBatch, class MakeBatch, class WriteBatch>
void inBatchOrder(int workers, std::size_t slots, ReadBatch read, MakeBatch make, WriteBatch write)
{
    enum class Stage { Free, Read, Made };
    struct Slot {
        TableBatch batch;
        Stage stage = Stage::Free;
    };
    std::vector<Slot> ring(slots);
    const auto slot = [&](std::size_t batch) -> Slot& { return ring[batch % slots]; };
    std::mutex mutex;
    std::condition_variable freed; // for the reader
    std::condition_variable read_; // for the workers
    std::condition_variable made;  // for the writer
    // Batches before `end` are written (or would be): it is the number read
    // once the spool is read, or the first batch that failed.
    constexpr std::size_t kNone = ~std::size_t{0};
    std::size_t end = kNone;
    std::size_t readCount = 0;
    std::size_t nextToMake = 0;
    std::exception_ptr error;
    const auto stopAt = [&](std::size_t batch, std::exception_ptr e) { // under the lock
        if (batch < end) {
            end = batch;
            error = std::move(e);
        }
        freed.notify_all();
        read_.notify_all();
        made.notify_all();
    };
    const auto fail = [&](std::size_t batch) {
        const std::lock_guard lock(mutex);
        stopAt(batch, std::current_exception());
    };

    const auto reader = [&] {
        for (std::size_t n = 0;; ++n) {
            {
                std::unique_lock lock(mutex);
                freed.wait(lock, [&] { return n >= end || slot(n).stage == Stage::Free; });
                if (n >= end) return;
            }
            bool more = false;
            try {
                more = read(slot(n).batch);
            } catch (...) {
                fail(n);
                return;
            }
            const std::lock_guard lock(mutex);
            if (!more) {
                stopAt(n, nullptr);
                return;
            }
            slot(n).stage = Stage::Read;
            readCount = n + 1;
            read_.notify_one();
        }
    };
    const auto worker = [&] {
        TableScratch scratch;
        for (;;) {
            std::size_t n = 0;
            {
                std::unique_lock lock(mutex);
                read_.wait(lock, [&] { return nextToMake >= end || nextToMake < readCount; });
                if (nextToMake >= end) return;
                n = nextToMake++;
            }
            try {
                make(slot(n).batch, scratch);
            } catch (...) {
                fail(n);
                return;
            }
            const std::lock_guard lock(mutex);
            slot(n).stage = Stage::Made;
            made.notify_one();
        }
    };

    std::vector<std::thread> threads;
    try {
        threads.emplace_back(reader);
        for (int i = 0; i < workers; ++i) threads.emplace_back(worker);
    } catch (...) { // no thread to be had: nothing is written
        {
            const std::lock_guard lock(mutex);
            stopAt(0, nullptr);
        }
        for (std::thread& t : threads) t.join();
        throw;
    }
    for (std::size_t n = 0;; ++n) {
        {
            std::unique_lock lock(mutex);
            made.wait(lock, [&] { return n >= end || slot(n).stage == Stage::Made; });
            if (n >= end) break;
        }
        try {
            write(slot(n).batch);
        } catch (...) {
            fail(n);
            break;
        }
        const std::lock_guard lock(mutex);
        slot(n).stage = Stage::Free;
        freed.notify_one();
    }
    for (std::thread& t : threads) t.join();
    if (error) std::rethrow_exception(error);
}

} // namespace

struct DiskCaseStore::TableWrite {
    platform::DbfTable table;
    std::optional<TableRows> rows;
    std::optional<platform::DbfRecordWriter> writer; // closed before the table
};

std::unique_ptr<DiskCaseStore::TableWrite> DiskCaseStore::prepareTable()
{
    Spool& s = *spool_;
    if (std::fflush(s.file) != 0 || std::fseek(s.file, 0, SEEK_SET) != 0)
        throw platform::DbfError("The work data could not be read back from " + s.path.string());

    auto w = std::make_unique<TableWrite>();
    platform::DbfTable& table = w->table;
    table.open(table_);
    TableRows& rows = w->rows.emplace(table);
    rows.caseNo = table.requireField("CASENO");
    rows.words = table.requireField("WORDS");
    rows.freq = table.requireField("FREQ");
    rows.wordNo = table.requireField("WORDNO");
    rows.unitNo = textFields_ > 1 ? table.requireField("UNITNO") : -1;
    rows.keyNo = table.requireField("KEYNO");
    for (const std::string& n : fieldNames_) rows.valueFields.push_back(table.requireField(n));
    rows.textFields = textFields_;

    // Texts are put in the table's code page once per word and per set of
    // crosstab values, before the rows are laid out.
    const platform::DbfRecordWriter& writer = w->writer.emplace(table);
    rows.headerWord = writer.encode(kHeaderWord);
    const bool cleaned = !keep_.empty();
    rows.imageOf.assign(words_->size(), 0);
    for (std::uint32_t word = 0; word < words_->size(); ++word) {
        if (!wordUsed(word) || (cleaned && !(word < keep_.size() && keep_[word]))) continue;
        std::string bytes = writer.encode(words_->text(word));
        bytes.resize(kWordsWidth, ' ');
        rows.imageOf[word] = static_cast<std::uint32_t>(rows.images.size() / kWordsWidth);
        rows.images += bytes;
    }
    rows.values.resize(s.valueSets.size());
    for (std::size_t v = 0; v < s.valueSets.size(); ++v)
        for (const std::string& text : s.valueSets[v]) rows.values[v].push_back(writer.encode(text));
    rows.order = wordOrder();
    rows.keep = cleaned ? &keep_ : nullptr;
    return w;
}

void DiskCaseStore::writeRows(TableWrite& w)
{
    Spool& s = *spool_;
    const TableRows& rows = *w.rows;
    platform::DbfRecordWriter& writer = *w.writer;
    // Cases are read a batch at a time: whole cases, until the batch holds
    // this many entries.
    const std::size_t batchEntries = batchEntries_ > 0 ? batchEntries_ : std::size_t{1} << 14;
    const auto read = [&](TableBatch& b) {
        b.spooled.clear();
        b.packedBytes = 0;
        std::size_t entries = 0;
        SpoolCase c;
        while (entries < batchEntries && s.read(&c, sizeof c)) {
            const std::size_t need = b.packedBytes + c.bytes + kPackedReadSlack;
            if (b.packed.size() < need) b.packed.resize(std::max(need, 2 * b.packed.size()));
            if (c.bytes && !s.read(b.packed.data() + b.packedBytes, c.bytes))
                throw platform::DbfError("The work data in " + s.path.string() + " is incomplete");
            b.packedBytes += c.bytes;
            b.spooled.push_back(c);
            entries += c.count;
        }
        return !b.spooled.empty();
    };
    const auto make = [&](TableBatch& b, TableScratch& scratch) { rows.make(b, scratch); };
    cases_ = 0;
    rows_ = 0;
    const auto write = [&](const TableBatch& b) {
        writer.addRecords(b.rows);
        cases_ += static_cast<std::int64_t>(b.caseCount);
        rows_ += static_cast<std::int64_t>(b.rowCount);
    };

    // The writing of the rows is what the rest waits for; more than a few
    // threads laying them out only take the memory's bandwidth from it.
    const int threads = tableThreads_ > 0 ? tableThreads_ : std::min(5, platform::availableCores());
    if (threads <= 1) {
        TableBatch b;
        TableScratch scratch;
        while (read(b)) {
            make(b, scratch);
            write(b);
        }
    } else {
        // Room for a batch being read, one being written, one for each thread
        // laying them out and one more, so that none waits long for another.
        inBatchOrder(threads - 1, static_cast<std::size_t>(threads) + 2, read, make, write);
    }
    writer.finish();
    w.table.close();
    platform::dbf::writeIndexFile(folder_ / "WORDREC.CDX", {{{"ONWORDS", "WORDS", "", false}, {}}});
}

DiskCaseStore::~DiskCaseStore() { dropTableWrite(); }

void DiskCaseStore::dropTableWrite()
{
    waitForTable();
    closeError_ = nullptr;
    rowsStarted_ = false;
    tableWrite_.reset();
}

void DiskCaseStore::clear()
{
    dropTableWrite();
    changed();
    spool_.reset();
    keep_.clear();
    cases_ = 0;
    rows_ = 0;
}

void DiskCaseStore::keepOnly(std::vector<bool> keep)
{
    waitForTable();
    keep_ = std::move(keep);
}

void DiskCaseStore::casesDone()
{
    if (!spool_ || tableWrite_ || closeError_) return;
    try {
        tableWrite_ = prepareTable();
    } catch (...) {
        closeError_ = std::current_exception(); // raised by endRun()
        return;
    }
    try {
        closer_ = std::thread([this] {
            try {
                writeRows(*tableWrite_);
            } catch (...) {
                closeError_ = std::current_exception();
            }
        });
        rowsStarted_ = true;
    } catch (...) {
        // No thread to be had: endRun() writes the rows.
    }
}

void DiskCaseStore::endRun()
{
    changed();
    if (!spool_) return;
    waitForTable();
    std::exception_ptr error = std::exchange(closeError_, nullptr);
    if (!error && !rowsStarted_) {
        try {
            if (!tableWrite_) tableWrite_ = prepareTable();
            writeRows(*tableWrite_);
        } catch (...) {
            error = std::current_exception();
        }
    }
    // The table is closed (as far as it was written) before an error is raised.
    tableWrite_.reset();
    rowsStarted_ = false;
    spool_.reset();
    if (error) std::rethrow_exception(error);
}

void DiskCaseStore::forEachCase(const std::function<bool(const CaseView&)>& visit) const
{
    waitForTable();
    std::error_code ec;
    if (!words_ || !fs::exists(table_, ec)) return;
    platform::DbfTable table;
    table.open(table_, platform::DbfOpenMode::ReadOnly);
    const int caseNo = table.requireField("CASENO");
    const int freq = table.requireField("FREQ");
    const int wordNo = table.requireField("WORDNO");
    const int unitNo = textFields_ > 1 ? table.requireField("UNITNO") : -1;
    const int keyNo = table.requireField("KEYNO");
    std::vector<int> valueFields;
    for (const std::string& n : fieldNames_) valueFields.push_back(table.requireField(n));

    std::vector<std::string> values(valueFields.size());
    std::vector<CaseEntry> entries;
    CaseView view;
    bool open = false;
    const auto flush = [&] {
        if (!open) return true;
        view.crosstabValues = &values;
        view.entries = entries;
        return visit(view);
    };
    std::int64_t badWord = 0;
    const auto reportBadWords = [&] {
        if (badWord != 0)
            runControl().decisions().error("The work table " + table_.string() + " is damaged: it names word " +
                                           std::to_string(badWord) + ", which this run did not count. Count again.");
    };
    for (table.first(); !table.eof(); table.next()) {
        const auto number = [&](int field) { return table.number(field).value_or(0); };
        const auto key = static_cast<std::int64_t>(number(keyNo));
        if (key == 0) {
            if (!flush()) return reportBadWords();
            open = true;
            entries.clear();
            view.recNo = static_cast<std::int64_t>(number(caseNo));
            view.wordCount = static_cast<int>(number(freq));
            for (std::size_t j = 0; j < valueFields.size(); ++j) values[j] = table.text(valueFields[j]);
            continue;
        }
        if (key < 1 || key > static_cast<std::int64_t>(words_->size())) {
            // Not a word of this run: the table was changed behind the run's back.
            if (badWord == 0) badWord = key;
            continue;
        }
        CaseEntry e;
        e.weight = number(freq);
        e.word = static_cast<std::uint32_t>(key - 1);
        if (textFields_ > 1) {
            e.field = static_cast<std::uint16_t>(number(wordNo));
            e.unit = static_cast<std::uint32_t>(number(unitNo));
        } else {
            e.unit = static_cast<std::uint32_t>(number(wordNo));
        }
        entries.push_back(e);
    }
    flush();
    reportBadWords();
}

} // namespace engine
