#pragma once
// Killing a writer at random moments: each trial forks a child that runs the
// writer and ends with _exit(0); the parent sends it SIGKILL after a random
// delay (or finds it done), then checks what is on disk. The delays are drawn
// from a fixed seed, so a failure repeats.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testfiles {

// How long `work` takes once, run in this process.
inline std::chrono::microseconds timeOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

// Runs `trials` trials of `writer` in a child killed after a delay of up to
// `longest`; `check(trial, finished)` then looks at the files (`finished`:
// the child ran to its end before the kill). Returns how many children were
// killed part way.
inline int killAtRandomMoments(int trials, std::chrono::microseconds longest, const std::function<void()>& writer,
                               const std::function<void(int trial, bool finished)>& check)
{
    std::mt19937 random(20261213);
    std::uniform_int_distribution<long long> delay(0, std::max<long long>(1, longest.count()));
    int killed = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            return killed;
        }
        if (child == 0) {
            try {
                writer();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool finished = WIFEXITED(status);
        if (finished) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer failed in trial " << trial;
        } else {
            ++killed;
        }
        SCOPED_TRACE("trial " + std::to_string(trial) + (finished ? " (finished)" : " (killed)"));
        check(trial, finished);
    }
    return killed;
}

} // namespace testfiles
