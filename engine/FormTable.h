#pragma once
// A hash table from strings to a small value, laid out for lookups made once
// per word of a text. A slot holds, for a string of up to 15 bytes (nearly
// every word), the string itself with its length in 16 bytes, then the value;
// finding a word compares two numbers and mostly reads one cache line, with
// no test that depends on the word's length. Longer strings are kept in a
// separate buffer.
//
// Where the caller knows that the bytes after a key may be read (the key
// stands inside a larger buffer), it passes the end of that buffer, and the
// key is taken in two loads; otherwise it is copied.

#include "engine/HugePages.h"
#include "engine/StringIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

template <class Value>
class FormTable {
    static_assert(sizeof(Value) <= 16, "a value takes at most 16 bytes");

public:
    // Never without slots, so that a lookup need not ask (and so never
    // moved from).
    FormTable() { grow(); }
    FormTable(const FormTable&) = delete;
    FormTable& operator=(const FormTable&) = delete;

    std::size_t size() const { return count_; }

    // The hash find() and add() take. `readableEnd`, when given, is where the
    // buffer holding the key ends: bytes up to there may be read.
    static std::uint64_t hashOf(std::string_view key, const char* readableEnd = nullptr)
    {
        if (key.empty() || key.size() > kInline) return StringIndex::hash(key);
        const Packed k = pack(key, readableEnd);
        return mix(k);
    }

    // A key taken once, for find(): for up to 15 bytes its bytes and length
    // as a slot holds them (hi is never 0 then), and its hash.
    struct Key {
        std::uint64_t lo;
        std::uint64_t hi; // 0: an empty or long key
        std::uint64_t hash;
    };
    static Key keyOf(std::string_view key, const char* readableEnd = nullptr)
    {
        if (key.size() - 1 >= kInline) return {0, 0, StringIndex::hash(key)}; // empty or long
        const Packed k = pack(key, readableEnd);
        return {k.lo, k.hi, mix(k)};
    }
    // The same for a key whose first sixteen bytes may be read, whatever its length.
    static Key keyOfPadded(std::string_view key) { return keyOf(key, key.data() + 16); }
    // The value of `key` taken by keyOf(), or nullptr.
    [[gnu::always_inline]] Value* find(std::string_view key, const Key& k)
    {
        if (k.hi == 0) [[unlikely]]
            return findLong(key, k.hash);
        for (std::size_t i = k.hash & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.hi == k.hi && s.lo == k.lo) return &s.value;
            if (s.hi == 0) return nullptr;
        }
    }

    // The value of `key`, or nullptr. The pointer stays valid until the next add.
    Value* find(std::string_view key, std::uint64_t hash, const char* readableEnd = nullptr)
    {
        if (key.empty()) return nullptr;
        if (key.size() <= kInline) {
            const Packed k = pack(key, readableEnd);
            return find(key, Key{k.lo, k.hi, hash});
        }
        const std::uint64_t mark = longMark(hash);
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.hi == mark && longKey(s) == key) return &s.value;
            if (s.hi == 0) return nullptr;
        }
    }

    // Fetches the slot where a lookup of `hash` starts into the cache.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

    // Adds `key` (not empty, not present) with `value`.
    Value& add(std::string_view key, std::uint64_t hash, const Value& value)
    {
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        Slot s;
        s.value = value;
        if (key.size() <= kInline) {
            const Packed k = pack(key, nullptr);
            s.lo = k.lo;
            s.hi = k.hi;
        } else {
            const auto length = static_cast<std::uint32_t>(key.size());
            s.lo = long_.size();
            s.hi = longMark(hash);
            long_.append(reinterpret_cast<const char*>(&length), sizeof length);
            long_.append(key);
        }
        ++count_;
        return place(s, hash).value;
    }

