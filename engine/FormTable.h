#pragma once
// A hash table from strings to a small value, laid out for lookups made once
// per word of a text: a slot of 32 bytes holds the string's hash, its length,
// the value and, for strings of up to 8 bytes (most words), the string itself,
// so that finding a word mostly reads one cache line. Longer strings are kept
// in a separate buffer.

#include "engine/HugePages.h"
#include "engine/StringIndex.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

template <class Value>
class FormTable {
    static_assert(sizeof(Value) <= 16, "a value takes at most 16 bytes");

public:
    std::size_t size() const { return count_; }

    // The hash find() and add() take: short keys are hashed from their bytes
    // in one number, longer ones as StringIndex does.
    static std::uint64_t hashOf(std::string_view key)
    {
        if (key.size() > kInline || key.empty()) return StringIndex::hash(key);
        std::uint64_t h = (packed(key) ^ (key.size() * 0x9E3779B97F4A7C15ULL)) * 0xFF51AFD7ED558CCDULL;
        return h ^ (h >> 32);
    }

    // The value of `key`, or nullptr. The pointer stays valid until the next add.
    Value* find(std::string_view key, std::uint64_t hash)
    {
        if (slots_.empty() || key.empty()) return nullptr;
        const std::uint64_t inlineKey = key.size() <= kInline ? packed(key) : 0;
        const auto h = static_cast<std::uint32_t>(hash);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.length == 0) return nullptr;
            if (s.hash != h || s.length != key.size()) continue;
            if (key.size() <= kInline ? s.text == inlineKey
                                      : StringIndex::sameBytes(long_.data() + s.text, key.data(), key.size()))
                return &s.value;
        }
    }

    // Fetches the slot where a lookup of `hash` starts into the cache.
    void prefetch(std::uint64_t hash) const
    {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask_]);
    }

    // Adds `key` (not empty, not present) with `value`.
    Value& add(std::string_view key, std::uint64_t hash, const Value& value)
    {
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        Slot s;
        s.hash = static_cast<std::uint32_t>(hash);
        s.length = static_cast<std::uint32_t>(key.size());
        s.value = value;
        if (key.size() <= kInline) {
            s.text = packed(key);
        } else {
            s.text = long_.size();
            long_.append(key);
        }
        ++count_;
        return place(s).value;
    }

private:
    static constexpr std::size_t kInline = 8;
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t length = 0; // 0: empty
        Value value{};
        std::uint64_t text = 0;   // the bytes of a short key; the offset in long_ of a long one
    };

    // The bytes of a key of 1 to 8 bytes in a number, the rest zero; read in
    // two overlapping loads, never past the key.
    static std::uint64_t packed(std::string_view key)
    {
        const char* p = key.data();
        const std::size_t n = key.size();
        if (n >= 4) {
            std::uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + n - 4, 4);
            return lo | static_cast<std::uint64_t>(hi) << ((n - 4) * 8);
        }
        const auto b = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
        return b(0) | b(n / 2) << (n / 2 * 8) | b(n - 1) << ((n - 1) * 8);
    }

    Slot& place(const Slot& s)
    {
        std::size_t i = s.hash & mask_;
        while (slots_[i].length != 0) i = (i + 1) & mask_;
        return slots_[i] = s;
    }

    void grow()
    {
        Slots old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& s : old)
            if (s.length != 0) place(s);
    }

    using Slots = std::vector<Slot, HugePageAllocator<Slot>>;
    Slots slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    std::string long_;
};

} // namespace engine
