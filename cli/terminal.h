// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What vellicor-cli writes to a terminal, apart from what it writes to a file or a pipe.
namespace vellicor::cli {

// Whether the progress line is shown: standard error is a terminal that can move its cursor
// back (TERM is not "dumb"), and the user did not ask for quiet.
bool ProgressWanted(bool quiet, bool stderrIsTerminal, const char* term);

}  // namespace vellicor::cli
