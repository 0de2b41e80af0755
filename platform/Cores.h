#pragma once
// How many cores this process may run on, for the runs that split their work
// over threads.

namespace platform {

// The cores of this process's CPU affinity (what taskset or a container
// allows), at least 1.
int availableCores();

} // namespace platform
