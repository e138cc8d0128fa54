// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classic text listing as a writer: the tree drawn in front of each line, a folder's line
// written once its subtree is known (or early, when nothing can change it any more), left out
// again by exclude-empty, and the bars above repaired. It lays its lines out in the run's
// result list, whose lines it may still change, and lets the settled ones go to the sink.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/format_writers.h"
#include "platform/local_time.h"

namespace vellicor {

class TextListingWriter final : public ListingWriter {
  public:
    // Without a sink, or with one that keeps its lines in the run's own result list, the lines
    // stay in the list. The header shows `headerTime`, else the time the run begins.
    explicit TextListingWriter(LineSink* sink,
                               std::optional<platform::LocalTime> headerTime = std::nullopt)
        : sink_(sink), headerTime_(headerTime) {}

    void Begin(const RunOptions& options, RunState& state, bool optionsFixed,
               std::int64_t madeSeconds) override;
    void End(bool stopped) override;

    void Walking(FolderTimes& times) override { times_ = &times; }
    void OpenFolder(const ListedEntry& folder, const FolderPlace& place) override;
    void FolderWanted(int depth) override;
    void ListFile(const ListedEntry& file) override;
    void CloseFolder(const FolderInfo* info, bool kept) override;

  private:
    // The lines of one open folder. A level keeps the length of the tree drawing in front of its
    // line, not a copy: it is rebuilt from the run's line prefix when needed, so memory stays
    // linear in the depth of the tree.
    struct Level {
        std::string name;  // the folder's name; the whole path for the root folder
        bool web = false;
        bool shown = true;
        bool wanted = false;
        std::int32_t files = 0;        // the files the folder lists
        std::string restorePrefix;     // web: LinePrefix to go back to when it closes
        std::size_t linePosition = 0;  // own line (or, for web content, its heading line)
        // The run's line prefix length when the level opened; its first length - 3 characters
        // do not change while the level is open, and the tree drawing in front of the own line
        // is made from them.
        std::size_t prefixLength = 0;
        // Whether this is its parent's last subfolder, and how many files the parent lists
        // (together they decide the bars drawn beside it).
        bool wasLast = true;
        std::int32_t parentFileCount = 0;
        bool lineFilled = false;  // the own line's text is written (or the line was never a slot)
        std::size_t webEnd = 0;   // one past the web blocks that follow the own line
        bool webDone = false;     // every web-files folder of the level is listed
        // The last line of this level's children that is already written; lines up to it may
        // go to the sink.
        std::size_t lastWrittenChildLine = 0;
    };

    void FillOwnLine(std::size_t index, const FolderInfo* info);
    void TryEarlyFill(std::size_t index);
    void EraseOwnLine(Level& level);
    void WebDone(Level& level);
    std::string FolderLinePrefix(const Level& level) const;
    std::size_t ParentLinePosition() const;
    void UpdateFrontier();

    LineSink* sink_;
    std::optional<platform::LocalTime> headerTime_;
    const RunOptions* options_ = nullptr;
    RunState* state_ = nullptr;
    bool fixed_ = false;
    bool streaming_ = false;  // the list hands settled lines to the sink
    FolderTimes* times_ = nullptr;
    std::vector<Level> levels_;
    std::vector<std::string_view> files_;  // the innermost folder's files, until it closes
};

}  // namespace vellicor
