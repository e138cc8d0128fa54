// SPDX-License-Identifier: GPL-3.0-or-later
// How long a command takes to end after an interrupt: runs it, sends SIGINT after a delay and
// waits for it to exit.
//
//   stop_time DELAY_MS COMMAND [ARGS...]
//
// Standard input, output and error go to /dev/null. Prints "STOP_US RUN_US STATUS": the time
// from the kill to the end of the wait, the time from the fork to the kill, and the exit status
// (128 + the signal when a signal ended it). When the command ends before the delay, STOP_US is
// -1 (it was never interrupted).
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "quiet_child.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: stop_time DELAY_MS COMMAND [ARGS...]\n");
        return 2;
    }
    long delayMs = std::strtol(argv[1], nullptr, 10);
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    pid_t pid = StartQuietChild(argv + 2);
    if (pid < 0)
        return 1;
    auto deadline = t0 + std::chrono::milliseconds(delayMs);
    int status = 0;
    // Poll for an early end until the delay is over, then interrupt.
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::printf("-1 %lld %d\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0)
                                .count()),
                        code);
            return 0;
        }
        if (Clock::now() >= deadline)
            break;
        timespec pause{0, 1000000};  // 1 ms
        nanosleep(&pause, nullptr);
    }
    auto killed = Clock::now();
    kill(pid, SIGINT);
    if (waitpid(pid, &status, 0) != pid)
        return 1;
    auto t1 = Clock::now();
    auto us = [](Clock::duration d) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(d).count());
    };
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%lld %lld %d\n", us(t1 - killed), us(killed - t0), code);
    return 0;
}
