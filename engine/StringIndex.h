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
        std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ s.size();
        const char* p = s.data();
        std::size_t n = s.size();
        while (n >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
            h ^= h >> 32;
            p += 8;
            n -= 8;
        }
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
        return h ^ (h >> 29);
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
    int find(std::string_view key) const
    {
        if (count_ == 0) return -1;
        const std::uint64_t h = hash(key);
        std::size_t i = h & (slots_.size() - 1);
        while (slots_[i].length >= 0) {
            if (matches(slots_[i], h, key)) return slots_[i].value;
            i = (i + 1) & (slots_.size() - 1);
        }
        return -1;
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t offset = 0;
        std::int32_t length = -1; // -1: empty
        int value = 0;
    };

    bool matches(const Slot& s, std::uint64_t h, std::string_view key) const
    {
        return s.hash == static_cast<std::uint32_t>(h) && static_cast<std::size_t>(s.length) == key.size() &&
               std::memcmp(keys_.data() + s.offset, key.data(), key.size()) == 0;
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
