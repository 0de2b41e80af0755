#include "platform/Cores.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

int availableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int idleCores(int affinity, int online, double loadAverage, double ownLoad)
{
    affinity = std::max(affinity, 1);
    online = std::max(online, affinity);
    // The others' load, spread over the machine's cores: the allowed ones get
    // their share of it, rounded to whole cores.
    const double others = std::max(0.0, loadAverage - std::max(0.0, ownLoad));
    const double busy = others * affinity / online;
    return std::clamp(static_cast<int>(std::floor(affinity - busy + 0.5)), 1, affinity);
}

namespace {

// The one-minute load average; -1 when it cannot be read.
double loadAverage()
{
    double load[1];
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The cores this process kept busy since it started: its CPU time over the
// time it has run (from its start in /proc/self/stat and the uptime).
double ownLoad()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')'); // the name in brackets may hold spaces
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {} // field 22: the start, in clock ticks after boot
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    const long ticks = sysconf(_SC_CLK_TCK);
    if (!fields || ticks <= 0) return 0;
    const double elapsed = uptime - std::strtod(field.c_str(), nullptr) / static_cast<double>(ticks);
    return elapsed > 1 ? cpu / elapsed : 0;
}

} // namespace

int idleCores()
{
    const int affinity = availableCores();
    const double load = loadAverage();
    if (load < 0) return affinity;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return idleCores(affinity, online > 0 ? static_cast<int>(online) : affinity, load, ownLoad());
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
