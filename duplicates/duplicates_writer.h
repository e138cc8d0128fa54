// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The duplicates report: the run's walk chooses the files (every option that chooses what a
// listing shows chooses them too), and when it ends the files with the same content are found
// (hash/duplicates.h) and written as a report in the run's format: the groups sorted by the
// space they waste, the folders whose whole content is duplicated elsewhere, and the files that
// could not be read.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hash/duplicates.h"
#include "hash/file_hash.h"
#include "listing/format_writers.h"
#include "platform/folder_source.h"
#include "run/run_host.h"

namespace vellicor {

struct DuplicateChoices {
    hash::HashKind kind = hash::HashKind::Xxh128;
    int threads = 0;  // hashing threads; 0 chooses by itself
    bool csvRaw = false;
    // Runs the search (the hashing rounds) when the walk has ended; empty runs it on the
    // caller's thread. The window runs it on a thread of its own while its events are served,
    // so Stop is answered during the search too.
    std::function<void(const std::function<void()>& search)> runSearch;
};

// A folder whose whole content (names, and every file's content, all the way down) is the same
// as another's.
struct FolderTwin {
    std::string folder;  // from its top folder, the first met
    std::string twin;
    std::size_t folderRoot = 0;  // which top folder each is in (RunDuplicates' folders)
    std::size_t twinRoot = 0;
};

// A file the report names but could not stat or read: its top folder, its path from there and
// the system's reason.
struct UnreadPath {
    std::size_t root = 0;
    std::string path;
    std::string reason;
};

// The files a walk listed and what the search found among them.
struct DuplicatesFound {
    std::vector<hash::DuplicateCandidate> files;  // paths from the top folder
    std::vector<UnreadPath> notStatted;           // files that vanished before the search
    hash::DuplicateReport report;
    // Only the outermost of twin trees are named (their subfolders are twins as well).
    std::vector<FolderTwin> folders;
};

// A writer that takes the walk like a listing's and writes the duplicates report at its end.
std::unique_ptr<ListingWriter> MakeDuplicatesWriter(ListingFormat format, LineSink& sink,
                                                    const DuplicateChoices& choices);

// The report over one folder or several: the run's frame (FrameRun's steps) with each folder
// walked in turn by the same options into one report, so files are compared across all of
// them. With several folders every path is shown from its folder, the folder as given first
// (JSON and CSV name each path's folder apart, whatever their number). A folder or file reached
// from two of them (one inside another, or one given twice) is one folder or file. True when
// the report was marked as stopped (a stop during a walk or during the search).
bool RunDuplicates(RunOptions& options, RunState& state, platform::FolderSource& source,
                   RunHost& host, ListingFormat format, LineSink& sink,
                   const DuplicateChoices& choices, const std::vector<std::string>& folders);

}  // namespace vellicor
