// SPDX-License-Identifier: MIT
// How much processor time a process has used, from /proc: the e2e tests check that a game
// nobody sees waits rather than draws, and hidden_cpu measures it.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "x_session.h"

// User and system time of the whole process, in clock ticks; -1 if it cannot be read.
inline long long cpu_ticks(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The command name is in parentheses and may hold blanks: fields are counted after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    long long utime = 0;
    long long stime = 0;
    // After the name: state (3), then fields 4 to 13, then utime (14) and stime (15).
    if (sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

// The share of one core the process used between two readings `seconds` apart, in per cent.
inline double core_share(long long before, long long after, double seconds) {
    if (before < 0 || after < 0 || seconds <= 0) return -1;
    return 100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
}

// The share of one core the process uses over the span from now, in per cent; negative if unreadable.
inline double core_share_over(pid_t pid, milliseconds span) {
    const long long before = cpu_ticks(pid);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(span);
    return core_share(before, cpu_ticks(pid), std::chrono::duration<double>(Clock::now() - start).count());
}

// A game that draws every pass takes a large share of a core even on a loaded machine (llvmpipe
// or the software renderer draw each frame on the processor), and one drawing whenever SDL 2.26
// gives up waiting for sway's frame callback about 7 %; one that waits, with a frame now and
// then, well under 1 %.
constexpr double WAITING_SHARE = 2.5;
