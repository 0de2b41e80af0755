#pragma once
// A compact hash table from strings to integers for the lookups made once per
// word of the text: the keys live in one buffer, the slots in one array with
// linear probing, and a lookup by string_view allocates nothing.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class StringIndex {
public:
    static std::uint64_t hash(std::string_view s)
    {
        const char* p = s.data();
        const std::size_t n = s.size();
        std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ (n * 0xFF51AFD7ED558CCDULL);
        std::uint64_t w;
        if (n >= 8) {
            std::size_t i = 0;
            for (; i + 8 < n; i += 8) {
                w = load<std::uint64_t>(p + i);
                h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
                h ^= h >> 32;
            }
            w = load<std::uint64_t>(p + n - 8); // the last eight bytes, overlapping
        } else if (n >= 4) {
            w = load<std::uint32_t>(p) | (static_cast<std::uint64_t>(load<std::uint32_t>(p + n - 4)) << 32);
        } else if (n > 0) {
            w = static_cast<unsigned char>(p[0]) |
                (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
                (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
        } else {
            w = 0;
        }
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
        return h ^ (h >> 29);
    }

    // Equal bytes; words are short, so they are compared without a call.
    static bool sameBytes(const char* a, const char* b, std::size_t n)
    {
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8)
                if (load<std::uint64_t>(a + i) != load<std::uint64_t>(b + i)) return false;
            return load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
        }
        if (n >= 4)
            return load<std::uint32_t>(a) == load<std::uint32_t>(b) &&
                   load<std::uint32_t>(a + n - 4) == load<std::uint32_t>(b + n - 4);
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    void clear()
    {
        slots_.clear();
        keys_.clear();
        count_ = 0;
    }
    std::size_t size() const { return count_; }

    // Adds `key` with `value` unless it is present; returns the value stored.
    int insert(std::string_view key, int value)
    {
        // At most three quarters full: a miss still ends soon, and a table of
        // all the words of a large count takes half the memory it would at half full.
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        const std::uint64_t h = hash(key);
        std::size_t i = h & (slots_.size() - 1);
        while (slots_[i].length >= 0) {
            if (matches(slots_[i], h, key)) return slots_[i].value;
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = {static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(keys_.size()),
                     static_cast<std::int32_t>(key.size()), value};
        keys_.append(key);
        ++count_;
        return value;
    }

    // The value of `key`, or -1.
    int find(std::string_view key) const { return count_ == 0 ? -1 : find(key, hash(key)); }
    // The same with the key's hash computed before.
    int find(std::string_view key, std::uint64_t h) const
    {
        if (count_ == 0) return -1;
        std::size_t i = h & (slots_.size() - 1);
        while (slots_[i].length >= 0) {
            if (matches(slots_[i], h, key)) return slots_[i].value;
            i = (i + 1) & (slots_.size() - 1);
        }
        return -1;
    }

private:
    template <class T>
    static T load(const char* p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t offset = 0;
        std::int32_t length = -1; // -1: empty
        int value = 0;
    };

    bool matches(const Slot& s, std::uint64_t h, std::string_view key) const
    {
        return s.hash == static_cast<std::uint32_t>(h) && static_cast<std::size_t>(s.length) == key.size() &&
               sameBytes(keys_.data() + s.offset, key.data(), key.size());
    }

    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        for (const Slot& s : old) {
            if (s.length < 0) continue;
            std::size_t i = hash(std::string_view(keys_.data() + s.offset, s.length)) & (slots_.size() - 1);
            while (slots_[i].length >= 0) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    std::string keys_;
    std::size_t count_ = 0;
};

} // namespace engine
