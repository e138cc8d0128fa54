// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Adding a volume: a live folder read through the file system, or any snapshot that --from
// reads (an ncdu export, a Vellicor JSON listing, gzip'ed or not).
#include <cstdint>
#include <functional>
#include <string>

#include "catalogue/catalogue_store.h"
#include "run/option_table.h"

namespace vellicor::catalogue {

struct AddRequest {
    // A folder, or a snapshot file.
    std::string target;
    // Empty: the top folder's own name.
    std::string label;
    // The run's choices that shape what is kept: Exclude (with Case), Depth.
    RunOptionValues options;
    int threads = 0;
    std::function<bool()> stop;
    std::function<void(std::uint64_t, const std::string&)> progress;
};

struct AddOutcome {
    VolumeInfo info;
    bool stopped = false;  // nothing was added
    std::uint64_t foldersNotRead = 0;
};

// Reads the target and adds it, replacing a volume of the same label, in one step. A
// CatalogueError says why it cannot (a missing target, a faulty snapshot or pattern, the
// catalogue's own faults).
AddOutcome AddVolume(CatalogueStore& store, const AddRequest& request);

// The label a volume gets when none is given: the last name of its top folder's path.
std::string DefaultLabel(const std::string& top);

}  // namespace vellicor::catalogue
