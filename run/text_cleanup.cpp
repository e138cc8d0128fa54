#include "run/text_cleanup.h"

#include "platform/text.h"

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

}  // namespace vellicor
