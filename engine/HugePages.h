#pragma once
// An allocator for large arrays that are read at random, one element per
// word of a text: blocks of 2 MB and more are aligned to 2 MB and offered to
// the kernel for huge pages, so that the lookups do not wait on the address
// translation of a small page each.

#include <cstddef>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace engine {

template <class T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&)
    {
    }

    T* allocate(std::size_t n)
    {
        constexpr std::size_t huge = 2u << 20;
        const std::size_t bytes = n * sizeof(T);
        if (bytes < huge) {
            // On a cache line's boundary, so that an element laid out to fit
            // in one line stays in one.
            constexpr std::size_t line = alignof(T) > 64 ? alignof(T) : 64;
            if (void* p = std::aligned_alloc(line, bytes ? (bytes + line - 1) / line * line : line))
                return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        void* p = std::aligned_alloc(huge, (bytes + huge - 1) / huge * huge);
        if (!p) throw std::bad_alloc();
        madvise(p, bytes, MADV_HUGEPAGE); // a hint; without huge pages all still works
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const
    {
        return true;
    }
};

} // namespace engine
