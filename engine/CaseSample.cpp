/*
 * Draws pseudo-random skip counts from a seeded splitmix64 state, so a seed repeats its sequence;
 * clockSeed supplies a seed from the clock.
 */
#include "engine/CaseSample.h"

#include <algorithm>
#include <chrono>

namespace engine {

CaseSample::CaseSample(std::uint32_t seed, int skipSize)
    : seed_(seed), skipSize_(std::clamp(skipSize, 1, 100)), state_(seed)
{
}

int CaseSample::nextSkip()
{
    // splitmix64: the same numbers on every platform and library.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // With skipSize 1 the range is 1, so every skip is 0; with 100 it is 199, giving 0..198.
    const auto range = static_cast<std::uint64_t>(2 * skipSize_ - 1); // 0 .. 2n - 2
    return static_cast<int>(z % range);
}

std::uint32_t CaseSample::clockSeed()
{
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // Folds the high half into the low 32 bits, so the seed changes with the whole count.
    return static_cast<std::uint32_t>(now ^ (now >> 32));
}

} // namespace engine
