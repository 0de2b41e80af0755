/*
 * Keeps a list of strings, each with an optional record, and orders words by the collation rules
 * of the user's locale through ICU. Each item is a node that points into a hash table of distinct
 * strings. A table entry counts the nodes that use it, caches the string's collation sort key, and
 * caches the first position where the string stands. A sorted list is bisected and sorted by a
 * key's first eight bytes, then the full key, then the raw bytes. Changes mark the table of first
 * positions stale, and later sorts or lookups rebuild it. Records carry numeric columns that the
 * word-counting methods add to.
 */
#include "foundation/WordList.h"

#include "foundation/Utf8.h"
#include "platform/Cores.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace foundation {

namespace {

// The collator of the user's locale, opened once. Its compare and sort-key
// functions do not change it, so one instance serves every caller.
const UCollator* collator()
{
    using Collator = std::unique_ptr<UCollator, decltype(&ucol_close)>;
    // The lambda runs once, at the first call; C++ makes that first initialisation of a
    // function-local static thread-safe.
    static const Collator instance = [] {
        std::string locale = QLocale::system().name().toStdString();
        // The locale name "C" or "POSIX" becomes the empty name, which opens ICU's root collation.
        if (locale == "C" || locale == "POSIX")
            locale.clear(); // the root collation, not the code-point order of en_US_POSIX
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open(locale.c_str(), &status);
        // If the locale's collator cannot be opened, the root collation is opened instead.
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            c = ucol_open("", &status);
        }
        // At tertiary strength, differences of letter, accent and case all order words.
        ucol_setStrength(c, UCOL_TERTIARY);
        return Collator(c, &ucol_close);
    }();
    return instance.get();
}

// Maps any comparison result to -1, 0 or 1; for example 7 gives 1 and -3 gives -1.
int sign(int c) { return (c > 0) - (c < 0); }

} // namespace

// Orders two UTF-8 words by the collator. When the collator calls them equal or fails, their bytes
// decide. Two different byte strings therefore never compare as 0.
int compareWords(std::string_view a, std::string_view b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                static_cast<int32_t>(b.size()), &status);
    // On an ICU error the collator's result is ignored and the byte order below is used.
    if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
    return sign(a.compare(b));
}

namespace {

// Converts the word to UTF-16, then asks ICU for its sort key. The key kept in `key` lacks ICU's
// closing zero byte.
void collationKeyBy(const UCollator* c, std::string_view word, std::string& key)
{
    // Words are short: their UTF-16 form mostly fits on the stack.
    char16_t local[128];
    std::u16string heap;
    char16_t* utf16 = local;
    // A UTF-8 word of n bytes needs at most n UTF-16 units, and the extra unit leaves room for the
    // closing zero the converter writes. The local buffer serves words of up to 127 bytes.
    if (word.size() + 1 > std::size(local)) {
        heap.resize(word.size() + 1);
        utf16 = heap.data();
    }
    int32_t length = 0;
    // Most words are ASCII: widened byte by byte, they need no decoding.
    std::size_t ascii = 0;
    // Copies the leading ASCII bytes. If a non-ASCII byte follows, the whole word is converted
    // again from its start, over what was copied.
    for (; ascii < word.size() && static_cast<unsigned char>(word[ascii]) < 0x80; ++ascii)
        utf16[ascii] = static_cast<char16_t>(word[ascii]);
    if (ascii == word.size()) {
        length = static_cast<int32_t>(ascii);
    } else {
        UErrorCode status = U_ZERO_ERROR;
        // Invalid UTF-8 becomes U+FFFD in the UTF-16 text.
        u_strFromUTF8WithSub(utf16, static_cast<int32_t>(word.size() + 1), &length, word.data(),
                             static_cast<int32_t>(word.size()), 0xFFFD, nullptr, &status);
    }
    // The key is made on the stack and copied at its own length, so that a
    // short one stays inside the string object.
    std::uint8_t bytes[256];
    // ucol_getSortKey returns the full length the key needs, counting its closing zero, even when
    // the buffer is too small. A result above 256 means the key must be made again in a buffer of
    // that size.
    const int32_t needed = ucol_getSortKey(c, utf16, length, bytes, static_cast<int32_t>(std::size(bytes)));
    if (needed <= static_cast<int32_t>(std::size(bytes))) {
        // A result of 0 (an ICU failure) leaves an empty key.
        key.assign(reinterpret_cast<const char*>(bytes), needed > 0 ? needed - 1 : 0); // without the closing zero
        return;
    }
    key.resize(needed);
    ucol_getSortKey(c, utf16, length, reinterpret_cast<uint8_t*>(key.data()), needed);
    // Drops the closing zero that the second call wrote.
    key.resize(needed - 1);
}

} // namespace

void collationKey(std::string_view word, std::string& key) { collationKeyBy(collator(), word, key); }

