// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/run_state.h"

#include "platform/text.h"
#include "run/text_cleanup.h"

namespace vellicor {

// Fills the run state from the options before a run. PrepareRunState sets the folder marks,
// decides whether anything filters at all and, if so, tidies the filter texts and derives the
// lower-case type text. TheRunState gives each caller the same object, built on the first call.
RunState& TheRunState() {
    static RunState state;
    return state;
}

void FolderMarks(int foldermark, std::string& open, std::string& close) {
    switch (foldermark) {
        case 0:
            open = "[", close = "]";
            break;
        case 1:
            open = "<", close = ">";
            break;
        case 2:
            open = "{", close = "}";
            break;
        default:
            open.clear(), close.clear();
            break;
    }
}

void PrepareRunState(RunOptions& options, RunState& state) {
    FolderMarks(options.Foldermark(), state.MarkOpen, state.MarkClose);
    // Trimmed before the tests below, so a text of blanks alone counts as empty.
    options.SetInputtype(platform::Trim(options.Inputtype()));
    options.SetInputname(platform::Trim(options.Inputname()));
    bool anyBox = false;
    for (TypeBox box : kTypeBoxOrder)
        anyBox = anyBox || options.TypeBoxTicked(box);
    state.NoFilter = !anyBox && options.Inputtype().empty() && options.Inputname().empty();
    // OtherTypes keeps its earlier value on this return, so look at NoFilter first.
    if (state.NoFilter)
        return;
    if (options.Inputtype().empty()) {
        state.OtherTypes.clear();
    } else {
        TextCleanup(
            CleanupTarget::OtherTypes, [&] { return options.Inputtype(); },
            [&](const std::string& t) { options.SetInputtype(t); });
        // Read again after the tidying: "TXT, Doc" is now "TXT;Doc" and gives "txt;doc".
        state.OtherTypes = platform::AnsiLowerCase(options.Inputtype());
    }
    if (!options.Inputname().empty()) {
        TextCleanup(
            CleanupTarget::FileName, [&] { return options.Inputname(); },
            [&](const std::string& t) { options.SetInputname(t); });
    }
}

}  // namespace vellicor
