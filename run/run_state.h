// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The values a run's Make command and walker share.
#include <atomic>
#include <cstdint>
#include <string>

#include "run/result_list.h"
#include "run/run_options.h"

namespace vellicor {

struct RunState {
    // Set by the stop command (or an interrupt in the command-line tool); read before each entry.
    std::atomic<bool> StopRequested{false};
    bool NoFilter = false;
    std::string MarkOpen;
    std::string MarkClose;
    std::string OtherTypes;
    std::string RootFolder;
    std::string LinePrefix;
    // Handed from one walk level to the next; not reset between runs.
    bool LastSubfolder = true;
    std::int32_t ParentFileCount = 0;
    ResultList Results;
};

// The process-wide run state of the window program.
RunState& TheRunState();

// The folder mark pair for a Foldermark index (anything but 0-2 gives no marks).
void FolderMarks(int foldermark, std::string& open, std::string& close);

// Trims both texts, sets NoFilter, tidies the texts and derives OtherTypes; the texts are written
// back into the options.
void PrepareRunState(RunOptions& options, RunState& state);

}  // namespace vellicor