// Fills `key(i)` with the sort key of `word(i)` for every i below `count`, spreading the words
// over threads. Each i is written by one thread only.
void collationKeys(std::size_t count, int threads, const std::function<std::string_view(std::size_t)>& word,
                   const std::function<std::string&(std::size_t)>& key)
{
    // One part per 4096 words, at least one and at most `threads`. For example, 10000 words with 8
    // threads give 2 parts, and 100 words give 1.
    const std::size_t parts = std::clamp<std::size_t>(count / 4096, 1, static_cast<std::size_t>(std::max(threads, 1)));
    platform::onRanges(count, static_cast<int>(parts), [&](std::size_t from, std::size_t to) {
        // A copy of the collator for this thread (same rules, same strength).
        UErrorCode status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
        // Each part works with its own clone of the shared collator.
        UCollator* const copy = ucol_clone(collator(), &status);
#else
        UCollator* const copy = ucol_safeClone(collator(), nullptr, nullptr, &status);
#endif
        const std::unique_ptr<UCollator, decltype(&ucol_close)> owned(copy, &ucol_close);
        // If cloning fails, the shared collator is used, since making keys does not change it.
        const UCollator* const c = U_SUCCESS(status) && copy ? copy : collator();
        for (std::size_t i = from; i < to; ++i) collationKeyBy(c, word(i), key(i));
    });
}

std::string collationKey(std::string_view word)
{
    std::string key;
    collationKey(word, key);
    return key;
}

// Reverses the order of the characters while keeping each UTF-8 sequence's bytes in order, using
// the sequence lengths that utf8SequenceLength reports. For example, the bytes 61 C3 A9 ("aé")
// become C3 A9 61.
std::string reverseCharacters(std::string_view utf8)
{
    std::string out(utf8.size(), '\0');
    std::size_t end = utf8.size();
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = utf8SequenceLength(utf8, i);
        end -= n;
        utf8.copy(out.data() + end, n, i);
        i += n;
    }
    return out;
}

} // namespace foundation

using foundation::collationKey;

TN_StringList::TN_StringList() = default;

TN_StringList::TN_StringList(bool sorted, TDuplicates duplicates) : sorted_(sorted), duplicates_(duplicates) {}

TN_StringList::TN_StringList(TN_StringList&&) noexcept = default;
TN_StringList& TN_StringList::operator=(TN_StringList&&) noexcept = default;
TN_StringList::~TN_StringList() = default;

// ---- the table of distinct strings -------------------------------------------

