#pragma once
// The distinct words (and category names) of a counting run, numbered from 0
// in the order they were first met. A word is found by hashing; its place in
// the program's word order (foundation::compareWords) comes from its
// collation key, worked out once per word when an order is first asked for.

#include "engine/StringIndex.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class WordTable {
public:
    // The number of `word`, adding it when new.
    std::uint32_t intern(std::string_view word);
    // The number of `word`, or -1.
    std::int64_t find(std::string_view word) const;
    std::string_view text(std::uint32_t id) const
    {
        return std::string_view(chars_).substr(offsets_[id], offsets_[id + 1] - offsets_[id]);
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(offsets_.size() - 1); }
    void clear();

    // compareWords(text(a), text(b)): <0, 0 or >0.
    int compare(std::uint32_t a, std::uint32_t b) const;
    // Whether the two words weigh the same at the collation's first level
    // (they differ at most in accents or letter case).
    bool samePrimary(std::uint32_t a, std::uint32_t b) const;

    // The word order of some words, by word number: `rank` their places in
    // it, `group` the same number for neighbours that weigh the same at the
    // collation's first level. Words not asked for are left 0.
    struct Order {
        std::vector<std::uint32_t> rank;
        std::vector<std::uint32_t> group;
    };
    Order order(std::vector<std::uint32_t> ids) const;

private:
    struct OrderKey {
        std::uint64_t prefix = 0; // the first eight key bytes, big-endian
        std::uint32_t offset = 0; // in keyChars_
        std::uint32_t length = 0;
        std::uint32_t primary = 0; // bytes of the first level
        bool known = false;
    };
    const OrderKey& key(std::uint32_t id) const;
    // The keys of those of `ids` that have none yet, on several threads when
    // they are many.
    void makeKeys(const std::vector<std::uint32_t>& ids) const;
    void setKey(OrderKey& k, std::string_view bytes) const;
    std::string_view keyBytes(const OrderKey& k) const
    {
        return std::string_view(keyChars_).substr(k.offset, k.length);
    }

    StringIndex index_;
    std::string chars_;
    std::vector<std::uint32_t> offsets_{0};
    mutable std::vector<OrderKey> keys_;
    mutable std::string keyChars_;
};

} // namespace engine
