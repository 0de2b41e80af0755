#pragma once
// The random sample of cases ("Random sample: 1 out of n"). Before each case
// the walk skips a random number of records, 0 to 2n - 2, so that one record
// in n is reached on average; the record reached is then tested like any
// other (an incomplete one is passed over). The draws follow from the seed
// alone, so the keyword-in-context search, given the seed the count used,
// reaches the same records.

#include <cstdint>

namespace engine {

class CaseSample {
public:
    // `skipSize`: the n of "1 out of n", kept within 1..100.
    CaseSample(std::uint32_t seed, int skipSize);

    // Records to skip before the next case.
    int nextSkip();

    std::uint32_t seed() const { return seed_; }
    int skipSize() const { return skipSize_; }

    // A seed from the clock, for a run that was not given one.
    static std::uint32_t clockSeed();

private:
    std::uint32_t seed_;
    int skipSize_;
    std::uint64_t state_;
};

} // namespace engine
