// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/line_format.h"

#include <algorithm>

#include "listing/size_date_text.h"

namespace vellicor {

// Draws the text of listing lines: the tree at the start of each, and the marks, counts and dates
// after it. The drawing lives in state.LinePrefix, which is edited at its end by fixed widths, so
// the calls have to pair up: PrepareDescent readies the parent's prefix, OpenLevel adds a step,
// CloseLevel takes it off. Lines already in state.Results are mended afterwards where a bar turns
// out to lead nowhere.
void ReplaceLast(std::string& text, std::size_t k, std::string_view with) {
    text.resize(text.size() > k ? text.size() - k : 0);
    text.append(with);
}

// Returns the prefix for the folder's own line, empty at the root. PrepareDescent may have left "
// |  " or five blanks; putting "|- " back gives "  |- " either way, while LinePrefix keeps the
// blanked form for the lines below.
std::string OpenLevel(RunState& state) {
    std::string folderLinePrefix;
    if (!state.LinePrefix.empty()) {
        folderLinePrefix = state.LinePrefix;
        ReplaceLast(folderLinePrefix, 3, "|- ");
    }
    state.LinePrefix += "  |- ";
    return folderLinePrefix;
}

// A bar stays beside the subfolder's block while something still follows at this level: "  |- "
// becomes "  |  ", or five blanks for a last folder with no files after it.
void PrepareDescent(RunState& state, bool isLast, std::int32_t fileCount) {
    if (isLast && fileCount == 0) {
        ReplaceLast(state.LinePrefix, 3, "   ");
    } else {
        ReplaceLast(state.LinePrefix, 2, "  ");
    }
}

// For example "  |    |- " loses seven characters and ends as "  |- " again.
void CloseLevel(RunState& state) {
    ReplaceLast(state.LinePrefix, kCloseLevelCut, "- ");
}

std::string FileDetailText(const std::optional<std::string>& sizeText,
                           const std::optional<std::string>& dateText) {
    std::string detail;
    if (sizeText)
        detail = "  " + *sizeText;
    if (dateText) {
        if (detail.empty())
            detail = "  ";
        // A date without a size therefore follows three blanks, one with a size a single blank.
        detail += ' ';
        detail += *dateText;
    }
    return detail;
}

std::string FolderInfoText(std::int32_t subfolders, std::int32_t files, std::int64_t bytes) {
    return "(" + std::to_string(subfolders) + " Subfolders, " + std::to_string(files) +
           " Files, Total " + SizeText(bytes) + ")";
}

std::string LeftOutText(const LeftOutCounts& counts) {
    std::string text;
    auto add = [&text](std::int64_t count, const char* reason) {
        if (count == 0)
            return;
        text += text.empty() ? "Left out: " : ", ";
        text += std::to_string(count);
        text += reason;
    };
    add(counts.Excluded(), " by exclusion patterns");
    add(counts.Ignored(), " by .gitignore");
    // Unread folders stand outside the "Left out: " list, so when they are the only count the text
    // has no such heading.
    if (counts.unreadFolders != 0) {
        if (!text.empty())
            text += "; ";
        text += std::to_string(counts.unreadFolders);
        text +=
            counts.unreadFolders == 1 ? " folder could not be read" : " folders could not be read";
    }
    return text;
}

std::string FolderLineBody(const RunState& state, std::string_view name, std::string_view info,
                           const std::optional<std::string>& dateText) {
    std::string body;
    body.reserve(state.MarkOpen.size() + name.size() + state.MarkClose.size() + info.size() + 24);
    body += state.MarkOpen;
    body += name;
    body += state.MarkClose;
    body += info;
    if (dateText) {
        body += "  ";
        body += *dateText;
    }
    return body;
}

void RepairBarsAbove(RunState& state, std::string_view prefix, std::size_t firstIndex) {
    // From the prefix "  |- " this makes the pattern "  | " and the replacement "    ". A line
    // with its own branch here, "  |- ", does not hold the pattern, so the walk upward ends at the
    // nearest kept sibling.
    std::string pattern(prefix);
    ReplaceLast(pattern, 2, " ");
    std::string replacement = pattern;
    ReplaceLast(replacement, 2, "  ");
    ResultList& list = state.Results;
    if (firstIndex < 2)
        firstIndex = 2;
    // Only the tree drawing at the start of a line is looked at, never a name.
    for (std::size_t i = list.Count(); i-- > firstIndex;) {
        if (i < list.FlushedCount() || list.IsSlot(i))
            return;
        std::string_view drawing = list.Prefix(i);
        std::size_t at = drawing.find(pattern);
        if (at == std::string_view::npos)
            return;
        // Equal lengths allow overwriting in place; otherwise the line is put together anew from
        // the changed prefix and its old remainder.
        if (replacement.size() == pattern.size()) {
            std::copy(replacement.begin(), replacement.end(), list.MutablePrefix(i) + at);
        } else {
            std::string newPrefix(drawing);
            newPrefix.replace(at, pattern.size(), replacement);
            std::string line = list.Line(i);
            list.FillSlot(i, newPrefix, std::string_view(line).substr(drawing.size()));
        }
    }
}

void AppendFileLines(RunState& state, const std::vector<std::string_view>& files,
                     std::size_t linePosition) {
    ResultList& list = state.Results;
    if (files.empty())
        return;
    if (list.Count() > list.FlushedCount()) {
        std::size_t last = list.Count() - 1;
        if (!list.IsSlot(last)) {
            std::string_view drawing = list.Prefix(last);
            char* writable = list.MutablePrefix(last);
            // Bars at the levels deeper than this folder's lead nowhere once its files follow.
            for (std::size_t i = state.LinePrefix.size() + 2; i + 1 < drawing.size(); ++i) {
                if (writable[i] == '|' && writable[i + 1] == ' ') {
                    writable[i] = ' ';
                    ++i;
                }
            }
        }
    }
    // A lone file with no lines between it and linePosition keeps the plain branch instead of "*-
    // ".
    if (files.size() == 1 && list.Count() == linePosition + 1) {
        list.AddListing(state.LinePrefix, files.front());
        return;
    }
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
        list.AddListing(state.LinePrefix, files[i]);
    ReplaceLast(state.LinePrefix, 3, "*- ");
    list.AddListing(state.LinePrefix, files.back());
    // The end mark belongs to the last file alone, so LinePrefix gets its usual branch back.
    ReplaceLast(state.LinePrefix, 3, "|- ");
}

}  // namespace vellicor
