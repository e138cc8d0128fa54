// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/stop_signals.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace vellicor::cli {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "set from a signal handler");

// Signals closer than this to the first one are the same stop.
constexpr std::int64_t kSameStopNanoseconds = 1'000'000'000;

std::atomic<bool>* g_stopFlag = nullptr;
std::atomic<int> g_signal{0};
std::atomic<std::int64_t> g_firstAt{0};
// The file to remove on abort; written only while no handler is installed or with the flag off.
char g_cleanupPath[4096];
std::atomic<bool> g_cleanupSet{false};

std::int64_t Now() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

extern "C" void OnStopSignal(int signal) {
    const int savedErrno = errno;
    // The first signal's time is claimed in one step: a second signal may run this handler on
    // another thread at the same moment, and must find that time, never a time not yet written.
    const std::int64_t now = Now();
    std::int64_t firstAt = 0;
    if (g_firstAt.compare_exchange_strong(firstAt, now)) {
        g_signal.store(signal);
        if (std::atomic<bool>* flag = g_stopFlag)
            flag->store(true);
        errno = savedErrno;
        return;
    }
    if (now - firstAt < kSameStopNanoseconds) {
        errno = savedErrno;
        return;
    }
    if (g_cleanupSet.load())
        ::unlink(g_cleanupPath);
    ::_exit(128 + signal);
}

struct sigaction g_oldInt {};
struct sigaction g_oldTerm {};

}  // namespace

StopSignals::StopSignals(std::atomic<bool>* stopFlag) {
    g_stopFlag = stopFlag;
    g_signal.store(0);
    g_firstAt.store(0);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, &g_oldInt);
    ::sigaction(SIGTERM, &action, &g_oldTerm);
}

StopSignals::~StopSignals() {
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    g_stopFlag = nullptr;
    g_cleanupSet.store(false);
}

int StopSignals::Signal() {
    return g_signal.load();
}

void StopSignals::SetAbortCleanup(const std::string& path) {
    g_cleanupSet.store(false);
    if (path.empty() || path.size() >= sizeof g_cleanupPath)
        return;
    std::memcpy(g_cleanupPath, path.c_str(), path.size() + 1);
    g_cleanupSet.store(true);
}

}  // namespace vellicor::cli
