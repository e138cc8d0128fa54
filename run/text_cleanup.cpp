// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/text_cleanup.h"

#include <string_view>

#include "platform/text.h"

namespace vellicor {
namespace {

struct Step {
    const char* from;
    const char* to;
    bool untilGone;
};

// What repeating a left-to-right pass of `from` -> `to` until `from` is gone gives, in one pass:
// each character is added to the result, and a result that then ends in `from` has that end
// replaced at once. For these steps (`to` is `from` less one of its two characters) that is the
// same text the repeated passes reach, in time linear in the text's length.
std::string ReplaceUntilGone(const std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        while (out.size() >= from.size() &&
               std::string_view(out).substr(out.size() - from.size()) == from) {
            out.resize(out.size() - from.size());
            out += to;
        }
    }
    return out;
}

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
        // The box's text is looked at again after each write: the box may not keep every text.
        while (text.find(step.from) != std::string::npos) {
            write(step.untilGone ? ReplaceUntilGone(text, step.from, step.to)
                                 : platform::ReplaceAll(text, step.from, step.to));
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
