// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A second, deliberately plain walker over the in-memory tree: recursive, whole text lines,
// folder lines inserted at their position, repairs on whole lines. The real walker must give
// the same lines for names without "|" and without web-files folders.
#include <string>
#include <vector>

#include "memory_folder_source.h"
#include "run/run_options.h"
#include "run/run_state.h"

namespace vellicor::testing {

std::vector<std::string> LiteralWalk(const std::string& rootPath, const MemNode& root,
                                     const RunOptions& options, RunState& state,
                                     const std::vector<std::string>& header);

}  // namespace vellicor::testing
