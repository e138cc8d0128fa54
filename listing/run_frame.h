// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run's listing without the window: run-state preparation, the header, the walk and the
// footer (the parts of the Make command that the window and the command-line tool share). It
// sits above the walker; the input checks before it and the results file after it are run
// control's (run/).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/folder_source.h"
#include "platform/local_time.h"
#include "run/run_host.h"
#include "run/run_options.h"
#include "run/run_state.h"

namespace vellicor {

class ListingWriter;

inline constexpr const char* kStopFooter = "______  STOPPED by User  ______";
inline constexpr const char* kEndFooter = "______  END  ______";

// The wanted types in words for the header's second line.
std::string TypeDescription(const RunOptions& options);

// "The file was made by Vellicor " + the locale's short date + " " + the time with seconds.
std::string HeaderLine1(const platform::LocalTime& now);
std::string HeaderLine2(const RunOptions& options);

// Everything from the run-state preparation to the end of the document: prepares the state,
// clears the list and the stop flag, lets the writer begin (the header), sets RootFolder to the
// folder text as typed, walks with the writer taking the walk's events, and lets it end (the
// footer, stopped or not). The input checks are the caller's. `madeSeconds` (seconds since the
// epoch) is when the document was made; now when absent. True when the walk was stopped.
bool FrameRun(RunOptions& options, RunState& state, platform::FolderSource& source, RunHost& host,
              ListingWriter& writer, std::optional<std::int64_t> madeSeconds = std::nullopt);

// The classic text listing into state.Results, its header showing `now`.
bool FrameRun(RunOptions& options, RunState& state, platform::FolderSource& source, RunHost& host,
              const platform::LocalTime& now = platform::LocalTimeNow());

}  // namespace vellicor
