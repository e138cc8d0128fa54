#include "run/text_cleanup.h"

#include "platform/text.h"
#include "run/run_frame.h"

namespace vellicor {
namespace {

struct Step {
    const char* from;
    const char* to;
    bool untilGone;
};

}  // namespace

void TextCleanup(CleanupTarget target, const std::function<std::string()>& read,
                 const std::function<void(const std::string&)>& write) {
    const Step steps[] = {
        {",", ";", false},
        {";;", ";", true},
        {" ;", ";", true},
        {"; ", ";", true},
        target == CleanupTarget::OtherTypes ? Step{"..", ".", true} : Step{"**", "*", true},
    };
    for (const Step& step : steps) {
        std::string text = read();
        while (text.find(step.from) != std::string::npos) {
            write(platform::ReplaceAll(text, step.from, step.to));
            text = read();
            if (!step.untilGone)
                break;
        }
    }
}

std::string TextCleanup(CleanupTarget target, std::string text) {
    TextCleanup(
        target, [&] { return text; }, [&](const std::string& t) { text = t; });
    return text;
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
    options.SetInputtype(platform::Trim(options.Inputtype()));
    options.SetInputname(platform::Trim(options.Inputname()));
    bool anyBox = false;
    for (TypeBox box : kTypeBoxOrder)
        anyBox = anyBox || options.TypeBoxTicked(box);
    state.NoFilter = !anyBox && options.Inputtype().empty() && options.Inputname().empty();
    if (state.NoFilter)
        return;
    if (options.Inputtype().empty()) {
        state.OtherTypes.clear();
    } else {
        TextCleanup(
            CleanupTarget::OtherTypes, [&] { return options.Inputtype(); },
            [&](const std::string& t) { options.SetInputtype(t); });
        state.OtherTypes = platform::AnsiLowerCase(options.Inputtype());
    }
    if (!options.Inputname().empty()) {
        TextCleanup(
            CleanupTarget::FileName, [&] { return options.Inputname(); },
            [&](const std::string& t) { options.SetInputname(t); });
    }
}

}  // namespace vellicor
