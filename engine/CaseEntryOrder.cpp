#include "engine/CaseData.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

namespace {

// The decimal text of two numbers compared as text, as the tab fields of the
// item texts are.
int compareAsText(std::uint32_t a, std::uint32_t b)
{
    if (a == b) return 0;
    char x[16], y[16];
    const auto ex = std::to_chars(x, x + sizeof x, a).ptr;
    const auto ey = std::to_chars(y, y + sizeof y, b).ptr;
    const int c = std::string_view(x, static_cast<std::size_t>(ex - x))
                      .compare(std::string_view(y, static_cast<std::size_t>(ey - y)));
    return (c > 0) - (c < 0);
}

// The tab fields after the case key: the text field number, then the unit.
int compareSuffix(const CaseEntry& a, const CaseEntry& b)
{
    if (const int c = compareAsText(a.field, b.field); c != 0) return c;
    return compareAsText(a.unit, b.unit);
}

} // namespace

void sortCaseEntries(std::span<CaseEntry> entries, const WordTable::Order& order)
{
    // The item texts of a case differ only in their word and in the field and
    // unit numbers at their end; the record number and crosstab values
    // between them are the same. A tab weighs less than any character of a
    // word, and digits and tabs weigh differently at the collation's first
    // level, so: words that differ at that level are in word order whatever
    // follows them; words that weigh the same there are ordered by the
    // numbers at the end, and by the words only when those are equal too.
    const auto& group = order.group;
    const auto& rank = order.rank;
    const bool sameSuffix = std::all_of(entries.begin(), entries.end(), [&](const CaseEntry& e) {
        return e.field == entries.front().field && e.unit == entries.front().unit;
    });
    if (sameSuffix) { // the common case: the word order alone, on plain numbers
        // Buffers kept between calls: this runs once per case.
        thread_local std::vector<std::uint64_t> keys;
        thread_local std::vector<CaseEntry> sorted;
        keys.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) keys[i] = std::uint64_t(rank[entries[i].word]) << 32 | i;
        std::sort(keys.begin(), keys.end());
        sorted.resize(entries.size());
        for (std::size_t i = 0; i < keys.size(); ++i) sorted[i] = entries[keys[i] & 0xFFFFFFFFu];
        std::copy(sorted.begin(), sorted.end(), entries.begin());
        return;
    }
    std::sort(entries.begin(), entries.end(), [&](const CaseEntry& a, const CaseEntry& b) {
        if (group[a.word] != group[b.word]) return group[a.word] < group[b.word];
        if (const int c = compareSuffix(a, b); c != 0) return c < 0;
        return rank[a.word] < rank[b.word];
    });
}

void orderCaseEntries(std::span<CaseEntry> entries, std::span<const std::size_t> caseEnds,
                      const WordTable::Order& order, std::vector<std::uint32_t>& out)
{
    const auto& rank = order.rank;
    const auto bitsFor = [](std::uint64_t n) {
        unsigned bits = 0;
        while (n >> bits) ++bits;
        return bits;
    };
    // An item: (case, rank) above the entry's place in the batch. Ranks are
    // places among at most as many words as `rank` holds.
    constexpr unsigned kIndexBits = 24;
    const unsigned rankBits = std::max(1u, bitsFor(rank.size()));
    const unsigned caseBits = std::max(1u, bitsFor(caseEnds.size()));
    const bool together = entries.size() < (std::size_t{1} << kIndexBits) && kIndexBits + rankBits + caseBits <= 64;

    out.resize(entries.size());
    thread_local std::vector<std::uint64_t> items;
    thread_local std::vector<std::uint64_t> swap;
    items.clear();
    std::size_t begin = 0;
    for (std::size_t k = 0; k < caseEnds.size(); begin = caseEnds[k++]) {
        const std::span<CaseEntry> one = entries.subspan(begin, caseEnds[k] - begin);
        const bool sameSuffix = std::all_of(one.begin(), one.end(), [&](const CaseEntry& e) {
            return e.field == one.front().field && e.unit == one.front().unit;
        });
        if (!together || !sameSuffix) { // sorted where it stands
            sortCaseEntries(one, order);
            for (std::size_t i = begin; i < caseEnds[k]; ++i) out[i] = static_cast<std::uint32_t>(i);
            continue;
        }
        for (std::size_t i = begin; i < caseEnds[k]; ++i)
            items.push_back(((std::uint64_t{k} << rankBits | rank[entries[i].word]) << kIndexBits) | i);
    }
    if (items.empty()) return;

    // Least significant digit first, 9 bits a pass; each pass keeps the
    // order of equal digits, so equal keys stay in their given order.
    constexpr unsigned kDigit = 9;
    const unsigned keyEnd = kIndexBits + rankBits + caseBits;
    swap.resize(items.size());
    for (unsigned shift = kIndexBits; shift < keyEnd; shift += kDigit) {
        std::size_t counts[std::size_t{1} << kDigit] = {};
        const std::uint64_t mask = (std::uint64_t{1} << kDigit) - 1;
        for (const std::uint64_t v : items) ++counts[(v >> shift) & mask];
        std::size_t at = 0;
        for (std::size_t& c : counts) {
            const std::size_t n = c;
            c = at;
            at += n;
        }
        for (const std::uint64_t v : items) swap[counts[(v >> shift) & mask]++] = v;
        items.swap(swap);
    }
    // The cases sorted here stand in the batch order, so their entries take
    // the places of the same cases one after another.
    const std::uint64_t indexMask = (std::uint64_t{1} << kIndexBits) - 1;
    std::size_t from = 0;
    begin = 0;
    for (std::size_t k = 0; k < caseEnds.size() && from < items.size(); begin = caseEnds[k++]) {
        // A case is among the items when its first item is there.
        const std::size_t n = caseEnds[k] - begin;
        if (n == 0 || (items[from] >> (kIndexBits + rankBits)) != k) continue;
        for (std::size_t i = 0; i < n; ++i) out[begin + i] = static_cast<std::uint32_t>(items[from + i] & indexMask);
        from += n;
    }
}

void sortCaseEntries(std::span<CaseEntry> entries, std::span<const std::size_t> caseEnds, const WordTable::Order& order)
{
    thread_local std::vector<std::uint32_t> places;
    thread_local std::vector<CaseEntry> sorted;
    orderCaseEntries(entries, caseEnds, order, places);
    sorted.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) sorted[i] = entries[places[i]];
    std::copy(sorted.begin(), sorted.end(), entries.begin());
}

} // namespace engine
