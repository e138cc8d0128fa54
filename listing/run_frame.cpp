// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/run_frame.h"

#include <ctime>

#include "listing/folder_walker.h"
#include "listing/format_writers.h"
#include "listing/text_writer.h"
#include "platform/text.h"

namespace vellicor {

// Builds the two header lines and drives one run. TypeDescription feeds HeaderLine2, while
// FrameRun prepares the state and then brackets the walk between the writer's Begin and End. Host,
// walker and writer all share the one RunState, so the steps must keep their order.
std::string TypeDescription(const RunOptions& options) {
    std::string text = " " + options.Inputtype();
    for (TypeBox box : kTypeBoxOrder) {
        if (options.TypeBoxTicked(box)) {
            text += ' ';
            text += TypeBoxCaption(box);
        }
    }
    text = platform::Trim(text);
    // With no typed text and no ticked box, only the leading space was collected, so the trim
    // leaves nothing and the fallback is used.
    return text.empty() ? "No special types" : text;
}

std::string HeaderLine1(const platform::LocalTime& now) {
    return "The file was made by Vellicor " + platform::LocaleDateTimeText(now);
}

std::string HeaderLine2(const RunOptions& options) {
    std::string line = "File type: " + TypeDescription(options);
    std::string name = options.Inputname();
    if (!name.empty())
        line += ";  File name: " + name;
    return line;
}

bool FrameRun(RunOptions& options, RunState& state, platform::FolderSource& source, RunHost& host,
              ListingWriter& writer, std::optional<std::int64_t> madeSeconds) {
    PrepareRunState(options, state);
    state.Results.Clear();
    // Cleared before the host hears of the run, so a stop requested from RunStarting onwards is
    // kept.
    state.StopRequested = false;
    host.RunStarting();
    writer.Begin(options, state, host.OptionsFixed(),
                 madeSeconds ? *madeSeconds : static_cast<std::int64_t>(std::time(nullptr)));
    state.LinePrefix.clear();
    host.WalkStarting();
    state.RootFolder = options.Folder();
    const WalkResult walked = WalkFolder(state.RootFolder, options, state, source, host, writer);
    // Read once: a stop that comes after this point finds a whole listing.
    const bool stopped = state.StopRequested;
    // Must precede End, where the text writer prints the left-out count.
    writer.SetLeftOut(walked.leftOut);
    writer.End(stopped);
    return stopped;
}

bool FrameRun(RunOptions& options, RunState& state, platform::FolderSource& source, RunHost& host,
              const platform::LocalTime& now) {
    // A null sink keeps the lines in state.Results.
    TextListingWriter writer(nullptr, now);
    return FrameRun(options, state, source, host, writer);
}

}  // namespace vellicor
