/*
 * Interns words into one character buffer, giving each distinct text an id in order of first
 * appearance. Collation sort keys are made lazily in const methods into mutable caches, singly in
 * key or in bulk in makeKeys. Each key keeps its first eight bytes as an integer and the length of
 * its primary level. order calls makeKeys, sorts the given ids by these keys, and returns each
 * word's rank and its group of equal primary level.
 */
#include "engine/WordTable.h"

#include "foundation/WordList.h"
#include "platform/Cores.h"

#include <algorithm>
#include <cstring>

namespace engine {

std::uint32_t WordTable::intern(std::string_view word)
{
    const int next = static_cast<int>(size());
    const int id = index_.insert(word, next);
    // insert returns the stored id, or the offered new one for an unseen word; only then is the
    // text appended and its end offset pushed after the 0 that clear leaves first.
    if (id == next) {
        chars_.append(word);
        offsets_.push_back(static_cast<std::uint32_t>(chars_.size()));
    }
    return static_cast<std::uint32_t>(id);
}

std::int64_t WordTable::find(std::string_view word) const { return index_.find(word); }

void WordTable::clear()
{
    index_.clear();
    chars_.clear();
    offsets_.assign(1, 0);
    keys_.clear();
    keyChars_.clear();
}

const WordTable::OrderKey& WordTable::key(std::uint32_t id) const
{
    // The cache grows to the whole table on demand, and each key is made at most once.
    if (keys_.size() <= id) keys_.resize(size());
    OrderKey& k = keys_[id];
    if (k.known) return k;
    setKey(k, foundation::collationKey(text(id)));
    return k;
}

void WordTable::makeKeys(const std::vector<std::uint32_t>& ids) const
{
    if (keys_.size() < size()) keys_.resize(size());
    std::vector<std::uint32_t> missing;
    for (const std::uint32_t id : ids)
        if (!keys_[id].known) missing.push_back(id);
    // A few thousand are made in a blink on this thread, as key() is asked.
    if (missing.size() < 2 * 8192) return;
    std::vector<std::string> made(missing.size());
    foundation::collationKeys(
        missing.size(), platform::availableCores(), [&](std::size_t i) { return text(missing[i]); },
        [&](std::size_t i) -> std::string& { return made[i]; });
    for (std::size_t i = 0; i < missing.size(); ++i) setKey(keys_[missing[i]], made[i]);
}

void WordTable::setKey(OrderKey& k, std::string_view bytes) const
{
    k.offset = static_cast<std::uint32_t>(keyChars_.size());
    k.length = static_cast<std::uint32_t>(bytes.size());
    keyChars_.append(bytes);
    // The levels of a sort key are parted by the byte 01, which no weight uses.
    const std::size_t level = bytes.find('\x01');
    k.primary = static_cast<std::uint32_t>(level == std::string::npos ? bytes.size() : level);
    // The first eight key bytes are packed high byte first and zero-padded. Comparing them as
    // integers therefore agrees with byte comparison: bytes 41 42 give 0x4142000000000000.
    for (std::size_t i = 0; i < 8; ++i)
        k.prefix = k.prefix << 8 | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    k.known = true;
}

int WordTable::compare(std::uint32_t a, std::uint32_t b) const
{
    if (a == b) return 0;
    const OrderKey& ka = key(a);
    const OrderKey& kb = key(b);
    if (ka.prefix != kb.prefix) return ka.prefix < kb.prefix ? -1 : 1;
    if (const int c = keyBytes(ka).compare(keyBytes(kb)); c != 0) return c < 0 ? -1 : 1;
    // When the collation keys are equal, the word texts decide, so two distinct ids never compare
    // equal.
    const int c = text(a).compare(text(b));
    return (c > 0) - (c < 0);
}

bool WordTable::samePrimary(std::uint32_t a, std::uint32_t b) const
{
    if (a == b) return true;
    const OrderKey& ka = key(a);
    const OrderKey& kb = key(b);
    // The primary levels are equal only when they have the same length and the same bytes.
    return ka.primary == kb.primary &&
           std::memcmp(keyChars_.data() + ka.offset, keyChars_.data() + kb.offset, ka.primary) == 0;
}

WordTable::Order WordTable::order(std::vector<std::uint32_t> ids) const
{
    makeKeys(ids);
    // Sorted by the first eight key bytes kept beside each word (most words
    // differ there), the rest of the keys only where those are the same.
    struct Item {
        std::uint64_t prefix;
        std::uint32_t id;
    };
    std::vector<Item> items;
    items.reserve(ids.size());
    for (const std::uint32_t id : ids) items.push_back({key(id).prefix, id});
    std::sort(items.begin(), items.end(), [this](const Item& a, const Item& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return compare(a.id, b.id) < 0;
    });
    for (std::size_t i = 0; i < items.size(); ++i) ids[i] = items[i].id;
    Order o;
    o.rank.assign(size(), 0);
    // rank and group cover the whole table; ids not passed in keep 0.
    o.group.assign(size(), 0);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // A new group starts where neighbours differ at the primary level. Sorted ids x, y, z
        // where only x and y share primary bytes get ranks 0, 1, 2 and groups 0, 0, 1.
        if (i > 0 && !samePrimary(ids[i - 1], ids[i])) ++group;
        o.rank[ids[i]] = static_cast<std::uint32_t>(i);
        o.group[ids[i]] = group;
    }
    return o;
}

} // namespace engine
