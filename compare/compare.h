// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Two listings of one tree compared: what was added, removed, changed and moved between an old
// side and a new one, each a live folder or a snapshot read back as a folder source. Both sides
// are walked with the same run options, so what is compared is what the listing shows.
//
// Each side's walk runs on a thread of its own and hands its entry stream, in batches, to a
// small bounded queue; the caller's thread merges the two streams as they come, folder by folder
// in the walker's own order. What the merge keeps is the open folders of its descent path and
// the changes found, so memory grows with the depth and the number of changes, not with the
// size of the trees. Moves are matched at the end, among the removed and added files only.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_source.h"
#include "run/option_table.h"
#include "run/run_host.h"

namespace vellicor::compare {

enum class Change : std::uint8_t {
    None,     // a folder on both sides that holds changes
    Added,    // only on the new side
    Removed,  // only on the old side
    Changed,  // on both sides, with another size, time, type or content digest
    Moved,    // a removed and an added file taken for one that moved (see ChangeNode::moved)
};

// What a changed entry changed in (bits).
// kContent: both sides hold content digests of one kind (--hash), and they differ.
enum ChangedIn : std::uint8_t { kSize = 1, kTime = 2, kType = 4, kContent = 8 };

// Counts over a folder's whole tree, the folder itself included when it was added or removed.
struct Deltas {
    std::int64_t filesAdded = 0;
    std::int64_t filesRemoved = 0;
    std::int64_t foldersAdded = 0;
    std::int64_t foldersRemoved = 0;
    std::int64_t bytesGained = 0;
    std::int64_t bytesLost = 0;

    bool Empty() const {
        return filesAdded == 0 && filesRemoved == 0 && foldersAdded == 0 && foldersRemoved == 0 &&
               bytesGained == 0 && bytesLost == 0;
    }
    void Add(const Deltas& other);
};

// An entry of the report: a changed entry, or a folder that holds changes.
struct ChangeNode {
    std::string name;  // the top's: the new side's path as given
    ChangeNode* parent = nullptr;
    Change change = Change::None;
    std::uint8_t changedIn = 0;  // ChangedIn bits, for Change::Changed
    // The kind on each side where the entry is there (both for None, Changed and a type change).
    bool oldFolder = false;
    bool newFolder = false;
    // Sizes and times where the side has the entry and the walk knew them (files only).
    bool hasOldSize = false, hasNewSize = false;
    bool hasOldTime = false, hasNewTime = false;
    std::int64_t oldSize = 0, newSize = 0;
    std::int64_t oldTime = 0, newTime = 0;
    // A moved file: the other end's path from the top folder; movedHere for the end on the new
    // side (moved from `moved`), false for the old side's end (moved to `moved`).
    std::string moved;
    bool movedHere = false;
    Deltas deltas;
    std::vector<std::unique_ptr<ChangeNode>> children;

    bool IsFolder() const { return change == Change::Removed ? oldFolder : newFolder; }
    // The path from the top folder ("" for the top).
    std::string Path() const;
    // The bytes the change moves, for ordering by size.
    std::int64_t ChangeBytes() const;
};

struct Comparison {
    std::unique_ptr<ChangeNode> root;
    bool stopped = false;
    bool timesCompared = false;  // the chosen time of files is part of "changed"
    std::uint64_t foldersNotRead = 0;
    std::uint64_t entries = 0;  // entries merged, both sides
    std::string error;          // why a side could not be opened; the report is not whole
    bool Same() const { return root->children.empty() && root->change == Change::None; }
};

// One side: the path walked (a folder, or a snapshot's top folder name) and its source.
struct Side {
    std::string path;
    platform::FolderSource* source = nullptr;
    // The source knows the files' times of the kind compared (the --date kind, the write time
    // without it); a snapshot that kept none gives its files no time rather than a made-up one.
    bool times = true;
    // Opens the side on its own thread when `source` is null, so a snapshot is read while the
    // other side is already walked: sets `source` (and `path`, `times`), or gives false with
    // the reason, which ends the comparison.
    std::function<bool(Side& side, std::string& error)> open;
};

// The kind of time the comparison reads of files: the --date kind, the write time without it.
platform::TimeKind ComparedTime(const RunOptionValues& options);

// What the comparison tells its caller. `host` gets BeforeEntry on the caller's thread, once per
// merged entry (progress, the stop); its Notice, NoticeMessage and FolderNotRead come from the
// sides' threads, one at a time.
struct CompareRun {
    RunOptionValues options;            // the run's options, the same for both sides
    std::atomic<bool>* stop = nullptr;  // set to stop: the report so far is kept, marked stopped
    RunHost* host = nullptr;
};

// Compares `oldSide` with `newSide`. The name order of the walk is used to merge; the run's sort
// order and --reverse order each folder's changes in the report.
Comparison Compare(const Side& oldSide, const Side& newSide, const CompareRun& run);

// The walker's order of two subfolder names in one folder (web-files folders first when they
// are listed apart): the case-blind locale collation, then the bytes.
bool ListedBefore(std::string_view a, std::string_view b, bool webFolders);

}  // namespace vellicor::compare
