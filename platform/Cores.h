#pragma once
// How many cores this process may run on, for the runs that split their work
// over threads, and a plain way to split it.

#include <cstddef>
#include <functional>

namespace platform {

// The cores of this process's CPU affinity (what taskset or a container
// allows), at least 1.
int availableCores();

// Runs `work(t)` for t = 0 .. threads - 1, t = 0 on this thread; passes on
// the first exception once every thread has ended.
void onThreads(int threads, const std::function<void(int)>& work);

// Splits [0, count) into `parts` ranges of nearly equal size and runs
// `work(from, to)` for each on a thread of its own, as onThreads does.
void onRanges(std::size_t count, int parts, const std::function<void(std::size_t, std::size_t)>& work);

} // namespace platform