std::uint32_t TN_StringList::EntryTable::hashOf(std::string_view s)
{
    // Folds the standard hash into 32 bits by XORing its high half into its low half.
    const std::size_t h = std::hash<std::string_view>{}(s);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Picks the smallest power of two, at least 16, that keeps `count` entries at three quarters of
// the slots or fewer. For example, count 100 goes 16, 32, 64, 128 (384 < 400) to 256.
void TN_StringList::EntryTable::reserve(std::size_t count)
{
    std::size_t size = 16;
    while (size * 3 < count * 4) size *= 2;
    if (size > slots_.size()) growTo(size);
}

// Replacing the table with a new one frees every block and slot.
void TN_StringList::EntryTable::clear() { *this = EntryTable(); }

// Rebuilds the slot array at a new power-of-two size from the entries themselves, using each
// entry's stored hash. Entries stay in their blocks, so pointers to them stay valid.
void TN_StringList::EntryTable::growTo(std::size_t size)
{
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    for (std::uint32_t i = 0; i < used_; ++i) {
        const EntryRef& e = at(i);
        // A freed entry number, marked by `self == kEmpty`, has no slot.
        if (e.self == kEmpty) continue; // freed
        std::size_t k = e.hash & mask_;
        while (slots_[k].entry != kEmpty) k = (k + 1) & mask_;
        slots_[k] = {e.hash, i};
    }
}

// The source is left as an empty table that can be used again.
TN_StringList::EntryTable& TN_StringList::EntryTable::operator=(EntryTable&& other) noexcept
{
    if (this != &other) {
        blocks_ = std::move(other.blocks_);
        free_ = std::move(other.free_);
        slots_ = std::move(other.slots_);
        mask_ = std::exchange(other.mask_, 0);
        used_ = std::exchange(other.used_, 0);
        live_ = std::exchange(other.live_, 0);
        other.blocks_.clear();
        other.free_.clear();
        other.slots_.clear();
    }
    return *this;
}

// Linear probing from the hash's home slot. The stored hash is compared before the string. The
// search ends at an empty slot, and one always exists because addHashed keeps the table at most
// three quarters full.
TN_StringList::EntryRef* TN_StringList::EntryTable::probe(std::string_view s, std::uint32_t hash) const
{
    if (slots_.empty()) return nullptr;
    for (std::size_t k = hash & mask_;; k = (k + 1) & mask_) {
        const Slot& slot = slots_[k];
        if (slot.entry == kEmpty) return nullptr;
        if (slot.hash == hash) {
            EntryRef& e = at(slot.entry);
            if (e.first == s) return &e;
        }
    }
}

TN_StringList::EntryRef* TN_StringList::EntryTable::find(std::string_view s) const { return probe(s, hashOf(s)); }

// The caller passes the hash already made, so it is computed once per string.
TN_StringList::EntryRef* TN_StringList::EntryTable::findOrAdd(std::string_view s, std::uint32_t hash)
{
    EntryRef* e = probe(s, hash);
    return e ? e : addHashed(s, hash);
}

TN_StringList::EntryRef* TN_StringList::EntryTable::addHashed(std::string_view s, std::uint32_t hash)
{
    // Grows before an add that would pass three quarters full. With 16 slots, adding the 13th live
    // entry (13·4 = 52 > 48) doubles the table to 32.
    if ((live_ + 1) * 4 > slots_.size() * 3) growTo(slots_.empty() ? 16 : slots_.size() * 2);
    std::uint32_t number;
    // Numbers freed by erase are reused before new ones are taken.
    if (!free_.empty()) {
        number = free_.back();
        free_.pop_back();
    } else {
        // A new block of 2^kBlockBits entries is added when used_ reaches the end of the last
        // block. Blocks never move, so EntryRef pointers held by nodes survive growth.
        if ((used_ >> kBlockBits) == blocks_.size())
            blocks_.push_back(std::make_unique<EntryRef[]>(std::size_t{1} << kBlockBits));
        number = used_++;
    }
    EntryRef& e = at(number);
    e.first.assign(s);
    e.second = Entry{};
    e.hash = hash;
    e.self = number;
    std::size_t k = hash & mask_;
    while (slots_[k].entry != kEmpty) k = (k + 1) & mask_;
    slots_[k] = {hash, number};
    ++live_;
    return &e;
}

// Finds the slot that holds this entry's number. The entry must be live in the table, or the probe
// never stops.
std::size_t TN_StringList::EntryTable::slotOf(const EntryRef& e) const
{
    std::size_t k = e.hash & mask_;
    while (slots_[k].entry != e.self) k = (k + 1) & mask_;
    return k;
}

// Removes a live entry from the slots and frees its number. Pointers to it must not be used
// afterwards.
void TN_StringList::EntryTable::erase(EntryRef* e)
{
    // The slots after the freed one that would no longer be reached move
    // back into it (linear probing keeps no tombstones).
    std::size_t hole = slotOf(*e);
    // Backward-shift deletion: each later slot in the run is moved into the hole unless its home
    // would then lie past the hole. For example, with mask 7 and the hole at 3, slot 4 whose home
    // is 4 stays, while slot 5 whose home is 3 moves into 3 and becomes the new hole.
    for (std::size_t k = (hole + 1) & mask_; slots_[k].entry != kEmpty; k = (k + 1) & mask_) {
        const std::size_t home = slots_[k].hash & mask_;
        // Stays when its home lies cyclically in (hole, k].
        const bool stays = hole <= k ? (hole < home && home <= k) : (hole < home || home <= k);
        if (stays) continue;
        slots_[hole] = slots_[k];
        hole = k;
    }
    slots_[hole] = Slot{};
    // The string's memory is released now, and the number waits on free_ for reuse.
    e->first = std::string();
    e->second = Entry{};
    free_.push_back(e->self);
    e->self = kEmpty;
    --live_;
}

// ---- items and the index of strings ----------------------------------------

void TN_StringList::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

// `uses` counts the nodes that point at this entry.
TN_StringList::EntryRef* TN_StringList::acquire(std::string_view s)
{
    EntryRef* e = entries_.findOrAdd(s);
    ++e->second.uses;
    return e;
}

// The entry leaves the table when its last node lets go of it.
void TN_StringList::release(EntryRef* e)
{
    if (--e->second.uses == 0) entries_.erase(e);
}

// Makes the sort key the first time it is asked for and caches it in the entry, even through a
// const list.
const std::string& TN_StringList::keyOf(EntryRef& e) const
{
    if (!e.second.hasKey) {
        foundation::collationKey(e.first, e.second.key);
        e.second.hasKey = true;
    }
    return e.second.key;
}

// Packs the key's first eight bytes big-endian, padding with zero bytes, so that integer order
// follows byte order. For example, the key bytes 41 42 give 0x4142000000000000.
std::uint64_t TN_StringList::prefixOf(std::string_view key)
{
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return prefix;
}

// Compares item `index` with the probe (prefix, key, s): first by prefix, then by the full key,
// then by the raw bytes. The result has the same sign as a full-key comparison. The node's prefix
// is cached the first time.
int TN_StringList::compareAt(int index, std::uint64_t prefix, std::string_view key, std::string_view s) const
{
    Node& n = *nodes_[index];
    if (!n.hasPrefix) {
        n.keyPrefix = prefixOf(keyOf(*n.entry));
        n.hasPrefix = true;
    }
    if (n.keyPrefix != prefix) return n.keyPrefix < prefix ? -1 : 1;
    const int c = std::string_view(keyOf(*n.entry)).compare(key);
    return c != 0 ? c : std::string_view(n.entry->first).compare(s);
}

// Freed nodes are reused before the pool grows.
TN_StringList::Node* TN_StringList::newNode(EntryRef* e, ItemRecord record)
{
    if (free_.empty()) return &pool_.emplace_back(Node{e, std::move(record)});
    Node* n = free_.back();
    free_.pop_back();
    *n = Node{e, std::move(record)};
    return n;
}

// Inserts a node using `s` at `index`. Appending to a list whose first positions are valid keeps
// them valid. The new item is recorded only if its string has no earlier place (`first < 0`).
int TN_StringList::insertNode(int index, std::string_view s, ItemRecord record)
{
    EntryRef* e = acquire(s);
    nodes_.insert(nodes_.begin() + index, newNode(e, std::move(record)));
    if (index == Count() - 1 && indexValid_) {
        if (e->second.first < 0) e->second.first = index;
    } else {
        indexChanged();
    }
    return index;
}

// The record is reset so the freed node no longer holds its values.
void TN_StringList::eraseNode(int index)
{
    Node* n = nodes_[index];
    release(n->entry);
    nodes_.erase(nodes_.begin() + index);
    n->record = std::monostate{};
    free_.push_back(n);
}

void TN_StringList::indexChanged()
{
    indexValid_ = false;
    staleLookups_ = 0;
}

// `step` is 1 for a forward walk and -1 for a backward one.
void TN_StringList::fetchAhead(std::size_t i, std::ptrdiff_t step) const
{
    // The node eight items on comes in while the one four items on gives
    // its entry: a walk over a long list reads both at once.
    const auto at = [&](std::ptrdiff_t k) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + k * step);
    };
    if (const std::size_t far = at(8); far < nodes_.size()) __builtin_prefetch(nodes_[far]);
    if (const std::size_t near = at(4); near < nodes_.size()) __builtin_prefetch(nodes_[near]->entry);
}

