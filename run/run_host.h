// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the host of a run (the window, or the command-line tool) does at fixed points of it.
// A header of its own, so the walker can call its host without knowing who drives the run.
#include <string>

#include "platform/text.h"

namespace vellicor {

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
    // run (the window's options are live, so it keeps the whole list; the command-line tool's
    // are fixed, so it streams).
    virtual bool OptionsFixed() const { return false; }
    // Something the user should know about the run that is not an error of it (the command-line
    // tool writes it to standard error).
    virtual void Notice(const std::string& text) { static_cast<void>(text); }
    // A folder of the listing could not be read (`error` is the system's error number): it is
    // listed without content, or with what could be read of it. Called as the walk meets it.
    virtual void FolderNotRead(const std::string& path, int error) {
        static_cast<void>(path);
        static_cast<void>(error);
    }
    // A listed file whose content digest could not be made (`reason`: the system's text, or
    // platform::kNotRegularFile for a device, FIFO or socket): it is listed without one.
    virtual void FileNotHashed(const std::string& path, const std::string& reason) {
        static_cast<void>(path);
        static_cast<void>(reason);
    }
    // The same with a text the window translates (the engine's notices come this way); by
    // default its English text goes to Notice.
    virtual void NoticeMessage(const platform::Message& message) { Notice(message.English()); }
};

}  // namespace vellicor
