// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// vellicor-cli --compare OLD [NEW]: what changed between two listings of one tree, each side a
// folder or a snapshot, written as a report in the run's format; and --verify FILE [FOLDER]: the
// same report of a folder against its snapshot or mtree manifest, with the files whose content no
// longer matches their recorded digest.
#include "cli/cli_options.h"

namespace vellicor::cli {

// The exit status of a comparison that was made and saved, and found changes.
inline constexpr int kSomethingChanged = 4;

// Runs the comparison the request asks for; gives the exit status.
int RunCompare(const CliRequest& request);

// The exit statuses of --verify, as cmp and diff give them: every entry matches; something
// differs; something could not be read, or the command line is wrong.
inline constexpr int kVerifyMatch = 0;
inline constexpr int kVerifyDiffers = 1;
inline constexpr int kVerifyTrouble = 2;

// Verifies a folder against a snapshot or mtree manifest (--verify); gives the exit status.
int RunVerify(const CliRequest& request);

}  // namespace vellicor::cli