// Walks from the end so that the lowest index of each string is written last. If "a" stands at 1
// and at 4, `first` is set to 4 and then to 1.
void TN_StringList::rebuildIndex()
{
    for (int i = Count() - 1; i >= 0; --i) {
        fetchAhead(static_cast<std::size_t>(i), -1);
        nodes_[i]->entry->second.first = i;
    }
    indexValid_ = true;
    staleLookups_ = 0;
}

// ---- the string list -------------------------------------------------------

const std::string& TN_StringList::Strings(int index) const
{
    checkIndex(index);
    return nodes_[index]->entry->first;
}

void TN_StringList::SetString(int index, std::string_view s)
{
    checkIndex(index);
    // Changing a string could break a sorted list's order, so this is refused.
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    Node& n = *nodes_[index];
    EntryRef* old = n.entry;
    // The new entry is acquired before the old one is released. Setting the same string again
    // therefore never drops its use count to zero and frees it.
    n.entry = acquire(s);
    // The cached prefix belonged to the old string's key.
    n.hasPrefix = false;
    release(old);
    indexChanged();
}

const ItemRecord& TN_StringList::Objects(int index) const
{
    checkIndex(index);
    return nodes_[index]->record;
}

void TN_StringList::SetObject(int index, ItemRecord record)
{
    checkIndex(index);
    nodes_[index]->record = std::move(record);
}

int TN_StringList::Add(std::string_view s) { return AddObject(s, std::monostate{}); }

// For a sorted list, Find gives the insertion place. With dupIgnore an existing equal string's
// index is returned without adding; with dupError it throws. With dupAccept the new item goes
// before the equal ones, because findKeyed then returns the lowest place. An unsorted list
// appends.
int TN_StringList::AddObject(std::string_view s, ItemRecord record)
{
    int index = Count();
    if (sorted_ && Find(s, index)) {
        if (duplicates_ == TDuplicates::dupIgnore) return index;
        if (duplicates_ == TDuplicates::dupError) throw EStringListError("String list does not allow duplicates");
    }
    return insertNode(index, s, std::move(record));
}

void TN_StringList::Insert(int index, std::string_view s) { InsertObject(index, s, std::monostate{}); }

