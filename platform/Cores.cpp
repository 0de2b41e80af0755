#include "platform/Cores.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include <sched.h>

namespace platform {

int availableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void onThreads(int threads, const std::function<void(int)>& work)
{
    threads = std::max(threads, 1);
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
    const auto guarded = [&](int t) {
        try {
            work(t);
        } catch (...) {
            errors[static_cast<std::size_t>(t)] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) workers.emplace_back(guarded, t);
    guarded(0);
    for (auto& w : workers) w.join();
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}

void onRanges(std::size_t count, int parts, const std::function<void(std::size_t, std::size_t)>& work)
{
    const auto n = static_cast<std::size_t>(std::max(parts, 1));
    onThreads(static_cast<int>(n), [&](int t) {
        const auto part = static_cast<std::size_t>(t);
        work(count * part / n, count * (part + 1) / n);
    });
}

} // namespace platform
