// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT and SIGTERM as the command-line tool's stop command.
//
// The first signal asks the work to stop; what was done so far is still written. Signals that
// arrive within a second of the first belong to the same stop: `timeout`, a terminal's Ctrl+C
// and a kill of the process group deliver the same request to every process of the group, and
// often twice to this one. Only a separate, later interrupt ends the process at once (status
// 128 + the signal), removing the unfinished file registered with SetAbortCleanup.
#include <atomic>
#include <string>

namespace vellicor::cli {

class StopSignals {
  public:
    // Catches SIGINT and SIGTERM for as long as it lives; `stopFlag`, when given, is set by the
    // first one. The previous handlers come back on destruction.
    explicit StopSignals(std::atomic<bool>* stopFlag = nullptr);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first stop signal's number, 0 while none came.
    static int Signal();
    static bool Requested() { return Signal() != 0; }

    // A file a later interrupt removes before ending the process (empty: none).
    static void SetAbortCleanup(const std::string& path);
};

}  // namespace vellicor::cli
