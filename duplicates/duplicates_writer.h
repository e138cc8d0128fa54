// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The duplicates report: the run's walk chooses the files (every option that chooses what a
// listing shows chooses them too), and when it ends the files with the same content are found
// (hash/duplicates.h) and written as a report in the run's format: the groups sorted by the
// space they waste, the folders whose whole content is duplicated elsewhere, and the files that
// could not be read.
#include <memory>
#include <string>
#include <vector>

#include "hash/duplicates.h"
#include "hash/file_hash.h"
#include "listing/format_writers.h"

namespace vellicor {

struct DuplicateChoices {
    hash::HashKind kind = hash::HashKind::Xxh128;
    int threads = 0;  // hashing threads; 0 chooses by itself
    bool csvRaw = false;
};

// A folder whose whole content (names, and every file's content, all the way down) is the same
// as another's.
struct FolderTwin {
    std::string folder;  // from the top folder, the first met
    std::string twin;
};

// The files a walk listed and what the search found among them.
struct DuplicatesFound {
    std::vector<hash::DuplicateCandidate> files;  // paths from the top folder
    std::vector<std::string> notStatted;          // "path: reason", files that vanished
    hash::DuplicateReport report;
    // Only the outermost of twin trees are named (their subfolders are twins as well).
    std::vector<FolderTwin> folders;
};

// A writer that takes the walk like a listing's and writes the duplicates report at its end.
std::unique_ptr<ListingWriter> MakeDuplicatesWriter(ListingFormat format, LineSink& sink,
                                                    const DuplicateChoices& choices);

}  // namespace vellicor
