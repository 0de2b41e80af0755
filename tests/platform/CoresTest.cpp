// Work split over threads: each index of a range handled exactly once, and a
// failure on any thread passed on once all have ended.
#include "platform/Cores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(Cores, RangesCoverEveryIndexOnce)
{
    for (const std::size_t count : {0u, 1u, 7u, 1000u})
        for (const int parts : {0, 1, 3, 8}) {
            std::vector<std::atomic<int>> seen(count);
            platform::onRanges(count, parts, [&](std::size_t from, std::size_t to) {
                ASSERT_LE(from, to);
                for (std::size_t i = from; i < to; ++i) ++seen[i];
            });
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(seen[i].load(), 1) << count << " in " << parts << " at " << i;
        }
}

TEST(Cores, AFailureOnAnyThreadIsPassedOnAfterAllEnd)
{
    std::atomic<int> ended{0};
    EXPECT_THROW(platform::onRanges(100, 4,
                                    [&](std::size_t from, std::size_t) {
                                        ++ended;
                                        if (from > 0) throw std::runtime_error("part failed");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), 4);
    EXPECT_GE(platform::availableCores(), 1);
}

} // namespace