private:
    // The value of an empty or long key, or nullptr: kept out of the lookups
    // of short keys, which are nearly all.
    [[gnu::noinline]] Value* findLong(std::string_view key, std::uint64_t hash) { return find(key, hash); }

    static constexpr std::size_t kInline = 15;
    static constexpr std::uint64_t kLong = std::uint64_t{0xFF} << 56;

    // A key of 1 to 15 bytes: its bytes, zero after them, and its length in
    // the last byte (so never all zero, and never the long mark).
    struct Packed {
        std::uint64_t lo;
        std::uint64_t hi;
    };
    struct Slot {
        std::uint64_t lo = 0; // a long key: its place in long_
        std::uint64_t hi = 0; // 0: empty; a long key: kLong and the hash's upper bits
        Value value{};
    };

    static Packed pack(std::string_view key, const char* readableEnd)
    {
        const char* p = key.data();
        const std::size_t n = key.size();
#if defined(__SSE2__)
        // The sixteen bytes at the key, those past its end cleared by a mask
        // of n bytes taken from a run of ones followed by zeros.
        alignas(16) static constexpr unsigned char ones[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        __m128i v;
        if (readableEnd && readableEnd - p >= 16) {
            v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        } else {
            char bytes[16] = {};
            std::memcpy(bytes, p, n);
            v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        }
        v = _mm_and_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ones + 16 - n)));
        const auto lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
        const auto hi = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
        return {lo, hi | static_cast<std::uint64_t>(n) << 56};
#else
        std::uint64_t lo;
        std::uint64_t hi;
        if (readableEnd && readableEnd - p >= 16) {
            std::memcpy(&lo, p, 8);
            std::memcpy(&hi, p + 8, 8);
        } else {
            char bytes[16] = {};
            std::memcpy(bytes, p, n);
            std::memcpy(&lo, bytes, 8);
            std::memcpy(&hi, bytes + 8, 8);
        }
        static constexpr std::uint64_t keep[9] = {0,
                                                  0xFF,
                                                  0xFFFF,
                                                  0xFFFFFF,
                                                  0xFFFFFFFF,
                                                  0xFFFFFFFFFFULL,
                                                  0xFFFFFFFFFFFFULL,
                                                  0xFFFFFFFFFFFFFFULL,
                                                  ~std::uint64_t{0}};
        const std::size_t low = n < 8 ? n : 8;
        return {lo & keep[low], (hi & keep[n - low]) | static_cast<std::uint64_t>(n) << 56};
#endif
    }

    static std::uint64_t mix(const Packed& k)
    {
        // One 64 x 64 -> 128-bit product of the two halves, its halves
        // folded: every byte of the key, and its length, reaches the low
        // bits that choose the slot. (Keys that differ only past their
        // sixth byte once fell on the same slot, and lookups ran along long
        // runs of slots.)
        const unsigned __int128 m =
            static_cast<unsigned __int128>(k.lo ^ 0x9E3779B97F4A7C15ULL) * (k.hi ^ 0xFF51AFD7ED558CCDULL);
        return static_cast<std::uint64_t>(m) ^ static_cast<std::uint64_t>(m >> 64);
    }

    static std::uint64_t longMark(std::uint64_t hash) { return kLong | (hash >> 8); }

    std::string_view longKey(const Slot& s) const
    {
        std::uint32_t length;
        std::memcpy(&length, long_.data() + s.lo, sizeof length);
        return std::string_view(long_).substr(static_cast<std::size_t>(s.lo) + sizeof length, length);
    }

    std::uint64_t hashOfSlot(const Slot& s) const
    {
        return (s.hi >> 56) == 0xFF ? StringIndex::hash(longKey(s)) : mix({s.lo, s.hi});
    }

    Slot& place(const Slot& s, std::uint64_t hash)
    {
        std::size_t i = hash & mask_;
        while (slots_[i].hi != 0) i = (i + 1) & mask_;
        return slots_[i] = s;
    }

    void grow()
    {
        Slots old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& s : old)
            if (s.hi != 0) place(s, hashOfSlot(s));
    }

    using Slots = std::vector<Slot, HugePageAllocator<Slot>>;
    Slots slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    std::string long_; // each long key: its length (4 bytes) and its bytes
};

} // namespace engine
