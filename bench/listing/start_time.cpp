// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a command once and prints how long it took, for start-up times of a few milliseconds
// where a shell's own forks would blur the figure.
//
//   start_time COMMAND [ARGS...]
//
// Standard input, output and error go to /dev/null. Prints "WALL_US CPU_US MAXRSS_KB STATUS":
// the wall time from just before the fork to the end of the wait, the child's user + system
// time, its peak resident memory and its exit status (128 + the signal when a signal ended it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "quiet_child.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: start_time COMMAND [ARGS...]\n");
        return 2;
    }
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = StartQuietChild(argv + 1);
    if (pid < 0)
        return 1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return 1;
    auto t1 = std::chrono::steady_clock::now();
    long long wall = std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count();
    long long cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                    usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%lld %lld %ld %d\n", wall, cpu, usage.ru_maxrss, code);
    return 0;
}
