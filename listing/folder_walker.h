#pragma once
// The folder walker: the body of the listing, depth first.
#include <cstdint>
#include <string>

#include "platform/folder_source.h"
#include "run/run_host.h"
#include "run/run_options.h"
#include "run/run_state.h"

namespace vellicor {

struct WalkResult {
    bool NoWantedFile = true;
    std::int64_t TotalBytes = 0;
};

// Lists `path` and everything below it into state.Results. Walks iteratively, so the depth of
// the tree costs heap, not stack.
WalkResult WalkFolder(const std::string& path, const RunOptions& options, RunState& state,
                      platform::FolderSource& source, RunHost& host);

}  // namespace vellicor
