// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing/text_writer.h"

#include <algorithm>
#include <deque>

#include "listing/line_format.h"
#include "listing/run_frame.h"
#include "listing/size_date_text.h"
#include "platform/text.h"

namespace vellicor {

void TextListingWriter::Begin(const RunOptions& options, RunState& state, bool optionsFixed,
                              std::int64_t) {
    options_ = &options;
    state_ = &state;
    fixed_ = optionsFixed;
    levels_.clear();
    files_.clear();
    ResultList& list = state.Results;
    streaming_ = sink_ != nullptr && sink_->KeptIn() != &list;
    if (streaming_)
        list.SetSink(sink_);
    list.Add(HeaderLine1(headerTime_ ? *headerTime_ : platform::LocalTimeNow()));
    list.Add(HeaderLine2(options));
    list.Add("");
}

void TextListingWriter::End(bool stopped) {
    ResultList& list = state_->Results;
    list.Add("");
    list.Add(stopped ? kStopFooter : kEndFooter);
    if (LeftOutShown(*options_))
        list.Add(LeftOutText(leftOut_));
    if (streaming_) {
        list.FlushAll();
        list.SetSink(nullptr);
    }
}

void TextListingWriter::OpenFolder(const ListedEntry& folder, const FolderPlace& place) {
    RunState& state = *state_;
    ResultList& list = state.Results;
    if (!place.web && !levels_.empty())
        WebDone(levels_.back());
    Level level;
    level.name = std::string(folder.name);
    level.web = place.web;
    level.shown = place.shown;
    level.wanted = place.wanted;
    level.files = place.files;
    if (place.web) {
        // The content hangs off a heading line with a seven-character step; the bar of the
        // parent continues beside it, since the parent's other lines follow.
        list.AddListing(state.LinePrefix,
                        state.MarkOpen + platform::ListingSafeName(folder.name) + state.MarkClose);
        level.linePosition = list.Count() - 1;
        level.lineFilled = true;
        levels_.back().lastWrittenChildLine = level.linePosition;
        level.restorePrefix = state.LinePrefix;
        ReplaceLast(state.LinePrefix, 3, "|  ");
        state.LinePrefix += "    |- ";
    } else {
        if (!levels_.empty())
            PrepareDescent(state, place.last, place.parentFiles);
        level.linePosition = list.AddSlot();
        level.wasLast = place.last;
        level.parentFileCount = place.parentFiles;
        level.prefixLength = state.LinePrefix.size();
        OpenLevel(state);
    }
    level.lastWrittenChildLine = level.linePosition;
    levels_.push_back(std::move(level));
    // A folder with a wanted file is filled when the walk says so.
    if (!place.wanted) {
        TryEarlyFill(levels_.size() - 1);
        UpdateFrontier();
    }
}

void TextListingWriter::FolderWanted(int depth) {
    const auto index = static_cast<std::size_t>(depth);
    levels_[index].wanted = true;
    TryEarlyFill(index);
    if (index + 1 == levels_.size())
        UpdateFrontier();
}

void TextListingWriter::ListFile(const ListedEntry& file) {
    files_.push_back(file.text);
}

void TextListingWriter::CloseFolder(const FolderInfo* info, bool kept) {
    RunState& state = *state_;
    Level& level = levels_.back();
    WebDone(level);
    if (!level.web) {
        if (level.shown) {
            if (kept) {
                if (!level.lineFilled)
                    FillOwnLine(levels_.size() - 1, info);
            } else if (!level.lineFilled) {
                EraseOwnLine(level);
                if (level.wasLast && level.parentFileCount == 0)
                    RepairBarsAbove(state, FolderLinePrefix(level), ParentLinePosition() + 1);
            }
        } else if (!level.lineFilled) {
            EraseOwnLine(level);
        }
    }
    if (!files_.empty()) {
        std::deque<std::string> safe;  // names with control bytes, as they are shown
        for (std::string_view& item : files_) {
            if (platform::HasControlBytes(item)) {
                safe.push_back(platform::ListingSafeName(item));
                item = safe.back();
            }
        }
        AppendFileLines(state, files_, level.linePosition);
        files_.clear();
    }
    if (level.web) {
        state.LinePrefix = level.restorePrefix;
    } else {
        CloseLevel(state);
    }
    levels_.pop_back();
    UpdateFrontier();
}

// Where the level's web-files blocks end: its subfolders follow, or it closes.
void TextListingWriter::WebDone(Level& level) {
    if (level.webDone)
        return;
    level.webDone = true;
    level.webEnd = state_->Results.Count();
}

void TextListingWriter::FillOwnLine(std::size_t index, const FolderInfo* info) {
    Level& level = levels_[index];
    std::string infoText;
    if (info)
        infoText = FolderInfoText(info->folders, info->files, info->bytes);
    std::optional<std::string> dateText;
    if (options_->Filedate()) {
        platform::FileTime time;
        if (times_->CreationTime(static_cast<int>(index), time))
            dateText = FileTimeText(time);
    }
    state_->Results.FillSlot(
        level.linePosition, FolderLinePrefix(level),
        FolderLineBody(*state_, platform::ListingSafeName(level.name), infoText, dateText));
    level.lineFilled = true;
    if (index > 0)
        levels_[index - 1].lastWrittenChildLine = level.linePosition;
}

// With options that cannot change, a folder line whose text and presence are already settled is
// written at once, so the lines below it can stream out.
void TextListingWriter::TryEarlyFill(std::size_t index) {
    const Level& level = levels_[index];
    if (!fixed_ || level.web || level.lineFilled || options_->Folderinfo())
        return;
    if (!level.shown)
        return;
    if (options_->Emptyfolder() && !level.wanted)
        return;
    FillOwnLine(index, nullptr);
}

// A folder line that is not written takes the web-files blocks under it along.
void TextListingWriter::EraseOwnLine(Level& level) {
    ResultList& list = state_->Results;
    const std::size_t end = level.webDone ? level.webEnd : list.Count();
    list.Erase(level.linePosition, std::max(end, level.linePosition + 1));
    level.lineFilled = true;
}

// The tree drawing in front of the level's own line: the line prefix as it was when the level
// opened, its last three characters turned into "|- " (nothing for the top folder).
std::string TextListingWriter::FolderLinePrefix(const Level& level) const {
    if (level.prefixLength == 0)
        return {};
    const std::size_t size = (level.prefixLength > 3 ? level.prefixLength - 3 : 0) + 3;
    std::string prefix = state_->LinePrefix.substr(0, size - 3);
    prefix += "|- ";
    return prefix;
}

std::size_t TextListingWriter::ParentLinePosition() const {
    return levels_.size() >= 2 ? levels_[levels_.size() - 2].linePosition : 2;
}

// Lines that no later step can change are handed to the sink, if there is one.
void TextListingWriter::UpdateFrontier() {
    if (!fixed_)
        return;
    ResultList& list = state_->Results;
    if (list.Count() == 0)
        return;
    std::size_t stable = list.Count() - 1;  // the last line may still be repaired
    const bool emptyfolder = options_->Emptyfolder();
    for (const Level& level : levels_) {
        if (!level.lineFilled) {
            stable = std::min(stable, level.linePosition);
            break;
        }
        if (emptyfolder && level.files == 0)
            stable = std::min(stable, level.lastWrittenChildLine + 1);
    }
    list.MarkStable(stable);
}

}  // namespace vellicor
