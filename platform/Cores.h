#pragma once
// How many cores this process may run on, for the runs that split their work
// over threads, and a plain way to split it.

#include <cstddef>
#include <functional>

namespace platform {

// The cores of this process's CPU affinity (what taskset or a container
// allows), at least 1.
int availableCores();

// The cores a run that splits its work over threads can count on now: those
// of the affinity less what the other processes keep busy (the machine's
// one-minute load average less this process's own share of it), at least 1.
// On a machine shared with busy processes threads beyond that only take
// turns with them, and cost their bookkeeping.
int idleCores();

// The same worked out from what the system reports: `affinity` cores allowed
// of `online` on the machine, its load average, and `ownLoad` the cores this
// process itself kept busy meanwhile (its CPU time over its elapsed time).
int idleCores(int affinity, int online, double loadAverage, double ownLoad);

// Runs `work(t)` for t = 0 .. threads - 1, t = 0 on this thread; passes on
// the first exception once every thread has ended.
void onThreads(int threads, const std::function<void(int)>& work);

// Splits [0, count) into `parts` ranges of nearly equal size and runs
// `work(from, to)` for each on a thread of its own, as onThreads does.
void onRanges(std::size_t count, int parts, const std::function<void(std::size_t, std::size_t)>& work);

} // namespace platform
