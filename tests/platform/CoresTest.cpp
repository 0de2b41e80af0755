// Work split over threads: each index of a range handled exactly once, and a
// failure on any thread passed on once all have ended; the cores a run may
// count on, from the affinity and the load of the others.
#include "platform/Cores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(Cores, RangesCoverEveryIndexOnce)
{
    // The cases include an empty range, a count of zero parts, and more parts than indices.
    for (const std::size_t count : {0u, 1u, 7u, 1000u})
        for (const int parts : {0, 1, 3, 8}) {
            // Atomic counters, because the ranges may be handled on different threads at the same
            // time.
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
    // Four parts of 100 indices; every part except the one that starts at 0 throws.
    EXPECT_THROW(platform::onRanges(100, 4,
                                    [&](std::size_t from, std::size_t) {
                                        ++ended;
                                        if (from > 0) throw std::runtime_error("part failed");
                                    }),
                 std::runtime_error);
    // All four parts ran to their end before the exception was passed on.
    EXPECT_EQ(ended.load(), 4);
    EXPECT_GE(platform::availableCores(), 1);
}

// One case: the cores the affinity allows, the cores online, the load average, this process's own
// share of it, and the idle count expected.
struct IdleCase {
    const char* name;
    int affinity;
    int online;
    double load;
    double own;
    int idle;
};

TEST(Cores, IdleCoresAreTheAllowedOnesLessTheOthersLoad)
{
    // Taken together, the cases show the others' load, load less own, rounded to whole cores: 0.4
    // takes none and 0.6 takes one. It is scaled by affinity over online: 32 of 64 busy leaves 2
    // of 4. It is taken from the allowed cores: 8 less 4 is 4. The result is never below 1, a
    // negative share counts as zero, and a zero affinity gives 1.
    const IdleCase cases[] = {
        {"an idle machine", 8, 8, 0.0, 0.0, 8},
        {"the load is this process's own", 8, 8, 6.0, 6.0, 8},
        {"half the cores busy with others", 8, 8, 4.2, 0.2, 4},
        {"busier than it has cores", 8, 8, 43.0, 0.0, 1},
        {"busier still, with a load of its own", 8, 8, 43.0, 3.0, 1},
        {"less than half a core busy", 8, 8, 0.4, 0.0, 8},
        {"more than half a core busy", 8, 8, 0.6, 0.0, 7},
        {"four of 64 cores, the machine half busy", 4, 64, 32.0, 0.0, 2},
        {"one core allowed, the machine idle", 1, 8, 0.0, 0.0, 1},
        {"its own share above the load average", 8, 8, 1.0, 3.0, 8},
        {"nothing known of the cores", 0, 0, 3.0, 0.0, 1},
        {"fewer online than allowed", 8, 4, 0.0, 0.0, 8},
    };
    for (const IdleCase& c : cases)
        EXPECT_EQ(platform::idleCores(c.affinity, c.online, c.load, c.own), c.idle) << c.name;
    // The form that reads the live machine must also give at least one core and no more than
    // availableCores().
    const int idle = platform::idleCores();
    EXPECT_GE(idle, 1);
    EXPECT_LE(idle, platform::availableCores());
}

} // namespace
