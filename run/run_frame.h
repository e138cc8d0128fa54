#pragma once
// A run's listing without the window: run-state preparation, the header, the walk and the
// footer (the parts of the Make command that the window and the command-line tool share).
#include <QDateTime>
#include <string>

#include "platform/folder_source.h"
#include "run/run_options.h"
#include "run/run_state.h"

namespace vellicor {

inline constexpr const char* kStopFooter = "______  STOPPED by User  ______";
inline constexpr const char* kEndFooter = "______  END  ______";

// What the host (the window, or nothing for the command-line tool) does at fixed points.
class RunHost {
  public:
    virtual ~RunHost() = default;
    // After the run state has been prepared and the list and the stop flag cleared (the window
    // turns its Exit button into "Stop" here).
    virtual void RunStarting() {}
    // After the header, right before the walk (the window shows its progress bar).
    virtual void WalkStarting() {}
    // Before each directory entry: step the progress and serve pending events.
    virtual void BeforeEntry() {}
    // Whether lines may be streamed to a sink: only when the options cannot change during the
    // run (the window's options are live, so it keeps the whole list).
    virtual bool OptionsFixed() const { return false; }
};

// The folder mark pair for a Foldermark index (anything but 0-2 gives no marks).
void FolderMarks(int foldermark, std::string& open, std::string& close);

// Trims both texts, sets NoFilter, tidies the texts and derives OtherTypes; the texts are written
// back into the options.
void PrepareRunState(RunOptions& options, RunState& state);

// The wanted types in words for the header's second line.
std::string TypeDescription(const RunOptions& options);

// "The file was made by Vellicor " + the locale's short date + " " + the time with seconds.
std::string HeaderLine1(const QDateTime& now);
std::string HeaderLine2(const RunOptions& options);

// Everything from the run-state preparation to the footer: prepares the state, clears the list
// and the stop flag, writes the header, sets RootFolder to the folder text as typed, walks, and
// appends the empty line and the footer. The input checks are the caller's.
void FrameRun(RunOptions& options, RunState& state, platform::FolderSource& source, RunHost& host,
              const QDateTime& now = QDateTime::currentDateTime());

}  // namespace vellicor