void TN_StringList::InsertObject(int index, std::string_view s, ItemRecord record)
{
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    // `index` may equal Count(), which appends.
    if (index < 0 || index > Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    insertNode(index, s, std::move(record));
}

void TN_StringList::Delete(int index)
{
    checkIndex(index);
    eraseNode(index);
    // Removing the last item leaves every other item's place unchanged, so the first positions
    // stay valid.
    if (index != Count()) indexChanged();
}

void TN_StringList::Clear()
{
    nodes_.clear();
    pool_.clear();
    free_.clear();
    entries_.clear();
    // An empty list's first positions are trivially valid.
    indexValid_ = true;
    staleLookups_ = 0;
}

void TN_StringList::Exchange(int a, int b)
{
    checkIndex(a);
    checkIndex(b);
    std::swap(nodes_[a], nodes_[b]);
    indexChanged();
}

void TN_StringList::Move(int from, int to)
{
    checkIndex(from);
    checkIndex(to);
    Node* node = nodes_[from];
    nodes_.erase(nodes_.begin() + from);
    // `to` is the item's place after the move, counted once it has been taken out.
    nodes_.insert(nodes_.begin() + to, node);
    indexChanged();
}

void TN_StringList::AddStrings(const std::vector<std::string>& lines)
{
    for (const auto& line : lines) Add(line);
}

void TN_StringList::AddObjects(std::vector<std::pair<std::string_view, ItemRecord>> items)
{
    AddObjects(items.size(), [&](std::size_t i, ItemRecord& record) {
        record = std::move(items[i].second);
        return items[i].first;
    });
}

// Appends `count` items in batches of 16. Every callback of a batch is called, and its hash made,
// before any item of it is added. The string_views returned must stay valid until their batch has
// been added. A sorted list adds each item through AddObject instead.
void TN_StringList::AddObjects(std::size_t count, const std::function<std::string_view(std::size_t, ItemRecord&)>& item)
{
    nodes_.reserve(nodes_.size() + count);
    entries_.reserve(entries_.size() + count);
    // At the end of an unsorted list: one look into the index per item, the
    // slots of a few items fetched before the first of them is looked at.
    constexpr std::size_t kBatch = 16;
    std::string_view strings[kBatch];
    ItemRecord records[kBatch];
    std::uint32_t hashes[kBatch];
    for (std::size_t begin = 0; begin < count; begin += kBatch) {
        const std::size_t end = std::min(count, begin + kBatch);
        for (std::size_t i = begin; i < end; ++i) {
            ItemRecord& record = records[i - begin];
            record = std::monostate{};
            strings[i - begin] = item(i, record);
            if (sorted_) continue;
            hashes[i - begin] = EntryTable::hashOf(strings[i - begin]);
            // The home slot of each string is fetched ahead of its lookup in the second pass.
            entries_.prefetch(hashes[i - begin]);
        }
        for (std::size_t i = begin; i < end; ++i) {
            const std::string_view s = strings[i - begin];
            if (sorted_) {
                AddObject(s, std::move(records[i - begin]));
                continue;
            }
            EntryRef* e = entries_.findOrAdd(s, hashes[i - begin]);
            ++e->second.uses;
            // Count() before the push_back is the new item's index. It becomes the string's first
            // place only if the string had none.
            if (indexValid_ && e->second.first < 0) e->second.first = Count();
            nodes_.push_back(newNode(e, std::move(records[i - begin])));
        }
    }
}

// Gives every entry without a key its sort key. A key is copied from `known` when that list holds
// the same string with a key already made. The rest are made on up to `threads` threads.
void TN_StringList::MakeKeys(int threads, const TN_StringList* known)
{
    std::vector<EntryRef*> missing;
    entries_.forEach([&](EntryRef& e) {
        if (e.second.hasKey) return;
        if (known && known != this) {
            const EntryRef* other = known->entries_.find(e.first, e.hash);
            if (other && other->second.hasKey) {
                e.second.key = other->second.key;
                e.second.hasKey = true;
                return;
            }
        }
        missing.push_back(&e);
    });
    foundation::collationKeys(
        missing.size(), threads, [&](std::size_t i) -> std::string_view { return missing[i]->first; },
        [&](std::size_t i) -> std::string& { return missing[i]->second.key; });
    // The flags are set only after every thread has finished writing keys.
    for (EntryRef* e : missing) e->second.hasKey = true;
}

// Copies the source's flags, strings and records in the source's order. insertNode makes no
// duplicate or order checks.
void TN_StringList::Assign(const TN_StringList& source)
{
    if (&source == this) return;
    Clear();
    sorted_ = source.sorted_;
    duplicates_ = source.duplicates_;
    nodes_.reserve(source.nodes_.size());
    for (const Node* n : source.nodes_) insertNode(Count(), n->entry->first, n->record);
}

void TN_StringList::SetSorted(bool sorted)
{
    if (sorted == sorted_) return;
    // Sort returns at once when sorted_ is already set, so it runs before the flag changes.
    if (sorted) Sort(); // (which leaves the index of first places valid)
    sorted_ = sorted;
}

// Returns the first place of `s`, or -1 when it is not in the list.
int TN_StringList::IndexOf(std::string_view s) const
{
    EntryRef* const it = entries_.find(s);
    if (!it) return -1;
    if (sorted_) {
        // No two items alike: the item's place, kept since the list was
        // sorted or last appended to, is the one a bisection would find.
        if (indexValid_ && entries_.size() == nodes_.size()) return it->second.first;
        int index = -1;
        // Otherwise the list is bisected with the cached key. That returns the lowest equal place
        // under dupAccept, and some equal place under the other rules.
        return findKeyed(s, keyOf(*it), index) ? index : -1;
    }
    if (indexValid_) return it->second.first;
    // Just after a change a few lookups scan the list; when lookups go on, the
    // index of first positions is rebuilt once.
    const EntryRef* wanted = it;
    // The first eight lookups after a change scan the list. The ninth rebuilds the first
    // positions, walking backwards so each string keeps its lowest place.
    if (++staleLookups_ <= 8) {
        for (int i = 0; i < Count(); ++i)
            if (nodes_[i]->entry == wanted) return i;
        return -1;
    }
    for (int i = Count() - 1; i >= 0; --i) nodes_[i]->entry->second.first = i;
    indexValid_ = true;
    return it->second.first;
}

// For each item here, gives the first place of its string in `other`, or -1.
std::vector<int> TN_StringList::IndexesIn(const TN_StringList& other, int threads) const
{
    std::vector<int> out(nodes_.size(), -1);
    // Reading other's cached places changes nothing, which lets threads share them. Otherwise each
    // item goes through other.IndexOf, which may rebuild other's index.
    const bool readOnly = other.indexValid_ && (!other.sorted_ || other.entries_.size() == other.nodes_.size());
    if (!readOnly) {
        for (std::size_t i = 0; i < nodes_.size(); ++i) out[i] = other.IndexOf(nodes_[i]->entry->first);
        return out;
    }
    // Taken when other's distinct strings are fewer than an eighth of the items here, and this
    // list's places are valid and distinct. For example, 100 strings against 1000 items gives 800
    // < 1000, so the 100 are looked up here.
    if (other.entries_.size() * 8 < nodes_.size() && indexValid_ && entries_.size() == nodes_.size()) {
        // A short other list (the keywords beside all the words): each of
        // its strings is looked up here instead.
        other.entries_.forEach([&](const EntryRef& e) {
            if (const EntryRef* mine = entries_.find(e.first, e.hash); mine && mine->second.first >= 0)
                out[static_cast<std::size_t>(mine->second.first)] = e.second.first;
        });
        return out;
    }
    // The strings' hashes are the ones the entries keep; each batch's slots
    // are fetched before they are read.
    const std::size_t parts =
        std::clamp<std::size_t>(nodes_.size() / 8192, 1, static_cast<std::size_t>(std::max(threads, 1)));
    platform::onRanges(nodes_.size(), static_cast<int>(parts), [&](std::size_t from, std::size_t to) {
        constexpr std::size_t kBatch = 32;
        for (std::size_t begin = from; begin < to; begin += kBatch) {
            const std::size_t end = std::min(to, begin + kBatch);
            for (std::size_t i = begin; i < end; ++i) other.entries_.prefetch(nodes_[i]->entry->hash);
            for (std::size_t i = begin; i < end; ++i) {
                const EntryRef& e = *nodes_[i]->entry;
                if (const EntryRef* found = other.entries_.find(e.first, e.hash)) out[i] = found->second.first;
            }
        }
    });
    return out;
}

// The result means something only for a list in collation order. A string already in the table
// reuses its cached key; any other string gets a key made for this search.
bool TN_StringList::Find(std::string_view s, int& index) const
{
    if (EntryRef* it = entries_.find(s)) return findKeyed(s, keyOf(*it), index);
    return findKeyed(s, collationKey(s), index);
}

// Bisection for the lowest place whose item is not below `s`. Under dupIgnore or dupError the
// search stops at the first equal item it meets, and `index` is that item. `index` is where `s`
// would be inserted when it is absent.
bool TN_StringList::findKeyed(std::string_view s, const std::string& key, int& index) const
{
    const std::uint64_t prefix = prefixOf(key);
    bool found = false;
    int lo = 0;
    int hi = Count() - 1;
    while (lo <= hi) {
        const int i = lo + (hi - lo) / 2;
        const int c = compareAt(i, prefix, key, s);
        if (c < 0) {
            lo = i + 1;
        } else {
            hi = i - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != TDuplicates::dupAccept) lo = i;
            }
        }
    }
    index = lo;
    return found;
}

