// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// vellicor-cli --compare OLD [NEW]: what changed between two listings of one tree, each side a
// folder or a snapshot, written as a report in the run's format.
#include "cli/cli_options.h"

namespace vellicor::cli {

// The exit status of a comparison that was made and saved, and found changes.
inline constexpr int kSomethingChanged = 4;

// Runs the comparison the request asks for; gives the exit status.
int RunCompare(const CliRequest& request);

}  // namespace vellicor::cli
