#pragma once
// The values a run's Make command and walker share.
#include <atomic>
#include <cstdint>
#include <string>

#include "run/result_list.h"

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

}  // namespace vellicor