// Every entry in the range must already have its key, because the pivot's key is read directly.
// Sort makes all keys before calling this.
void TN_StringList::quickSort(int lo, int hi)
{
    // Hoare partition around a copy of the middle item; the smaller part is
    // sorted by recursion, the larger one in the loop.
    while (lo < hi) {
        const EntryRef& pivot = *nodes_[lo + (hi - lo) / 2]->entry;
        const std::string key = pivot.second.key;
        const std::string text = pivot.first;
        const std::uint64_t prefix = prefixOf(key);
        int i = lo;
        int j = hi;
        do {
            while (compareAt(i, prefix, key, text) < 0) ++i;
            while (compareAt(j, prefix, key, text) > 0) --j;
            if (i <= j) {
                std::swap(nodes_[i], nodes_[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Sorting the smaller part by recursion keeps the depth at about log2 of the range's
        // length.
        if (j - lo < hi - i) {
            quickSort(lo, j);
            lo = i;
        } else {
            quickSort(i, hi);
            hi = j;
        }
    }
}

// Sorts by collation order. It does nothing when sorted_ is already set, because such a list is
// kept in that order.
void TN_StringList::Sort()
{
    if (sorted_ || Count() < 2) return;
    const bool distinct = entries_.size() == nodes_.size();
    // No two items alike: the order is the one the quicksort gives, found
    // over a compact array of key prefixes.
    struct Row {
        std::uint64_t prefix;
        std::string_view key;
        Node* node;
    };
    std::vector<Row> rows;
    if (distinct) rows.reserve(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        fetchAhead(i, 1);
        Node* n = nodes_[i];
        // Every item's key and prefix are made here, which quickSort relies on.
        n->keyPrefix = prefixOf(keyOf(*n->entry));
        n->hasPrefix = true;
        if (distinct) rows.push_back({n->keyPrefix, n->entry->second.key, n});
    }
    if (!distinct) {
        // With repeated strings, the in-place quicksort runs, and the first positions are then
        // rebuilt from the new order.
        quickSort(0, Count() - 1);
        rebuildIndex();
        return;
    }
    // Uses the same three-step order as compareAt: prefix, full key, then bytes.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (const int c = a.key.compare(b.key); c != 0) return c < 0;
        return a.node->entry->first < b.node->entry->first;
    });
    // Each string stands once: its item's place is its first.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i + 8 < rows.size()) __builtin_prefetch(rows[i + 8].node);
        if (i + 4 < rows.size()) __builtin_prefetch(rows[i + 4].node->entry);
        nodes_[i] = rows[i].node;
        rows[i].node->entry->second.first = static_cast<int>(i);
    }
    indexValid_ = true;
    staleLookups_ = 0;
}

std::vector<std::string> TN_StringList::Lines() const
{
    std::vector<std::string> lines;
    lines.reserve(nodes_.size());
    for (const auto& n : nodes_) lines.push_back(n->entry->first);
    return lines;
}

// Joins the strings with CRLF line ends.
std::string TN_StringList::Text() const { return platform::text::joinLinesCrLf(Lines()); }

void TN_StringList::SetText(std::string_view text)
{
    // Each line goes through Add, so a sorted list applies its duplicates rule.
    Clear();
    AddStrings(platform::text::splitLines(text));
}

bool TN_StringList::LoadFromFile(const std::filesystem::path& file)
{
    const auto text = platform::text::readTextFile(file);
    // When the file cannot be read, false is returned and the list is left as it was.
    if (!text) return false;
    SetText(*text);
    return true;
}

bool TN_StringList::SaveToFile(const std::filesystem::path& file) const
{
    return platform::files::writeFileAtomic(file, Text()).ok;
}

// ---- the word list ---------------------------------------------------------

double* TN_StringList::columns(Node& n, int& count)
{
    if (std::holds_alternative<std::monostate>(n.record)) n.record = ItemValues{};
    if (auto* v = std::get_if<ItemValues>(&n.record)) {
        count = 6;
        return v->Field.data();
    }
    auto& t = std::get<ItemTypeS>(n.record);
    count = 4;
    return t.Field.data();
}

void TN_StringList::AddList(const TN_StringList& source)
{
    // Adding a list to itself goes through a copy. AddObject would otherwise change nodes_ while
    // it is being walked.
    if (&source == this) {
        std::vector<std::pair<std::string, ItemRecord>> copy;
        for (const Node* n : nodes_) copy.emplace_back(n->entry->first, n->record);
        for (auto& [s, r] : copy) AddObject(s, std::move(r));
        return;
    }
    for (const Node* n : source.nodes_) AddObject(n->entry->first, n->record);
}

void TN_StringList::ReAddWithRecords()
{
    // In a sorted dupIgnore list, re-adding a string would only find it again, so the records are
    // reset in place.
    if (sorted_ && duplicates_ == TDuplicates::dupIgnore) {
        for (auto& n : nodes_) n->record = ItemValues{};
        return;
    }
    // Works from a copy of the strings taken before any item is added.
    for (const auto& s : Lines()) AddObject(s, ItemValues{});
}

// Counts one occurrence of `word`, adding it first if absent. Column 0 sums the weights. Column 2
// keeps the last case number. Column 1 rises when the case number differs from the last one, or is
// 0: calls with 5, 5 and 7 raise it on the first 5 only if the stored number differed, not on the
// second 5, and again on the 7.
int TN_StringList::AddWordCount(std::string_view word, int caseNo, double weight)
{
    int index = IndexOf(word);
    int count = 0;
    if (index < 0) {
        index = AddObject(word, ItemValues{});
        // Column 3 of a new word gets the list's size after the add.
        columns(*nodes_[index], count)[3] = Count();
    }
    double* col = columns(*nodes_[index], count);
    col[0] += weight;
    if (caseNo != col[2] || caseNo == 0) col[1] += 1;
    col[2] = caseNo;
    return index;
}

// Adds the word with its record filled directly, without looking it up first. Column 3 gets the
// size before the add.
void TN_StringList::AppendWord(std::string_view word, int caseNo, double value)
{
    ItemValues v;
    v.Field[0] = value;
    v.Field[1] = 1;
    v.Field[2] = caseNo;
    v.Field[3] = Count();
    AddObject(word, v);
}

void TN_StringList::CountAt(int index, int caseNo, double weight)
{
    checkIndex(index);
    int count = 0;
    double* col = columns(*nodes_[index], count);
    col[0] += weight;
    // Unlike AddWordCount, case number 0 counts only when it differs from the last.
    if (caseNo != col[2]) col[1] += 1;
    col[2] = caseNo;
}

double TN_StringList::GetField(int index, int field) const
{
    // Fields are numbered from 1. A negative index, a field outside the record's columns, or an
    // empty record gives 0.
    if (index < 0) return 0;
    checkIndex(index);
    const ItemRecord& r = nodes_[index]->record;
    if (const auto* v = std::get_if<ItemValues>(&r)) return field >= 1 && field <= 6 ? v->Field[field - 1] : 0;
    if (const auto* t = std::get_if<ItemTypeS>(&r)) return field >= 1 && field <= 4 ? t->Field[field - 1] : 0;
    return 0;
}

void TN_StringList::SetField(int index, int field, double value)
{
    checkIndex(index);
    // A field of ItemTypeS above 4 is ignored, and an empty record becomes an ItemValues first.
    if (field < 1 || field > 6) return;
    int count = 0;
    double* col = columns(*nodes_[index], count);
    if (field <= count) col[field - 1] = value;
}

// Stable sort by a field's value, ascending or descending. NaN values go last either way. Equal
// values are then ordered by collation key, then by bytes. With `byEnding`, the key and text are
// those of the reversed string, so words with the same ending sort together.
void TN_StringList::sortByKeys(int field, bool ascending, bool byEnding)
{
    if (field < 1 || field > 6) return;
    // The result is no longer in collation order, so the list stops counting as sorted.
    sorted_ = false;
    struct Row {
        double value;
        std::string key;
        std::string text;
        Node* node;
    };
    std::vector<Row> rows;
    rows.reserve(nodes_.size());
    for (int i = 0; i < Count(); ++i) {
        Row r{GetField(i, field), {}, {}, nodes_[i]};
        const std::string& s = r.node->entry->first;
        r.text = byEnding ? foundation::reverseCharacters(s) : s;
        r.key = byEnding ? collationKey(r.text) : keyOf(*r.node->entry);
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(), [ascending](const Row& a, const Row& b) {
        const bool aNan = std::isnan(a.value);
        const bool bNan = std::isnan(b.value);
        if (aNan != bNan) return bNan;
        if (!aNan && a.value != b.value) return ascending ? a.value < b.value : a.value > b.value;
        if (const int c = a.key.compare(b.key); c != 0) return c < 0;
        return a.text < b.text;
    });
    for (std::size_t i = 0; i < rows.size(); ++i) nodes_[i] = rows[i].node;
    indexChanged();
}

void TN_StringList::SortByField(int field, bool ascending) { sortByKeys(field, ascending, false); }

void TN_StringList::SortByFieldThenEnding(int field, bool ascending) { sortByKeys(field, ascending, true); }

const std::string& TN_StringList::GetItemText(int index) const
{
    static const std::string none;
    // A negative index, or a record that is not ItemTypeS, gives an empty string.
    if (index < 0) return none;
    checkIndex(index);
    const auto* t = std::get_if<ItemTypeS>(&nodes_[index]->record);
    return t ? t->Text : none;
}

void TN_StringList::SetItemText(int index, std::string_view text)
{
    checkIndex(index);
    ItemRecord& r = nodes_[index]->record;
    // Only an empty record takes the text; a record already set is left as it is.
    if (std::holds_alternative<std::monostate>(r)) r = ItemTypeS{{}, std::string(text)};
}

int TN_StringList::IndexOfItemText(std::string_view text) const
{
    for (int i = 0; i < Count(); ++i)
        if (const auto* t = std::get_if<ItemTypeS>(&nodes_[i]->record); t && t->Text == text) return i;
    return -1;
}

void TN_StringList::LoadFromTextFile(const std::filesystem::path& file)
{
    ClearRecords();
    // When the file cannot be read, nothing is added.
    if (const auto text = platform::text::readTextFile(file)) AddStrings(platform::text::splitLines(*text));
}
