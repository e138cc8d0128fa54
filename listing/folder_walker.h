// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folder walker: the body of the listing, depth first.
#include <cstdint>
#include <string>

#include "listing/entry_stream.h"
#include "platform/folder_source.h"
#include "run/run_host.h"
#include "run/run_options.h"
#include "run/run_state.h"

namespace vellicor {

struct WalkResult {
    bool NoWantedFile = true;
    std::int64_t TotalBytes = 0;
    // What the whole walk left out (the top folder's result only).
    LeftOutCounts leftOut;
};

// Walks `path` and everything below it, telling `events` what it lists as it goes. Walks
// iteratively, so the depth of the tree costs heap, not stack.
WalkResult WalkFolder(const std::string& path, const RunOptions& options, RunState& state,
                      platform::FolderSource& source, RunHost& host, WalkEvents& events);

// The same walk passing the listed entries to an entry stream (HeldEntries).
WalkResult WalkFolder(const std::string& path, const RunOptions& options, RunState& state,
                      platform::FolderSource& source, RunHost& host, EntryStream* stream);

}  // namespace vellicor
